// The demo is a list of scenes, one a family of commands, each in its own file. A scene registers
// itself and shows its commands on the demo window; main() runs them in order and takes the
// screenshot.
//
// The window's bitmap is 640 x 480. Where a scene draws or puts controls:
//   - bars that place themselves: menu bar, toolbar (top), status bar (bottom);
//   - drawing into the bitmap (figures, frames, sprites): the left half, x 0..319, y 40..399;
//   - new controls (trackbar, progress bar, spin control ...): the right half, x 330..629,
//     y 40..399, each scene in its own band.
#pragma once

#include <functional>
#include <vector>

#include "host/host_window.h"

namespace demo {

using ShowScene = void (*)(host::StandInWindow& window);

struct Scene {
    const char* name;
    int order;
    ShowScene show;
};

std::vector<Scene>& scenes();

// Some things show only inside a modal loop (an open popup menu). A scene may set a pose: it opens
// such a thing on the finished window and calls take_picture() from inside the loop. Without a
// pose the picture is taken as the window stands.
using Pose = void (*)(host::StandInWindow& window, const std::function<void()>& take_picture);
void set_pose(Pose pose);

// A picture of its own for what would hide the window's picture (a dialog, a message box): the
// pose opens it, and take_picture() captures the window with it in front. Saved beside the
// screenshot as <screenshot>-<name>.png.
void add_picture(const char* name, Pose pose);

struct SceneRegistration {
    SceneRegistration(const char* name, int order, ShowScene show) { scenes().push_back({name, order, show}); }
};

}  // namespace demo
