// Window commands read back from the real window: styles, system menu, position, size, show
// state, foreground. What reaches beyond the test (the machine-wide minimise chord, the system's
// foreground lock) is recorded through the plugin's imports.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "host/host_variable.h"
#include "host/host_window.h"
#include "host/import_patch.h"
#include "host/messages.h"
#include "host/plugin.h"
#include "host/regions.h"
#include "host/user.h"
#include "tests/both_runtimes.h"

namespace {

using host::call;
using host::handle_param;

// GetWindowLongA hands back a signed LONG. The cast to DWORD keeps the comparisons with the WS_
// masks unsigned, whatever the top bit is.
DWORD style_of(HWND window) { return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)); }
DWORD ex_style_of(HWND window) { return static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)); }

// The rectangle is in screen coordinates and starts out zeroed, so a failed GetWindowRect yields
// an empty rectangle instead of stale stack contents.
RECT window_rect(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}
// Frame and caption are included. The right and bottom edges are exclusive, so plain differences
// give the size: {210, 130, 360, 220} is 150 by 90.
SIZE outer_size(HWND window) {
    const RECT rect = window_rect(window);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// The state of a system-menu command: MF_GRAYED and the like, or -1 when the menu lacks it.
UINT system_menu_state(HWND window, UINT command) {
    // FALSE asks for the window's own copy of the system menu, the one a command may have altered.
    // TRUE would reset that menu to the default and wipe out the very change a test looks for.
    return GetMenuState(GetSystemMenu(window, FALSE), command, MF_BYCOMMAND);
}
// All bits are set in this value, MF_GRAYED among them, so a state has to be compared with it
// before single flags are tested.
constexpr UINT no_such_item = static_cast<UINT>(-1);

// ------------------------------------------------------------------------------------------------
// Frame styles and the system menu

TEST(FrameStyles, FormxRemovesTheCaptionBoxesOfTheMainWindow) {
    // Mode 1 keeps the minimise box; 5 and -1 stand for values outside 0 and 1, which act like
    // mode 0.
    const struct {
        int mode;
        DWORD removed;
    } cases[] = {{0, WS_MINIMIZEBOX | WS_MAXIMIZEBOX}, {1, WS_MAXIMIZEBOX}, {5, WS_MINIMIZEBOX | WS_MAXIMIZEBOX},
                 {-1, WS_MINIMIZEBOX | WS_MAXIMIZEBOX}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode);
        host::StandInWindow window;
        const DWORD before = style_of(window.hwnd());
        // Both boxes have to be there to begin with, otherwise their absence after the call would
        // prove nothing.
        ASSERT_EQ(WS_MINIMIZEBOX | WS_MAXIMIZEBOX, before & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
        EXPECT_EQ(0, call("formx", window.record(), c.mode));
        // The whole style word is compared: for mode 1 it must equal the old word with
        // WS_MAXIMIZEBOX cleared, and any other changed bit fails.
        EXPECT_EQ(before & ~c.removed, style_of(window.hwnd())) << "only the boxes go";
    }
    // A window with another number is refused with -1, and its style word must come through
    // untouched.
    host::StandInWindow other({.id = 2});
    const DWORD before = style_of(other.hwnd());
    EXPECT_EQ(-1, call("formx", other.record(), 0)) << "only the main window";
    EXPECT_EQ(before, style_of(other.hwnd()));
}

TEST(FrameStyles, FormunajGivesFurtherWindowsAFixedFrame) {
    for (const int id : {2, 5}) {
        SCOPED_TRACE(::testing::Message() << "window " << id);
        host::StandInWindow window({.id = id});
        EXPECT_EQ(0, call("formunaj", window.record()));
        // WS_CLIPSIBLINGS is masked out because Windows adds it to top-level windows by itself.
        // What is left must match exactly, so a remaining thick frame, minimise box or maximise
        // box would fail here.
        EXPECT_EQ(static_cast<DWORD>(WS_CAPTION | WS_SYSMENU | WS_VISIBLE), style_of(window.hwnd()) & ~WS_CLIPSIBLINGS)
            << "caption and system menu only, shown again";
        EXPECT_TRUE(IsWindowVisible(window.hwnd()));
        // The item must be gone from the menu, not merely greyed: a greyed item would still report
        // a state other than no_such_item.
        EXPECT_EQ(no_such_item, system_menu_state(window.hwnd(), SC_SIZE)) << "no size command";
        EXPECT_NE(no_such_item, system_menu_state(window.hwnd(), SC_MOVE)) << "the other commands stay";
        EXPECT_NE(no_such_item, system_menu_state(window.hwnd(), SC_CLOSE));
    }
    // Windows 0 and 1 are the refused side of the boundary: the answer is -1, and both the style
    // and the system menu stay as they were.
    for (const int id : {0, 1}) {
        SCOPED_TRACE(::testing::Message() << "window " << id);
        host::StandInWindow window({.id = id});
        const DWORD before = style_of(window.hwnd());
        EXPECT_EQ(-1, call("formunaj", window.record()));
        EXPECT_EQ(before, style_of(window.hwnd()));
        EXPECT_NE(no_such_item, system_menu_state(window.hwnd(), SC_SIZE)) << "the size command stays";
    }
}

TEST(FrameStyles, FormclGreysAndEnablesTheCloseCommand) {
    host::StandInWindow window;
    // The steps run in order on one window, each starting from the state the last one left.
    // Greying and enabling alternate, so every later step has to change something. Mode 1 enables;
    // the other values used, 0, 7 and -1, grey.
    const struct {
        int mode;
        bool greyed;
    } steps[] = {{0, true}, {1, false}, {7, true}, {1, false}, {-1, true}, {1, false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(::testing::Message() << "mode " << step.mode);
        EXPECT_EQ(0, call("formcl", window.record(), step.mode));
        const UINT state = system_menu_state(window.hwnd(), SC_CLOSE);
        // A missing item has to stop the test here, because the all-ones value would pass the
        // MF_GRAYED test below as if the command were greyed.
        ASSERT_NE(no_such_item, state);
        EXPECT_EQ(step.greyed, (state & MF_GRAYED) != 0) << "menu state " << state;
    }
}

// ------------------------------------------------------------------------------------------------
// wsexwin

// Windows manage these style bits themselves (shown, minimised, maximised, disabled, and the
// edge that goes with a caption), so they are left out where a replaced word is compared.
constexpr DWORD state_bits = WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE | WS_DISABLED | WS_CLIPSIBLINGS;

// Each frame type overwrites one whole word, either the style or the extended style, and must
// leave the other as it was. Show mode 0 and enable mode 0 are passed throughout, so that the
// differences come from the frame type.
TEST(Wsexwin, EachFrameTypeReplacesItsStyleWord) {
    const struct {
        int type;
        int index;
        // The complete new word, not bits to be added. For type 0, taking state_bits out of
        // 0x14CF0000 leaves 0x00CF0000, and that is what the comparison below asks for.
        DWORD value;
    } cases[] = {
        {0, GWL_STYLE, 0x14CF0000}, {1, GWL_EXSTYLE, WS_EX_CLIENTEDGE}, {2, GWL_EXSTYLE, WS_EX_TOOLWINDOW},
        {3, GWL_EXSTYLE, WS_EX_ACCEPTFILES}, {4, GWL_STYLE, WS_THICKFRAME}, {5, GWL_STYLE, WS_CAPTION | WS_THICKFRAME},
        {6, GWL_STYLE, WS_CAPTION},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "frame type " << c.type);
        host::StandInWindow window({.width = 200, .height = 150});
        // Both words are read before the call, since the one that is not replaced is checked
        // against its old value.
        const DWORD style = style_of(window.hwnd()), ex_style = ex_style_of(window.hwnd());
        // The handle is narrowed to 32 bits before it is negated, to match the 32-bit answer of a
        // plugin command.
        EXPECT_EQ(-static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(window.hwnd())),
                  call("wsexwin", window.record(), c.type, 0, 0))
            << "the negated window handle";
        if (c.index == GWL_STYLE) {
            EXPECT_EQ(c.value & ~state_bits, style_of(window.hwnd()) & ~state_bits);
            // WS_EX_WINDOWEDGE is ignored on both sides: Windows sets or clears it according to
            // the frame style, so it may change although the command wrote only the style word.
            EXPECT_EQ(ex_style & ~WS_EX_WINDOWEDGE, ex_style_of(window.hwnd()) & ~WS_EX_WINDOWEDGE);
        } else {
            EXPECT_EQ(c.value, ex_style_of(window.hwnd()) & ~WS_EX_WINDOWEDGE);
            // Compared without a mask, so the visible and enabled state has to survive a change of
            // the extended style too.
            EXPECT_EQ(style, style_of(window.hwnd()));
        }
        const SIZE size = outer_size(window.hwnd());
        EXPECT_EQ(200, size.cx) << "the outer size is the client size it had";
        EXPECT_EQ(150, size.cy);
    }
}

