// Progress bar and spin control commands, read back from the real controls: style, range,
// position, colours as painted, and the number the spin control writes into its buddy.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <climits>
#include <string>

#include "host/creation_log.h"
#include "host/host_window.h"
#include "host/image.h"
#include "host/messages.h"
#include "host/plugin.h"
#include "tests/both_runtimes.h"
#include "host/user.h"

namespace {

using host::call;

// Entry 127 is never filled in this program.
constexpr int never_filled = 127;

// A module to put in a window's record as the host's instance, unlike the program's own: the
// controls are made with the program's, not with the record's.
HINSTANCE record_instance() { return GetModuleHandleA("kernel32.dll"); }

// Looks at direct children only and answers the first match, or null if there is none.
HWND child_of_class(HWND parent, const char* class_name) { return FindWindowExA(parent, nullptr, class_name, nullptr); }

std::string class_of(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// Text beyond 63 characters is cut, which is ample for the numbers compared here.
std::string text_of(HWND window) {
    char text[64] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

RECT rect_in_parent(HWND control) {
    RECT rect;
    GetWindowRect(control, &rect);
    // A RECT is laid out as two points, so both corners are converted in one call. The null window
    // stands for screen coordinates.
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Messages that answer the value they replace, set back at once: the control's own record of it.
COLORREF replaced_colour(HWND bar, UINT message) {
    const auto current = static_cast<COLORREF>(SendMessageA(bar, message, 0, CLR_DEFAULT));
    SendMessageA(bar, message, 0, static_cast<LPARAM>(current));
    return current;
}

int step_of(HWND bar) {
    // The 7 is only a filler: the message answers the step it replaces, and the next line puts
    // that back.
    const auto step = static_cast<int>(SendMessageA(bar, PBM_SETSTEP, 7, 0));
    SendMessageA(bar, PBM_SETSTEP, step, 0);
    return step;
}

int position_of(HWND bar) { return static_cast<int>(SendMessageA(bar, PBM_GETPOS, 0, 0)); }

// lower may be greater than upper, as the control accepts a reversed range; the two are kept as
// given and not sorted.
struct SpinRange {
    int lower;
    int upper;
    bool operator==(const SpinRange&) const = default;
};

SpinRange range_of_spin(HWND spin) {
    SpinRange range{};
    // The control writes both bounds through the pointers. This is the 32-bit form, as the 16-bit
    // message could not hold a bound such as 2000000.
    SendMessageA(spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&range.lower), reinterpret_cast<LPARAM>(&range.upper));
    return range;
}

TEST(ProgressBarCreation, OrientationStyleAndInitialState) {
    const struct {
        // Only exactly 1 makes the bar vertical. 257 has 1 in its low byte and shows that the
        // whole number is compared.
        int p3;
        bool vertical;
    } cases[] = {{1, true}, {2, false}, {0, false}, {-1, false}, {257, false}};
    host::StandInWindow window({.width = 400, .height = 300});
    // With a foreign module in the record, the instance check below can tell the program's module
    // from the record's.
    window.fields().instance = host::handle_param(record_instance());
    window.set_position(20, 30);
    window.set_object_size(160, 24);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p3);
        // Made anew in each round, so it holds only the window created in that round.
        host::CreationLog created;
        // The command answers the window handle negated, so negating the result gives it back. A
        // failure of -1 becomes the handle 1, which IsWindow turns down.
        HWND bar = reinterpret_cast<HWND>(-call("progbar", window.record(), 64, c.p3));
        ASSERT_TRUE(IsWindow(bar));
        ASSERT_EQ(1u, created.windows().size());
        // The control turns the sunken edge it was created with into an edge of its own.
        EXPECT_EQ(static_cast<DWORD>(WS_EX_CLIENTEDGE), created.windows()[0].ex_style) << "a sunken border";
        EXPECT_EQ("msctls_progress32", class_of(bar));
        EXPECT_EQ(window.hwnd(), GetParent(bar));
        EXPECT_EQ(0, GetDlgCtrlID(bar));
        const auto style = static_cast<DWORD>(GetWindowLongA(bar, GWL_STYLE));
        // Both have the child and visible bits (0x50000000) and the smooth style (1); the vertical
        // bar adds PBS_VERTICAL (4).
        EXPECT_EQ(c.vertical ? 0x50000005u : 0x50000001u, style) << std::hex << style;
        EXPECT_EQ(GetModuleHandleA(nullptr), reinterpret_cast<HMODULE>(GetWindowLongPtrA(bar, GWLP_HINSTANCE)))
            << "the host program's module instance";
        const RECT rect = rect_in_parent(bar);
        EXPECT_EQ(20, rect.left);
        EXPECT_EQ(30, rect.top);
        EXPECT_EQ(160, rect.right - rect.left);
        EXPECT_EQ(24, rect.bottom - rect.top);
        EXPECT_EQ(30, window.fields().position_y) << "the current position is not advanced";

        PBRANGE range{};
        SendMessageA(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
        EXPECT_EQ(0, range.iLow);
        EXPECT_EQ(100, range.iHigh);
        EXPECT_EQ(0, position_of(bar));
        // The plugin has to set this, since a progress bar starts with a step of 10.
        EXPECT_EQ(1, step_of(bar));
        // The next round uses number 64 again and fills the same entry with a new bar.
        DestroyWindow(bar);
    }
}

TEST(ProgressBarCreation, NumbersOutside64To127AreRejected) {
    host::StandInWindow window;
    // 63 and 128 are the nearest numbers on either side of the accepted range.
    for (int number : {63, 128, -1, 0}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(-1, call("progbar", window.record(), number, 0));
        EXPECT_EQ(nullptr, child_of_class(window.hwnd(), PROGRESS_CLASSA)) << "nothing created";
    }
}

class ProgressBar : public ::testing::Test {
protected:
    void SetUp() override {
        window_.set_position(10, 10);
        window_.set_object_size(200, 20);
        // The bar takes its place and size from the window's current settings, so these are set
        // first.
        bar_ = reinterpret_cast<HWND>(-call("progbar", window_.record(), number_, 0));
        ASSERT_TRUE(IsWindow(bar_));
    }

    // Pixels of the bar painted in this colour.
    int painted(COLORREF colour) const { return host::print_window(bar_).count(colour); }

    // The colour at a fraction of the bar's width and height, from its top left corner.
    COLORREF colour_at(double across, double down) const {
        const host::Image image = host::print_window(bar_);
        // Both fractions must stay below 1, as 1 would give the index just past the last pixel. In
        // an image 200 wide, 0.95 is column 190.
        return image.at(static_cast<int>(image.width * across), static_cast<int>(image.height * down));
    }

    host::StandInWindow window_{{.width = 300, .height = 200, .visible = false}};
    const int number_ = 80;
    HWND bar_ = nullptr;
};

TEST_F(ProgressBar, HundredStepsFillTheBarAndTheNextStartsOver) {
    // Two colours that differ from each other and from the usual window colours, so that counting
    // exact matches keeps the two areas apart.
    constexpr COLORREF bar_colour = RGB(200, 20, 40), background = RGB(20, 40, 200);
    call("progcol", 0, number_, 0, static_cast<int>(bar_colour));
    call("progcol", 0, number_, 1, static_cast<int>(background));
    int half = 0;
    for (int i = 1; i <= 100; ++i) {
        ASSERT_EQ(0, call("progst", 0, number_));
        ASSERT_EQ(i, position_of(bar_)) << "one step of 1";
        // Taken halfway through the run, to be compared with the full count afterwards.
        if (i == 50) half = painted(bar_colour);
    }
    const int full = painted(bar_colour);
    EXPECT_EQ(bar_colour, colour_at(0.95, 0.5)) << "filled to the right end";
    // Some background may remain around the filled part, so up to a fifth of the filled count is
    // allowed.
    EXPECT_LT(painted(background), full / 5) << "no more than the margin left in the background colour";
    // The margin is 2 percent of the full count, room for rounding to whole pixel columns.
    EXPECT_NEAR(full / 2, half, full / 50) << "half filled after 50 steps";

    EXPECT_EQ(0, call("progst", 0, number_));
    // From 100 a step of 1 would reach 101. The control wraps round instead of stopping at the
    // end, and lands on 1.
    EXPECT_EQ(1, position_of(bar_)) << "the step past 100 starts over from the beginning";
    // One step is a hundredth of the bar; the equal margin accepts anything from nothing to two
    // hundredths.
    EXPECT_NEAR(full / 100, painted(bar_colour), full / 100) << "nearly empty again";
}

TEST_F(ProgressBar, ProgcolColoursTheBarOrItsBackground) {
    // Half full, so that a quarter of the way across lies in the bar and three quarters in its
    // background.
    SendMessageA(bar_, PBM_SETPOS, 50, 0);
    const struct {
        int p3;
        COLORREF colour;
        bool background;
    } cases[] = {
        {1, RGB(0, 0, 200), true},   {0, RGB(200, 0, 0), false},  {7, RGB(0, 150, 0), false},
        {-1, RGB(10, 20, 30), false}, {1, RGB(250, 240, 0), true},
    };
    // What the control should hold after each case. Both start as the default, since no colour has
    // been set yet.
    COLORREF bar = CLR_DEFAULT, background = CLR_DEFAULT;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p3);
        // Only 1 names the background; 0, 7 and -1 all colour the bar.
        EXPECT_EQ(0, call("progcol", 0, number_, c.p3, static_cast<int>(c.colour)));
        (c.background ? background : bar) = c.colour;
        // Both colours are read in every round, which also shows that setting one leaves the other
        // alone.
        EXPECT_EQ(bar, replaced_colour(bar_, PBM_SETBARCOLOR));
        EXPECT_EQ(background, replaced_colour(bar_, PBM_SETBKCOLOR));
        EXPECT_EQ(c.colour, colour_at(c.background ? 0.75 : 0.25, 0.5)) << "painted in it";
    }
}

