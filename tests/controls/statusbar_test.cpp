// Status bar commands, read back from the real control.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "host/host_variable.h"
#include "host/host_window.h"
#include "host/image.h"
#include "host/messages.h"
#include "host/plugin.h"
#include "tests/both_runtimes.h"

namespace {

using host::address_param;
using host::call;

// StsiconShowsTheHostIcon counts this colour twice: in one icon drawn by itself and in the printed
// bar.
constexpr COLORREF icon_orange = RGB(255, 128, 0);

// Each test here starts with a fresh window and a bar made by stsbar, sends the plugin's commands
// and reads their effect back with the control's own SB_ messages. stscell, stsinf and stsclr are
// given no window or handle, so they work on the bar the plugin holds as current; stscolor is
// given the bar's handle.
class StatusBar : public ::testing::Test {
protected:
    void SetUp() override {
        // stsbar answers the new bar's handle negated, so the minus sign below turns it back: a
        // result of -4660 means the window 4660.
        const int result = call("stsbar", window_.record(), 64);
        bar_ = reinterpret_cast<HWND>(-result);
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on with a dead
        // handle.
        ASSERT_TRUE(IsWindow(bar_)) << "stsbar returned " << result;
    }

    std::vector<int> parts() const {
        int edges[256] = {};
        // A status bar has at most 256 parts, so asking for 256 gets every edge, and the answer,
        // the number of parts, stays inside the array.
        const int count = static_cast<int>(SendMessageA(bar_, SB_GETPARTS, 256, reinterpret_cast<LPARAM>(edges)));
        return std::vector<int>(edges, edges + count);
    }

    // SB_GETTEXTA answers the text's length in the low word and its drawing type in the high word.
    // The message carries no buffer size, so texts used in these tests must stay below 512 bytes.
    std::string text(int part, int* flags = nullptr) const {
        char buffer[512] = {};
        const LRESULT result = SendMessageA(bar_, SB_GETTEXTA, part, reinterpret_cast<LPARAM>(buffer));
        if (flags != nullptr) *flags = HIWORD(result);
        return buffer;
    }

    // The bar's background: SB_SETBKCOLOR answers the colour it replaces, so set it back at once.
    COLORREF background() const {
        // CLR_DEFAULT is only a passing value, since the message cannot ask without setting. A bar
        // that had the default colour answers CLR_DEFAULT and gets it back.
        const auto current = static_cast<COLORREF>(SendMessageA(bar_, SB_SETBKCOLOR, 0, CLR_DEFAULT));
        SendMessageA(bar_, SB_SETBKCOLOR, 0, static_cast<LPARAM>(current));
        return current;
    }

