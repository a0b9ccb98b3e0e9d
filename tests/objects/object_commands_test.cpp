// Object commands, read back from the real controls: state, style, font and text, region, place and
// size, scroll bar, password character, focus, destruction, a click through the host's message
// loop and a drag through the system's move loop.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "host/host_window.h"
#include "host/import_patch.h"
#include "host/messages.h"
#include "host/plugin.h"
#include "host/user.h"
#include "tests/both_runtimes.h"

namespace {

using host::address_param;
using host::call;
using host::Param;

// Entry 66 of the plugin's table is never filled in this program.
constexpr int never_filled = 66;

// The cast to DWORD keeps comparisons unsigned, so a mask that reaches the top bit compares
// cleanly against hexadecimal literals.
DWORD style_of(HWND control) { return static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE)); }
DWORD ex_style_of(HWND control) { return static_cast<DWORD>(GetWindowLongA(control, GWL_EXSTYLE)); }
// Asks the control itself through WM_GETFONT, so a font message still waiting in the queue does
// not show here yet.
HFONT font_of(HWND control) { return reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)); }

std::string text_of(HWND control) {
    // Text longer than 255 characters would come back cut, since the last byte holds the
    // terminator.
    char text[256] = {};
    GetWindowTextA(control, text, sizeof text);
    return text;
}

// A control's window rectangle in its parent's client coordinates.
RECT place_of(HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    // The RECT is passed as two POINTs, its top-left and bottom-right corners. A null source
    // window means screen coordinates, which is what GetWindowRect returned.
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

::testing::AssertionResult placed_at(HWND control, int x, int y, int width, int height) {
    // Compares the outer window size, not the client area, so a control with an edge counts with
    // its edge included.
    const RECT rect = place_of(control);
    if (rect.left == x && rect.top == y && rect.right - rect.left == width && rect.bottom - rect.top == height) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "expected " << width << "x" << height << " at (" << x << ", " << y
                                         << "), the control is " << rect.right - rect.left << "x"
                                         << rect.bottom - rect.top << " at (" << rect.left << ", " << rect.top << ")";
}

// Whether the whole client area waits for a repaint that erases first.
::testing::AssertionResult repaint_pending_with_erase(HWND control) {
    RECT update{}, client{};
    // FALSE leaves the erase request standing. With TRUE this query would erase the background
    // itself, and the count below would find nothing.
    if (!GetUpdateRect(control, &update, FALSE)) return ::testing::AssertionFailure() << "nothing to repaint";
    GetClientRect(control, &client);
    if (!EqualRect(&update, &client)) return ::testing::AssertionFailure() << "only part of the control to repaint";
    host::MessageLog log;
    // Paints at once, without the message loop, and so uses up the pending repaint: a second call
    // right after this one would report nothing to repaint. The log is opened just before, so it
    // counts the erase of this repaint alone.
    UpdateWindow(control);
    if (log.count(control, WM_ERASEBKGND) != 1) return ::testing::AssertionFailure() << "repainted without erasing";
    return ::testing::AssertionSuccess();
}

bool repaint_pending(HWND window) {
    // Only looks at the update region. The repaint stays pending, unlike after
    // repaint_pending_with_erase.
    RECT update{};
    return GetUpdateRect(window, &update, FALSE) != FALSE;
}

HWND make_trackbar(host::StandInWindow& window, int number) {
    const int result = call("trackbar", window.record(), number, 0);
    // The command answers with the window handle negated, so a handle of 0x1234 arrives as
    // -0x1234. The expectation below catches a rejection, since -1 would turn into the handle 1.
    // The trackbar takes its place and size from the window record as they stand at the call.
    HWND trackbar = reinterpret_cast<HWND>(-result);
    EXPECT_TRUE(IsWindow(trackbar)) << "trackbar " << number << " returned " << result;
    return trackbar;
}

HFONT make_font(int height) {
    // A new font on each call, which the caller has to delete. Being distinct from the font the
    // host gives its objects, it shows which of the two a control received.
    return CreateFontA(height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
}

// Every case runs on HSP 2's window record and on HSP 3's, whose objects are kept in a list.
class ObjectCommands : public ::testing::TestWithParam<host::Runtime> {
protected:
    ~ObjectCommands() override { DeleteObject(font_); }

    // A host object, its handle.
    HWND add_button(const char* text = "button") { return window_.object(window_.add_button(text)); }
    HWND add_input(const char* text = "input") { return window_.object(window_.add_input(text)); }
    int number_of(HWND control) const {
        // Searches the 64 host slots, 0 to 63, and takes the first match. A control in no slot
        // gives -1, a number the commands reject, so the mistake shows as a failed expectation.
        for (int n = 0; n < 64; ++n) {
            if (window_.object(n) == control) return n;
        }
        return -1;
    }

    // The test parameter is already set when the fixture is constructed, which lets a member
    // initialiser read it.
    host::StandInWindow window_{{.width = 480, .height = 360, .runtime = GetParam()}};
    HFONT font_ = make_font(20);
};
CISWWRA_ON_BOTH_RUNTIMES(ObjectCommands);

// --- btnable ---

TEST_P(ObjectCommands, BtnableStateTypes) {
    HWND button = add_button();
    HFONT host_font = font_of(button);
    window_.fields().font = host::handle_param(font_);
    // One button goes through all the steps, so each row states the sum of the calls so far. Type
    // 1 disables, 0 enables, 2 hides, 3 shows and 4 gives the window's font. In the seventh row
    // the button is hidden and still disabled from the sixth; the eighth enables it while it stays
    // hidden.
    const struct {
        int type;
        bool enabled, visible;
        HFONT font;
    } steps[] = {
        {1, false, true, host_font}, {0, true, true, host_font}, {2, true, false, host_font},
        {3, true, true, host_font},  {4, true, true, font_},     {1, false, true, font_},
        {2, false, false, font_},    {0, true, false, font_},    {3, true, true, font_},
    };
    const DWORD ex_style = ex_style_of(button);
    for (const auto& step : steps) {
        SCOPED_TRACE(::testing::Message() << "type " << step.type);
        // Paints whatever the previous step left pending, so that the repaint checked below can
        // come from this call alone.
        UpdateWindow(button);
        EXPECT_EQ(0, call("btnable", window_.record(), number_of(button), step.type));
        EXPECT_EQ(step.enabled, IsWindowEnabled(button) != FALSE);
        EXPECT_EQ(step.visible, IsWindowVisible(button) != FALSE);
        EXPECT_EQ(step.font, font_of(button)) << "the window's font for type 4 only";
        // The low 16 bits hold the styles particular to a button. The visible and disabled flags
        // sit in the high half and are meant to change here.
        EXPECT_EQ(static_cast<DWORD>(BS_PUSHBUTTON), style_of(button) & 0xFFFF) << "no button style changed";
        EXPECT_EQ(ex_style, ex_style_of(button));
        // A hidden window has no update region, so the check would fail for a reason that has
        // nothing to do with the command.
        if (step.visible) {
            EXPECT_TRUE(repaint_pending_with_erase(button));
        }
    }
}

TEST_P(ObjectCommands, BtnableStyleTypesAddButtonStyleBits) {
    const struct {
        int type;
        DWORD bits;
    } cases[] = {
        {6, 0x0001},  {7, 0x0100},  {8, 0x0200},  {9, 0x0300},  {10, 0x0400}, {11, 0x0800},
        {12, 0x2000}, {13, 0x8000}, {14, 0x8001}, {15, 0x9003}, {16, 0x1003}, {17, 0x1006},
        {18, 0x1009}, {19, 0x0220}, {20, 0x0620}, {21, 0x0A20},
    };
    window_.set_object_size(60, 20);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type);
        // A fresh button for each type, because the bits of one call remain for the next.
        HWND button = add_button();
        const DWORD before = style_of(button);
        const DWORD ex_style = ex_style_of(button);
        UpdateWindow(button);
        EXPECT_EQ(0, call("btnable", window_.record(), number_of(button), c.type));
        // The bits are joined to the style the button was created with: type 19 must give before |
        // 0x0220, with the high half unchanged.
        EXPECT_EQ(before | c.bits, style_of(button)) << std::hex << "expected 0x" << (before | c.bits) << ", got 0x"
                                                     << style_of(button);
        EXPECT_EQ(ex_style, ex_style_of(button));
        EXPECT_TRUE(repaint_pending_with_erase(button));
    }
}

