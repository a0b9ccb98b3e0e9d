// Speed of xgrfset on a 1024 x 768 block with about half the pixels keyed, as ratios to the floor
// of its memory traffic (the source and the destination read, the destination written, without
// keying, in registers of the width that xgrfset's loops use), to a plain memcpy of the same
// bytes and to TransparentBlt of the same block, all measured in this run. Then each kind of
// loop that this processor allows, run over the same rows, against the floor of its own width.
//   ciswwra_bench [rounds]
#include <windows.h>
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

#include "bench/timing.h"
#include "graphics/keyed_copy.h"
#include "host/guarded_buffer.h"
#include "host/host_window.h"
#include "host/plugin.h"

namespace {

using ciswwra::KeyedCopyLoops;

constexpr int width = 1024;
constexpr int height = 768;
constexpr COLORREF key = RGB(255, 0, 255);
constexpr unsigned char key_index = 7;  // the stand-in host's grey palette shows it as RGB(7, 7, 7)
constexpr COLORREF key_index_colour = RGB(7, 7, 7);

using bench::median;
using bench::now_ms;

const char* name_of(KeyedCopyLoops loops, bool palette) {
    switch (loops) {
    case KeyedCopyLoops::plain:
        return "plain";
    case KeyedCopyLoops::sse:
        return palette ? "SSE2" : "SSSE3";
    default:
        return "AVX2";
    }
}

// The floor: every byte of both read, the destination written with the source's bytes. The mask
// is zero, but the compiler cannot know it, so each destination byte is really read and combined.
void floor_plain(const unsigned char* source, unsigned char* destination, std::size_t bytes, std::uint32_t mask) {
    std::size_t i = 0;
    for (; bytes - i >= 4; i += 4) {
        std::uint32_t from, to;
        std::memcpy(&from, source + i, 4);
        std::memcpy(&to, destination + i, 4);
        to = from ^ (to & mask);
        std::memcpy(destination + i, &to, 4);
    }
    for (; i < bytes; ++i) destination[i] = static_cast<unsigned char>(source[i] ^ (destination[i] & mask));
}

__attribute__((target("sse2"), force_align_arg_pointer)) void floor_sse(const unsigned char* source,
                                                                        unsigned char* destination, std::size_t bytes,
                                                                        std::uint32_t mask_word) {
    const __m128i mask = _mm_set1_epi32(static_cast<int>(mask_word));
    std::size_t i = 0;
    for (; bytes - i >= 16; i += 16) {
        auto* to = reinterpret_cast<__m128i*>(destination + i);
        const __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        _mm_storeu_si128(to, _mm_xor_si128(from, _mm_and_si128(_mm_loadu_si128(to), mask)));
    }
    floor_plain(source + i, destination + i, bytes - i, mask_word);
}

__attribute__((target("avx2"), force_align_arg_pointer)) void floor_avx2(const unsigned char* source,
                                                                         unsigned char* destination,
                                                                         std::size_t bytes, std::uint32_t mask_word) {
    const __m256i mask = _mm256_set1_epi32(static_cast<int>(mask_word));
    std::size_t i = 0;
    for (; bytes - i >= 32; i += 32) {
        auto* to = reinterpret_cast<__m256i*>(destination + i);
        const __m256i from = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
        _mm256_storeu_si256(to, _mm256_xor_si256(from, _mm256_and_si256(_mm256_loadu_si256(to), mask)));
    }
    floor_plain(source + i, destination + i, bytes - i, mask_word);
}

volatile std::uint32_t zero_mask = 0;

void traffic_floor(KeyedCopyLoops loops, const unsigned char* source, unsigned char* destination, std::size_t bytes) {
    const std::uint32_t mask = zero_mask;
    switch (loops) {
    case KeyedCopyLoops::plain:
        floor_plain(source, destination, bytes, mask);
        break;
    case KeyedCopyLoops::sse:
        floor_sse(source, destination, bytes, mask);
        break;
    default:
        floor_avx2(source, destination, bytes, mask);
        break;
    }
}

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

// Each timed run follows an untimed one of the same method, so that each meets its own data in
// the caches; the rounds interleave the methods, so that all meet the same machine.
template <typename Run>
double time_of(const Run& run) {
    run();
    const double start = now_ms();
    run();
    return now_ms() - start;
}

struct PathTime {
    KeyedCopyLoops loops;
    double copy_ms, floor_ms;
    // The same on a few rows done over and over, which stay in the processor's cache: there the
    // memory costs little and the ratio shows what the loops' instructions cost.
    double cached_copy_ms, cached_floor_ms;
    bool same_as_xgrfset;
};

constexpr int cached_rows = 32;     // 96 KB of each bitmap in full colour
constexpr int cached_repeats = 24;

struct Measurement {
    KeyedCopyLoops loops;  // the ones xgrfset uses here
    double xgrfset_ms, floor_ms, memcpy_ms, transparent_blt_ms;
    double keyed_percent;
    bool same_as_transparent_blt;
    std::vector<PathTime> paths;
};

bool same_bytes(const host::PixelView& a, const host::PixelView& b) {
    return std::equal(a.bytes().begin(), a.bytes().end(), b.bytes().begin());
}

Measurement measure(bool palette, Content content, int rounds) {
    const host::WindowOptions options{.width = width, .height = height, .palette = palette, .visible = false};
    host::StandInWindow source(options);
    host::StandInWindow destination(options);
    host::StandInWindow by_gdi(options);
    host::StandInWindow by_memcpy(options);
    host::StandInWindow by_floor(options);
    host::StandInWindow by_path(options);
    const host::PixelView source_pixels(source.fields());
    const host::PixelView path_pixels(by_path.fields());
    Measurement result{};
    result.loops = ciswwra::fastest_keyed_copy_loops(!palette);
    result.keyed_percent = fill_source(source_pixels, palette, content);
    // The block is both bitmaps whole, so its bytes follow one another.
    const std::size_t bytes = source_pixels.bytes().size();
    const unsigned char* const source_bytes = source_pixels.bytes().data();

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
    unsigned char* const floor_target = host::PixelView(by_floor.fields()).bytes().data();
    const UINT transparent = palette ? key_index_colour : key;
    const auto run_xgrfset = [&] {
        if (xgrfset(destination.record(), width, height, 0) != 0) throw std::runtime_error("xgrfset failed");
    };
    const auto run_floor = [&] { traffic_floor(result.loops, source_bytes, floor_target, bytes); };
    const auto run_memcpy = [&] { std::memcpy(memcpy_target, source_bytes, bytes); };
    const auto run_transparent_blt = [&] {
        TransparentBlt(by_gdi.bitmap_dc(), 0, 0, width, height, source.bitmap_dc(), 0, 0, width, height, transparent);
        GdiFlush();
    };
    std::vector<double> keyed_times, floor_times, memcpy_times, gdi_times;
    for (int round = 0; round < rounds; ++round) {
        keyed_times.push_back(time_of(run_xgrfset));
        floor_times.push_back(time_of(run_floor));
        memcpy_times.push_back(time_of(run_memcpy));
    }
    for (int round = 0; round < rounds; ++round) gdi_times.push_back(time_of(run_transparent_blt));
    result.xgrfset_ms = median(keyed_times);
    result.floor_ms = median(floor_times);
    result.memcpy_ms = median(memcpy_times);
    result.transparent_blt_ms = median(gdi_times);
    // Both started from the same white bitmap, so both must show the same picture.
    const host::PixelView keyed_pixels(destination.fields());
    result.same_as_transparent_blt = same_bytes(keyed_pixels, host::PixelView(by_gdi.fields()));

    // Each kind of loop the processor allows, row by row from the lowest address as xgrfset goes.
    const std::size_t row_bytes = static_cast<std::size_t>(source_pixels.stride());
    for (const KeyedCopyLoops loops : {KeyedCopyLoops::plain, KeyedCopyLoops::sse, KeyedCopyLoops::avx2}) {
        if (loops > ciswwra::fastest_keyed_copy_loops(!palette)) break;
        std::fill(path_pixels.bytes().begin(), path_pixels.bytes().end(), 0xFF);
        const auto copy_rows = [&](int rows) {
            for (int row = 0; row < rows; ++row) {
                const unsigned char* from = source_bytes + row * row_bytes;
                unsigned char* to = path_pixels.bytes().data() + row * row_bytes;
                if (palette) {
                    ciswwra::copy_keyed_run(loops, from, to, width, key_index);
                } else {
                    ciswwra::copy_keyed_run(loops, from, to, width, ciswwra::Bgr{255, 0, 255});
                }
            }
        };
        const auto run_loops = [&] { copy_rows(height); };
        const auto run_loops_floor = [&] { traffic_floor(loops, source_bytes, floor_target, bytes); };
        const auto run_cached = [&] {
            for (int i = 0; i < cached_repeats; ++i) copy_rows(cached_rows);
        };
        const auto run_cached_floor = [&] {
            for (int i = 0; i < cached_repeats; ++i) traffic_floor(loops, source_bytes, floor_target, cached_rows * row_bytes);
        };
        std::vector<double> copy_times, loops_floor_times, cached_times, cached_floor_times;
        for (int round = 0; round < rounds; ++round) {
            copy_times.push_back(time_of(run_loops));
            loops_floor_times.push_back(time_of(run_loops_floor));
            cached_times.push_back(time_of(run_cached));
            cached_floor_times.push_back(time_of(run_cached_floor));
        }
        copy_rows(height);  // the whole block once more, after the cached rounds, for the comparison
        result.paths.push_back({loops, median(copy_times), median(loops_floor_times), median(cached_times),
                                median(cached_floor_times), same_bytes(path_pixels, keyed_pixels)});
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    try {
        const ciswwra::VectorSupport support = ciswwra::read_vector_support();
        std::printf("processor and system: SSE2 kept %s, SSSE3 %s, AVX %s, AVX2 %s, XGETBV on %s, kept state 0x%x\n",
                    support.sse2_kept ? "yes" : "no", support.ssse3 ? "yes" : "no", support.avx ? "yes" : "no",
                    support.avx2 ? "yes" : "no", support.xgetbv_enabled ? "yes" : "no",
                    static_cast<unsigned>(support.kept_state));
        std::printf("xgrfset of a %d x %d block, median of %d rounds; ratios from this run\n", width, height, rounds);
        std::printf("floor: the source and the destination read and the destination written, unkeyed, in registers "
                    "as wide as xgrfset's loops\n");
        std::printf("%-12s %-8s %6s %-6s %9s %9s %9s %9s %14s %16s %16s %s\n", "mode", "content", "keyed", "loops",
                    "xgrfset", "floor", "memcpy", "TransBlt", "xgrfset/floor", "xgrfset/memcpy", "xgrfset/TransBlt",
                    "same picture");
        bool targets_met = true;
        std::vector<Measurement> measurements;
        for (const bool palette : {false, true}) {
            for (const Content content : {Content::sprites, Content::noise}) {
                const Measurement m = measure(palette, content, rounds);
                const double to_floor = m.xgrfset_ms / m.floor_ms;
                const double to_memcpy = m.xgrfset_ms / m.memcpy_ms;
                const double to_gdi = m.xgrfset_ms / m.transparent_blt_ms;
                const double memcpy_target = palette ? 1.1 : 1.25;
                targets_met &= to_floor <= 1.1 && to_memcpy <= memcpy_target && to_gdi < 1.0 && m.same_as_transparent_blt;
                std::printf("%-12s %-8s %5.1f%% %-6s %7.3fms %7.3fms %7.3fms %7.3fms %6.2f (<= 1.1) %7.2f (<= %4.2f) "
                            "%9.3f (< 1) %s\n",
                            palette ? "palette" : "full colour", content == Content::sprites ? "sprites" : "noise",
                            m.keyed_percent, name_of(m.loops, palette), m.xgrfset_ms, m.floor_ms, m.memcpy_ms,
                            m.transparent_blt_ms, to_floor, to_memcpy, memcpy_target, to_gdi,
                            m.same_as_transparent_blt ? "yes" : "NO");
                measurements.push_back(m);
            }
        }
        std::printf("\nthe copy's loops over the same rows, each against the floor of its own register width "
                    "(no targets); and on %d rows done %d times, which stay in the cache\n",
                    cached_rows, cached_repeats);
        std::printf("%-12s %-8s %-6s %9s %9s %11s %9s %9s %11s %s\n", "mode", "content", "loops", "copy", "floor",
                    "copy/floor", "cached", "floor", "copy/floor", "same picture");
        for (std::size_t i = 0; i < measurements.size(); ++i) {
            const bool palette = i >= 2;
            for (const PathTime& path : measurements[i].paths) {
                targets_met &= path.same_as_xgrfset;
                std::printf("%-12s %-8s %-6s %7.3fms %7.3fms %11.2f %7.3fms %7.3fms %11.2f %s\n",
                            palette ? "palette" : "full colour", i % 2 == 0 ? "sprites" : "noise",
                            name_of(path.loops, palette), path.copy_ms, path.floor_ms, path.copy_ms / path.floor_ms,
                            path.cached_copy_ms, path.cached_floor_ms, path.cached_copy_ms / path.cached_floor_ms,
                            path.same_as_xgrfset ? "yes" : "NO");
            }
        }
        std::printf("targets %s\n", targets_met ? "met" : "NOT met");
        return targets_met ? 0 : 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench failed: %s\n", error.what());
        return 1;
    }
}