    host::StandInWindow window_{{.width = 400, .height = 200}};
    // SetUp alone assigns this. After a second stsbar it still names the older bar, and after
    // stsclr a destroyed window; two tests below depend on that.
    HWND bar_ = nullptr;
};

TEST(StatusBarCreation, StyleClassAndSizeGrip) {
    // Only a p3 of exactly 256 gives the size grip. 257, 0x1100 and -256 (0xFFFFFF00) have bit
    // 0x100 set as well and still expect none, so a bit test in place of an equality test would
    // fail here.
    const struct {
        int p3;
        bool grip;
    } cases[] = {{256, true}, {0, false}, {257, false}, {0x0100 | 0x1000, false}, {-256, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p3);
        host::StandInWindow window;
        // A module instance other than the program's, to tell that the record's is the one used.
        HMODULE record_instance = host::Plugin::instance().module();
        window.fields().instance = host::handle_param(record_instance);
        HWND bar = reinterpret_cast<HWND>(-call("stsbar", window.record(), 90, c.p3));
        ASSERT_TRUE(IsWindow(bar));
        EXPECT_EQ(record_instance, reinterpret_cast<HMODULE>(GetWindowLongPtrA(bar, GWLP_HINSTANCE)))
            << "the module instance from the window's record";
        char class_name[64] = {};
        GetClassNameA(bar, class_name, sizeof class_name);
        EXPECT_STREQ("msctls_statusbar32", class_name);
        EXPECT_EQ(window.hwnd(), GetParent(bar));
        EXPECT_EQ(0, GetDlgCtrlID(bar)) << "control identifier 0";
        const auto style = static_cast<DWORD>(GetWindowLongA(bar, GWL_STYLE));
        // 0x50000003 is WS_CHILD, WS_VISIBLE and CCS_BOTTOM; the grip adds SBARS_SIZEGRIP, 0x100.
        // The mask drops bits 12 to 15, so those are not compared.
        EXPECT_EQ(c.grip ? 0x50000103u : 0x50000003u, style & 0xFFFF0FFFu) << std::hex << style;
        EXPECT_EQ(0, GetWindowLongA(bar, GWL_EXSTYLE) & ~WS_EX_NOPARENTNOTIFY);
        RECT client, rect;
        GetClientRect(window.hwnd(), &client);
        GetWindowRect(bar, &rect);
        // GetWindowRect answers in screen coordinates. Mapping the rectangle's two corners as
        // points brings it into the parent's client area, where it can be compared with client.
        MapWindowPoints(nullptr, window.hwnd(), reinterpret_cast<POINT*>(&rect), 2);
        EXPECT_EQ(client.bottom, rect.bottom) << "placed along the bottom edge";
        EXPECT_EQ(client.right, rect.right - rect.left);
    }
}

TEST_F(StatusBar, StscellSetsRightEdgesAndRetagsTheVariable) {
    // Eleven letters and the terminator take 12 bytes, exactly the room for three 4-byte edges.
    auto edges = host::GuardedVariable::string("abcdefghijk", 12);
    edges.ints()[0] = 100;
    edges.ints()[1] = 200;
    // An edge of -1 stretches the last part to the right end of the bar, and SB_GETPARTS reports
    // it as -1 again.
    edges.ints()[2] = -1;
    EXPECT_EQ(0, call("stscell", edges.record(), 3));
    EXPECT_EQ(host::integer_type, edges.type()) << "the variable is an integer variable afterwards";
    EXPECT_EQ((std::vector<int>{100, 200, -1}), parts());

    // Part rectangles lie inside their edges, less the control's borders.
    RECT part;
    // Parts count from 0, so part 1 runs from edge 100 to edge 200, with up to 4 pixels allowed at
    // either side.
    SendMessageA(bar_, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&part));
    EXPECT_TRUE(part.left >= 100 && part.left <= 104 && part.right <= 200 && part.right >= 196)
        << "part 1 spans " << part.left << ".." << part.right;
    RECT bar_client;
    GetClientRect(bar_, &bar_client);
    SendMessageA(bar_, SB_GETRECT, 2, reinterpret_cast<LPARAM>(&part));
    EXPECT_TRUE(part.left >= 200 && part.left <= 204) << "part 2 starts at " << part.left;
    EXPECT_GE(part.right, bar_client.right - 24) << "the last part reaches the right edge";
}

TEST_F(StatusBar, StscellReadsNoMoreEdgesThanTheVariableHolds) {
    // The variable holds two edges: asking for 5 is cut to 2, and a negative count takes both. The
    // -3 case follows the one that leaves a single part, so reading {50, 120} shows the parts were
    // set anew. That result is also what the string check after the loop expects to find
    // unchanged.
    const struct {
        int parts_asked;
        std::vector<int> expected;
    } cases[] = {
        {5, {50, 120}},
        {2, {50, 120}},
        {1, {50}},
        {-3, {50, 120}},
    };
    for (const auto& [runtime, c] : both_runtimes::each_on_both_runtimes(cases)) {
        SCOPED_TRACE(::testing::Message() << host::runtime_name(runtime) << ", " << c.parts_asked);
        // The edges end against an inaccessible page: reading a third one would crash.
        auto edges = host::GuardedVariable::integers({50, 120}, runtime);
        EXPECT_EQ(0, call("stscell", edges.record(), c.parts_asked));
        EXPECT_EQ(c.expected, parts());
    }
    // HSP 3's string variable stays a string: no edges to read, the bar keeps its parts.
    auto text = host::GuardedVariable::string("", 64, host::Runtime::hsp3);
    // Were the string's bytes taken as edges, the first part would end at 30 instead of 50.
    text.ints()[0] = 30;
    EXPECT_EQ(0, call("stscell", text.record(), 2));
    EXPECT_EQ((std::vector<int>{50, 120}), parts()) << "no part set from a string's bytes";
}