TEST_P(ObjectCommands, BtnableStyleBitsAccumulateAndNeverClear) {
    const struct {
        std::vector<int> types;
        DWORD bits;
    } cases[] = {
        {{16, 13}, 0x9003},  // the same bits as type 15 alone
        {{15}, 0x9003},
        {{7, 8}, 0x0300},
        {{10, 11, 12}, 0x2C00},
        {{6, 6, 6}, 0x0001},
        {{18, 17}, 0x100F},
    };
    // Each row is the OR of its types: 10, 11 and 12 give 0x0400 | 0x0800 | 0x2000 = 0x2C00, and
    // 18 with 17 gives 0x1009 | 0x1006 = 0x100F. Type 6 three times stays 0x0001, where adding
    // would have given 3.
    for (const auto& c : cases) {
        HWND button = add_button();
        const DWORD before = style_of(button);
        std::string trace;
        for (int type : c.types) {
            trace += std::to_string(type) + " ";
            EXPECT_EQ(0, call("btnable", window_.record(), number_of(button), type));
        }
        SCOPED_TRACE("types " + trace);
        EXPECT_EQ(before | c.bits, style_of(button)) << std::hex << "got 0x" << style_of(button);
    }
}

TEST_P(ObjectCommands, BtnableType5ReplacesTheWholeStyle) {
    HWND button = add_button();
    // Types 6, 13 and 7 set 0x0001, 0x8000 and 0x0100, together 0x8101. Both assertions here make
    // sure there is something to lose before type 5 is tried.
    for (int type : {6, 13, 7}) ASSERT_EQ(0, call("btnable", window_.record(), number_of(button), type));
    ASSERT_EQ(0x8101u, style_of(button) & 0x8101u);
    HWND input = add_input();
    ASSERT_NE(0u, ex_style_of(input) & WS_EX_CLIENTEDGE);

    for (HWND control : {button, input}) {
        UpdateWindow(control);
        EXPECT_EQ(0, call("btnable", window_.record(), number_of(control), 5));
        // The high half is WS_CHILD, WS_VISIBLE and WS_CLIPSIBLINGS, the low half 0x000B. A style
        // merely joined to the old one would still carry 0x8100 on the button.
        EXPECT_EQ(0x5400000Bu, style_of(control)) << std::hex << "got 0x" << style_of(control)
                                                  << ": earlier alignment, flat and default bits are gone";
        EXPECT_EQ(static_cast<DWORD>(WS_EX_TRANSPARENT), ex_style_of(control))
            << std::hex << "got 0x" << ex_style_of(control) << ": the extended style is replaced, its edge gone";
        EXPECT_TRUE(repaint_pending_with_erase(control));
    }
}

