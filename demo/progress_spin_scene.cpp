// Coloured progress bar part way filled, and a spin control counting in an input box.
#include <windows.h>

#include "demo/demo.h"
#include "host/messages.h"
#include "host/plugin.h"

namespace {

void show_progress_and_spin(host::StandInWindow& window) {
    using host::call;
    constexpr int progress = 72;
    constexpr int spin = 73;
    window.set_position(330, 92);
    window.set_object_size(290, 22);
    call("progbar", window.record(), progress, 0);
    call("progcol", 0, progress, 0, static_cast<int>(RGB(40, 160, 90)));
    call("progcol", 0, progress, 1, static_cast<int>(RGB(255, 255, 255)));
    for (int step = 0; step < 65; ++step) call("progst", 0, progress);

    window.set_position(330, 124);
    window.set_object_size(80, 24);
    const int buddy = window.add_input("");
    window.set_position(412, 121);
    call("spinctl", window.record(), spin, buddy, 1);
    // The new range takes one step down in the focused input box: 26 becomes 25.
    SetWindowTextA(window.object(buddy), "26");
    SetFocus(window.object(buddy));
    call("spinrng", spin, 0, 50);
    host::pump_for(100);
}

const demo::SceneRegistration scene("progress bar and spin control", 40, show_progress_and_spin);

}  // namespace