TEST_F(StatusBar, StsinfWritesTextIntoAPartWithDrawingFlags) {
    auto edges = host::GuardedVariable::integers({80, 160, -1});
    call("stscell", edges.record(), 3);
    // p1 joins the part number and the drawing type: 1 | SBT_POPOUT is 0x201, part 1 drawn raised.
    // The last case writes an empty text over "first", so part 0 must read back empty.
    const struct {
        int p1;
        std::string text;
        int part;
        int flags;
    } cases[] = {
        {0, "first", 0, 0},
        {2, host::sjis(u8"ＨＳＰ拡張プラグイン"), 2, 0},
        {1 | SBT_POPOUT, "raised", 1, SBT_POPOUT >> 8},
        {1 | SBT_NOBORDERS, "flat", 1, SBT_NOBORDERS >> 8},
        {0, "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(0, call("stsinf", c.p1, address_param(c.text.c_str())));
        int flags = -1;
        EXPECT_EQ(c.text, text(c.part, &flags));
        // For SBT_POPOUT, 0x200, the high word comes back as 0x200 and both sides of the
        // comparison shift down to 2.
        EXPECT_EQ(c.flags, flags >> 8) << "drawing type from the bits above the part number";
    }
}

TEST_F(StatusBar, StsiconShowsTheHostIcon) {
    auto edges = host::GuardedVariable::integers({80, 160, -1});
    call("stscell", edges.record(), 3);
    // A negative p2 means part 0. Together the cases put an icon into each of the three parts,
    // which the count over the whole bar needs.
    const struct {
        int p2;
        int part;
    } cases[] = {{2, 2}, {-4, 0}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p2);
        EXPECT_EQ(0, call("stsicon", window_.record(), c.p2));
        auto icon = reinterpret_cast<HICON>(SendMessageA(bar_, SB_GETICON, c.part, 0));
        ASSERT_NE(nullptr, icon) << "part " << c.part << " has an icon";
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP colour{};
        GetObjectA(info.hbmColor, sizeof colour, &colour);
        EXPECT_EQ(16, colour.bmWidth) << "a 16 x 16 icon";
        // GetIconInfo hands out new copies of both bitmaps, which the caller must delete. The icon
        // itself is left alone because the bar still shows it.
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        const host::Image drawn = host::draw_icon(icon, 16, RGB(0, 0, 0));
        EXPECT_GT(drawn.count(icon_orange), 100) << "the host program's HSP2 icon";
    }
    const host::Image shown = host::print_window(bar_);
    EXPECT_GT(shown.count(icon_orange), 300) << "three icons drawn in the bar";

    // The icon comes from the module the record names: one without "HSP2" clears the part's icon.
    window_.fields().instance = host::handle_param(host::Plugin::instance().module());
    // The command answers 0 even when it finds no icon, so only reading the part back tells the
    // two outcomes apart.
    EXPECT_EQ(0, call("stsicon", window_.record(), 1));
    EXPECT_EQ(nullptr, reinterpret_cast<HICON>(SendMessageA(bar_, SB_GETICON, 1, 0))) << "part 1 lost its icon";
    EXPECT_NE(nullptr, reinterpret_cast<HICON>(SendMessageA(bar_, SB_GETICON, 2, 0))) << "part 2 keeps its own";
}

TEST_F(StatusBar, StscolorTakesTheBarHandleAndChecksComponents) {
    // Each component must lie in 0..255, and each one has a case that breaks the rule. RGB keeps
    // only the low byte, so an unchecked green of 256 would turn into 0.
    const struct {
        int r, g, b;
        int expected;
    } cases[] = {
        {10, 200, 30, 0}, {0, 0, 0, 0}, {255, 255, 255, 0}, {10, 256, 30, -1}, {-1, 0, 0, -1}, {0, 0, 300, -1},
    };
    COLORREF shown = background();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.r << "," << c.g << "," << c.b);
        EXPECT_EQ(c.expected, call("stscolor", host::handle_param(bar_), c.r, c.g, c.b));
        // Only accepted colours move the expectation: after {255, 255, 255} the three rejected
        // cases must all still read white.
        if (c.expected == 0) shown = RGB(c.r, c.g, c.b);
        EXPECT_EQ(shown, background()) << "a rejected colour leaves the last one";
    }
    // The loop leaves the bar white, so a colour that stands out is set before printing.
    call("stscolor", host::handle_param(bar_), 10, 200, 30);
    const host::Image painted = host::print_window(bar_);
    EXPECT_GT(painted.count(RGB(10, 200, 30)), painted.width * painted.height / 2) << "the bar is painted in it";
}

TEST_F(StatusBar, StscolorReachesAnOlderBarByItsHandle) {
    // The second bar becomes the current one, so a colour that lands on bar_ can only have
    // followed the handle.
    HWND newer = reinterpret_cast<HWND>(-call("stsbar", window_.record(), 65));
    ASSERT_NE(newer, bar_);
    EXPECT_EQ(0, call("stscolor", host::handle_param(bar_), 1, 2, 3));
    EXPECT_EQ(RGB(1, 2, 3), background()) << "the message goes to p1, not the current bar";
}

TEST_F(StatusBar, StsclrDestroysTheCurrentBar) {
    EXPECT_EQ(0, call("stsclr"));
    EXPECT_FALSE(IsWindow(bar_));
    // Without a bar, stsinf and stscell have nothing to act on and still answer 0, so a script
    // sees no error.
    EXPECT_EQ(0, call("stsinf", 0, address_param("nothing")));
    auto edges = host::GuardedVariable::integers({10, -1});
    EXPECT_EQ(0, call("stscell", edges.record(), 2));
}

}  // namespace
