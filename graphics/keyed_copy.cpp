#include "graphics/keyed_copy.h"

#include <windows.h>
#include <cpuid.h>
#include <immintrin.h>

#include "frame/system_functions.h"

namespace ciswwra {
namespace {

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

// Vector blocks are read whole and then written whole, without branches: a keyed pixel gets
// its destination bytes back. Each block function answers how many pixels it copied and
// leaves the rest of the run to a narrower one.

// The key's bytes repeated over 48 bytes, as three 16-byte registers (pixels do not start at
// the same place in each).
struct KeyPattern {
    alignas(16) unsigned char bytes[48];
    explicit KeyPattern(Bgr key) {
        for (int i = 0; i < 48; i += 3) {
            bytes[i] = key.blue;
            bytes[i + 1] = key.green;
            bytes[i + 2] = key.red;
        }
    }
};

// For each byte of 48, where its pixel starts in a 16-byte view: the register itself for bytes
// 0..15, bytes 15..30 for bytes 16..31, bytes 30..45 for bytes 32..47.
alignas(16) constexpr unsigned char pixel_starts[3][16] = {
    {0, 0, 0, 3, 3, 3, 6, 6, 6, 9, 9, 9, 12, 12, 12, 15},
    {0, 0, 3, 3, 3, 6, 6, 6, 9, 9, 9, 12, 12, 12, 15, 15},
    {0, 3, 3, 3, 6, 6, 6, 9, 9, 9, 12, 12, 12, 15, 15, 15},
};

inline __attribute__((target("sse2"), always_inline)) __m128i keep_where(__m128i keep, __m128i destination,
                                                                          __m128i source) {
    return _mm_or_si128(_mm_and_si128(keep, destination), _mm_andnot_si128(keep, source));
}

// 16 colours (48 bytes in three registers): for each byte, whether its pixel is the key.
struct KeyedBytes {
    __m128i keep0, keep1, keep2;
};

inline __attribute__((target("ssse3"), always_inline)) KeyedBytes keyed_bytes(__m128i source0, __m128i source1,
                                                                               __m128i source2,
                                                                               const unsigned char* key) {
    const auto* key_bytes = reinterpret_cast<const __m128i*>(key);
    const auto* starts = reinterpret_cast<const __m128i*>(pixel_starts);
    const __m128i equal0 = _mm_cmpeq_epi8(source0, _mm_load_si128(key_bytes));
    const __m128i equal1 = _mm_cmpeq_epi8(source1, _mm_load_si128(key_bytes + 1));
    const __m128i equal2 = _mm_cmpeq_epi8(source2, _mm_load_si128(key_bytes + 2));
    // At the first byte of each pixel: it and the two bytes after it equal the key's.
    const __m128i keyed0 =
        _mm_and_si128(equal0, _mm_and_si128(_mm_alignr_epi8(equal1, equal0, 1), _mm_alignr_epi8(equal1, equal0, 2)));
    const __m128i keyed1 =
        _mm_and_si128(equal1, _mm_and_si128(_mm_alignr_epi8(equal2, equal1, 1), _mm_alignr_epi8(equal2, equal1, 2)));
    const __m128i keyed2 = _mm_and_si128(equal2, _mm_and_si128(_mm_srli_si128(equal2, 1), _mm_srli_si128(equal2, 2)));
    // That answer spread over all three bytes of the pixel.
    return {_mm_shuffle_epi8(keyed0, _mm_load_si128(starts)),
            _mm_shuffle_epi8(_mm_alignr_epi8(keyed1, keyed0, 15), _mm_load_si128(starts + 1)),
            _mm_shuffle_epi8(_mm_alignr_epi8(keyed2, keyed1, 14), _mm_load_si128(starts + 2))};
}

// One block of 16 colours.
inline __attribute__((target("ssse3"), always_inline)) void copy_block_of_16(const unsigned char* source,
                                                                              unsigned char* destination,
                                                                              const unsigned char* key) {
    const auto* from = reinterpret_cast<const __m128i*>(source);
    auto* to = reinterpret_cast<__m128i*>(destination);
    const __m128i source0 = _mm_loadu_si128(from);
    const __m128i source1 = _mm_loadu_si128(from + 1);
    const __m128i source2 = _mm_loadu_si128(from + 2);
    const KeyedBytes keyed = keyed_bytes(source0, source1, source2, key);
    const __m128i destination0 = _mm_loadu_si128(to);
    const __m128i destination1 = _mm_loadu_si128(to + 1);
    const __m128i destination2 = _mm_loadu_si128(to + 2);
    _mm_storeu_si128(to, keep_where(keyed.keep0, destination0, source0));
    _mm_storeu_si128(to + 1, keep_where(keyed.keep1, destination1, source1));
    _mm_storeu_si128(to + 2, keep_where(keyed.keep2, destination2, source2));
}

__attribute__((target("ssse3"), force_align_arg_pointer)) std::size_t copy_blocks_ssse3(const unsigned char* source,
                                                                                         unsigned char* destination,
                                                                                         std::size_t pixels, Bgr key) {
    const KeyPattern pattern(key);
    std::size_t done = 0;
    for (; pixels - done >= 16; done += 16, source += 48, destination += 48) {
        copy_block_of_16(source, destination, pattern.bytes);
    }
    return done;
}

// Indices, 16 at a time.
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

// 32 colours at a time: two blocks of 16 side by side, one in each half of the 32-byte
// registers (byte shifts and shuffles stay within a half), so each half does what the 16-byte
// loop does; what is left is done as one block of 16 and then by the plain loop.
__attribute__((target("avx2"), force_align_arg_pointer)) std::size_t copy_blocks_avx2(const unsigned char* source,
                                                                                       unsigned char* destination,
                                                                                       std::size_t pixels, Bgr key) {
    const KeyPattern pattern(key);
    const auto* key_bytes = reinterpret_cast<const __m128i*>(pattern.bytes);
    const auto* starts = reinterpret_cast<const __m128i*>(pixel_starts);
    const __m256i key0 = _mm256_broadcastsi128_si256(_mm_load_si128(key_bytes));
    const __m256i key1 = _mm256_broadcastsi128_si256(_mm_load_si128(key_bytes + 1));
    const __m256i key2 = _mm256_broadcastsi128_si256(_mm_load_si128(key_bytes + 2));
    const __m256i start0 = _mm256_broadcastsi128_si256(_mm_load_si128(starts));
    const __m256i start1 = _mm256_broadcastsi128_si256(_mm_load_si128(starts + 1));
    const __m256i start2 = _mm256_broadcastsi128_si256(_mm_load_si128(starts + 2));
    std::size_t done = 0;
    for (; pixels - done >= 32; done += 32, source += 96, destination += 96) {
        const auto* from = reinterpret_cast<const __m256i*>(source);
        auto* to = reinterpret_cast<__m256i*>(destination);
        const __m256i whole0 = _mm256_loadu_si256(from);
        const __m256i whole1 = _mm256_loadu_si256(from + 1);
        const __m256i whole2 = _mm256_loadu_si256(from + 2);
        // Bytes 0..47 in the low halves, 48..95 in the high ones.
        const __m256i source0 = _mm256_permute2x128_si256(whole0, whole1, 0x30);
        const __m256i source1 = _mm256_permute2x128_si256(whole0, whole2, 0x21);
        const __m256i source2 = _mm256_permute2x128_si256(whole1, whole2, 0x30);
        const __m256i equal0 = _mm256_cmpeq_epi8(source0, key0);
        const __m256i equal1 = _mm256_cmpeq_epi8(source1, key1);
        const __m256i equal2 = _mm256_cmpeq_epi8(source2, key2);
        const __m256i keyed0 = _mm256_and_si256(
            equal0, _mm256_and_si256(_mm256_alignr_epi8(equal1, equal0, 1), _mm256_alignr_epi8(equal1, equal0, 2)));
        const __m256i keyed1 = _mm256_and_si256(
            equal1, _mm256_and_si256(_mm256_alignr_epi8(equal2, equal1, 1), _mm256_alignr_epi8(equal2, equal1, 2)));
        const __m256i keyed2 =
            _mm256_and_si256(equal2, _mm256_and_si256(_mm256_srli_si256(equal2, 1), _mm256_srli_si256(equal2, 2)));
        const __m256i keep0 = _mm256_shuffle_epi8(keyed0, start0);
        const __m256i keep1 = _mm256_shuffle_epi8(_mm256_alignr_epi8(keyed1, keyed0, 15), start1);
        const __m256i keep2 = _mm256_shuffle_epi8(_mm256_alignr_epi8(keyed2, keyed1, 14), start2);
        // Back in the order of the bytes.
        const __m256i keep_whole0 = _mm256_permute2x128_si256(keep0, keep1, 0x20);
        const __m256i keep_whole1 = _mm256_permute2x128_si256(keep2, keep0, 0x30);
        const __m256i keep_whole2 = _mm256_permute2x128_si256(keep1, keep2, 0x31);
        _mm256_storeu_si256(to, _mm256_blendv_epi8(whole0, _mm256_loadu_si256(to), keep_whole0));
        _mm256_storeu_si256(to + 1, _mm256_blendv_epi8(whole1, _mm256_loadu_si256(to + 1), keep_whole1));
        _mm256_storeu_si256(to + 2, _mm256_blendv_epi8(whole2, _mm256_loadu_si256(to + 2), keep_whole2));
    }
    if (pixels - done >= 16) {
        copy_block_of_16(source, destination, pattern.bytes);
        done += 16;
    }
    return done;
}

// Indices, 32 at a time, then one block of 16 where as many are left.
__attribute__((target("avx2"), force_align_arg_pointer)) std::size_t copy_blocks_avx2(const unsigned char* source,
                                                                                       unsigned char* destination,
                                                                                       std::size_t pixels,
                                                                                       unsigned char key) {
    const __m256i key_bytes = _mm256_set1_epi8(static_cast<char>(key));
    std::size_t done = 0;
    for (; pixels - done >= 32; done += 32, source += 32, destination += 32) {
        auto* to = reinterpret_cast<__m256i*>(destination);
        const __m256i indices = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source));
        const __m256i keyed = _mm256_cmpeq_epi8(indices, key_bytes);
        _mm256_storeu_si256(to, _mm256_blendv_epi8(indices, _mm256_loadu_si256(to), keyed));
    }
    if (pixels - done >= 16) {
        auto* to = reinterpret_cast<__m128i*>(destination);
        const __m128i indices = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
        const __m128i keyed = _mm_cmpeq_epi8(indices, _mm256_castsi256_si128(key_bytes));
        _mm_storeu_si128(to, _mm_blendv_epi8(indices, _mm_loadu_si128(to), keyed));
        done += 16;
    }
    return done;
}