TEST(Wsexwin, EachShowModeShowsTheWindowItsWay) {
    // Mode 1 maximises, 2 and 5 minimise, 7 hides, and 0, 3, 4 and 6 show the window at its normal
    // size. A minimised window still counts as visible, since IsWindowVisible looks at WS_VISIBLE
    // alone.
    const struct {
        int mode;
        bool visible, maximised, minimised;
    } cases[] = {
        {0, true, false, false}, {1, true, true, false},  {2, true, false, true},  {3, true, false, false},
        {4, true, false, false}, {5, true, false, true},  {6, true, false, false}, {7, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "show mode " << c.mode);
        host::StandInWindow window({.width = 200, .height = 150});
        call("wsexwin", window.record(), 5, c.mode, 0);
        EXPECT_EQ(c.visible, IsWindowVisible(window.hwnd()) != FALSE);
        EXPECT_EQ(c.maximised, IsZoomed(window.hwnd()) != FALSE);
        EXPECT_EQ(c.minimised, IsIconic(window.hwnd()) != FALSE);
        // Windows picks the rectangle of a maximised or minimised window, so the size is checked
        // for the rest, including the hidden window of mode 7.
        if (!c.maximised && !c.minimised) {
            const SIZE size = outer_size(window.hwnd());
            EXPECT_EQ(200, size.cx) << "the outer size is the client size it had";
            EXPECT_EQ(150, size.cy);
        }
    }
}

// Enable mode 1 disables; the other values tried, even 9 and -1, enable. An out-of-range enable
// mode is thus accepted, unlike an out-of-range frame type or show mode.
TEST(Wsexwin, EnableModeOneDisablesAllOthersEnable) {
    const struct {
        int mode;
        bool enabled;
    } cases[] = {{0, true}, {1, false}, {2, true}, {3, true}, {4, true}, {9, true}, {-1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "enable mode " << c.mode);
        host::StandInWindow window;
        // The window starts in the opposite state, so the call has to switch it: for mode 1 it
        // begins enabled, for mode 9 disabled. A command that did nothing would fail in every row.
        EnableWindow(window.hwnd(), c.enabled ? FALSE : TRUE);
        call("wsexwin", window.record(), 6, 0, c.mode);
        EXPECT_EQ(c.enabled, IsWindowEnabled(window.hwnd()) != FALSE);
    }
    host::StandInWindow window;
    EnableWindow(window.hwnd(), FALSE);
    // Frame type 0, show mode 7 and enable mode 9 together: the hiding must win over the visible
    // bit of the style word, and the disabled window must come back enabled.
    call("wsexwin", window.record(), 0, 7, 9);
    EXPECT_TRUE(IsWindowEnabled(window.hwnd())) << "enable mode 9 counts as 0";
    EXPECT_FALSE(IsWindowVisible(window.hwnd())) << "show mode 7 hides, although the new style says visible";
}

