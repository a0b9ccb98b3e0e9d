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

// Two runtimes hand commands these records. HSP 2 passes its own; HSP 3 passes a window record
// whose head (+0..+163) is HSP 2's and whose objects are kept in a list, and for a variable a
// 48-byte copy of its own variable record. The views below tell them apart from the record itself
// and answer both the same way.

// Reads a little-endian value of any width at a byte address, without alignment.
template <typename T>
T read_at(const unsigned char* address) {
    T value;
    std::memcpy(&value, address, sizeof value);
    return value;
}

template <typename T>
T* pointer_from(std::uint32_t address) { return reinterpret_cast<T*>(static_cast<std::uintptr_t>(address)); }

// Nothing below 64 KiB is ever mapped on Windows 95/98 or NT: a word below that is a count, never
// an address.
inline constexpr std::uint32_t lowest_address = 0x10000;

// HSP 3's window record (444 bytes). Its objects: a list of entries of 72 bytes, the 16-bit mode at
// +0 (0 for a free entry) and the window handle at +8. Every reset of the window's objects (the
// window's creation, cls) stores the limit 1024 at +292, which nothing else changes, and every
// window belongs to the runtime's window manager, whose address is at +304.
struct Hsp3WindowLayout {
    static constexpr int object_list = 284;
    static constexpr int object_entries = 288;
    static constexpr int object_limit = 292;
    static constexpr int window_manager = 304;
    static constexpr int fields_end = 420;  // from here on the runtime's own string object
    static constexpr std::int32_t limit_value = 1024;
    static constexpr int entry_size = 72;
    static constexpr int entry_mode = 0;
    static constexpr int entry_window = 8;
};

// Whether a window record is HSP 3's. In HSP 2's record the words at +292 and +304 are the window
// handles of objects 32 and 35, each 0 or a window handle. A window handle is never 0x400 on NT
// (its high word counts the reuse of its table entry, from 1) and never 0x10000 or more on Windows
// 95/98 (16-bit handles), so no HSP 2 record on any system holds both 1024 at +292 and an address
// at +304. Reads nothing outside +284..+307, which both records have.
inline bool is_hsp3_window_record(const unsigned char* record) {
    using L = Hsp3WindowLayout;
    const auto list = read_at<std::uint32_t>(record + L::object_list);
    const auto entries = read_at<std::int32_t>(record + L::object_entries);
    if (read_at<std::int32_t>(record + L::object_limit) != L::limit_value) return false;
    if (read_at<std::uint32_t>(record + L::window_manager) < lowest_address) return false;
    if (entries < 0 || entries > L::limit_value) return false;
    return list == 0 ? entries == 0 : entries > 0 && list >= lowest_address;
}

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

    bool made_by_hsp3() const { return is_hsp3_window_record(record_); }

    // Host object n, n in 0..63 (callers check the range): HSP 2 keeps its handle at +164 + 4n; in
    // HSP 3's list, 0 for a number past its end or a free entry. The list moves as objects are
    // added, so it is looked up at each call.
    HWND object(int n) const {
        if (!made_by_hsp3()) return handle_field<HWND>(164 + 4 * n);
        const unsigned char* entry = hsp3_object_entry(n);
        if (entry == nullptr) return nullptr;
        return handle_from<HWND>(read_at<std::int32_t>(entry + Hsp3WindowLayout::entry_window));
    }
    // The mode word of host object n: HSP 2's at +420 + 4n, HSP 3's 16-bit mode of its entry (0 for
    // none).
    std::int32_t object_mode(int n) const {
        if (!made_by_hsp3()) return field(420 + 4 * n);
        const unsigned char* entry = hsp3_object_entry(n);
        return entry == nullptr ? 0 : read_at<std::int16_t>(entry + Hsp3WindowLayout::entry_mode);
    }

    // Any 32-bit field by byte offset, for the commands that pass host fields through. HSP 3's
    // record has nothing that HSP 2's fields from +420 on could mean: those read 0 there.
    std::int32_t field(int offset) const {
        if (offset >= Hsp3WindowLayout::fields_end && made_by_hsp3()) return 0;
        return read_at<std::int32_t>(record_ + offset);
    }

private:
    template <typename Handle>
    Handle handle_field(int offset) const {
        return reinterpret_cast<Handle>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(field(offset))));
    }

    // HSP 3's entry for object n in use, or null.
    const unsigned char* hsp3_object_entry(int n) const {
        using L = Hsp3WindowLayout;
        const auto* list = pointer_from<const unsigned char>(read_at<std::uint32_t>(record_ + L::object_list));
        if (list == nullptr || n >= read_at<std::int32_t>(record_ + L::object_entries)) return nullptr;
        const unsigned char* entry = list + L::entry_size * n;
        return read_at<std::int16_t>(entry + L::entry_mode) == 0 ? nullptr : entry;
    }

    const unsigned char* record_;
};

// HSP 3's copy of its variable record (48 bytes): type +0, mode +2 (1 its own memory, 2 a clone of
// other memory), the element counts len[0..4] at +4 (len[0] is always 1), the size in bytes at +24
// and the data address at +28. A string's data is the block of its element 0, whose exact size the
// runtime's header keeps 16 bytes before it, beside the block's own address (12 before it).
struct Hsp3VariableLayout {
    static constexpr int counts = 4;
    static constexpr int third_count = 16;
    static constexpr int size = 24;
    static constexpr int data = 28;
    static constexpr std::int16_t own_memory = 1;
    static constexpr std::int16_t clone = 2;
    static constexpr int block_size_before_data = 16;
    static constexpr int block_address_before_data = 12;
};