TEST_P(ObjectCommands, BtnableRejectedCallsLeaveTheControlUntouched) {
    HWND button = add_button();
    HWND trackbar = make_trackbar(window_, 64);
    // The button starts disabled, so a bad call mistaken for type 0 would enable it and be
    // noticed.
    ASSERT_EQ(0, call("btnable", window_.record(), number_of(button), 1));
    const DWORD style = style_of(button);
    const struct {
        int number, type;
    } cases[] = {{0, 22}, {0, -1}, {0, 0x10000}, {0, INT_MIN}, {128, 0}, {-1, 0}, {-2, 0}, {0x7FFFFFFF, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "object " << c.number << ", type " << c.type);
        UpdateWindow(window_.hwnd());
        EXPECT_EQ(-1, call("btnable", window_.record(), c.number, c.type));
        EXPECT_FALSE(IsWindowEnabled(button)) << "still disabled";
        EXPECT_EQ(style, style_of(button));
        EXPECT_TRUE(IsWindowEnabled(trackbar));
        EXPECT_FALSE(repaint_pending(button)) << "nothing repainted";
        EXPECT_FALSE(repaint_pending(trackbar));
    }
}

TEST_P(ObjectCommands, Numbers63And64ReachHostObject63AndThePluginsFirstEntry) {
    HWND object0 = add_button("object 0");
    // Made directly and put into slot 63, which saves filling the 62 slots between with buttons.
    HWND object63 = CreateWindowExA(0, "BUTTON", "object 63", WS_CHILD | WS_VISIBLE, 200, 10, 80, 24, window_.hwnd(),
                                    nullptr, GetModuleHandleA(nullptr), nullptr);
    window_.set_object(63, object63);
    HWND plugin64 = make_trackbar(window_, 64);

    EXPECT_EQ(0, call("btnable", window_.record(), 63, 1));
    EXPECT_FALSE(IsWindowEnabled(object63)) << "object 63 is the record's last host slot";
    EXPECT_EQ(0, call("btnable", window_.record(), 64, 2));
    EXPECT_FALSE(IsWindowVisible(plugin64)) << "object 64 is the plugin's first entry";
    // If number 64 wrapped round to the start of the host's slots, object 0 would be the one
    // hidden.
    EXPECT_TRUE(IsWindowEnabled(object0) && IsWindowVisible(object0));

    EXPECT_EQ(0, call("btntext", window_.record(), address_param("sixty-three"), 63));
    EXPECT_EQ("sixty-three", text_of(object63));
    EXPECT_EQ(0, call("btntext", window_.record(), address_param("sixty-four"), 64));
    EXPECT_EQ("sixty-four", text_of(plugin64));
    EXPECT_EQ("object 0", text_of(object0));
}

// --- a handle of 0: an empty host slot, a plugin entry never filled ---

TEST_P(ObjectCommands, EmptySlotsGiveTheNormalResultAndReachNoWindow) {
    constexpr int empty_host_slot = 5;
    // The whole test depends on this slot holding 0, the value that reaches the Windows functions
    // as a null window.
    ASSERT_EQ(0, window_.fields().objects[empty_host_slot]);
    const Param record = window_.record();
    const Param text = address_param("text");
    // Parameters a command does not use are 0. The order differs between commands: btntext takes
    // the text before the number, and destroy takes no window record.
    const struct {
        const char* command;
        Param p1, p2, p3, p4;
    } calls[] = {
        {"btnable", record, empty_host_slot, 2, 0},  {"btnable", record, never_filled, 1, 0},
        {"btnable", record, empty_host_slot, 5, 0},  {"btngo", record, empty_host_slot, 0, 0},
        {"btnout", record, empty_host_slot, 0, 0},   {"btnout", record, never_filled, 1, 0},
        {"btntext", record, text, empty_host_slot, 0}, {"btntext", record, text, never_filled, 0},
        {"destroy", never_filled, 0, 0, 0},          {"exfree", record, empty_host_slot, 0, 0},
        {"exmove", record, empty_host_slot, 10, 10}, {"exmove", record, never_filled, 10, 10},
        {"exojsize", record, empty_host_slot, 9, 9}, {"exojsize", record, never_filled, 9, 9},
        {"exscset", record, empty_host_slot, 1, 0},  {"inpswd", record, empty_host_slot, 0, 0},
    };
    // A second window, because InvalidateRect with a null handle repaints all windows and not just
    // the one in the record.
    host::StandInWindow other({.x = 600, .y = 300});
    for (const auto& c : calls) {
        SCOPED_TRACE(c.command);
        // Both windows are painted first, so a repaint found pending after the call was caused by
        // it.
        UpdateWindow(window_.hwnd());
        UpdateWindow(other.hwnd());
        host::MessageLog log;
        EXPECT_EQ(0, call(c.command, c.p1, c.p2, c.p3, c.p4));
        EXPECT_FALSE(repaint_pending(window_.hwnd())) << "no window is invalidated";
        EXPECT_FALSE(repaint_pending(other.hwnd()));
        EXPECT_EQ(0, log.count(window_.hwnd(), WM_ERASEBKGND));
        MSG message;
        // A message posted to a null window goes to the thread's own queue, where no window
        // procedure sees it. The handle -1 makes PeekMessage return just such thread messages.
        EXPECT_FALSE(PeekMessageA(&message, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE))
            << "nothing posted to the thread, got message 0x" << std::hex << message.message;
        EXPECT_TRUE(IsWindow(window_.hwnd()));
    }
}