TEST(Wsexwin, RejectedCallsLeaveTheWindowVisibleAndUnchanged) {
    // The first four rows have a frame type or show mode just outside 0 to 6 and 0 to 7. The last
    // two carry values accepted in the tests above, so the window number alone causes the refusal.
    const struct {
        int id, type, mode;
    } cases[] = {{0, 7, 0}, {0, -1, 0}, {0, 0, 8}, {0, 0, -1}, {3, 0, 0}, {1, 2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "window " << c.id << ", frame type " << c.type << ", show mode " << c.mode);
        host::StandInWindow window({.id = c.id});
        const DWORD style = style_of(window.hwnd()), ex_style = ex_style_of(window.hwnd());
        const RECT rect = window_rect(window.hwnd());
        // Enable mode 1 would disable the window if the command went ahead. Passing it here lets
        // the IsWindowEnabled check catch a call that is refused only after part of it was carried
        // out.
        EXPECT_EQ(-1, call("wsexwin", window.record(), c.type, c.mode, 1));
        EXPECT_TRUE(IsWindowVisible(window.hwnd()));
        EXPECT_TRUE(IsWindowEnabled(window.hwnd()));
        EXPECT_EQ(style, style_of(window.hwnd()));
        EXPECT_EQ(ex_style, ex_style_of(window.hwnd()));
        EXPECT_EQ(rect, window_rect(window.hwnd()));
    }
}

// ------------------------------------------------------------------------------------------------
// exhinfo

TEST(Exhinfo, EveryTypeHandsBackItsFieldOfTheRecord) {
    // Indexed by the type argument, 0 to 28, and giving the byte offset of the field in the
    // record. The last entry steps back to 52, the window handle. Type 23 starts at 420, where the
    // list of 64 object modes begins: 420 + 64 * 4 = 676, the offset of type 24.
    const int offsets[] = {0,   4,   8,   12,  60,  64,  72,  80,  84,  88,  92,  96,  100, 104, 108,
                           112, 116, 120, 124, 128, 132, 136, 140, 420, 676, 680, 684, 688, 52};
    for (const host::Runtime runtime : host::both_runtimes) {
        SCOPED_TRACE(host::runtime_name(runtime));
        const bool hsp3 = runtime == host::Runtime::hsp3;
        // Number, width, height and position all differ, so two swapped fields show up as a wrong
        // number further down.
        host::StandInWindow window({.id = 3, .width = 120, .height = 90, .runtime = runtime});
        window.add_button("zero");
        window.set_position(17, 23);
        // A raw view of the live record: what is written through fields() afterwards is seen by
        // the loop as well.
        const auto* record = reinterpret_cast<const unsigned char*>(&window.fields());
        // Gives type 23 a known value to find under HSP 2, where 0x31 comes back as -49. Under HSP
        // 3 the expected value is taken from the object list instead.
        window.fields().object_modes[0] = 0x31;
        for (int type = 0; type <= 28; ++type) {
            std::int32_t field;
            // Copied bytewise, so the field can be read at any offset without breaking the
            // alignment or aliasing rules.
            std::memcpy(&field, record + offsets[type], sizeof field);
            // HSP 3's record: the same head; the mode of object 0 from its list; nothing past its end.
            if (hsp3 && type == 23) field = host::hsp3_button_mode;
            // Types 24 to 27 are the offsets 676 to 688, which HSP 3's record does not have; the
            // answer there is 0.
            if (hsp3 && type >= 24 && type <= 27) field = 0;
            SCOPED_TRACE(::testing::Message() << "type " << type << ", offset " << offsets[type] << ", field " << field);
            // The answer is the negated field, so a field holding 1 gives -1, the same number as a
            // refusal.
            EXPECT_EQ(-field, call("exhinfo", window.record(), type, 0));
        }
        // The fields the host fills, by their meaning.
        EXPECT_EQ(-120, call("exhinfo", window.record(), 1));
        EXPECT_EQ(-90, call("exhinfo", window.record(), 2));
        EXPECT_EQ(-3, call("exhinfo", window.record(), 6));
        EXPECT_EQ(-17, call("exhinfo", window.record(), 14));
        EXPECT_EQ(-23, call("exhinfo", window.record(), 15));
        // The host fills such a field with a value derived from its byte offset: type 4 lies at 60
        // and type 27 at 688. A read from a neighbouring offset therefore gives a different
        // number.
        EXPECT_EQ(-host::pass_through_value(60), call("exhinfo", window.record(), 4));
        EXPECT_EQ(hsp3 ? 0 : -host::pass_through_value(688), call("exhinfo", window.record(), 27));
        EXPECT_EQ(-static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(window.hwnd())),
                  call("exhinfo", window.record(), 28));
    }
}