// XGETBV 0: the register state that the system saves. The instruction exists only where CPUID
// says that the system has turned it on.
std::uint32_t kept_register_state() {
    std::uint32_t low, high;
    asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return low;
}

}  // namespace

VectorSupport read_vector_support() {
    VectorSupport support{};
    // Missing on Windows 95, which saves no SSE registers.
    const auto feature_present = find_system_function<BOOL WINAPI(DWORD)>("kernel32.dll", "IsProcessorFeaturePresent");
    support.sse2_kept = feature_present != nullptr && feature_present(PF_XMMI64_INSTRUCTIONS_AVAILABLE);
    unsigned eax, ebx, ecx, edx;
    // __get_cpuid answers false on processors without CPUID or without the leaf.
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        support.ssse3 = (ecx & bit_SSSE3) != 0;
        support.avx = (ecx & bit_AVX) != 0;
        support.xgetbv_enabled = (ecx & bit_OSXSAVE) != 0;
    }
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) support.avx2 = (ebx & bit_AVX2) != 0;
    if (support.xgetbv_enabled) support.kept_state = kept_register_state();
    return support;
}

KeyedCopyLoops loops_allowed(const VectorSupport& support, bool colours) {
    constexpr std::uint32_t xmm_and_ymm = 0x6;
    if (support.avx && support.avx2 && support.xgetbv_enabled && (support.kept_state & xmm_and_ymm) == xmm_and_ymm) {
        return KeyedCopyLoops::avx2;
    }
    // SSSE3 uses the SSE registers, so the system's word on SSE2 covers it.
    if (support.sse2_kept && (!colours || support.ssse3)) return KeyedCopyLoops::sse;
    return KeyedCopyLoops::plain;
}

