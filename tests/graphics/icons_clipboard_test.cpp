// Icons taken from a library of five icon resources and drawn into the window's bitmap, the screen
// copied into it, bitmaps carried through the real clipboard, and pictures handed to buttons.
// Pixels are read back from the bitmaps; GDI objects are counted through the plugin's imports,
// and the Print Screen key press is intercepted there, never sent.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "host/gdi_accounting.h"
#include "host/guarded_buffer.h"
#include "host/host_variable.h"
#include "host/host_window.h"
#include "host/image.h"
#include "host/import_patch.h"
#include "host/messages.h"
#include "host/plugin.h"
#include "tests/both_runtimes.h"
#include "host/user.h"

namespace {

using host::call;
using host::handle_param;

constexpr COLORREF white = RGB(255, 255, 255);
constexpr COLORREF black = RGB(0, 0, 0);
// Variables handed to the plugin are filled with this value first. An element that still holds 77
// was not written, which a fill of 0 could not show, since 0 is a result of its own in geticon and
// clipsize.
constexpr std::int32_t untouched = 77;

// The icons of five_icons.dll, in the order of their resources (tests/graphics/five_icons): each
// a square of its colour with a transparent top-left quarter.
struct FixtureIcon {
    int size;
    COLORREF colour;
};
// The position in this array is used twice: fixture_icon_shown returns it, and own_size_icon adds
// it to the first resource number. The colours must stay distinct and none may be white, because
// an icon is recognised by colour alone; two entries share size 16 and two share size 32.
constexpr FixtureIcon fixture_icons[] = {
    {16, RGB(220, 0, 0)}, {32, RGB(0, 160, 0)}, {48, RGB(0, 0, 200)}, {32, RGB(255, 140, 0)}, {16, RGB(128, 0, 128)},
};
// The icons are numbered without gaps from here, so entry 2 of fixture_icons is resource 101 + 2 =
// 103.
constexpr int first_icon_resource = 101;

std::string program_folder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    // The + 1 keeps the trailing backslash, so a file name can be appended directly: "C:\t\a.exe"
    // has its last backslash at 4 and gives the five characters "C:\t\". With no backslash at all,
    // npos + 1 wraps to 0 and the folder is empty.
    return folder.substr(0, folder.find_last_of('\\') + 1);
}
const std::string& five_icons_path() {
    // Static, because the tests store c_str() of these paths in their case tables; a string
    // returned by value would be gone by the time the command reads the pointer.
    static const std::string path = program_folder() + "five_icons.dll";
    return path;
}
const std::string& missing_path() {
    static const std::string path = program_folder() + "no_such_file.dll";
    return path;
}
const std::string& plugin_path() {
    static const std::string path = host::Plugin::instance().path();
    return path;
}

HICON icon_from(std::int32_t element) {
    // The step through uint32_t widens a handle with its top bit set by zeros. Going straight from
    // the signed element would fill the upper half of a 64-bit pointer with ones.
    return reinterpret_cast<HICON>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(element)));
}

// Which fixture icon a handle shows: the colour of its opaque part, drawn at the standard size
// over white, with its transparent quarter letting the white through. -1 for anything else.
int fixture_icon_shown(HICON icon) {
    // Every icon is scaled to 32 x 32, so the same three points serve all sizes: the transparent
    // quarter covers 0 to 15 in both directions, (8, 8) is inside it, and (24, 24) and (31, 31)
    // lie in the opaque part.
    const host::Image drawn = host::draw_icon(icon, 32, white);
    if (drawn.at(8, 8) != white) return -1;
    for (int i = 0; i < static_cast<int>(std::size(fixture_icons)); ++i) {
        if (drawn.at(24, 24) == fixture_icons[i].colour && drawn.at(31, 31) == fixture_icons[i].colour) return i;
    }
    return -1;
}

// A colour of its own for every pixel, so that a shifted or stretched copy shows.
COLORREF pattern(int x, int y) { return RGB(x * 5 % 256, y * 7 % 256, (x + 3 * y) % 256); }

// Fills the bitmap with pattern(), the reference that changed_pixels later compares with. Red
// fixes x and green fixes y within 256 pixels, since 5 and 7 are odd; after that the values
// repeat. Pixel (10, 20) becomes RGB(50, 140, 70).
void paint_pattern(host::StandInWindow& window) {
    const host::PixelView pixels(window.fields());
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) pixels.set_colour(x, y, pattern(x, y));
    }
}

void fill(host::StandInWindow& window, COLORREF colour) {
    const host::PixelView pixels(window.fields());
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) pixels.set_colour(x, y, colour);
    }
}

COLORREF bitmap_colour(host::StandInWindow& window, int x, int y) {
    // Ends this thread's batch of GDI calls, so that drawing still held there has reached the
    // bitmap before its pixels are read.
    GdiFlush();
    return host::PixelView(window.fields()).colour(x, y);
}

// Pixels of the window's bitmap that differ from expected(x, y).
int differing_pixels(host::StandInWindow& window, const std::function<COLORREF(int x, int y)>& expected) {
    GdiFlush();
    const host::PixelView pixels(window.fields());
    int count = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        // The comparison adds 1 for a differing pixel and 0 for an equal one.
        for (int x = 0; x < pixels.width(); ++x) count += pixels.colour(x, y) != expected(x, y);
    }
    return count;
}
// Meaningful only after paint_pattern on the same window: it counts the pixels that no longer hold
// the pattern.
int changed_pixels(host::StandInWindow& window) { return differing_pixels(window, pattern); }

// The pixels of a bitmap that no device context holds.
host::Image pixels_of(HBITMAP bitmap) {
    // Stays all zero when GetObjectA fails, as for a null handle; the image is then 0 x 0 and the
    // loops do not run.
    BITMAP size{};
    GetObjectA(bitmap, sizeof size, &size);
    host::Image image;
    image.width = size.bmWidth;
    image.height = size.bmHeight;
    HDC memory = CreateCompatibleDC(nullptr);
    // A bitmap can be selected into one memory context at a time, so this works only while nobody
    // else holds it.
    HGDIOBJ previous = SelectObject(memory, bitmap);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) image.pixels.push_back(GetPixel(memory, x, y));
    }
    // Deselected before the context goes, so that the bitmap is free again for the plugin or the
    // next reader.
    SelectObject(memory, previous);
    DeleteDC(memory);
    return image;
}

