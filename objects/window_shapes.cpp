// Window shapes: a window region handed to the system (SetWindowRgn) in place of the window's
// rectangle. Simple figures, a window with a see-through hole or only its frame, and the outline
// of the window's picture, computed by an external region library or from the pixels that differ
// from the top-left one. Region coordinates are window coordinates, frame and caption included.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "frame/gdi_handles.h"
#include "frame/system_functions.h"
#include "frame/hspdllh4.h"
#include "frame/script_text.h"

using namespace ciswwra;

namespace {

// The size of the last bitmap file measured by getbmsize; imgrgn sizes the window by it.
struct BitmapSize {
    std::int32_t width, height;
};
BitmapSize last_bitmap_size{};

constexpr int round_corner = 30;  // width and height of the ellipse that rounds the corners

// GDI takes 32-bit coordinates; sums of script numbers are made in 64 bits and kept within them.
int coordinate(std::int64_t value) {
    constexpr std::int64_t lowest = std::numeric_limits<int>::min(), highest = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(value, lowest, highest));
}

enum class Figure { ellipse, rounded_rectangle, rectangle };

unique_hrgn figure_region(Figure figure, int left, int top, int right, int bottom) {
    switch (figure) {
    case Figure::ellipse:
        return unique_hrgn(CreateEllipticRgn(left, top, right, bottom));
    case Figure::rounded_rectangle:
        return unique_hrgn(CreateRoundRectRgn(left, top, right, bottom, round_corner, round_corner));
    default:
        return unique_hrgn(CreateRectRgn(left, top, right, bottom));
    }
}

unique_hrgn combined(HRGN first, HRGN second, int mode) {
    unique_hrgn result(CreateRectRgn(0, 0, 0, 0));
    CombineRgn(result.get(), first, second, mode);
    return result;
}

// The window owns a region it accepted; one it refused is deleted here.
void give_to_window(HWND window, unique_hrgn region) {
    if (SetWindowRgn(window, region.get(), TRUE)) region.release_ownership();
}

// The pixels that differ from the top-left one, as a region, built from one rectangle for each
// horizontal run of such pixels: short lists of runs, in the order of the picture's rows, each
// made into a region (ExtCreateRegion), and these joined pairwise in a balanced tree (CombineRgn).
// Very long lists are refused by Windows 95/98 and built one rectangle at a time, each time
// joined to all before it, by some implementations; joining pixel by pixel, or row by row onto
// one growing region, grows with the square of the region's size. The tree keeps every join to
// two regions of about the same size, so the work grows with the number of runs.
class RunRegionBuilder {
public:
    RunRegionBuilder() = default;
    RunRegionBuilder(const RunRegionBuilder&) = delete;
    RunRegionBuilder& operator=(const RunRegionBuilder&) = delete;
    ~RunRegionBuilder() {
        for (int i = 0; i < depth_; ++i) DeleteObject(pending_[i].region);
    }

    // Runs come row by row from the top, left to right within a row.
    bool add_run(int left, int right, int y) {
        list_.runs[count_++] = RECT{left, y, right, y + 1};
        return count_ < leaf_runs || flush();
    }

    // The region of all runs added, empty when there were none; nullptr when GDI ran short.
    HRGN finish() {
        if (!flush()) return nullptr;
        while (depth_ > 1) join_top_two();
        if (depth_ == 0) return CreateRectRgn(0, 0, 0, 0);
        depth_ = 0;
        return pending_[0].region;
    }

private:
    static constexpr DWORD leaf_runs = 16;

    bool flush() {
        if (count_ == 0) return true;
        list_.header = {sizeof(RGNDATAHEADER), RDH_RECTANGLES, count_, count_ * static_cast<DWORD>(sizeof(RECT)), {}};
        RECT& bounds = list_.header.rcBound;
        bounds = list_.runs[0];
        for (DWORD i = 1; i < count_; ++i) {
            bounds.left = std::min(bounds.left, list_.runs[i].left);
            bounds.right = std::max(bounds.right, list_.runs[i].right);
        }
        bounds.bottom = list_.runs[count_ - 1].bottom;
        const HRGN leaf = ExtCreateRegion(nullptr, sizeof(RGNDATAHEADER) + count_ * sizeof(RECT),
                                          reinterpret_cast<const RGNDATA*>(&list_));
        count_ = 0;
        if (leaf == nullptr) return false;
        push(leaf);
        return true;
    }

