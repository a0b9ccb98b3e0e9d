// The shared window procedure on host windows: latching of commands and tray events, the status
// bar following the window, cleanup on destruction, slots by window ID, and object numbers.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "host/creation_log.h"
#include "host/host_window.h"
#include "host/import_patch.h"
#include "host/messages.h"
#include "host/plugin.h"
#include "host/user.h"

namespace {

using host::call;

constexpr UINT tray_callback = 0x8064;

WNDPROC window_procedure(HWND window) { return reinterpret_cast<WNDPROC>(GetWindowLongA(window, GWL_WNDPROC)); }

HWND child_status_bar(HWND parent) { return FindWindowExA(parent, nullptr, "msctls_statusbar32", nullptr); }

std::string part_text(HWND bar, int part) {
    // SB_GETTEXTA is given no buffer size, so a part's text has to stay below 256 characters. The
    // zeroed buffer yields an empty string if the message writes nothing.
    char text[256] = {};
    SendMessageA(bar, SB_GETTEXTA, part, reinterpret_cast<LPARAM>(text));
    return text;
}

TEST(CommandLatch, HostButtonClickReachesToolcmdOnce) {
    host::StandInWindow window;
    for (const char* label : {"zero", "one", "two", "three"}) window.add_button(label);
    ASSERT_LT(call("stsbar", window.record(), 64), 0) << "stsbar subclasses the window";
    // Empties the latch, so that a command left by an earlier test cannot be taken for this click.
    call("toolcmd");

    host::click(window.object(3));
    EXPECT_EQ(-3, call("toolcmd")) << "the button's identifier, latched from its WM_COMMAND";
    EXPECT_EQ(0, call("toolcmd")) << "the latch is cleared by the poll";
}

TEST(SynthesisedInput, ClickThroughTheSystemReachesToolcmd) {
    host::StandInWindow window;
    window.set_position(60, 60);
    window.add_button("zero");
    const int button = window.add_button("one");
    ASSERT_LT(call("stsbar", window.record(), 64), 0);
    // System input goes to the window under the pointer, so the test stops here if its window
    // cannot be brought to the front.
    ASSERT_TRUE(host::bring_to_front(window.hwnd()));
    call("toolcmd");

    RECT rect;
    GetWindowRect(window.object(button), &rect);
    host::synthesise_click({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
    // Injected input arrives through the message queue, unlike a sent message, so messages must be
    // pumped before the poll can see the click.
    host::pump_for(100);
    EXPECT_EQ(-button, call("toolcmd")) << "a real click on the button, through the system's input";
}

TEST(CommandLatch, KeepsOnlyTheLastCommandAndDropsTheNotificationCode) {
    host::StandInWindow window;
    ASSERT_LT(call("stsbar", window.record(), 64), 0);
    // The commands of a case are sent in order and polled once, so 101 followed by 102 gives -102.
    // The identifier is the low word: MAKEWPARAM(0xFFFF, 0x1234) gives -65535, and the 0x1234 in
    // the high word is dropped.
    const struct {
        std::vector<WPARAM> commands;
        int expected;
    } cases[] = {
        {{MAKEWPARAM(101, 0), MAKEWPARAM(102, 0)}, -102},
        {{MAKEWPARAM(7, BN_CLICKED), MAKEWPARAM(0xFFFF, 0x1234)}, -0xFFFF},
        {{MAKEWPARAM(5, EN_CHANGE)}, -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        for (WPARAM command : c.commands) SendMessageA(window.hwnd(), WM_COMMAND, command, 0);
        EXPECT_EQ(c.expected, call("toolcmd"));
    }
}

TEST(TrayEventLatch, MapsTheCallbackMouseMessages) {
    host::StandInWindow window;
    ASSERT_LT(call("stsbar", window.record(), 64), 0);
    call("taskcmd");
    const struct {
        const char* what;
        // Each pair is the icon identifier and the mouse message. A recognised event replaces the
        // latched one: a press and then a double click end as -3, not -1. Ignored ones leave it
        // alone, so events with identifiers 2 and 0 after a left press still give -1.
        std::vector<std::pair<WPARAM, LPARAM>> callbacks;
        int expected;
    } cases[] = {
        {"left press", {{1, WM_LBUTTONDOWN}}, -1},
        {"right press", {{1, WM_RBUTTONDOWN}}, -2},
        {"left double click after its press", {{1, WM_LBUTTONDOWN}, {1, WM_LBUTTONUP}, {1, WM_LBUTTONDBLCLK}}, -3},
        {"right double click", {{1, WM_RBUTTONDBLCLK}}, -4},
        {"release and move leave the press", {{1, WM_RBUTTONDOWN}, {1, WM_RBUTTONUP}, {1, WM_MOUSEMOVE}}, -2},
        {"middle button ignored", {{1, WM_MBUTTONDOWN}}, 0},
        {"another icon identifier ignored", {{1, WM_LBUTTONDOWN}, {2, WM_RBUTTONDOWN}, {0, WM_RBUTTONDBLCLK}}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [wparam, lparam] : c.callbacks) SendMessageA(window.hwnd(), tray_callback, wparam, lparam);
        EXPECT_EQ(c.expected, call("taskcmd"));
        EXPECT_EQ(0, call("taskcmd")) << "cleared by the poll";
    }
}

TEST(SharedWindowProc, StatusBarFollowsTheResizedWindow) {
    host::StandInWindow window({.width = 300, .height = 200});
    // Undoes the negation to get the handle. A refusal of -1 would become handle 1, which the
    // IsWindow check rejects.
    HWND bar = reinterpret_cast<HWND>(-call("stsbar", window.record(), 64));
    ASSERT_TRUE(IsWindow(bar));

    const struct {
        int width, height;
    } sizes[] = {{420, 260}, {250, 150}};
    // One size grows the window and the other shrinks it, so a bar that could only widen would
    // fail.
    for (const auto& size : sizes) {
        SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height);
        host::resize_client(window.hwnd(), size.width, size.height);
        RECT client, rect;
        GetClientRect(window.hwnd(), &client);
        GetWindowRect(bar, &rect);
        // Treats the rectangle as two points and converts both from screen to client coordinates,
        // so that it can be compared with the client area.
        MapWindowPoints(nullptr, window.hwnd(), reinterpret_cast<POINT*>(&rect), 2);
        EXPECT_EQ(client.bottom, rect.bottom) << "the bar sits on the new bottom edge";
        EXPECT_EQ(client.right - client.left, rect.right - rect.left) << "and takes the new width";
        EXPECT_EQ(size.width, window.fields().window_width) << "the host's own procedure still sees WM_SIZE";
    }
}

// Records the cleanup calls that the shared procedure makes on WM_DESTROY, in their order.
std::vector<std::string> cleanup_calls;
DWORD recorded_notify_message = 0xFFFFFFFF;

// Answers TRUE without passing the call to the shell, so the test needs no real tray icon. The
// signature and WINAPI must match the import it replaces, or the stack would be wrong on return.
BOOL WINAPI record_notify_icon(DWORD message, PNOTIFYICONDATAA) {
    recorded_notify_message = message;
    cleanup_calls.push_back("Shell_NotifyIconA");
    return TRUE;
}

// Must be filled from the patch before the plugin destroys a window, because record_destroy_window
// calls through it.
decltype(&DestroyWindow) real_destroy_window = nullptr;
std::vector<HWND> destroyed_windows;
BOOL WINAPI record_destroy_window(HWND window) {
    cleanup_calls.push_back("DestroyWindow");
    destroyed_windows.push_back(window);
    return real_destroy_window(window);
}

decltype(&PostQuitMessage) real_post_quit = nullptr;
// Passes the call on, so that the quit message is really posted and can be seen by the host's
// loop.
void WINAPI record_post_quit(int code) {
    cleanup_calls.push_back("PostQuitMessage");
    real_post_quit(code);
}

class DestroyCleanup : public ::testing::TestWithParam<int> {};

TEST_P(DestroyCleanup, DeletesTrayIconThenStatusBarThenPostsQuit) {
    // The patches are declared before the window and so are destroyed after it; messages handled
    // while the window object goes away still find them in place.
    host::PluginImportPatch notify("shell32.dll", "Shell_NotifyIconA", reinterpret_cast<const void*>(record_notify_icon));
    host::PluginImportPatch destroy("user32.dll", "DestroyWindow", reinterpret_cast<const void*>(record_destroy_window));
    host::PluginImportPatch quit("user32.dll", "PostQuitMessage", reinterpret_cast<const void*>(record_post_quit));
    ASSERT_TRUE(notify.active() && destroy.active() && quit.active()) << "the plugin imports the cleanup calls";
    real_destroy_window = reinterpret_cast<decltype(real_destroy_window)>(destroy.original());
    real_post_quit = reinterpret_cast<decltype(real_post_quit)>(quit.original());

    host::StandInWindow window({.id = GetParam()});
    HWND bar = reinterpret_cast<HWND>(-call("stsbar", window.record(), 65));
    ASSERT_TRUE(IsWindow(bar));
    host::pump_messages();
    // Drops whatever the setup recorded, so that the lists hold just the calls made from here on.
    cleanup_calls.clear();
    destroyed_windows.clear();

    const bool quit_posted = host::close(window.hwnd());
    EXPECT_FALSE(window.alive());
    EXPECT_FALSE(IsWindow(bar)) << "the status bar is destroyed";
    EXPECT_TRUE(quit_posted) << "a quit message ends the host's loop";
    EXPECT_EQ((std::vector<std::string>{"Shell_NotifyIconA", "DestroyWindow", "PostQuitMessage"}), cleanup_calls);
    EXPECT_EQ(static_cast<DWORD>(NIM_DELETE), recorded_notify_message);
    // The host window does not appear in the list because the patch covers the plugin's import,
    // not destruction started elsewhere.
    EXPECT_EQ(std::vector<HWND>{bar}, destroyed_windows) << "the status bar, and only it, by the plugin's hand";
}

// 0 is the main window, and 31 is the highest window ID that stsbar accepts.
INSTANTIATE_TEST_SUITE_P(MainAndSecondaryWindow, DestroyCleanup, ::testing::Values(0, 2, 31));

TEST(SharedWindowProc, DestroyingAnySubclassedWindowDestroysTheBarMadeLast) {
    host::StandInWindow closing({.id = 8});
    host::StandInWindow other({.id = 9});
    HWND own_bar = reinterpret_cast<HWND>(-call("stsbar", closing.record(), 77));
    // This second bar replaces the first as the current one, although each sits on its own window.
    HWND current_bar = reinterpret_cast<HWND>(-call("stsbar", other.record(), 78));
    ASSERT_TRUE(IsWindow(own_bar) && IsWindow(current_bar));

    EXPECT_TRUE(host::close(closing.hwnd())) << "a quit message";
    EXPECT_TRUE(other.alive());
    EXPECT_FALSE(IsWindow(current_bar)) << "the current bar goes, though it sits on another window";
    EXPECT_EQ(nullptr, child_status_bar(other.hwnd()));
}

TEST(InstallSubclass, SeveralInstallersSubclassOnce) {
    host::StandInWindow window;
    const WNDPROC host_procedure = window_procedure(window.hwnd());
    ASSERT_LT(call("stsbar", window.record(), 66), 0);
    const WNDPROC shared = window_procedure(window.hwnd());
    EXPECT_NE(host_procedure, shared) << "the plugin's procedure is in front";
    const struct {
        const char* command;
        host::Param p2;
        // A negative value only marks that a negated handle is expected; 0 is compared exactly.
        int expected;
    } installers[] = {{"stsbar", 67, -1}, {"toolset", 0, 0}, {"menuset", 0, 0}};
    for (const auto& installer : installers) {
        SCOPED_TRACE(installer.command);
        const int result = call(installer.command, window.record(), installer.p2);
        if (installer.expected < 0) {
            EXPECT_LT(result, 0) << "expected a negated handle";
        } else {
            EXPECT_EQ(installer.expected, result);
        }
        EXPECT_EQ(shared, window_procedure(window.hwnd())) << "a further installer changes nothing";
    }

    // If a repeated install had saved the plugin's own procedure as the previous one, this message
    // would make it call itself without end.
    SendMessageA(window.hwnd(), WM_COMMAND, 44, 0);
    EXPECT_EQ(-44, call("toolcmd")) << "latched once, no loop through the plugin";
    EXPECT_EQ(1, SendMessageA(window.hwnd(), WM_ERASEBKGND, 0, 0)) << "the host procedure's answer comes back";
    host::resize_client(window.hwnd(), 333, 222);
    EXPECT_EQ(333, window.fields().window_width) << "the previous procedure stays the host's own";
}

TEST(InstallSubclass, WindowIdsUpTo31Only) {
    const struct {
        int id;
        bool accepted;
    } cases[] = {{0, true}, {1, true}, {31, true}, {32, false}, {-1, false}, {1000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // A fresh window for each case keeps the procedure read next the host's own, so a refused
        // ID can be shown to leave it unchanged.
        host::StandInWindow window({.id = c.id});
        const WNDPROC before = window_procedure(window.hwnd());
        const int result = call("stsbar", window.record(), 68);
        if (c.accepted) {
            EXPECT_LT(result, 0) << "expected the negated handle of a new bar";
            EXPECT_EQ(reinterpret_cast<HWND>(-result), child_status_bar(window.hwnd()));
        } else {
            EXPECT_EQ(-1, result);
            EXPECT_EQ(nullptr, child_status_bar(window.hwnd())) << "nothing created";
            EXPECT_EQ(before, window_procedure(window.hwnd())) << "not subclassed";
        }
    }
}

TEST(InstallSubclass, WindowWhoseSlotWasTakenKeepsItsOwnProcedure) {
    host::StandInWindow older({.id = 3});
    host::StandInWindow newer({.id = 3});
    ASSERT_LT(call("stsbar", older.record(), 69), 0);
    ASSERT_LT(call("stsbar", newer.record(), 70), 0) << "the newer window takes slot 3";

    // The reinstall at the end of round 0 sets up round 1, which repeats the checks in that state.
    // The widths differ by round, 301 and then 302, so a value left from the round before cannot
    // pass.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "after the takeover" : "after installing on the older window again");
        SendMessageA(older.hwnd(), WM_COMMAND, 12, 0);
        EXPECT_EQ(-12, call("toolcmd"));
        host::resize_client(older.hwnd(), 301 + round, 201);
        EXPECT_EQ(301 + round, older.fields().window_width) << "the older window's own procedure still runs";
        host::resize_client(newer.hwnd(), 311 + round, 211);
        EXPECT_EQ(311 + round, newer.fields().window_width);
        // Installing again on the older window must not make the plugin chain to itself.
        ASSERT_LT(call("stsbar", older.record(), 71), 0);
    }
}

// A procedure of someone else's put in front of the plugin's, chaining on as the plugin's own
// colour and drop procedures do.
WNDPROC behind_foreign_procedure = nullptr;
int foreign_procedure_calls = 0;
// Chains with CallWindowProcA because a value returned by SetWindowLongA may be a handle rather
// than an address that can be called directly.
LRESULT CALLBACK foreign_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COMMAND) ++foreign_procedure_calls;
    return CallWindowProcA(behind_foreign_procedure, window, message, wparam, lparam);
}

TEST(InstallSubclass, InstalledAgainBehindAnotherProcedureAfterItsSlotWasTaken) {
    host::StandInWindow older({.id = 4});
    ASSERT_LT(call("stsbar", older.record(), 72), 0);
    // SetWindowLongA returns the procedure it replaces, here the plugin's, which the foreign one
    // must chain to. From now on the plugin is in the chain but no longer in front.
    behind_foreign_procedure = reinterpret_cast<WNDPROC>(
        SetWindowLongA(older.hwnd(), GWL_WNDPROC, reinterpret_cast<LONG>(foreign_procedure)));
    host::StandInWindow newer({.id = 4});
    ASSERT_LT(call("stsbar", newer.record(), 73), 0) << "the newer window takes slot 4";

    // Judged by the front procedure alone, the plugin would seem absent here. Putting it in front
    // again could form a loop, from the plugin to the foreign procedure and back.
    ASSERT_LT(call("stsbar", older.record(), 74), 0);
    EXPECT_EQ(foreign_procedure, window_procedure(older.hwnd())) << "the plugin is not put in front a second time";
    foreign_procedure_calls = 0;
    SendMessageA(older.hwnd(), WM_COMMAND, 13, 0);
    EXPECT_EQ(1, foreign_procedure_calls) << "the message passed each procedure once";
    EXPECT_EQ(-13, call("toolcmd"));
    host::resize_client(older.hwnd(), 305, 205);
    EXPECT_EQ(305, older.fields().window_width) << "the host's own procedure still runs at the end of the chain";
}

TEST(InstallSubclass, RefusedProcedureCreatesNothing) {
    host::StandInWindow window({.id = 6});
    HWND current = reinterpret_cast<HWND>(-call("stsbar", window.record(), 75));
    ASSERT_TRUE(IsWindow(current));
    call("stsinf", 0, host::address_param("current"));

    // The system refuses a new procedure for the desktop window.
    host::StandInWindow refused({.id = 7});
    // Replaces just the window handle in the record. ID 7 is within the accepted range, so the
    // refusal comes from the system and not from the ID.
    refused.fields().window = host::handle_param(GetDesktopWindow());
    host::CreationLog created;
    EXPECT_EQ(-1, call("stsbar", refused.record(), 76));
    EXPECT_TRUE(created.of_class("msctls_statusbar32").empty()) << "no status bar was made";
    // Writes a text different from the one above, so the check shows that stsinf still reaches the
    // old bar after the failure.
    call("stsinf", 0, host::address_param("still current"));
    EXPECT_EQ("still current", part_text(current, 0)) << "the bar made last stays the current one";
}

class ObjectNumbers : public ::testing::Test {
protected:
    host::StandInWindow window_;
};

TEST_F(ObjectNumbers, CreatorsTakeOnlyPluginNumbers) {
    const struct {
        int number;
        bool accepted;
    } cases[] = {{63, false}, {64, true}, {127, true}, {128, false}, {-2, false}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        // Each case has a window of its own: an accepted number subclasses it and adds a bar,
        // which would spoil the checks of a later refused number.
        host::StandInWindow window;
        const WNDPROC before = window_procedure(window.hwnd());
        const int result = call("stsbar", window.record(), c.number);
        if (c.accepted) {
            EXPECT_LT(result, 0);
        } else {
            EXPECT_EQ(-1, result);
            EXPECT_EQ(before, window_procedure(window.hwnd())) << "rejected before subclassing";
            EXPECT_EQ(nullptr, child_status_bar(window.hwnd()));
        }
    }
}

// The bar's background colour, read back: the message answers the colour it replaces.
COLORREF background_of(HWND bar) {
    const auto current = static_cast<COLORREF>(SendMessageA(bar, SB_SETBKCOLOR, 0, CLR_DEFAULT));
    // Puts the colour back, otherwise a second reading would return CLR_DEFAULT.
    SendMessageA(bar, SB_SETBKCOLOR, 0, static_cast<LPARAM>(current));
    return current;
}

// progcol with p3 = 1 sends the background-colour message to the control at a plugin number.
int colour_by_number(int number, COLORREF colour) { return call("progcol", 0, number, 1, static_cast<int>(colour)); }

TEST_F(ObjectNumbers, SecondCreatorOnOneNumberTakesOver) {
    HWND first = reinterpret_cast<HWND>(-call("stsbar", window_.record(), 80));
    call("stsinf", 0, host::address_param("first"));
    // Colouring through the number instead of the handle shows which bar the number names. A
    // different colour after the takeover tells the two bars apart.
    ASSERT_EQ(0, colour_by_number(80, RGB(1, 2, 3)));
    EXPECT_EQ(RGB(1, 2, 3), background_of(first)) << "number 80 names the bar";
    // Gives the same number to a second bar. The first keeps its window and text, but loses both
    // the number and its place as the current bar.
    HWND second = reinterpret_cast<HWND>(-call("stsbar", window_.record(), 80));
    ASSERT_NE(first, second);
    call("stsinf", 0, host::address_param("second"));
    EXPECT_TRUE(IsWindow(first)) << "the older bar stays on screen";
    EXPECT_EQ("first", part_text(first, 0)) << "only the newer bar is reached";
    EXPECT_EQ("second", part_text(second, 0));

    ASSERT_EQ(0, colour_by_number(80, RGB(4, 5, 6)));
    EXPECT_EQ(RGB(4, 5, 6), background_of(second)) << "number 80 now names the second bar";
    EXPECT_EQ(RGB(1, 2, 3), background_of(first)) << "and no longer the first";
}

TEST_F(ObjectNumbers, StaleNumberAfterStsclrStillAnswersNormally) {
    HWND bar = reinterpret_cast<HWND>(-call("stsbar", window_.record(), 81));
    EXPECT_EQ(0, call("stsclr"));
    EXPECT_FALSE(IsWindow(bar));
    // A braced list is evaluated from left to right, so the commands run as written: stsclr is
    // called again with no bar left, and the last three use number 81 after its window is gone.
    const int results[] = {
        call("stsinf", 0, host::address_param("gone")),
        call("stsicon", window_.record(), 0),
        call("stsclr"),
        colour_by_number(81, RGB(7, 8, 9)),
        call("progst", 0, 81),
        call("trackget", 81),
    };
    for (int result : results) EXPECT_EQ(0, result) << "commands on a destroyed bar still succeed";
    EXPECT_EQ(nullptr, child_status_bar(window_.hwnd()));
    EXPECT_LT(call("stsbar", window_.record(), 81), 0) << "the number can be used again";
}

}  // namespace
