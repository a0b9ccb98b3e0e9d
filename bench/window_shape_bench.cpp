// Speed of imgrgn2 (the window shaped to the pixels unlike the top-left one) against the plain
// per-pixel method on the same picture (every pixel read with GetPixel, one 1 x 1 region joined
// for each kept pixel), on a sprite-like picture and on random noise, as ratios from this run;
// and how imgrgn2's time grows from a 160 x 120 window to a 640 x 480 one. A blank picture shows
// what the steps cost that every call makes whatever the picture.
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
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const int plain_rounds = std::max(1, rounds / 5);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    try {
        const auto imgrgn2 = host::Plugin::instance().find("imgrgn2");
        if (imgrgn2 == nullptr) throw std::runtime_error("imgrgn2 missing");
        std::printf("imgrgn2 against the per-pixel method; medians of %d rounds (%d for the per-pixel method), "
                    "ratios from this run\n",
                    rounds, plain_rounds);
        std::printf("%-8s %12s %12s %12s %16s %14s %s\n", "content", "per-pixel", "imgrgn2", "imgrgn2", "speed-up",
                    "growth", "same region");
        std::printf("%-8s %12s %12s %12s %16s %14s\n", "", "160 x 120", "160 x 120", "640 x 480", "", "640/160");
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
            const double small_ms = median_time(rounds, [&] { shape_by_command(small, imgrgn2); });
            shape_by_command(large, imgrgn2);  // untimed: the first meets cold caches
            const double large_ms = median_time(rounds, [&] { shape_by_command(large, imgrgn2); });

            const double speed_up = plain_ms / small_ms;
            const double growth = large_ms / small_ms;
            if (content == Content::blank) {
                // No targets: the cost of the steps that every call makes, whatever the picture.
                std::printf("%-8s %10.2fms %10.3fms %10.3fms %8.0f          %6.1f         %s (fixed steps only)\n",
                            name_of(content), plain_ms, small_ms, large_ms, speed_up, growth, same ? "yes" : "NO");
                targets_met &= same;
                continue;
            }
            targets_met &= speed_up >= 100.0 && growth <= 20.0 && same;
            std::printf("%-8s %10.2fms %10.3fms %10.3fms %8.0f (>= 100) %6.1f (<= 20) %s\n", name_of(content), plain_ms,
                        small_ms, large_ms, speed_up, growth, same ? "yes" : "NO");
        }
        std::printf("targets %s\n", targets_met ? "met" : "NOT met");
        return targets_met ? 0 : 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench failed: %s\n", error.what());
        return 1;
    }
}