    struct Pending {
        HRGN region;
        int level;  // the region joins 2^level leaves
    };

    // Like a binary counter: two regions of the same level join into one of the next level.
    void push(HRGN leaf) {
        pending_[depth_++] = {leaf, 0};
        while (depth_ > 1 && pending_[depth_ - 1].level == pending_[depth_ - 2].level) join_top_two();
    }

    void join_top_two() {
        Pending& lower = pending_[depth_ - 2];
        const Pending upper = pending_[depth_ - 1];
        CombineRgn(lower.region, lower.region, upper.region, RGN_OR);
        DeleteObject(upper.region);
        ++lower.level;
        --depth_;
    }

    struct {
        RGNDATAHEADER header;
        RECT runs[leaf_runs];
    } list_{};
    DWORD count_ = 0;
    // Levels fall strictly from the bottom of the stack, so 33 entries hold any count of leaves.
    Pending pending_[33] = {};
    int depth_ = 0;
};

// Memory owned for one call, from the process heap (the plugin uses no throwing allocation).
class HeapBlock {
public:
    explicit HeapBlock(std::size_t bytes) : data_(HeapAlloc(GetProcessHeap(), 0, bytes)) {}
    HeapBlock(const HeapBlock&) = delete;
    HeapBlock& operator=(const HeapBlock&) = delete;
    ~HeapBlock() {
        if (data_ != nullptr) HeapFree(GetProcessHeap(), 0, data_);
    }
    template <typename T>
    T* as() const { return static_cast<T*>(data_); }
    explicit operator bool() const { return data_ != nullptr; }

private:
    void* data_;
};

// Adds one row's runs of kept pixels to the region; false when GDI ran short. kept(x) answers 1
// for a kept pixel, 0 for one cut away. The places where runs start and end are gathered a chunk
// at a time without a branch on each pixel: on a noisy picture a branch on the pixel goes the
// wrong way at nearly every run.
template <typename Kept>
bool add_runs_of_row(RunRegionBuilder& region, int y, int width, const Kept& kept) {
    constexpr int chunk = 256;
    int edges[chunk];
    unsigned inside = 0;  // whether the last pixel looked at was kept
    int run_start = 0;    // where the open run started, while inside
    for (int first = 0; first < width; first += chunk) {
        const int end = std::min(width, first + chunk);
        int count = 0;
        unsigned previous = inside;
        for (int x = first; x < end; ++x) {
            const unsigned now = kept(x);
            edges[count] = x;
            count += static_cast<int>(now ^ previous);
            previous = now;
        }
        // The edges alternate between a run's start and its end, the first being an end when a
        // run was open at the end of the chunk before.
        int i = 0;
        if (inside != 0 && count > 0) {
            if (!region.add_run(run_start, edges[0], y)) return false;
            i = 1;
        }
        for (; i + 1 < count; i += 2) {
            if (!region.add_run(edges[i], edges[i + 1], y)) return false;
        }
        if (i < count) run_start = edges[i];  // opened in this chunk, still open
        inside = previous;
    }
    return inside == 0 || region.add_run(run_start, width, y);
}

constexpr bool same_colour(const RGBQUAD& a, const RGBQUAD& b) {
    return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}

// 1 when the three bytes differ from the key's anywhere, else 0, without a branch.
constexpr unsigned differs(const unsigned char* pixel, unsigned char blue, unsigned char green, unsigned char red) {
    return ((pixel[0] ^ blue) | (pixel[1] ^ green) | (pixel[2] ^ red)) != 0;
}

// Rows are read from the bitmap in bands of about this many bytes as 32-bit pixels.
constexpr std::size_t band_bytes = 256 * 1024;