TEST_F(ProgressBar, VerticalBarFillsFromTheBottom) {
    window_.set_object_size(20, 120);
    const int number = 81;
    // bar_ now means the new bar, so colour_at() looks at this one; the bar made by SetUp stays in
    // the window.
    bar_ = reinterpret_cast<HWND>(-call("progbar", window_.record(), number, 1));
    ASSERT_TRUE(IsWindow(bar_));
    call("progcol", 0, number, 0, static_cast<int>(RGB(0, 0, 255)));
    call("progcol", 0, number, 1, static_cast<int>(RGB(255, 255, 0)));
    // 25 of 100 steps fill the lowest quarter, from 0.75 of the height down: 0.85 lies inside it
    // and 0.6 above it.
    for (int i = 0; i < 25; ++i) call("progst", 0, number);

    EXPECT_EQ(RGB(0, 0, 255), colour_at(0.5, 0.85)) << "the bar at the bottom";
    EXPECT_EQ(RGB(255, 255, 0), colour_at(0.5, 0.6)) << "background above a quarter";
    EXPECT_EQ(RGB(255, 255, 0), colour_at(0.5, 0.1));
}

TEST(ProgressNumbers, OutsidePluginRangeRejectedStaleAndEmptyOnesDoNothing) {
    host::StandInWindow window;
    HWND bar = reinterpret_cast<HWND>(-call("progbar", window.record(), 90, 0));
    ASSERT_TRUE(IsWindow(bar));
    // The plugin's entry 90 keeps the number of a window that no longer exists.
    DestroyWindow(bar);
    for (const char* command : {"progst", "progcol"}) {
        SCOPED_TRACE(command);
        for (int number : {63, 128, -1, 0}) EXPECT_EQ(-1, call(command, 0, number, 0, 0)) << "number " << number;
        // The number itself is in range, so the result is 0 and not -1, although there is no bar
        // to work on.
        EXPECT_EQ(0, call(command, 0, 90, 1, 0)) << "a destroyed bar";
        EXPECT_EQ(0, call(command, 0, never_filled, 1, 0)) << "an entry never filled";
    }
}

