#include "graphics/keyed_copy.h"

#include <windows.h>
#include <cpuid.h>
#include <tmmintrin.h>

#include <cstdint>

namespace ciswwra {
namespace {

// Vector code only where the system says that it saves the SSE registers (Windows 95 does not;
// there, and on processors without SSE2, the function may be missing and the plain loops do
// all the work). SSSE3 uses the same registers, so the processor's word is enough for it.
enum class VectorSupport { none, sse2, ssse3 };

VectorSupport vector_support() {
    static const VectorSupport support = [] {
        using FeatureQuery = BOOL(WINAPI*)(DWORD);
        const auto query = reinterpret_cast<FeatureQuery>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleA("kernel32.dll"), "IsProcessorFeaturePresent")));
        if (query == nullptr || !query(PF_XMMI64_INSTRUCTIONS_AVAILABLE)) return VectorSupport::none;
        unsigned eax, ebx, ecx, edx;
        if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_SSSE3) != 0) return VectorSupport::ssse3;
        return VectorSupport::sse2;
    }();
    return support;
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

inline __attribute__((target("sse2"), always_inline)) __m128i keep_where(__m128i keep, __m128i destination,
                                                                          __m128i source) {
    return _mm_or_si128(_mm_and_si128(keep, destination), _mm_andnot_si128(keep, source));
}

// Blocks of 16 pixels (48 bytes, three registers), each read whole and then written whole,
// without branches: a keyed pixel gets its destination bytes back. Answers how many pixels it
// copied; the rest of the run is left to the plain loop.
__attribute__((target("ssse3"), force_align_arg_pointer)) std::size_t copy_blocks_ssse3(const unsigned char* source,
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
    // For each byte of a register, where its pixel starts in a 16-byte view: the register itself
    // for bytes 0..15, bytes 15..30 for bytes 16..31, bytes 30..45 for bytes 32..47.
    const __m128i pixel_start0 = _mm_setr_epi8(0, 0, 0, 3, 3, 3, 6, 6, 6, 9, 9, 9, 12, 12, 12, 15);
    const __m128i pixel_start1 = _mm_setr_epi8(0, 0, 3, 3, 3, 6, 6, 6, 9, 9, 9, 12, 12, 12, 15, 15);
    const __m128i pixel_start2 = _mm_setr_epi8(0, 3, 3, 3, 6, 6, 6, 9, 9, 9, 12, 12, 12, 15, 15, 15);

    std::size_t done = 0;
    for (; pixels - done >= 16; done += 16, source += 48, destination += 48) {
        const auto* from = reinterpret_cast<const __m128i*>(source);
        auto* to = reinterpret_cast<__m128i*>(destination);
        const __m128i source0 = _mm_loadu_si128(from);
        const __m128i source1 = _mm_loadu_si128(from + 1);
        const __m128i source2 = _mm_loadu_si128(from + 2);
        const __m128i equal0 = _mm_cmpeq_epi8(source0, key0);
        const __m128i equal1 = _mm_cmpeq_epi8(source1, key1);
        const __m128i equal2 = _mm_cmpeq_epi8(source2, key2);
        // At the first byte of each pixel: it and the two bytes after it equal the key's.
        const __m128i keyed0 =
            _mm_and_si128(equal0, _mm_and_si128(_mm_alignr_epi8(equal1, equal0, 1), _mm_alignr_epi8(equal1, equal0, 2)));
        const __m128i keyed1 =
            _mm_and_si128(equal1, _mm_and_si128(_mm_alignr_epi8(equal2, equal1, 1), _mm_alignr_epi8(equal2, equal1, 2)));
        const __m128i keyed2 = _mm_and_si128(equal2, _mm_and_si128(_mm_srli_si128(equal2, 1), _mm_srli_si128(equal2, 2)));
        // That answer spread over all three bytes of the pixel.
        const __m128i keep0 = _mm_shuffle_epi8(keyed0, pixel_start0);
        const __m128i keep1 = _mm_shuffle_epi8(_mm_alignr_epi8(keyed1, keyed0, 15), pixel_start1);
        const __m128i keep2 = _mm_shuffle_epi8(_mm_alignr_epi8(keyed2, keyed1, 14), pixel_start2);
        const __m128i destination0 = _mm_loadu_si128(to);
        const __m128i destination1 = _mm_loadu_si128(to + 1);
        const __m128i destination2 = _mm_loadu_si128(to + 2);
        _mm_storeu_si128(to, keep_where(keep0, destination0, source0));
        _mm_storeu_si128(to + 1, keep_where(keep1, destination1, source1));
        _mm_storeu_si128(to + 2, keep_where(keep2, destination2, source2));
    }
    return done;
}

// Blocks of 16 indices, as above.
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
        _mm_storeu_si128(to, keep_where(keyed, _mm_loadu_si128(to), indices));
    }
    return done;
}

}  // namespace

void copy_keyed_run(const unsigned char* source, unsigned char* destination, std::size_t pixels, Bgr key) {
    std::size_t done = 0;
    if (vector_support() == VectorSupport::ssse3 && !rereads_written_pixels(source, destination, 3 * pixels)) {
        done = copy_blocks_ssse3(source, destination, pixels, key);
    }
    copy_pixels_one_by_one(source + 3 * done, destination + 3 * done, pixels - done, key);
}

void copy_keyed_run(const unsigned char* source, unsigned char* destination, std::size_t pixels, unsigned char key) {
    std::size_t done = 0;
    if (vector_support() != VectorSupport::none && !rereads_written_pixels(source, destination, pixels)) {
        done = copy_blocks_sse2(source, destination, pixels, key);
    }
    copy_pixels_one_by_one(source + done, destination + done, pixels - done, key);
}

}  // namespace ciswwra
