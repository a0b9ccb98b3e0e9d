// Calls of the plugin whose effects would reach beyond the test (launched programs, pauses,
// machine-wide keyboard input, system settings, the restart dialog), answered here instead and
// recorded in order, one line a call with every argument spelt out.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/import_patch.h"

namespace shellops_test {

inline std::vector<std::string> recorded_calls;

// A text in double quotes, or null. (Appending, not inserting in front: GCC 12 warns wrongly on
// "text" + std::string.)
inline std::string quoted(const char* text) {
    return text == nullptr ? "null" : std::string(1, '"').append(text).append(1, '"');
}
inline std::string number(const void* handle) { return std::to_string(reinterpret_cast<std::uintptr_t>(handle)); }

inline std::string shell_execute_line(HWND owner, const char* verb, const char* file, const char* parameters,
                                      const char* directory, int show) {
    return "ShellExecuteA(" + number(owner) + ", " + quoted(verb) + ", " + quoted(file) + ", " + quoted(parameters) +
           ", " + quoted(directory) + ", " + std::to_string(show) + ")";
}

// A launch as the system-task commands make it: no owner, "OPEN", no working directory, SW_SHOWDEFAULT.
inline std::string launch_line(const char* file, const char* arguments) {
    return shell_execute_line(nullptr, "OPEN", file, arguments, "", 10);
}

inline std::string sleep_line(DWORD milliseconds) { return "Sleep(" + std::to_string(milliseconds) + ")"; }

inline HINSTANCE WINAPI record_shell_execute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                                             INT show) {
    recorded_calls.push_back(shell_execute_line(owner, verb, file, parameters, directory, show));
    return reinterpret_cast<HINSTANCE>(42);  // above 32: as if the program had started
}

// Pauses are recorded and, only where a test needs the time to pass, taken for real.
inline bool sleep_for_real = false;
inline void WINAPI record_sleep(DWORD milliseconds) {
    recorded_calls.push_back(sleep_line(milliseconds));
    if (sleep_for_real) Sleep(milliseconds);
}

// Launches and pauses of the plugin, recorded while this lives.
class RecordedLaunches {
public:
    RecordedLaunches() {
        recorded_calls.clear();
        sleep_for_real = false;
    }
    bool active() const { return shell_execute_.active() && sleep_.active(); }

private:
    host::PluginImportPatch shell_execute_{"shell32.dll", "ShellExecuteA", reinterpret_cast<const void*>(record_shell_execute)};
    host::PluginImportPatch sleep_{"kernel32.dll", "Sleep", reinterpret_cast<const void*>(record_sleep)};
};

// The restart dialog, which shell32 exports under ordinal 59 only: the plugin looks it up with
// GetProcAddress, and the lookup hands back the recorder. The text is kept as its address, to be
// read as ANSI or UTF-16 by the test that knows which to expect.
struct RestartDialogCall {
    HWND owner;
    const void* text;
    DWORD flags;
};
inline std::vector<RestartDialogCall> restart_dialog_calls;
inline bool restart_dialog_found = true;

inline int WINAPI record_restart_dialog(HWND owner, const void* text, DWORD flags) {
    restart_dialog_calls.push_back({owner, text, flags});
    return IDNO;
}

inline FARPROC WINAPI answer_get_proc_address(HMODULE module, LPCSTR name) {
    if (module == GetModuleHandleA("shell32.dll") && reinterpret_cast<std::uintptr_t>(name) == 59) {
        return restart_dialog_found ? reinterpret_cast<FARPROC>(reinterpret_cast<void*>(record_restart_dialog)) : nullptr;
    }
    return GetProcAddress(module, name);
}

class RecordedRestartDialog {
public:
    RecordedRestartDialog() {
        restart_dialog_calls.clear();
        restart_dialog_found = true;
    }
    bool active() const { return lookup_.active(); }

private:
    host::PluginImportPatch lookup_{"kernel32.dll", "GetProcAddress", reinterpret_cast<const void*>(answer_get_proc_address)};
};

}  // namespace shellops_test
