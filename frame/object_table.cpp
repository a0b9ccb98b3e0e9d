/*
 * Keeps one array of control handles shared by all windows and turns script object numbers into
 * handles, testing the range before any lookup.
 */
#include "frame/object_table.h"

#include <array>

namespace ciswwra {
namespace {

std::array<HWND, last_plugin_object - first_plugin_object + 1> plugin_objects{};

}  // namespace

// Does no range check: n must already lie in 64..127, as 64 maps to index 0 and 63 would fall
// before the array.
HWND plugin_object(Param n) { return plugin_objects[n - first_plugin_object]; }

void store_plugin_object(Param n, HWND control) { plugin_objects[n - first_plugin_object] = control; }

std::optional<HWND> resolve_host_object(const HostWindow& window, Param n) {
    if (!is_host_object_number(n)) return std::nullopt;
    return window.object(n);
}

std::optional<HWND> resolve_plugin_object(Param n) {
    if (!is_plugin_object_number(n)) return std::nullopt;
    return plugin_object(n);
}

std::optional<HWND> resolve_object(const HostWindow& window, Param n) {
    if (is_host_object_number(n)) return window.object(n);
    return resolve_plugin_object(n);
}

}  // namespace ciswwra