// The region of the pixels of bitmap (width x height) whose colour differs from pixel (0, 0).
// The pixels come as 32-bit colours through the bitmap's own colour table, so that two palette
// indices of the same colour count as the same colour. nullptr when memory is short.
HRGN region_of_pixels_unlike_corner(HDC dc, HBITMAP bitmap, int width, int height) {
    if (width <= 0 || height <= 0) return CreateRectRgn(0, 0, 0, 0);
    const std::size_t row_bytes = static_cast<std::size_t>(width) * sizeof(RGBQUAD);
    const int band_rows =
        static_cast<int>(std::clamp<std::size_t>(band_bytes / row_bytes, 1, static_cast<std::size_t>(height)));
    const HeapBlock band(row_bytes * band_rows);
    if (!band) return nullptr;

    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = height;  // bottom-up: scan line 0 is the picture's last row
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;

    RunRegionBuilder region;
    RGBQUAD key{};
    // Bands from the top of the picture down; within a band the rows lie bottom-up.
    for (int band_top = 0; band_top < height; band_top += band_rows) {
        const int rows = std::min(band_rows, height - band_top);
        const int first_scan = height - band_top - rows;
        auto* const pixels = band.as<RGBQUAD>();
        if (GetDIBits(dc, bitmap, static_cast<UINT>(first_scan), static_cast<UINT>(rows), pixels, &format,
                      DIB_RGB_COLORS) == 0) {
            return nullptr;
        }
        if (band_top == 0) key = pixels[static_cast<std::size_t>(rows - 1) * width];
        for (int row = 0; row < rows; ++row) {
            const RGBQUAD* const line = pixels + static_cast<std::size_t>(rows - 1 - row) * width;
            if (!add_runs_of_row(region, band_top + row, width,
                                 [&](int x) { return differs(reinterpret_cast<const unsigned char*>(line + x), key.rgbBlue, key.rgbGreen, key.rgbRed); })) {
                return nullptr;
            }
        }
    }
    return region.finish();
}

// The window's bitmap as its bits, where they can be read in place.
struct PictureBits {
    const unsigned char* top_row;
    std::ptrdiff_t row_step;  // bytes from one row to the row below it
    int bits_per_pixel;       // 8 (indices into colours), 24 or 32
    RGBQUAD colours[256];
};

// A working copy of the picture's top-left (width x height) holds exactly the pixels of the
// window's bitmap when that bitmap is a DIB section at least that large: the copy is a DIB section
// of the same format (what CreateCompatibleBitmap makes for such a device context), copied pixel
// for pixel when the device context maps its coordinates plainly. Then the bits are read in place
// and no copy is made. Only the host's own bitmap is read so, whose rows the host keeps bottom-up
// (a DIB section does not tell its row order); other bitmaps and formats other than plain 8, 24
// and 32 bits a pixel are copied.
bool picture_bits_in_place(const HostWindow& window, int width, int height, PictureBits& picture) {
    if (width <= 0 || height <= 0) return false;
    const HDC dc = window.bitmap_dc();
    POINT viewport{}, origin{};
    if (GetMapMode(dc) != MM_TEXT || GetGraphicsMode(dc) == GM_ADVANCED || !GetViewportOrgEx(dc, &viewport) ||
        !GetWindowOrgEx(dc, &origin) || viewport.x != 0 || viewport.y != 0 || origin.x != 0 || origin.y != 0) {
        return false;
    }
    DIBSECTION section{};
    const HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    if (bitmap == nullptr || GetObjectA(bitmap, sizeof section, &section) != sizeof section ||
        section.dsBm.bmBits == nullptr || section.dsBm.bmBits != window.pixel_bits() ||
        section.dsBmih.biCompression != BI_RGB || width > section.dsBm.bmWidth || height > section.dsBm.bmHeight) {
        return false;
    }
    const int bits = section.dsBmih.biBitCount;
    if (bits == 8) {
        if (GetDIBColorTable(dc, 0, 256, picture.colours) != 256) return false;
    } else if (bits != 24 && bits != 32) {
        return false;
    }
    const std::ptrdiff_t stride = (static_cast<std::ptrdiff_t>(section.dsBm.bmWidth) * bits + 31) / 32 * 4;
    picture.top_row = static_cast<const unsigned char*>(section.dsBm.bmBits) + (section.dsBm.bmHeight - 1) * stride;
    picture.row_step = -stride;
    picture.bits_per_pixel = bits;
    GdiFlush();  // drawing still queued for the bitmap lands first
    return true;
}

