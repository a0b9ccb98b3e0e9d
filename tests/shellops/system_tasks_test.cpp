// Control-panel pages, system tasks, the restart dialog, the disk checker, the screen saver and the
// wallpaper. What stays inside the test runs for real against stand-in windows of the test's own
// (a taskbar, a disk checker, a script window); launches, pauses, the machine-wide keyboard, the
// restart dialog and every system setting are intercepted in the plugin's imports and recorded.
#include <gtest/gtest.h>

#include <windows.h>
#include <windowsx.h>

#include <climits>
#include <string>
#include <vector>

#include "host/host_window.h"
#include "host/import_patch.h"
#include "host/messages.h"
#include "host/plugin.h"
#include "host/user.h"
#include "tests/shellops/recorded_calls.h"

namespace {

using host::address_param;
using host::call;
using host::handle_param;
using shellops_test::launch_line;
using shellops_test::number;
using shellops_test::quoted;
using shellops_test::recorded_calls;
using shellops_test::sleep_line;

using Lines = std::vector<std::string>;

// A top-level window of a class registered by the test, so that nothing of the system's is touched.
HWND make_window(const char* class_name, DWORD style, RECT place, WNDPROC procedure = DefWindowProcA) {
    // Registers the class and creates one window of it, with the class name as its title. The
    // rectangle gives corners, not a size: {60, 40, 560, 460} makes a window of 500 by 420 at (60,
    // 40).
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.lpszClassName = class_name;
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    // The result is not looked at, since registering a name a second time fails and leaves the
    // first registration in force. The window then gets the first procedure, so one class name
    // must go with one procedure.
    RegisterClassA(&window_class);
    return CreateWindowExA(0, class_name, class_name, style, place.left, place.top, place.right - place.left,
                           place.bottom - place.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// A stand-in taskbar: a window of class "Shell_TrayWnd" with a "Button" child as its Start button.
// Wine's own taskbar lives in another process; the plugin is led to this one through FindWindowA.
struct StandInTaskbar {
    // The bar starts hidden, as it has no WS_VISIBLE, while the button carries that style and
    // appears with the bar. The bar is 1024 by 40 pixels.
    StandInTaskbar()
        : bar(make_window("Shell_TrayWnd", WS_POPUP, {0, 728, 1024, 768})),
          start_button(CreateWindowExA(0, "Button", "Start", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 2, 2, 60, 36, bar,
                                       nullptr, GetModuleHandleA(nullptr), nullptr)) {}
    // Destroying the bar destroys its child button too. This must happen on the thread that
    // created the window.
    ~StandInTaskbar() { DestroyWindow(bar); }

    // Must stay declared before start_button: members are initialised in the order of declaration,
    // and the button needs the bar as its parent.
    HWND bar;
    HWND start_button;
};

// What the replaced FindWindowA answers. Null plays a system without a taskbar.
HWND found_taskbar = nullptr;
HWND answered_foreground = nullptr;

// Answers with the prepared window whatever class was asked for, so a wrong class name would show
// in the recorded line and not in the result.
HWND WINAPI answer_find_window(LPCSTR class_name, LPCSTR title) {
    recorded_calls.push_back("FindWindowA(" + quoted(class_name) + ", " + quoted(title) + ")");
    return found_taskbar;
}

HWND WINAPI record_find_window_ex(HWND parent, HWND after, LPCSTR class_name, LPCSTR title) {
    recorded_calls.push_back("FindWindowExA(" + number(parent) + ", " + number(after) + ", " + quoted(class_name) + ", " +
                             quoted(title) + ")");
    return FindWindowExA(parent, after, class_name, title);
}

HWND WINAPI answer_foreground_window() {
    recorded_calls.push_back("GetForegroundWindow()");
    return answered_foreground;
}

// Reports success without moving any window, so the tests using it do not take the focus from
// others.
BOOL WINAPI record_set_foreground_window(HWND window) {
    recorded_calls.push_back("SetForegroundWindow(" + number(window) + ")");
    return TRUE;
}

// Showing and enabling happen for real on the stand-in taskbar; the commands given are recorded.
BOOL WINAPI record_show_window(HWND window, int command) {
    recorded_calls.push_back("ShowWindow(" + number(window) + ", " + std::to_string(command) + ")");
    // The replacement sits in the plugin's imports, so this call from the test goes to the real
    // ShowWindow and does not come back here.
    return ShowWindow(window, command);
}

BOOL WINAPI record_enable_window(HWND window, BOOL enable) {
    recorded_calls.push_back("EnableWindow(" + number(window) + ", " + std::to_string(enable) + ")");
    return EnableWindow(window, enable);
}

// The key is recorded as a decimal number, since std::to_string widens the BYTE to an int: the
// letter E appears as 69.
void WINAPI record_key_event(BYTE key, BYTE scan_code, DWORD flags, ULONG_PTR extra) {
    recorded_calls.push_back("keybd_event(" + std::to_string(key) + ", " + std::to_string(scan_code) + ", " +
                             std::to_string(flags) + ", " + std::to_string(extra) + ")");
}

// System settings: recorded, never made. The screen-saver time-out query is answered.
BOOL settings_answer = TRUE;
int answered_time_out = 0;

BOOL WINAPI record_system_parameters(UINT action, UINT number_parameter, PVOID data, UINT flags) {
    // The wallpaper path is text and is recorded as such. For another action with data the address
    // would differ from run to run, so the fixed word "buffer" stands in its place.
    std::string data_text = data == nullptr ? "null" : action == SPI_SETDESKWALLPAPER ? quoted(static_cast<const char*>(data)) : "buffer";
    recorded_calls.push_back("SystemParametersInfoA(" + std::to_string(action) + ", " + std::to_string(number_parameter) +
                             ", " + data_text + ", " + std::to_string(flags) + ")");
    // Fills the caller's variable just for an answered time-out query. When the query is set to
    // fail, the variable is left alone, as a failed query gives no value.
    if (action == SPI_GETSCREENSAVETIMEOUT && settings_answer) *static_cast<int*>(data) = answered_time_out;
    return settings_answer;
}

// Must spell a call exactly as record_system_parameters does, since the tests compare whole lines.
// The data comes ready spelt: a quoted path, "null" or "buffer".
std::string settings_line(UINT action, UINT number_parameter, const std::string& data, UINT flags) {
    return "SystemParametersInfoA(" + std::to_string(action) + ", " + std::to_string(number_parameter) + ", " + data +
           ", " + std::to_string(flags) + ")";
}

// The expected line of one key event, with scan code and extra value fixed at 0. Flag 0 is a key
// going down and 2 a key going up.
std::string key_line(int key, int flags) { return "keybd_event(" + std::to_string(key) + ", 0, " + std::to_string(flags) + ", 0)"; }

// Everything these commands could send beyond the test, answered and recorded.
class Recorded : public ::testing::Test {
protected:
    // Checks first that the replacements are in force, then sets the prepared answers. A failed
    // assertion here keeps the test body from running, so no launch, key or setting gets out by
    // way of a call that was not replaced.
    void SetUp() override {
        ASSERT_TRUE(launches_.active()) << "ShellExecuteA and Sleep must be intercepted";
        for (const host::PluginImportPatch* patch :
             {&find_, &find_child_, &show_, &enable_, &foreground_, &set_foreground_, &keys_, &settings_}) {
            ASSERT_TRUE(patch->active()) << "every call that reaches beyond the test must be intercepted";
        }
        // The prepared answers are globals shared by the tests, so they are put back before each
        // one. The handles belong to this fixture's own windows and are valid for as long as it
        // lives.
        found_taskbar = taskbar_.bar;
        // Shown already, so that showing it (row 0) activates nothing: these tests run beside others.
        ShowWindow(taskbar_.bar, SW_SHOWNOACTIVATE);
        answered_foreground = window_.hwnd();
        settings_answer = TRUE;
        answered_time_out = 0;
        recorded_calls.clear();
    }

    // Members are destroyed in reverse order, so the replacements declared below end before the
    // windows they point the plugin to are destroyed.
    host::StandInWindow window_;
    StandInTaskbar taskbar_;
    shellops_test::RecordedLaunches launches_;
    host::PluginImportPatch find_{"user32.dll", "FindWindowA", reinterpret_cast<const void*>(answer_find_window)};
    host::PluginImportPatch find_child_{"user32.dll", "FindWindowExA", reinterpret_cast<const void*>(record_find_window_ex)};
    host::PluginImportPatch show_{"user32.dll", "ShowWindow", reinterpret_cast<const void*>(record_show_window)};
    host::PluginImportPatch enable_{"user32.dll", "EnableWindow", reinterpret_cast<const void*>(record_enable_window)};
    host::PluginImportPatch foreground_{"user32.dll", "GetForegroundWindow", reinterpret_cast<const void*>(answer_foreground_window)};
    host::PluginImportPatch set_foreground_{"user32.dll", "SetForegroundWindow",
                                            reinterpret_cast<const void*>(record_set_foreground_window)};
    host::PluginImportPatch keys_{"user32.dll", "keybd_event", reinterpret_cast<const void*>(record_key_event)};
    host::PluginImportPatch settings_{"user32.dll", "SystemParametersInfoA", reinterpret_cast<const void*>(record_system_parameters)};
};

// The position in the table is the number given to cplrun, so the order must not change. Number 8,
// for example, is the first page of Desk.cpl. Numbers 31 to 33 name an applet without a page.
const char* const applet_pages[40] = {
    "Shell32.dll,Control_RunDLL Access.cpl,,1",   "Shell32.dll,Control_RunDLL Access.cpl,,2",
    "Shell32.dll,Control_RunDLL Access.cpl,,3",   "Shell32.dll,Control_RunDLL Access.cpl,,4",
    "Shell32.dll,Control_RunDLL Access.cpl,,5",   "Shell32.dll,Control_RunDLL Appwiz.cpl,,1",
    "Shell32.dll,Control_RunDLL Appwiz.cpl,,2",   "Shell32.dll,Control_RunDLL Appwiz.cpl,,3",
    "Shell32.dll,Control_RunDLL Desk.cpl,,0",     "Shell32.dll,Control_RunDLL Desk.cpl,,1",
    "Shell32.dll,Control_RunDLL Desk.cpl,,2",     "Shell32.dll,Control_RunDLL Desk.cpl,,3",
    "Shell32.dll,Control_RunDLL Inetcpl.cpl,,0",  "Shell32.dll,Control_RunDLL Inetcpl.cpl,,1",
    "Shell32.dll,Control_RunDLL Inetcpl.cpl,,2",  "Shell32.dll,Control_RunDLL Inetcpl.cpl,,3",
    "Shell32.dll,Control_RunDLL Inetcpl.cpl,,4",  "Shell32.dll,Control_RunDLL Inetcpl.cpl,,5",
    "Shell32.dll,Control_RunDLL Intl.cpl,,0",     "Shell32.dll,Control_RunDLL Intl.cpl,,1",
    "Shell32.dll,Control_RunDLL Intl.cpl,,2",     "Shell32.dll,Control_RunDLL Intl.cpl,,3",
    "Shell32.dll,Control_RunDLL Intl.cpl,,4",     "Shell32.dll,Control_RunDLL Joy.cpl,,0",
    "Shell32.dll,Control_RunDLL Joy.cpl,,1",      "Shell32.dll,Control_RunDLL Main.cpl,,1",
    "Shell32.dll,Control_RunDLL Mmsys.cpl,,0",    "Shell32.dll,Control_RunDLL Mmsys.cpl,,1",
    "Shell32.dll,Control_RunDLL Mmsys.cpl,,2",    "Shell32.dll,Control_RunDLL Mmsys.cpl,,3",
    "Shell32.dll,Control_RunDLL Mmsys.cpl,,4",    "Shell32.dll,Control_RunDLL Modem.cpl",
    "Shell32.dll,Control_RunDLL Netcpl.cpl",      "Shell32.dll,Control_RunDLL Password.cpl",
    "Shell32.dll,Control_RunDLL Sysdm.cpl,,0",    "Shell32.dll,Control_RunDLL Sysdm.cpl,,1",
    "Shell32.dll,Control_RunDLL Sysdm.cpl,,2",    "Shell32.dll,Control_RunDLL Sysdm.cpl,,3",
    "Shell32.dll,Control_RunDLL Timedate.cpl,,0", "Shell32.dll,Control_RunDLL Timedate.cpl,,1",
};

TEST_F(Recorded, CplrunOpensEachPageThenPausesAndRefreshesTheForeground) {
    std::vector<std::pair<int, const char*>> cases;
    for (int index = 0; index < 40; ++index) cases.emplace_back(index, applet_pages[index]);
    // Every negative index opens the display applet's first page.
    cases.emplace_back(-5, "Shell32.dll,Control_RunDLL Desk.cpl,,0");
    // -5, -1 and INT_MIN are expected to give the same page as number 8.
    cases.emplace_back(-1, "Shell32.dll,Control_RunDLL Desk.cpl,,0");
    cases.emplace_back(INT_MIN, "Shell32.dll,Control_RunDLL Desk.cpl,,0");
    for (const auto& [index, page] : cases) {
        SCOPED_TRACE(index);
        recorded_calls.clear();
        EXPECT_EQ(0, call("cplrun", index));
        // The order is part of what is tested: the window in front is asked for after the pause,
        // not before the launch. The pause is recorded and not taken, which spares the 43 cases 43
        // times 400 ms, about 17 seconds.
        const Lines expected = {launch_line("Rundll32.exe", page), sleep_line(400), "GetForegroundWindow()",
                                "SetForegroundWindow(" + number(window_.hwnd()) + ")"};
        EXPECT_EQ(expected, recorded_calls) << "the launch, 400 ms, then the window found in front is brought forward";
    }
}

TEST_F(Recorded, CplrunRejectsIndicesAbove39WithoutLaunching) {
    // 40 is the first number past the table, whose last is 39. The record is not cleared inside
    // the loop, so a line from one number would fail the following ones as well.
    for (int index : {40, 41, INT_MAX}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(-1, call("cplrun", index));
        EXPECT_EQ(Lines{}, recorded_calls) << "nothing launched";
    }
}

TEST_F(Recorded, ExtaskRowsMakeTheirCalls) {
    // Expected lines with window handles in them are put together at run time, since handles
    // differ from one run to the next.
    const std::string find_taskbar = "FindWindowA(\"Shell_TrayWnd\", null)";
    const std::string find_start_button = "FindWindowExA(" + number(taskbar_.bar) + ", 0, \"Button\", null)";
    // Two folder identifiers joined by a backslash, the second one inside the first. The first
    // part also stands alone in row 17.
    const std::string control_panel_folder =
        "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{21EC2020-3AEA-1069-A2DD-08002B30309D}";
    const std::string printers_folder =
        "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{2227A280-3AEA-1069-A2DE-08002B30309D}";
    const std::string scheduled_tasks_folder =
        "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{D6277990-4C6A-11CF-8D87-00AA0060F5BF}";
    auto show_taskbar = [&](int command) { return "ShowWindow(" + number(taskbar_.bar) + ", " + std::to_string(command) + ")"; };
    auto enable_start_button = [&](int enable) {
        return "EnableWindow(" + number(taskbar_.start_button) + ", " + std::to_string(enable) + ")";
    };
    // The four steps of a key combination. For 'E' they are key 91 down, a pause of 50 ms, key 69
    // down and key 91 up, and the exact order matters because key 91 has to be held while the
    // letter goes down.
    auto shortcut = [](int letter) { return Lines{key_line(91, 0), sleep_line(50), key_line(letter, 0), key_line(91, 2)}; };
    // Rows 0 to 3 act on the taskbar, 4 to 7 press keys, 8 brings the given window forward and 9
    // to 18 launch something. The Start button is looked for inside the bar that was found, so
    // rows 2 and 3 record two searches before the change.
    const struct {
        int row;
        Lines expected;
    } cases[] = {
        {0, {find_taskbar, show_taskbar(SW_SHOW)}},
        {1, {find_taskbar, show_taskbar(SW_HIDE)}},
        {2, {find_taskbar, find_start_button, enable_start_button(-1)}},  // -1, not TRUE, as the enable flag
        {3, {find_taskbar, find_start_button, enable_start_button(0)}},
        {4, {key_line(91, 0), sleep_line(50), key_line(91, 2)}},
        {5, shortcut('E')},  // the letter gets no key-up
        {6, shortcut('F')},
        {7, shortcut('R')},
        {8, {"SetForegroundWindow(" + number(window_.hwnd()) + ")"}},
        {9, {launch_line("Rundll.exe", "user.exe,exitwindowsexec")}},
        {10, {launch_line("Rundll.exe", "user.exe,exitwindows")}},
        {11, {launch_line("rundll32.exe", "shell32.dll,SHHelpShortcuts_RunDLL AddPrinter")}},
        {12, {launch_line("control.exe", "sysdm.cpl @1")}},
        {13, {launch_line("rundll32.exe", "rnaui.dll,RnaWizard")}},
        {14, {launch_line("Explorer", control_panel_folder.c_str())}},
        {15, {launch_line("Explorer", printers_folder.c_str())}},
        {16, {launch_line("Explorer", "::{208D2C60-3AEA-1069-A2D7-08002B30309D}")}},
        {17, {launch_line("Explorer", "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}")}},
        {18, {launch_line("Explorer", scheduled_tasks_folder.c_str())}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        recorded_calls.clear();
        // The window is passed for each row, though row 8 is the one whose expected call names it.
        EXPECT_EQ(0, call("extask", c.row, handle_param(window_.hwnd())));
        EXPECT_EQ(c.expected, recorded_calls);
    }
}

TEST_F(Recorded, ExtaskRejectsRowsOutside0To18) {
    // The neighbours of the valid range, -1 and 19, and the two extremes of an int.
    for (int row : {-1, 19, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(-1, call("extask", row, handle_param(window_.hwnd())));
        EXPECT_EQ(Lines{}, recorded_calls) << "nothing done";
    }
}

// Rows 0 to 3 for real on the stand-in taskbar. Showing a window activates it: run alone.
class Taskbar : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(find_.active());
        found_taskbar = taskbar_.bar;
    }

    StandInTaskbar taskbar_;
    host::PluginImportPatch find_{"user32.dll", "FindWindowA", reinterpret_cast<const void*>(answer_find_window)};
};

TEST_F(Taskbar, ExtaskShowsHidesEnablesAndDisablesIt) {
    // Each row gives the state before and after. The row that acts on the bar must leave the
    // button as it was, and the other way round, so all four values are checked.
    const struct {
        int row;
        bool visible_before, enabled_before;
        bool visible_after, enabled_after;
    } cases[] = {
        {0, false, true, true, true},
        {1, true, true, false, true},
        {2, true, false, true, true},
        {3, true, true, true, false},
        {2, false, false, false, true},  // the button's own state, whether or not the bar shows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // The starting state is set anew for each case, so the cases do not depend on their order.
        // SW_SHOWNOACTIVATE shows the bar without making it the active window.
        ShowWindow(taskbar_.bar, c.visible_before ? SW_SHOWNOACTIVATE : SW_HIDE);
        EnableWindow(taskbar_.start_button, c.enabled_before);
        EXPECT_EQ(0, call("extask", c.row));
        host::pump_messages();
        EXPECT_EQ(c.visible_after, IsWindowVisible(taskbar_.bar) != FALSE) << "taskbar shown";
        // IsWindowEnabled looks at the button's own state, so the last case can find it enabled
        // while the bar is hidden.
        EXPECT_EQ(c.enabled_after, IsWindowEnabled(taskbar_.start_button) != FALSE) << "Start button enabled";
    }
}

TEST_F(Taskbar, WithoutATaskbarNoOtherButtonIsTouched) {
    // Replaces the bar that SetUp prepared. With a null parent FindWindowExA searches the
    // desktop's children, so carrying on with the null result could reach a button that belongs to
    // someone else.
    found_taskbar = nullptr;
    // A top-level button: a search for the Start button among the desktop's windows could find it.
    HWND stray = CreateWindowExA(0, "Button", "stray", WS_POPUP | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 80, 30, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, stray);
    // The row is chosen to work against the current state: row 2, which enables, meets a disabled
    // button, and row 3, which disables, meets an enabled one. Had the row matched the state, a
    // wrong change would go unseen.
    for (bool enabled : {false, true}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        EnableWindow(stray, enabled);
        EXPECT_EQ(0, call("extask", enabled ? 3 : 2));
        EXPECT_EQ(enabled, IsWindowEnabled(stray) != FALSE) << "a window that is not the Start button keeps its state";
    }
    EXPECT_EQ(0, call("extask", 1)) << "hiding no taskbar";
    EXPECT_TRUE(IsWindowVisible(stray));
    DestroyWindow(stray);
}

TEST(Foreground, ExtaskRow8BringsTheGivenWindowToTheFront) {
    host::StandInWindow first({.x = 40, .y = 40, .title = "first"});
    host::StandInWindow second({.x = 400, .y = 40, .title = "second"});
    // Puts the first window in front to begin with, so that finding the second one there later is
    // the work of extask.
    ASSERT_TRUE(host::bring_to_front(first.hwnd()));
    EXPECT_EQ(0, call("extask", 8, handle_param(second.hwnd())));
    EXPECT_TRUE(host::pump_until([&] { return GetForegroundWindow() == second.hwnd(); }))
        << "expected the second window in front, found " << GetForegroundWindow();
    EXPECT_EQ(0, call("extask", 8, 0)) << "no window: nothing to bring forward, still 0";
}

// The disk checker, played by a window of its class at a known place: the plugin brings it
// forward and clicks at a fixed point of it with real input.
std::vector<POINT> checker_clicks;
int checker_releases = 0;

// Notes the button messages and passes them on with the rest to the default procedure, so the
// window behaves as usual.
LRESULT CALLBACK disk_checker_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_LBUTTONDOWN) checker_clicks.push_back({GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
    if (message == WM_LBUTTONUP) ++checker_releases;
    return DefWindowProcA(window, message, wparam, lparam);
}

TEST(Foreground, ScanrunStartsTheCheckerAndClicksItsStartButton) {
    shellops_test::RecordedLaunches launches;
    ASSERT_TRUE(launches.active()) << "the disk checker must not really be started";
    // Has to come after the RecordedLaunches object, whose constructor sets this back to false.
    // The next such object resets it again for later tests.
    shellops_test::sleep_for_real = true;  // the pauses let the click arrive as it would
    constexpr int left = 60, top = 40;
    // A popup without a frame has its client area at its own top left corner, so offsets within
    // the window and the client positions in the messages are the same numbers.
    HWND checker = make_window("ScanDiskWDlgClass", WS_POPUP | WS_VISIBLE, {left, top, left + 500, top + 420},
                               disk_checker_proc);
    ASSERT_NE(nullptr, checker);
    checker_clicks.clear();
    checker_releases = 0;
    host::StandInWindow other({.width = 200, .height = 100, .x = 600, .y = 300});
    // Another window is put in front, beside the checker and not over it, so that the checker can
    // get there just by being brought forward.
    ASSERT_TRUE(host::bring_to_front(other.hwnd()));

    EXPECT_EQ(0, call("scanrun"));
    // Real input arrives through the message queue after scanrun has returned. The release is the
    // last part of a click, so once it is counted the press has been recorded too.
    EXPECT_TRUE(host::pump_until([] { return checker_releases > 0; })) << "expected a click in the checker";
    EXPECT_EQ(checker, GetForegroundWindow()) << "the checker brought to the front";
    ASSERT_EQ(1u, checker_clicks.size());
    EXPECT_EQ(270, checker_clicks[0].x) << "click at L + 270";
    EXPECT_EQ(325, checker_clicks[0].y) << "click at T + 325";
    POINT cursor{};
    GetCursorPos(&cursor);
    // The cursor does not stay at the click: the press was at 60 + 270 = 330 on the screen, and
    // the cursor ends at 60 + 370 = 430. The height is 40 + 325 = 365 for both.
    EXPECT_EQ(left + 370, cursor.x) << "the cursor ends at L + 370";
    EXPECT_EQ(top + 325, cursor.y);
    // One pause follows the launch and two more go with the click. They are taken for real here,
    // 800 ms together.
    const Lines expected = {launch_line("SCANDSKW.EXE", ""), sleep_line(500), sleep_line(200), sleep_line(100)};
    EXPECT_EQ(expected, recorded_calls);
    DestroyWindow(checker);
}

// NT has no disk checker: then no click may land in the window that happens to be in front.
std::vector<POINT> front_window_clicks;

LRESULT CALLBACK front_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) {
        front_window_clicks.push_back({GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

TEST(Foreground, ScanrunWithoutACheckerClicksNothing) {
    // A precondition: a window of this class left by another test would be clicked. The test above
    // destroys its own at the end.
    ASSERT_EQ(nullptr, FindWindowA("ScanDiskWDlgClass", nullptr)) << "no disk checker here";
    shellops_test::RecordedLaunches launches;
    ASSERT_TRUE(launches.active()) << "the disk checker must not really be started";
    shellops_test::sleep_for_real = true;
    HWND front = make_window("Ciswwra front window", WS_POPUP | WS_VISIBLE, {20, 20, 620, 520}, front_window_proc);
    ASSERT_NE(nullptr, front);
    ASSERT_TRUE(host::bring_to_front(front));
    // (5, 5) lies outside the front window, which begins at (20, 20), and gives a known place to
    // compare the cursor with afterwards.
    SetCursorPos(5, 5);
    front_window_clicks.clear();

    EXPECT_EQ(0, call("scanrun"));
    // There is no event to wait for when nothing should happen, so messages are pumped for a while
    // to give a stray click the time to arrive.
    host::pump_for(200);
    EXPECT_TRUE(front_window_clicks.empty()) << "a click reached the window in front";
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_EQ(5, cursor.x) << "the cursor stays where it was";
    EXPECT_EQ(5, cursor.y);
    // The record ends after the first pause. The pauses of 200 and 100 ms that belong to the click
    // are absent, so scanrun stopped when it found no checker.
    EXPECT_EQ((Lines{launch_line("SCANDSKW.EXE", ""), sleep_line(500)}), recorded_calls);
    DestroyWindow(front);
}

TEST(ScreenSaver, TimeOutQueryForReal) {
    // Reads the setting of the machine directly and compares it with what the plugin reports, with
    // nothing replaced. The division drops the remainder, so 600 seconds give -10 and 59 give 0.
    int seconds = -1;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVETIMEOUT, 0, &seconds, 0));
    host::StandInWindow window;
    EXPECT_EQ(-(seconds / 60), call("scrmode", window.record(), 2)) << "the time-out of " << seconds << " s in whole minutes";
}

TEST_F(Recorded, ScrmodeHandsBackTheTimeOutInWholeMinutes) {
    // Whole minutes, negated: 90 seconds are 1 minute and come back as -1. A failed query gives 0,
    // even though 600 seconds stand ready, because the replacement does not hand them over then.
    const struct {
        int seconds;
        BOOL answered;
        int expected;
    } cases[] = {{90, TRUE, -1}, {600, TRUE, -10}, {59, TRUE, 0}, {60, TRUE, -1}, {600, FALSE, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.seconds << " s, query " << (c.answered ? "answered" : "failed"));
        answered_time_out = c.seconds;
        settings_answer = c.answered;
        recorded_calls.clear();
        EXPECT_EQ(c.expected, call("scrmode", window_.record(), 2));
        EXPECT_EQ(Lines{settings_line(14, 0, "buffer", 1)}, recorded_calls);
    }
}

TEST_F(Recorded, ScrmodeOpensThePageAndSetsTheScreenSaver) {
    // Functions 3 and 4 make the same call with 1 and 0. Function 5 turns minutes into seconds: 7
    // minutes are set as 420.
    const struct {
        int function, minutes;
        Lines expected;
    } cases[] = {
        {1, 0, {launch_line("rundll32.exe", "shell32.dll,Control_RunDLL desk.cpl,,1")}},
        {3, 0, {settings_line(17, 1, "null", 1)}},
        {4, 0, {settings_line(17, 0, "null", 1)}},
        {5, 0, {settings_line(15, 0, "null", 1)}},
        {5, 7, {settings_line(15, 420, "null", 1)}},
        {3, -1, {settings_line(17, 1, "null", 1)}},  // minutes count for function 5 only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "function " << c.function << ", " << c.minutes << " minutes");
        recorded_calls.clear();
        EXPECT_EQ(0, call("scrmode", window_.record(), c.function, c.minutes));
        EXPECT_EQ(c.expected, recorded_calls);
    }
}

TEST_F(Recorded, ScrmodeRejectsUnknownFunctionsAndNegativeMinutes) {
    // The first three rows have an unknown function and harmless minutes, the last two a valid
    // function and negative minutes. With 0 and 7 minutes function 5 is accepted, so the sign
    // causes the rejection.
    const struct {
        int function, minutes;
    } cases[] = {{6, 0}, {-1, 0}, {INT_MAX, 0}, {5, -1}, {5, INT_MIN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "function " << c.function << ", " << c.minutes << " minutes");
        EXPECT_EQ(-1, call("scrmode", window_.record(), c.function, c.minutes));
        EXPECT_EQ(Lines{}, recorded_calls) << "nothing set";
    }
}

// The window's procedure sees the request and keeps it from the system's screen saver.
WNDPROC script_window_proc = nullptr;
std::vector<std::pair<WPARAM, LPARAM>> system_commands;

// Records system commands and answers them with 0 without passing them on, which is what stops the
// real screen saver from starting. Other messages go to the original procedure.
LRESULT CALLBACK catch_system_commands(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_SYSCOMMAND) {
        system_commands.emplace_back(wparam, lparam);
        return 0;
    }
    return CallWindowProcA(script_window_proc, window, message, wparam, lparam);
}

TEST_F(Recorded, ScrmodeStartsTheScreenSaverThroughTheWindow) {
    system_commands.clear();
    // SetWindowLongPtrA returns the procedure it replaces. It must be stored before the window
    // handles its next message, because catch_system_commands passes messages on through it.
    script_window_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window_.hwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(catch_system_commands)));
    EXPECT_EQ(0, call("scrmode", window_.record(), 0));
    // Put back before the checks, since a failed ASSERT leaves the function at once and the window
    // would then be destroyed with the test's procedure still in place.
    SetWindowLongPtrA(window_.hwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(script_window_proc));
    ASSERT_EQ(1u, system_commands.size()) << "one WM_SYSCOMMAND sent to the script's window";
    EXPECT_EQ(static_cast<WPARAM>(SC_SCREENSAVE), system_commands[0].first);
    EXPECT_EQ(0, system_commands[0].second);
    // The request goes through the window alone: no launch and no system setting is recorded.
    EXPECT_EQ(Lines{}, recorded_calls);
}

