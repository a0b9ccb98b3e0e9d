// Object numbers: 0..63 name the host's own controls on a window, 64..127 the controls that the
// plugin created, kept in one table shared by all windows.
#pragma once

#include <optional>

#include "frame/hspdllh4.h"

namespace ciswwra {

inline constexpr int first_host_object = 0;
inline constexpr int last_host_object = 63;
inline constexpr int first_plugin_object = 64;
inline constexpr int last_plugin_object = 127;

constexpr bool is_host_object_number(Param n) { return n >= first_host_object && n <= last_host_object; }
constexpr bool is_plugin_object_number(Param n) { return n >= first_plugin_object && n <= last_plugin_object; }
constexpr bool is_object_number(Param n) { return n >= first_host_object && n <= last_plugin_object; }

// Entry n of the plugin's table, n in 64..127. Entries are overwritten by creators and never
// cleared: a stale or empty entry is used as found.
HWND plugin_object(Param n);
void store_plugin_object(Param n, HWND control);

// Each resolver answers nothing for a number outside its range, so that the command rejects the
// call before it does anything else.
std::optional<HWND> resolve_host_object(const HostWindow& window, Param n);
std::optional<HWND> resolve_plugin_object(Param n);
std::optional<HWND> resolve_object(const HostWindow& window, Param n);

}  // namespace ciswwra
