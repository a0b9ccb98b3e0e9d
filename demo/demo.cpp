// The demo: a script's run on the stand-in host. It loads the plugin, opens a window, uses the
// plugin's commands on it and saves a screenshot of the window.
//   ciswwra_demo [screenshot.png]
#include <windows.h>

#include <cstdio>
#include <string>

#include "host/host_variable.h"
#include "host/host_window.h"
#include "host/image.h"
#include "host/messages.h"
#include "host/plugin.h"
#include "host/user.h"

using host::address_param;
using host::call;

namespace {

void show_status_bar(host::StandInWindow& window) {
    call("stsbar", window.record(), 64, 256);
    auto edges = host::GuardedVariable::integers({160, 330, -1});
    call("stscell", edges.record(), 3);
    call("stsinf", 0, address_param("Ciswwra 2.30"));
    const std::string description = host::sjis(u8"ＨＳＰ拡張プラグイン");
    call("stsinf", 1, address_param(description.c_str()));
    call("stsinf", 2, address_param("    ready"));
    call("stsicon", window.record(), 2);
}

void paint_backdrop(host::StandInWindow& window) {
    HDC dc = window.bitmap_dc();
    RECT all{0, 0, window.width(), window.height()};
    HBRUSH brush = CreateSolidBrush(RGB(236, 240, 248));
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, 12, 12, "Ciswwra demo", 12);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string screenshot = argc > 1 ? argv[1] : "demo.png";
    try {
        std::printf("Ciswwra version %d\n", -call("koexver"));
        host::StandInWindow window({.id = 0, .width = 480, .height = 300, .title = "Ciswwra demo"});
        paint_backdrop(window);
        show_status_bar(window);
        window.redraw();
        host::bring_to_front(window.hwnd());
        host::pump_for(500);

        const host::Image picture = host::capture_window(window.hwnd());
        if (!host::write_png(picture, screenshot)) {
            std::fprintf(stderr, "could not write %s\n", screenshot.c_str());
            return 1;
        }
        std::printf("screenshot %dx%d written to %s\n", picture.width, picture.height, screenshot.c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "demo failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
