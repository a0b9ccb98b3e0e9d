// Loads the plugin and calls its commands by their decorated export names, as the runtime does.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

using Param = std::int32_t;

// A 32-bit parameter that carries an address (a string, a window record, a variable record).
inline Param address_param(const void* address) {
    return static_cast<Param>(reinterpret_cast<std::uintptr_t>(address));
}
inline Param handle_param(const void* handle) { return address_param(handle); }

// Shift_JIS bytes of a UTF-8 text, as a script on a Japanese system would pass it.
std::string sjis(std::u8string_view utf8);

class Plugin {
public:
    using Command = std::int32_t(__stdcall*)(Param, Param, Param, Param);

    // Loads the DLL from the program's folder once per process; it stays loaded, as in the runtime.
    static Plugin& instance();

    HMODULE module() const { return module_; }
    std::string path() const;

    // The export "_name@16", or nullptr.
    Command find(std::string_view name) const;
    // Calls a command; throws std::runtime_error when the DLL does not export it.
    std::int32_t call(std::string_view name, Param p1 = 0, Param p2 = 0, Param p3 = 0, Param p4 = 0) const;

private:
    Plugin();
    HMODULE module_;
};

// Shorthand for Plugin::instance().call(...).
inline std::int32_t call(std::string_view name, Param p1 = 0, Param p2 = 0, Param p3 = 0, Param p4 = 0) {
    return Plugin::instance().call(name, p1, p2, p3, p4);
}

}  // namespace host
