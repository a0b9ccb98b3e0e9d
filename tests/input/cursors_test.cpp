// Cursors: the class cursor read back from the window class and the cursor shown by the system,
// cursor files written by the test, the help program's hand from a stand-in winhlp32.exe in a
// folder the test makes the Windows directory, and cursor images read from the window's bitmap.
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "host/gdi_accounting.h"
#include "host/guarded_text.h"
#include "host/host_window.h"
#include "host/import_patch.h"
#include "host/messages.h"
#include "host/plugin.h"
#include "host/user.h"

namespace {

using host::call;

// The cursor belongs to the window class, so this reads the same value for every window of that
// class. A class without a cursor holds 0, which comes back as nullptr, and the tests compare
// against that for "no cursor".
HCURSOR class_cursor(HWND window) {
    return reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(GetClassLongA(window, GCL_HCURSOR)));
}
// Changes the class for all its windows at once, in this process and beyond the life of the window
// passed in. The previous cursor is neither returned nor destroyed, so a caller that needs it back
// must read it with class_cursor first.
void set_class_cursor(HWND window, HCURSOR cursor) {
    SetClassLongA(window, GCL_HCURSOR, static_cast<LONG>(reinterpret_cast<std::uintptr_t>(cursor)));
}
// With a null module LoadCursorA hands out shared system cursors: the same name gives the same
// handle each time. That is why the tests can compare handles with ==, and why these handles must
// not be passed to DestroyCursor.
HCURSOR system_cursor(LPCSTR name) { return LoadCursorA(nullptr, name); }

// GetIconInfo makes new bitmaps on each call, which the caller must delete; hbmColor is null for a
// monochrome cursor such as the test's own. A handle that is no cursor gives (-1, -1), which
// matches no hot spot expected here.
POINT hot_spot(HCURSOR cursor) {
    ICONINFO info{};
    if (!GetIconInfo(cursor, &info)) return {-1, -1};
    DeleteObject(info.hbmMask);
    if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
    return {static_cast<LONG>(info.xHotspot), static_cast<LONG>(info.yHotspot)};
}

// Uses GetIconInfo as a probe: it fails for a handle whose cursor has been destroyed, and for
// nullptr. On success the bitmaps it made are deleted again, so that repeated probing leaks
// nothing.
bool cursor_exists(HCURSOR cursor) {
    ICONINFO info{};
    if (!GetIconInfo(cursor, &info)) return false;
    DeleteObject(info.hbmMask);
    if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
    return true;
}