// --- btngo ---

std::vector<DWORD> slept;
// Global because the replacement below is a plain function with no room for context. It must be
// set before the plugin sleeps, or record_sleep would call through null.
decltype(&Sleep) real_sleep = nullptr;
void WINAPI record_sleep(DWORD milliseconds) {
    slept.push_back(milliseconds);
    // The real wait still takes place, so the command runs with its usual timing.
    real_sleep(milliseconds);
}

TEST_P(ObjectCommands, BtngoClickReachesTheHostOnceItPumps) {
    // Takes number 0, so the button under test is number 1 and its WM_COMMAND can be told from one
    // for the first object.
    add_button("zero");
    HWND button = add_button("one");
    host::PluginImportPatch sleep("kernel32.dll", "Sleep", reinterpret_cast<const void*>(record_sleep));
    ASSERT_TRUE(sleep.active());
    real_sleep = reinterpret_cast<decltype(real_sleep)>(sleep.original());
    // Empties the queue before logging starts, so messages from creating the buttons do not mix
    // with the click.
    host::pump_messages();
    host::MessageLog log;
    // The list outlives a test, and this case runs once per runtime.
    slept.clear();

    EXPECT_EQ(0, call("btngo", window_.record(), 1));
    EXPECT_EQ(std::vector<DWORD>{20}, slept) << "20 ms for the click to be queued";
    EXPECT_EQ(0, log.count(window_.hwnd(), WM_COMMAND)) << "the click waits in the queue";
    host::pump_messages();
    const auto commands = log.received(window_.hwnd(), WM_COMMAND);
    ASSERT_EQ(1u, commands.size()) << "one click";
    // The low word is the control's identifier, here equal to its object number 1, and the high
    // word is the notification code.
    EXPECT_EQ(MAKEWPARAM(1, BN_CLICKED), commands[0].wparam);
    EXPECT_EQ(reinterpret_cast<LPARAM>(button), commands[0].lparam);

    // With a live control behind 64, the rejection below is due to the number and not to an empty
    // entry.
    make_trackbar(window_, 64);
    for (int number : {64, 127, 128, -1}) {
        SCOPED_TRACE(number);
        log.clear();
        EXPECT_EQ(-1, call("btngo", window_.record(), number)) << "host objects only";
        // A click would arrive only through the queue, so its absence can be judged only after
        // pumping.
        host::pump_messages();
        EXPECT_EQ(0, log.count(window_.hwnd(), WM_COMMAND));
    }
}

// --- btnout ---

// Regions the plugin creates through its gdi32 imports, and the objects it deletes.
class RegionCount {
public:
    // Redirects three gdi32 imports of the plugin to the static functions below, which record the
    // handle and pass the call on to the original. Regions the tests create themselves are not
    // counted.
    RegionCount()
        : round_("gdi32.dll", "CreateRoundRectRgn", reinterpret_cast<const void*>(create_round)),
          rect_("gdi32.dll", "CreateRectRgn", reinterpret_cast<const void*>(create_rect)),
          delete_("gdi32.dll", "DeleteObject", reinterpret_cast<const void*>(delete_object)) {
        // The replacements are static and find their object through this pointer, so just one
        // RegionCount may exist at a time.
        count = this;
    }
    ~RegionCount() { count = nullptr; }
    bool active() const { return round_.active() && rect_.active() && delete_.active(); }

    // Sets hold distinct handles: a handle value the system reuses after a deletion would count
    // once.
    std::set<HGDIOBJ> created;
    std::set<HGDIOBJ> deleted;

private:
    static HRGN WINAPI create_round(int left, int top, int right, int bottom, int width, int height) {
        HRGN region = reinterpret_cast<decltype(&CreateRoundRectRgn)>(count->round_.original())(left, top, right,
                                                                                              bottom, width, height);
        count->created.insert(region);
        return region;
    }
    static HRGN WINAPI create_rect(int left, int top, int right, int bottom) {
        HRGN region = reinterpret_cast<decltype(&CreateRectRgn)>(count->rect_.original())(left, top, right, bottom);
        count->created.insert(region);
        return region;
    }
    static BOOL WINAPI delete_object(HGDIOBJ object) {
        // Records whatever is passed in, region or not, and whether or not the deletion then
        // succeeds.
        count->deleted.insert(object);
        return reinterpret_cast<decltype(&DeleteObject)>(count->delete_.original())(object);
    }

    static inline RegionCount* count = nullptr;
    host::PluginImportPatch round_, rect_, delete_;
};

