/*
 * Owns GDI region handles and builds, compares and describes regions. A Region deletes its handle
 * unless release has handed it on, and the functions that make a region return it as such an
 * owner. CombineRgn and GetWindowRgn write into a region that must already exist, which is why
 * results start out as Region::empty().
 */
#include "host/regions.h"

#include <sstream>
#include <utility>
#include <vector>

namespace host {

Region::~Region() {
    if (region_ != nullptr) DeleteObject(region_);
}

Region& Region::operator=(Region&& other) noexcept {
    // Without this test a self-assignment would delete the handle it is about to keep.
    if (this != &other) {
        if (region_ != nullptr) DeleteObject(region_);
        region_ = other.release();
    }
    return *this;
}

HRGN Region::release() { return std::exchange(region_, nullptr); }

Region Region::combined(HRGN other, int mode) const {
    Region result = empty();
    CombineRgn(result.get(), region_, other, mode);
    return result;
}

bool Region::is_empty() const {
    RECT box;
    // A null Region counts as no region at all, so it is not empty.
    return region_ != nullptr && GetRgnBox(region_, &box) == NULLREGION;
}

Region window_region(HWND window) {
    Region copy = Region::empty();
    if (GetWindowRgn(window, copy.get()) == ERROR) return Region();
    return copy;
}

bool same_region(HRGN a, HRGN b) {
    // No region equals only no region; an empty one is different.
    if (a == nullptr || b == nullptr) return a == b;
    if (EqualRgn(a, b)) return true;
    Region difference = Region::empty();
    CombineRgn(difference.get(), a, b, RGN_XOR);
    return difference.is_empty();
}

std::string describe(HRGN region) {
    if (region == nullptr) return "none";
    RECT box{};
    const int type = GetRgnBox(region, &box);
    // The first call asks only for the size of the data, the second fills the buffer.
    const DWORD bytes = GetRegionData(region, 0, nullptr);
    std::vector<unsigned char> data(bytes);
    DWORD rectangles = 0;
    if (bytes != 0 && GetRegionData(region, bytes, reinterpret_cast<RGNDATA*>(data.data())) != 0) {
        rectangles = reinterpret_cast<RGNDATA*>(data.data())->rdh.nCount;
    }
    std::ostringstream text;
    if (type == NULLREGION) {
        text << "empty";
    } else {
        text << "(" << box.left << ", " << box.top << ")-(" << box.right << ", " << box.bottom << ") in "
             << rectangles << " rectangles";
    }
    return text.str();
}

Region per_pixel_region(HDC picture_dc, int width, int height) {
    HDC dc = CreateCompatibleDC(picture_dc);
    // Made from picture_dc because a new memory DC holds a monochrome bitmap, and one compatible
    // with that would lose the colours.
    HBITMAP copy = CreateCompatibleBitmap(picture_dc, width, height);
    HGDIOBJ previous = SelectObject(dc, copy);
    StretchBlt(dc, 0, 0, width, height, picture_dc, 0, 0, width, height, SRCCOPY);
    const COLORREF key = GetPixel(dc, 0, 0);
    Region region = Region::empty();
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            if (GetPixel(dc, x, y) == key) continue;
            // Right and bottom edges are exclusive, so x + 1 and y + 1 cover just one pixel. The
            // handle is deleted in each round, as the joined region keeps its own copy of the
            // area.
            HRGN pixel = CreateRectRgn(x, y, x + 1, y + 1);
            CombineRgn(region.get(), region.get(), pixel, RGN_OR);
            DeleteObject(pixel);
        }
    }
    // A bitmap cannot be deleted properly while it is selected into a DC, so the old one goes back
    // first.
    SelectObject(dc, previous);
    DeleteObject(copy);
    DeleteDC(dc);
    return region;
}

}  // namespace host
