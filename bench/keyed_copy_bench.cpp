// Speed of xgrfset on a 1024 x 768 block with about half the pixels keyed, as ratios to a plain
// memcpy of the same bytes and to TransparentBlt of the same block, all measured in this run.
//   ciswwra_bench [rounds]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

#include "bench/timing.h"
#include "host/guarded_buffer.h"
#include "host/host_window.h"
#include "host/plugin.h"

namespace {

constexpr int width = 1024;
constexpr int height = 768;
constexpr COLORREF key = RGB(255, 0, 255);
constexpr unsigned char key_index = 7;  // the stand-in host's grey palette shows it as RGB(7, 7, 7)
constexpr COLORREF key_index_colour = RGB(7, 7, 7);

using bench::median;
using bench::now_ms;

enum class Content { sprites, noise };

// Sprites: a disc in each 64 x 64 cell on a keyed ground (about half keyed, in long runs).
// Noise: each pixel keyed or not at random (the worst case for a copy that looks at runs).
bool keyed_at(Content content, int x, int y, std::mt19937& random) {
    if (content == Content::noise) return random() % 2 == 0;
    const int dx = x % 64 - 32, dy = y % 64 - 32;
    return dx * dx + dy * dy > 26 * 26;
}

double fill_source(const host::PixelView& pixels, bool palette, Content content) {
    std::mt19937 random(1234);
    long keyed = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool is_key = keyed_at(content, x, y, random);
            keyed += is_key;
            if (palette) {
                *pixels.at(x, y) = is_key ? key_index : static_cast<unsigned char>(16 + (x + y) % 200);
            } else {
                pixels.set_colour(x, y, is_key ? key : RGB(x % 256, y % 256, (x + y) % 200));
            }
        }
    }
    return 100.0 * static_cast<double>(keyed) / (static_cast<double>(width) * height);
}

struct Measurement {
    double xgrfset_ms, memcpy_ms, transparent_blt_ms;
    double keyed_percent;
    bool same_as_transparent_blt;
};

Measurement measure(bool palette, Content content, int rounds) {
    host::StandInWindow source({.width = width, .height = height, .palette = palette, .visible = false});
    host::StandInWindow destination({.width = width, .height = height, .palette = palette, .visible = false});
    host::StandInWindow by_gdi({.width = width, .height = height, .palette = palette, .visible = false});
    host::StandInWindow by_memcpy({.width = width, .height = height, .palette = palette, .visible = false});
    const host::PixelView source_pixels(source.fields());
    Measurement result{};
    result.keyed_percent = fill_source(source_pixels, palette, content);
    const std::size_t bytes = source_pixels.bytes().size();

    const auto xgrfcol = host::Plugin::instance().find("xgrfcol");
    const auto xgrfpos = host::Plugin::instance().find("xgrfpos");
    const auto xgrfset = host::Plugin::instance().find("xgrfset");
    if (xgrfcol == nullptr || xgrfpos == nullptr || xgrfset == nullptr) throw std::runtime_error("commands missing");
    if (palette ? xgrfcol(source.record(), key_index, 0, 0) : xgrfcol(source.record(), 255, 0, 255)) {
        throw std::runtime_error("xgrfcol failed");
    }
    xgrfpos(0, 0, 0, 0);
    destination.set_position(0, 0);

    unsigned char* const memcpy_target = host::PixelView(by_memcpy.fields()).bytes().data();
    const UINT transparent = palette ? key_index_colour : key;
    const auto run_xgrfset = [&] {
        if (xgrfset(destination.record(), width, height, 0) != 0) throw std::runtime_error("xgrfset failed");
    };
    const auto run_memcpy = [&] { std::memcpy(memcpy_target, source_pixels.bytes().data(), bytes); };
    const auto run_transparent_blt = [&] {
        TransparentBlt(by_gdi.bitmap_dc(), 0, 0, width, height, source.bitmap_dc(), 0, 0, width, height, transparent);
        GdiFlush();
    };
    // Each timed run follows an untimed one of the same method, so that each meets its own data
    // in the caches; the rounds interleave the methods, so that all meet the same machine.
    const auto time_of = [](const auto& run) {
        run();
        const double start = now_ms();
        run();
        return now_ms() - start;
    };
    std::vector<double> keyed_times, memcpy_times, gdi_times;
    for (int round = 0; round < rounds; ++round) {
        keyed_times.push_back(time_of(run_xgrfset));
        memcpy_times.push_back(time_of(run_memcpy));
        gdi_times.push_back(time_of(run_transparent_blt));
    }
    result.xgrfset_ms = median(keyed_times);
    result.memcpy_ms = median(memcpy_times);
    result.transparent_blt_ms = median(gdi_times);
    // Both started from the same white bitmap, so both must show the same picture.
    const host::PixelView keyed_pixels(destination.fields());
    const host::PixelView gdi_pixels(by_gdi.fields());
    result.same_as_transparent_blt = std::equal(keyed_pixels.bytes().begin(), keyed_pixels.bytes().end(),
                                                gdi_pixels.bytes().begin());
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;
    try {
        std::printf("xgrfset of a %d x %d block, median of %d rounds; ratios from this run\n", width, height, rounds);
        std::printf("%-12s %-8s %6s %9s %9s %9s %16s %16s %s\n", "mode", "content", "keyed", "xgrfset", "memcpy",
                    "TransBlt", "xgrfset/memcpy", "xgrfset/TransBlt", "same picture");
        bool targets_met = true;
        for (const bool palette : {false, true}) {
            for (const Content content : {Content::sprites, Content::noise}) {
                const Measurement m = measure(palette, content, rounds);
                const double to_memcpy = m.xgrfset_ms / m.memcpy_ms;
                const double to_gdi = m.xgrfset_ms / m.transparent_blt_ms;
                targets_met &= to_memcpy <= 3.0 && to_gdi < 1.0 && m.same_as_transparent_blt;
                std::printf("%-12s %-8s %5.1f%% %7.3fms %7.3fms %7.3fms %8.2f (<= 3) %10.3f (< 1) %s\n",
                            palette ? "palette" : "full colour", content == Content::sprites ? "sprites" : "noise",
                            m.keyed_percent, m.xgrfset_ms, m.memcpy_ms, m.transparent_blt_ms, to_memcpy, to_gdi,
                            m.same_as_transparent_blt ? "yes" : "NO");
            }
        }
        std::printf("targets %s\n", targets_met ? "met" : "NOT met");
        return targets_met ? 0 : 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench failed: %s\n", error.what());
        return 1;
    }
}