// Whether two regions cover the same pixels (their banding may differ).
bool same_region(HRGN a, HRGN b) {
    // CombineRgn writes into an existing region, so an empty one is created for it first.
    HRGN difference = CreateRectRgn(0, 0, 0, 0);
    const int kind = CombineRgn(difference, a, b, RGN_XOR);
    DeleteObject(difference);
    // The exclusive or leaves exactly the pixels that belong to one region and not the other. A
    // failed call returns ERROR, which differs from NULLREGION and therefore counts as not the
    // same.
    return kind == NULLREGION;
}

TEST_P(ObjectCommands, BtnoutClipsToItsOwnSizeAndSetsTheExtendedStyle) {
    window_.set_object_size(100, 24);
    HWND button = add_button();
    HWND input = add_input();
    window_.set_position(200, 100);
    // The record now says 150x40 while the first two controls are 100x24. A clip taken from the
    // record instead of the control would have the wrong size.
    window_.set_object_size(150, 40);
    HWND trackbar = make_trackbar(window_, 65);
    // The button comes twice, so its rectangular region must be replaced by the rounded one. The
    // expected regions belong to the table and are deleted inside the loop.
    const struct {
        HWND control;
        int number, shape;
        HRGN expected;
    } cases[] = {
        {button, number_of(button), 1, CreateRectRgn(0, 0, 100, 24)},
        {button, number_of(button), 0, CreateRoundRectRgn(0, 0, 100, 24, 3, 3)},
        {input, number_of(input), 0, CreateRoundRectRgn(0, 0, 100, 24, 3, 3)},
        {trackbar, 65, 1, CreateRectRgn(0, 0, 150, 40)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "object " << c.number << ", shape " << c.shape);
        RegionCount regions;
        ASSERT_TRUE(regions.active());
        EXPECT_EQ(0, call("btnout", window_.record(), c.number, c.shape));
        // GetWindowRgn copies the window's region into one that already exists. It returns ERROR
        // when the window has none.
        HRGN clip = CreateRectRgn(0, 0, 0, 0);
        EXPECT_NE(ERROR, GetWindowRgn(c.control, clip)) << "the control has a window region";
        // EqualRgn answers first, and the pixel comparison is needed only where the two are built
        // from different bands.
        EXPECT_TRUE(EqualRgn(clip, c.expected) || same_region(clip, c.expected));
        DeleteObject(clip);
        DeleteObject(c.expected);
        // 0x0B asked for; the system keeps the topmost bit of a child to itself and adds the window
        // edge that goes with the modal frame.
        EXPECT_EQ(0x3u, ex_style_of(c.control) & ~static_cast<DWORD>(WS_EX_WINDOWEDGE | WS_EX_TOPMOST))
            << std::hex << "got 0x" << ex_style_of(c.control) << ": replaced, the input's client edge gone";
        // Once a window has accepted a region the system owns it, so the plugin must neither
        // delete it nor create a spare.
        EXPECT_EQ(1u, regions.created.size());
        EXPECT_TRUE(regions.deleted.empty()) << "the window owns its region";
    }
}

TEST_P(ObjectCommands, BtnoutRejectsOtherShapesAndNumbers) {
    HWND input = add_input();
    const DWORD ex_style = ex_style_of(input);
    const struct {
        int number, shape;
    } cases[] = {{0, 2}, {0, -1}, {0, 0x100}, {128, 0}, {-1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "object " << c.number << ", shape " << c.shape);
        RegionCount regions;
        EXPECT_EQ(-1, call("btnout", window_.record(), c.number, c.shape));
        HRGN clip = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(ERROR, GetWindowRgn(input, clip)) << "no region";
        DeleteObject(clip);
        EXPECT_EQ(ex_style, ex_style_of(input));
        EXPECT_TRUE(regions.created.empty());
    }
}

TEST_P(ObjectCommands, BtnoutOnADestroyedControlLeavesNoRegionBehind) {
    HWND button = add_button();
    // SetWindowRgn fails on a dead window and then does not take the region, which leaves the
    // plugin to delete it.
    DestroyWindow(button);  // its handle stays in the host's slot
    for (int shape : {0, 1}) {
        SCOPED_TRACE(shape);
        RegionCount regions;
        ASSERT_TRUE(regions.active());
        EXPECT_EQ(0, call("btnout", window_.record(), 0, shape));
        // Comparing the two sets also catches the deletion of some object the plugin did not
        // create here.
        EXPECT_EQ(regions.created, regions.deleted) << "a region no window took is deleted";
    }
}

// --- btntext ---

TEST_P(ObjectCommands, BtntextSetsTheTextNowAndTheFontWhenTheHostPumps) {
    HWND button = add_button("before");
    HFONT host_font = font_of(button);
    // The font field of the window record is what the command hands to the control. The button
    // still has the font it was created with, so the two differ.
    window_.fields().font = host::handle_param(font_);
    // Queue and update region are both emptied, so what is found after the call stems from it.
    host::pump_messages();
    UpdateWindow(button);

    EXPECT_EQ(0, call("btntext", window_.record(), address_param("after"), number_of(button)));
    EXPECT_EQ("after", text_of(button));
    EXPECT_EQ(host_font, font_of(button)) << "the font message is posted, not yet handled";
    EXPECT_TRUE(repaint_pending(button));
    host::pump_messages();
    EXPECT_EQ(font_, font_of(button)) << "the window's font once the host has pumped";
    EXPECT_EQ("after", text_of(button));

    // An empty string is a valid text and clears the caption, whereas a null text is rejected in
    // the next test.
    EXPECT_EQ(0, call("btntext", window_.record(), address_param(""), number_of(button)));
    EXPECT_EQ("", text_of(button));
}

