// Script variables as the runtime hands them to commands. HSP 2: a record with type tag, mode word,
// capacity in 4-byte units and data address. HSP 3: a 48-byte copy of its variable record (type,
// mode, element counts, size in bytes, data address) that ends against an inaccessible page; a
// string's data is a block with the runtime's header before it, which holds its exact size.
// The data ends exactly against an inaccessible page, so a command that reads or writes one byte
// past the variable's room crashes the test.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/guarded_memory.h"
#include "host/plugin.h"
#include "host/runtime.h"

namespace host {

inline constexpr std::uint16_t string_type = 2;
inline constexpr std::uint16_t integer_type = 4;

struct VariableRecord {
    std::uint16_t type;      // +0
    std::uint16_t mode;      // +2
    std::uint16_t field_4;   // +4
    std::int16_t capacity;   // +6, 4-byte units
    std::int32_t field_8;    // +8
    std::int32_t field_12;   // +12
    std::int32_t data;       // +16
    std::int32_t field_20;   // +20
};
static_assert(offsetof(VariableRecord, capacity) == 6);
static_assert(offsetof(VariableRecord, data) == 16);

// HSP 3's copy of its variable record.
struct Hsp3VariableRecord {
    std::uint16_t type;            // +0
    std::int16_t mode;             // +2: 1 its own memory, 2 a clone of other memory
    std::int32_t counts[5];        // +4: counts[0] is 1, counts[1] the elements (for a string the
                                   //     block's size in 4-byte units, rounded up)
    std::int32_t size;             // +24: bytes of all elements (for a string, of its pointers)
    std::int32_t data;             // +28
    std::int32_t master;           // +32
    std::uint16_t support;         // +36
    std::int16_t array_count;      // +38
    std::int32_t offset;           // +40
    std::int32_t array_multiple;   // +44
};
static_assert(offsetof(Hsp3VariableRecord, size) == 24);
static_assert(offsetof(Hsp3VariableRecord, data) == 28);
static_assert(sizeof(Hsp3VariableRecord) == 48);

// The header HSP 3 keeps before each string block.
struct Hsp3StringHeader {
    std::int16_t flag;        // -24
    std::int16_t extra_flag;  // -22
    std::int32_t own_entry;   // -20
    std::int32_t size;        // -16: the block's exact size
    std::int32_t block;       // -12: the block's address
    std::int32_t external;    // -8
    std::int32_t option;      // -4
};
static_assert(sizeof(Hsp3StringHeader) == 24);

inline constexpr std::int16_t hsp3_own_memory = 1;
inline constexpr std::int16_t hsp3_clone = 2;

class GuardedVariable {
public:
    // An integer array with these elements; its capacity is exactly their count.
    static GuardedVariable integers(std::initializer_list<std::int32_t> values, Runtime runtime = Runtime::hsp2);
    static GuardedVariable integers(int count, std::int32_t fill = 0, Runtime runtime = Runtime::hsp2);
    // A string buffer of capacity_bytes holding text. HSP 2: a multiple of 4. HSP 3: the block's
    // exact size, any size the runtime makes (64 and more).
    static GuardedVariable string(std::string_view text, int capacity_bytes, Runtime runtime = Runtime::hsp2);
    // HSP 3 only: a string variable that clones capacity_bytes of other memory (no header before
    // it: an inaccessible page is there instead).
    static GuardedVariable string_clone(std::string_view text, int capacity_bytes);

    GuardedVariable(GuardedVariable&& other) noexcept = default;
    GuardedVariable& operator=(GuardedVariable&&) = delete;

    Runtime runtime() const { return runtime_; }
    Param record() const;
    // HSP 2's record; HSP 3's copy (throws std::logic_error for the other runtime).
    VariableRecord& fields();
    Hsp3VariableRecord& hsp3_fields() const;
    // The type in the record: HSP 2 keeps what a command stored there; HSP 3's copy is discarded
    // after the call, and the variable keeps the type it had.
    std::uint16_t type() const;

    std::span<std::int32_t> ints() const;
    std::span<unsigned char> bytes() const;
    // The string up to its NUL, or the whole buffer when none is found.
    std::string text() const;

private:
    GuardedVariable(int capacity_bytes, std::uint16_t type, Runtime runtime, bool clone = false);

    Runtime runtime_;
    VariableRecord record_{};
    GuardedBuffer buffer_;          // HSP 3 strings: header, then the block
    std::size_t data_offset_ = 0;   // where the data starts in buffer_
    std::size_t data_size_ = 0;
    std::optional<GuardedBuffer> copy_;  // HSP 3's 48-byte copy
};

}  // namespace host
