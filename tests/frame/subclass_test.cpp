// The shared window procedure on host windows: latching of commands and tray events, the status
// bar following the window, cleanup on destruction, slots by window ID, and object numbers.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>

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

TEST(CommandLatch, HostButtonClickReachesToolcmdOnce) {
    host::StandInWindow window;
    for (const char* label : {"zero", "one", "two", "three"}) window.add_button(label);
    ASSERT_LT(call("stsbar", window.record(), 64), 0) << "stsbar subclasses the window";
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
    ASSERT_TRUE(host::bring_to_front(window.hwnd()));
    call("toolcmd");

    RECT rect;
    GetWindowRect(window.object(button), &rect);
    host::synthesise_click({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
    host::pump_for(100);
    EXPECT_EQ(-button, call("toolcmd")) << "a real click on the button, through the system's input";
}

TEST(CommandLatch, KeepsOnlyTheLastCommandAndDropsTheNotificationCode) {
    host::StandInWindow window;
    ASSERT_LT(call("stsbar", window.record(), 64), 0);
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
    HWND bar = reinterpret_cast<HWND>(-call("stsbar", window.record(), 64));
    ASSERT_TRUE(IsWindow(bar));

    const struct {
        int width, height;
    } sizes[] = {{420, 260}, {250, 150}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height);
        host::resize_client(window.hwnd(), size.width, size.height);
        RECT client, rect;
        GetClientRect(window.hwnd(), &client);
        GetWindowRect(bar, &rect);
        MapWindowPoints(nullptr, window.hwnd(), reinterpret_cast<POINT*>(&rect), 2);
        EXPECT_EQ(client.bottom, rect.bottom) << "the bar sits on the new bottom edge";
        EXPECT_EQ(client.right - client.left, rect.right - rect.left) << "and takes the new width";
        EXPECT_EQ(size.width, window.fields().window_width) << "the host's own procedure still sees WM_SIZE";
    }
}

// Records the cleanup calls that the shared procedure makes on WM_DESTROY, in their order.
std::vector<std::string> cleanup_calls;
DWORD recorded_notify_message = 0xFFFFFFFF;

BOOL WINAPI record_notify_icon(DWORD message, PNOTIFYICONDATAA) {
    recorded_notify_message = message;
    cleanup_calls.push_back("Shell_NotifyIconA");
    return TRUE;
}

decltype(&DestroyWindow) real_destroy_window = nullptr;
BOOL WINAPI record_destroy_window(HWND window) {
    cleanup_calls.push_back("DestroyWindow");
    return real_destroy_window(window);
}

decltype(&PostQuitMessage) real_post_quit = nullptr;
void WINAPI record_post_quit(int code) {
    cleanup_calls.push_back("PostQuitMessage");
    real_post_quit(code);
}

class DestroyCleanup : public ::testing::TestWithParam<int> {};

TEST_P(DestroyCleanup, DeletesTrayIconThenStatusBarThenPostsQuit) {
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
    cleanup_calls.clear();

    const bool quit_posted = host::close(window.hwnd());
    EXPECT_FALSE(window.alive());
    EXPECT_FALSE(IsWindow(bar)) << "the status bar is destroyed";
    EXPECT_TRUE(quit_posted) << "a quit message ends the host's loop";
    EXPECT_EQ((std::vector<std::string>{"Shell_NotifyIconA", "DestroyWindow", "PostQuitMessage"}), cleanup_calls);
    EXPECT_EQ(static_cast<DWORD>(NIM_DELETE), recorded_notify_message);
}

INSTANTIATE_TEST_SUITE_P(MainAndSecondaryWindow, DestroyCleanup, ::testing::Values(0, 2, 31));

TEST(InstallSubclass, SeveralInstallersSubclassOnce) {
    host::StandInWindow window;
    const WNDPROC host_procedure = window_procedure(window.hwnd());
    ASSERT_LT(call("stsbar", window.record(), 66), 0);
    const WNDPROC shared = window_procedure(window.hwnd());
    EXPECT_NE(host_procedure, shared) << "the plugin's procedure is in front";
    ASSERT_LT(call("stsbar", window.record(), 67), 0);
    EXPECT_EQ(shared, window_procedure(window.hwnd())) << "a second installer changes nothing";

    SendMessageA(window.hwnd(), WM_COMMAND, 44, 0);
    EXPECT_EQ(-44, call("toolcmd")) << "latched once, no loop through the plugin";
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

std::string part_text(HWND bar, int part) {
    char text[256] = {};
    SendMessageA(bar, SB_GETTEXTA, part, reinterpret_cast<LPARAM>(text));
    return text;
}

TEST_F(ObjectNumbers, SecondCreatorOnOneNumberTakesOver) {
    HWND first = reinterpret_cast<HWND>(-call("stsbar", window_.record(), 80));
    call("stsinf", 0, host::address_param("first"));
    HWND second = reinterpret_cast<HWND>(-call("stsbar", window_.record(), 80));
    ASSERT_NE(first, second);
    call("stsinf", 0, host::address_param("second"));
    EXPECT_TRUE(IsWindow(first)) << "the older bar stays on screen";
    EXPECT_EQ("first", part_text(first, 0)) << "only the newer bar is reached";
    EXPECT_EQ("second", part_text(second, 0));
}

TEST_F(ObjectNumbers, StaleNumberAfterStsclrStillAnswersNormally) {
    HWND bar = reinterpret_cast<HWND>(-call("stsbar", window_.record(), 81));
    EXPECT_EQ(0, call("stsclr"));
    EXPECT_FALSE(IsWindow(bar));
    const int results[] = {
        call("stsinf", 0, host::address_param("gone")),
        call("stsicon", window_.record(), 0),
        call("stsclr"),
    };
    for (int result : results) EXPECT_EQ(0, result) << "commands on a destroyed bar still succeed";
    EXPECT_EQ(nullptr, child_status_bar(window_.hwnd()));
    EXPECT_LT(call("stsbar", window_.record(), 81), 0) << "the number can be used again";
}

}  // namespace
