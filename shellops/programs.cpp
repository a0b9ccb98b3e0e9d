// Programs and documents started, a folder deleted through the shell, a removable disk's format
// dialog, and a named mutex that tells a script whether another instance of it runs.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstddef>
#include <cstring>
#include <iterator>

#include "frame/gdi_handles.h"
#include "frame/hspdllh4.h"
#include "sysinfo/drive_roots.h"

using namespace ciswwra;

namespace {

// The shell reads its file-operation request byte-packed on 32-bit Windows.
static_assert(offsetof(SHFILEOPSTRUCTA, wFunc) == 4);
static_assert(offsetof(SHFILEOPSTRUCTA, pFrom) == 8);
static_assert(offsetof(SHFILEOPSTRUCTA, pTo) == 12);
static_assert(offsetof(SHFILEOPSTRUCTA, fFlags) == 16);
static_assert(offsetof(SHFILEOPSTRUCTA, fAnyOperationsAborted) == 18);
static_assert(offsetof(SHFILEOPSTRUCTA, hNameMappings) == 22);
static_assert(offsetof(SHFILEOPSTRUCTA, lpszProgressTitle) == 26);
static_assert(sizeof(SHFILEOPSTRUCTA) == 30);

// wsexec's show modes by p3; any other value shows the window as it is.
constexpr int launch_show_commands[] = {SW_MINIMIZE, SW_MAXIMIZE, SW_SHOWMINIMIZED, SW_SHOWNORMAL, SW_HIDE};
constexpr int launch_show_default = SW_SHOW;

int launch_show_command(Param mode) {
    return (mode >= 0 && mode < static_cast<Param>(std::size(launch_show_commands))) ? launch_show_commands[mode]
                                                                                     : launch_show_default;
}

constexpr Param print_verb = 1;

void free_from_heap(char* memory) { HeapFree(GetProcessHeap(), 0, memory); }
using unique_heap_text = unique_handle<char*, free_from_heap>;

// The folder as the shell's list of names: the path and one more NUL, so the list ends in two.
unique_heap_text name_list_of(const char* path) {
    const std::size_t length = std::strlen(path);
    unique_heap_text list(static_cast<char*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, length + 2)));
    if (list) std::memcpy(list.get(), path, length);
    return list;
}

constexpr WORD simple_progress = FOF_SIMPLEPROGRESS;  // 256, for a negative p3
static_assert(simple_progress == 256);

constexpr char deletion_failed_text[] = "フォルダの削除に失敗しました。";
constexpr char deletion_failed_caption[] = "フォルダの削除";
static_assert(sizeof deletion_failed_caption == 14 + 1, "the texts must be compiled to Shift_JIS");

constexpr char default_mutex_name[] = "Ciswwra";

}  // namespace

// p1 0 hidden, 1 shown; p2 command line. Hands back what WinExec answers: above 31 when the
// program started, otherwise the system's error number.
Result __stdcall dosexec(Param p1, Param p2, Param, Param) {
    if (p2 == 0 || p1 < 0 || p1 > 1) return rejected;
    const UINT started = WinExec(address_in<const char>(p2), p1 == 1 ? SW_SHOW : SW_HIDE);
    return hand_back(static_cast<std::int32_t>(started));
}

// p1 file, p2 parameters (0 for none), p3 show mode, p4 0 "open", 1 "print" (any other: "open").
Result __stdcall wsexec(Param p1, Param p2, Param p3, Param p4) {
    if (p1 == 0) return rejected;
    const char* verb = p4 == print_verb ? "print" : "open";
    const char* parameters = p2 != 0 ? address_in<const char>(p2) : "";

    ShellExecuteA(nullptr, verb, address_in<const char>(p1), parameters, "", launch_show_command(p3));
    return succeeded;
}

// p1 window, p2 folder, p3 operation flags (negative: simple progress). A failed deletion is
// told in a message box. Hands back -1 whether the folder went or not.
Result __stdcall delfolder(Param p1, Param p2, Param p3, Param) {
    // A missing path is an empty one, which the shell refuses like any other it cannot delete.
    unique_heap_text folders = name_list_of(p2 != 0 ? address_in<const char>(p2) : "");

    SHFILEOPSTRUCTA request{};
    request.hwnd = HostWindow(p1).window();
    request.wFunc = FO_DELETE;
    request.pFrom = folders.get();
    request.pTo = "";
    request.fFlags = p3 < 0 ? simple_progress : static_cast<FILEOP_FLAGS>(p3);
    request.fAnyOperationsAborted = FALSE;

    if (!folders || SHFileOperationA(&request) != 0) {
        MessageBoxA(nullptr, deletion_failed_text, deletion_failed_caption, MB_OK);
    }
    return rejected;
}

// p1 window, p2 drive number 1..26 (1 = A): the system's format dialog for a removable drive.
Result __stdcall fdformat(Param p1, Param p2, Param, Param) {
    if (!is_drive_number(p2)) return rejected;
    if (GetDriveTypeA(drive_root(p2)) != DRIVE_REMOVABLE) return rejected;

    SHFormatDrive(HostWindow(p1).window(), static_cast<UINT>(p2 - 1), SHFMT_ID_DEFAULT, SHFMT_OPT_FULL);
    return succeeded;
}

// p1 mutex name (0: "Ciswwra"). Hands back 1 when the mutex existed already, 0 otherwise. The
// mutex is kept, owned, until the process ends.
Result __stdcall exapend(Param p1, Param, Param, Param) {
    const char* name = p1 != 0 ? address_in<const char>(p1) : default_mutex_name;
    CreateMutexA(nullptr, -1, name);
    return GetLastError() == ERROR_ALREADY_EXISTS ? hand_back(1) : succeeded;
}