TEST_F(Recorded, WallsetSetsTheWallpaperAndOpensTheDisplayPage) {
    const std::string picture = "C:\\pictures\\sea.bmp";
    const std::string wallpaper = quoted(picture.c_str());
    // The name of the page is expected in Shift_JIS bytes. The converted string is a temporary,
    // which is fine because launch_line builds its own text before the statement ends.
    const std::string display_page = launch_line("rundll32.exe", host::sjis(u8"shell32.dll,Control_RunDLL desk.cpl 画面").c_str());
    // Modes 1 and 2 pass the flags 3 where the others pass 1, and mode 2 alone leaves out the
    // display page. Where both calls are made, the wallpaper is set before the page opens.
    const struct {
        int mode;
        Lines expected;
    } cases[] = {
        {0, {settings_line(20, 0, wallpaper, 1), display_page}},
        {1, {settings_line(20, 0, wallpaper, 3), display_page}},
        {2, {settings_line(20, 0, wallpaper, 3)}},
        {7, {settings_line(20, 0, wallpaper, 1), display_page}},  // any other mode is 0
        {-1, {settings_line(20, 0, wallpaper, 1), display_page}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        recorded_calls.clear();
        EXPECT_EQ(0, call("wallset", 0, address_param(picture.c_str()), c.mode));
        EXPECT_EQ(c.expected, recorded_calls);
    }
}

TEST_F(Recorded, WallsetRejectsANonZeroFirstParameter) {
    const std::string picture = "C:\\pictures\\sea.bmp";
    for (int p1 : {1, -1, INT_MIN}) {
        SCOPED_TRACE(p1);
        // The picture and the mode are ones accepted in the test above, so the first parameter is
        // the cause of the rejection.
        EXPECT_EQ(-1, call("wallset", p1, address_param(picture.c_str()), 0));
        EXPECT_EQ(Lines{}, recorded_calls) << "nothing changed";
    }
}

// The restart dialog on the NT platform, the one this program runs on (a program of its own runs
// the Windows 95/98 side).
OSVERSIONINFOA version_asked{};
BOOL version_answer = TRUE;

BOOL WINAPI answer_version(OSVERSIONINFOA* version) {
    // Copied before the real function is called, because that function fills in the same record.
    // What is kept is what the plugin itself had set, above all the size.
    version_asked = *version;
    if (!version_answer) return FALSE;
    return GetVersionExA(version);
}

class RestartDialog : public ::testing::Test {
protected:
    // Checks that the dialog is replaced and that the system reports the NT platform, on which the
    // expected text depends. The size field must be set before GetVersionExA is called, or the
    // call fails.
    void SetUp() override {
        ASSERT_TRUE(dialog_.active()) << "the real restart dialog must never open";
        OSVERSIONINFOA version{};
        version.dwOSVersionInfoSize = sizeof version;
        ASSERT_TRUE(GetVersionExA(&version));
        ASSERT_EQ(static_cast<DWORD>(VER_PLATFORM_WIN32_NT), version.dwPlatformId) << "this program runs as on NT";
    }

    host::StandInWindow window_;
    shellops_test::RecordedRestartDialog dialog_;
};

TEST_F(RestartDialog, RestdlgShowsTheUtf16TextOwnedByTheWindow) {
    EXPECT_EQ(0, call("restdlg", window_.record()));
    ASSERT_EQ(1u, shellops_test::restart_dialog_calls.size());
    const auto& shown = shellops_test::restart_dialog_calls[0];
    EXPECT_EQ(window_.hwnd(), shown.owner);
    EXPECT_EQ(0x42u, shown.flags) << "EW_RESTARTWINDOWS";
    // Reads through the recorded address after the call has returned, up to the first NUL. Reading
    // the text as wide characters is right on this platform, as the comparison below confirms.
    const std::wstring text(static_cast<const wchar_t*>(shown.text));
    // 9 characters of "WindowsNT", 8 Japanese ones and 2 carriage returns make 19.
    EXPECT_EQ(19u, text.size());
    EXPECT_TRUE(text == L"WindowsNT\u3092\u518D\u8D77\u52D5\u3057\u307E\u3059\u3002\r\r")
        << "expected \"WindowsNTを再起動します。\" and two carriage returns";
}

TEST_F(RestartDialog, RestdlgAsksTheVersionWithTheShortRecordAndShowsNothingWhenItFails) {
    host::PluginImportPatch version{"kernel32.dll", "GetVersionExA", reinterpret_cast<const void*>(answer_version)};
    ASSERT_TRUE(version.active());
    for (BOOL answer : {TRUE, FALSE}) {
        SCOPED_TRACE(answer ? "answered" : "failed");
        version_answer = answer;
        // Cleared for each pass, or the size kept from the answered pass would satisfy the check
        // in the failed one.
        version_asked = {};
        shellops_test::restart_dialog_calls.clear();
        EXPECT_EQ(0, call("restdlg", window_.record()));
        // Five 4-byte fields and a text of 128 bytes make 148. The longer OSVERSIONINFOEXA would
        // give a larger number.
        EXPECT_EQ(148u, version_asked.dwOSVersionInfoSize) << "the size of OSVERSIONINFOA";
        // restdlg returns 0 in both passes, so the number of recorded dialogs is what tells them
        // apart.
        EXPECT_EQ(answer ? 1u : 0u, shellops_test::restart_dialog_calls.size());
    }
}

TEST_F(RestartDialog, RestdlgWithoutTheDialogInShell32DoesNothing) {
    // Makes the lookup of the dialog's ordinal answer null, as if shell32 did not export it. The
    // fixture's constructor sets this back to true for the next test.
    shellops_test::restart_dialog_found = false;
    EXPECT_EQ(0, call("restdlg", window_.record()));
    EXPECT_TRUE(shellops_test::restart_dialog_calls.empty());
}

}  // namespace
