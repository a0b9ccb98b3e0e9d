// Background colours for the host's objects, and one text colour that all coloured objects share.
//
// Controls ask their parent window for colours with the control-colour messages. The first
// coloful on a window puts a colour procedure in front of the window's procedure; it answers
// those messages for the controls coloured there and passes every other message on.
//
// Each window ID that can be coloured (0 and 2..15) has a slot. The slot's procedure is an entry
// of its own that knows its slot, so no lookup by window is needed and the procedure of one slot
// can never chain to itself: it is installed once, it remembers the procedure it replaced, and
// the frame's shared procedure or any other may come before or after it.
#include <windows.h>

#include <array>
#include <cstddef>
#include <utility>

#include "frame/hspdllh4.h"
#include "frame/object_table.h"

using namespace ciswwra;

namespace {

struct ColourSlot {
    WNDPROC previous = nullptr;  // set once the slot's procedure is installed
    std::array<HWND, HostWindow::object_count> controls{};  // as they were when coloured; 0 never
    std::array<HBRUSH, HostWindow::object_count> brushes{};
};

constexpr std::size_t colour_slot_count = 15;
std::array<ColourSlot, colour_slot_count> colour_slots{};

struct TextColour {
    BYTE red = 0, green = 0, blue = 0;
};
TextColour object_text_colour{};

// Window ID 0 is slot 0, IDs 2..15 are slots 1..14; ID 1 has none.
constexpr int no_colour_slot = -1;
constexpr int colour_slot_of(Param window_id) {
    if (window_id == 0) return 0;
    if (window_id >= 2 && window_id <= static_cast<Param>(colour_slot_count)) return window_id - 1;
    return no_colour_slot;
}
static_assert(colour_slot_of(0) == 0 && colour_slot_of(1) == no_colour_slot && colour_slot_of(2) == 1 &&
              colour_slot_of(15) == 14 && colour_slot_of(16) == no_colour_slot);

constexpr bool is_control_colour_message(UINT message) {
    return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
}
static_assert(WM_CTLCOLORMSGBOX == 0x0132 && WM_CTLCOLORSTATIC == 0x0138);

// The brush for a control coloured in this slot, with the DC set to its colours; 0 for any other
// control. A handle of 0 (an empty host slot when it was coloured) names no control.
HBRUSH colour_control(const ColourSlot& slot, HDC dc, HWND control) {
    if (control == nullptr) return nullptr;
    for (std::size_t n = 0; n < slot.controls.size(); ++n) {
        if (slot.controls[n] != control) continue;
        LOGBRUSH brush{};
        GetObjectA(slot.brushes[n], sizeof brush, &brush);
        SetBkColor(dc, brush.lbColor);
        SetTextColor(dc, RGB(object_text_colour.red, object_text_colour.green, object_text_colour.blue));
        return slot.brushes[n];
    }
    return nullptr;
}

LRESULT serve_colour_slot(const ColourSlot& slot, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (is_control_colour_message(message)) {
        return reinterpret_cast<LRESULT>(
            colour_control(slot, reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam)));
    }
    if (slot.previous == nullptr) return DefWindowProcA(window, message, wparam, lparam);
    return CallWindowProcA(slot.previous, window, message, wparam, lparam);
}

template <std::size_t slot>
LRESULT CALLBACK ColourWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return serve_colour_slot(colour_slots[slot], window, message, wparam, lparam);
}

template <std::size_t... slot>
constexpr std::array<WNDPROC, sizeof...(slot)> colour_procedures_for(std::index_sequence<slot...>) {
    return {ColourWindowProc<slot>...};
}
constexpr std::array<WNDPROC, colour_slot_count> colour_procedures =
    colour_procedures_for(std::make_index_sequence<colour_slot_count>());

bool install_colour_procedure(int slot_number, HWND window) {
    ColourSlot& slot = colour_slots[slot_number];
    if (slot.previous != nullptr) return true;
    const LONG previous =
        SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG>(colour_procedures[slot_number]));
    if (previous == 0) return false;
    slot.previous = reinterpret_cast<WNDPROC>(previous);
    return true;
}

bool is_colour_component(Param value) { return value >= 0 && value <= 255; }

}  // namespace

// p1 window (ID 0 or 2..15), p2 host object 0..63, p3 background colour (COLORREF): the object
// repaints on that colour, its text in the shared text colour.
Result __stdcall coloful(Param p1, Param p2, Param p3, Param) {
    const HostWindow window(p1);
    const int slot_number = colour_slot_of(window.id());
    if (slot_number == no_colour_slot || !is_host_object_number(p2)) return rejected;
    if (!install_colour_procedure(slot_number, window.window())) return rejected;

    ColourSlot& slot = colour_slots[slot_number];
    if (slot.brushes[p2] != nullptr) DeleteObject(slot.brushes[p2]);
    LOGBRUSH solid{BS_SOLID, static_cast<COLORREF>(p3), 0};
    slot.brushes[p2] = CreateBrushIndirect(&solid);
    slot.controls[p2] = window.object(p2);
    if (slot.controls[p2] != nullptr) InvalidateRect(slot.controls[p2], nullptr, TRUE);
    return succeeded;
}

// p2 red, p3 green, p4 blue, each 0..255: the text colour of every coloured object from its next
// repaint on.
Result __stdcall objcolor(Param, Param p2, Param p3, Param p4) {
    if (!is_colour_component(p2) || !is_colour_component(p3) || !is_colour_component(p4)) return out_of_range_error;

    object_text_colour = {static_cast<BYTE>(p2), static_cast<BYTE>(p3), static_cast<BYTE>(p4)};
    return succeeded;
}
