// Script variables as the runtime hands them to commands: a record with type tag, mode word,
// capacity in 4-byte units and data address. The data ends exactly against an inaccessible page,
// so a command that reads or writes one byte past the variable's capacity crashes the test.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "host/guarded_memory.h"
#include "host/plugin.h"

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

class GuardedVariable {
public:
    // An integer array with these elements; its capacity is exactly their count.
    static GuardedVariable integers(std::initializer_list<std::int32_t> values);
    static GuardedVariable integers(int count, std::int32_t fill = 0);
    // A string buffer of capacity_bytes (a multiple of 4) holding text.
    static GuardedVariable string(std::string_view text, int capacity_bytes);

    GuardedVariable(GuardedVariable&& other) noexcept = default;
    GuardedVariable& operator=(GuardedVariable&&) = delete;

    Param record() const { return address_param(&record_); }
    VariableRecord& fields() { return record_; }
    std::uint16_t type() const { return record_.type; }

    std::span<std::int32_t> ints() const;
    std::span<unsigned char> bytes() const;
    // The string up to its NUL, or the whole buffer when none is found.
    std::string text() const;

private:
    GuardedVariable(int capacity_bytes, std::uint16_t type);

    VariableRecord record_{};
    GuardedBuffer buffer_;
};

}  // namespace host