// Pixels of the image that differ from expected(x, y).
int differences(const host::Image& image, const std::function<COLORREF(int x, int y)>& expected) {
    int count = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) count += image.at(x, y) != expected(x, y);
    }
    return count;
}

// The update region of a window after a command: validated before it, read with GetUpdateRect.
struct Repaint {
    // False when nothing was invalidated; area is then empty and says nothing about the command.
    bool pending;
    RECT area;
};
Repaint repaint_after(HWND window, const std::function<void()>& command) {
    // Clears whatever earlier drawing or showing left invalid, so the region read below comes from
    // the command. The command must not let the window paint, as painting would validate the
    // region before it is read.
    ValidateRect(window, nullptr);
    command();
    Repaint repaint{};
    // FALSE asks for no erasing: the background erase stays pending, and erases_on_repaint can
    // still observe it afterwards.
    repaint.pending = GetUpdateRect(window, &repaint.area, FALSE) != FALSE;
    return repaint;
}
bool erases_on_repaint(HWND window) {
    host::MessageLog log;
    // Sends WM_PAINT at once, but only if an update region exists. This uses the region up, so the
    // check has to come after repaint_after and works once for each command.
    UpdateWindow(window);
    return log.count(window, WM_ERASEBKGND) == 1;
}
bool whole_client_area(HWND window, const RECT& area) {
    // GetUpdateRect and GetClientRect both give client coordinates starting at (0, 0), so the two
    // rectangles can be compared directly.
    RECT client{};
    GetClientRect(window, &client);
    return EqualRect(&client, &area) != FALSE;
}

// Whether the accounting sees these calls of the plugin; without them every count would read as clean.
bool sees(const host::GdiAccounting& gdi, std::initializer_list<const char*> calls) {
    const std::vector<std::string> patched = gdi.patched();
    // Inside this lambda call is the name of an import and hides host::call. One missing name
    // makes the whole result false.
    return std::all_of(calls.begin(), calls.end(), [&](const char* call) {
        return std::find(patched.begin(), patched.end(), call) != patched.end();
    });
}
// The bitmaps and memory device contexts the commands make, free and hand over to the clipboard.
bool sees_bitmaps_and_contexts(const host::GdiAccounting& gdi) {
    // SetClipboardData belongs in the list because a bitmap the clipboard accepts is no longer the
    // plugin's to delete; unseen, it would be counted as left behind.
    return sees(gdi, {"CreateCompatibleBitmap", "CreateCompatibleDC", "DeleteObject", "DeleteDC", "SetClipboardData"});
}

// ---------------------------------------------------------------------------------------------
// geticon

TEST(Geticon, TakesAllIconsOrOneByIndexIntoTheRoomTheVariableHas) {
    // Per element: the fixture icon it shows, or one of these.
    constexpr int no_icon = -2, left_as_it_was = -3;
    // expected holds one entry per element of the variable. The markers -2 and -3 lie outside the
    // indices 0 to 4 and also differ from the -1 of fixture_icon_shown, so an icon that is not
    // recognised cannot pass for a marker.
    const struct {
        const char* what;
        int index;
        int elements;
        std::vector<int> expected;
    } cases[] = {
        {"all, exactly room for them", -1, 5, {0, 1, 2, 3, 4}},
        {"all, room to spare", -1, 7, {0, 1, 2, 3, 4, left_as_it_was, left_as_it_was}},
        {"all, room for three", -1, 3, {0, 1, 2}},
        {"the third", 2, 4, {2, left_as_it_was, left_as_it_was, left_as_it_was}},
        {"the first", 0, 1, {0}},
        {"beyond the last", 7, 2, {no_icon, left_as_it_was}},
    };
    for (const auto& [runtime, c] : both_runtimes::each_on_both_runtimes(cases)) {
        SCOPED_TRACE(::testing::Message() << host::runtime_name(runtime) << ", " << c.what);
        // The data ends against an inaccessible page: a handle written past it crashes the test.
        // HSP 2's variable is a string until now; HSP 3 writes only into an integer variable.
        auto icons = host::GuardedVariable::integers(c.elements, untouched, runtime);
        if (runtime == host::Runtime::hsp2) icons.fields().type = host::string_type;
        // The result is the count negated: five icons give -5, whether all were asked for, one, or
        // index 7 that does not exist.
        EXPECT_EQ(-5, call("geticon", icons.record(), host::address_param(five_icons_path().c_str()), c.index))
            << "the number of icons in the file, also when one was taken";
        EXPECT_EQ(host::integer_type, icons.type());
        if (runtime == host::Runtime::hsp2) {
            EXPECT_EQ(2, icons.fields().mode);
        } else {
            EXPECT_EQ(host::hsp3_own_memory, icons.hsp3_fields().mode) << "HSP 3's mode word is its own";
        }
        for (int i = 0; i < c.elements; ++i) {
            const std::int32_t element = icons.ints()[i];
            // The marker tests come first, since neither a left-over 77 nor 0 is a handle that may
            // be drawn or destroyed.
            if (c.expected[i] == left_as_it_was) {
                EXPECT_EQ(untouched, element) << "element " << i << " left as it was";
            } else if (c.expected[i] == no_icon) {
                EXPECT_EQ(0, element) << "element " << i << ": no icon of that index";
            } else {
                EXPECT_EQ(c.expected[i], fixture_icon_shown(icon_from(element))) << "the icon in element " << i;
                // geticon hands its icons over to the caller, so the test destroys each one it
                // received.
                DestroyIcon(icon_from(element));
            }
        }
    }
}

