// Icons from the resources of a system library and of the program, an icon enlarged through the
// clipboard, and a button showing a piece of the drawing, in the right column below the dropped
// files.
#include <windows.h>

#include "demo/demo.h"
#include "host/host_variable.h"
#include "host/host_window.h"
#include "host/plugin.h"

namespace {

using host::call;

constexpr int left = 650;
constexpr int row_y = 180;

void draw_library_icons(host::StandInWindow& window) {
    // Room for eight handles: the first eight of the library's icons are taken.
    auto icons = host::GuardedVariable::integers(8);
    call("geticon", icons.record(), host::address_param("shell32.dll"), -1);
    for (int i = 0; i < 8; ++i) call("icondraw", window.record(), icons.ints()[i], left + 37 * i, row_y);
}

void show_program_icon_enlarged(host::StandInWindow& window) {
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    window.set_position(left, row_y + 50);
    call("dspicon", window.record(), host::address_param(program));

    // The icon's square on the clipboard at twice its size, pasted into a bitmap of its own and
    // copied beside the icon.
    call("clippos", left, row_y + 50, 32, 32);
    call("putclip", window.record(), 64, 64);
    host::StandInWindow pasted({.width = 64, .height = 64, .visible = false});
    call("getclip", pasted.record());
    auto size = host::GuardedVariable::integers(2);
    call("clipsize", size.record());
    call("xgrfcol", pasted.record(), 1, 2, 3);  // a key colour the picture does not hold
    call("xgrfpos", 0, 0);
    window.set_position(left + 42, row_y + 50);
    call("xgrfset", window.record(), size.ints()[0], size.ints()[1]);
    call("xgrfcol", window.record(), 0, 0, 0);
}

void show_picture_button(host::StandInWindow& window) {
    // One of the keyed sprites' faces, drawn by the figures scene.
    window.set_position(left + 130, row_y + 46);
    window.set_object_size(72, 72);
    const int button = window.add_button("face");
    call("clippos", 20, 215, 64, 64);
    call("imgobj", window.record(), button);
}

void show_icons_and_clipboard(host::StandInWindow& window) {
    draw_library_icons(window);
    show_program_icon_enlarged(window);
    show_picture_button(window);
    window.set_position(0, 0);
}

const demo::SceneRegistration scene("icons, clipboard images and a picture button", 70, show_icons_and_clipboard);

}  // namespace