// Whether a variable record is HSP 3's copy, from its first 20 bytes alone. HSP 2's record holds
// the capacity (at least one 4-byte unit) at +6 and the data address at +16; HSP 3's copy holds 0
// at +6 (the high half of len[0] = 1) and an element count at +16. A record that fails any test is
// read as HSP 2's, and nothing past its first 20 bytes is read.
inline bool is_hsp3_variable_copy(const unsigned char* record) {
    using L = Hsp3VariableLayout;
    if (read_at<std::int16_t>(record + 6) > 0) return false;  // HSP 2's capacity
    if (read_at<std::int32_t>(record + L::counts) != 1) return false;
    const auto mode = read_at<std::int16_t>(record + 2);
    if (mode != L::own_memory && mode != L::clone) return false;
    for (int offset = L::counts + 4; offset <= L::third_count; offset += 4) {
        if (read_at<std::int32_t>(record + offset) < 0) return false;
    }
    return read_at<std::uint32_t>(record + L::third_count) < lowest_address;  // a count, not HSP 2's data address
}

// The host's record of one script variable. HSP 2's: a type tag, a mode word, the capacity of its
// buffer in 4-byte units and the address of its data; commands retag it and write in place, never
// resizing it. HSP 3's copy: the runtime ignores a retagging, so a command that writes a type the
// variable does not have finds no room in it.
class HostVariable {
public:
    enum class Type : std::uint16_t { string = 2, integer = 4 };

    explicit HostVariable(Param address) : record_(address_in<unsigned char>(address)) {
        if (is_hsp3_variable_copy(record_)) read_hsp3_copy();
    }

    bool made_by_hsp3() const { return hsp3_copy_; }

    void set_type(Type type) {
        const auto tag = static_cast<std::uint16_t>(type);
        if (hsp3_copy_) {
            if (read_at<std::uint16_t>(record_) != tag) hsp3_capacity_bytes_ = 0;
            return;
        }
        std::memcpy(record_, &tag, sizeof tag);
    }
    // HSP 2 only: HSP 3 keeps its own mode word.
    void set_mode(std::uint16_t mode) {
        if (!hsp3_copy_) std::memcpy(record_ + 2, &mode, sizeof mode);
    }

    // Capacity of the buffer; a negative count in HSP 2's record means no room at all.
    int capacity_units() const {
        if (hsp3_copy_) return hsp3_capacity_bytes_ / 4;
        const auto units = read_at<std::int16_t>(record_ + 6);
        return units > 0 ? units : 0;
    }
    int capacity_ints() const { return capacity_units(); }
    int capacity_bytes() const { return hsp3_copy_ ? hsp3_capacity_bytes_ : 4 * capacity_units(); }

    void* data() const {
        if (hsp3_copy_) return hsp3_data_;
        return pointer_from<void>(read_at<std::uint32_t>(record_ + 16));
    }
    std::int32_t* ints() const { return static_cast<std::int32_t*>(data()); }
    char* text() const { return static_cast<char*>(data()); }
    // The first integer, or 0 for a variable without room for one (nothing past it is read).
    std::int32_t first_int() const { return capacity_units() > 0 ? *ints() : 0; }

private:
    void read_hsp3_copy() {
        using L = Hsp3VariableLayout;
        hsp3_copy_ = true;
        auto* data = pointer_from<unsigned char>(read_at<std::uint32_t>(record_ + L::data));
        const auto size = read_at<std::int32_t>(record_ + L::size);
        hsp3_data_ = data;
        if (data == nullptr) return;
        const bool string = read_at<std::uint16_t>(record_) == static_cast<std::uint16_t>(Type::string);
        if (!string || read_at<std::int16_t>(record_ + 2) == L::clone) {
            // Fixed-size elements: all of them, size bytes. A clone: the size of the memory it
            // stands for.
            hsp3_capacity_bytes_ = size > 0 ? size : 0;
            return;
        }
        // A string of its own memory: the exact size of element 0's block, when the header there
        // is the block's (it names the block's address).
        const auto block = read_at<std::uint32_t>(data - L::block_address_before_data);
        const auto block_size = read_at<std::int32_t>(data - L::block_size_before_data);
        if (pointer_from<unsigned char>(block) == data && block_size > 0) hsp3_capacity_bytes_ = block_size;
    }

    unsigned char* record_;
    bool hsp3_copy_ = false;
    int hsp3_capacity_bytes_ = 0;
    unsigned char* hsp3_data_ = nullptr;
};

}  // namespace ciswwra

// Declarations of all commands, from the command table.
#define CISWWRA_DECLARE_COMMAND(name, result, kind1, kind2, kind3, kind4) \
    extern "C" ciswwra::Result __stdcall name(ciswwra::Param p1, ciswwra::Param p2, ciswwra::Param p3, ciswwra::Param p4);
CISWWRA_COMMANDS(CISWWRA_DECLARE_COMMAND)
#undef CISWWRA_DECLARE_COMMAND
