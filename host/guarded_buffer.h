// Pixel bits that lie against an inaccessible page (host/guarded_memory.h), so that a command
// which reads or writes one byte outside a bitmap crashes the test. A window record describes
// such bits in place of the window's own bitmap, and a view addresses pixels as the runtime lays
// them out.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "host/guarded_memory.h"
#include "host/host_window.h"
#include "host/plugin.h"

namespace host {

// The pixel bits a window record describes: pixel (x, y), y from the top, starts at byte
// (height - 1 - y) x stride + x x bytes per pixel; rows are padded to a multiple of 4 bytes.
class PixelView {
public:
    explicit PixelView(const WindowRecord& record);

    int width() const { return width_; }
    int height() const { return height_; }
    int bytes_per_pixel() const { return bytes_per_pixel_; }
    int stride() const { return stride_; }
    unsigned char* at(int x, int y) const;
    // Every byte of the bits, padding included.
    std::span<unsigned char> bytes() const;

    // Full colour: a pixel as a COLORREF, from its bytes blue, green, red.
    COLORREF colour(int x, int y) const;
    void set_colour(int x, int y, COLORREF colour) const;

private:
    unsigned char* bits_;
    int width_;
    int height_;
    int bytes_per_pixel_;
    int stride_;
};

struct GuardedBitmapOptions {
    int width = 4;
    int height = 4;
    bool palette = false;
    GuardedEdge guard = GuardedEdge::end;
};

// A window's record with its bitmap fields describing guarded bits (and no device context);
// the other fields, window handle and position included, are the window's at construction.
class GuardedBitmap {
public:
    GuardedBitmap(StandInWindow& window, const GuardedBitmapOptions& options);

    Param record() const { return address_param(&record_); }
    WindowRecord& fields() { return record_; }
    PixelView pixels() const { return PixelView(record_); }
    void set_position(int x, int y);

private:
    WindowRecord record_;
    GuardedBuffer bits_;
};

}  // namespace host
