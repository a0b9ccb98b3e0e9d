// Commands on whole windows: the script's own, given by its record, or any window of the desktop,
// given by its handle. Foreground and enabling, frame styles, caption buttons and the system
// menu, moving, minimising, restoring and flashing, the window under a point, and the fields of
// the host's window record. They keep no state of their own.
#include <windows.h>

#include <cstdint>
#include <iterator>

#include "frame/hspdllh4.h"
#include "frame/script_text.h"

using namespace ciswwra;

namespace {

// Only the script's main window (ID 0) may have its frame rebuilt or its caption boxes removed;
// only the script's further windows (ID 2 and above) may get a fixed frame.
constexpr int main_window_id = 0;
constexpr int first_fixed_frame_id = 2;

// The system refuses to hand the foreground to another window for a while after user input.
// The lock is lifted for this one call and put back as it was; fWinIni 0 keeps it out of the
// user's profile. When the time-out cannot be read there is nothing to put back, and the lock is
// left alone rather than set to a value the user never had.
void switch_foreground(HWND target) {
    DWORD lock_timeout = 0;
    const bool lock_read = SystemParametersInfoA(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &lock_timeout, 0) != FALSE;
    if (lock_read) SystemParametersInfoA(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, 0);
    SetForegroundWindow(target);
    if (lock_read) {
        SystemParametersInfoA(SPI_SETFOREGROUNDLOCKTIMEOUT, 0,
                              reinterpret_cast<void*>(static_cast<std::uintptr_t>(lock_timeout)), 0);
    }
}

// The byte offset in the host's window record of each field that exhinfo hands back, by type;
// type 23 is the per-object word and takes its offset from the object index.
constexpr int record_field_offsets[] = {
    0,   4,   8,   12,  60,  64,  72,  80,  84,  88,  92,  96,  100, 104, 108,
    112, 116, 120, 124, 128, 132, 136, 140, -1,  676, 680, 684, 688, 52,
};
constexpr int object_word_type = 23;
constexpr int last_record_field_type = static_cast<int>(std::size(record_field_offsets)) - 1;

// Frame words that wsexwin puts in place, by frame type.
struct FrameWord {
    int index;  // GWL_STYLE or GWL_EXSTYLE
    DWORD value;
};
constexpr FrameWord frame_words[] = {
    {GWL_STYLE, WS_VISIBLE | WS_CLIPSIBLINGS | WS_OVERLAPPEDWINDOW},
    {GWL_EXSTYLE, WS_EX_CLIENTEDGE},
    {GWL_EXSTYLE, WS_EX_TOOLWINDOW},
    {GWL_EXSTYLE, WS_EX_ACCEPTFILES},
    {GWL_STYLE, WS_THICKFRAME},
    {GWL_STYLE, WS_CAPTION | WS_THICKFRAME},
    {GWL_STYLE, WS_CAPTION},
};
constexpr int show_commands[] = {SW_SHOW,    SW_SHOWMAXIMIZED, SW_SHOWMINIMIZED, SW_SHOWNOACTIVATE,
                                 SW_SHOWNORMAL, SW_MINIMIZE,   SW_RESTORE,       SW_HIDE};
constexpr int disabling_enable_mode = 1;
constexpr int last_enable_mode = 4;

constexpr bool within(std::int32_t value, std::int32_t low, std::int32_t high) { return value >= low && value <= high; }

// The minimise-all chord: the left Windows key with M.
constexpr BYTE minimise_all_key = 'M';

constexpr std::int32_t drag_armed = 256;

}  // namespace

// p2: 0 bring to the foreground, 1 enable, 2 disable; others count as 0.
Result __stdcall active(Param p1, Param p2, Param, Param) {
    const HostWindow window(p1);
    switch (p2) {
    case 1:
        EnableWindow(window.window(), TRUE);
        break;
    case 2:
        EnableWindow(window.window(), FALSE);
        break;
    default:
        switch_foreground(window.window());
        break;
    }
    return succeeded;
}

