#include "graphics/keyed_copy.h"

#include <windows.h>
#include <emmintrin.h>

#include <array>
#include <cstdint>

namespace ciswwra {
namespace {

// SSE2 only where the system says it both has and saves the registers (Windows 95 does
// neither; there the function may be missing, and the plain loops do all the work).
bool sse2_usable() {
    static const bool usable = [] {
        using FeatureQuery = BOOL(WINAPI*)(DWORD);
        const auto query = reinterpret_cast<FeatureQuery>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleA("kernel32.dll"), "IsProcessorFeaturePresent")));
        return query != nullptr && query(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != FALSE;
    }();
    return usable;
}

// A destination that starts inside the source run, after its start: later source pixels are
// ones this run writes first, so only the pixel-by-pixel loop gives the right result. Every
// other layout (apart, or the destination before the source) comes out the same when a block
// of pixels is read whole before any of it is written.
bool rereads_written_pixels(const unsigned char* source, const unsigned char* destination, std::size_t bytes) {
    const auto from = reinterpret_cast<std::uintptr_t>(source);
    const auto to = reinterpret_cast<std::uintptr_t>(destination);
    return to > from && to - from < bytes;
}

void copy_pixels_one_by_one(const unsigned char* source, unsigned char* destination, std::size_t pixels, Bgr key) {
    for (; pixels != 0; --pixels, source += 3, destination += 3) {
        const unsigned char blue = source[0];
        const unsigned char green = source[1];
        const unsigned char red = source[2];
        if (blue == key.blue && green == key.green && red == key.red) continue;
        destination[0] = blue;
        destination[1] = green;
        destination[2] = red;
    }
}

void copy_pixels_one_by_one(const unsigned char* source, unsigned char* destination, std::size_t pixels,
                            unsigned char key) {
    for (; pixels != 0; --pixels, ++source, ++destination) {
        const unsigned char index = *source;
        if (index != key) *destination = index;
    }
}

// Byte masks for 8 bits: bit i set gives byte i 0xFF.
constexpr std::array<std::uint64_t, 256> make_byte_masks() {
    std::array<std::uint64_t, 256> masks{};
    for (unsigned bits = 0; bits < 256; ++bits) {
        for (unsigned i = 0; i < 8; ++i) {
            if (bits & (1u << i)) masks[bits] |= std::uint64_t{0xFF} << (8 * i);
        }
    }
    return masks;
}
alignas(16) constexpr std::array<std::uint64_t, 256> byte_masks = make_byte_masks();

// One bit per byte of 3-byte pixels: the first bit of each of 8 pixels.
constexpr std::uint32_t first_byte_of_each_pixel = 0x249249;

inline __attribute__((target("sse2"), always_inline)) __m128i bytes_of(std::uint32_t low_bits, std::uint32_t high_bits) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&byte_masks[low_bits & 0xFF])),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&byte_masks[high_bits & 0xFF])));
}

inline __attribute__((target("sse2"), always_inline)) __m128i keep_where(__m128i keep, __m128i destination, __m128i source) {
    return _mm_or_si128(_mm_and_si128(keep, destination), _mm_andnot_si128(keep, source));
}

