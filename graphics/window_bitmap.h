// The pixel bits of a window's off-screen bitmap as the host lays them out: 3 bytes a pixel
// (blue, green, red) in full colour or 1 byte (a palette index) in palette mode, rows stored
// bottom-up, each row padded to a multiple of 4 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/hspdllh4.h"

namespace ciswwra {

// One full-colour pixel in the order its bytes are stored.
struct Bgr {
    unsigned char blue, green, red;
};

class WindowBitmap {
public:
    explicit WindowBitmap(const HostWindow& window)
        : bits_(window.pixel_bits()),
          width_(window.bitmap_width() > 0 ? window.bitmap_width() : 0),
          height_(window.bitmap_height() > 0 ? window.bitmap_height() : 0),
          bytes_per_pixel_(window.palette_mode() ? 1 : 3),
          stride_((static_cast<std::size_t>(width_) * bytes_per_pixel_ + 3) / 4 * 4) {}

    int width() const { return width_; }
    int height() const { return height_; }
    int bytes_per_pixel() const { return bytes_per_pixel_; }
    std::size_t stride() const { return stride_; }

    // Coordinates are 64-bit so that a position near the end of the 32-bit range plus a size
    // cannot wrap around into the bitmap.
    bool contains(std::int64_t x, std::int64_t y) const { return x >= 0 && x < width_ && y >= 0 && y < height_; }

    // The first byte of pixel (x, y), y counted from the top of the picture; (x, y) must be inside.
    unsigned char* pixel(std::int64_t x, std::int64_t y) const {
        return bits_ + static_cast<std::size_t>(height_ - 1 - y) * stride_ + static_cast<std::size_t>(x) * bytes_per_pixel_;
    }

private:
    unsigned char* bits_;
    int width_;
    int height_;
    int bytes_per_pixel_;
    std::size_t stride_;
};

}  // namespace ciswwra