TEST_P(ObjectCommands, BtntextRejectsNoTextAndOtherNumbers) {
    HWND button = add_button("kept");
    HFONT host_font = font_of(button);
    window_.fields().font = host::handle_param(font_);
    const struct {
        Param text;
        int number;
    } cases[] = {{0, 0}, {address_param("new"), 128}, {address_param("new"), -1}, {0, 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "text " << c.text << ", object " << c.number);
        EXPECT_EQ(-1, call("btntext", window_.record(), c.text, c.number));
        // The font would travel by posted message, so a wrongly sent one would show only after the
        // queue has run.
        host::pump_messages();
        EXPECT_EQ("kept", text_of(button));
        EXPECT_EQ(host_font, font_of(button)) << "no font message";
    }
}

// --- destroy ---

TEST_P(ObjectCommands, DestroyOneLeavesTheOthersAndItsStaleEntry) {
    HWND first = make_trackbar(window_, 64);
    HWND second = make_trackbar(window_, 65);
    EXPECT_EQ(0, call("destroy", 64));
    EXPECT_FALSE(IsWindow(first));
    EXPECT_TRUE(IsWindow(second));
    EXPECT_EQ(0, call("destroy", 64)) << "a stale entry still answers normally";
    // The old handle is not 0 but names no window any more, and the command still returns its
    // normal result.
    EXPECT_EQ(0, call("btnable", window_.record(), 64, 1));

    // The walk of destroy -1 stops only at an entry never filled: 64 still holds its old handle.
    EXPECT_EQ(0, call("destroy", -1));
    EXPECT_FALSE(IsWindow(second)) << "the walk went past the stale entry 64";
}

TEST_P(ObjectCommands, DestroyAllStopsAtTheFirstEntryNeverFilled) {
    HWND before_gap[] = {make_trackbar(window_, 64), make_trackbar(window_, 65)};
    // Ties the literal numbers around it to the gap: 64 and 65 lie before entry 66, and 67 lies
    // behind it. Filling 66 in any test would break this one.
    ASSERT_EQ(never_filled, 66);
    HWND behind_gap = make_trackbar(window_, 67);
    // The walk destroys 64 and 65, meets the empty entry 66 and ends there.
    EXPECT_EQ(0, call("destroy", -1));
    for (HWND trackbar : before_gap) EXPECT_FALSE(IsWindow(trackbar)) << "destroyed";
    EXPECT_TRUE(IsWindow(behind_gap)) << "the control behind the gap stays";
}

TEST_P(ObjectCommands, DestroyRejectsOtherNumbers) {
    HWND trackbar = make_trackbar(window_, 64);
    HWND button = add_button();
    // Number 0 is a live host object here, so it is refused because it is not the plugin's. -2
    // shows that only -1 among the negative numbers means all.
    for (int number : {0, 5, 63, 128, -2, 0x7FFFFFFF}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(-1, call("destroy", number));
        EXPECT_TRUE(IsWindow(trackbar));
        EXPECT_TRUE(IsWindow(button));
    }
}

// --- exmove, exojsize ---

TEST_P(ObjectCommands, ExmoveKeepsTheSize) {
    window_.set_object_size(90, 26);
    HWND button = add_button();
    HWND input = add_input();  // its window is larger than its client area by the edge
    // The record's object size now differs from the button's and the input's, so a move that took
    // the size from the record would be seen.
    window_.set_object_size(160, 30);
    HWND trackbar = make_trackbar(window_, 68);
    // Numbers 0 and 1 follow the order in which the objects were added. A negative x is a valid
    // place, partly outside the parent. The input moves twice because a size read from its client
    // area would shrink by the edge at every call.
    const struct {
        HWND control;
        int number, x, y, width, height;
    } cases[] = {
        {button, 0, 10, 20, 90, 26},   {button, 0, 0, 0, 90, 26},       {button, 0, -15, 300, 90, 26},
        {button, 0, 400, 7, 90, 26},   {trackbar, 68, 200, 150, 160, 30}, {trackbar, 68, 5, 5, 160, 30},
        {input, 1, 40, 60, 90, 26},    {input, 1, 41, 61, 90, 26},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "object " << c.number << " to (" << c.x << ", " << c.y << ")");
        EXPECT_EQ(0, call("exmove", window_.record(), c.number, c.x, c.y));
        EXPECT_TRUE(placed_at(c.control, c.x, c.y, c.width, c.height));
    }
    for (int number : {128, -1}) {
        EXPECT_EQ(-1, call("exmove", window_.record(), number, 50, 50)) << number;
        // These are the last places from the table above, so a rejected call must have moved
        // nothing.
        EXPECT_TRUE(placed_at(button, 400, 7, 90, 26));
        EXPECT_TRUE(placed_at(trackbar, 5, 5, 160, 30));
    }
}