TEST(Exhinfo, ObjectWordsAndTypesOutOfRange) {
    host::StandInWindow window({.palette = true});
    // Each slot holds its own number, so the answer tells which slot was read: index 63 must give
    // -1063.
    for (int n = 0; n < 64; ++n) window.fields().object_modes[n] = 1000 + n;
    // An index outside 0 to 63 is not refused but falls back to slot 0, hence -1000 for 64, -1 and
    // 1 << 20. Types 29 and -1 lie outside the range and give -1.
    const struct {
        int type, index, result;
    } cases[] = {
        {23, 0, -1000}, {23, 1, -1001}, {23, 63, -1063}, {23, 64, -1000}, {23, -1, -1000}, {23, 1 << 20, -1000},
        {29, 0, -1},    {-1, 0, -1},    {3, 0, -1},       // palette mode 1, the same value as a rejection
        {14, 0, 0},                                        // position x 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << ", index " << c.index);
        EXPECT_EQ(c.result, call("exhinfo", window.record(), c.type, c.index));
    }
    // HSP 3: the mode of each object in its list, 0 for a deleted one or a number past the list.
    host::StandInWindow hsp3({.palette = true, .runtime = host::Runtime::hsp3});
    // The objects get the numbers 0, 1 and 2 in the order they are added. Deleting number 2
    // afterwards leaves a deleted entry to ask for.
    hsp3.add_button("zero");
    hsp3.add_input("one");
    hsp3.add_button("two");
    hsp3.delete_object(2);
    // Two limits apply. Index 3 or 63 is a valid slot number but past the three objects, which
    // gives 0. Index 64 exceeds the 64 slots and falls back to object 0, so the button's mode
    // comes back.
    const struct {
        int type, index, result;
    } hsp3_cases[] = {
        {23, 0, -host::hsp3_button_mode}, {23, 1, -host::hsp3_input_mode}, {23, 2, 0}, {23, 3, 0}, {23, 63, 0},
        {23, 64, -host::hsp3_button_mode}, {29, 0, -1}, {3, 0, -1}, {24, 0, 0}, {26, 0, 0},
    };
    for (const auto& c : hsp3_cases) {
        SCOPED_TRACE(::testing::Message() << "HSP 3, type " << c.type << ", index " << c.index);
        EXPECT_EQ(c.result, call("exhinfo", hsp3.record(), c.type, c.index));
    }
}

// ------------------------------------------------------------------------------------------------
// Minimising, restoring, maximising, moving

std::vector<std::vector<BYTE>> key_events;  // virtual key and flags of each call

// Stands in for keybd_event and so must match its signature and calling convention. A plain
// function has no test object to write to, hence the list at namespace scope. Flags are narrowed
// to a byte, which KEYEVENTF_KEYUP fits into.
void WINAPI record_keybd_event(BYTE key, BYTE scan, DWORD flags, ULONG_PTR extra) {
    key_events.push_back({key, scan, static_cast<BYTE>(flags), static_cast<BYTE>(extra)});
}

// Members are built in order and destroyed in reverse, so the recorder is in place before the
// window exists and stays until after it is gone.
class WindowState : public ::testing::Test {
protected:
    void SetUp() override {
        // The list outlives the single test, so keys recorded by an earlier one have to be
        // dropped.
        key_events.clear();
        // A fatal failure in SetUp keeps the test body from running. Without the patch in place,
        // wsicon with mode 1 would send real keys.
        ASSERT_TRUE(keys_.active()) << "the plugin imports keybd_event";
    }
    // The minimise-all chord would reach every window of the machine: recorded, never sent.
    host::PluginImportPatch keys_{"user32.dll", "keybd_event", reinterpret_cast<const void*>(record_keybd_event)};
    host::StandInWindow window_{{.width = 200, .height = 150}};
};

TEST_F(WindowState, MinimiseRestoreAndTheirQueries) {
    // wsicinf answers 0 for a window that is not minimised and -1 for one that is; the sequence
    // asks before minimising, while minimised and after restoring.
    EXPECT_EQ(0, call("wsicinf", window_.record()));
    EXPECT_EQ(0, call("wsicon", window_.record(), 0));
    EXPECT_TRUE(IsIconic(window_.hwnd()));
    EXPECT_TRUE(IsWindow(window_.hwnd())) << "minimised, not destroyed";
    EXPECT_EQ(-1, call("wsicinf", window_.record()));
    EXPECT_EQ(0, call("wsopicon", window_.record()));
    EXPECT_FALSE(IsIconic(window_.hwnd()));
    EXPECT_EQ(0, call("wsicinf", window_.record()));
    for (const int mode : {2, -1}) {
        SCOPED_TRACE(::testing::Message() << "mode " << mode << " counts as 0");
        EXPECT_EQ(0, call("wsicon", window_.record(), mode));
        EXPECT_TRUE(IsIconic(window_.hwnd()));
        // Restored through the system, so that the next mode also starts with a window that is not
        // minimised.
        OpenIcon(window_.hwnd());
    }
    EXPECT_TRUE(key_events.empty()) << "mode 0 sends no keys";
}

TEST_F(WindowState, WsiconOnAWindowTheSystemWillNotMinimiseIsRefused) {
    // A child window is never minimised on its own.
    window_.set_position(10, 10);
    // add_button returns the object's number, and object() turns that into the window handle.
    const HWND button = window_.object(window_.add_button("Child"));
    // The record now names the button, so the command is aimed at a child window while the parent
    // stays available for the last check.
    window_.fields().window = host::handle_param(button);
    EXPECT_EQ(-1, call("wsicon", window_.record(), 0));
    EXPECT_FALSE(IsIconic(button));
    EXPECT_FALSE(IsIconic(window_.hwnd()));
}

TEST_F(WindowState, WsiconModeOneSendsTheMinimiseAllChord) {
    EXPECT_EQ(0, call("wsicon", window_.record(), 1));
    // Each row is virtual key, scan code, flags and extra information, as the recorder stores
    // them. The order of the rows counts as well, because the whole lists are compared.
    const std::vector<std::vector<BYTE>> expected = {
        {VK_LWIN, 0, 0, 0}, {'M', 0, 0, 0}, {VK_LWIN, 0, KEYEVENTF_KEYUP, 0}, {'M', 0, KEYEVENTF_KEYUP, 0}};
    EXPECT_EQ(expected, key_events) << "Windows key down, M down, Windows key up, M up";
    EXPECT_FALSE(IsIconic(window_.hwnd())) << "nothing else done to the window";
}

