// Trackbar commands, read back from the real control: style, range, tick marks and position.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "host/host_window.h"
#include "host/plugin.h"

namespace {

using host::call;

// Entry 127 is never filled in this program.
constexpr int never_filled = 127;

// A module to put in a window's record as the host's instance, unlike the program's own: the
// controls are made with the program's, not with the record's.
HINSTANCE record_instance() { return GetModuleHandleA("kernel32.dll"); }

// The search starts at the first child, so this is the parent's topmost trackbar, or null when it
// has none.
HWND child_trackbar(HWND parent) { return FindWindowExA(parent, nullptr, TRACKBAR_CLASSA, nullptr); }

struct Range {
    int minimum;
    int maximum;
    bool operator==(const Range&) const = default;
};

Range range_of(HWND trackbar) {
    return {static_cast<int>(SendMessageA(trackbar, TBM_GETRANGEMIN, 0, 0)),
            static_cast<int>(SendMessageA(trackbar, TBM_GETRANGEMAX, 0, 0))};
}

// The tick marks set between the ends, in ascending order; the control counts its two ends as
// marks too.
std::vector<int> ticks_of(HWND trackbar) {
    std::vector<int> ticks;
    // With one mark set the control answers 3, and 3 - 2 leaves 1. Without marks the count is 0
    // and the loop is skipped.
    const int count = static_cast<int>(SendMessageA(trackbar, TBM_GETNUMTICS, 0, 0)) - 2;
    for (int i = 0; i < count; ++i) ticks.push_back(static_cast<int>(SendMessageA(trackbar, TBM_GETTIC, i, 0)));
    // A mark at 30 added after one at 50 must compare equal to {30, 50}. Duplicates stay: nine
    // marks on 0 are nine entries.
    std::sort(ticks.begin(), ticks.end());
    return ticks;
}

std::string describe(const std::vector<int>& values) {
    std::string text;
    for (int value : values) text += std::to_string(value) + " ";
    return text;
}

std::vector<int> tenths_of(int maximum) {
    std::vector<int> ticks;
    // Dividing first cuts the tenth to a whole number and keeps the product in range: 2147483647 /
    // 10 is 214748364, and nine times that, 1932735276, still fits an int.
    for (int i = 1; i <= 9; ++i) ticks.push_back(maximum / 10 * i);
    return ticks;
}

// Gives each test its own window with a trackbar of kind 0 under number 70, which starts at range
// 0..100 with one mark at 50.
class Trackbar : public ::testing::Test {
protected:
    void SetUp() override {
        const int result = call("trackbar", window_.record(), number_, 0);
        // The command hands back the window handle negated. A failure of -1 turns into 1, which is
        // no window, and the fatal failure that follows keeps the test body from running.
        trackbar_ = reinterpret_cast<HWND>(-result);
        ASSERT_TRUE(IsWindow(trackbar_)) << "trackbar returned " << result;
    }

