// A one-pixel frame written straight into a full-colour window bitmap: sunken or raised with
// fixed grey and white edges, or plain in the window's colour.
#include <windows.h>

#include "frame/hspdllh4.h"
#include "graphics/window_bitmap.h"

using namespace ciswwra;

namespace {

constexpr Bgr grey{128, 128, 128};
constexpr Bgr white{255, 255, 255};

enum FrameStyle : Param { sunken = 0, raised = 1, plain = 2 };

// Pixels outside the bitmap are left out, so a frame that crosses an edge is clipped there.
void put_pixel(const WindowBitmap& bitmap, std::int64_t x, std::int64_t y, Bgr colour) {
    if (!bitmap.contains(x, y)) return;
    unsigned char* pixel = bitmap.pixel(x, y);
    pixel[0] = colour.blue;
    pixel[1] = colour.green;
    pixel[2] = colour.red;
}

}  // namespace

// p1 window, p2 width, p3 height, p4 style 0 sunken, 1 raised, 2 plain. The frame's top-left pixel
// is the window's current position.
Result __stdcall gdbox(Param p1, Param p2, Param p3, Param p4) {
    const HostWindow window(p1);
    if (window.palette_mode()) return rejected;
    const COLORREF colour = window.colour();
    const WindowBitmap bitmap(window);
    const Param width = p2;
    const Param height = p3;
    if (width < 1 || height < 1 || width > window.bitmap_width() || height > window.bitmap_height()) return rejected;
    if (p4 < sunken || p4 > plain) return rejected;

    const Bgr current{GetBValue(colour), GetGValue(colour), GetRValue(colour)};
    const Bgr top_left = p4 == sunken ? grey : p4 == raised ? white : current;
    const Bgr bottom_right = p4 == sunken ? white : p4 == raised ? grey : current;
    const std::int64_t x = window.position_x();
    const std::int64_t y = window.position_y();
    // Windows NT may still hold drawing into the bitmap in its GDI batch: it lands first.
    GdiFlush();
    // The columns are written after the rows, so the corners take the columns' colours.
    for (std::int64_t i = 0; i < width; ++i) {
        put_pixel(bitmap, x + i, y, top_left);
        put_pixel(bitmap, x + i, y + height - 1, bottom_right);
    }
    for (std::int64_t j = 0; j < height; ++j) {
        put_pixel(bitmap, x, y + j, top_left);
        put_pixel(bitmap, x + width - 1, y + j, bottom_right);
    }
    InvalidateRect(window.window(), nullptr, TRUE);
    return succeeded;
}
