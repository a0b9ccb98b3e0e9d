// Flat toolbar with the system's small standard images, separators and a tooltip.
#include "demo/demo.h"
#include "host/plugin.h"

namespace {

void show_toolbar(host::StandInWindow& window) {
    using host::address_param;
    using host::call;
    constexpr int separator = 2048;
    call("toolset", window.record(), 2048, 0);
    // Added from top to bottom: commands 201 to 207 in three groups, with the separator rows
    // carrying command 0.
    const struct {
        int image;
        int command;
    } buttons[] = {
        {6, 201}, {7, 202}, {8, 203}, {separator, 0}, {0, 204}, {1, 205}, {2, 206}, {separator, 0}, {11, 207},
    };
    for (const auto& button : buttons) call("tooladd", window.record(), 0, button.image, button.command);
    // From here on buttons are named by command number, so these calls follow the loop that adds
    // them: 202 is the second button, 205 and 206 end the middle group.
    call("tooltip", window.record(), address_param("Open a file"), 202);
    call("toolopt", window.record(), 206, 1);
    call("toolopt", window.record(), 205, 2);
}

const demo::SceneRegistration scene("toolbar", 20, show_toolbar);

}  // namespace