TEST_F(WindowState, WszoomShowsTheWindowAndTellsWhetherItIsMaximised) {
    EXPECT_EQ(0, call("wszoom", window_.record()));
    ShowWindow(window_.hwnd(), SW_MAXIMIZE);
    EXPECT_EQ(-1, call("wszoom", window_.record()));
    // Hiding a maximised window does not clear its maximised state, so it is restored first and
    // then hidden again. wszoom thus meets a normal, hidden window and has to show it and answer
    // 0.
    ShowWindow(window_.hwnd(), SW_HIDE);
    ShowWindow(window_.hwnd(), SW_RESTORE);
    ShowWindow(window_.hwnd(), SW_HIDE);
    EXPECT_EQ(0, call("wszoom", window_.record()));
    EXPECT_TRUE(IsWindowVisible(window_.hwnd())) << "a hidden window is shown";
}

TEST_F(WindowState, WsmoveMovesToThePointWithTheRecordedSize) {
    // The recorded size deliberately differs from the real 200 by 150, so the result shows which
    // one is used: 210 + 150 = 360 and 130 + 90 = 220.
    window_.fields().window_width = 150;
    window_.fields().window_height = 90;
    EXPECT_EQ(0, call("wsmove", window_.record(), 210, 130));
    EXPECT_EQ((RECT{210, 130, 360, 220}), window_rect(window_.hwnd()));
    // A negative coordinate is a valid target left of the primary screen's origin, not an error.
    EXPECT_EQ(0, call("wsmove", window_.record(), -20, 5));
    EXPECT_EQ(-20, window_rect(window_.hwnd()).left);
}

// ------------------------------------------------------------------------------------------------
// formdrag: the waits and checks (the move loop itself is below, with real input)

struct Waits {
    // Points into the data of the variable under test, so it is valid just as long as that
    // variable lives and has to be set again for each case.
    std::int32_t* state = nullptr;
    std::vector<std::int32_t> after_wait;  // the variable's value after each wait
    // The length in milliseconds of every wait so far. Its size also tells the replacement for
    // Sleep which wait it is serving.
    std::vector<DWORD> waited;
} waits;

// Replaces Sleep and returns at once, having changed the variable as a script might do during the
// wait. With after_wait {256, 0} the first call stores 256 and logs 100, the second stores 0 and
// logs 20. Once the list is used up the value stays.
void WINAPI change_state_while_waiting(DWORD milliseconds) {
    const std::size_t wait = waits.waited.size();
    if (wait < waits.after_wait.size()) *waits.state = waits.after_wait[wait];
    waits.waited.push_back(milliseconds);
}

TEST(FormDrag, TheVariableMustHold256AfterEachWait) {
    host::StandInWindow window;
    const RECT before = window_rect(window.hwnd());
    // Local to this test: the next one needs the real Sleep, because it measures time.
    host::PluginImportPatch sleep("kernel32.dll", "Sleep", reinterpret_cast<const void*>(change_state_while_waiting));
    ASSERT_TRUE(sleep.active());
    // The expected waits show how far the command got: {100} means it gave up after the first
    // check, {100, 20} after the second. In the third row the variable starts at 0 and still
    // passes the first check, because it holds 256 by then.
    const struct {
        std::int32_t before;
        std::vector<std::int32_t> after_wait;
        std::vector<DWORD> waited;
    } cases[] = {
        {256, {1}, {100}},        // let go during the first wait
        {256, {256, 0}, {100, 20}},  // let go during the second
        {0, {256, 0}, {100, 20}},    // only the values after the waits count
        {1, {1}, {100}},
    };
    for (const auto& [runtime, c] : both_runtimes::each_on_both_runtimes(cases)) {
        SCOPED_TRACE(::testing::Message() << host::runtime_name(runtime) << ", before " << c.before
                                          << ", after the first wait " << c.after_wait[0]);
        auto variable = host::GuardedVariable::integers({c.before}, runtime);
        // Assigning the whole structure also empties the log of waits, so the index in the
        // replacement starts at 0 again for each case.
        waits = {variable.ints().data(), c.after_wait, {}};
        EXPECT_EQ(-1, call("formdrag", variable.record(), handle_param(window.hwnd())));
        EXPECT_EQ(c.waited, waits.waited);
        EXPECT_EQ(host::integer_type, variable.type()) << "read, never written";
        // No case holds 256 through both waits, so the move must not begin and the window stays
        // where it was.
        EXPECT_EQ(before, window_rect(window.hwnd())) << "not moved";
    }
}

// Runs with the real Sleep, so the first wait truly passes. The variable must still hold its 1
// afterwards.
TEST(FormDrag, AVariableNotHolding256IsRefusedAfterAbout100Milliseconds) {
    host::StandInWindow window;
    auto variable = host::GuardedVariable::integers({1});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(-1, call("formdrag", variable.record(), handle_param(window.hwnd())));
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // The limit is 90, not 100, because Sleep may end slightly early against the steady clock.
    EXPECT_GE(waited.count(), 90) << "the first wait";
    EXPECT_EQ(1, variable.ints()[0]);
}

