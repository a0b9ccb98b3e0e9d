/*
 * Replaces chosen imports of the plugin with functions that mostly just count the call and return
 * a believable answer, and watches the calls made meanwhile. The constructor puts the replacements
 * in first, then the exception handler, the hand that ends modal loops and the watchdog thread;
 * the destructor takes them away in the opposite order. The replacements are plain functions
 * without an object, so they reach the live Sandbox through variables at file level, which allows
 * one Sandbox at a time. Callers put begin_call and end_call around a call; the watchdog and the
 * crash report act only between the two.
 */
#include "tests/reliability/sandbox.h"

#include <shellapi.h>
#include <shlobj.h>
#include <commdlg.h>
#include <winnetwk.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include "host/import_patch.h"
#include "host/messages.h"
#include "host/pe_file.h"
#include "host/plugin.h"

namespace reliability {
namespace {

// Points into the live Sandbox's Parts and is null outside its lifetime, when note() counts
// nothing.
std::map<std::string, int>* calls = nullptr;
void note(const char* name) {
    if (calls != nullptr) ++(*calls)[name];
}

// Calls whose effect would reach beyond the test: the clock, shutdown, launched programs and
// documents, help, files deleted or formatted, network drives, settings of the desktop, the
// machine-wide keyboard and mouse, the notification area, and dialogs the sweep cannot read.
BOOL WINAPI set_local_time(const SYSTEMTIME*) { return note("SetLocalTime"), TRUE; }
BOOL WINAPI set_system_time(const SYSTEMTIME*) { return note("SetSystemTime"), TRUE; }
// WinExec reports success with a value above 31.
UINT WINAPI win_exec(LPCSTR, UINT) { return note("WinExec"), 33; }
// Fails rather than pretending to succeed: success would oblige it to fill in process and thread
// handles that the plugin may then wait on or close.
BOOL WINAPI create_process(LPCSTR, LPSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID, LPCSTR,
                           LPSTARTUPINFOA, LPPROCESS_INFORMATION) {
    note("CreateProcessA");
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
}
// Returns at once, so a plugin command that waits costs the test no time.
void WINAPI sleep(DWORD) { note("Sleep"); }
// The trailing underscore here and in the next function avoids a clash with the functions
// windows.h declares.
void WINAPI keybd_event_(BYTE, BYTE, DWORD, ULONG_PTR) { note("keybd_event"); }
void WINAPI mouse_event_(DWORD, DWORD, DWORD, DWORD, ULONG_PTR) { note("mouse_event"); }
BOOL WINAPI exit_windows(UINT, DWORD) { return note("ExitWindowsEx"), TRUE; }
int WINAPI message_box(HWND, LPCSTR, LPCSTR, UINT) { return note("MessageBoxA"), IDOK; }
int WINAPI message_box_ex(HWND, LPCSTR, LPCSTR, UINT, WORD) { return note("MessageBoxExA"), IDOK; }
BOOL WINAPI win_help(HWND, LPCSTR, UINT, ULONG_PTR) { return note("WinHelpA"), TRUE; }
// Null is the answer for "no such window", so the plugin never gets hold of another program's
// window.
HWND WINAPI find_window(LPCSTR, LPCSTR) { return note("FindWindowA"), nullptr; }
// As with WinExec, a value above 32 means success; 42 is just such a value and not a real
// instance.
HINSTANCE WINAPI shell_execute(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT) {
    note("ShellExecuteA");
    return reinterpret_cast<HINSTANCE>(42);
}
BOOL WINAPI shell_execute_ex(SHELLEXECUTEINFOA* info) {
    note("ShellExecuteExA");
    info->hInstApp = reinterpret_cast<HINSTANCE>(42);
    return TRUE;
}
int WINAPI file_operation(SHFILEOPSTRUCTA*) { return note("SHFileOperationA"), 0; }
// Null is what the real function returns when the user cancels, and so is the FALSE of choose_font
// below.
LPITEMIDLIST WINAPI browse_for_folder(BROWSEINFOA*) { return note("SHBrowseForFolderA"), nullptr; }
BOOL WINAPI choose_font(CHOOSEFONTA*) { return note("ChooseFontA"), FALSE; }
BOOL WINAPI notify_icon(DWORD, NOTIFYICONDATAA*) { return note("Shell_NotifyIconA"), TRUE; }
DWORD WINAPI add_connection(NETRESOURCEA*, LPCSTR, LPCSTR, DWORD) { return note("WNetAddConnection2A"), NO_ERROR; }
DWORD WINAPI cancel_connection(LPCSTR, DWORD, BOOL) { return note("WNetCancelConnection2A"), NO_ERROR; }
DWORD WINAPI connection_dialog(HWND, DWORD) { return note("WNetConnectionDialog"), NO_ERROR; }
DWORD WINAPI disconnect_dialog(HWND, DWORD) { return note("WNetDisconnectDialog"), NO_ERROR; }
// Reports success but writes nothing, so a later read of the same value still finds the old one.
LONG WINAPI reg_set_value(HKEY, LPCSTR, DWORD, DWORD, const BYTE*, DWORD) { return note("RegSetValueExA"), ERROR_SUCCESS; }
DWORD WINAPI format_drive(HWND, UINT, UINT, UINT) { return note("SHFormatDrive"), 0xFFFFFFFE; }
int WINAPI restart_dialog(HWND, LPCVOID, DWORD) { return note("RestartDialog"), IDNO; }

// Settings are only read; a change of a desktop setting is answered as done.
const void* real_parameters_info = nullptr;
// Only the actions listed go to the real function; all others are counted and answered TRUE with
// data left untouched. A read that the plugin newly depends on therefore has to be added to the
// list, or its buffer stays unfilled.
BOOL WINAPI parameters_info(UINT action, UINT number, PVOID data, UINT flags) {
    static const std::set<UINT> reads = {SPI_GETSCREENSAVETIMEOUT, SPI_GETSCREENSAVEACTIVE, SPI_GETWORKAREA,
                                         SPI_GETFOREGROUNDLOCKTIMEOUT, SPI_GETNONCLIENTMETRICS,
                                         SPI_GETICONTITLELOGFONT, SPI_GETDESKWALLPAPER};
    if (reads.count(action) == 0) return note("SystemParametersInfoA"), TRUE;
    return reinterpret_cast<decltype(&SystemParametersInfoA)>(const_cast<void*>(real_parameters_info))(action, number,
                                                                                                       data, flags);
}

// Calls looked up at run time that reach beyond the test are answered the same way.
const void* real_get_proc_address = nullptr;
// Lookups are passed on except for two functions, whose replacements are returned instead. It does
// not count itself, so GetProcAddress never appears among the counted calls.
FARPROC WINAPI get_proc_address(HMODULE module, LPCSTR name) {
    const auto real = reinterpret_cast<decltype(&GetProcAddress)>(const_cast<void*>(real_get_proc_address));
    // The name may be an ordinal in place of a pointer; this has to be settled before the
    // comparison with text below, which would otherwise read memory at an address such as 59.
    if (IS_INTRESOURCE(name)) {
        if (module == GetModuleHandleA("shell32.dll") && reinterpret_cast<ULONG_PTR>(name) == 59) {
            return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(restart_dialog));
        }
        return real(module, name);
    }
    if (std::string_view(name) == "SHFormatDrive") return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(format_drive));
    return real(module, name);
}

