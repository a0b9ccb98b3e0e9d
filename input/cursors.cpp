// Mouse cursors chosen by a small code or loaded from a cursor file: made the class cursor of the
// script's window or of a control (so every window of that class shows it), or drawn into the
// window's off-screen bitmap.
#include <windows.h>

#include <cstdint>

#include "frame/handed_objects.h"
#include "frame/hspdllh4.h"
#include "frame/object_table.h"

using namespace ciswwra;

namespace {

constexpr Param cursor_file_code = 256;
constexpr Param help_hand_code = 512;

// The system cursors: 32512 + code below 5 (IDC_ARROW .. IDC_UPARROW), 32635 + code from 5 on
// (IDC_SIZE = 32640 ..). Any other code names no cursor; one whose number is no resource number
// at all is not even asked for, as the system would take it for the address of a name.
HCURSOR system_cursor(Param code) {
    const std::int64_t number = code < 5 ? 32512 + std::int64_t{code} : 32635 + std::int64_t{code};
    if (number <= 0 || number > 0xFFFF) return nullptr;
    return LoadCursorA(nullptr, MAKEINTRESOURCEA(static_cast<WORD>(number)));
}

HCURSOR cursor_for(Param code, Param path) {
    if (code == cursor_file_code) return LoadCursorFromFileA(address_in<const char>(path));
    return system_cursor(code);
}

// The pointing hand of the system's help program, cursor 106 of winhlp32.exe in the Windows
// directory; the arrow where there is no such program. The program stays loaded, as the class
// keeps showing its cursor.
HCURSOR help_hand_cursor() {
    constexpr char program[] = "\\winhlp32.exe";
    constexpr WORD hand_resource = 106;
    char path[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryA(path, MAX_PATH);
    if (length > 0 && length + sizeof program <= MAX_PATH) {
        lstrcatA(path, program);
        if (HMODULE help = LoadLibraryA(path)) return LoadCursorA(help, MAKEINTRESOURCEA(hand_resource));
    }
    return LoadCursorA(nullptr, IDC_ARROW);
}

// The cursors loaded from a file that a window class shows. Each is the plugin's own and is
// destroyed once a later call puts another cursor in its place; otherwise a script changing
// cursors in a loop would use up the USER heap of Windows 95/98. System cursors and those of the
// help program are shared and never destroyed, nor a cursor the script or the host put there.
HandedObjects<64> class_file_cursors;

void set_class_cursor(HWND window, HCURSOR cursor, bool loaded_from_file) {
    const auto replaced = reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(
        SetClassLongA(window, GCL_HCURSOR, static_cast<LONG>(reinterpret_cast<std::uintptr_t>(cursor)))));
    SetCursor(cursor);
    if (loaded_from_file && cursor != nullptr && IsWindow(window)) class_file_cursors.remember(cursor);
    if (replaced != cursor && class_file_cursors.forget(replaced)) DestroyCursor(replaced);
}

}  // namespace

// p1 window, p2 cursor file (code 256), p3 cursor code. Every window of the window's class shows
// the cursor, at once.
Result __stdcall chengecur(Param p1, Param p2, Param p3, Param) {
    const HostWindow window(p1);
    set_class_cursor(window.window(), cursor_for(p3, p2), p3 == cursor_file_code);
    return succeeded;
}

// p1 window, p2 cursor file (code 256), p3 cursor code or 512 for the help program's hand, p4
// object number 0..127. Every control of the object's class shows the cursor.
Result __stdcall objcur(Param p1, Param p2, Param p3, Param p4) {
    const HostWindow window(p1);
    const auto object = resolve_object(window, p4);
    if (!object) return rejected;

    set_class_cursor(*object, p3 == help_hand_code ? help_hand_cursor() : cursor_for(p3, p2), p3 == cursor_file_code);
    return succeeded;
}

// p1 window, p2 cursor file (code 256), p3 cursor code, p4 nonzero to repaint the window. The
// cursor's image goes into the off-screen bitmap with its top-left corner at the current position.
Result __stdcall drawcur(Param p1, Param p2, Param p3, Param p4) {
    const HostWindow window(p1);
    if (const HCURSOR cursor = cursor_for(p3, p2)) {
        DrawIcon(window.bitmap_dc(), window.position_x(), window.position_y(), cursor);
        // System cursors are shared; only one loaded from a file is ours to release.
        if (p3 == cursor_file_code) DestroyCursor(cursor);
    }
    if (p4 != 0) InvalidateRect(window.window(), nullptr, TRUE);
    return succeeded;
}