TEST(Geticon, AFileWithoutIconsGivesMinusOneAndKeepsTheData) {
    const struct {
        const char* what;
        const char* file;
        int index;
    } cases[] = {
        {"a library without icons", plugin_path().c_str(), -1},
        {"a library without icons, one index", plugin_path().c_str(), 0},
        {"no such file", missing_path().c_str(), -1},
        {"no file name", nullptr, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto icons = host::GuardedVariable::integers({untouched, untouched});
        // Starts as a string so that the change to integer is visible even though the command
        // fails. The two elements must keep their 77 through that change.
        icons.fields().type = host::string_type;
        EXPECT_EQ(-1, call("geticon", icons.record(), host::address_param(c.file), c.index));
        EXPECT_EQ(host::integer_type, icons.type()) << "retagged before the file is looked at";
        EXPECT_EQ(2, icons.fields().mode) << "its mode word set before the file is looked at";
        EXPECT_EQ(untouched, icons.ints()[0]);
        EXPECT_EQ(untouched, icons.ints()[1]);
    }
}

// ---------------------------------------------------------------------------------------------
// icondraw and dspicon

class IconDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibraryA(five_icons_path().c_str());
        // A failed assertion here skips the test body, but TearDown still runs, with a null
        // module.
        ASSERT_NE(nullptr, module_) << "expected the test library " << five_icons_path();
    }
    void TearDown() override { FreeLibrary(module_); }

    // The fixture's icon at the size of its image.
    HICON own_size_icon(int i) const {
        // Width and height 0 without LR_DEFAULTSIZE load the image at its stored size, where a
        // standard size would turn the 16 and 48 pixel icons into 32. The icon is not shared, so
        // the caller destroys it.
        return static_cast<HICON>(
            LoadImageA(module_, MAKEINTRESOURCEA(first_icon_resource + i), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
    }

    HMODULE module_ = nullptr;
    host::StandInWindow window_{{.width = 160, .height = 120}};
};

TEST_F(IconDrawing, IcondrawDrawsTheIconWithItsMaskAndRepaintsA32PixelSquare) {
    // One icon of each size: smaller than, equal to and larger than the 32 pixel square that is
    // repainted.
    for (const int i : {0, 1, 2}) {
        const FixtureIcon& icon = fixture_icons[i];
        SCOPED_TRACE(::testing::Message() << icon.size << " px icon");
        const HICON handle = own_size_icon(i);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(handle, &info));
        BITMAP mask{};
        GetObjectA(info.hbmMask, sizeof mask, &mask);
        // GetIconInfo makes new bitmaps that belong to the caller. They are deleted before the
        // size is asserted, so a failure there leaves neither behind.
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
        ASSERT_EQ(icon.size, mask.bmWidth) << "the icon at the size of its image";

        fill(window_, white);
        const Repaint repaint = repaint_after(window_.hwnd(), [&] {
            EXPECT_EQ(0, call("icondraw", window_.record(), handle_param(handle), 10, 20));
        });
        // The sample points scale with the icon. For 48 pixels, 3/4 is 36 and gives (46, 56) in
        // the opaque part, while 1/4 is 12 and gives (22, 32) in the transparent quarter, which
        // covers offsets 0 to 23.
        const int s = icon.size;
        EXPECT_EQ(icon.colour, bitmap_colour(window_, 10 + s * 3 / 4, 20 + s * 3 / 4)) << "the opaque part";
        EXPECT_EQ(icon.colour, bitmap_colour(window_, 10 + s - 1, 20 + s - 1)) << "its last pixel: drawn whole";
        // The first opaque column in the top row, right beside the transparent quarter: it pins
        // the edge of the mask, not just its middle.
        EXPECT_EQ(icon.colour, bitmap_colour(window_, 10 + s / 2, 20));
        EXPECT_EQ(white, bitmap_colour(window_, 10 + s / 4, 20 + s / 4)) << "the masked quarter shows the bitmap";
        EXPECT_EQ(white, bitmap_colour(window_, 10 + s, 20 + s)) << "past the icon";
        EXPECT_EQ(white, bitmap_colour(window_, 9, 19));
        ASSERT_TRUE(repaint.pending) << "invalidated";
        // Right and bottom are exclusive: 10 + 32 = 42 and 20 + 32 = 52. The same square is
        // expected for all three sizes.
        const RECT square{10, 20, 42, 52};
        EXPECT_TRUE(EqualRect(&square, &repaint.area))
            << "the 32 x 32 square from the icon's corner, got " << repaint.area.left << "," << repaint.area.top << " "
            << repaint.area.right << "," << repaint.area.bottom;
        EXPECT_TRUE(erases_on_repaint(window_.hwnd()));
        DestroyIcon(handle);
    }
}

TEST_F(IconDrawing, DspiconDrawsTheFilesFirstIconAtTheCurrentPositionAndReleasesIt) {
    host::GdiAccounting gdi;
    // Without both imports in view, the count of icons made and the empty list at the end would
    // prove nothing.
    ASSERT_TRUE(sees(gdi, {"ExtractIconA", "DestroyIcon"}));

    fill(window_, white);
    window_.set_position(50, 60);
    const Repaint repaint = repaint_after(window_.hwnd(), [&] {
        EXPECT_EQ(0, call("dspicon", window_.record(), host::address_param(five_icons_path().c_str())));
    });
    const COLORREF first = fixture_icons[0].colour;
    // The first icon is a 16 pixel resource but comes out at 32 x 32, so its transparent quarter
    // ends at offset 16, (24, 24) is opaque and (32, 32) is already outside.
    EXPECT_EQ(first, bitmap_colour(window_, 50 + 24, 60 + 24)) << "the first icon, at the standard size";
    EXPECT_EQ(first, bitmap_colour(window_, 50 + 31, 60 + 31));
    EXPECT_EQ(white, bitmap_colour(window_, 50 + 8, 60 + 8)) << "its mask respected";
    EXPECT_EQ(white, bitmap_colour(window_, 50 + 32, 60 + 32));
    EXPECT_EQ(white, bitmap_colour(window_, 49, 59));
    EXPECT_EQ(50, window_.fields().position_x) << "the host's position is not moved";
    EXPECT_EQ(60, window_.fields().position_y);
    ASSERT_TRUE(repaint.pending);
    EXPECT_TRUE(whole_client_area(window_.hwnd(), repaint.area)) << "the whole client area";
    EXPECT_TRUE(erases_on_repaint(window_.hwnd()));
    EXPECT_EQ(1, gdi.made()) << "one icon taken";
    EXPECT_TRUE(gdi.alive().empty()) << "the icon is released";
}

