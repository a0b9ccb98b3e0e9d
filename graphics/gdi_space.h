// The coordinate space GDI can address. Windows NT's GDI keeps device coordinates as 28-bit
// integers (28.4 fixed point), so a coordinate or an extent outside -2^27 .. 2^27 - 1 makes its
// drawing and copying calls fail, and Wine's may end the process instead (StretchBlt reading
// address 0). Commands that hand script coordinates to GDI make no call for such a rectangle.
#pragma once

#include <cstdint>

namespace ciswwra {

constexpr std::int64_t gdi_space_first = -(std::int64_t{1} << 27);
constexpr std::int64_t gdi_space_last = (std::int64_t{1} << 27) - 1;

constexpr bool in_gdi_space(std::int64_t value) { return value >= gdi_space_first && value <= gdi_space_last; }

// A rectangle from (x, y), width x height as the script gives it (a negative size mirrors a
// stretch or reverses a figure's corners): its corner, its size and its far edge, counted in
// 64 bits so that a far edge past the 32-bit range cannot wrap around into the space.
constexpr bool rectangle_in_gdi_space(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) {
    return in_gdi_space(x) && in_gdi_space(y) && in_gdi_space(width) && in_gdi_space(height) &&
           in_gdi_space(x + width) && in_gdi_space(y + height);
}

}  // namespace ciswwra
