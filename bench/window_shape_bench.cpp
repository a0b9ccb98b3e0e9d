// Speed of imgrgn2 (the window shaped to the pixels unlike the top-left one) against the plain
// per-pixel method on the same picture (every pixel read with GetPixel, one 1 x 1 region joined
// for each kept pixel), on a sprite-like picture and on random noise, as ratios from this run.
// Every imgrgn2 call ends with two window steps whatever its speed: the region handed to the
// window with redraw (SetWindowRgn) and the window moved with repaint (MoveWindow). They are
// timed on their own, in the same rounds on the same window with the same region, and the
// region work is the command's time less theirs: its speed-up over the per-pixel method, and its
// growth from a 160 x 120 window to a 640 x 480 one, are the targets; the whole command's figures
// are printed beside them. A blank picture shows what the fixed steps cost.
//   ciswwra_shape_bench [rounds]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <vector>

#include "bench/timing.h"
#include "host/guarded_buffer.h"
#include "host/host_window.h"
#include "host/plugin.h"
#include "host/regions.h"

namespace {

constexpr COLORREF key = RGB(255, 0, 255);

using bench::median;
using bench::now_ms;

enum class Content { sprites, noise, blank };
const char* name_of(Content content) {
    return content == Content::sprites ? "sprites" : content == Content::noise ? "noise" : "blank";
}

// Sprites: a ringed disc in each 40 x 40 cell on the key colour, the top-left pixel keyed.
// Noise: each pixel keyed or not at random. Blank: all keyed, an empty region, so that imgrgn2
// shows the cost of its fixed steps (working bitmap, copy, SetWindowRgn, MoveWindow).
void paint(const host::PixelView& pixels, Content content) {
    std::mt19937 random(1234);
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            bool keyed;
            if (content == Content::blank) {
                keyed = true;
            } else if (content == Content::noise) {
                keyed = random() % 2 == 0;
            } else {
                const int dx = x % 40 - 20, dy = y % 40 - 20, distance = dx * dx + dy * dy;
                keyed = distance > 16 * 16 || (distance > 6 * 6 && distance < 9 * 9);
            }
            if (x == 0 && y == 0) keyed = true;
            pixels.set_colour(x, y, keyed ? key : RGB(x % 256, y % 256, 90));
        }
    }
}

// A picture in a window's bitmap, and the window that is shaped by it: a child window of the
// picture's window, whose record names it. (A top-level window's region also goes to the X
// server under Wine, which refuses the request for a region of tens of thousands of rectangles;
// a child's region stays within Wine. Both methods shape the same kind of window.)
class Picture {
public:
    Picture(int width, int height, Content content)
        : window_({.width = width, .height = height, .visible = false, .title = "shape bench"}),
          shaped_(CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, width, height, window_.hwnd(), nullptr,
                                  GetModuleHandleA(nullptr), nullptr)),
          width_(width),
          height_(height) {
        if (shaped_ == nullptr) throw std::runtime_error("child window not created");
        paint(host::PixelView(window_.fields()), content);
        GdiFlush();
        window_.fields().window = host::handle_param(shaped_);
    }

    HWND shaped() const { return shaped_; }
    HDC picture_dc() const { return window_.bitmap_dc(); }
    host::Param record() {
        window_.fields().window_width = width_;
        window_.fields().window_height = height_;
        return window_.record();
    }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    host::StandInWindow window_;
    HWND shaped_;
    int width_, height_;
};

// The plain method, as the command would be written with it: shape, then move and size.
void shape_pixel_by_pixel(Picture& picture) {
    host::Region region = host::per_pixel_region(picture.picture_dc(), picture.width(), picture.height());
    if (SetWindowRgn(picture.shaped(), region.get(), TRUE)) region.release();
    MoveWindow(picture.shaped(), 10, 10, picture.width(), picture.height(), TRUE);
}

void shape_by_command(Picture& picture, host::Plugin::Command imgrgn2) {
    if (imgrgn2(picture.record(), 10, 10, 0) != 0) throw std::runtime_error("imgrgn2 failed");
}

// The command's time and that of its two window steps on the same window, in interleaved rounds.
struct CommandTimes {
    double command_ms, window_steps_ms;
    double region_work_ms() const { return command_ms - window_steps_ms; }
};