// Blocks of 16 pixels (48 bytes, three registers) read whole, then written. Answers how many
// pixels it copied; the rest of the run is left to the plain loop.
__attribute__((target("sse2"), force_align_arg_pointer)) std::size_t copy_blocks_sse2(const unsigned char* source,
                                                                                       unsigned char* destination,
                                                                                       std::size_t pixels, Bgr key) {
    alignas(16) unsigned char pattern[48];
    for (int i = 0; i < 48; i += 3) {
        pattern[i] = key.blue;
        pattern[i + 1] = key.green;
        pattern[i + 2] = key.red;
    }
    const auto* key_bytes = reinterpret_cast<const __m128i*>(pattern);
    const __m128i key0 = _mm_load_si128(key_bytes);
    const __m128i key1 = _mm_load_si128(key_bytes + 1);
    const __m128i key2 = _mm_load_si128(key_bytes + 2);

    std::size_t done = 0;
    for (; pixels - done >= 16; done += 16, source += 48, destination += 48) {
        const auto* from = reinterpret_cast<const __m128i*>(source);
        auto* to = reinterpret_cast<__m128i*>(destination);
        const __m128i source0 = _mm_loadu_si128(from);
        const __m128i source1 = _mm_loadu_si128(from + 1);
        const __m128i source2 = _mm_loadu_si128(from + 2);
        const auto equal0 = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(source0, key0)));
        const auto equal1 = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(source1, key1)));
        const auto equal2 = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(source2, key2)));
        // One bit a byte for pixels 0..7 (bytes 0..23) and 8..15 (bytes 24..47); a pixel is the
        // key when its three bits are set.
        const std::uint32_t equal_low = equal0 | (equal1 & 0xFF) << 16;
        const std::uint32_t equal_high = equal1 >> 8 | equal2 << 8;
        const std::uint32_t keyed_low = equal_low & equal_low >> 1 & equal_low >> 2 & first_byte_of_each_pixel;
        const std::uint32_t keyed_high = equal_high & equal_high >> 1 & equal_high >> 2 & first_byte_of_each_pixel;
        if ((keyed_low | keyed_high) == 0) {
            _mm_storeu_si128(to, source0);
            _mm_storeu_si128(to + 1, source1);
            _mm_storeu_si128(to + 2, source2);
            continue;
        }
        if ((keyed_low & keyed_high) == first_byte_of_each_pixel) continue;
        // All three bytes of a keyed pixel keep the destination (the bits are 3 apart, so
        // times 7 sets each pixel's three bits without carries).
        const std::uint32_t keep_low = keyed_low * 7;
        const std::uint32_t keep_high = keyed_high * 7;
        const __m128i keep0 = bytes_of(keep_low, keep_low >> 8);
        const __m128i keep1 = bytes_of(keep_low >> 16, keep_high);
        const __m128i keep2 = bytes_of(keep_high >> 8, keep_high >> 16);
        const __m128i destination0 = _mm_loadu_si128(to);
        const __m128i destination1 = _mm_loadu_si128(to + 1);
        const __m128i destination2 = _mm_loadu_si128(to + 2);
        _mm_storeu_si128(to, keep_where(keep0, destination0, source0));
        _mm_storeu_si128(to + 1, keep_where(keep1, destination1, source1));
        _mm_storeu_si128(to + 2, keep_where(keep2, destination2, source2));
    }
    return done;
}

__attribute__((target("sse2"), force_align_arg_pointer)) std::size_t copy_blocks_sse2(const unsigned char* source,
                                                                                       unsigned char* destination,
                                                                                       std::size_t pixels,
                                                                                       unsigned char key) {
    const __m128i key_bytes = _mm_set1_epi8(static_cast<char>(key));
    std::size_t done = 0;
    for (; pixels - done >= 16; done += 16, source += 16, destination += 16) {
        auto* to = reinterpret_cast<__m128i*>(destination);
        const __m128i indices = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
        const __m128i keyed = _mm_cmpeq_epi8(indices, key_bytes);
        const int keyed_bits = _mm_movemask_epi8(keyed);
        if (keyed_bits == 0) {
            _mm_storeu_si128(to, indices);
        } else if (keyed_bits != 0xFFFF) {
            _mm_storeu_si128(to, keep_where(keyed, _mm_loadu_si128(to), indices));
        }
    }
    return done;
}

template <typename Key>
void copy_run(const unsigned char* source, unsigned char* destination, std::size_t pixels, Key key,
              std::size_t bytes_per_pixel) {
    std::size_t done = 0;
    if (sse2_usable() && !rereads_written_pixels(source, destination, pixels * bytes_per_pixel)) {
        done = copy_blocks_sse2(source, destination, pixels, key);
    }
    copy_pixels_one_by_one(source + done * bytes_per_pixel, destination + done * bytes_per_pixel, pixels - done, key);
}

}  // namespace

void copy_keyed_run(const unsigned char* source, unsigned char* destination, std::size_t pixels, Bgr key) {
    copy_run(source, destination, pixels, key, 3);
}

void copy_keyed_run(const unsigned char* source, unsigned char* destination, std::size_t pixels, unsigned char key) {
    copy_run(source, destination, pixels, key, 1);
}

}  // namespace ciswwra