// Separates two kinds of failure: a null name is rejected with -1 and leaves the window valid,
// while a name that yields no icon gives 0 and repaints although nothing was drawn.
TEST_F(IconDrawing, DspiconWithoutANameOrWithoutAnIcon) {
    const struct {
        const char* what;
        const char* file;
        int expected;
    } cases[] = {
        {"no file name", nullptr, -1},
        {"a library without icons", plugin_path().c_str(), 0},
        {"no such file", missing_path().c_str(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        paint_pattern(window_);
        const Repaint repaint = repaint_after(window_.hwnd(), [&] {
            EXPECT_EQ(c.expected, call("dspicon", window_.record(), host::address_param(c.file)));
        });
        EXPECT_EQ(0, changed_pixels(window_)) << "nothing drawn";
        // The expected result doubles as the expected repaint: 0 means the command ran through, -1
        // that it stopped early.
        EXPECT_EQ(c.expected == 0, repaint.pending) << "repainted unless rejected";
    }
}

// ---------------------------------------------------------------------------------------------
// deskcapt (the screen: alone)

// A window on screen whose client area shows a known pattern, and where that lies on the screen.
class PatternOnScreen {
public:
    PatternOnScreen() {
        paint_pattern(window_);
        window_.redraw();
        host::bring_to_front(window_.hwnd());
        ClientToScreen(window_.hwnd(), &origin_);
        // Waits for the pixel itself, RGB(150, 140, 90) at (30, 20), because a window brought to
        // the front need not have been painted yet. A capture before that would compare against
        // whatever was on the screen earlier.
        host::pump_until([&] { return host::capture_client(window_.hwnd()).at(30, 20) == pattern(30, 20); });
    }
    POINT origin() const { return origin_; }

private:
    host::StandInWindow window_{{.width = 120, .height = 80, .x = 30, .y = 30, .title = "pattern"}};
    // Must start at (0, 0): ClientToScreen converts the point it is given, so this yields the
    // screen position of the client area's first pixel.
    POINT origin_{0, 0};
};

host::Image screen_copy() { return host::capture_window(GetDesktopWindow()); }

TEST(DesktopCapture, TheBitmapIsAPlainCopyOfTheScreen) {
    // The bitmap will hold the screen's first 320 x 240 pixels. The window itself stands at (600,
    // 420), outside that part and clear of the pattern window, so it neither covers the pattern
    // nor appears in its own copy.
    host::StandInWindow target({.width = 320, .height = 240, .x = 600, .y = 420, .title = "target"});
    fill(target, RGB(1, 2, 3));
    target.redraw();
    // Shown last and in front, so that nothing on the screen is still to be repainted.
    const PatternOnScreen on_screen;
    // Gives the windows time to finish painting, so that the plugin's copy and the test's later
    // copy see the same screen.
    host::pump_for(100);

    const Repaint repaint = repaint_after(target.hwnd(), [&] { EXPECT_EQ(0, call("deskcapt", target.record())); });
    const host::Image screen = screen_copy();  // before anything repaints
    EXPECT_EQ(0, differing_pixels(target, [&](int x, int y) { return screen.at(x, y); }))
        << "pixels that differ from the test's own copy of the screen";
    const POINT o = on_screen.origin();
    // The first, an inner and the last pixel of the 120 x 80 client area. The copy starts at the
    // screen's (0, 0), so a screen position is also the position in the bitmap.
    for (const POINT p : {POINT{0, 0}, POINT{30, 20}, POINT{119, 79}}) {
        EXPECT_EQ(pattern(p.x, p.y), bitmap_colour(target, o.x + p.x, o.y + p.y))
            << "the pattern window's pixel " << p.x << "," << p.y;
    }
    ASSERT_TRUE(repaint.pending);
    EXPECT_TRUE(whole_client_area(target.hwnd(), repaint.area));
    EXPECT_TRUE(erases_on_repaint(target.hwnd()));
}

TEST(DesktopCapture, CopiesAsMuchAsAFullScreenWindowsClientArea) {
    const int full_width = GetSystemMetrics(SM_CXFULLSCREEN);
    const int full_height = GetSystemMetrics(SM_CYFULLSCREEN);
    const int screen_height = GetSystemMetrics(SM_CYSCREEN);
    // A bitmap larger than that area, on a window kept off the screen.
    const int width = full_width + 8;
    const int height = std::max(full_height, screen_height) + 8;
    // Not shown, because a window of this size would cover the very screen that is being copied.
    host::StandInWindow target({.width = width, .height = height, .visible = false});
    constexpr COLORREF marker = RGB(1, 2, 3);
    fill(target, marker);

    EXPECT_EQ(0, call("deskcapt", target.record()));
    const host::Image screen = screen_copy();
    const int wrong = differing_pixels(target, [&](int x, int y) {
        // The order of the tests matters: outside the full-screen client area the marker is
        // expected even where the screen itself goes on, and only inside it is the screen, or
        // black, looked up.
        if (x >= full_width || y >= full_height) return marker;
        // Below the screen's last row the desktop's device context holds black.
        return y < screen.height && x < screen.width ? screen.at(x, y) : black;
    });
    EXPECT_EQ(0, wrong) << "pixels outside a plain copy of " << full_width << " x " << full_height << " from (0, 0)";
}

// ---------------------------------------------------------------------------------------------
// The clipboard (the real one: alone)

// Puts a bitmap of this size and colour on the clipboard, as another program would.
void put_test_bitmap(int width, int height, COLORREF colour) {
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    HBRUSH brush = CreateSolidBrush(colour);
    const RECT all{0, 0, width, height};
    FillRect(memory, &all, brush);
    DeleteObject(brush);
    // The bitmap has to leave the context before it goes to the clipboard; while selected here, no
    // other context could select it for pasting.
    SelectObject(memory, previous);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    // An ASSERT leaves just this helper, not the test that called it, and needs a function
    // returning void.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Once accepted, the bitmap belongs to the system, so it is not deleted here.
    SetClipboardData(CF_BITMAP, bitmap);
    CloseClipboard();
}

void empty_clipboard() {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
}

// The clipboard's bitmap, read while it is open.
host::Image clipboard_image() {
    // Returned as 0 x 0 when the clipboard cannot be opened or holds no bitmap.
    host::Image image;
    if (!OpenClipboard(nullptr)) return image;
    // The handle stays the clipboard's property: its pixels are copied out before closing, and it
    // is not deleted.
    if (HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP))) image = pixels_of(bitmap);
    CloseClipboard();
    return image;
}

// Returns every element of a fresh variable after the command, so a caller compares values and
// untouched room in one go: three elements after a 60 x 30 paste read {60, 30, 77}. The values are
// the plugin's record from the last getclip, not a fresh look at the clipboard.
std::vector<std::int32_t> clipsize(int elements = 2, host::Runtime runtime = host::Runtime::hsp2) {
    auto size = host::GuardedVariable::integers(elements, untouched, runtime);
    if (runtime == host::Runtime::hsp2) size.fields().type = host::string_type;
    EXPECT_EQ(0, call("clipsize", size.record()));
    EXPECT_EQ(host::integer_type, size.type());
    return {size.ints().begin(), size.ints().end()};
}