    host::StandInWindow window_{{.width = 400, .height = 200}};
    const int number_ = 70;
    HWND trackbar_ = nullptr;
};

TEST(TrackbarCreation, KindsStyleAndInitialState) {
    const DWORD kinds[] = {0x0100, 0x0104, 0x0108, 0x0102, 0x0106, 0x010A,
                           0x0120, 0x0124, 0x0128, 0x0122, 0x0126, 0x012A};
    host::StandInWindow window({.width = 400, .height = 300});
    window.fields().instance = host::handle_param(record_instance());
    window.set_position(30, 40);
    window.set_object_size(150, 36);
    for (int kind = 0; kind < 12; ++kind) {
        SCOPED_TRACE(kind);
        HWND trackbar = reinterpret_cast<HWND>(-call("trackbar", window.record(), 64 + kind, kind));
        ASSERT_TRUE(IsWindow(trackbar));
        char class_name[64] = {};
        GetClassNameA(trackbar, class_name, sizeof class_name);
        EXPECT_STREQ("msctls_trackbar32", class_name);
        EXPECT_EQ(window.hwnd(), GetParent(trackbar));
        EXPECT_EQ(0, GetDlgCtrlID(trackbar));
        const auto style = static_cast<DWORD>(GetWindowLongA(trackbar, GWL_STYLE));
        // 0x50000000 is WS_CHILD | WS_VISIBLE. Comparing the whole word also catches a style bit
        // that should not be there.
        EXPECT_EQ(0x50000000u | kinds[kind], style) << std::hex << style;
        EXPECT_EQ(0, GetWindowLongA(trackbar, GWL_EXSTYLE) & ~WS_EX_NOPARENTNOTIFY);
        EXPECT_EQ(GetModuleHandleA(nullptr), reinterpret_cast<HMODULE>(GetWindowLongPtrA(trackbar, GWLP_HINSTANCE)))
            << "the host program's module instance";

        RECT rect;
        GetWindowRect(trackbar, &rect);
        // GetWindowRect answers in screen coordinates, while the record's position is in client
        // coordinates; the two points mapped are the rectangle's corners.
        MapWindowPoints(nullptr, window.hwnd(), reinterpret_cast<POINT*>(&rect), 2);
        EXPECT_EQ(30, rect.left);
        EXPECT_EQ(40, rect.top);
        EXPECT_EQ(150, rect.right - rect.left);
        EXPECT_EQ(36, rect.bottom - rect.top);
        EXPECT_EQ(40, window.fields().position_y) << "the current position is not advanced";

        EXPECT_EQ((Range{0, 100}), range_of(trackbar));
        EXPECT_EQ(std::vector<int>{50}, ticks_of(trackbar)) << describe(ticks_of(trackbar));
        EXPECT_EQ(0, SendMessageA(trackbar, TBM_GETPOS, 0, 0));
        EXPECT_EQ(0, call("trackget", 64 + kind)) << "a new trackbar stands at 0";
    }
}

TEST(TrackbarCreation, RejectedNumbersAndKindsCreateNothing) {
    host::StandInWindow window;
    HWND first = reinterpret_cast<HWND>(-call("trackbar", window.record(), 64, 0));
    ASSERT_TRUE(IsWindow(first));
    // Moving the slider marks this trackbar: if a refused call put a new one in entry 64, trackget
    // would answer 0 instead of -33.
    SendMessageA(first, TBM_SETPOS, TRUE, 33);
    // The first four rows have a number outside 64..127, the last three a bad kind. 0x100 has a
    // low byte of 0, so a kind cut to one byte would pass for 0.
    const struct {
        int number;
        int kind;
    } cases[] = {{63, 0}, {128, 0}, {-1, 0}, {0, 3}, {64, 12}, {64, -1}, {64, 0x100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.number << ", kind " << c.kind);
        EXPECT_EQ(-1, call("trackbar", window.record(), c.number, c.kind));
        EXPECT_EQ(first, child_trackbar(window.hwnd())) << "no second trackbar";
        EXPECT_EQ(nullptr, FindWindowExA(window.hwnd(), first, TRACKBAR_CLASSA, nullptr));
        EXPECT_EQ(-33, call("trackget", 64)) << "entry 64 still holds the first trackbar";
    }
}

// The range is the 0..100 of a new trackbar. Asking for 150 puts the slider at 100 and answers
// -100; -5 and INT_MIN both end at 0.
TEST_F(Trackbar, TrackposKeepsThePositionInsideTheRange) {
    const struct {
        int asked;
        int result;
    } cases[] = {{150, -100}, {37, -37}, {-5, 0}, {100, -100}, {1, -1}, {0, 0}, {INT_MIN, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(c.result, call("trackpos", number_, c.asked));
        EXPECT_EQ(-c.result, SendMessageA(trackbar_, TBM_GETPOS, 0, 0)) << "where the slider really stands";
        EXPECT_EQ(c.result, call("trackget", number_));
    }
}

// Marks come from the maximum alone: mode 1 puts one at half of it, mode 2 one on it, the other
// modes tried nine at its tenths. Those outside the range do not appear: for 50..60 a tenth is 6,
// and of 6 to 54 only 54 is inside. One trackbar serves all rows, so each call must also clear the
// earlier marks.
TEST_F(Trackbar, TrackrngKeepsEveryBoundAndSetsTicksFromTheMaximum) {
    const struct {
        int minimum, maximum, mode;
        std::vector<int> ticks;
    } cases[] = {
        {0, 200, 0, {20, 40, 60, 80, 100, 120, 140, 160, 180}},
        {0, 200, 1, {100}},
        {0, 200, 2, {200}},
        {0, 200, 7, tenths_of(200)},
        {0, 200, -1, tenths_of(200)},
        {0, 200, 3, tenths_of(200)},
        {0, 5, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {50, 60, 0, {54}},
        {50, 60, 1, {}},
        {50, 60, 2, {60}},
        {0, 40000, 1, {20000}},
        {0, 65535, 2, {65535}},
        {65536, 65537, 2, {65537}},
        {70000, 1000000, 1, {500000}},
        {0, 2147483647, 0, tenths_of(2147483647)},
        {2147483646, 2147483647, 2, {2147483647}},
        {30, 30, 2, {30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.minimum << ".." << c.maximum << " mode " << c.mode);
        EXPECT_EQ(0, call("trackrng", number_, c.minimum, c.maximum, c.mode));
        EXPECT_EQ((Range{c.minimum, c.maximum}), range_of(trackbar_)) << "both bounds kept exactly";
        EXPECT_EQ(c.ticks, ticks_of(trackbar_)) << describe(ticks_of(trackbar_));
    }
}

TEST_F(Trackbar, TrackrngRejectsNegativeBoundsAndChangesNothing) {
    ASSERT_EQ(0, call("trackrng", number_, 10, 300, 1));
    const struct {
        int number, minimum, maximum;
    } cases[] = {{number_, -1, 100}, {number_, 0, -1}, {number_, INT_MIN, INT_MIN}, {63, 0, 10}, {128, 0, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.number << ": " << c.minimum << ".." << c.maximum);
        // Mode 2 would put the mark on the maximum, so a call refused only after touching the
        // marks would show against the 150 set above.
        EXPECT_EQ(-1, call("trackrng", c.number, c.minimum, c.maximum, 2));
        EXPECT_EQ((Range{10, 300}), range_of(trackbar_));
        EXPECT_EQ(std::vector<int>{150}, ticks_of(trackbar_));
    }
}

// Operation 1 adds a mark; the others tried, 0, 5 and -1, remove all of them. The steps build on
// each other from the first mark at 50, and a position outside 0..100 adds nothing yet still
// answers 0.
TEST_F(Trackbar, TrackoptAddsOrRemovesTickMarks) {
    const struct {
        int operation;
        int position;
        std::vector<int> ticks;
    } steps[] = {
        {1, 30, {30, 50}}, {1, 100, {30, 50, 100}}, {1, 101, {30, 50, 100}}, {1, -1, {30, 50, 100}},
        {0, 0, {}},        {1, 10, {10}},           {5, 0, {}},              {1, 0, {0}},
        {-1, 0, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(::testing::Message() << step.operation << ", " << step.position);
        // Paints whatever is pending first, so an update region found after the command was caused
        // by the command.
        UpdateWindow(trackbar_);
        EXPECT_EQ(0, call("trackopt", number_, step.operation, step.position));
        EXPECT_EQ(step.ticks, ticks_of(trackbar_)) << describe(ticks_of(trackbar_));
        if (step.operation != 1) {
            RECT pending;
            EXPECT_TRUE(GetUpdateRect(trackbar_, &pending, FALSE)) << "the removed marks must vanish from the screen";
        }
    }
}

TEST(TrackbarNumbers, OutsidePluginRangeRejectedStaleAndEmptyOnesDoNothing) {
    host::StandInWindow window;
    HWND trackbar = reinterpret_cast<HWND>(-call("trackbar", window.record(), 90, 0));
    ASSERT_TRUE(IsWindow(trackbar));
    // Entry 90 now holds the handle of a window that is gone. The number is still in range, so the
    // answer is 0, not the -1 of a bad number.
    DestroyWindow(trackbar);
    const struct {
        const char* command;
        int p2, p3, p4;
    } commands[] = {
        {"trackget", 0, 0, 0}, {"trackpos", 40, 0, 0}, {"trackrng", 0, 10, 1},
        {"trackopt", 1, 5, 0}, {"trackopt", 0, 0, 0},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.command);
        for (int number : {63, 128, -1, 0}) {
            EXPECT_EQ(-1, call(c.command, number, c.p2, c.p3, c.p4)) << "number " << number;
        }
        EXPECT_EQ(0, call(c.command, 90, c.p2, c.p3, c.p4)) << "a destroyed trackbar";
        EXPECT_EQ(0, call(c.command, never_filled, c.p2, c.p3, c.p4)) << "an entry never filled";
    }
}

}  // namespace