// Serial: the move loop follows the real mouse until its button comes up.
TEST(FormDragLoop, TheWindowFollowsTheMouseUntilTheButtonIsReleased) {
    host::StandInWindow window({.width = 200, .height = 150, .x = 100, .y = 100});
    ASSERT_TRUE(host::bring_to_front(window.hwnd()));
    const RECT before = window_rect(window.hwnd());
    // The screen point where the window is held. Later mouse positions are given relative to it.
    const POINT grip{before.left + 100, before.top + 80};
    // SetCursorPos places the pointer in absolute coordinates; mouse_event then adds the button or
    // move event with zero offsets, so it happens right at that place.
    const auto mouse = [](POINT at, DWORD flags) {
        SetCursorPos(at.x, at.y);
        mouse_event(flags, 0, 0, 0, 0);
    };
    mouse(grip, MOUSEEVENTF_LEFTDOWN);
    host::pump_for(50);
    // GetKeyState follows the input messages this thread has taken from its queue, which is why
    // the messages are pumped first. The high bit means pressed.
    ASSERT_TRUE(GetKeyState(VK_LBUTTON) & 0x8000) << "the button is down for the loop";

    int step = 0;
    // formdrag does not return while the move loop runs, so the input has to come from this helper
    // meanwhile. Step 1 drags the pointer by 60 and 40 pixels and step 2 releases the button,
    // which ends the loop; returning true says that no more steps follow.
    host::ModalHand hand([&] {
        ++step;
        if (step == 1) mouse({grip.x + 60, grip.y + 40}, MOUSEEVENTF_MOVE);
        if (step == 2) mouse({grip.x + 60, grip.y + 40}, MOUSEEVENTF_LEFTUP);
        return step >= 2;
    });
    // Holds 256 from start to end, so both checks after the waits pass and the command goes on to
    // the move loop.
    auto variable = host::GuardedVariable::integers({256});
    EXPECT_EQ(0, call("formdrag", variable.record(), handle_param(window.hwnd())));
    EXPECT_TRUE(hand.done()) << "the loop ran until the button came up";
    const RECT after = window_rect(window.hwnd());
    // Both coordinates must have changed, but the test does not insist on exactly the 60 and 40
    // pixels of the pointer.
    EXPECT_NE(before.left, after.left) << "moved from " << before << " to " << after;
    EXPECT_NE(before.top, after.top);
    EXPECT_EQ(before.right - before.left, after.right - after.left) << "the size stays";
    EXPECT_EQ(before.bottom - before.top, after.bottom - after.top);
}

// ------------------------------------------------------------------------------------------------
// Foreground, enabling, titles (serial: the foreground)

struct SystemCall {
    // One entry type serves both patched functions, so that a single list keeps the order between
    // them. For SetForegroundWindow the value holds the window handle, and action and win_ini are
    // 0.
    std::string what;
    UINT action;
    std::uintptr_t value;  // pvParam
    UINT win_ini;
};
std::vector<SystemCall> system_calls;
// When set, the recorder makes the reading of the lock time-out fail. SetUp clears it, so it does
// not carry over to the next test.
bool refuse_lock_reading = false;
// The functions the plugin would have called, taken from the patches in SetUp. They are null until
// then, so the recorders must not run earlier.
const void* real_parameters_info = nullptr;
const void* real_set_foreground = nullptr;

// Logs first and then forwards to the real function, so a refused reading appears in the list too.
// The refusal returns without writing to the caller's buffer.
BOOL WINAPI record_parameters_info(UINT action, UINT ui, PVOID pv, UINT win_ini) {
    system_calls.push_back({"SystemParametersInfoA", action, reinterpret_cast<std::uintptr_t>(pv), win_ini});
    if (refuse_lock_reading && action == SPI_GETFOREGROUNDLOCKTIMEOUT) return FALSE;
    return reinterpret_cast<decltype(&SystemParametersInfoA)>(real_parameters_info)(action, ui, pv, win_ini);
}

// Logged and passed on: the window really does come to the front, which the tests check
// separately.
BOOL WINAPI record_set_foreground(HWND window) {
    system_calls.push_back({"SetForegroundWindow", 0, reinterpret_cast<std::uintptr_t>(window), 0});
    return reinterpret_cast<decltype(&SetForegroundWindow)>(real_set_foreground)(window);
}

// The test's own call is not routed through the plugin's imports, so it adds nothing to
// system_calls and does not upset the expected counts.
DWORD lock_timeout() {
    DWORD timeout = 0;
    SystemParametersInfoA(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0);
    return timeout;
}

// Each test starts with an empty log and the other window in front, so that bringing the target
// forward is a real change. The patches are declared before the windows and so outlive them.
class Foreground : public ::testing::Test {
protected:
    void SetUp() override {
        system_calls.clear();
        refuse_lock_reading = false;
        // Both patches have to be in place before their originals are read, since the recorders
        // call through those pointers.
        ASSERT_TRUE(parameters_.active() && set_foreground_.active());
        real_parameters_info = parameters_.original();
        real_set_foreground = set_foreground_.original();
        ASSERT_TRUE(host::bring_to_front(other_.hwnd()));
    }

    // The lock lifted for the one switch and put back as it was, out of the user's profile.
    void expect_lock_lifted_around_switch_to(HWND target, DWORD timeout) {
        // The entries are indexed below, so a wrong count has to end this helper first. The
        // expected order is read, set to 0, switch, set back.
        ASSERT_EQ(4u, system_calls.size());
        EXPECT_EQ(static_cast<UINT>(SPI_GETFOREGROUNDLOCKTIMEOUT), system_calls[0].action);
        EXPECT_EQ(static_cast<UINT>(SPI_SETFOREGROUNDLOCKTIMEOUT), system_calls[1].action);
        // For this action the time-out travels in the pointer argument itself, not in memory it
        // points to, so the recorded value is the number of milliseconds.
        EXPECT_EQ(0u, system_calls[1].value) << "time-out 0 for the switch";
        EXPECT_EQ("SetForegroundWindow", system_calls[2].what);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(target), system_calls[2].value);
        EXPECT_EQ(static_cast<UINT>(SPI_SETFOREGROUNDLOCKTIMEOUT), system_calls[3].action);
        EXPECT_EQ(timeout, system_calls[3].value) << "the time-out read before";
        for (const SystemCall& c : system_calls) EXPECT_EQ(0u, c.win_ini) << c.what << ": nothing written or broadcast";
        // Asks the system as well, so that a logged call that failed would still be noticed.
        EXPECT_EQ(timeout, lock_timeout()) << "the time-out as it was";
    }

    host::PluginImportPatch parameters_{"user32.dll", "SystemParametersInfoA",
                                        reinterpret_cast<const void*>(record_parameters_info)};
    host::PluginImportPatch set_foreground_{"user32.dll", "SetForegroundWindow",
                                            reinterpret_cast<const void*>(record_set_foreground)};
    host::StandInWindow window_{{.width = 200, .height = 150, .x = 60, .title = "Target window"}};
    host::StandInWindow other_{{.width = 200, .height = 150, .x = 400, .title = "Other window"}};
};