TEST(SpinControlCreation, ArrowsBuddyAndPlace) {
    const struct {
        // Any value above 0 gives up and down arrows; 0 and negative values, down to the smallest
        // int, give left and right ones.
        int p4;
        bool vertical;
    } cases[] = {{0, false}, {-3, false}, {2, true}, {1, true}, {INT_MIN, false}};
    host::StandInWindow window({.width = 400, .height = 300});
    window.fields().instance = host::handle_param(record_instance());
    window.set_object_size(80, 24);
    const int buddy_number = window.add_input("");
    // Set after the input is added, so that this position applies to the spin control and not to
    // its buddy.
    window.set_position(150, 60);
    HWND buddy = window.object(buddy_number);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p4);
        // Emptied in each round, so that the "0" checked below must come from the control just
        // made.
        SetWindowTextA(buddy, "");
        // Earlier spin controls are not destroyed between rounds; a new log keeps them out of the
        // count.
        host::CreationLog created;
        HWND spin = reinterpret_cast<HWND>(-call("spinctl", window.record(), 100, buddy_number, c.p4));
        ASSERT_TRUE(IsWindow(spin));
        ASSERT_EQ(1u, created.of_class(UPDOWN_CLASSA).size());
        const host::CreatedWindow& asked = created.of_class(UPDOWN_CLASSA)[0];
        EXPECT_EQ(40, asked.width) << "created 40 x 30 (a vertical control may narrow itself)";
        EXPECT_EQ(30, asked.height);
        EXPECT_EQ("msctls_updown32", class_of(spin));
        EXPECT_EQ(window.hwnd(), GetParent(spin));
        EXPECT_EQ(100, GetDlgCtrlID(spin)) << "every spin control has identifier 100";
        const auto style = static_cast<DWORD>(GetWindowLongA(spin, GWL_STYLE));
        // The horizontal form adds only UDS_HORZ (0x40). The shared low bits 0xA2 are
        // UDS_SETBUDDYINT, UDS_ARROWKEYS and UDS_NOTHOUSANDS; no alignment bit is set, so the
        // control stays where it was created.
        EXPECT_EQ(c.vertical ? 0x500100A2u : 0x500100E2u, style) << std::hex << style;
        EXPECT_EQ(GetModuleHandleA(nullptr), reinterpret_cast<HMODULE>(GetWindowLongPtrA(spin, GWLP_HINSTANCE)))
            << "the host program's module instance";
        const RECT rect = rect_in_parent(spin);
        EXPECT_EQ(150, rect.left) << "not moved beside the buddy";
        EXPECT_EQ(60, rect.top);
        EXPECT_EQ(30, rect.bottom - rect.top);
        EXPECT_EQ(60, window.fields().position_y) << "the current position is not advanced";

        EXPECT_EQ(buddy, reinterpret_cast<HWND>(SendMessageA(spin, UDM_GETBUDDY, 0, 0)));
        // The plugin has to set this range, as a new up-down control starts with 100 as its lower
        // bound and 0 as its upper.
        EXPECT_EQ((SpinRange{0, 100}), range_of_spin(spin));
        EXPECT_EQ(0, SendMessageA(spin, UDM_GETPOS32, 0, 0));
        EXPECT_EQ("0", text_of(buddy)) << "the buddy shows the number";
    }
}

