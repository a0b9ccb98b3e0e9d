// Trackbars (sliders) on a script window, addressed by plugin object number. The script polls
// the position; the plugin keeps nothing of a trackbar but its handle.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <array>

#include "frame/hspdllh4.h"
#include "frame/object_table.h"

using namespace ciswwra;

namespace {

constexpr DWORD trackbar_style = WS_CHILD | WS_VISIBLE | TBS_TOOLTIPS;
constexpr int initial_maximum = 100;
constexpr int initial_tick = 50;

// Orientation and tick side by kind; kinds 6..11 repeat 0..5 with a selection range.
constexpr std::array<DWORD, 6> orientations{
    TBS_HORZ | TBS_BOTTOM, TBS_HORZ | TBS_TOP, TBS_HORZ | TBS_BOTH,
    TBS_VERT | TBS_RIGHT,  TBS_VERT | TBS_LEFT, TBS_VERT | TBS_BOTH,
};
constexpr Param kind_count = 2 * orientations.size();

DWORD kind_style(Param kind) {
    const bool selection_range = kind >= static_cast<Param>(orientations.size());
    return trackbar_style | orientations[kind % orientations.size()] | (selection_range ? TBS_ENABLESELRANGE : 0);
}

void set_tick(HWND trackbar, Param position) { SendMessageA(trackbar, TBM_SETTIC, 0, position); }

}  // namespace

// p1 window, p2 object number 64..127, p3 kind 0..11. At the current position with the current
// object size; range 0..100 with one tick mark at 50.
Result __stdcall trackbar(Param p1, Param p2, Param p3, Param) {
    const HostWindow window(p1);
    if (!is_plugin_object_number(p2) || p3 < 0 || p3 >= kind_count) return rejected;

    InitCommonControls();
    HWND control = CreateWindowExA(0, TRACKBAR_CLASSA, "", kind_style(p3), window.position_x(), window.position_y(),
                                   window.object_width(), window.object_height(), window.window(), nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
    SendMessageA(control, TBM_SETRANGE, TRUE, MAKELPARAM(0, initial_maximum));
    set_tick(control, initial_tick);
    store_plugin_object(p2, control);
    return hand_back_handle(control);
}

// p1 object number 64..127.
Result __stdcall trackget(Param p1, Param, Param, Param) {
    const auto control = resolve_plugin_object(p1);
    if (!control) return rejected;

    return hand_back(static_cast<std::int32_t>(SendMessageA(*control, TBM_GETPOS, 0, 0)));
}

// p1 object number, p2 new position (a negative one means 0). Hands back where the slider stands
// after the control has kept it inside the range.
Result __stdcall trackpos(Param p1, Param p2, Param, Param) {
    const auto control = resolve_plugin_object(p1);
    if (!control) return rejected;

    SendMessageA(*control, TBM_SETPOS, TRUE, std::max<Param>(p2, 0));
    return hand_back(static_cast<std::int32_t>(SendMessageA(*control, TBM_GETPOS, 0, 0)));
}

// p1 object number, p2 minimum, p3 maximum, p4 tick mode: 0 nine marks at tenths of the maximum,
// 1 one at its half, 2 one at the maximum; any other mode is 0. The bounds go in one message each,
// so that each keeps its full 32 bits.
Result __stdcall trackrng(Param p1, Param p2, Param p3, Param p4) {
    const auto control = resolve_plugin_object(p1);
    if (!control || p2 < 0 || p3 < 0) return rejected;

    SendMessageA(*control, TBM_SETRANGEMIN, FALSE, p2);
    SendMessageA(*control, TBM_SETRANGEMAX, TRUE, p3);
    SendMessageA(*control, TBM_CLEARTICS, FALSE, 0);
    // The marks follow the maximum alone; the control refuses those below the minimum.
    switch (p4) {
    case 1: set_tick(*control, p3 / 2); break;
    case 2: set_tick(*control, p3); break;
    default:
        for (int i = 1; i <= 9; ++i) set_tick(*control, p3 / 10 * i);
        break;
    }
    return succeeded;
}

// p1 object number, p2 1 to add a tick mark at p3; any other value removes all marks.
Result __stdcall trackopt(Param p1, Param p2, Param p3, Param) {
    const auto control = resolve_plugin_object(p1);
    if (!control) return rejected;

    if (p2 == 1) {
        set_tick(*control, p3);
    } else {
        // Redrawn at once: nothing else would take the removed marks off the screen.
        SendMessageA(*control, TBM_CLEARTICS, TRUE, 0);
    }
    return succeeded;
}
