/*
 * Addresses the pixels of a bottom-up bitmap through a window record. GuardedBitmap copies a
 * window's record and points its bitmap fields at guarded bits; PixelView reads those fields once,
 * at construction, and does not own the bits.
 */
#include "host/guarded_buffer.h"

#include <stdexcept>

namespace host {
namespace {


}  // namespace

PixelView::PixelView(const WindowRecord& record)
    : bits_(reinterpret_cast<unsigned char*>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(record.pixel_bits)))),
      width_(record.bitmap_width),
      height_(record.bitmap_height),
      bytes_per_pixel_(record.palette_mode ? 1 : 3),
      stride_(row_stride(record.bitmap_width, record.palette_mode ? 1 : 3)) {}

unsigned char* PixelView::at(int x, int y) const {
    if (x < 0 || x >= width_ || y < 0 || y >= height_) throw std::out_of_range("pixel outside the bitmap");
    // The bottom row comes first in memory: in a 4 x 4 full-colour bitmap, with a stride of 12,
    // pixel (1, 0) starts at 3 x 12 + 1 x 3 = byte 39.
    return bits_ + static_cast<std::size_t>(height_ - 1 - y) * stride_ + static_cast<std::size_t>(x) * bytes_per_pixel_;
}

std::span<unsigned char> PixelView::bytes() const { return {bits_, static_cast<std::size_t>(stride_) * height_}; }

COLORREF PixelView::colour(int x, int y) const {
    const unsigned char* pixel = at(x, y);
    return RGB(pixel[2], pixel[1], pixel[0]);
}

void PixelView::set_colour(int x, int y, COLORREF colour) const {
    unsigned char* pixel = at(x, y);
    pixel[0] = GetBValue(colour);
    pixel[1] = GetGValue(colour);
    pixel[2] = GetRValue(colour);
}

GuardedBitmap::GuardedBitmap(StandInWindow& window, const GuardedBitmapOptions& options)
    : record_(window.fields()),
      bits_(static_cast<std::size_t>(row_stride(options.width, options.palette ? 1 : 3)) * options.height, options.guard) {
    record_.bitmap_width = options.width;
    record_.bitmap_height = options.height;
    record_.palette_mode = options.palette ? 1 : 0;
    record_.bitmap_dc = 0;
    // Stored as a plain address, which stays valid if the bitmap is moved, because moving a
    // GuardedBuffer leaves its memory in place.
    record_.pixel_bits = address_param(bits_.data());
}

// Changes the copied record only; the window itself does not move.
void GuardedBitmap::set_position(int x, int y) {
    record_.position_x = x;
    record_.position_y = y;
}

}  // namespace host
