/*
 * Keeps one loaded DLL per process and reaches its exports by name. The first use of
 * Plugin::instance loads it; call then looks the name up through find each time and invokes the
 * result with four 32-bit parameters. The sjis function stands apart and only converts text.
 */
#include "host/plugin.h"

#include <stdexcept>

namespace host {

std::string sjis(std::u8string_view utf8) {
    const auto* source = reinterpret_cast<const char*>(utf8.data());
    const int source_length = static_cast<int>(utf8.size());
    // The first call only measures. The explicit length keeps a terminating NUL out of the count:
    // U+3042 goes from 3 UTF-8 bytes to 1 wide character, then to 2 bytes.
    std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, source, source_length, nullptr, 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, source, source_length, wide.data(), static_cast<int>(wide.size()));
    std::string bytes(WideCharToMultiByte(932, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr), '\0');
    WideCharToMultiByte(932, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), static_cast<int>(bytes.size()),
                        nullptr, nullptr);
    return bytes;
}

Plugin& Plugin::instance() {
    // If the constructor throws, the static stays unconstructed and the next call tries again.
    static Plugin plugin;
    return plugin;
}

Plugin::Plugin() : module_(LoadLibraryA("Ciswwra.dll")) {
    if (module_ == nullptr) throw std::runtime_error("Ciswwra.dll could not be loaded");
}

std::string Plugin::path() const {
    char buffer[MAX_PATH] = {};
    GetModuleFileNameA(module_, buffer, sizeof buffer);
    return buffer;
}

Plugin::Command Plugin::find(std::string_view name) const {
    // A stdcall name ends in the byte size of its parameters, here 4 * 4 = 16: dragon becomes
    // _dragon@16.
    const std::string decorated = "_" + std::string(name) + "@16";
    return reinterpret_cast<Command>(reinterpret_cast<void*>(GetProcAddress(module_, decorated.c_str())));
}

std::int32_t Plugin::call(std::string_view name, Param p1, Param p2, Param p3, Param p4) const {
    Command command = find(name);
    if (command == nullptr) throw std::runtime_error("no export _" + std::string(name) + "@16");
    return command(p1, p2, p3, p4);
}

}  // namespace host
