// Status bar along the bottom edge of a script window. There is one current bar for the whole
// plugin, the one created last; all commands but stscolor act on it.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "frame/handed_objects.h"
#include "frame/hspdllh4.h"
#include "frame/object_table.h"
#include "frame/window_subclass.h"

using namespace ciswwra;

namespace {

constexpr DWORD status_bar_style = WS_CHILD | WS_VISIBLE | CCS_BOTTOM;
constexpr Param with_size_grip = 256;

bool is_colour_component(Param value) { return value >= 0 && value <= 255; }

// The icons stsicon loaded that a bar's part still shows (a bar has at most 256 parts).
HandedObjects<256> part_icons;

}  // namespace

// p1 window, p2 object number 64..127, p3 256 for a size grip.
Result __stdcall stsbar(Param p1, Param p2, Param p3, Param) {
    const HostWindow window(p1);
    if (!is_plugin_object_number(p2)) return rejected;
    if (!InstallSubclass(window.window(), window.id())) return rejected;

    InitCommonControls();
    const DWORD style = status_bar_style | (p3 == with_size_grip ? SBARS_SIZEGRIP : 0);
    HWND bar = CreateWindowExA(0, STATUSCLASSNAMEA, nullptr, style, 0, 0, 0, 0, window.window(), nullptr,
                               window.instance(), nullptr);
    store_plugin_object(p2, bar);
    status_bar_handle() = bar;
    return hand_back_handle(bar);
}

// p1 integer array of right edges, p2 number of parts. The control reads as many edges as parts,
// so the count is bounded by what the variable holds.
Result __stdcall stscell(Param p1, Param p2, Param, Param) {
    HostVariable edges(p1);
    edges.set_type(HostVariable::Type::integer);
    const WPARAM parts = std::min<WPARAM>(static_cast<std::uint32_t>(p2), edges.capacity_ints());
    SendMessageA(status_bar_handle(), SB_SETPARTS, parts, reinterpret_cast<LPARAM>(edges.ints()));
    return succeeded;
}

// p1 part number in the low byte (drawing flags above it), p2 text.
Result __stdcall stsinf(Param p1, Param p2, Param, Param) {
    SendMessageA(status_bar_handle(), SB_SETTEXTA, static_cast<WPARAM>(p1), static_cast<LPARAM>(p2));
    return succeeded;
}

// p1 window, p2 part number; a negative part means part 0. Each call loads a new icon, which the
// bar shows but never destroys: the icon it replaces is destroyed here when this command loaded
// it, or a script setting icons in a loop would use up the system's GDI heap on Windows 95/98.
Result __stdcall stsicon(Param p1, Param p2, Param, Param) {
    const HostWindow window(p1);
    const auto part = static_cast<WPARAM>(std::max<Param>(p2, 0));
    HANDLE icon = LoadImageA(window.instance(), "HSP2", IMAGE_ICON, 16, 16, 0);
    const auto replaced = reinterpret_cast<HICON>(SendMessageA(status_bar_handle(), SB_GETICON, part, 0));
    if (SendMessageA(status_bar_handle(), SB_SETICON, part, reinterpret_cast<LPARAM>(icon))) {
        if (icon != nullptr) part_icons.remember(icon);
        if (replaced != icon && part_icons.forget(replaced)) DestroyIcon(replaced);
    } else if (icon != nullptr) {
        DestroyIcon(static_cast<HICON>(icon));  // no bar took it
    }
    return succeeded;
}

// p1 the bar's handle, p2..p4 red, green, blue.
Result __stdcall stscolor(Param p1, Param p2, Param p3, Param p4) {
    if (!is_colour_component(p2) || !is_colour_component(p3) || !is_colour_component(p4)) return rejected;
    SendMessageA(handle_from<HWND>(p1), SB_SETBKCOLOR, 0, static_cast<LPARAM>(RGB(p2, p3, p4)));
    return succeeded;
}

Result __stdcall stsclr(Param, Param, Param, Param) {
    DestroyWindow(status_bar_handle());
    return succeeded;
}
