// Cursors drawn into the bitmap in a row, and the window accepting files: the scene drops three
// files on it, as the shell would, and lists the names and the drop point that dragon stored; at
// the top of the right column.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "demo/demo.h"
#include "host/drop_files.h"
#include "host/plugin.h"

namespace {

using host::call;

// The script's two variables that receive every drop; they must outlive the scene.
char dropped_names[1024];
std::int32_t drop_info[4];

constexpr int left = 650;
constexpr int top = 40;

void draw_cursors(host::StandInWindow& window) {
    // Arrow, I-beam, hourglass, cross, four-way arrow, no entry, hand, help.
    const int codes[] = {0, 1, 2, 3, 11, 13, 14, 16};
    int x = left + 6;
    for (int code : codes) {
        window.set_position(x, top);
        call("drawcur", window.record(), 0, code, 0);
        x += 36;
    }
    window.set_position(0, 0);
}

HWND child(host::StandInWindow& window, const char* class_name, DWORD style, DWORD ex_style, RECT place) {
    HWND control = CreateWindowExA(ex_style, class_name, "", WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                                   place.right - place.left, place.bottom - place.top, window.hwnd(), nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return control;
}

void accept_and_list_drops(host::StandInWindow& window) {
    call("dragon", window.record(), host::address_param(dropped_names), host::address_param(drop_info));
    host::drop_files(window.hwnd(), {"C:\\Scripts\\hello.as", "C:\\Scripts\\sprites.bmp", "D:\\Music\\theme.mid"},
                     {left + 145, top + 92});  // on the list below

    char summary[96];
    std::snprintf(summary, sizeof summary, "%d files dropped at (%d, %d) on window %d", drop_info[0], drop_info[1],
                  drop_info[2], drop_info[3]);
    SetWindowTextA(child(window, "STATIC", SS_LEFT, 0, {left, top + 40, left + 290, top + 58}), summary);

    HWND list = child(window, "LISTBOX", WS_VSCROLL | LBS_NOINTEGRALHEIGHT, WS_EX_CLIENTEDGE, {left, top + 60, left + 290, top + 124});
    const std::string names = dropped_names;
    for (std::size_t start = 0, end; (end = names.find("\r\n", start)) != std::string::npos; start = end + 2) {
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(names.substr(start, end - start).c_str()));
    }
}

void show_input(host::StandInWindow& window) {
    draw_cursors(window);
    accept_and_list_drops(window);
}

const demo::SceneRegistration scene("cursors and dropped files", 70, show_input);

}  // namespace