TEST(SpinControlCreation, TwoControlsBothCarryIdentifier100) {
    for (const host::Runtime runtime : host::both_runtimes) {
        SCOPED_TRACE(host::runtime_name(runtime));
        host::StandInWindow window({.runtime = runtime});
        const int first_buddy = window.add_input("");
        const int second_buddy = window.add_input("");
        HWND first = reinterpret_cast<HWND>(-call("spinctl", window.record(), 100, first_buddy, 1));
        window.set_position(100, 0);
        HWND second = reinterpret_cast<HWND>(-call("spinctl", window.record(), 101, second_buddy, 1));
        ASSERT_TRUE(IsWindow(first) && IsWindow(second) && first != second);
        EXPECT_EQ(100, GetDlgCtrlID(first));
        EXPECT_EQ(100, GetDlgCtrlID(second));
        EXPECT_EQ(window.object(second_buddy), reinterpret_cast<HWND>(SendMessageA(second, UDM_GETBUDDY, 0, 0)));
    }
}

TEST(SpinControlCreation, BuddyAndNumberChecksCreateNothing) {
    host::StandInWindow window;
    const int buddy = window.add_input("");
    // Entry 70 holds a trackbar: a rejected spinctl must leave it there.
    HWND trackbar = reinterpret_cast<HWND>(-call("trackbar", window.record(), 70, 0));
    // Gives the trackbar a position that is not its start value; reading it back later proves that
    // entry 70 still leads to this control.
    ASSERT_EQ(-33, call("trackpos", 70, 33));
    const struct {
        int number;
        // The first three rows have a good number and a bad buddy, the next three the reverse, and
        // in the last both are bad.
        int buddy;
    } cases[] = {{70, 64}, {70, -1}, {70, 127}, {63, buddy}, {128, buddy}, {-1, buddy}, {128, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.number << ", buddy " << c.buddy);
        EXPECT_EQ(-1, call("spinctl", window.record(), c.number, c.buddy, 0));
        EXPECT_EQ(nullptr, child_of_class(window.hwnd(), UPDOWN_CLASSA)) << "nothing created";
        EXPECT_EQ(-33, call("trackget", 70)) << "entry 70 untouched";
    }
    EXPECT_TRUE(IsWindow(trackbar));
}

