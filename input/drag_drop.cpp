// Files dropped from the shell onto script windows. dragon registers two script buffers and puts
// a drop procedure in front of the window's own; each WM_DROPFILES is then written straight into
// the buffers, the names as text and the count, drop point and window ID as four integers. The
// script notices a drop by polling its buffers.
#include <windows.h>
#include <shellapi.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "frame/hspdllh4.h"

using namespace ciswwra;

namespace {

// Windows with ID 0 and 2..7 have a drop slot; ID 1 and all others none.
constexpr int drop_slot_count = 7;

std::optional<int> drop_slot_of(Param window_id) {
    if (window_id == 0) return 0;
    if (window_id >= 2 && window_id <= drop_slot_count) return window_id - 1;
    return std::nullopt;
}
constexpr int window_id_of(int slot) { return slot == 0 ? 0 : slot + 1; }

// The window a slot's procedure was put on last, and the procedure it replaced there.
struct DropSlot {
    HWND window = nullptr;
    WNDPROC previous = nullptr;
};
std::array<DropSlot, drop_slot_count> drop_slots{};

// Where the drops of every window go: the buffers of the latest dragon.
struct DropTarget {
    char* names = nullptr;
    std::int32_t* info = nullptr;
};
DropTarget drop_target{};

// Each window carrying a drop procedure also carries the procedure it replaced. The window's own
// record is what tells whether the procedure is in its chain already, wherever other procedures
// (the shared one, colour procedures) have been put since, and it stays right for a window whose
// slot a newer window of the same ID has taken.
constexpr char drop_previous_property[] = "Ciswwra.DropPreviousWndProc";

WNDPROC carried_procedure(HWND window) { return reinterpret_cast<WNDPROC>(GetPropA(window, drop_previous_property)); }

WNDPROC previous_procedure(HWND window, int slot) {
    if (const WNDPROC carried = carried_procedure(window)) return carried;
    return drop_slots[slot].window == window ? drop_slots[slot].previous : nullptr;
}

// A path is at most 259 characters; each is copied with its NUL into room of this size.
constexpr UINT path_room = MAX_PATH;
constexpr UINT count_files = 0xFFFFFFFF;

// Writes count, drop point and window ID, then every path followed by CR LF and one NUL at the
// end: exactly the sum of (path length + 2) plus 1 bytes, nothing past the NUL, as the script's
// buffer may end right there. Each path goes through a buffer of our own, so that nothing the
// system writes beyond the path's NUL can reach the script's buffer.
void store_drop(HDROP drop, int window_id) {
    const UINT count = DragQueryFileA(drop, count_files, nullptr, 0);
    if (std::int32_t* info = drop_target.info) {
        POINT point{};
        DragQueryPoint(drop, &point);
        info[0] = static_cast<std::int32_t>(count);
        info[1] = point.x;
        info[2] = point.y;
        info[3] = window_id;
    }
    if (char* position = drop_target.names) {
        for (UINT file = 0; file < count; ++file) {
            char path[path_room] = {};
            DragQueryFileA(drop, file, path, path_room);
            path[path_room - 1] = '\0';
            const int length = lstrlenA(path);
            std::memcpy(position, path, static_cast<std::size_t>(length));
            position += length;
            *position++ = '\r';
            *position++ = '\n';
        }
        *position = '\0';
    }
    DragFinish(drop);
}

// The one body of the seven drop procedures.
LRESULT drop_window_procedure(int slot, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const WNDPROC previous = previous_procedure(window, slot);
    if (message == WM_DROPFILES) store_drop(reinterpret_cast<HDROP>(wparam), window_id_of(slot));
    if (message == WM_NCDESTROY) RemovePropA(window, drop_previous_property);
    if (previous == nullptr) return DefWindowProcA(window, message, wparam, lparam);
    return CallWindowProcA(previous, window, message, wparam, lparam);
}

template <int slot>
LRESULT CALLBACK drop_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return drop_window_procedure(slot, window, message, wparam, lparam);
}

constexpr std::array<WNDPROC, drop_slot_count> drop_procedures{
    drop_procedure<0>, drop_procedure<1>, drop_procedure<2>, drop_procedure<3>,
    drop_procedure<4>, drop_procedure<5>, drop_procedure<6>,
};

// Puts the slot's procedure in front of the window's, unless the window carries it already.
bool install_drop_procedure(HWND window, int slot) {
    if (carried_procedure(window) != nullptr) return true;
    const auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG>(drop_procedures[slot])));
    if (previous == nullptr) return false;
    SetPropA(window, drop_previous_property, reinterpret_cast<HANDLE>(previous));
    drop_slots[slot] = {window, previous};
    return true;
}

}  // namespace

// p1 window (ID 0 or 2..7), p2 the name buffer, p3 the info array (at least four integers). The
// window accepts files from now on, and the drops of every window go to these two buffers.
Result __stdcall dragon(Param p1, Param p2, Param p3, Param) {
    const HostWindow window(p1);
    const auto slot = drop_slot_of(window.id());
    if (!slot) return rejected;

    if (!install_drop_procedure(window.window(), *slot)) return rejected;
    DragAcceptFiles(window.window(), TRUE);
    drop_target = {address_in<char>(p2), address_in<std::int32_t>(p3)};
    return succeeded;
}

// p1 window, p2 1 accept files again, anything else stop accepting them.
Result __stdcall dragmode(Param p1, Param p2, Param, Param) {
    const HostWindow window(p1);
    DragAcceptFiles(window.window(), p2 == 1 ? TRUE : FALSE);
    return succeeded;
}
