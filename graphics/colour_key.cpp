// Colour-keyed block copy between window bitmaps: pixels of the key colour are left out, so
// that the destination shows through them. The copy works on the raw pixel bits of both bitmaps.
#include "graphics/colour_key.h"

#include <algorithm>
#include <cstdint>

#include "frame/hspdllh4.h"
#include "graphics/keyed_copy.h"
#include "graphics/window_bitmap.h"

using namespace ciswwra;

namespace {

struct ColourKeySettings {
    // The source window's record, kept by address: each copy reads the bitmap the window has
    // then. 0 until the first xgrfcol.
    Param source_window = 0;
    std::int32_t source_x = 0;
    std::int32_t source_y = 0;
    // In palette mode the key is the index in key_red.
    unsigned char key_red = 0;
    unsigned char key_green = 0;
    unsigned char key_blue = 0;
};

ColourKeySettings settings;

bool is_colour_component(Param value) { return value >= 0 && value <= 255; }

// The part of a w x h block that lies inside both bitmaps, as column and row offsets into the
// block. Empty when the block misses either bitmap.
struct BlockPart {
    std::int64_t first_column, end_column, first_row, end_row;
    bool empty() const { return first_column >= end_column || first_row >= end_row; }
};

BlockPart part_inside(const WindowBitmap& source, std::int64_t sx, std::int64_t sy, const WindowBitmap& destination,
                      std::int64_t dx, std::int64_t dy, std::int64_t width, std::int64_t height) {
    return {std::max({std::int64_t{0}, -sx, -dx}), std::min({width, source.width() - sx, destination.width() - dx}),
            std::max({std::int64_t{0}, -sy, -dy}), std::min({height, source.height() - sy, destination.height() - dy})};
}

// The addresses a block of whole pixels inside a bitmap spans: from the first byte of its bottom
// row (the lowest address) to the end of its top row.
struct ByteSpan {
    std::uintptr_t first, end;
};

ByteSpan block_bytes(const WindowBitmap& bitmap, std::int64_t x, std::int64_t y, std::size_t columns, std::int64_t rows) {
    const auto first = reinterpret_cast<std::uintptr_t>(bitmap.pixel(x, y + rows - 1));
    const auto top_row = reinterpret_cast<std::uintptr_t>(bitmap.pixel(x, y));
    return {first, top_row + columns * bitmap.bytes_per_pixel()};
}

bool bytes_overlap(ByteSpan a, ByteSpan b) { return a.first < b.end && b.first < a.end; }

}  // namespace

namespace ciswwra {

COLORREF key_colour() { return RGB(settings.key_red, settings.key_green, settings.key_blue); }

}  // namespace ciswwra

// p1 source window, p2..p4 key red, green, blue (in palette mode p2 is the key index).
Result __stdcall xgrfcol(Param p1, Param p2, Param p3, Param p4) {
    if (!is_colour_component(p2) || !is_colour_component(p3) || !is_colour_component(p4)) return out_of_range_error;
    settings.source_window = p1;
    settings.key_red = static_cast<unsigned char>(p2);
    settings.key_green = static_cast<unsigned char>(p3);
    settings.key_blue = static_cast<unsigned char>(p4);
    return succeeded;
}

// p1, p2 the block's top-left corner in the source bitmap.
Result __stdcall xgrfpos(Param p1, Param p2, Param, Param) {
    if (p1 < 0 || p2 < 0) return out_of_range_error;
    settings.source_x = p1;
    settings.source_y = p2;
    return succeeded;
}

// p1 destination window, p2 block width, p3 block height. The block goes to the destination's
// current position; the part of it that lies outside either bitmap is left out. The window is
// not invalidated: the copy shows at the host's next repaint.
Result __stdcall xgrfset(Param p1, Param p2, Param p3, Param) {
    if (settings.source_window == 0) return rejected;
    const HostWindow destination_window(p1);
    const HostWindow source_window(settings.source_window);
    if (destination_window.palette_mode() != source_window.palette_mode()) return rejected;
    const WindowBitmap destination(destination_window);
    const WindowBitmap source(source_window);
    const Param width = p2;
    const Param height = p3;
    if (width < 0 || height < 0) return out_of_range_error;

    const std::int64_t sx = settings.source_x;
    const std::int64_t sy = settings.source_y;
    const std::int64_t dx = destination_window.position_x();
    const std::int64_t dy = destination_window.position_y();
    const BlockPart part = part_inside(source, sx, sy, destination, dx, dy, width, height);
    if (part.empty()) return succeeded;
    const auto pixels = static_cast<std::size_t>(part.end_column - part.first_column);
    const std::int64_t rows = part.end_row - part.first_row;
    const std::int64_t from_x = sx + part.first_column, from_y = sy + part.first_row;
    const std::int64_t to_x = dx + part.first_column, to_y = dy + part.first_row;
    const Bgr key{settings.key_blue, settings.key_green, settings.key_red};
    // Windows NT may still hold drawing into either bitmap in its GDI batch: it lands first.
    GdiFlush();
    // Rows top to bottom, so that in a copy within one bitmap a lower row may read what an upper
    // one wrote. When the two blocks share no byte that order cannot show, and the rows go in the
    // order of their addresses instead (bottom-up storage), which memory serves much faster.
    const bool blocks_apart = !bytes_overlap(block_bytes(source, from_x, from_y, pixels, rows),
                                             block_bytes(destination, to_x, to_y, pixels, rows));
    const bool palette = source.bytes_per_pixel() == 1;
    const KeyedCopyLoops loops = fastest_keyed_copy_loops(!palette);
    // A block as wide as both bitmaps, whose rows have no padding, lies in each bitmap as one
    // stretch of bytes: taken in the order of their addresses its rows are one run.
    const std::size_t row_bytes = pixels * static_cast<std::size_t>(source.bytes_per_pixel());
    const bool one_run = blocks_apart && source.stride() == row_bytes && destination.stride() == row_bytes;
    const std::int64_t runs = one_run ? 1 : rows;
    const std::size_t run_pixels = one_run ? pixels * static_cast<std::size_t>(rows) : pixels;
    for (std::int64_t i = 0; i < runs; ++i) {
        const std::int64_t row = blocks_apart ? rows - 1 - i : i;
        const unsigned char* from = source.pixel(from_x, from_y + row);
        unsigned char* to = destination.pixel(to_x, to_y + row);
        if (palette) {
            copy_keyed_run(loops, from, to, run_pixels, settings.key_red);
        } else {
            copy_keyed_run(loops, from, to, run_pixels, key);
        }
    }
    return succeeded;
}
