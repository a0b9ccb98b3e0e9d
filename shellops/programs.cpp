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
// The script's string ends at its first NUL: whatever follows is no further name of the list.
unique_heap_text name_list_of(const char* path) {
    const std::size_t length = std::strlen(path);
    unique_heap_text list(static_cast<char*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, length + 2)));
    if (list) std::memcpy(list.get(), path, length);
    return list;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Whether a full path names nothing below the root of its drive ("C:\") or of its share
// ("\\server\share"), or holds a wildcard. Read a character at a time: the second byte of a
// double-byte character may be a backslash.
bool is_root_or_pattern(const char* full_path) {
    const bool network_path = is_separator(full_path[0]) && is_separator(full_path[1]);
    const char* at = full_path;
    if (at[0] != '\0' && at[1] == ':') at += 2;
    int names = 0;
    bool in_name = false;
    while (*at != '\0') {
        if (*at == '*' || *at == '?') return true;
        if (is_separator(*at)) {
            in_name = false;
            ++at;
            continue;
        }
        if (!in_name) ++names;
        in_name = true;
        at += IsDBCSLeadByte(static_cast<BYTE>(*at)) && at[1] != '\0' ? 2 : 1;
    }
    return names <= (network_path ? 2 : 0);
}

// Only one folder may go, as the system resolves the path against the current folder: not the
// empty path, not a root (the whole drive or share would be emptied), not a pattern (a folder's
// name holds no wildcard; a pattern deletes whatever matches it). A full path longer than
// MAX_PATH is refused too: the shell's file operations take none.
bool names_one_folder(const char* path) {
    if (*path == '\0') return false;
    char full_path[MAX_PATH];
    char* file_part = nullptr;
    const DWORD length = GetFullPathNameA(path, sizeof full_path, full_path, &file_part);
    return length != 0 && length < sizeof full_path && !is_root_or_pattern(full_path);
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

// p1 window, p2 folder, p3 operation flags (negative: simple progress). A failed or refused
// deletion is told in a message box. Hands back -1 whether the folder went or not.
Result __stdcall delfolder(Param p1, Param p2, Param p3, Param) {
    // A missing path is an empty one: refused like a root or a pattern, never handed to the shell.
    const char* folder = p2 != 0 ? address_in<const char>(p2) : "";
    unique_heap_text folders = names_one_folder(folder) ? name_list_of(folder) : unique_heap_text{};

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