// spinrng presses a real key: these tests need the window in front and run alone.
class SpinKeystroke : public ::testing::Test {
protected:
    void SetUp() override {
        window_.set_object_size(80, 24);
        buddy_ = window_.object(window_.add_input(""));
        window_.set_position(100, 0);
        // The buddy is passed as number 0, the first object of this new window, so the input must
        // be added before anything else.
        spin_ = reinterpret_cast<HWND>(-call("spinctl", window_.record(), number_, 0, 1));
        ASSERT_TRUE(IsWindow(spin_));
        ASSERT_TRUE(host::bring_to_front(window_.hwnd())) << "the window could not be put in front";
        // The key goes to whichever window has the focus, so the buddy must hold it before spinrng
        // is called.
        SetFocus(buddy_);
        ASSERT_EQ(buddy_, GetFocus());
    }

    // Calls spinrng and pumps until the buddy has seen the key go up again.
    int spinrng_and_wait(int number, int lower, int upper) {
        // Begins before the call, so that no message of the keystroke is missed.
        host::MessageLog log;
        const int result = call("spinrng", number, lower, upper);
        // Waiting for the key to go up means the press before it has been handled, and the buddy's
        // text can be read. It gives up after 1000 ms and leaves key_arrived_ false.
        key_arrived_ = host::pump_until([&] { return log.count(buddy_, WM_KEYUP) > 0; }, 1000);
        down_presses_ = 0;
        // Counts only Down-arrow presses, so a different key would leave the count at 0.
        for (const auto& message : log.received(buddy_, WM_KEYDOWN)) down_presses_ += message.wparam == VK_DOWN;
        return result;
    }

    host::StandInWindow window_{{.width = 300, .height = 120}};
    const int number_ = 96;
    HWND buddy_ = nullptr;
    HWND spin_ = nullptr;
    // This and the count below describe the last spinrng_and_wait() only; each call overwrites
    // them.
    bool key_arrived_ = false;
    int down_presses_ = 0;
};