TEST_P(ObjectCommands, ExojsizeGivesTheWindowSizeAtTheCurrentPosition) {
    HWND button = add_button();
    HWND input = add_input();  // its client area is smaller than its window by the edge
    HWND trackbar = make_trackbar(window_, 69);
    const struct {
        HWND control;
        int number, x, y, width, height;
    } cases[] = {
        {button, number_of(button), 30, 40, 50, 20},  {input, number_of(input), 100, 200, 120, 30},
        {input, number_of(input), 0, 0, 60, 22},      {trackbar, 69, 250, 60, 200, 40},
        {button, number_of(button), 300, 10, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "object " << c.number << ", " << c.width << "x" << c.height);
        // The command takes the new place from the record's current position, not from its
        // parameters.
        window_.set_position(c.x, c.y);
        EXPECT_EQ(0, call("exojsize", window_.record(), c.number, c.width, c.height));
        EXPECT_TRUE(placed_at(c.control, c.x, c.y, c.width, c.height));
        // Adding an object advances this position by the object's height; resizing one must leave
        // it alone.
        EXPECT_EQ(c.y, window_.fields().position_y) << "the current position is not moved";
    }
    // Away from the button's last place, so a call that went through by mistake would move it to
    // the corner.
    window_.set_position(0, 0);
    EXPECT_EQ(-1, call("exojsize", window_.record(), 128, 10, 10));
    EXPECT_TRUE(placed_at(button, 300, 10, 1, 1));
}

// --- exscset, inpswd ---

TEST_P(ObjectCommands, ExscsetShowsAndHidesTheVerticalScrollBar) {
    window_.set_object_size(150, 60);
    HWND input = add_input();
    RECT client{};
    GetClientRect(input, &client);
    // Measured before there is a bar, as the width that every step is compared with.
    const int full_width = client.right;
    const struct {
        int show, result;
        bool bar;
    } steps[] = {{1, 0, true}, {1, 0, true}, {2, -1, true}, {0, 0, false}, {-1, -1, false}, {1, 0, true}, {0, 0, false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.show);
        EXPECT_EQ(step.result, call("exscset", window_.record(), number_of(input), step.show));
        EXPECT_EQ(step.bar, (style_of(input) & WS_VSCROLL) != 0);
        GetClientRect(input, &client);
        EXPECT_EQ(full_width - (step.bar ? GetSystemMetrics(SM_CXVSCROLL) : 0), client.right)
            << "the bar takes its width from the client area";
    }
    make_trackbar(window_, 64);
    for (int number : {64, 128, -1}) EXPECT_EQ(-1, call("exscset", window_.record(), number, 1)) << number;
}

TEST_P(ObjectCommands, InpswdShowsTheInputAsAsterisks) {
    HWND plain = add_input("plain");
    HWND secret = add_input("secret");
    const DWORD style = style_of(secret);
    // If the bit were there from the start, the comparison below would prove nothing.
    ASSERT_EQ(0u, style & ES_PASSWORD);
    EXPECT_EQ(0, call("inpswd", window_.record(), number_of(secret)));
    EXPECT_EQ(style | ES_PASSWORD, style_of(secret))
        << std::hex << "expected 0x" << (style | ES_PASSWORD) << ", got 0x" << style_of(secret) << ": the bit added";
    EXPECT_EQ('*', SendMessageA(secret, EM_GETPASSWORDCHAR, 0, 0));
    EXPECT_EQ("secret", text_of(secret)) << "the text itself stays";
    // The other input keeps no password character, so the command reached just the one it was
    // given.
    EXPECT_EQ(0, SendMessageA(plain, EM_GETPASSWORDCHAR, 0, 0));

    // The same control now sits in slot 63 as well as in its own, so the last host number is tried
    // on a control known to be unmasked.
    window_.set_object(63, plain);
    EXPECT_EQ(0, call("inpswd", window_.record(), 63));
    EXPECT_EQ('*', SendMessageA(plain, EM_GETPASSWORDCHAR, 0, 0)) << "object 63";

    // A trackbar of kind 0 lacks the bit that ES_PASSWORD would add (its selection range).
    HWND trackbar = make_trackbar(window_, 64);
    for (int number : {64, 128, -1}) {
        EXPECT_EQ(-1, call("inpswd", window_.record(), number)) << number;
        EXPECT_EQ(0u, style_of(trackbar) & ES_PASSWORD) << "host objects only";
    }
}

// --- exobjsel: the keyboard focus ---

class ObjectFocus : public ObjectCommands {
protected:
    void SetUp() override {
        input_ = add_input();
        // The window has to be in front for the focus to behave as it does for a user. A failed
        // assertion in SetUp skips the test body.
        ASSERT_TRUE(host::bring_to_front(window_.hwnd()));
        window_.set_position(10, 200);
        first_ = make_trackbar(window_, 64);
        window_.set_position(10, 240);
        second_ = make_trackbar(window_, 65);
        window_.set_position(10, 280);
        // Entry 66 stays empty between this control and the first two, so a focus query that finds
        // it must look past a gap.
        seventieth_ = make_trackbar(window_, 70);
    }

    HWND input_ = nullptr, first_ = nullptr, second_ = nullptr, seventieth_ = nullptr;
};
// A derived fixture does not inherit the instantiation of its base, so its tests would not run
// without this line.
CISWWRA_ON_BOTH_RUNTIMES(ObjectFocus);

