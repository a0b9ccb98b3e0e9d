// Pictures of what a window shows, and a PNG writer for the demo's screenshot.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;  // rows top-down

    COLORREF at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    int count(COLORREF colour) const;
};

// What the screen shows of a window, frame included, or of its client area.
Image capture_window(HWND window);
Image capture_client(HWND window);
// What a window paints of itself into a memory bitmap (WM_PRINT), whatever covers it on screen.
Image print_window(HWND window);
// An icon drawn at its own size onto a background colour.
Image draw_icon(HICON icon, int size, COLORREF background);

bool write_png(const Image& image, const std::string& path);

}  // namespace host
