// Trackbar with marks on both sides, a range of 0..200 and its slider moved.
#include "demo/demo.h"
#include "host/plugin.h"

namespace {

void show_trackbar(host::StandInWindow& window) {
    using host::call;
    constexpr int trackbar = 70;
    window.set_position(330, 40);
    window.set_object_size(290, 40);
    call("trackbar", window.record(), trackbar, 2);
    call("trackrng", trackbar, 0, 200, 0);
    call("trackpos", trackbar, 120);
}

const demo::SceneRegistration scene("trackbar", 30, show_trackbar);

}  // namespace