// Brings window p2 to the foreground and copies its title into the string variable p1, within
// the variable's room and never more than 255 bytes with the NUL. Hands back the bytes copied.
Result __stdcall actwin(Param p1, Param p2, Param, Param) {
    HostVariable variable(p1);
    variable.set_type(HostVariable::Type::string);
    const HWND target = handle_from<HWND>(p2);
    switch_foreground(target);
    char title[string_result_limit] = {};
    GetWindowTextA(target, title, static_cast<int>(sizeof title));
    return hand_back(static_cast<std::int32_t>(store_text(variable, title)));
}

// Hands back the field of the window record that type p2 (0..28) selects; for type 23 the word
// of host object p3, with object 0 for an index outside 0..63.
Result __stdcall exhinfo(Param p1, Param p2, Param p3, Param) {
    if (!within(p2, 0, last_record_field_type)) return rejected;
    const HostWindow window(p1);
    if (p2 == object_word_type) {
        const int object = within(p3, 0, HostWindow::object_count - 1) ? p3 : 0;
        return hand_back(window.object_mode(object));
    }
    return hand_back(window.field(record_field_offsets[p2]));
}

// p2: 0 greys the close command of the system menu (and the close box with it), 1 enables it;
// others count as 0.
Result __stdcall formcl(Param p1, Param p2, Param, Param) {
    const HostWindow window(p1);
    const UINT state = p2 == 1 ? MF_ENABLED : MF_GRAYED;
    EnableMenuItem(GetSystemMenu(window.window(), FALSE), SC_CLOSE, MF_BYCOMMAND | state);
    DrawMenuBar(window.window());
    return succeeded;
}

// Moves window p2 with the mouse as if its caption were dragged, while the integer variable p1
// holds 256 (the script's sign that the button is down) after a short wait and again after a
// second one. Returns once the button is released.
Result __stdcall formdrag(Param p1, Param p2, Param, Param) {
    const HostVariable button_state(p1);
    Sleep(100);
    if (button_state.first_int() != drag_armed) return rejected;
    Sleep(20);
    if (button_state.first_int() != drag_armed) return rejected;
    const HWND target = handle_from<HWND>(p2);
    SetActiveWindow(target);
    ReleaseCapture();
    DefWindowProcA(target, WM_NCLBUTTONDOWN, HTCAPTION, 0);
    return succeeded;
}

// A fixed frame for a further window (ID 2 and above): caption and system menu, no sizing border
// and no minimise or maximise box, and no size command in the system menu.
Result __stdcall formunaj(Param p1, Param, Param, Param) {
    const HostWindow window(p1);
    if (window.id() < first_fixed_frame_id) return rejected;
    const HWND target = window.window();
    ShowWindow(target, SW_HIDE);
    SetWindowLongA(target, GWL_STYLE, static_cast<LONG>(WS_CAPTION | WS_SYSMENU));
    DeleteMenu(GetSystemMenu(target, FALSE), SC_SIZE, MF_BYCOMMAND);
    DrawMenuBar(target);
    ShowWindow(target, SW_SHOW);
    return succeeded;
}

// The main window's caption boxes: p2 0 removes the minimise and maximise boxes, 1 only the
// maximise box; others count as 0.
Result __stdcall formx(Param p1, Param p2, Param, Param) {
    const HostWindow window(p1);
    if (window.id() != main_window_id) return rejected;
    const HWND target = window.window();
    const DWORD removed = p2 == 1 ? WS_MAXIMIZEBOX : WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    const auto style = static_cast<DWORD>(GetWindowLongA(target, GWL_STYLE));
    SetWindowLongA(target, GWL_STYLE, static_cast<LONG>(style & ~removed));
    DrawMenuBar(target);
    return succeeded;
}

