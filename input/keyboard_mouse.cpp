// Keyboard and mouse: lock-key states, key presses and mouse buttons synthesised through the
// system's input stream (they reach whichever window has the focus or lies under the cursor), and
// the cursor position. Nothing is kept between calls.
#include <windows.h>

#include <array>
#include <cstdint>

#include "frame/hspdllh4.h"
#include "frame/script_text.h"

using namespace ciswwra;

namespace {

// Keys the script may name: VK_CANCEL .. VK_F12.
constexpr bool is_script_key(Param key) { return key >= VK_CANCEL && key <= VK_F12; }
// A first key out of range counts as virtual key 1, a second one as 0.
constexpr BYTE first_key(Param key) { return static_cast<BYTE>(is_script_key(key) ? key : 1); }
constexpr BYTE second_key(Param key) { return static_cast<BYTE>(is_script_key(key) ? key : 0); }

constexpr DWORD key_pressed = 0;
constexpr DWORD key_released = KEYEVENTF_KEYUP;
constexpr DWORD key_hold_milliseconds = 50;

// Values outside 0..1 count as 0.
constexpr Param zero_or_one(Param value) { return value == 1 ? 1 : 0; }

void send_key(BYTE key, BYTE scan_code, DWORD flags) { keybd_event(key, scan_code, flags, 0); }

// Button events of each mouse action, in the order they are sent; 0 ends the list.
constexpr std::array<std::array<DWORD, 4>, 10> mouse_actions{{
    {MOUSEEVENTF_LEFTDOWN},
    {MOUSEEVENTF_LEFTUP},
    {MOUSEEVENTF_RIGHTDOWN},
    {MOUSEEVENTF_RIGHTUP},
    {MOUSEEVENTF_MIDDLEDOWN},
    {MOUSEEVENTF_MIDDLEUP},
    {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP},
    {MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP},
    {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP},
    {MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP},
}};

// A coordinate moved by a script's offset, wrapping around as 32-bit arithmetic does.
int offset_by(LONG base, Param offset) {
    return static_cast<int>(static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(offset));
}

// The outer top-left corner of the foreground window; the screen origin when there is none.
POINT foreground_corner() {
    RECT rect{};
    if (HWND foreground = GetForegroundWindow()) GetWindowRect(foreground, &rect);
    return {rect.left, rect.top};
}

}  // namespace

// p1 lock key: 0 Num Lock, 1 Caps Lock, 2 Scroll Lock. Hands back 1 while the lock is on or the
// key is held down (any bit of its state), 0 otherwise.
Result __stdcall keystat(Param p1, Param, Param, Param) {
    constexpr std::array<int, 3> lock_keys{VK_NUMLOCK, VK_CAPITAL, VK_SCROLL};
    if (p1 < 0 || p1 >= static_cast<Param>(lock_keys.size())) return rejected;

    return GetKeyState(lock_keys[p1]) != 0 ? hand_back(1) : succeeded;
}

// p1 first key, p2 scan code 0..1, p3 second key, p4 mode: 0 one key, 1 a chord of both keys,
// first pressed first and released first. The keys stay down for 50 ms.
Result __stdcall kevent(Param p1, Param p2, Param p3, Param p4) {
    const BYTE first = first_key(p1);
    const auto scan_code = static_cast<BYTE>(zero_or_one(p2));
    const BYTE second = second_key(p3);
    const bool chord = zero_or_one(p4) == 1;

    send_key(first, scan_code, key_pressed);
    if (chord) send_key(second, scan_code, key_pressed);
    Sleep(key_hold_milliseconds);
    send_key(first, scan_code, key_released);
    if (chord) send_key(second, scan_code, key_released);
    return succeeded;
}

// p1 key, p2 0 press, 1 release. The script pairs the two itself.
Result __stdcall keytgl(Param p1, Param p2, Param, Param) {
    send_key(first_key(p1), 0, zero_or_one(p2) == 1 ? key_released : key_pressed);
    return succeeded;
}

// p1 action 0..9, p2 and p3 the offset from the foreground window's outer top-left corner. The
// cursor is moved there and the buttons pressed where it stands.
Result __stdcall mevent(Param p1, Param p2, Param p3, Param) {
    if (p1 < 0 || p1 >= static_cast<Param>(mouse_actions.size())) return rejected;

    const POINT corner = foreground_corner();
    const POINT point{offset_by(corner.x, p2), offset_by(corner.y, p3)};
    SetCursorPos(point.x, point.y);
    for (DWORD button : mouse_actions[p1]) {
        if (button == 0) break;
        mouse_event(button, static_cast<DWORD>(point.x), static_cast<DWORD>(point.y), 0, 0);
    }
    return succeeded;
}

// p1 variable: becomes the cursor's screen position x, y (as many of the two as it has room for).
Result __stdcall msgetpos(Param p1, Param, Param, Param) {
    HostVariable variable(p1);
    POINT cursor{};
    GetCursorPos(&cursor);
    store_ints(variable, {cursor.x, cursor.y});
    return succeeded;
}

// p1 window, p2 and p3 the position, p4 mode: 0 from the window's client origin (reckoned from
// its outer corner by the caption height and the dialog frame width), 1 on the screen.
Result __stdcall mspos(Param p1, Param p2, Param p3, Param p4) {
    if (zero_or_one(p4) == 1) {
        SetCursorPos(p2, p3);
        return succeeded;
    }

    const HostWindow window(p1);
    SetActiveWindow(window.window());
    RECT rect{};
    GetWindowRect(window.window(), &rect);
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    const int frame = GetSystemMetrics(SM_CXDLGFRAME);
    SetCursorPos(offset_by(rect.left + frame, p2), offset_by(rect.top + caption + frame, p3));
    return succeeded;
}

// p1 mode: 0 the active window's image, 1 the whole screen, to the clipboard by the Print Screen
// key. Only its key-down is sent, as the system copies on it.
Result __stdcall dspcopy(Param p1, Param, Param, Param) {
    const bool whole_screen = zero_or_one(p1) == 1;
    if (!whole_screen) SetActiveWindow(GetForegroundWindow());
    send_key(VK_SNAPSHOT, whole_screen ? 1 : 0, key_pressed);
    return succeeded;
}
