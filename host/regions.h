// Window regions for tests and the benchmark: an owner for region handles, the region a window
// shows, a comparison that does not depend on how the two regions are banded, and the plain
// picture-outline method (one GetPixel and one joined 1 x 1 region per pixel) as the reference
// that faster ways of building the same region are held against.
#pragma once

#include <windows.h>

#include <ostream>
#include <string>

namespace host {

class Region {
public:
    explicit Region(HRGN region = nullptr) : region_(region) {}
    ~Region();
    Region(Region&& other) noexcept : region_(other.release()) {}
    Region& operator=(Region&& other) noexcept;
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;

    static Region empty() { return Region(CreateRectRgn(0, 0, 0, 0)); }
    static Region rectangle(int left, int top, int right, int bottom) {
        return Region(CreateRectRgn(left, top, right, bottom));
    }
    // This region combined with another one (RGN_OR, RGN_XOR, RGN_DIFF ...), as a new region.
    Region combined(HRGN other, int mode) const;

    HRGN get() const { return region_; }
    HRGN release();
    bool is_empty() const;

private:
    HRGN region_;
};

// A copy of the window's region; a null Region when the window has none.
Region window_region(HWND window);

// Both cover the same pixels (their XOR is empty), however each is banded.
bool same_region(HRGN a, HRGN b);

// For failure messages: the bounding box and the number of rectangles, or "none".
std::string describe(HRGN region);

// The pixels of the picture in picture_dc (0, 0)-(width, height) whose colour differs from pixel
// (0, 0), found as the simplest way does it: a compatible copy of the picture, every pixel read
// with GetPixel column by column, and one 1 x 1 region joined (RGN_OR) for each kept pixel.
Region per_pixel_region(HDC picture_dc, int width, int height);

}  // namespace host

// Rectangles compared and printed in test expectations (found by argument lookup: RECT is global).
inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& out, const RECT& r) {
    return out << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}
