// Drives, folders and path forms: free space and type of a drive, the full and short form of a
// path, the system, temporary and special folders, and textual path operations. Each command
// retypes its result variable first; texts go in within min(255, the variable's capacity).
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdint>

#include "frame/hspdllh4.h"
#include "frame/script_text.h"
#include "frame/system_functions.h"
#include "sysinfo/drive_roots.h"

using namespace ciswwra;

namespace {

constexpr std::uint16_t free_space_mode = 2;
constexpr std::uint16_t system_directory_mode = 0;
constexpr std::uint64_t megabyte = 1024 * 1024;

using GetDiskFreeSpaceExFunction = BOOL WINAPI(const char* root, ULARGE_INTEGER* available_to_caller,
                                               ULARGE_INTEGER* total, ULARGE_INTEGER* total_free);

// The room a system call may fill in the variable: min(255, its capacity), NUL included.
DWORD text_room(const HostVariable& variable) {
    return static_cast<DWORD>(std::min<std::size_t>(string_result_limit, variable.capacity_bytes()));
}

constexpr Param last_special_folder = 34;

// The ten operations of getexname, by number: each a path function of shlwapi that takes the
// string (and, all but the extension finder, rewrites it in place).
using PathFunction = char* WINAPI(char* path);
constexpr const char* path_operations[] = {
    "PathStripPathA",       "PathRemoveFileSpecA",  "PathFindExtensionA", "PathStripToRootA", "PathAddBackslashA",
    "PathRemoveBackslashA", "PathQuoteSpacesA",     "PathUnquoteSpacesA", "PathRemoveBlanksA", "PathRemoveExtensionA",
};
constexpr Param find_extension = 2;
constexpr Param last_path_operation = static_cast<Param>(std::size(path_operations)) - 1;

}  // namespace

// p1 variable, p2 root path (null: the current drive): elements 0..3 sectors per cluster, bytes
// per sector, total and free megabytes. -1 when a space query fails. Where the system lacks the
// 64-bit query (Windows 95 before OSR2), the sizes come from the cluster counts.
Result __stdcall getfreesp(Param p1, Param p2, Param, Param) {
    HostVariable variable(p1);
    variable.set_type(HostVariable::Type::integer);
    variable.set_mode(free_space_mode);
    const char* root = address_in<const char>(p2);
    DWORD sectors_per_cluster = 0, bytes_per_sector = 0, free_clusters = 0, total_clusters = 0;
    if (!GetDiskFreeSpaceA(root, &sectors_per_cluster, &bytes_per_sector, &free_clusters, &total_clusters)) {
        return rejected;
    }
    const std::uint64_t cluster_bytes = std::uint64_t{sectors_per_cluster} * bytes_per_sector;
    std::uint64_t total_bytes = total_clusters * cluster_bytes;
    std::uint64_t free_bytes = free_clusters * cluster_bytes;
    if (auto* query = find_system_function<GetDiskFreeSpaceExFunction>("kernel32.dll", "GetDiskFreeSpaceExA")) {
        ULARGE_INTEGER available_to_caller{}, total{}, total_free{};
        if (!query(root, &available_to_caller, &total, &total_free)) return rejected;
        total_bytes = total.QuadPart;
        free_bytes = total_free.QuadPart;
    }
    store_ints(variable, {static_cast<std::int32_t>(sectors_per_cluster), static_cast<std::int32_t>(bytes_per_sector),
                          static_cast<std::int32_t>(total_bytes / megabyte),
                          static_cast<std::int32_t>(free_bytes / megabyte)});
    return succeeded;
}

// p1 variable, p2 drive number 1..26 (1 = A), p4 buffer of at least 4 bytes: element 0 the drive
// type, the drive's root path into the buffer.
Result __stdcall getdvtype(Param p1, Param p2, Param, Param p4) {
    HostVariable variable(p1);
    variable.set_type(HostVariable::Type::integer);
    if (!is_drive_number(p2)) return rejected;
    const char* root = drive_root(p2);
    store_ints(variable, {static_cast<std::int32_t>(GetDriveTypeA(root))});
    if (char* buffer = address_in<char>(p4)) lstrcpyA(buffer, root);
    return succeeded;
}

