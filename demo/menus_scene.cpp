// Menu bar with two popup menus, one with a greyed item and a separator, one with a checked item.
#include <windows.h>

#include "demo/demo.h"
#include "host/messages.h"
#include "host/plugin.h"

namespace {

void show_menus(host::StandInWindow& window) {
    using host::address_param;
    using host::call;
    auto add = [](const char* text, int id, int flags) { call("menuadd", 0, address_param(text), id, flags); };
    constexpr int greyed = 0x0001;
    constexpr int popup = 0x0010;
    constexpr int separator = 0x0800;

    call("menuset", window.record(), 1);
    add("&Open...", 101, 0);
    add("&Save", 102, greyed);
    add("", 0, separator);
    add("E&xit", 103, 0);
    call("menuset", window.record(), 2);
    add("&Status bar", 201, 0);
    add("&Toolbar", 202, 0);
    call("menuchk", 2, 0, 1);

    call("menuset", window.record(), 0);
    add("&File", 1, popup);
    add("&View", 2, popup);
    add("&Help", 301, 0);
    call("menudsp", window.record());
}

// Opens the View menu through the window's own menu handling (Alt+V) and takes the picture from
// inside the menu loop once the popup shows.
void pose_with_open_menu(host::StandInWindow& window, const std::function<void()>& take_picture) {
    host::ModalHand hand([&] {
        if (host::find_popup_menu() == nullptr) return false;
        host::pump_messages();
        take_picture();
        EndMenu();
        return true;
    }, 200);
    SendMessageA(window.hwnd(), WM_SYSCOMMAND, SC_KEYMENU, 'v');
}

void show_menus_with_pose(host::StandInWindow& window) {
    show_menus(window);
    demo::set_pose(pose_with_open_menu);
}

const demo::SceneRegistration scene("menus", 20, show_menus_with_pose);

}  // namespace