class Clipboard : public ::testing::Test {
protected:
    void SetUp() override { paint_pattern(source_); }
    // The clipboard outlives a test, so each one leaves it empty for the next.
    void TearDown() override { empty_clipboard(); }

    host::StandInWindow source_{{.width = 160, .height = 120, .x = 40, .y = 40}};
    host::StandInWindow target_{{.width = 160, .height = 120, .x = 240, .y = 40}};
};

TEST_F(Clipboard, PutclipPutsTheRectanglePlainOrStretched) {
    const struct {
        const char* what;
        int width, height;
        int scale;
    } cases[] = {{"plain", 30, 15, 1}, {"twice the size", 60, 30, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        empty_clipboard();
        // The plugin remembers this rectangle; putclip takes its source from it and receives only
        // the size of the new bitmap. It stays in force until the next clippos, so each case sets
        // it anew.
        ASSERT_EQ(0, call("clippos", 10, 20, 30, 15));
        // Created after the clipboard was emptied and the rectangle set, so the counts cover
        // putclip alone.
        host::GdiAccounting gdi;
        ASSERT_TRUE(sees_bitmaps_and_contexts(gdi));
        const Repaint repaint = repaint_after(source_.hwnd(), [&] {
            EXPECT_EQ(0, call("putclip", source_.record(), c.width, c.height));
        });
        EXPECT_EQ(1, gdi.handed_over()) << "the one bitmap, handed to the clipboard";
        EXPECT_TRUE(gdi.alive().empty()) << "the memory context deleted";
        const host::Image image = clipboard_image();
        EXPECT_EQ(c.width, image.width);
        EXPECT_EQ(c.height, image.height);
        // Integer division maps each pixel back to its source. At scale 2, pixel (59, 29) comes
        // from (10 + 29, 20 + 14) = (39, 34), the last one of the rectangle.
        EXPECT_EQ(0, differences(image, [&](int x, int y) { return pattern(10 + x / c.scale, 20 + y / c.scale); }))
            << "pixels that differ from the rectangle (10, 20) 30 x 15 of the bitmap";
        EXPECT_EQ(source_.hwnd(), GetClipboardOwner()) << "the script window owns the clipboard";
        EXPECT_FALSE(repaint.pending) << "the window's bitmap did not change: no repaint";
    }
}

TEST_F(Clipboard, GetclipPastesTheBitmapAndClipsizeReadsItsSize) {
    ASSERT_EQ(0, call("clippos", 10, 20, 30, 15));
    ASSERT_EQ(0, call("putclip", source_.record(), 60, 30));
    fill(target_, white);
    const Repaint repaint = repaint_after(target_.hwnd(), [&] { EXPECT_EQ(0, call("getclip", target_.record())); });
    // Checks the whole target, not just the pasted part: beyond 60 x 30 the white of the fill must
    // remain.
    const int wrong = differing_pixels(
        target_, [](int x, int y) { return x < 60 && y < 30 ? pattern(10 + x / 2, 20 + y / 2) : white; });
    EXPECT_EQ(0, wrong) << "pixels that differ from the clipboard's 60 x 30 bitmap at (0, 0)";
    ASSERT_TRUE(repaint.pending);
    EXPECT_TRUE(whole_client_area(target_.hwnd(), repaint.area));
    EXPECT_TRUE(erases_on_repaint(target_.hwnd()));
    EXPECT_EQ((std::vector<std::int32_t>{60, 30}), clipsize());
    EXPECT_FALSE(clipboard_image().pixels.empty()) << "the clipboard keeps its bitmap";

    // Only the elements the variable has room for.
    EXPECT_EQ((std::vector<std::int32_t>{60}), clipsize(1));
    EXPECT_EQ((std::vector<std::int32_t>{60, 30, untouched}), clipsize(3));
    EXPECT_EQ((std::vector<std::int32_t>{60}), clipsize(1, host::Runtime::hsp3)) << "HSP 3";
    EXPECT_EQ((std::vector<std::int32_t>{60, 30, untouched}), clipsize(3, host::Runtime::hsp3)) << "HSP 3";
}

TEST_F(Clipboard, AnEmptyClipboardPastesNothingButStillRepaints) {
    // A first paste makes the recorded size 20 x 10, so the 0 x 0 at the end is shown to be a
    // reset and not the value the plugin started with.
    put_test_bitmap(20, 10, RGB(0, 0, 255));
    ASSERT_EQ(0, call("getclip", target_.record()));
    ASSERT_EQ((std::vector<std::int32_t>{20, 10}), clipsize());

    empty_clipboard();
    paint_pattern(target_);
    const Repaint repaint = repaint_after(target_.hwnd(), [&] { EXPECT_EQ(0, call("getclip", target_.record())); });
    EXPECT_EQ(0, changed_pixels(target_)) << "nothing pasted";
    ASSERT_TRUE(repaint.pending);
    EXPECT_TRUE(whole_client_area(target_.hwnd(), repaint.area));
    EXPECT_EQ((std::vector<std::int32_t>{0, 0}), clipsize()) << "no bitmap found: 0 x 0";
}

// The clipboard held open by another thread, as by another program, until release().
class BusyClipboard {
public:
    BusyClipboard()
        : holder_([this] {
              opened_ = OpenClipboard(nullptr) != FALSE;
              // Set after opened_ is written and even when opening failed, so the constructor
              // reads a settled value and does not sit out its timeout on a failure.
              SetEvent(opened_event_);
              // The wait is bounded: a test that hangs cannot keep the clipboard from other
              // programs for more than five seconds. Closing happens in this thread because it is
              // the one that opened it.
              WaitForSingleObject(release_event_, 5000);
              if (opened_) CloseClipboard();
          }) {
        WaitForSingleObject(opened_event_, 5000);
    }
    ~BusyClipboard() {
        // Release, then join, then close: the thread still uses the event handles until it has
        // ended.
        SetEvent(release_event_);
        holder_.join();
        CloseHandle(opened_event_);
        CloseHandle(release_event_);
    }
    bool opened() const { return opened_; }

private:
    HANDLE opened_event_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release_event_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    bool opened_ = false;
    // Must stay the last member. Members are initialised in the order they are declared, and the
    // thread uses both events and opened_ as soon as it starts.
    std::thread holder_;
};

TEST_F(Clipboard, ABusyClipboardTakesNothingAndGivesNothing) {
    put_test_bitmap(20, 10, RGB(0, 0, 255));
    ASSERT_EQ(0, call("getclip", target_.record()));
    ASSERT_EQ((std::vector<std::int32_t>{20, 10}), clipsize());
    const DWORD sequence = GetClipboardSequenceNumber();
    {
        // Lives only in this block; the clipboard has to be free again for clipboard_image below.
        const BusyClipboard busy;
        ASSERT_TRUE(busy.opened());

        paint_pattern(target_);
        const Repaint repaint = repaint_after(target_.hwnd(), [&] { EXPECT_EQ(0, call("getclip", target_.record())); });
        EXPECT_EQ(0, changed_pixels(target_)) << "nothing pasted";
        EXPECT_TRUE(repaint.pending) << "repainted all the same";
        EXPECT_EQ((std::vector<std::int32_t>{0, 0}), clipsize());

        host::GdiAccounting gdi;
        ASSERT_TRUE(sees_bitmaps_and_contexts(gdi));
        ASSERT_EQ(0, call("clippos", 10, 20, 30, 15));
        EXPECT_EQ(0, call("putclip", source_.record(), 30, 15));
        // Both objects are made even though the clipboard cannot be opened, so the command has to
        // delete the bitmap itself instead of handing it over.
        EXPECT_EQ(2, gdi.made()) << "a bitmap and a memory context";
        EXPECT_EQ(0, gdi.handed_over());
        EXPECT_TRUE(gdi.alive().empty()) << "the bitmap the clipboard did not take is deleted, and the context";
    }
    EXPECT_EQ(sequence, GetClipboardSequenceNumber()) << "the clipboard was not changed";
    EXPECT_EQ(20, clipboard_image().width);
}

TEST_F(Clipboard, ABitmapHeldInAnotherDeviceContextIsNotPasted) {
    put_test_bitmap(20, 10, RGB(0, 0, 255));
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The handle is used on purpose after closing. The clipboard still owns the bitmap, so the
    // test selects and deselects it but does not delete it.
    const auto held = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    CloseClipboard();
    HDC holder = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(holder, held);
    ASSERT_NE(nullptr, previous) << "the clipboard's bitmap selected into the test's context";

    paint_pattern(target_);
    EXPECT_EQ(0, call("getclip", target_.record()));
    EXPECT_EQ(pattern(5, 5), bitmap_colour(target_, 5, 5)) << "nothing pasted from a bitmap it cannot select";
    EXPECT_EQ(pattern(19, 9), bitmap_colour(target_, 19, 9));
    // The clipboard does hold a 20 x 10 bitmap here; the record is 0 x 0 because it could not be
    // selected.
    EXPECT_EQ((std::vector<std::int32_t>{0, 0}), clipsize());
    // Putting the old bitmap back is what frees the clipboard's one for the second getclip.
    SelectObject(holder, previous);
    DeleteDC(holder);

    EXPECT_EQ(0, call("getclip", target_.record()));
    EXPECT_EQ(RGB(0, 0, 255), bitmap_colour(target_, 5, 5)) << "pasted once it is free";
    EXPECT_EQ((std::vector<std::int32_t>{20, 10}), clipsize());
}

TEST_F(Clipboard, SizesAndRectanglesGdiRefusesLeaveTheClipboardAsItWas) {
    const struct {
        const char* what;
        int x, y, width, height;
        int size_width, size_height;
    } cases[] = {
        {"rectangle of width 0", 10, 20, 0, 15, 30, 15},   {"rectangle of height 0", 10, 20, 30, 0, 30, 15},
        {"size of width 0", 10, 20, 30, 15, 0, 15},        {"size of height 0", 10, 20, 30, 15, 30, 0},
        {"negative width", 10, 20, 30, 15, -30, 15},        {"negative height", 10, 20, 30, 15, 30, -15},
        {"huge size", 10, 20, 30, 15, 100000, 100000},      {"largest size", 10, 20, 30, 15, INT_MAX, INT_MAX},
        {"smallest size", 10, 20, 30, 15, INT_MIN, INT_MIN},
    };
    // The first two cases spoil the rectangle, the others the size. clippos and putclip answer 0
    // in all of them, so a refusal shows in the clipboard and the accounting, not in the result.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put_test_bitmap(7, 9, RGB(0, 200, 0));
        // Taken after put_test_bitmap, which changes the number itself.
        const DWORD sequence = GetClipboardSequenceNumber();
        host::GdiAccounting gdi;
        ASSERT_TRUE(sees_bitmaps_and_contexts(gdi));
        ASSERT_EQ(0, call("clippos", c.x, c.y, c.width, c.height));
        EXPECT_EQ(0, call("putclip", source_.record(), c.size_width, c.size_height));
        EXPECT_EQ(sequence, GetClipboardSequenceNumber()) << "the clipboard was not touched";
        const host::Image image = clipboard_image();
        EXPECT_EQ(7, image.width) << "the earlier bitmap is still there";
        EXPECT_EQ(9, image.height);
        EXPECT_TRUE(gdi.alive().empty()) << "no bitmap or context left behind";
        EXPECT_EQ(pattern(10, 20), bitmap_colour(source_, 10, 20)) << "the window's bitmap unchanged";
    }
}

