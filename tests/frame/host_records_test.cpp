// The host records as the views read them: HSP 2's records exactly as before, HSP 3's window
// record and variable copy recognised from the record itself, and never a byte read past what a
// record has (records end against an inaccessible page). Then every command whose p1 is a
// variable, given an HSP 3 copy of a type it does not write: nothing written, the answer it gives
// for a variable without room.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "frame/hspdllh4.h"
#include "host/guarded_memory.h"
#include "host/guarded_text.h"
#include "host/host_variable.h"
#include "host/host_window.h"
#include "host/plugin.h"

namespace {

using ciswwra::HostVariable;
using ciswwra::HostWindow;

std::int32_t call(const char* name, host::Param p1 = 0, host::Param p2 = 0, host::Param p3 = 0, host::Param p4 = 0) {
    return host::Plugin::instance().call(name, p1, p2, p3, p4);
}

std::int32_t word_of(const void* address) { return host::address_param(address); }

// A record of exactly these bytes, ending against an inaccessible page.
class GuardedRecord {
public:
    explicit GuardedRecord(const std::vector<unsigned char>& bytes) : buffer_(bytes.size(), host::GuardedEdge::end) {
        std::memcpy(buffer_.data(), bytes.data(), bytes.size());
    }
    host::Param address() const { return host::address_param(buffer_.data()); }

private:
    host::GuardedBuffer buffer_;
};

template <typename T>
void put(std::vector<unsigned char>& bytes, int offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// HSP 2's record in its 20 bytes.
std::vector<unsigned char> hsp2_variable(std::uint16_t type, std::uint16_t mode, std::uint16_t word_4,
                                         std::int16_t capacity, std::int32_t field_8, std::int32_t data) {
    std::vector<unsigned char> bytes(20, 0);
    put(bytes, 0, type);
    put(bytes, 2, mode);
    put(bytes, 4, word_4);
    put(bytes, 6, capacity);
    put(bytes, 8, field_8);
    put(bytes, 16, data);
    return bytes;
}

TEST(HostVariableView, TellsTheLayoutsApartFromTheFirstTwentyBytes) {
    host::GuardedBuffer hsp2_data(64, host::GuardedEdge::end);
    const std::int32_t data = word_of(hsp2_data.data());
    auto hsp3_integers = host::GuardedVariable::integers(4, 0, host::Runtime::hsp3);
    auto hsp3_string = host::GuardedVariable::string("abc", 260, host::Runtime::hsp3);
    auto hsp3_odd_string = host::GuardedVariable::string("", 71, host::Runtime::hsp3);
    auto hsp3_clone = host::GuardedVariable::string_clone("", 10);
    auto hsp3_three_dimensions = host::GuardedVariable::integers(8, 0, host::Runtime::hsp3);
    hsp3_three_dimensions.hsp3_fields().counts[1] = 2;
    hsp3_three_dimensions.hsp3_fields().counts[2] = 2;
    hsp3_three_dimensions.hsp3_fields().counts[3] = 2;
    // The copy of a double variable: fixed-size elements, its size in bytes.
    auto hsp3_double = host::GuardedVariable::integers(2, 0, host::Runtime::hsp3);
    hsp3_double.hsp3_fields().type = 3;
    auto hsp3_without_data = host::GuardedVariable::integers(1, 0, host::Runtime::hsp3);
    hsp3_without_data.hsp3_fields().data = 0;
    // A string whose header does not name its block is not believed.
    auto hsp3_foreign_header = host::GuardedVariable::string("", 64, host::Runtime::hsp3);
    const auto header_block = reinterpret_cast<std::int32_t*>(hsp3_foreign_header.bytes().data() - 12);
    *header_block += 4;

    const GuardedRecord hsp2_one_unit(hsp2_variable(4, 0, 0, 1, 0, data));
    const GuardedRecord hsp2_with_one_at_4(hsp2_variable(4, 1, 1, 16, 0, data));
    const GuardedRecord hsp2_empty_like_a_copy(hsp2_variable(4, 1, 1, 0, 4, data));
    const GuardedRecord hsp2_negative(hsp2_variable(2, 0, 0, -1, 0, data));
    const GuardedRecord hsp2_empty_mode_7(hsp2_variable(2, 7, 0, 0, 0, data));

    const struct {
        const char* what;
        host::Param record;
        bool hsp3;
        int capacity_bytes;
        const void* data;
    } cases[] = {
        {"HSP 2, one unit", hsp2_one_unit.address(), false, 4, hsp2_data.data()},
        {"HSP 2, 16 units, 1 at +4", hsp2_with_one_at_4.address(), false, 64, hsp2_data.data()},
        {"HSP 2, no room, otherwise an HSP 3 head", hsp2_empty_like_a_copy.address(), false, 0, hsp2_data.data()},
        {"HSP 2, negative capacity", hsp2_negative.address(), false, 0, hsp2_data.data()},
        {"HSP 2, no room, mode 7", hsp2_empty_mode_7.address(), false, 0, hsp2_data.data()},
        {"HSP 3, dim a, 4", hsp3_integers.record(), true, 16, hsp3_integers.bytes().data()},
        {"HSP 3, sdim s, 260", hsp3_string.record(), true, 260, hsp3_string.bytes().data()},
        {"HSP 3, a block of 71 bytes (18 units in the copy)", hsp3_odd_string.record(), true, 71,
         hsp3_odd_string.bytes().data()},
        {"HSP 3, a clone of 10 bytes", hsp3_clone.record(), true, 10, hsp3_clone.bytes().data()},
        {"HSP 3, three dimensions", hsp3_three_dimensions.record(), true, 32, hsp3_three_dimensions.bytes().data()},
        {"HSP 3, double", hsp3_double.record(), true, 8, hsp3_double.bytes().data()},
        {"HSP 3, no data", hsp3_without_data.record(), true, 0, nullptr},
        {"HSP 3, foreign header", hsp3_foreign_header.record(), true, 0, hsp3_foreign_header.bytes().data()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const HostVariable view(c.record);
        EXPECT_EQ(c.hsp3, view.made_by_hsp3()) << "expected " << (c.hsp3 ? "HSP 3's copy" : "HSP 2's record");
        EXPECT_EQ(c.capacity_bytes, view.capacity_bytes()) << "capacity in bytes";
        EXPECT_EQ(c.capacity_bytes / 4, view.capacity_ints()) << "whole integers";
        EXPECT_EQ(c.data, view.data()) << "data address";
    }
}

TEST(HostVariableView, AnHsp3CopyKeepsItsTypeAndOffersNoRoomForAnother) {
    const struct {
        const char* what;
        host::Runtime runtime;
        bool string;
        HostVariable::Type written;
        int room_after;
    } cases[] = {
        {"HSP 2 integers retagged as a string", host::Runtime::hsp2, false, HostVariable::Type::string, 16},
        {"HSP 2 string retagged as integers", host::Runtime::hsp2, true, HostVariable::Type::integer, 64},
        {"HSP 3 integers written as integers", host::Runtime::hsp3, false, HostVariable::Type::integer, 16},
        {"HSP 3 string written as a string", host::Runtime::hsp3, true, HostVariable::Type::string, 64},
        {"HSP 3 integers written as a string", host::Runtime::hsp3, false, HostVariable::Type::string, 0},
        {"HSP 3 string written as integers", host::Runtime::hsp3, true, HostVariable::Type::integer, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto variable = c.string ? host::GuardedVariable::string("", 64, c.runtime)
                                 : host::GuardedVariable::integers(4, 0, c.runtime);
        const std::uint16_t type_before = variable.type();
        HostVariable view(variable.record());
        view.set_type(c.written);
        view.set_mode(2);
        EXPECT_EQ(c.room_after, view.capacity_bytes()) << "room after the type is set";
        if (c.runtime == host::Runtime::hsp2) {
            EXPECT_EQ(static_cast<std::uint16_t>(c.written), variable.type()) << "HSP 2's record retagged";
            EXPECT_EQ(2, variable.fields().mode) << "and its mode word set";
        } else {
            EXPECT_EQ(type_before, variable.type()) << "HSP 3's copy left as the runtime made it";
            EXPECT_EQ(host::hsp3_own_memory, variable.hsp3_fields().mode);
        }
    }
}

// A window record of the runtime's, with words put at chosen offsets.
class WindowBytes {
public:
    WindowBytes(const void* record, std::size_t size) : bytes_(static_cast<const unsigned char*>(record),
                                                               static_cast<const unsigned char*>(record) + size) {}
    WindowBytes& with(int offset, std::int32_t value) {
        put(bytes_, offset, value);
        return *this;
    }
    const std::vector<unsigned char>& bytes() const { return bytes_; }

private:
    std::vector<unsigned char> bytes_;
};

HWND handle_of(std::int32_t word) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(word)));
}

TEST(HostWindowView, TellsTheLayoutsApartSoundly) {
    host::StandInWindow hsp2({.title = "HSP 2 window"});
    hsp2.add_button("zero");
    hsp2.add_input("one");
    host::StandInWindow hsp3({.title = "HSP 3 window", .runtime = host::Runtime::hsp3});
    hsp3.add_button("zero");
    hsp3.add_input("one");
    hsp3.add_button("two");
    hsp3.delete_object(1);
    host::StandInWindow hsp3_without_objects({.title = "HSP 3 window without objects", .runtime = host::Runtime::hsp3});

    // Thirty HSP 2 objects: slots 30 and 31 (where HSP 3 keeps its list and its count) empty.
    host::StandInWindow hsp2_thirty({.title = "thirty objects"});
    hsp2_thirty.set_object_size(8, 2);
    for (int n = 0; n < 30; ++n) hsp2_thirty.add_button("b");
    const auto* thirty = &hsp2_thirty.fields();
    const HWND real_control = hsp2.object(0);
    const std::int32_t control_word = word_of(real_control);

    const std::size_t hsp2_size = sizeof(host::WindowRecord);
    const std::size_t hsp3_size = sizeof(host::Hsp3WindowRecord);
    hsp3.record();
    hsp3_without_objects.record();
    const GuardedRecord hsp2_two(WindowBytes(&hsp2.fields(), hsp2_size).bytes());
    const GuardedRecord hsp2_thirty_record(WindowBytes(thirty, hsp2_size).bytes());
    // HSP 3's limit in slot 32 alone, or an address in slot 35 alone, is an HSP 2 record.
    const GuardedRecord hsp2_limit_only(WindowBytes(&hsp2.fields(), hsp2_size).with(292, 1024).bytes());
    const GuardedRecord hsp2_address_only(WindowBytes(&hsp2.fields(), hsp2_size).with(304, control_word).bytes());
    const GuardedRecord hsp3_with_objects(WindowBytes(&hsp3.hsp3_fields(), hsp3_size).bytes());
    // HSP 3's window without objects, its slow-text and pointer fields holding a real window handle
    // each (+164 .. +280 as HSP 2's objects 0..29 would be).
    WindowBytes crowded(&hsp3_without_objects.hsp3_fields(), hsp3_size);
    for (int offset = 164; offset <= 280; offset += 4) crowded.with(offset, control_word);
    const GuardedRecord hsp3_no_objects(crowded.bytes());
    // A count past the limit or a list without count is no HSP 3 record.
    const GuardedRecord hsp3_count_past_limit(WindowBytes(&hsp2.fields(), hsp2_size)
                                                  .with(292, 1024)
                                                  .with(304, control_word)
                                                  .with(288, 1025)
                                                  .bytes());

    const HWND none = nullptr;
    const struct {
        const char* what;
        host::Param record;
        bool hsp3;
        std::vector<std::pair<int, HWND>> objects;        // number, handle expected
        std::vector<std::pair<int, std::int32_t>> modes;  // number, mode word expected
        std::int32_t field_676;
    } cases[] = {
        {"HSP 2, two objects", hsp2_two.address(), false, {{0, hsp2.object(0)}, {1, hsp2.object(1)}, {2, none}},
         {{0, host::button_object_mode}, {1, host::input_object_mode}, {2, 0}}, host::pass_through_value(676)},
        {"HSP 2, thirty objects, slots 30 and 31 empty", hsp2_thirty_record.address(), false,
         {{0, hsp2_thirty.object(0)}, {29, hsp2_thirty.object(29)}, {30, none}, {31, none}},
         {{29, host::button_object_mode}}, host::pass_through_value(676)},
        {"HSP 2, 1024 in slot 32", hsp2_limit_only.address(), false, {{0, hsp2.object(0)}, {1, hsp2.object(1)}},
         {{0, host::button_object_mode}}, host::pass_through_value(676)},
        {"HSP 2, a handle in slot 35", hsp2_address_only.address(), false, {{0, hsp2.object(0)}, {35, real_control}},
         {{1, host::input_object_mode}}, host::pass_through_value(676)},
        {"HSP 2, slots 32 and 35 as HSP 3's, a count past the limit", hsp3_count_past_limit.address(), false,
         {{0, hsp2.object(0)}, {32, handle_of(1024)}}, {{0, host::button_object_mode}}, host::pass_through_value(676)},
        {"HSP 3, objects 0 and 2, 1 deleted", hsp3_with_objects.address(), true,
         {{0, hsp3.object(0)}, {1, none}, {2, hsp3.object(2)}, {3, none}, {63, none}},
         {{0, host::hsp3_button_mode}, {1, 0}, {2, host::hsp3_button_mode}, {3, 0}}, 0},
        {"HSP 3, no objects", hsp3_no_objects.address(), true, {{0, none}, {5, none}, {29, none}, {63, none}},
         {{0, 0}, {63, 0}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const HostWindow view(c.record);
        EXPECT_EQ(c.hsp3, view.made_by_hsp3()) << "expected " << (c.hsp3 ? "HSP 3's record" : "HSP 2's record");
        for (const auto& [number, handle] : c.objects) {
            EXPECT_EQ(handle, view.object(number)) << "object " << number;
        }
        for (const auto& [number, mode] : c.modes) {
            EXPECT_EQ(mode, view.object_mode(number)) << "mode word of object " << number;
        }
        EXPECT_EQ(c.field_676, view.field(676)) << "the field at +676 (exhinfo type 24)";
        EXPECT_EQ(word_of(view.window()), view.field(52)) << "the shared head";
    }
    EXPECT_NE(nullptr, real_control) << "the stand-in made its controls";
    EXPECT_NE(nullptr, hsp3.object(2));
}

// A small bitmap file in the temporary folder, removed with the object.
class BitmapFile {
public:
    BitmapFile() {
        char folder[MAX_PATH] = {};
        GetTempPathA(sizeof folder, folder);
        path_ = std::string(folder) + "ciswwra_host_records_" + std::to_string(GetCurrentProcessId()) + ".bmp";
        BITMAPFILEHEADER file{};
        BITMAPINFOHEADER info{};
        info.biSize = sizeof info;
        info.biWidth = 3;
        info.biHeight = 2;
        info.biPlanes = 1;
        info.biBitCount = 24;
        const std::vector<char> pixels(2 * 12, 0);
        file.bfType = 0x4D42;
        file.bfOffBits = sizeof file + sizeof info;
        file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
        std::ofstream out(path_, std::ios::binary);
        out.write(reinterpret_cast<const char*>(&file), sizeof file);
        out.write(reinterpret_cast<const char*>(&info), sizeof info);
        out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
    }
    ~BitmapFile() { DeleteFileA(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::string own_program_path() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    return path;
}

std::set<std::string> commands_taking_a_variable_first() {
    std::set<std::string> names;
#define CISWWRA_VARIABLE_FIRST(name, result, kind1, ...) \
    if (std::string(#kind1) == "variable") names.insert(#name);
    CISWWRA_COMMANDS(CISWWRA_VARIABLE_FIRST)
#undef CISWWRA_VARIABLE_FIRST
    return names;
}

constexpr std::int32_t untouched = 0x5A5A5A5A;

// Every command whose p1 is a variable. A writer given HSP 3's copy of a variable of the other
// type writes nothing into it and answers as for HSP 2's variable without room; a reader reads
// HSP 3's integer as HSP 2's.
TEST(VariableCommands, AnHsp3VariableOfAnotherTypeGetsTheAnswerForNoRoom) {
    host::StandInWindow window({.title = "variable commands"});
    const BitmapFile bitmap;
    const host::GuardedText bitmap_name(bitmap.path());
    const host::GuardedText program(own_program_path());
    const host::GuardedText root("C:\\");
    const host::GuardedText relative("file.txt");
    const std::string path_text = "C:\\folder\\file.txt";
    std::vector<char> buffer(512, 0);
    const host::Param buffer_address = host::address_param(buffer.data());
    const host::Param window_handle = host::handle_param(window.hwnd());
    enum class Writes { integers, string };
    const struct {
        const char* name;
        Writes writes;
        std::function<std::vector<host::Param>()> parameters;  // p2..p4
    } writers[] = {
        {"stscell", Writes::integers, [] { return std::vector<host::Param>{2, 0, 0}; }},
        {"actwin", Writes::string, [&] { return std::vector<host::Param>{window_handle, 0, 0}; }},
        {"gethwnd", Writes::integers, [&] { return std::vector<host::Param>{60, 60, buffer_address}; }},
        {"getbmsize", Writes::integers, [&] { return std::vector<host::Param>{bitmap_name.address(), 0, 0}; }},
        {"msgetpos", Writes::integers, [] { return std::vector<host::Param>{0, 0, 0}; }},
        {"gfinit", Writes::integers, [] { return std::vector<host::Param>{0, 0, 0}; }},
        {"clipsize", Writes::integers, [] { return std::vector<host::Param>{0, 0, 0}; }},
        {"geticon", Writes::integers, [&] { return std::vector<host::Param>{program.address(), -1, 0}; }},
        {"fontinfo", Writes::integers, [&] { return std::vector<host::Param>{0, 0, buffer_address}; }},
        {"excinfo", Writes::integers, [] { return std::vector<host::Param>{5, 0, 0}; }},
        {"exwinfo", Writes::integers, [] { return std::vector<host::Param>{0, 0, 0}; }},
        {"getcpu", Writes::integers, [] { return std::vector<host::Param>{0, 0, 0}; }},
        {"getplatos", Writes::integers, [] { return std::vector<host::Param>{0, 0, 0}; }},
        {"getproces", Writes::string, [] { return std::vector<host::Param>{0, 0, 0}; }},
        {"getsysres", Writes::integers, [] { return std::vector<host::Param>{0, 0, 0}; }},
        {"getwinmem", Writes::integers, [] { return std::vector<host::Param>{1, 0, 0}; }},
        {"getdvtype", Writes::integers, [&] { return std::vector<host::Param>{3, 0, buffer_address}; }},
        {"getexname", Writes::string, [&] {
             std::memcpy(buffer.data(), path_text.c_str(), path_text.size() + 1);
             return std::vector<host::Param>{buffer_address, 0, 0};
         }},
        {"getfreesp", Writes::integers, [&] { return std::vector<host::Param>{root.address(), 0, 0}; }},
        {"getlong", Writes::string, [&] { return std::vector<host::Param>{relative.address(), 0, 0}; }},
        {"getndrive", Writes::integers, [&] { return std::vector<host::Param>{root.address(), 0, 0}; }},
        {"getshort", Writes::string, [&] { return std::vector<host::Param>{program.address(), 0, 0}; }},
        {"getsysdir", Writes::string, [] { return std::vector<host::Param>{0, 0, 0}; }},
        {"getsysfol", Writes::string, [] { return std::vector<host::Param>{20, 0, 0}; }},
        {"gettmpdir", Writes::string, [] { return std::vector<host::Param>{0, 0, 0}; }},
        {"kolhabuf", Writes::string, [] { return std::vector<host::Param>{0, 0, 0}; }},
    };
    std::set<std::string> covered = {"menupop", "popsmenu", "formdrag"};  // the readers, below
    for (const auto& c : writers) {
        SCOPED_TRACE(c.name);
        covered.insert(c.name);
        // HSP 2's variable without room, then HSP 3's copy of the other type (a string holds
        // integers' worth of bytes, so the pattern shows any write).
        auto empty = host::GuardedVariable::integers(0, 0);
        std::vector<host::Param> p = c.parameters();
        const std::int32_t no_room_answer = call(c.name, empty.record(), p[0], p[1], p[2]);

        auto other_type = c.writes == Writes::string ? host::GuardedVariable::integers(16, untouched, host::Runtime::hsp3)
                                                     : host::GuardedVariable::string("", 64, host::Runtime::hsp3);
        const auto type_before = other_type.type();
        if (c.writes == Writes::integers) {
            for (std::int32_t& element : other_type.ints()) element = untouched;
        }
        p = c.parameters();
        EXPECT_EQ(no_room_answer, call(c.name, other_type.record(), p[0], p[1], p[2]))
            << "the answer for a variable without room";
        for (std::size_t i = 0; i < other_type.ints().size(); ++i) {
            ASSERT_EQ(untouched, other_type.ints()[i]) << "nothing written, element " << i;
        }
        EXPECT_EQ(type_before, other_type.type()) << "HSP 3's copy keeps the runtime's type";
    }
    EXPECT_EQ(commands_taking_a_variable_first(), covered) << "every command whose p1 is a variable";

    // The readers take HSP 3's integer as HSP 2's: menupop goes on when it holds the state awaited
    // (no menu made in this program: nothing pops up) and refuses otherwise.
    for (const host::Runtime runtime : host::both_runtimes) {
        SCOPED_TRACE(host::runtime_name(runtime));
        auto left_button = host::GuardedVariable::integers({256}, runtime);
        auto right_button = host::GuardedVariable::integers({512}, runtime);
        EXPECT_EQ(0, call("menupop", left_button.record(), window_handle, 1)) << "left button awaited and held";
        EXPECT_EQ(-1, call("menupop", right_button.record(), window_handle, 1)) << "left button awaited, right held";
        EXPECT_EQ(0, call("popsmenu", left_button.record(), window_handle)) << "right button not held: nothing";
        EXPECT_EQ(-1, call("formdrag", right_button.record(), window_handle)) << "left button not held";
    }
}

}  // namespace