TEST_P(ObjectFocus, ExobjselSetsAndFindsThePluginControlWithTheFocus) {
    EXPECT_EQ(0, call("exobjsel", 0, 70));
    EXPECT_EQ(seventieth_, GetFocus());
    // The answer is the negated entry index, -(70 - 64) = -6. The search does not end at the empty
    // entry 66, unlike the walk of destroy -1.
    EXPECT_EQ(-6, call("exobjsel", 0, -1)) << "control 70 is entry 6";
    EXPECT_EQ(0, call("exobjsel", 0, 65));
    EXPECT_EQ(second_, GetFocus());
    EXPECT_EQ(-1, call("exobjsel", 0, -1)) << "entry 1: a value, not a rejection";
    EXPECT_EQ(0, call("exobjsel", 0, 64));
    // Entry 0 gives the same 0 as no match at all, so the result alone cannot tell the two apart.
    EXPECT_EQ(0, call("exobjsel", 0, -1)) << "entry 0";
    EXPECT_EQ(first_, GetFocus()) << "the query leaves the focus alone";
}

TEST_P(ObjectFocus, ExobjselQueryAnswers0WhenNoPluginControlHasTheFocus) {
    // GetFocus returns null when nothing has the focus, which equals the handle in an empty entry.
    // Without a check for that, the last case would match entry 2 and answer -2.
    ASSERT_EQ(never_filled, 66);
    const struct {
        const char* what;
        HWND focus;
    } cases[] = {{"a host object", input_}, {"the host window", window_.hwnd()}, {"no window", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetFocus(c.focus);
        // Makes sure the focus really moved, since the query answers 0 only because of where it
        // now is.
        ASSERT_EQ(c.focus, GetFocus());
        EXPECT_EQ(0, call("exobjsel", 0, -1)) << "no focus matches no entry, not even one never filled";
        EXPECT_EQ(c.focus, GetFocus());
    }
}

TEST_P(ObjectFocus, ExobjselLeavesTheFocusForEmptyEntriesAndRejectedNumbers) {
    SetFocus(input_);
    const struct {
        int number, result;
    } cases[] = {{never_filled, 0}, {63, -1}, {0, -1}, {128, -1}, {-2, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(c.result, call("exobjsel", 0, c.number));
        EXPECT_EQ(input_, GetFocus()) << "the focus stays where it was";
    }
}

// --- exfree: dragged through the system's move loop ---

TEST_P(ObjectCommands, ExfreeRejectsPluginNumbers) {
    // A live trackbar at 64, so the refusal comes from the number. The call must also return at
    // once instead of waiting for a mouse release.
    make_trackbar(window_, 64);
    for (int number : {64, 128, -1}) EXPECT_EQ(-1, call("exfree", window_.record(), number)) << number;
}

POINT centre_of(HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    // In screen coordinates, which the synthesised mouse works with.
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

TEST(ObjectDrag, ExfreeMovesTheObjectWithTheMouseUntilTheButtonIsReleased) {
    host::StandInWindow window({.width = 400, .height = 300});
    window.set_position(50, 60);
    window.set_object_size(100, 30);
    // Lands at (50, 60) and pushes the position down by its height of 30, so the button to drag
    // starts at (50, 90).
    window.add_button("zero");
    const int number = window.add_button("drag me");
    HWND button = window.object(number);
    ASSERT_TRUE(host::bring_to_front(window.hwnd()));

    const POINT start = centre_of(button);
    // The pointer is moved and the message handled before the press, so the press falls on the
    // button.
    host::synthesise_mouse(start);
    host::pump_for(50);
    host::synthesise_mouse(start, {MOUSEEVENTF_LEFTDOWN});
    host::pump_for(50);
    // A pressed button captures the mouse. The command has to undo this before the system's move
    // loop can take over, and the check inside the loop relies on it.
    ASSERT_EQ(button, GetCapture()) << "the button took the mouse as it was pressed";
    ASSERT_NE(0, SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED) << "and shows itself pressed";

    // Inside the move loop: two moves, then the release.
    const POINT path[] = {{start.x + 30, start.y + 10}, {start.x + 70, start.y + 40}};
    int step = 0;
    LRESULT state_while_dragged = 0;
    // The command blocks in the move loop, so the mouse is driven from this callback. It runs
    // three times: the first two calls move to the points of the path and return false, and the
    // third releases the button and returns true.
    host::ModalHand hand([&] {
        // Read on the first call, before the mouse has moved.
        if (step == 0) state_while_dragged = SendMessageA(button, BM_GETSTATE, 0, 0);
        if (step < 2) {
            host::synthesise_mouse(path[step++]);
            return false;
        }
        // Released where the last move ended, so the release adds no distance of its own.
        host::synthesise_mouse(path[1], {MOUSEEVENTF_LEFTUP});
        return true;
    });
    EXPECT_EQ(0, call("exfree", window.record(), number));
    EXPECT_TRUE(hand.done()) << "exfree returned before the button was released";
    EXPECT_EQ(0, state_while_dragged & BST_PUSHED) << "the button let go of the mouse before the drag: not pressed";
    // If the loop was left early the button is still down, so it is released here to keep later
    // tests and the desktop from inheriting it.
    if (!hand.done()) host::synthesise_mouse(path[1], {MOUSEEVENTF_LEFTUP});
    host::pump_for(50);

    // The start (50, 90) plus the whole mouse path of (70, 40) gives (120, 130), with the size
    // unchanged.
    EXPECT_TRUE(placed_at(button, 50 + 70, 90 + 40, 100, 30)) << "moved with the mouse";
    EXPECT_TRUE(placed_at(window.object(0), 50, 60, 100, 30)) << "the other object stays";
    EXPECT_EQ(nullptr, GetCapture());
}

}  // namespace