// The rows of 24- or 32-bit pixels (blue, green, red, and a spare byte for 32), the pixel's size
// known to the compiler; false when GDI ran short.
template <std::size_t bytes_per_pixel>
bool add_rows_of(RunRegionBuilder& region, const PictureBits& picture, int width, int height) {
    const unsigned char* line = picture.top_row;
    const unsigned char blue = line[0], green = line[1], red = line[2];
    for (int y = 0; y < height; ++y, line += picture.row_step) {
        const auto kept = [&](int x) { return differs(line + x * bytes_per_pixel, blue, green, red); };
        if (!add_runs_of_row(region, y, width, kept)) return false;
    }
    return true;
}

bool add_rows_of_colours(RunRegionBuilder& region, const PictureBits& picture, int width, int height) {
    return picture.bits_per_pixel == 24 ? add_rows_of<3>(region, picture, width, height)
                                        : add_rows_of<4>(region, picture, width, height);
}

// The region of the pixels unlike the top-left one, read in place; nullptr when GDI ran short.
HRGN region_of_pixels_unlike_corner(const PictureBits& picture, int width, int height) {
    RunRegionBuilder region;
    const unsigned char* line = picture.top_row;
    if (picture.bits_per_pixel == 8) {
        // Indices are kept by their colour: two indices of the key's colour are both cut away.
        bool kept[256];
        for (int i = 0; i < 256; ++i) kept[i] = !same_colour(picture.colours[i], picture.colours[line[0]]);
        for (int y = 0; y < height; ++y, line += picture.row_step) {
            if (!add_runs_of_row(region, y, width, [&](int x) { return unsigned{kept[line[x]]}; })) return nullptr;
        }
    } else if (!add_rows_of_colours(region, picture, width, height)) {
        return nullptr;
    }
    return region.finish();
}

using RegionFromDc = HRGN(WINAPI*)(HDC dc);

}  // namespace

// p2 shape: 0 ellipse, 1 rounded rectangle, 2 rectangle; p3 placement: 0 inside the frame and
// caption, 1 from the window's corner. The right and bottom edges are the client size.
Result __stdcall wsrgn(Param p1, Param p2, Param p3, Param) {
    if (p2 < 0 || p2 > 2 || p3 < 0 || p3 > 1) return rejected;
    const HostWindow window(p1);
    RECT client{};
    GetClientRect(window.window(), &client);
    const int frame = GetSystemMetrics(SM_CYFRAME);
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    const bool inset = p3 == 0;
    give_to_window(window.window(), figure_region(static_cast<Figure>(p2), inset ? frame : 0,
                                                  inset ? caption + frame : 0, client.right, client.bottom));
    return succeeded;
}

// A window with a hole at the current position (types 0..2), only its frame and caption with an
// island there (3..5), only its frame and caption (6), or unchanged (7). p3 and p4 are the
// hole's or island's width and height; it must fit within the window's bitmap.
Result __stdcall skelton(Param p1, Param p2, Param p3, Param p4) {
    const HostWindow window(p1);
    const std::int64_t width = window.bitmap_width(), height = window.bitmap_height();
    std::int64_t x = window.position_x(), y = window.position_y();
    if (p2 < 0 || p2 > 7 || x + p3 > width || y + p4 > height) return rejected;
    if (p2 == 7) return succeeded;
    // Positions in the frame or caption are moved inside them.
    if (x < 4) x += 4;
    if (y < 21) y += 21;
    const int frame = GetSystemMetrics(SM_CYFRAME);
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    const unique_hrgn outer(CreateRectRgn(0, 0, coordinate(width + 4), coordinate(height + 21)));
    const unique_hrgn client(
        CreateRectRgn(frame, caption + frame, coordinate(width), coordinate(height + caption - 2)));
    if (p2 == 6) {
        give_to_window(window.window(), combined(outer.get(), client.get(), RGN_DIFF));
        return succeeded;
    }
    const bool hole = p2 <= 2;
    // A hole is at least one pixel wide and high; an island keeps the size it was given.
    const std::int64_t shape_width = hole && p3 < 0 ? 1 : p3;
    const std::int64_t shape_height = hole && p4 < 0 ? 1 : p4;
    const unique_hrgn shape = figure_region(static_cast<Figure>(p2 % 3), coordinate(x), coordinate(y),
                                            coordinate(x + shape_width), coordinate(y + shape_height));
    if (hole) {
        give_to_window(window.window(), combined(outer.get(), shape.get(), RGN_XOR));
    } else {
        const unique_hrgn frame_only = combined(outer.get(), client.get(), RGN_XOR);
        give_to_window(window.window(), combined(frame_only.get(), shape.get(), RGN_OR));
    }
    return succeeded;
}