// Cuts at the last backslash and drops it: "C:\a\b.cur" gives "C:\a". A path without a backslash
// comes back whole, since substr then takes everything.
std::string folder_of(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

// A folder of the test's own under the temporary folder, made if missing.
std::string temporary_folder(const char* name) {
    char temporary[MAX_PATH];
    GetTempPathA(MAX_PATH, temporary);
    const std::string folder = std::string(temporary) + name;
    // The result is ignored on purpose: the call fails when the folder is there from an earlier
    // run, and that folder serves as well. GetTempPathA ends its path with a backslash, so the
    // name could be appended directly.
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// The test's cursor file: 32 x 32, monochrome, hot spot (3, 5). Black 8 x 8 square at the top
// left, a white 4 x 4 square at x 10..13, y 0..3, transparent elsewhere.
constexpr POINT file_hot_spot{3, 5};
// Each ink stands for one pair of mask bits: black is AND 0, XOR 0; white is AND 0, XOR 1;
// transparent is AND 1, XOR 0, which leaves the ground as it was.
enum class Ink { transparent, black, white };
// The one definition of the picture, used both to write the file and to work out the pixels
// expected after drawing. Columns 8 and 9 stay transparent between the two squares, so (7, 0) is
// black, (8, 0) transparent and (10, 0) white.
Ink file_cursor_ink(int x, int y) {
    if (x < 8 && y < 8) return Ink::black;
    if (x >= 10 && x < 14 && y < 4) return Ink::white;
    return Ink::transparent;
}

// Builds the whole file in memory and writes it in one go: a 6-byte directory, a 16-byte entry, a
// 40-byte header, an 8-byte palette, then 128 bytes each of XOR and AND bits, 326 bytes in all.
// Returns the full path; an existing file of that name is overwritten.
std::string write_cursor_file(const char* name) {
    std::vector<unsigned char> xor_bits, and_bits;
    for (int y = 31; y >= 0; --y) {  // bottom-up
        std::uint32_t xor_row = 0, and_row = 0;
        for (int x = 0; x < 32; ++x) {
            // The leftmost pixel is the highest bit. For row 0 this gives and_row 0x00C3FFFF
            // (black at 0..7, white at 10..13, the rest transparent) and xor_row 0x003C0000 (only
            // the white square).
            const std::uint32_t bit = 1u << (31 - x);
            if (file_cursor_ink(x, y) == Ink::transparent) and_row |= bit;
            if (file_cursor_ink(x, y) == Ink::white) xor_row |= bit;
        }
        // The highest byte goes first, because a bitmap row begins with its leftmost pixels. A row
        // of 32 one-bit pixels is exactly 4 bytes, so it meets the 4-byte row alignment without
        // padding.
        for (int shift = 24; shift >= 0; shift -= 8) {
            xor_bits.push_back(static_cast<unsigned char>(xor_row >> shift));
            and_bits.push_back(static_cast<unsigned char>(and_row >> shift));
        }
    }
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = 32;
    header.biHeight = 64;  // image and mask
    header.biPlanes = 1;
    header.biBitCount = 1;
    const RGBQUAD palette[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    // Counts everything after the directory entry: 40 + 8 + 128 + 128 = 304 bytes. The entry has
    // to carry this size, so it is worked out before the first byte is put.
    const auto image_size = static_cast<std::uint32_t>(sizeof header + sizeof palette + xor_bits.size() + and_bits.size());

    std::vector<unsigned char> file;
    // Writes the low byte first, as the file format wants; put32 builds on it by writing the low
    // half before the high half.
    const auto put16 = [&](unsigned value) {
        file.push_back(static_cast<unsigned char>(value));
        file.push_back(static_cast<unsigned char>(value >> 8));
    };
    const auto put32 = [&](std::uint32_t value) {
        put16(value & 0xFFFF);
        put16(value >> 16);
    };
    put16(0), put16(2), put16(1);                               // a cursor directory of one image
    file.insert(file.end(), {32, 32, 2, 0});                    // width, height, colours, reserved
    // In a cursor's directory entry the two 16-bit fields after the reserved byte hold the hot
    // spot, where an icon has planes and bit count. The last field is the offset of the image: it
    // follows the 6-byte directory and its single 16-byte entry, at 22.
    put16(file_hot_spot.x), put16(file_hot_spot.y), put32(image_size), put32(6 + 16);
    const auto* header_bytes = reinterpret_cast<const unsigned char*>(&header);
    file.insert(file.end(), header_bytes, header_bytes + sizeof header);
    const auto* palette_bytes = reinterpret_cast<const unsigned char*>(palette);
    file.insert(file.end(), palette_bytes, palette_bytes + sizeof palette);
    file.insert(file.end(), xor_bits.begin(), xor_bits.end());
    file.insert(file.end(), and_bits.begin(), and_bits.end());

    const std::string path = temporary_folder("ciswwra_cursors") + "\\" + name;
    // Binary mode keeps bytes of value 10 from being expanded to two. The stream is a temporary
    // that closes at the end of this statement, so the file is complete before its path is
    // returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return path;
}

// Every test leaves the classes it touches with the cursors they had.
class Cursors : public ::testing::Test {
protected:
    // The cursors are read before the test body can change them, since TearDown puts back exactly
    // these values. The button must exist first, as its class is reached through its window.
    void SetUp() override {
        button_ = window_.add_button("button");
        host_cursor_ = class_cursor(window_.hwnd());
        button_cursor_ = class_cursor(window_.object(button_));
        cursor_file_ = write_cursor_file("square.cur");
    }
    // Runs even when an ASSERT ended the test early. Without it a cursor set here would stay in
    // the class and show up as the starting state of later tests in the same process.
    void TearDown() override {
        set_class_cursor(window_.hwnd(), host_cursor_);
        set_class_cursor(window_.object(button_), button_cursor_);
    }

    host::StandInWindow window_;
    int button_ = 0;
    HCURSOR host_cursor_ = nullptr;
    HCURSOR button_cursor_ = nullptr;
    std::string cursor_file_;
};

struct CodeCase {
    int code;
    LPCSTR cursor;  // nullptr: no cursor
};
// Codes 0 to 16 each appear once, with 12 the one among them that means no cursor; the rest lie
// outside that range and clear the cursor too. Code 256 is left out because it loads a file and
// has a test of its own.
const CodeCase code_cases[] = {
    {0, IDC_ARROW},     {1, IDC_IBEAM},        {2, IDC_WAIT},     {3, IDC_CROSS},    {4, IDC_UPARROW},
    {5, IDC_SIZE},      {6, IDC_ICON},         {7, IDC_SIZENWSE}, {8, IDC_SIZENESW}, {9, IDC_SIZEWE},
    {10, IDC_SIZENS},   {11, IDC_SIZEALL},     {12, nullptr},     {13, IDC_NO},      {14, IDC_HAND},
    {15, IDC_APPSTARTING}, {16, IDC_HELP},     {-1, nullptr},     {512, nullptr},    {70000, nullptr},
    {-40000, nullptr},  {INT_MAX, nullptr},    {INT_MIN, nullptr},
};

TEST_F(Cursors, ChengecurSetsTheClassCursorOfEveryCodeAndShowsIt) {
    const HCURSOR before = LoadCursorFromFileA(cursor_file_.c_str());
    ASSERT_NE(nullptr, before);
    for (const CodeCase& c : code_cases) {
        SCOPED_TRACE(::testing::Message() << "code " << c.code);
        // Each round starts from a cursor that equals none of the expected ones, not even "none".
        // A call that did nothing would therefore fail the checks instead of passing on what the
        // previous code left behind.
        set_class_cursor(window_.hwnd(), before);
        SetCursor(before);
        const HCURSOR expected = c.cursor != nullptr ? system_cursor(c.cursor) : nullptr;
        // Stops here if the system lacks the cursor, because a null handle would otherwise be
        // taken below for the "no cursor" result.
        if (c.cursor != nullptr) {
            ASSERT_NE(nullptr, expected) << "the system has this cursor";
        }

        // The path of an existing cursor file goes along with every code, so the checks also show
        // that none of these codes loads it.
        EXPECT_EQ(0, call("chengecur", window_.record(), host::address_param(cursor_file_.c_str()), c.code));
        EXPECT_EQ(expected, class_cursor(window_.hwnd())) << "expected the system cursor, or none";
        EXPECT_EQ(expected, GetCursor()) << "shown at once";
        EXPECT_EQ(button_cursor_, class_cursor(window_.object(button_))) << "the button's class is another";
    }
    DestroyCursor(before);
}

TEST_F(Cursors, ChengecurReachesEveryWindowOfTheClass) {
    host::StandInWindow other({.x = 420, .y = 300});
    ASSERT_TRUE(host::bring_to_front(other.hwnd())) << "the system moves the cursor for a program in front";
    ASSERT_EQ(0, call("chengecur", window_.record(), 0, 2));
    RECT rect;
    GetWindowRect(other.hwnd(), &rect);
    // Shows a third cursor, so that the hourglass found at the end can only come from the system
    // asking the other window for its class cursor, not from the cursor chengecur itself has set.
    SetCursor(system_cursor(IDC_NO));
    SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    // Moving the pointer only queues the work. While messages are pumped the window gets
    // WM_SETCURSOR, and the default handling then shows the class cursor.
    host::pump_for(100);
    EXPECT_EQ(system_cursor(IDC_WAIT), GetCursor()) << "the hourglass over another window of the host's class";
}

TEST_F(Cursors, CursorFileForCode256Only) {
    host::GuardedText path(cursor_file_);
    ASSERT_EQ(0, call("chengecur", window_.record(), path.address(), 256));
    const HCURSOR loaded = class_cursor(window_.hwnd());
    ASSERT_NE(nullptr, loaded) << "the file's cursor";
    EXPECT_EQ(file_hot_spot.x, hot_spot(loaded).x) << "the hot spot written in the file";
    EXPECT_EQ(file_hot_spot.y, hot_spot(loaded).y);
    EXPECT_EQ(loaded, GetCursor());

    ASSERT_EQ(0, call("chengecur", window_.record(), path.address(), 3));
    EXPECT_EQ(system_cursor(IDC_CROSS), class_cursor(window_.hwnd())) << "the path is read for code 256 only";

    // The name is one the tests never write, in a folder that exists. The class holds the cross at
    // this point, so finding nullptr afterwards shows that the failed load took it away.
    host::GuardedText missing(folder_of(cursor_file_) + "\\missing.cur");
    ASSERT_EQ(0, call("chengecur", window_.record(), missing.address(), 256));
    EXPECT_EQ(nullptr, class_cursor(window_.hwnd())) << "a file that cannot be loaded clears the class cursor";
    EXPECT_EQ(nullptr, GetCursor());
}

// A cursor loaded from a file for a class is destroyed once a later call puts another in its
// place; a cursor the plugin did not load stays, whoever put it there.
TEST_F(Cursors, FileCursorIsDestroyedOnceItsClassShowsAnother) {
    // Runs the same sequence for both commands: the window's class through chengecur and the
    // button's class through objcur. The control is the window whose class the command changes,
    // and object is the number passed as the fourth argument.
    const struct {
        const char* command;
        HWND control;
        int object;
    } cases[] = {{"chengecur", window_.hwnd(), 0}, {"objcur", window_.object(button_), button_}};
    host::GuardedText path(cursor_file_);
    const auto set_cursor = [&](const auto& c, int code) {
        return call(c.command, window_.record(), code == 256 ? path.address() : 0, code, c.object);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const HCURSOR own = LoadCursorFromFileA(cursor_file_.c_str());
        ASSERT_NE(nullptr, own);
        // Puts a cursor in the class that the test loaded itself, from the same file. The first
        // load replaces it as it would one of the plugin's own, yet it must survive.
        set_class_cursor(c.control, own);
        // Starts after the test's own cursor is loaded, so that cursor is no part of the counts
        // expected below.
        host::GdiAccounting accounting;

        std::vector<HCURSOR> loaded;
        // Three loads are needed to see both sides: the second call should destroy the first
        // cursor and the third call the second, while the third cursor stays in use by the class.
        for (int call_number = 0; call_number < 3; ++call_number) {
            ASSERT_EQ(0, set_cursor(c, 256));
            loaded.push_back(class_cursor(c.control));
        }
        EXPECT_TRUE(cursor_exists(own)) << "the class cursor the plugin did not load stays";
        EXPECT_FALSE(cursor_exists(loaded[0]) || cursor_exists(loaded[1])) << "the file cursors it replaced are gone";
        EXPECT_TRUE(cursor_exists(loaded[2])) << "the one the class shows stays";
        EXPECT_EQ(1u, accounting.alive().size()) << "one cursor alive after three loads";

        // Goes on from the third load: code 3 replaces the file cursor with a system one, leaving
        // 0 alive; 256 loads a new one, leaving 1; and 12 clears the class, leaving 0 again.
        for (int code : {3, 256, 12}) {
            SCOPED_TRACE(code);
            ASSERT_EQ(0, set_cursor(c, code));
            EXPECT_EQ(code == 256 ? 1u : 0u, accounting.alive().size()) << "only the file cursor the class shows lives";
        }
        EXPECT_EQ(0, accounting.foreign_given_back()) << "no system cursor destroyed";
        EXPECT_TRUE(cursor_exists(system_cursor(IDC_CROSS)));
        DestroyCursor(own);
    }
}

TEST_F(Cursors, ObjcurSetsTheClassCursorOfTheObject) {
    // Host object 63 and plugin object 70 are controls of classes of their own.
    HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 100, 60, 20, window_.hwnd(), nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    // Enters the edit control in the host's object table by hand, so that objcur can find it under
    // number 63.
    window_.fields().objects[63] = host::handle_param(edit);
    const HCURSOR edit_cursor = class_cursor(edit);
    // The command answers with the negated window handle, so the sign is turned back here.
    // IsWindow then confirms that a real window came out before its class is read.
    HWND trackbar = reinterpret_cast<HWND>(-call("trackbar", window_.record(), 70, 0));
    ASSERT_TRUE(IsWindow(trackbar));
    const HCURSOR trackbar_cursor = class_cursor(trackbar);
    // Never passed to objcur itself: it shares the class of button 0, and its cursor changes only
    // because that class does.
    const int second_button = window_.add_button("another");

    const struct {
        int object;
        HWND control;
        int code;
        LPCSTR cursor;
    } cases[] = {{0, window_.object(button_), 3, IDC_CROSS}, {63, edit, 13, IDC_NO}, {70, trackbar, 9, IDC_SIZEWE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "object " << c.object);
        EXPECT_EQ(0, call("objcur", window_.record(), 0, c.code, c.object));
        EXPECT_EQ(system_cursor(c.cursor), class_cursor(c.control));
        EXPECT_EQ(system_cursor(c.cursor), GetCursor()) << "shown at once";
    }
    EXPECT_EQ(system_cursor(IDC_CROSS), class_cursor(window_.object(second_button))) << "every button takes it";
    EXPECT_EQ(host_cursor_, class_cursor(window_.hwnd())) << "the window's own class is untouched";

    host::GuardedText path(cursor_file_);
    ASSERT_EQ(0, call("objcur", window_.record(), path.address(), 256, 0));
    EXPECT_EQ(file_hot_spot.x, hot_spot(class_cursor(window_.object(button_))).x) << "the file's cursor";

    // HSP 3's window: the objects from its list (its record holds 0 where HSP 2's has objects 0, 1).
    host::StandInWindow hsp3({.x = 500, .runtime = host::Runtime::hsp3});
    hsp3.add_button("zero");
    HWND hsp3_input = hsp3.object(hsp3.add_input("one"));
    EXPECT_EQ(0, call("objcur", hsp3.record(), 0, 9, 0));
    EXPECT_EQ(system_cursor(IDC_SIZEWE), class_cursor(hsp3.object(0))) << "HSP 3's object 0";
    EXPECT_EQ(0, call("objcur", hsp3.record(), 0, 3, 1));
    EXPECT_EQ(system_cursor(IDC_CROSS), class_cursor(hsp3_input)) << "HSP 3's object 1";

    // TearDown restores only the host window's and the button's class. The edit and trackbar
    // classes are changed by this test alone, so it has to put them back itself.
    set_class_cursor(edit, edit_cursor);
    set_class_cursor(trackbar, trackbar_cursor);
}

TEST_F(Cursors, ObjcurRejectsObjectsOutside0To127) {
    // Gives the class the cross and, on the next line, the screen the "no" sign. The rejected
    // calls ask for the I-beam, so three different cursors tell apart a changed class, a changed
    // display and no change.
    ASSERT_EQ(0, call("objcur", window_.record(), 0, 3, 0));
    SetCursor(system_cursor(IDC_NO));
    for (int object : {128, -1, -2, INT_MIN}) {
        SCOPED_TRACE(object);
        EXPECT_EQ(-1, call("objcur", window_.record(), 0, 1, object));
        EXPECT_EQ(system_cursor(IDC_CROSS), class_cursor(window_.object(button_))) << "nothing changed";
        EXPECT_EQ(system_cursor(IDC_NO), GetCursor()) << "the cursor shown stays";
    }
}

// The Windows directory as the plugin sees it.
std::string windows_directory;
// Stands in for GetWindowsDirectoryA and keeps to its contract: 0 for failure, the needed size
// including the terminator when the buffer is too small, otherwise the length without it. The test
// sets windows_directory before calling the plugin.
UINT WINAPI answer_windows_directory(LPSTR buffer, UINT size) {
    if (windows_directory.empty()) return 0;
    if (windows_directory.size() >= size) return static_cast<UINT>(windows_directory.size() + 1);
    lstrcpyA(buffer, windows_directory.c_str());
    return static_cast<UINT>(windows_directory.size());
}

class HelpHandCursor : public Cursors {
protected:
    void SetUp() override {
        Cursors::SetUp();
        // Without the patch the plugin would ask for the real Windows directory and the results
        // would depend on the machine, so the test stops here.
        ASSERT_TRUE(windows_directory_patch_.active()) << "the plugin imports GetWindowsDirectoryA";
    }
    host::PluginImportPatch windows_directory_patch_{"kernel32.dll", "GetWindowsDirectoryA",
                                                     reinterpret_cast<const void*>(answer_windows_directory)};
};

TEST_F(HelpHandCursor, Cursor106OfTheHelpProgramInTheWindowsDirectory) {
    windows_directory = temporary_folder("ciswwra_windows");
    const std::string program = windows_directory + "\\winhlp32.exe";
    const std::string fixture = folder_of(host::Plugin::instance().path()) + "\\help_program\\winhlp32.exe";
    // The copy fails if the target is still loaded as a module, since a mapped image cannot be
    // overwritten. A copy already in place is then good enough, so only a missing file ends the
    // test.
    ASSERT_TRUE(CopyFileA(fixture.c_str(), program.c_str(), FALSE) || GetFileAttributesA(program.c_str()) != INVALID_FILE_ATTRIBUTES)
        << "the stand-in help program is built beside the tests: " << fixture;

    EXPECT_EQ(0, call("objcur", window_.record(), 0, 512, button_));
    // Asks by full path and does not load anything, so a handle here means that the plugin's own
    // load is still in force. The class goes on using a cursor that comes from this module.
    HMODULE loaded = GetModuleHandleA(program.c_str());
    ASSERT_NE(nullptr, loaded) << "the help program stays loaded";
    const HCURSOR hand = class_cursor(window_.object(button_));
    // Loading the same resource from the same module again gives the same shared handle, which
    // makes the comparison by handle valid.
    EXPECT_EQ(LoadCursorA(loaded, MAKEINTRESOURCEA(106)), hand) << "its cursor 106";
    EXPECT_EQ(9, hot_spot(hand).x) << "the hand's hot spot, not the decoy's (1, 1)";
    EXPECT_EQ(3, hot_spot(hand).y);
    EXPECT_EQ(hand, GetCursor());
}

TEST_F(HelpHandCursor, ArrowWithoutTheHelpProgram) {
    // The third directory is 253 characters long. It still fits a buffer of MAX_PATH, 260, so
    // asking for it succeeds, but adding "\winhlp32.exe" would need 266 and the terminator.
    const struct {
        const char* what;
        std::string directory;
    } cases[] = {
        {"no winhlp32.exe there", temporary_folder("ciswwra_no_help")},
        {"no Windows directory", ""},
        {"no room left for the program's name", "C:\\" + std::string(250, 'w')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        windows_directory = c.directory;
        // A cursor other than the arrow goes in first; otherwise a call that changed nothing could
        // pass, as the arrow may already be there from the previous case.
        set_class_cursor(window_.object(button_), system_cursor(IDC_NO));
        EXPECT_EQ(0, call("objcur", window_.record(), 0, 512, button_));
        EXPECT_EQ(system_cursor(IDC_ARROW), class_cursor(window_.object(button_)));
    }
}

// drawcur: the ground is one colour, so that every pixel the cursor changed shows.
class DrawCursor : public Cursors {
protected:
    // Neither black nor white, so both inks of the test's cursor stand out against it.
    static constexpr COLORREF ground = RGB(0, 128, 255);

    void SetUp() override {
        Cursors::SetUp();
        HBRUSH brush = CreateSolidBrush(ground);
        const RECT all{0, 0, window_.width(), window_.height()};
        FillRect(window_.bitmap_dc(), &all, brush);
        DeleteObject(brush);
        // Brings the filled bitmap to the screen as well; the repaint test later expects to read
        // this colour from the window itself.
        window_.redraw();
    }

    std::vector<COLORREF> bitmap() const {
        std::vector<COLORREF> pixels;
        for (int y = 0; y < window_.height(); ++y) {
            for (int x = 0; x < window_.width(); ++x) pixels.push_back(window_.bitmap_pixel(x, y));
        }
        return pixels;
    }
};

TEST_F(DrawCursor, FileCursorAtTheCurrentPositionNotAtItsHotSpot) {
    window_.set_position(20, 30);
    host::GuardedText path(cursor_file_);
    ASSERT_EQ(0, call("drawcur", window_.record(), path.address(), 256, 0));
    // Covers the 32 x 32 image and a margin around it: 10 pixels to the left and above, 8 to the
    // right and below. Placed by its hot spot (3, 5), the image would begin at (17, 25), inside
    // that margin, and the black pixel there would fail the check.
    for (int y = 20; y < 70; ++y) {
        for (int x = 10; x < 60; ++x) {
            const bool inside = x >= 20 && x < 52 && y >= 30 && y < 62;
            const Ink ink = inside ? file_cursor_ink(x - 20, y - 30) : Ink::transparent;
            const COLORREF expected = ink == Ink::black ? RGB(0, 0, 0) : ink == Ink::white ? RGB(255, 255, 255) : ground;
            ASSERT_EQ(expected, window_.bitmap_pixel(x, y)) << "at (" << x << ", " << y << ")";
        }
    }
}

TEST_F(DrawCursor, SystemCursorAsTheSystemDrawsIt) {
    host::StandInWindow reference({.visible = false});
    HBRUSH brush = CreateSolidBrush(ground);
    const RECT all{0, 0, reference.width(), reference.height()};
    FillRect(reference.bitmap_dc(), &all, brush);
    DeleteObject(brush);
    // Draws the same cursor at the same place into a second window's bitmap by a direct system
    // call, which gives the expected picture without fixing the look of the arrow in the test.
    DrawIcon(reference.bitmap_dc(), 100, 40, system_cursor(IDC_ARROW));

    window_.set_position(100, 40);
    ASSERT_EQ(0, call("drawcur", window_.record(), 0, 0, 0));
    // Equal bitmaps alone would also result if neither drawing had left a mark. Counting the
    // pixels that differ from the ground rules that out.
    int changed = 0;
    for (int y = 0; y < window_.height(); ++y) {
        for (int x = 0; x < window_.width(); ++x) {
            const COLORREF pixel = window_.bitmap_pixel(x, y);
            ASSERT_EQ(reference.bitmap_pixel(x, y), pixel) << "at (" << x << ", " << y << ")";
            if (pixel != ground) ++changed;
        }
    }
    EXPECT_GT(changed, 20) << "the arrow shows";
}

TEST_F(DrawCursor, NothingDrawnWithoutACursor) {
    const std::vector<COLORREF> before = bitmap();
    window_.set_position(10, 10);
    const std::string missing = folder_of(cursor_file_) + "\\missing.cur";
    const struct {
        int code;
        const char* path;
    } cases[] = {{12, nullptr}, {-1, nullptr}, {512, nullptr}, {100000, nullptr}, {256, missing.c_str()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(0, call("drawcur", window_.record(), host::address_param(c.path), c.code, 0));
        // Compared inside EXPECT_TRUE, so a failure prints one line and not the contents of two
        // bitmaps.
        EXPECT_TRUE(before == bitmap()) << "the bitmap is unchanged";
    }
}

// The file cursor drawcur loads, seen through its import and handed on.
decltype(&LoadCursorFromFileA) real_load_cursor_from_file = nullptr;
std::vector<HCURSOR> file_cursors;
// Passes the call to the real function and notes the result, a failed load's nullptr included. It
// needs real_load_cursor_from_file to be set before the plugin calls it, or it would jump to a
// null address.
HCURSOR WINAPI load_and_keep(LPCSTR path) {
    const HCURSOR cursor = real_load_cursor_from_file(path);
    file_cursors.push_back(cursor);
    return cursor;
}

TEST_F(DrawCursor, ReleasesTheFileCursorButNoSystemCursor) {
    host::PluginImportPatch load("user32.dll", "LoadCursorFromFileA", reinterpret_cast<const void*>(load_and_keep));
    ASSERT_TRUE(load.active());
    real_load_cursor_from_file = reinterpret_cast<decltype(real_load_cursor_from_file)>(load.original());
    file_cursors.clear();

    host::GuardedText path(cursor_file_);
    ASSERT_EQ(0, call("drawcur", window_.record(), path.address(), 256, 0));
    ASSERT_EQ(1u, file_cursors.size());
    ASSERT_NE(nullptr, file_cursors[0]);
    EXPECT_FALSE(cursor_exists(file_cursors[0])) << "the cursor loaded for drawing is gone";

    ASSERT_EQ(0, call("drawcur", window_.record(), 0, 2, 0));
    EXPECT_TRUE(cursor_exists(system_cursor(IDC_WAIT))) << "the shared hourglass lives on";
}

TEST_F(DrawCursor, RepaintsOnlyWhenAsked) {
    host::pump_messages();
    window_.set_position(40, 40);
    host::GuardedText path(cursor_file_);
    HDC screen = GetDC(window_.hwnd());

    // Clears whatever was still waiting to be repainted, so that any update region found after the
    // call was caused by drawcur.
    ValidateRect(window_.hwnd(), nullptr);
    ASSERT_EQ(0, call("drawcur", window_.record(), path.address(), 256, 0));
    EXPECT_FALSE(GetUpdateRect(window_.hwnd(), nullptr, FALSE)) << "p4 = 0 asks for no repaint";
    host::pump_messages();
    // With the cursor drawn from (40, 40), the point (42, 42) lies in its black 8 x 8 square. The
    // ground colour on the screen and black in the bitmap show that only the bitmap was touched.
    EXPECT_EQ(ground, GetPixel(screen, 42, 42)) << "the screen shows the old picture";
    EXPECT_EQ(RGB(0, 0, 0), window_.bitmap_pixel(42, 42)) << "while the bitmap has the cursor";

    // A second place keeps the two drawings apart: (102, 42) belongs to this cursor and (42, 42)
    // to the first, which reaches the screen only now.
    window_.set_position(100, 40);
    host::MessageLog log;
    ASSERT_EQ(0, call("drawcur", window_.record(), path.address(), 256, 1));
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(window_.hwnd(), &update, FALSE));
    RECT client;
    GetClientRect(window_.hwnd(), &client);
    EXPECT_TRUE(EqualRect(&client, &update)) << "the whole window";
    // Sends WM_PAINT at once when there is an update region, so the erasing and painting are done
    // before the log and the screen are read.
    UpdateWindow(window_.hwnd());
    EXPECT_EQ(1, log.count(window_.hwnd(), WM_ERASEBKGND)) << "erased first";
    EXPECT_EQ(RGB(0, 0, 0), GetPixel(screen, 102, 42)) << "the repainted screen shows the new cursor";
    EXPECT_EQ(RGB(0, 0, 0), GetPixel(screen, 42, 42)) << "and the earlier one";
    ReleaseDC(window_.hwnd(), screen);
}

}  // namespace