TEST_F(Foreground, ActiveBringsTheWindowToTheFrontForModeZeroAndOthers) {
    // 7 and -3 act like mode 0. Modes 1 and 2 have a meaning of their own, shown in the next test.
    for (const int mode : {0, 7, -3}) {
        SCOPED_TRACE(::testing::Message() << "mode " << mode);
        // The round before left the target in front. The other window has to take over again, or
        // this round would have nothing to switch.
        ASSERT_TRUE(host::bring_to_front(other_.hwnd()));
        system_calls.clear();
        const DWORD timeout = lock_timeout();
        EXPECT_EQ(0, call("active", window_.record(), mode));
        // The switch may take effect only once messages are handled, so the test pumps them until
        // it is seen or the helper gives up.
        EXPECT_TRUE(host::pump_until([&] { return GetForegroundWindow() == window_.hwnd(); }))
            << "the window is in front";
        expect_lock_lifted_around_switch_to(window_.hwnd(), timeout);
    }
}

TEST_F(Foreground, ActiveEnablesAndDisables) {
    // Disabling comes first, because the window starts enabled and each call should have something
    // to change.
    EXPECT_EQ(0, call("active", window_.record(), 2));
    EXPECT_FALSE(IsWindowEnabled(window_.hwnd()));
    EXPECT_EQ(0, call("active", window_.record(), 1));
    EXPECT_TRUE(IsWindowEnabled(window_.hwnd()));
    EXPECT_TRUE(system_calls.empty()) << "no foreground switch";
    EXPECT_EQ(other_.hwnd(), GetForegroundWindow());
}

TEST_F(Foreground, AnUnreadableLockIsLeftAlone) {
    refuse_lock_reading = true;
    EXPECT_EQ(0, call("active", window_.record(), 0));
    EXPECT_TRUE(host::pump_until([&] { return GetForegroundWindow() == window_.hwnd(); }));
    // With no time-out read there is no value to put back later, so neither of the two set calls
    // may appear.
    ASSERT_EQ(2u, system_calls.size()) << "the reading, then the switch alone";
    EXPECT_EQ(static_cast<UINT>(SPI_GETFOREGROUNDLOCKTIMEOUT), system_calls[0].action);
    EXPECT_EQ("SetForegroundWindow", system_calls[1].what);
}

TEST_F(Foreground, ActwinBringsTheWindowToTheFrontAndCopiesItsTitle) {
    const DWORD timeout = lock_timeout();
    // Room for the 13 bytes of "Target window" and the NUL. The integer type must be replaced by
    // the string type in the course of the call.
    auto title = host::GuardedVariable::integers({1, 2, 3, 4});  // 16 bytes, integers until now
    // The answer is the negated number of bytes copied, without the NUL.
    EXPECT_EQ(-13, call("actwin", title.record(), handle_param(window_.hwnd())));
    EXPECT_EQ(host::string_type, title.type());
    EXPECT_EQ("Target window", title.text());
    EXPECT_TRUE(host::pump_until([&] { return GetForegroundWindow() == window_.hwnd(); }));
    expect_lock_lifted_around_switch_to(window_.hwnd(), timeout);
}

TEST_F(Foreground, ActwinCopiesWithinTheVariableAndWholeCharacters) {
    // The title goes through the ANSI functions, and where a character ends depends on the code
    // page. Under another one the Japanese rows would mean something else, so the test stops.
    ASSERT_EQ(932u, GetACP()) << "this test runs with the Japanese code page";
    const std::string japanese = host::sjis(u8"日本語のタイトル");  // 8 characters, 16 bytes
    const std::string long_title(300, 'a');
    // The NUL takes one byte of the capacity. With 8 bytes, 7 are left, which would split the
    // fourth two-byte character, so 6 are copied; with 16, 15 are left and 14 are copied. The
    // 300-byte title is held back by the limit of 254, not by its capacity of 512.
    const struct {
        std::string title;
        int capacity;
        std::string copied;
    } cases[] = {
        {"Target window", 256, "Target window"},
        {"Target window", 8, "Target "},  // 7 bytes and the NUL
        {japanese, 256, japanese},
        {japanese, 8, japanese.substr(0, 6)},  // a character is never cut in two
        {japanese, 16, japanese.substr(0, 14)},
        {long_title, 512, long_title.substr(0, 254)},  // at most 255 bytes with the NUL
        {"", 8, ""},
    };
    for (const auto& [runtime, c] : both_runtimes::each_on_both_runtimes(cases)) {
        SCOPED_TRACE(::testing::Message() << host::runtime_name(runtime) << ", title of " << c.title.size()
                                          << " bytes, capacity " << c.capacity);
        SetWindowTextA(window_.hwnd(), c.title.c_str());
        auto title = host::GuardedVariable::string("", c.capacity, runtime);
        // Counted in bytes, not characters: the Japanese title cut to three characters gives -6.
        // An empty title gives 0.
        EXPECT_EQ(-static_cast<int>(c.copied.size()), call("actwin", title.record(), handle_param(window_.hwnd())));
        EXPECT_EQ(c.copied, title.text());
    }
    // No room at all: nothing written (the guard page lies right at the data).
    auto no_room = host::GuardedVariable::integers(0);
    // 0 is also the answer for an empty title, so the number alone does not tell the two apart.
    // The variable becomes a string even though nothing fits.
    EXPECT_EQ(0, call("actwin", no_room.record(), handle_param(window_.hwnd())));
    EXPECT_EQ(host::string_type, no_room.type());
    // HSP 3: a block of any size is filled up to its last byte; an integer variable stays as it was.
    SetWindowTextA(window_.hwnd(), "Target window");
    // 9 bytes are not a multiple of four; 8 of them take text and the last one the NUL, so the
    // copy ends in "Target w".
    auto odd_block = host::GuardedVariable::string("", 9, host::Runtime::hsp3);
    EXPECT_EQ(-8, call("actwin", odd_block.record(), handle_param(window_.hwnd())));
    EXPECT_EQ("Target w", odd_block.text());
    // The same 16 bytes that were retagged under the default runtime above; here the answer is 0
    // and all four numbers have to survive.
    auto integers = host::GuardedVariable::integers({1, 2, 3, 4}, host::Runtime::hsp3);
    EXPECT_EQ(0, call("actwin", integers.record(), handle_param(window_.hwnd()))) << "no room for a string";
    EXPECT_EQ((std::vector<std::int32_t>{1, 2, 3, 4}), std::vector<std::int32_t>(integers.ints().begin(), integers.ints().end()));
}

