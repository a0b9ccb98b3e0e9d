// The shell's control-panel pages and system tasks, the restart dialog, the disk checker, the
// screen saver and the wallpaper. Each command launches or signals something outside the script
// and returns without waiting for it; fixed pauses give a launched program time to show itself.
#include <windows.h>
#include <shellapi.h>

#include <iterator>

#include "frame/hspdllh4.h"
#include "frame/system_functions.h"

using namespace ciswwra;

namespace {

constexpr int show_default = SW_SHOWDEFAULT;  // 10
static_assert(show_default == 10);

// Every launch of these commands: no owner, the verb "OPEN", no working directory of its own.
void launch(const char* file, const char* arguments) {
    ShellExecuteA(nullptr, "OPEN", file, arguments, "", show_default);
}

// The control-panel runner's arguments, one row an applet page.
constexpr const char* applet_commands[] = {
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
constexpr Param applet_count = static_cast<Param>(std::size(applet_commands));
static_assert(applet_count == 40);
constexpr Param display_applet_first_page = 8;  // also what every negative index opens

// The system tasks that only launch a program: the file and its arguments.
struct TaskLaunch {
    const char* file;
    const char* arguments;
};
constexpr Param first_launch_task = 9;
constexpr TaskLaunch task_launches[] = {
    {"Rundll.exe", "user.exe,exitwindowsexec"},
    {"Rundll.exe", "user.exe,exitwindows"},
    {"rundll32.exe", "shell32.dll,SHHelpShortcuts_RunDLL AddPrinter"},
    {"control.exe", "sysdm.cpl @1"},
    {"rundll32.exe", "rnaui.dll,RnaWizard"},
    {"Explorer", "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{21EC2020-3AEA-1069-A2DD-08002B30309D}"},
    {"Explorer", "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{2227A280-3AEA-1069-A2DE-08002B30309D}"},
    {"Explorer", "::{208D2C60-3AEA-1069-A2D7-08002B30309D}"},
    {"Explorer", "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"},
    {"Explorer", "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{D6277990-4C6A-11CF-8D87-00AA0060F5BF}"},
};
constexpr Param task_count = first_launch_task + static_cast<Param>(std::size(task_launches));
static_assert(task_count == 19);

enum SystemTask : Param {
    show_taskbar,
    hide_taskbar,
    enable_start_button,
    disable_start_button,
    open_start_menu,
    open_explorer,
    open_find,
    open_run,
    bring_to_front,
};

HWND taskbar() { return FindWindowA("Shell_TrayWnd", nullptr); }

// The Start button: the taskbar's first "Button" child. Without a taskbar there is none; a search
// from the desktop would find some other program's top-level button instead.
HWND start_button() {
    HWND bar = taskbar();
    return bar != nullptr ? FindWindowExA(bar, nullptr, "Button", nullptr) : nullptr;
}

void enable_start_button_window(BOOL enable) {
    if (HWND button = start_button()) EnableWindow(button, enable);
}

constexpr BYTE windows_key = VK_LWIN;  // 91
static_assert(windows_key == 91);

void windows_key_event(DWORD flags) { keybd_event(windows_key, 0, flags, 0); }

// The Windows key with a letter, as a shortcut: the letter gets no key-up.
void windows_key_shortcut(BYTE letter) {
    windows_key_event(0);
    Sleep(50);
    keybd_event(letter, 0, 0, 0);
    windows_key_event(KEYEVENTF_KEYUP);
}

// The reason shown above the system's own restart question: Shift_JIS on Windows 95/98, UTF-16
// on NT, each ending in two carriage returns.
constexpr char restart_text_ansi[] = "Windowsを再起動します。\r\r";
constexpr wchar_t restart_text_wide[] = L"WindowsNTを再起動します。\r\r";
static_assert(sizeof restart_text_ansi == 25 + 1, "the text must be compiled to Shift_JIS");
static_assert(std::size(restart_text_wide) == 19 + 1);

constexpr DWORD restart_windows = 0x42;  // EW_RESTARTWINDOWS
constexpr WORD restart_dialog_ordinal = 59;  // shell32 exports it under this number only

using RestartDialogAnsi = int WINAPI(HWND, const char*, DWORD);
using RestartDialogWide = int WINAPI(HWND, const wchar_t*, DWORD);

enum ScreenSaverFunction : Param {
    start_screen_saver,
    open_screen_saver_page,
    query_time_out,
    enable_screen_saver,
    disable_screen_saver,
    set_time_out,
};

enum WallpaperMode : Param { wallpaper_and_display_page, wallpaper_broadcast_and_display_page, wallpaper_broadcast };

constexpr UINT update_ini_file = SPIF_UPDATEINIFILE;                           // 1
constexpr UINT update_and_broadcast = SPIF_UPDATEINIFILE | SPIF_SENDWININICHANGE;  // 3

}  // namespace

// p1 applet page 0..39 (negative: the display applet's first page).
Result __stdcall cplrun(Param p1, Param, Param, Param) {
    if (p1 >= applet_count) return rejected;
    const Param row = p1 < 0 ? display_applet_first_page : p1;

    launch("Rundll32.exe", applet_commands[row]);
    Sleep(400);
    SetForegroundWindow(GetForegroundWindow());
    return succeeded;
}

// p1 task 0..18, p2 the window for task 8.
Result __stdcall extask(Param p1, Param p2, Param, Param) {
    if (p1 < 0 || p1 >= task_count) return rejected;

    switch (p1) {
    case show_taskbar: ShowWindow(taskbar(), SW_SHOW); break;
    case hide_taskbar: ShowWindow(taskbar(), SW_HIDE); break;
    case enable_start_button: enable_start_button_window(-1); break;
    case disable_start_button: enable_start_button_window(0); break;
    case open_start_menu:
        windows_key_event(0);
        Sleep(50);
        windows_key_event(KEYEVENTF_KEYUP);
        break;
    case open_explorer: windows_key_shortcut('E'); break;
    case open_find: windows_key_shortcut('F'); break;
    case open_run: windows_key_shortcut('R'); break;
    case bring_to_front: SetForegroundWindow(handle_from<HWND>(p2)); break;
    default: {
        const TaskLaunch& task = task_launches[p1 - first_launch_task];
        launch(task.file, task.arguments);
        break;
    }
    }
    return succeeded;
}

// p1 window: the system's restart dialog, owned by it.
Result __stdcall restdlg(Param p1, Param, Param, Param) {
    HWND owner = HostWindow(p1).window();
    OSVERSIONINFOA version;
    if (!read_system_version(version)) return succeeded;

    if (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        if (auto* dialog = find_system_function<RestartDialogAnsi>("shell32.dll", MAKEINTRESOURCEA(restart_dialog_ordinal))) {
            dialog(owner, restart_text_ansi, restart_windows);
        }
    } else if (auto* dialog = find_system_function<RestartDialogWide>("shell32.dll", MAKEINTRESOURCEA(restart_dialog_ordinal))) {
        dialog(owner, restart_text_wide, restart_windows);
    }
    return succeeded;
}

// Starts the disk checker and presses its start button, at a fixed place in its window. Without
// a checker window (NT has no such program) nothing is clicked: the click would land in whatever
// window is in front.
Result __stdcall scanrun(Param, Param, Param, Param) {
    launch("SCANDSKW.EXE", "");
    Sleep(500);
    HWND checker = FindWindowA("ScanDiskWDlgClass", nullptr);
    if (checker == nullptr) return succeeded;
    SetForegroundWindow(checker);

    RECT frame{};
    GetWindowRect(GetForegroundWindow(), &frame);
    const POINT start_button{frame.left + 270, frame.top + 325};
    SetCursorPos(start_button.x, start_button.y);
    Sleep(200);
    mouse_event(MOUSEEVENTF_LEFTDOWN, start_button.x, start_button.y, 0, 0);
    mouse_event(MOUSEEVENTF_LEFTUP, start_button.x, start_button.y, 0, 0);
    Sleep(100);
    SetCursorPos(frame.left + 370, frame.top + 325);
    return succeeded;
}

// p1 window, p2 function 0..5, p3 minutes (function 5). Function 2 hands back the time-out in
// whole minutes.
Result __stdcall scrmode(Param p1, Param p2, Param p3, Param) {
    if (p2 < start_screen_saver || p2 > set_time_out) return rejected;
    if (p2 == set_time_out && p3 < 0) return rejected;

    switch (p2) {
    case start_screen_saver: SendMessageA(HostWindow(p1).window(), WM_SYSCOMMAND, SC_SCREENSAVE, 0); break;
    case open_screen_saver_page: launch("rundll32.exe", "shell32.dll,Control_RunDLL desk.cpl,,1"); break;
    case query_time_out: {
        // A query that fails leaves the number as it started: no time-out.
        int seconds = 0;
        SystemParametersInfoA(SPI_GETSCREENSAVETIMEOUT, 0, &seconds, update_ini_file);
        return hand_back(seconds / 60);
    }
    case enable_screen_saver: SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, 1, nullptr, update_ini_file); break;
    case disable_screen_saver: SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, 0, nullptr, update_ini_file); break;
    case set_time_out:
        SystemParametersInfoA(SPI_SETSCREENSAVETIMEOUT, static_cast<UINT>(p3) * 60u, nullptr, update_ini_file);
        break;
    }
    return succeeded;
}

// p1 0 (the system requires it), p2 wallpaper file, p3 mode 0..2 (any other: 0).
Result __stdcall wallset(Param p1, Param p2, Param p3, Param) {
    if (p1 != 0) return rejected;
    const Param mode = (p3 >= wallpaper_and_display_page && p3 <= wallpaper_broadcast) ? p3 : wallpaper_and_display_page;

    const UINT flags = mode == wallpaper_and_display_page ? update_ini_file : update_and_broadcast;
    SystemParametersInfoA(SPI_SETDESKWALLPAPER, static_cast<UINT>(p1), address_in<char>(p2), flags);
    if (mode != wallpaper_broadcast) launch("rundll32.exe", "shell32.dll,Control_RunDLL desk.cpl 画面");
    return succeeded;
}
