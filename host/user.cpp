/*
 * Drives windows in two ways. click_at sends mouse messages straight to a control, while the
 * synthesise functions queue events with SendInput, and the system decides which window gets them.
 * Most functions pump messages before they return, so that the effects have a chance to be
 * handled; synthesise_mouse leaves that to its caller.
 */
#include "host/user.h"

#include <vector>

#include "host/messages.h"

namespace host {

void click(HWND control) {
    RECT client;
    GetClientRect(control, &client);
    click_at(control, {(client.right - client.left) / 2, (client.bottom - client.top) / 2});
}

void click_at(HWND control, POINT client_point) {
    const LPARAM point = MAKELPARAM(client_point.x, client_point.y);
    // SendMessageA returns once the control has handled the press, so the release meets a control
    // that is already pressed.
    SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, point);
    SendMessageA(control, WM_LBUTTONUP, 0, point);
    pump_messages();
}

void synthesise_keys(std::initializer_list<WORD> virtual_keys) {
    std::vector<INPUT> inputs;
    // Each key is released before the next is pressed, so VK_CONTROL followed by C does not make
    // Ctrl+C.
    for (WORD key : virtual_keys) {
        INPUT down{};
        down.type = INPUT_KEYBOARD;
        down.ki.wVk = key;
        INPUT up = down;
        up.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(down);
        inputs.push_back(up);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    pump_for(50);
}

namespace {

INPUT mouse_input(POINT screen_point, DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Absolute coordinates divide the primary screen into 65536 steps. At a width of 1920, x = 100
    // scales to 3413, which maps back to 99.99, just short of the pixel; the added 1 gives 3414,
    // or 100.02.
    input.mi.dx = MulDiv(screen_point.x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
    input.mi.dy = MulDiv(screen_point.y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
    input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
    return input;
}

void send_mouse(POINT screen_point, std::initializer_list<DWORD> button_flags) {
    // The button events carry no MOUSEEVENTF_MOVE, so this leading move is what places the cursor
    // for them.
    std::vector<INPUT> inputs{mouse_input(screen_point, MOUSEEVENTF_MOVE)};
    for (DWORD flags : button_flags) inputs.push_back(mouse_input(screen_point, flags));
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    pump_for(50);
}

}  // namespace

void synthesise_mouse(POINT screen_point, std::initializer_list<DWORD> button_flags) {
    std::vector<INPUT> inputs{mouse_input(screen_point, MOUSEEVENTF_MOVE)};
    for (DWORD flags : button_flags) inputs.push_back(mouse_input(screen_point, flags));
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void synthesise_click(POINT screen_point, bool right_button) {
    if (right_button) {
        send_mouse(screen_point, {MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP});
    } else {
        send_mouse(screen_point, {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP});
    }
}

void synthesise_double_click(POINT screen_point) {
    // All four events go in one batch, which keeps the second press close enough in time and place
    // to count as a double click.
    send_mouse(screen_point, {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP});
}

void resize_client(HWND window, int width, int height) {
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), GetMenu(window) != nullptr,
                       static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)));
    // The adjusted rectangle starts at negative coordinates, so the outer size is a difference: a
    // 200 x 100 client area with 8-pixel borders and a 23-pixel caption gives (-8, -31)-(208,
    // 108), or 216 x 139.
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    pump_messages();
}

bool close(HWND window) {
    // Posted rather than sent, so the window handles it while pump_messages runs and a quit
    // message it causes can show in the result.
    PostMessageA(window, WM_CLOSE, 0, 0);
    return pump_messages();
}

bool bring_to_front(HWND window) {
    ShowWindow(window, SW_SHOWNORMAL);
    SetForegroundWindow(window);
    SetActiveWindow(window);
    SetFocus(window);
    // The system may refuse or delay the change of foreground window, so the answer comes from
    // GetForegroundWindow and not from the calls above.
    return pump_until([window] { return GetForegroundWindow() == window; }, 2000);
}

}  // namespace host