// The width and height of the bitmap file p2, into the integer variable p1 (as many as it has
// room for) and kept for imgrgn. -1 when the file cannot be loaded as a bitmap.
Result __stdcall getbmsize(Param p1, Param p2, Param, Param) {
    HostVariable variable(p1);
    variable.set_type(HostVariable::Type::integer);
    const unique_hbitmap bitmap(static_cast<HBITMAP>(
        LoadImageA(nullptr, address_in<const char>(p2), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION)));
    if (!bitmap) return rejected;
    BITMAP description{};
    if (GetObjectA(bitmap.get(), sizeof description, &description) == 0) return rejected;
    store_ints(variable, {description.bmWidth, description.bmHeight});
    last_bitmap_size = {description.bmWidth, description.bmHeight};
    return succeeded;
}

// Shapes the window by the region that the library bmp2rgn computes from the window's picture,
// then moves it to (p2, p3) with the size of the bitmap getbmsize measured last. -1 when the
// library cannot be loaded or lacks its dc2rgn; nothing changes then.
Result __stdcall imgrgn(Param p1, Param p2, Param p3, Param) {
    const HostWindow window(p1);
    {
        const ScopedLibrary library("bmp2rgn");
        const auto region_from_dc = library.entry<RegionFromDc>("dc2rgn");
        if (region_from_dc == nullptr) return rejected;
        const HRGN region = region_from_dc(window.bitmap_dc());
        if (!SetWindowRgn(window.window(), region, TRUE) && region != nullptr) DeleteObject(region);
    }  // the library is released before the window moves
    MoveWindow(window.window(), p2, p3, last_bitmap_size.width, last_bitmap_size.height, TRUE);
    return succeeded;
}

// Shapes the window to the pixels of its picture whose colour differs from the top-left pixel's,
// then moves it to (p2, p3) with the picture's size. The picture is the window's size (as the
// host records it) copied from its bitmap, or read there in place where the copy would hold the
// same pixels. -1 when the working bitmap cannot be made.
Result __stdcall imgrgn2(Param p1, Param p2, Param p3, Param) {
    const HostWindow window(p1);
    const int width = window.window_width(), height = window.window_height();
    PictureBits in_place;
    if (picture_bits_in_place(window, width, height, in_place)) {
        unique_hrgn region(region_of_pixels_unlike_corner(in_place, width, height));
        if (!region) return rejected;
        give_to_window(window.window(), std::move(region));
        MoveWindow(window.window(), p2, p3, width, height, TRUE);
        return succeeded;
    }
    const unique_hdc dc(CreateCompatibleDC(window.bitmap_dc()));
    if (!dc) return rejected;
    const unique_hbitmap picture(CreateCompatibleBitmap(window.bitmap_dc(), width, height));
    if (!picture) return rejected;
    BITMAP size{};
    GetObjectA(picture.get(), sizeof size, &size);
    {
        const unique_select_object select_picture(dc.get(), picture.get());
        StretchBlt(dc.get(), 0, 0, width, height, window.bitmap_dc(), 0, 0, width, height, SRCCOPY);
        GdiFlush();
    }
    // Read with the bitmap no longer selected, as GetDIBits asks.
    unique_hrgn region(region_of_pixels_unlike_corner(dc.get(), picture.get(), size.bmWidth, size.bmHeight));
    if (!region) return rejected;
    give_to_window(window.window(), std::move(region));
    MoveWindow(window.window(), p2, p3, size.bmWidth, size.bmHeight, TRUE);
    return succeeded;
}
