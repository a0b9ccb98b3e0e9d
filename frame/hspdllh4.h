// Chief header of the plugin: the calling form of a command, the result convention and typed
// views over the two records that the HSP runtime hands to commands by address.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "frame/command_table.h"

namespace ciswwra {

// Every parameter is a 32-bit word: an integer, or the address of a string, a window record or a
// variable record, as the script declared it. Nothing checks which kind arrived.
using Param = std::int32_t;
using Result = std::int32_t;

// Results: 0 for success, -v to hand v back to the script, -1 for a rejected call and 3 for the
// runtime's "parameter out of range" error.
inline constexpr Result succeeded = 0;
inline constexpr Result rejected = -1;
inline constexpr Result out_of_range_error = 3;

constexpr Result hand_back(std::int32_t value) { return static_cast<Result>(0u - static_cast<std::uint32_t>(value)); }

template <typename T>
T* address_in(Param p) { return reinterpret_cast<T*>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(p))); }

inline Result hand_back_handle(const void* handle) {
    return hand_back(static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(handle)));
}

template <typename Handle>
Handle handle_from(Param p) { return reinterpret_cast<Handle>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(p))); }

// The host's record of one script window. The host owns it; commands only read it.
class HostWindow {
public:
    static constexpr int object_count = 64;

    explicit HostWindow(Param address) : record_(address_in<const unsigned char>(address)) {}

    int bitmap_width() const { return field(4); }
    int bitmap_height() const { return field(8); }
    bool palette_mode() const { return field(12) != 0; }  // 0 full colour, otherwise 8-bit palette
    HDC bitmap_dc() const { return handle_field<HDC>(16); }
    unsigned char* pixel_bits() const { return handle_field<unsigned char*>(20); }
    HWND window() const { return handle_field<HWND>(52); }
    HINSTANCE instance() const { return handle_field<HINSTANCE>(56); }
    int id() const { return field(72); }
    int window_width() const { return field(80); }
    int window_height() const { return field(84); }
    int position_x() const { return field(108); }
    int position_y() const { return field(112); }
    int object_width() const { return field(116); }
    int object_height() const { return field(120); }
    HFONT font() const { return handle_field<HFONT>(152); }
    COLORREF colour() const { return static_cast<COLORREF>(field(160)); }
    // Host object n, n in 0..63; callers check the range.
    HWND object(int n) const { return handle_field<HWND>(164 + 4 * n); }
    std::int32_t object_mode(int n) const { return field(420 + 4 * n); }

    // Any 32-bit field by byte offset, for the commands that pass host fields through.
    std::int32_t field(int offset) const {
        std::int32_t value;
        std::memcpy(&value, record_ + offset, sizeof value);
        return value;
    }

private:
    template <typename Handle>
    Handle handle_field(int offset) const {
        return reinterpret_cast<Handle>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(field(offset))));
    }

    const unsigned char* record_;
};

// The host's record of one script variable: a type tag, a mode word, the capacity of its buffer
// in 4-byte units and the address of its data. Commands retag it and write in place; they never
// resize it.
class HostVariable {
public:
    enum class Type : std::uint16_t { string = 2, integer = 4 };

    explicit HostVariable(Param address) : record_(address_in<unsigned char>(address)) {}

    void set_type(Type type) {
        const auto tag = static_cast<std::uint16_t>(type);
        std::memcpy(record_, &tag, sizeof tag);
    }
    void set_mode(std::uint16_t mode) { std::memcpy(record_ + 2, &mode, sizeof mode); }

    // Capacity of the buffer; a negative count in the record means no room at all.
    int capacity_units() const {
        std::int16_t units;
        std::memcpy(&units, record_ + 6, sizeof units);
        return units > 0 ? units : 0;
    }
    int capacity_ints() const { return capacity_units(); }
    int capacity_bytes() const { return 4 * capacity_units(); }

    void* data() const {
        void* data;
        std::memcpy(&data, record_ + 16, sizeof data);
        return data;
    }
    std::int32_t* ints() const { return static_cast<std::int32_t*>(data()); }
    char* text() const { return static_cast<char*>(data()); }
    // The first integer, or 0 for a variable without room for one (nothing past it is read).
    std::int32_t first_int() const { return capacity_units() > 0 ? *ints() : 0; }

private:
    unsigned char* record_;
};

}  // namespace ciswwra

// Declarations of all commands, from the command table.
#define CISWWRA_DECLARE_COMMAND(name, result, kind1, kind2, kind3, kind4) \
    extern "C" ciswwra::Result __stdcall name(ciswwra::Param p1, ciswwra::Param p2, ciswwra::Param p3, ciswwra::Param p4);
CISWWRA_COMMANDS(CISWWRA_DECLARE_COMMAND)
#undef CISWWRA_DECLARE_COMMAND