TEST_F(Clipboard, CaptmodeOnePastesWithoutChangingTheSizeRecord) {
    put_test_bitmap(60, 30, RGB(0, 0, 255));
    // Sets the record to 60 x 30. The next bitmap has another size, so a captmode that updated the
    // record would show as 20 x 10.
    ASSERT_EQ(0, call("getclip", target_.record()));
    put_test_bitmap(20, 10, RGB(255, 0, 0));
    fill(target_, white);
    const Repaint repaint = repaint_after(target_.hwnd(), [&] { EXPECT_EQ(0, call("captmode", target_.record(), 1)); });
    EXPECT_EQ(RGB(255, 0, 0), bitmap_colour(target_, 0, 0));
    EXPECT_EQ(RGB(255, 0, 0), bitmap_colour(target_, 19, 9));
    // The first pixel diagonally past the 20 x 10 bitmap: it must still be white.
    EXPECT_EQ(white, bitmap_colour(target_, 20, 10));
    ASSERT_TRUE(repaint.pending);
    EXPECT_TRUE(whole_client_area(target_.hwnd(), repaint.area));
    EXPECT_EQ((std::vector<std::int32_t>{60, 30}), clipsize()) << "still the size of getclip's bitmap";

    empty_clipboard();
    paint_pattern(target_);
    EXPECT_EQ(0, call("captmode", target_.record(), 1));
    EXPECT_EQ(pattern(0, 0), bitmap_colour(target_, 0, 0)) << "an empty clipboard pastes nothing";
    EXPECT_EQ((std::vector<std::int32_t>{60, 30}), clipsize());
}