CommandTimes time_command(Picture& picture, host::Plugin::Command imgrgn2, int rounds) {
    shape_by_command(picture, imgrgn2);  // untimed: the first meets cold caches
    // The region the command gives this picture, handed over again in each round as a fresh copy
    // (the window owns and deletes what it is given), made before the clock starts.
    const host::Region shape = host::window_region(picture.shaped());
    if (shape.get() == nullptr) throw std::runtime_error("imgrgn2 left the window without a region");
    std::vector<double> command_times, step_times;
    for (int round = 0; round < rounds; ++round) {
        double start = now_ms();
        shape_by_command(picture, imgrgn2);
        command_times.push_back(now_ms() - start);

        host::Region copy = shape.combined(nullptr, RGN_COPY);
        start = now_ms();
        if (SetWindowRgn(picture.shaped(), copy.get(), TRUE)) copy.release();
        MoveWindow(picture.shaped(), 10, 10, picture.width(), picture.height(), TRUE);
        step_times.push_back(now_ms() - start);
    }
    return {median(command_times), median(step_times)};
}

template <typename Run>
double median_time(int rounds, const Run& run) {
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        const double start = now_ms();
        run();
        times.push_back(now_ms() - start);
    }
    return median(times);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;
    const int plain_rounds = std::max(1, rounds / 5);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    try {
        const auto imgrgn2 = host::Plugin::instance().find("imgrgn2");
        if (imgrgn2 == nullptr) throw std::runtime_error("imgrgn2 missing");
        std::printf("imgrgn2 against the per-pixel method; medians of %d rounds (%d for the per-pixel method), "
                    "ratios from this run\n",
                    rounds, plain_rounds);
        std::printf("region work: imgrgn2 less its two window steps (SetWindowRgn with redraw, MoveWindow with "
                    "repaint), timed on the same window in the same rounds\n");
        std::printf("%-8s %10s | %10s %10s %10s | %10s %10s %10s | %14s %14s | %9s %9s | %s\n", "content",
                    "per-pixel", "imgrgn2", "steps", "region", "imgrgn2", "steps", "region", "region speed-up",
                    "region growth", "speed-up", "growth", "same region");
        std::printf("%-8s %10s | %32s | %32s | %14s %14s | %9s %9s |\n", "", "160 x 120", "160 x 120",
                    "640 x 480", "", "640/160", "imgrgn2", "imgrgn2");
        bool targets_met = true;
        for (const Content content : {Content::sprites, Content::noise, Content::blank}) {
            Picture small(160, 120, content);
            Picture large(640, 480, content);

            // The same region both ways, read back from the window.
            shape_pixel_by_pixel(small);
            const host::Region plain = host::window_region(small.shaped());
            shape_by_command(small, imgrgn2);
            const host::Region fast = host::window_region(small.shaped());
            const bool same = plain.get() != nullptr && host::same_region(plain.get(), fast.get());
            const double plain_ms = median_time(plain_rounds, [&] { shape_pixel_by_pixel(small); });
            const CommandTimes small_times = time_command(small, imgrgn2, rounds);
            const CommandTimes large_times = time_command(large, imgrgn2, rounds);

            const double region_speed_up = plain_ms / small_times.region_work_ms();
            const double region_growth = large_times.region_work_ms() / small_times.region_work_ms();
            const double speed_up = plain_ms / small_times.command_ms;
            const double growth = large_times.command_ms / small_times.command_ms;
            targets_met &= same;
            const char* speed_target = "";
            const char* growth_target = "";
            if (content == Content::sprites) {
                targets_met &= region_speed_up >= 100.0 && region_growth <= 20.0;
                speed_target = ">= 100";
                growth_target = "<= 20";
            } else if (content == Content::noise) {
                targets_met &= region_speed_up >= 100.0;
                speed_target = ">= 100";
            }
            // A blank picture has no region work to speak of: its difference is noise.
            std::printf("%-8s %8.2fms | %8.3fms %8.3fms %8.3fms | %8.3fms %8.3fms %8.3fms | %6.0f %-7s %6.1f %-7s | "
                        "%9.0f %9.1f | %s%s\n",
                        name_of(content), plain_ms, small_times.command_ms, small_times.window_steps_ms,
                        small_times.region_work_ms(), large_times.command_ms, large_times.window_steps_ms,
                        large_times.region_work_ms(), region_speed_up, speed_target, region_growth, growth_target,
                        speed_up, growth, same ? "yes" : "NO", content == Content::blank ? " (fixed steps only)" : "");
        }
        std::printf("targets %s\n", targets_met ? "met" : "NOT met");
        return targets_met ? 0 : 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench failed: %s\n", error.what());
        return 1;
    }
}
