// Copying one row of pixels while leaving out those of a key colour, with the result of going
// pixel by pixel from left to right: read the source pixel, then write it unless it is the key.
// That order shows when source and destination overlap (a copy within one bitmap): a pixel
// written earlier in the run may be read again as a later source pixel.
#pragma once

#include <cstddef>

#include "graphics/window_bitmap.h"

namespace ciswwra {

// Full colour: 3 bytes a pixel; a pixel is left out when all three bytes equal the key's.
void copy_keyed_run(const unsigned char* source, unsigned char* destination, std::size_t pixels, Bgr key);
// Palette mode: 1 byte a pixel; a pixel is left out when its index is the key index.
void copy_keyed_run(const unsigned char* source, unsigned char* destination, std::size_t pixels, unsigned char key);

}  // namespace ciswwra