TEST(ClipboardAtLoad, ClipsizeGivesZeroBeforeAnyGetclip) {
    // The record lives in the plugin for the whole process, so any earlier test that called
    // getclip would change the answer. The count covers the tests left after filtering.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() > 1) {
        GTEST_SKIP() << "needs the plugin's state as loaded: run this test alone (ctest does)";
    }
    EXPECT_EQ((std::vector<std::int32_t>{0, 0}), clipsize());
}

// ---------------------------------------------------------------------------------------------
// captmode 0 (Print Screen: intercepted, never pressed; the screen: alone)

struct KeyEvent {
    BYTE key, scan;
    DWORD flags;
    ULONG_PTR extra;
    bool operator==(const KeyEvent&) const = default;
};
// Global, because the replacement for the import is a plain function with no place for state. Each
// case clears it before calling the command.
std::vector<KeyEvent> key_events;
// Has to match keybd_event exactly, including WINAPI: the plugin calls it through its import as if
// it were the real function, and on 32-bit Windows the callee clears the stack.
void WINAPI record_key_event(BYTE key, BYTE scan, DWORD flags, ULONG_PTR extra) {
    key_events.push_back({key, scan, flags, extra});
}

TEST(PrintScreen, CaptmodeZeroFindsTheWindowAtTheProbePointAndPressesPrintScreenOnce) {
    const host::PluginImportPatch keys("user32.dll", "keybd_event", reinterpret_cast<const void*>(record_key_event));
    // Fatal on purpose: without the patch, the command would press the real key.
    ASSERT_TRUE(keys.active());
    // Placed at x = 0 because the command probes the point (0, y); the test supplies only y.
    host::StandInWindow window({.width = 160, .height = 120, .x = 0, .y = 300});
    host::bring_to_front(window.hwnd());
    RECT frame{};
    GetWindowRect(window.hwnd(), &frame);
    const int probe_y = (frame.top + frame.bottom) / 2;
    ASSERT_EQ(window.hwnd(), WindowFromPoint(POINT{0, probe_y})) << "the window lies at (0, y)";

    const struct {
        const char* what;
        int mode, y;
        HWND expected;
    } cases[] = {
        {"on the window", 0, probe_y, window.hwnd()},
        {"above it", 0, frame.top - 20, WindowFromPoint(POINT{0, frame.top - 20})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(nullptr, c.expected);
        key_events.clear();
        // The result is the low 32 bits of the window handle, negated: handle 0x10042 gives
        // -65602.
        EXPECT_EQ(-static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(c.expected)),
                  call("captmode", window.record(), c.mode, c.y));
        EXPECT_EQ((std::vector<KeyEvent>{{VK_SNAPSHOT, 0, 0, 0}}), key_events) << "one key-down, no key-up";
    }

    // Other modes are rejected before anything happens.
    put_test_bitmap(20, 10, RGB(255, 0, 0));
    for (const int mode : {2, -1, 100}) {
        SCOPED_TRACE(::testing::Message() << "mode " << mode);
        key_events.clear();
        fill(window, white);
        const Repaint repaint =
            repaint_after(window.hwnd(), [&] { EXPECT_EQ(-1, call("captmode", window.record(), mode, probe_y)); });
        EXPECT_TRUE(key_events.empty());
        EXPECT_EQ(white, bitmap_colour(window, 0, 0)) << "nothing pasted";
        EXPECT_FALSE(repaint.pending);
    }
    key_events.clear();
    EXPECT_EQ(0, call("captmode", window.record(), 1, probe_y));
    EXPECT_TRUE(key_events.empty()) << "mode 1 presses no key";
    // This test has no fixture to clean up, so it empties the clipboard itself.
    empty_clipboard();
}

// ---------------------------------------------------------------------------------------------
// imgobj

// Every case runs on HSP 2's window record and on HSP 3's.
class Imgobj : public ::testing::TestWithParam<host::Runtime> {
protected:
    void SetUp() override {
        paint_pattern(window_);
        window_.set_position(200, 10);
        // The first object of the window, which is why the tests address this button as object 0.
        button_ = window_.object(window_.add_button("picture"));
        ASSERT_EQ(0, call("clippos", 10, 20, 30, 15));
    }
    HBITMAP picture_of(HWND button) const {
        // Gives the handle without passing ownership, and null when the button has no picture.
        return reinterpret_cast<HBITMAP>(SendMessageA(button, BM_GETIMAGE, IMAGE_BITMAP, 0));
    }

    host::StandInWindow window_{{.width = 320, .height = 120, .runtime = GetParam()}};
    HWND button_ = nullptr;
};
CISWWRA_ON_BOTH_RUNTIMES(Imgobj);

TEST_P(Imgobj, TheButtonShowsACopyOfTheRectangle) {
    // Sets WS_TABSTOP, WS_DISABLED and BS_DEFPUSHBUTTON beforehand, so that a command which merely
    // added bits to the style would not reach the expected value.
    SetWindowLongA(button_, GWL_STYLE, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON | WS_DISABLED);
    EXPECT_EQ(0, call("imgobj", window_.record(), 0));
    EXPECT_EQ(0x50000080, GetWindowLongA(button_, GWL_STYLE)) << "the whole style replaced";
    const HBITMAP picture = picture_of(button_);
    ASSERT_NE(nullptr, picture);
    const host::Image image = pixels_of(picture);
    EXPECT_EQ(30, image.width);
    EXPECT_EQ(15, image.height);
    EXPECT_EQ(0, differences(image, [](int x, int y) { return pattern(10 + x, 20 + y); }))
        << "pixels that differ from the rectangle (10, 20) 30 x 15";
}

