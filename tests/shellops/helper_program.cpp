// A small program that the shell-operation tests start, never part of the plugin:
//   helper marker FILE       leaves FILE telling how it was started (show command, process ID)
//   helper exapend [NAME]    calls the plugin's exapend from a second process and exits with its
//                            result (0 or -1); 100 and 101 when the plugin cannot be loaded
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int leave_marker(const char* path) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    // Written under another name first, so that the test never reads half a file.
    const std::string partial = std::string(path) + ".part";
    FILE* file = std::fopen(partial.c_str(), "w");
    if (file == nullptr) return 1;
    std::fprintf(file, "show %d uses-show %d process %lu\n", static_cast<int>(startup.wShowWindow),
                 (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? 1 : 0, GetCurrentProcessId());
    std::fclose(file);
    return MoveFileA(partial.c_str(), path) ? 0 : 1;
}

int call_exapend(const char* name) {
    HMODULE plugin = LoadLibraryA("Ciswwra.dll");
    if (plugin == nullptr) return 100;
    using Command = std::int32_t(__stdcall*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t);
    auto exapend = reinterpret_cast<Command>(reinterpret_cast<void*>(GetProcAddress(plugin, "_exapend@16")));
    if (exapend == nullptr) return 101;
    return exapend(static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(name)), 0, 0, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "marker") == 0) return leave_marker(argv[2]);
    if (argc >= 2 && std::strcmp(argv[1], "exapend") == 0) return call_exapend(argc >= 3 ? argv[2] : nullptr);
    return 99;
}
