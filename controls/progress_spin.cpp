// Progress bars that the script advances step by step, and up-down spin controls that count in
// one of the host's input boxes. Both are addressed by plugin object number.
#include <windows.h>
#include <commctrl.h>

#include "frame/hspdllh4.h"
#include "frame/object_table.h"

using namespace ciswwra;

namespace {

constexpr DWORD progress_style = WS_CHILD | WS_VISIBLE | PBS_SMOOTH;
constexpr Param vertical_progress = 1;
constexpr Param background_colour = 1;
constexpr int progress_maximum = 100;

constexpr DWORD spin_style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
constexpr int spin_width = 40;
constexpr int spin_height = 30;
constexpr int spin_identifier = 100;
constexpr int spin_upper = 100;

// Pauses before the press and before the release, as a typing hand makes them.
constexpr DWORD keystroke_pause_milliseconds = 10;

void press_down_arrow() {
    Sleep(keystroke_pause_milliseconds);
    keybd_event(VK_DOWN, 0, 0, 0);
    Sleep(keystroke_pause_milliseconds);
    keybd_event(VK_DOWN, 0, KEYEVENTF_KEYUP, 0);
}

}  // namespace

// p1 window, p2 object number 64..127, p3 1 for a vertical bar. Range 0..100, step 1.
Result __stdcall progbar(Param p1, Param p2, Param p3, Param) {
    const HostWindow window(p1);
    if (!is_plugin_object_number(p2)) return rejected;

    InitCommonControls();
    const DWORD style = progress_style | (p3 == vertical_progress ? PBS_VERTICAL : 0);
    HWND bar = CreateWindowExA(WS_EX_CLIENTEDGE, PROGRESS_CLASSA, "", style, window.position_x(),
                               window.position_y(), window.object_width(), window.object_height(), window.window(),
                               nullptr, GetModuleHandleA(nullptr), nullptr);
    SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, progress_maximum));
    SendMessageA(bar, PBM_SETPOS, 0, 0);
    SendMessageA(bar, PBM_SETSTEP, 1, 0);
    store_plugin_object(p2, bar);
    return hand_back_handle(bar);
}

// p2 object number, p3 1 for the background, anything else for the bar, p4 the colour.
Result __stdcall progcol(Param, Param p2, Param p3, Param p4) {
    const auto bar = resolve_plugin_object(p2);
    if (!bar) return rejected;

    SendMessageA(*bar, p3 == background_colour ? PBM_SETBKCOLOR : PBM_SETBARCOLOR, 0, static_cast<LPARAM>(p4));
    return succeeded;
}

// p2 object number. One step on; past the end the bar starts again from the beginning.
Result __stdcall progst(Param, Param p2, Param, Param) {
    const auto bar = resolve_plugin_object(p2);
    if (!bar) return rejected;

    SendMessageA(*bar, PBM_STEPIT, 0, 0);
    return succeeded;
}

// p1 window, p2 object number 64..127, p3 host object 0..63 whose text shows the number, p4
// positive for up and down arrows, else left and right. At the current position; range 0..100.
Result __stdcall spinctl(Param p1, Param p2, Param p3, Param p4) {
    const HostWindow window(p1);
    const auto buddy = resolve_host_object(window, p3);
    if (!buddy) return rejected;
    if (!is_plugin_object_number(p2)) return rejected;

    InitCommonControls();
    const DWORD style = spin_style | (p4 > 0 ? 0 : UDS_HORZ);
    HWND spin = CreateUpDownControl(style, window.position_x(), window.position_y(), spin_width, spin_height,
                                    window.window(), spin_identifier, GetModuleHandleA(nullptr), *buddy, spin_upper,
                                    0, 0);
    store_plugin_object(p2, spin);
    return hand_back_handle(spin);
}

// p1 object number, p2 lower and p3 upper bound, both >= 0 (the lower may be the greater). Then
// presses the Down-arrow key, so that a focused buddy takes one step within the new range.
Result __stdcall spinrng(Param p1, Param p2, Param p3, Param) {
    const auto spin = resolve_plugin_object(p1);
    if (!spin || p2 < 0 || p3 < 0) return rejected;

    SendMessageA(*spin, UDM_SETRANGE32, static_cast<WPARAM>(p2), p3);
    press_down_arrow();
    return succeeded;
}