// p1 variable, p2 root path: element 0 the drive type.
Result __stdcall getndrive(Param p1, Param p2, Param, Param) {
    HostVariable variable(p1);
    variable.set_type(HostVariable::Type::integer);
    if (p2 == 0) return rejected;
    store_ints(variable, {static_cast<std::int32_t>(GetDriveTypeA(address_in<const char>(p2)))});
    return succeeded;
}

// The four queries below hand the variable's data to the system as the buffer, with the room it
// has. Failures are not reported: the variable then holds what the call left there.

// p1 variable, p2 path: the full path.
Result __stdcall getlong(Param p1, Param p2, Param, Param) {
    HostVariable variable(p1);
    variable.set_type(HostVariable::Type::string);
    char* file_part = nullptr;
    if (const DWORD room = text_room(variable)) GetFullPathNameA(address_in<const char>(p2), room, variable.text(), &file_part);
    return succeeded;
}

// p1 variable, p2 path of an existing file or folder: its short (8.3) form.
Result __stdcall getshort(Param p1, Param p2, Param, Param) {
    HostVariable variable(p1);
    variable.set_type(HostVariable::Type::string);
    if (const DWORD room = text_room(variable)) GetShortPathNameA(address_in<const char>(p2), variable.text(), room);
    return succeeded;
}

// p1 variable: the system directory.
Result __stdcall getsysdir(Param p1, Param, Param, Param) {
    HostVariable variable(p1);
    variable.set_type(HostVariable::Type::string);
    variable.set_mode(system_directory_mode);
    if (const DWORD room = text_room(variable)) GetSystemDirectoryA(variable.text(), room);
    return succeeded;
}

// p1 variable: the folder for temporary files, with its trailing backslash.
Result __stdcall gettmpdir(Param p1, Param, Param, Param) {
    HostVariable variable(p1);
    variable.set_type(HostVariable::Type::string);
    if (const DWORD room = text_room(variable)) GetTempPathA(room, variable.text());
    return succeeded;
}

// p1 variable, p2 special-folder number (CSIDL) up to 34: the folder's path. A number above 34:
// -1, nothing written. A number the shell does not know or a folder without a path (such as the
// printers): an empty string and -1.
Result __stdcall getsysfol(Param p1, Param p2, Param, Param) {
    HostVariable variable(p1);
    variable.set_type(HostVariable::Type::string);
    if (p2 > last_special_folder) return rejected;
    // The shell's answer may be as long as MAX_PATH, more than the variable may hold.
    char path[MAX_PATH] = "";
    bool found = false;
    LPITEMIDLIST folder = nullptr;
    if (p2 >= 0 && SUCCEEDED(SHGetSpecialFolderLocation(nullptr, p2, &folder)) && folder != nullptr) {
        // Some shells answer a virtual folder's parse name ("::{...}"), which is no path.
        found = SHGetPathFromIDListA(folder, path) != FALSE && !(path[0] == ':' && path[1] == ':');
        IMalloc* allocator = nullptr;
        if (SUCCEEDED(SHGetMalloc(&allocator)) && allocator != nullptr) {
            allocator->Free(folder);
            allocator->Release();
        }
    }
    if (!found) path[0] = '\0';
    store_text(variable, path);
    return found ? succeeded : rejected;
}

// p1 variable, p2 path (changed in place by every operation but 2), p3 operation 0..9: the
// path's file name, folder, extension, root; with a backslash added or removed, quoted or
// unquoted, blanks trimmed, extension removed. -1 for a null path, another operation, or where
// the system has no path functions (before Internet Explorer 4).
Result __stdcall getexname(Param p1, Param p2, Param p3, Param) {
    HostVariable variable(p1);
    variable.set_type(HostVariable::Type::string);
    if (p2 == 0 || p3 < 0 || p3 > last_path_operation) return rejected;
    auto* operation = find_system_function<PathFunction>("shlwapi.dll", path_operations[p3]);
    if (operation == nullptr) return rejected;
    char* path = address_in<char>(p2);
    const char* result = operation(path);
    if (p3 != find_extension || result == nullptr) result = path;
    store_text(variable, result);
    return succeeded;
}