// The replacement is stored without its type, so the compiler cannot check it: its parameters and
// WINAPI must match the real function by hand, or the stack is left wrong after the call on 32-bit
// Windows.
struct Interception {
    const char* dll;
    const char* function;
    const void* replacement;
};
const Interception interceptions[] = {
    {"kernel32.dll", "SetLocalTime", reinterpret_cast<const void*>(set_local_time)},
    {"kernel32.dll", "SetSystemTime", reinterpret_cast<const void*>(set_system_time)},
    {"kernel32.dll", "WinExec", reinterpret_cast<const void*>(win_exec)},
    {"kernel32.dll", "CreateProcessA", reinterpret_cast<const void*>(create_process)},
    {"kernel32.dll", "Sleep", reinterpret_cast<const void*>(sleep)},
    {"kernel32.dll", "GetProcAddress", reinterpret_cast<const void*>(get_proc_address)},
    {"user32.dll", "keybd_event", reinterpret_cast<const void*>(keybd_event_)},
    {"user32.dll", "mouse_event", reinterpret_cast<const void*>(mouse_event_)},
    {"user32.dll", "ExitWindowsEx", reinterpret_cast<const void*>(exit_windows)},
    {"user32.dll", "MessageBoxA", reinterpret_cast<const void*>(message_box)},
    {"user32.dll", "MessageBoxExA", reinterpret_cast<const void*>(message_box_ex)},
    {"shell32.dll", "SHFormatDrive", reinterpret_cast<const void*>(format_drive)},
    {"user32.dll", "WinHelpA", reinterpret_cast<const void*>(win_help)},
    {"user32.dll", "FindWindowA", reinterpret_cast<const void*>(find_window)},
    {"user32.dll", "SystemParametersInfoA", reinterpret_cast<const void*>(parameters_info)},
    {"shell32.dll", "ShellExecuteA", reinterpret_cast<const void*>(shell_execute)},
    {"shell32.dll", "ShellExecuteExA", reinterpret_cast<const void*>(shell_execute_ex)},
    {"shell32.dll", "SHFileOperationA", reinterpret_cast<const void*>(file_operation)},
    {"shell32.dll", "SHBrowseForFolderA", reinterpret_cast<const void*>(browse_for_folder)},
    {"shell32.dll", "Shell_NotifyIconA", reinterpret_cast<const void*>(notify_icon)},
    {"comdlg32.dll", "ChooseFontA", reinterpret_cast<const void*>(choose_font)},
    {"mpr.dll", "WNetAddConnection2A", reinterpret_cast<const void*>(add_connection)},
    {"mpr.dll", "WNetCancelConnection2A", reinterpret_cast<const void*>(cancel_connection)},
    {"mpr.dll", "WNetConnectionDialog", reinterpret_cast<const void*>(connection_dialog)},
    {"mpr.dll", "WNetDisconnectDialog", reinterpret_cast<const void*>(disconnect_dialog)},
    {"advapi32.dll", "RegSetValueExA", reinterpret_cast<const void*>(reg_set_value)},
};

