// Copying one row of pixels while leaving out those of a key colour, with the result of going
// pixel by pixel from left to right: read the source pixel, then write it unless it is the key.
// That order shows when source and destination overlap (a copy within one bitmap): a pixel
// written earlier in the run may be read again as a later source pixel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/window_bitmap.h"

namespace ciswwra {

// The kinds of loops the copy has. Vector loops run only where the processor has their
// instructions and the system keeps their registers across task switches; the plain loops use
// nothing beyond the 386's instructions and run everywhere.
enum class KeyedCopyLoops {
    plain,
    sse,   // 16-byte registers: SSE2 for palette indices, SSSE3 for colours
    avx2,  // 32-byte registers
};

// What the processor and the system say about the vector registers.
struct VectorSupport {
    bool sse2_kept;           // SSE2 present and its registers kept (IsProcessorFeaturePresent)
    bool ssse3;               // CPUID 1, ECX bit 9
    bool avx;                 // CPUID 1, ECX bit 28
    bool xgetbv_enabled;      // CPUID 1, ECX bit 27 (OSXSAVE): the system has turned XGETBV on
    bool avx2;                // CPUID 7, EBX bit 5
    std::uint32_t kept_state; // XGETBV 0 when enabled, else 0: bit 1 XMM, bit 2 YMM kept by the system
};

VectorSupport read_vector_support();
// The fastest loops that the support allows, for colours (3 bytes a pixel) or palette indices.
KeyedCopyLoops loops_allowed(const VectorSupport& support, bool colours);
// The same for this processor and system, read once.
KeyedCopyLoops fastest_keyed_copy_loops(bool colours);

// Full colour: 3 bytes a pixel; a pixel is left out when all three bytes equal the key's.
void copy_keyed_run(KeyedCopyLoops loops, const unsigned char* source, unsigned char* destination, std::size_t pixels,
                    Bgr key);
// Palette mode: 1 byte a pixel; a pixel is left out when its index is the key index.
void copy_keyed_run(KeyedCopyLoops loops, const unsigned char* source, unsigned char* destination, std::size_t pixels,
                    unsigned char key);

}  // namespace ciswwra