// The window at screen point (p2, p3): its handle into the integer variable p1 where it has room,
// its class name into the buffer p4 (at most 255 bytes with the NUL). Hands back the name's
// length, 0 when no window is there.
Result __stdcall gethwnd(Param p1, Param p2, Param p3, Param p4) {
    HostVariable variable(p1);
    variable.set_type(HostVariable::Type::integer);
    const HWND found = WindowFromPoint(POINT{p2, p3});
    store_ints(variable, {static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(found))});
    if (found == nullptr) return succeeded;
    char class_name[string_result_limit] = {};
    const int length = GetClassNameA(found, class_name, static_cast<int>(sizeof class_name));
    if (p4 == 0) return hand_back(length);  // no buffer: the length alone
    const std::size_t copied = copy_text_within(address_in<char>(p4), string_result_limit, class_name);
    return hand_back(static_cast<std::int32_t>(copied));
}

// Rebuilds the main window's frame: one style word replaced by frame type p2 (0..6), shown by
// show mode p3 (0..7), disabled for enable mode 1 and enabled otherwise (p4 outside 0..4 counts
// as 0), then sized so that its outer size is the client size it had. Hands back the handle.
Result __stdcall wsexwin(Param p1, Param p2, Param p3, Param p4) {
    const HostWindow window(p1);
    if (window.id() != main_window_id || !within(p2, 0, static_cast<int>(std::size(frame_words)) - 1) ||
        !within(p3, 0, static_cast<int>(std::size(show_commands)) - 1)) {
        return rejected;
    }
    const HWND target = window.window();
    ShowWindow(target, SW_HIDE);
    SetWindowLongA(target, frame_words[p2].index, static_cast<LONG>(frame_words[p2].value));
    ShowWindow(target, show_commands[p3]);
    const int enable_mode = within(p4, 0, last_enable_mode) ? p4 : 0;
    EnableWindow(target, enable_mode == disabling_enable_mode ? FALSE : TRUE);
    RECT outer{}, client{};
    GetWindowRect(target, &outer);
    GetClientRect(target, &client);
    MoveWindow(target, outer.left, outer.top, client.right, client.bottom, TRUE);
    return hand_back_handle(target);
}

// p2: 0 puts the caption back to the window's state, 1 flips it once and hands back 1 when the
// system reports the window active.
Result __stdcall wsflash(Param p1, Param p2, Param, Param) {
    if (!within(p2, 0, 1)) return rejected;
    const HostWindow window(p1);
    const BOOL reported_active = FlashWindow(window.window(), p2 == 1 ? TRUE : FALSE);
    return p2 == 1 && reported_active ? hand_back(1) : succeeded;
}

// Hands back 1 when the window is minimised.
Result __stdcall wsicinf(Param p1, Param, Param, Param) {
    const HostWindow window(p1);
    return IsIconic(window.window()) ? hand_back(1) : succeeded;
}

// p2: 0 minimises this window (-1 when the system refuses), 1 minimises every window with the
// system's key chord; others count as 0.
Result __stdcall wsicon(Param p1, Param p2, Param, Param) {
    if (p2 == 1) {
        keybd_event(VK_LWIN, 0, 0, 0);
        keybd_event(minimise_all_key, 0, 0, 0);
        keybd_event(VK_LWIN, 0, KEYEVENTF_KEYUP, 0);
        keybd_event(minimise_all_key, 0, KEYEVENTF_KEYUP, 0);
        return succeeded;
    }
    const HostWindow window(p1);
    return CloseWindow(window.window()) ? succeeded : rejected;
}

// Moves the window to (p2, p3), sized as the host records it.
Result __stdcall wsmove(Param p1, Param p2, Param p3, Param) {
    const HostWindow window(p1);
    MoveWindow(window.window(), p2, p3, window.window_width(), window.window_height(), TRUE);
    return succeeded;
}

// Restores the window from minimised.
Result __stdcall wsopicon(Param p1, Param, Param, Param) {
    const HostWindow window(p1);
    OpenIcon(window.window());
    return succeeded;
}

// Shows the window (for the control bar the system shows the window itself) and hands back 1
// when it is maximised.
Result __stdcall wszoom(Param p1, Param, Param, Param) {
    const HostWindow window(p1);
    ShowScrollBar(window.window(), SB_CTL, TRUE);
    return IsZoomed(window.window()) ? hand_back(1) : succeeded;
}