// The call under way, read by the watchdog thread and the exception handler.
std::mutex call_mutex;
// Guarded by call_mutex; the two atomics below are read without it.
std::string call_description;
std::atomic<DWORD> call_started{0};
std::atomic<bool> call_active{false};

// Flushes at once, because the process may end right after the report.
void report(const char* what) {
    std::lock_guard lock(call_mutex);
    std::fprintf(stderr, "\n*** %s during %s\n", what, call_description.c_str());
    std::fflush(stderr);
}

// A vectored handler runs before any handler on the stack, so a violation that the plugin would
// catch itself is reported too. It only reports: the search goes on and the outcome is as it would
// be without it.
LONG CALLBACK on_exception(EXCEPTION_POINTERS* exception) {
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    if (call_active && (code == EXCEPTION_ACCESS_VIOLATION || code == EXCEPTION_STACK_OVERFLOW)) {
        report(code == EXCEPTION_ACCESS_VIOLATION ? "access violation (a write or read past its bounds?)"
                                                  : "stack overflow");
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

// Ends modal loops from inside: dialogs and message boxes cancelled, popup menus closed, move
// and size loops left with Escape.
bool end_modal_loops() {
    // Posted, not sent, so that the dialog's own loop takes them up. A dialog that ignores the
    // cancel command still gets the close message after it.
    if (HWND dialog = host::find_dialog()) {
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        PostMessageA(dialog, WM_CLOSE, 0, 0);
    }
    if (host::find_popup_menu() != nullptr) EndMenu();
    // GetCapture and EndMenu concern only the calling thread, so this has to run on the thread
    // that is in the modal loop.
    if (HWND capture = GetCapture()) {
        PostMessageA(capture, WM_KEYDOWN, VK_ESCAPE, 0);
        PostMessageA(capture, WM_KEYUP, VK_ESCAPE, 0);
    }
    return false;
}

}  // namespace

struct Sandbox::Parts {
    std::map<std::string, int> calls;
    std::vector<std::unique_ptr<host::PluginImportPatch>> patches;
    PVOID exception_handler = nullptr;
    std::thread watchdog;
    std::atomic<bool> stopping{false};
    std::unique_ptr<host::ModalHand> modal_hand;
};

Sandbox::Sandbox() : parts_(std::make_unique<Parts>()) {
    // Set before the first patch goes in, so that no replaced call goes uncounted.
    calls = &parts_->calls;
    for (const Interception& interception : interceptions) {
        auto patch = std::make_unique<host::PluginImportPatch>(interception.dll, interception.function,
                                                               interception.replacement);
        // A patch that did not take hold is dropped, so the real function pointers below are
        // stored only from a working patch.
        if (!patch->active()) continue;
        if (std::string_view(interception.function) == "SystemParametersInfoA") real_parameters_info = patch->original();
        if (std::string_view(interception.function) == "GetProcAddress") real_get_proc_address = patch->original();
        parts_->patches.push_back(std::move(patch));
    }
    // The 1 puts this handler ahead of the vectored handlers already registered.
    parts_->exception_handler = AddVectoredExceptionHandler(1, on_exception);
    parts_->modal_hand = std::make_unique<host::ModalHand>(end_modal_loops, 20);
    // The thread holds a bare pointer to Parts, which stays valid because the destructor joins the
    // thread before Parts is freed.
    parts_->watchdog = std::thread([parts = parts_.get()] {
        while (!parts->stopping) {
            // The real Sleep: only the plugin's import table is changed, not this program's. With
            // one look every 200 ms, a hang is reported shortly after the 20 seconds are over.
            Sleep(200);
            if (call_active && GetTickCount() - call_started > hang_milliseconds) {
                report("hang (no return within the watchdog's time)");
                // The hung thread cannot be made to return, so the process ends here without
                // running destructors; exit code 4 marks this case.
                TerminateProcess(GetCurrentProcess(), 4);
            }
        }
    });
}

Sandbox::~Sandbox() {
    // The flag comes before the join, which then waits at most about one 200 ms sleep. The counter
    // pointer is cleared last, once the patches that lead to note() are gone.
    parts_->stopping = true;
    parts_->watchdog.join();
    parts_->modal_hand.reset();
    RemoveVectoredExceptionHandler(parts_->exception_handler);
    parts_->patches.clear();
    calls = nullptr;
}

// Holds only functions called at least once; one never called has no entry.
const std::map<std::string, int>& Sandbox::intercepted_calls() const { return parts_->calls; }

// Lists the whole table, including functions the plugin may not import.
const std::set<std::string>& Sandbox::intercepted_functions() {
    static const std::set<std::string> names = [] {
        std::set<std::string> result;
        for (const Interception& interception : interceptions) result.insert(interception.function);
        return result;
    }();
    return names;
}

// Time and description are set before the flag goes up, so the watchdog does not measure a new
// call from an old start time. The lock is released before the plugin is called, which lets
// report() take it during the call.
void Sandbox::begin_call(const std::string& description) {
    {
        std::lock_guard lock(call_mutex);
        call_description = description;
    }
    call_started = GetTickCount();
    call_active = true;
}

void Sandbox::end_call() { call_active = false; }

// An unreadable file gives an empty list, the same as a file without imports.
std::vector<std::string> plugin_imports() {
    const auto pe = host::PeFile::read(host::Plugin::instance().path());
    return pe ? pe->imported_functions : std::vector<std::string>{};
}

}  // namespace reliability
