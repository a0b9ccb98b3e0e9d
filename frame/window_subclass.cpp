#include "frame/window_subclass.h"

#include <array>

namespace ciswwra {
namespace {

struct SubclassSlot {
    HWND window = nullptr;
    WNDPROC previous = nullptr;
};

std::array<SubclassSlot, subclass_slot_count> subclass_table{};
EventLatches latches{};
HWND status_bar{};
NOTIFYICONDATAA tray_icon{};

// Each subclassed window also carries its previous procedure itself, so that it keeps its own
// procedure after a newer window of the same ID has taken over its slot.
constexpr char previous_procedure_property[] = "Ciswwra.PreviousWndProc";

WNDPROC property_procedure(HWND window) {
    return reinterpret_cast<WNDPROC>(GetPropA(window, previous_procedure_property));
}

WNDPROC previous_procedure(HWND window) {
    for (const SubclassSlot& slot : subclass_table) {
        if (slot.window == window) return slot.previous;
    }
    return property_procedure(window);
}

std::uint32_t tray_event_code(LPARAM mouse_message) {
    switch (mouse_message) {
    case WM_LBUTTONDOWN: return 1;
    case WM_RBUTTONDOWN: return 2;
    case WM_LBUTTONDBLCLK: return 3;
    case WM_RBUTTONDBLCLK: return 4;
    default: return 0;
    }
}

}  // namespace

EventLatches& event_latches() { return latches; }
HWND& status_bar_handle() { return status_bar; }
NOTIFYICONDATAA& tray_icon_record() { return tray_icon; }

bool InstallSubclass(HWND window, Param slot_number) {
    if (slot_number < 0 || slot_number >= subclass_slot_count) return false;
    SubclassSlot& slot = subclass_table[slot_number];
    if (slot.window == window) return true;

    // A window carrying our property was subclassed before, under a slot a newer window has since
    // taken. SharedWindowProc is in its chain already, maybe behind procedures installed after it:
    // putting it in front again would make it chain to itself and recurse forever, so take back
    // the procedure the window carries.
    if (const WNDPROC carried = property_procedure(window)) {
        slot = {window, carried};
        return true;
    }
    const auto current = reinterpret_cast<WNDPROC>(GetWindowLongA(window, GWL_WNDPROC));
    if (SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG>(SharedWindowProc)) == 0) return false;
    SetPropA(window, previous_procedure_property, reinterpret_cast<HANDLE>(current));
    slot = {window, current};
    return true;
}

LRESULT CALLBACK SharedWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const WNDPROC previous = previous_procedure(window);

    switch (message) {
    case WM_DESTROY:
        Shell_NotifyIconA(NIM_DELETE, &tray_icon);
        DestroyWindow(status_bar);
        PostQuitMessage(0);
        break;
    case WM_SIZE:
        SendMessageA(status_bar, WM_SIZE, wparam, lparam);
        break;
    case WM_COMMAND:
        latches.command = static_cast<std::uint32_t>(wparam & 0xFFFF);
        break;
    case tray_callback_message:
        if (wparam == tray_icon_id) {
            if (const std::uint32_t code = tray_event_code(lparam)) latches.tray_event = code;
        }
        break;
    default:
        break;
    }

    if (message == WM_NCDESTROY) RemovePropA(window, previous_procedure_property);
    if (previous == nullptr) return DefWindowProcA(window, message, wparam, lparam);
    return CallWindowProcA(previous, window, message, wparam, lparam);
}

}  // namespace ciswwra