// Serial: the caption's state follows the active window. FlashWindow reports the state after the
// call on some systems and before it on others; the expected answer is what the system's own
// call reports in the same state.
TEST(FlashWindow, WsflashReportsWhatTheSystemReports) {
    host::StandInWindow window({.x = 60});
    host::StandInWindow other({.x = 420});
    std::vector<int> answers;
    // The same checks run once with the window active and once with the other one active, because
    // the caption's state decides what FlashWindow reports.
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active ? "active" : "inactive");
        ASSERT_TRUE(host::bring_to_front(active ? window.hwnd() : other.hwnd()));
        // Brings the caption back to its normal state before the system's answer is taken.
        FlashWindow(window.hwnd(), FALSE);
        const bool reported = FlashWindow(window.hwnd(), TRUE) != FALSE;
        // The reference call has itself flipped the caption. It is put back, so that wsflash
        // starts from the same state as the call it is compared with.
        FlashWindow(window.hwnd(), FALSE);
        // A true report from the system becomes -1, a false one 0. Modes 2 and -1 below also give
        // -1, there as a refusal.
        EXPECT_EQ(reported ? -1 : 0, call("wsflash", window.record(), 1));
        answers.push_back(reported);
        EXPECT_EQ(0, call("wsflash", window.record(), 0)) << "stopping answers 0";
        // Stopping a second time, with nothing flashing any more, still answers 0.
        EXPECT_EQ(0, call("wsflash", window.record(), 0));
        EXPECT_EQ(-1, call("wsflash", window.record(), 2));
        EXPECT_EQ(-1, call("wsflash", window.record(), -1));
    }
    // If both states gave the same report, a command with a constant answer could pass the loop
    // above.
    EXPECT_NE(answers[0], answers[1]) << "the answer tells the two states apart";
}

// ------------------------------------------------------------------------------------------------
// gethwnd (serial: it reads what lies on the screen)

TEST(Gethwnd, TheWindowUnderAPointAndItsClassName) {
    host::StandInWindow window({.width = 200, .height = 150, .x = 300, .y = 200});
    window.set_position(10, 10);
    const HWND button = window.object(window.add_button("Press"));
    ASSERT_TRUE(host::bring_to_front(window.hwnd()));
    // Given in client coordinates and converted to screen coordinates in place. The button sits at
    // (10, 10), so (20, 20) lies on it, while (150, 120) is meant to hit bare client area.
    POINT over_client{150, 120}, over_button{20, 20};
    ClientToScreen(window.hwnd(), &over_client);
    ClientToScreen(window.hwnd(), &over_button);
    const struct {
        const char* where;
        POINT point;
        HWND expected;
        std::string class_name;
    } cases[] = {
        {"client area", over_client, window.hwnd(), "CiswwraStandInHost"},
        {"button", over_button, button, "Button"},
        {"desktop", {1010, 750}, GetDesktopWindow(), "#32769"},
    };
    for (const auto& [runtime, c] : both_runtimes::each_on_both_runtimes(cases)) {
        SCOPED_TRACE(::testing::Message() << host::runtime_name(runtime) << ", " << c.where);
        // HSP 2 retags a string; HSP 3 writes only into an integer variable.
        auto handle = runtime == host::Runtime::hsp2 ? host::GuardedVariable::string("", 4)
                                                     : host::GuardedVariable::integers({0}, runtime);
        // Passed to the command as a bare address and not as a variable record, so the runtime
        // under test makes no difference to it.
        auto name = host::GuardedVariable::string("", 256);
        EXPECT_EQ(-static_cast<int>(c.class_name.size()),
                  call("gethwnd", handle.record(), c.point.x, c.point.y, host::address_param(name.bytes().data())));
        // Whatever the variable was before, it ends up as an integer holding the handle.
        EXPECT_EQ(host::integer_type, handle.type());
        EXPECT_EQ(static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(c.expected)), handle.ints()[0]);
        EXPECT_EQ(c.class_name, name.text());
    }
    // A variable without room gets no handle; no buffer gets no name, the length still comes back.
    auto no_room = host::GuardedVariable::integers(0);
    auto name = host::GuardedVariable::string("", 256);
    // The 18 bytes of the class name are reported and copied although the handle found no room:
    // the two results do not depend on each other.
    EXPECT_EQ(-18, call("gethwnd", no_room.record(), over_client.x, over_client.y,
                        host::address_param(name.bytes().data())));
    EXPECT_EQ("CiswwraStandInHost", name.text());
    auto handle = host::GuardedVariable::integers({0});
    // Address 0 stands for no name buffer. The length of "Button" still comes back as -6, and the
    // handle is stored as usual.
    EXPECT_EQ(-6, call("gethwnd", handle.record(), over_button.x, over_button.y, 0));
    EXPECT_EQ(static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(button)), handle.ints()[0]);
}

}  // namespace