KeyedCopyLoops fastest_keyed_copy_loops(bool colours) {
    static const VectorSupport support = read_vector_support();
    return loops_allowed(support, colours);
}

void copy_keyed_run(KeyedCopyLoops loops, const unsigned char* source, unsigned char* destination, std::size_t pixels,
                    Bgr key) {
    std::size_t done = 0;
    if (loops != KeyedCopyLoops::plain && !rereads_written_pixels(source, destination, 3 * pixels)) {
        done = loops == KeyedCopyLoops::avx2 ? copy_blocks_avx2(source, destination, pixels, key)
                                             : copy_blocks_ssse3(source, destination, pixels, key);
    }
    copy_pixels_one_by_one(source + 3 * done, destination + 3 * done, pixels - done, key);
}

void copy_keyed_run(KeyedCopyLoops loops, const unsigned char* source, unsigned char* destination, std::size_t pixels,
                    unsigned char key) {
    std::size_t done = 0;
    if (loops != KeyedCopyLoops::plain && !rereads_written_pixels(source, destination, pixels)) {
        done = loops == KeyedCopyLoops::avx2 ? copy_blocks_avx2(source, destination, pixels, key)
                                             : copy_blocks_sse2(source, destination, pixels, key);
    }
    copy_pixels_one_by_one(source + done, destination + done, pixels - done, key);
}

}  // namespace ciswwra