TEST_F(SpinKeystroke, NewRangeThenOneStepDownInTheFocusedBuddy) {
    const struct {
        const char* before;
        // A step down moves towards the lower bound, whichever number is greater: in 0..10 a 5
        // becomes 4, but in 10..0 it becomes 6. At the lower bound the text stays as it is.
        int lower, upper;
        const char* after;
    } cases[] = {
        {"5", 0, 10, "4"},
        {"0", 0, 10, "0"},
        {"5", 10, 0, "6"},
        {"10", 10, 0, "10"},
        {"1000001", 0, 2000000, "1000000"},
        {"2147483647", 0, 2147483647, "2147483646"},
        {"31", 30, 40, "30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.before << " in " << c.lower << ".." << c.upper);
        // Only the text changes and the spin control is not told, so a correct result shows that
        // it starts from the number in its buddy.
        SetWindowTextA(buddy_, c.before);
        EXPECT_EQ(0, spinrng_and_wait(number_, c.lower, c.upper));
        EXPECT_EQ((SpinRange{c.lower, c.upper}), range_of_spin(spin_));
        EXPECT_TRUE(key_arrived_) << "the key reached the focused buddy";
        EXPECT_EQ(1, down_presses_) << "one Down-arrow press";
        EXPECT_EQ(c.after, text_of(buddy_));
    }
}

TEST_F(SpinKeystroke, RejectedCallsSendNoKeystroke) {
    SetWindowTextA(buddy_, "5");
    // One accepted call first sets the text to 4 and the range to 0..10, the state that every
    // rejected call must leave as it is.
    ASSERT_EQ(0, spinrng_and_wait(number_, 0, 10));
    ASSERT_EQ("4", text_of(buddy_));
    const struct {
        // A bound below 0 is turned down on either side, even where both are equal, and so is a
        // number outside 64 to 127.
        int number, lower, upper;
    } cases[] = {
        {number_, -1, 10}, {number_, 0, -1}, {number_, -5, -5}, {number_, INT_MIN, 10}, {63, 0, 10}, {128, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.number << ": " << c.lower << ".." << c.upper);
        host::MessageLog log;
        EXPECT_EQ(-1, call("spinrng", c.number, c.lower, c.upper));
        // A key sent by mistake would arrive through the message queue, so it is given 60 ms to
        // show up before its absence is checked.
        host::pump_for(60);
        EXPECT_EQ(0, log.count(buddy_, WM_KEYDOWN)) << "no keystroke sent";
        EXPECT_EQ("4", text_of(buddy_));
        EXPECT_EQ((SpinRange{0, 10}), range_of_spin(spin_)) << "range unchanged";
    }
}

TEST_F(SpinKeystroke, HorizontalSpinAndEmptyEntryStillTakeTheKey) {
    window_.set_position(0, 40);
    const int other_buddy = window_.add_input("");
    window_.set_position(100, 40);
    HWND horizontal = reinterpret_cast<HWND>(-call("spinctl", window_.record(), 97, other_buddy, 0));
    ASSERT_TRUE(IsWindow(horizontal));
    // spinrng_and_wait() watches buddy_, so it has to name the window that now has the focus.
    buddy_ = window_.object(other_buddy);
    SetFocus(buddy_);
    ASSERT_EQ(buddy_, GetFocus());
    SetWindowTextA(buddy_, "7");
    EXPECT_EQ(0, spinrng_and_wait(97, 0, 20));
    EXPECT_EQ((SpinRange{0, 20}), range_of_spin(horizontal));
    EXPECT_EQ("6", text_of(buddy_)) << "the Down arrow counts down with left and right arrows too";

    // An entry never filled takes no range, but the key still goes to the focused window.
    EXPECT_EQ(0, spinrng_and_wait(never_filled, 0, 50));
    EXPECT_TRUE(key_arrived_);
    EXPECT_EQ((SpinRange{0, 20}), range_of_spin(horizontal));
    // The step from 6 to 5 is made by the horizontal control, whose buddy has the focus; its own
    // range was not touched.
    EXPECT_EQ("5", text_of(buddy_));
}

}  // namespace
