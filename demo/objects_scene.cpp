// Host buttons and input boxes restyled, one clipped to a rounded outline, a password field, and
// coloured input boxes with white text on the demo window and on a second window in front of it.
#include <windows.h>

#include <memory>

#include "demo/demo.h"
#include "host/messages.h"
#include "host/plugin.h"

namespace {

using host::address_param;
using host::call;

// Lives until the picture is taken.
std::unique_ptr<host::StandInWindow> second_window;

int add_button_at(host::StandInWindow& window, int x, int y, const char* text) {
    window.set_position(x, y);
    return window.add_button(text);
}

int add_input_at(host::StandInWindow& window, int x, int y, const char* text) {
    window.set_position(x, y);
    return window.add_input(text);
}

void show_restyled_objects(host::StandInWindow& window) {
    const host::Param record = window.record();
    window.set_object_size(92, 26);

    const int flat = add_button_at(window, 330, 160, "Flat");
    call("btnable", record, flat, 13);
    const int by_default = add_button_at(window, 430, 160, "Default");
    call("btnable", record, by_default, 6);
    const int disabled = add_button_at(window, 530, 160, "Disabled");
    call("btnable", record, disabled, 1);

    const int rounded = add_button_at(window, 330, 194, "Rounded");
    call("btnout", record, rounded, 0);
    const int toggle = add_button_at(window, 430, 194, "Toggle");
    call("btnable", record, toggle, 16);
    SendMessageA(window.object(toggle), BM_SETCHECK, BST_CHECKED, 0);
    // Made in a corner, then moved into place and relabelled.
    const int relabelled = add_button_at(window, 0, 0, "?");
    call("exmove", record, relabelled, 530, 194);
    call("btntext", record, address_param("Relabelled"), relabelled);

    const int password = add_input_at(window, 330, 232, "secret");
    call("inpswd", record, password);
    // Made in a corner, then sized at the current position, with a vertical scroll bar.
    const int scrolled = add_input_at(window, 0, 0, "scroll bar");
    window.set_position(430, 232);
    call("exojsize", record, scrolled, 192, 40);
    call("exscset", record, scrolled, 1);

    call("objcolor", 0, 255, 255, 255);
    window.set_object_size(142, 26);
    call("coloful", record, add_input_at(window, 330, 280, "white on red"), static_cast<int>(RGB(200, 40, 40)));
    call("coloful", record, add_input_at(window, 480, 280, "white on blue"), static_cast<int>(RGB(40, 70, 190)));

    // A second window of ID 2, shown inside the demo window below the coloured input boxes so that
    // the picture of the demo window holds it.
    second_window = std::make_unique<host::StandInWindow>(
        host::WindowOptions{.id = 2, .width = 292, .height = 50, .title = "Window 2"});
    host::StandInWindow& second = *second_window;
    SetWindowLongA(second.hwnd(), GWL_STYLE, (GetWindowLongA(second.hwnd(), GWL_STYLE) & ~WS_THICKFRAME) | WS_CHILD);
    SetParent(second.hwnd(), window.hwnd());
    SetWindowPos(second.hwnd(), HWND_TOP, 330, 318, 0, 0, SWP_NOSIZE | SWP_FRAMECHANGED);
    second.set_object_size(134, 26);
    call("coloful", second.record(), add_input_at(second, 8, 12, "white on green"), static_cast<int>(RGB(30, 140, 60)));
    call("coloful", second.record(), add_input_at(second, 150, 12, "white on purple"), static_cast<int>(RGB(120, 50, 150)));
    host::pump_messages();
}

const demo::SceneRegistration scene("object commands and colours", 50, show_restyled_objects);

}  // namespace
