// The demo: a script's run on the stand-in host. It loads the plugin, opens a window, shows every
// scene's commands on it and saves a screenshot of the window.
//   ciswwra_demo [screenshot.png]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "demo/demo.h"
#include "host/host_window.h"
#include "host/image.h"
#include "host/messages.h"
#include "host/plugin.h"
#include "host/user.h"

namespace demo {

// The list is built on first call because SceneRegistration objects in other files push into it
// during static initialisation, whose order between files C++ leaves open; a plain global might
// not exist yet.
std::vector<Scene>& scenes() {
    static std::vector<Scene> all;
    return all;
}

namespace {
// Null means no scene asked for a pose. There is one slot, so a later set_pose() replaces an
// earlier one.
Pose chosen_pose = nullptr;
}  // namespace

void set_pose(Pose pose) { chosen_pose = pose; }

namespace {
struct ExtraPicture {
    // Only the pointer is kept, so the name must live until main() builds the file path from it;
    // the scenes pass string literals.
    const char* name;
    Pose pose;
};
std::vector<ExtraPicture>& extra_pictures() {
    static std::vector<ExtraPicture> all;
    return all;
}
}  // namespace

void add_picture(const char* name, Pose pose) { extra_pictures().push_back({name, pose}); }

}  // namespace demo

namespace {

// The screenshot is read from the screen: a frame reaching past it would be cut off.
void warn_unless_on_screen(HWND window) {
    RECT frame;
    GetWindowRect(window, &frame);
    // The right and bottom edges are exclusive, so a frame ending exactly at the screen's width or
    // height still fits.
    if (frame.left < 0 || frame.top < 0 || frame.right > GetSystemMetrics(SM_CXSCREEN) ||
        frame.bottom > GetSystemMetrics(SM_CYSCREEN)) {
        std::fprintf(stderr, "the demo window (%ld, %ld)-(%ld, %ld) reaches past the screen\n", frame.left, frame.top,
                     frame.right, frame.bottom);
    }
}

void paint_backdrop(host::StandInWindow& window) {
    HDC dc = window.bitmap_dc();
    RECT all{0, 0, window.width(), window.height()};
    HBRUSH brush = CreateSolidBrush(RGB(236, 240, 248));
    FillRect(dc, &all, brush);
    DeleteObject(brush);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string screenshot = argc > 1 ? argv[1] : "demo.png";
    try {
        std::printf("Ciswwra version %d\n", -host::call("koexver"));
        host::StandInWindow window({.id = 0,
                                    .width = demo::window_width,
                                    .height = demo::window_height,
                                    .x = 0,
                                    .y = 0,
                                    .title = "Ciswwra demo"});
        warn_unless_on_screen(window.hwnd());
        paint_backdrop(window);

        auto& scenes = demo::scenes();
        // Scenes build on one another: the picture button (70) copies a face that the figures
        // scene (60) drew. Equal orders keep their registration order, which is not fixed between
        // files, so scenes sharing a number must not depend on each other.
        std::stable_sort(scenes.begin(), scenes.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
        for (const demo::Scene& scene : scenes) {
            std::printf("scene: %s\n", scene.name);
            scene.show(window);
            host::pump_messages();
        }
        window.redraw();
        host::bring_to_front(window.hwnd());
        host::pump_for(500);

        host::Image picture;
        // Fills the shared picture; as long as its pixels stay empty, no capture has been made.
        const auto take_picture = [&] { picture = host::capture_window(window.hwnd()); };
        if (demo::chosen_pose != nullptr) demo::chosen_pose(window, take_picture);
        // Covers both the case without a pose and a pose that returned without calling
        // take_picture.
        if (picture.pixels.empty()) take_picture();
        if (!host::write_png(picture, screenshot)) {
            std::fprintf(stderr, "could not write %s\n", screenshot.c_str());
            return 1;
        }
        std::printf("screenshot %dx%d written to %s\n", picture.width, picture.height, screenshot.c_str());

        // "demo.png" gives the stem "demo" and so "demo-about-box.png"; a name without the ending,
        // or just ".png", is used whole.
        const std::string stem = screenshot.size() > 4 && screenshot.ends_with(".png")
                                     ? screenshot.substr(0, screenshot.size() - 4)
                                     : screenshot;
        for (const demo::ExtraPicture& extra : demo::extra_pictures()) {
            // Emptied first, so that a pose that takes no picture ends in the error below rather
            // than saving the previous picture under this name.
            picture = {};
            extra.pose(window, take_picture);
            const std::string path = stem + "-" + extra.name + ".png";
            if (picture.pixels.empty() || !host::write_png(picture, path)) {
                std::fprintf(stderr, "no picture %s\n", path.c_str());
                return 1;
            }
            std::printf("picture %dx%d written to %s\n", picture.width, picture.height, path.c_str());
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "demo failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
