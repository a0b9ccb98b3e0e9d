// The demo is a list of scenes, one a family of commands, each in its own file. A scene registers
// itself and shows its commands on the demo window; main() runs them in order and takes the
// screenshot.
//
// The window is as large as the 1024 x 768 screen holds with its frame: it stands at (0, 0) and
// its bitmap is window_width x window_height. The menu bar takes the top of the client area, so
// the visible client area is about 1016 x 722. Every scene has a region of its own, and nothing a
// scene puts up may reach into another's:
//   - bars that place themselves: menu bar, toolbar (top, y 0..31), status bar (bottom, the
//     lowest 20 lines);
//   - left column, x 0..319, drawn into the bitmap: figures, frames and sprites y 40..399, the
//     system-information panel y 410..540;
//   - middle column, x 330..629, controls in bands: trackbar y 40..80, progress bar and spin
//     control y 92..148, the restyled objects with their second window y 160..400;
//   - right column, x 650..1009, in bands: cursors and the list of dropped files y 40..166,
//     icons, clipboard images and the picture button y 180..300, the shaped windows y 320..460;
//     a child window covers nothing but the backdrop, so a hole in it shows the backdrop;
//   - below, y 560 up to the status bar, the whole width: free for new scenes.
// Dialogs and message boxes are pictured on their own (add_picture), centred on the window.
#pragma once

#include <functional>
#include <vector>

#include "host/host_window.h"

namespace demo {

// The bitmap, and the client area before the menu bar takes its line: with the frame (8 x 27
// under this host) the window fills the screen.
constexpr int window_width = 1016;
constexpr int window_height = 741;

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