TEST_P(Imgobj, RepeatedPicturesOnOneButtonLeaveNoBitmapBehind) {
    host::GdiAccounting gdi;
    ASSERT_TRUE(sees_bitmaps_and_contexts(gdi));
    for (int i = 0; i < 1000; ++i) {
        // The rectangle moves with each call but stays inside the 320 x 120 bitmap: it reaches at
        // most 49 + 30 = 79 across and 29 + 15 = 44 down.
        ASSERT_EQ(0, call("clippos", i % 50, i % 30, 30, 15));
        ASSERT_EQ(0, call("imgobj", window_.record(), 0));
    }
    EXPECT_EQ(2000, gdi.made()) << "a picture and a memory context a call";
    EXPECT_EQ((std::map<HANDLE, std::string>{{picture_of(button_), "CreateCompatibleBitmap"}}), gdi.alive())
        << "only the picture shown now: every memory context and every earlier picture deleted";
    const host::Image image = pixels_of(picture_of(button_));
    // For i = 999 the corner is (49, 9), so the first pixel is RGB(245, 63, 76). It differs from
    // earlier rounds' corners nearby, so a stale picture would show.
    EXPECT_EQ(pattern(999 % 50, 999 % 30), image.at(0, 0)) << "the last rectangle shown";
}

TEST_P(Imgobj, PicturesTheHostSetAreLeftAlone) {
    HDC screen = GetDC(nullptr);
    const HBITMAP host_picture = CreateCompatibleBitmap(screen, 8, 8);
    const HBITMAP second_host_picture = CreateCompatibleBitmap(screen, 8, 8);
    ReleaseDC(nullptr, screen);
    // The button must be in bitmap style to take the host's picture.
    SetWindowLongA(button_, GWL_STYLE, GetWindowLongA(button_, GWL_STYLE) | BS_BITMAP);
    SendMessageA(button_, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(host_picture));

    ASSERT_EQ(0, call("imgobj", window_.record(), 0));
    // GetObjectType gives 0 for a deleted handle, so it tells whether a bitmap still exists
    // without using it.
    EXPECT_EQ(OBJ_BITMAP, GetObjectType(host_picture)) << "the host's picture survives";
    const HBITMAP plugin_picture = picture_of(button_);
    ASSERT_NE(host_picture, plugin_picture);

    ASSERT_EQ(0, call("imgobj", window_.record(), 0));
    EXPECT_EQ(0u, GetObjectType(plugin_picture)) << "the plugin's own earlier picture is deleted";

    // The host replaces the plugin's picture behind its back. What the next imgobj finds on the
    // button is then not its own, and it must not delete it merely because it set the picture
    // before.
    SendMessageA(button_, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(second_host_picture));
    ASSERT_EQ(0, call("imgobj", window_.record(), 0));
    EXPECT_EQ(OBJ_BITMAP, GetObjectType(second_host_picture)) << "a host picture set after the plugin's survives";
    EXPECT_EQ(OBJ_BITMAP, GetObjectType(host_picture));
    // The test created both pictures and deletes them itself, in keeping with what it demands of
    // the plugin.
    DeleteObject(host_picture);
    DeleteObject(second_host_picture);
}

TEST_P(Imgobj, AcceptsEveryHostObjectNumberAndNoOther) {
    // A button in slot 63 as well.
    const HWND last = CreateWindowExA(0, "BUTTON", "last", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 200, 60, 60, 24,
                                      window_.hwnd(), nullptr, GetModuleHandleA(nullptr), nullptr);
    window_.set_object(63, last);
    const LONG style = GetWindowLongA(last, GWL_STYLE);
    // Valid numbers run from 0 to 63. The rejected ones come first, because their checks rely on
    // the button in slot 63 still having its first style and no picture.
    const struct {
        int number;
        int expected;
        HWND changed;
    } cases[] = {{-1, -1, nullptr}, {64, -1, nullptr}, {128, -1, nullptr}, {INT_MIN, -1, nullptr},
                 {63, 0, last},     {0, 0, button_}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "object " << c.number);
        host::GdiAccounting gdi;
        ASSERT_TRUE(sees_bitmaps_and_contexts(gdi));
        EXPECT_EQ(c.expected, call("imgobj", window_.record(), c.number));
        if (c.changed == nullptr) {
            EXPECT_EQ(0, gdi.made()) << "rejected before a picture is made";
            EXPECT_EQ(style, GetWindowLongA(last, GWL_STYLE));
            EXPECT_EQ(nullptr, picture_of(last));
        } else {
            EXPECT_EQ(0x50000080, GetWindowLongA(c.changed, GWL_STYLE));
            EXPECT_NE(nullptr, picture_of(c.changed));
        }
    }
    DestroyWindow(last);
}

TEST_P(Imgobj, NoPictureIsLostOnAControlThatCannotShowIt) {
    const int input = window_.add_input("text");
    const HWND destroyed = window_.object(window_.add_button("gone"));
    // The slot keeps the handle of a window that no longer exists, which differs from an empty
    // slot.
    DestroyWindow(destroyed);
    const struct {
        const char* what;
        int number;
    } cases[] = {{"an empty slot", 10}, {"an input box", input}, {"a destroyed button", input + 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host::GdiAccounting gdi;
        ASSERT_TRUE(sees_bitmaps_and_contexts(gdi));
        EXPECT_EQ(0, call("imgobj", window_.record(), c.number));
        EXPECT_TRUE(gdi.alive().empty()) << "no bitmap left that nothing shows, nor a context";
    }
    EXPECT_EQ(0x50000080, GetWindowLongA(window_.object(input), GWL_STYLE))
        << "the input box's whole style replaced all the same";
}

TEST_P(Imgobj, ThePictureOfADestroyedButtonIsDeletedLater) {
    const HWND doomed = window_.object(window_.add_button("doomed"));
    ASSERT_EQ(0, call("imgobj", window_.record(), 1));
    const HBITMAP orphan = picture_of(doomed);
    ASSERT_EQ(OBJ_BITMAP, GetObjectType(orphan));
    // Destroying a button does not delete the bitmap it showed. The plugin has to remember the
    // picture and clear it up in a later call, even one for another button.
    DestroyWindow(doomed);
    ASSERT_EQ(0, call("imgobj", window_.record(), 0));
    EXPECT_EQ(0u, GetObjectType(orphan)) << "the destroyed button's picture is gone with the next picture";
    EXPECT_EQ(OBJ_BITMAP, GetObjectType(picture_of(button_)));
}

}  // namespace
