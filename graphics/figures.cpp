// Figures drawn with GDI into a window's off-screen bitmap from one set of settings stored by
// gfinit, and a flood fill in the key colour of the colour-keyed copy. Each command invalidates
// the window so that the host repaints it from the bitmap.
#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "frame/gdi_handles.h"
#include "frame/hspdllh4.h"
#include "graphics/colour_key.h"
#include "graphics/gdi_space.h"

using namespace ciswwra;

namespace {

enum FillType : std::int32_t {
    no_fill = 0,
    solid_in_window_colour = 1,
    solid_in_command_colour = 2,
    hatch_in_window_colour = 3,
    hatch_in_command_colour = 4,
};
constexpr std::int32_t last_hatch_style = HS_DIAGCROSS;

// Shared by all windows; all zero until the first gfinit, which then draws the empty figure
// (0, 0)-(0, 0) with a solid pen of width 0 and no fill.
struct FigureSettings {
    std::int32_t left, top, right, bottom;  // for a line: start and end point
    std::int32_t pen_style, pen_width;      // passed to CreatePen as they are
    std::int32_t fill_type, hatch_style;
    std::int32_t corner_width, corner_height;  // the ellipse that rounds gfrndbox's corners
};

FigureSettings settings{};

constexpr int settings_elements = 8;

// Whether the figure lies inside the window's client area: coordinates equal to the client edge
// are inside, and the corners' order is not looked at. Reversed corners must still lie in the
// space GDI can address, as must the figure's width and height.
bool figure_fits(HWND window) {
    RECT client{};  // a record naming no window gets an empty client area
    GetClientRect(window, &client);
    return settings.left >= client.left && settings.top >= client.top && settings.right <= client.right &&
           settings.bottom <= client.bottom &&
           rectangle_in_gdi_space(settings.left, settings.top, std::int64_t{settings.right} - settings.left,
                                  std::int64_t{settings.bottom} - settings.top);
}

COLORREF colour_of(Param red, Param green, Param blue) {
    return RGB(red & 0xFF, green & 0xFF, blue & 0xFF);
}

// The brush of the fill type; none for no fill, which draws with the stock hollow brush.
unique_hbrush fill_brush(COLORREF window_colour, COLORREF command_colour) {
    switch (settings.fill_type) {
    case solid_in_window_colour:
        return unique_hbrush(CreateSolidBrush(window_colour));
    case solid_in_command_colour:
        return unique_hbrush(CreateSolidBrush(command_colour));
    case hatch_in_window_colour:
        return unique_hbrush(CreateHatchBrush(settings.hatch_style, window_colour));
    case hatch_in_command_colour:
        return unique_hbrush(CreateHatchBrush(settings.hatch_style, command_colour));
    default:
        return unique_hbrush();
    }
}

using Outline = BOOL(WINAPI*)(HDC dc, int left, int top, int right, int bottom);

void draw_with_pen_and_brush(HDC dc, COLORREF window_colour, COLORREF command_colour, Outline draw) {
    const unique_hpen pen(CreatePen(settings.pen_style, settings.pen_width, window_colour));
    const unique_hbrush brush = fill_brush(window_colour, command_colour);
    const unique_select_object select_pen(dc, pen.get());
    const unique_select_object select_brush(dc, brush ? brush.get() : GetStockObject(NULL_BRUSH));
    draw(dc, settings.left, settings.top, settings.right, settings.bottom);
}

// p1 window, p2..p4 red, green, blue for the fill types that take the command's colour.
Result draw_figure(Param p1, Param p2, Param p3, Param p4, Outline draw) {
    const HostWindow window(p1);
    if (!figure_fits(window.window())) return out_of_range_error;
    draw_with_pen_and_brush(window.bitmap_dc(), window.colour(), colour_of(p2, p3, p4), draw);
    InvalidateRect(window.window(), nullptr, TRUE);
    return succeeded;
}

BOOL WINAPI rounded_rectangle(HDC dc, int left, int top, int right, int bottom) {
    return RoundRect(dc, left, top, right, bottom, settings.corner_width, settings.corner_height);
}

void draw_line(HDC dc, COLORREF colour) {
    const unique_hpen pen(CreatePen(settings.pen_style, settings.pen_width, colour));
    const unique_select_object select_pen(dc, pen.get());
    // LineTo leaves out the end point and leaves the DC's position there.
    MoveToEx(dc, settings.left, settings.top, nullptr);
    LineTo(dc, settings.right, settings.bottom);
}

// Fills around (x, y) in the key colour: first up to a border of the start pixel's own colour,
// and when GDI refuses that (it does whenever the start pixel is the border colour), the area
// of that colour. Answers whether the first fill was done.
bool flood_fill_in_key_colour(HDC dc, int x, int y) {
    const COLORREF start_colour = GetPixel(dc, x, y);
    const unique_hbrush brush(CreateSolidBrush(key_colour()));
    const unique_select_object select_brush(dc, brush.get());
    if (ExtFloodFill(dc, x, y, start_colour, FLOODFILLBORDER)) return true;
    ExtFloodFill(dc, x, y, start_colour, FLOODFILLSURFACE);
    return false;
}

}  // namespace

// p1 integer array: left, top, right, bottom, pen style, pen width, corner width, corner height;
// p2 fill type 0..4, p3 hatch style 0..5 (others become 0). A variable of fewer than eight
// elements gives 0 for the missing ones.
Result __stdcall gfinit(Param p1, Param p2, Param p3, Param) {
    HostVariable values(p1);
    values.set_type(HostVariable::Type::integer);
    std::int32_t element[settings_elements] = {};
    std::copy_n(values.ints(), std::min(values.capacity_ints(), settings_elements), element);
    const std::int32_t fill_type = p2 >= no_fill && p2 <= hatch_in_command_colour ? p2 : no_fill;
    const std::int32_t hatch_style = p3 >= HS_HORIZONTAL && p3 <= last_hatch_style ? p3 : HS_HORIZONTAL;
    settings = {element[0], element[1], element[2], element[3], element[4],
                element[5], fill_type,  hatch_style, element[6], element[7]};
    return succeeded;
}

Result __stdcall gfbox(Param p1, Param p2, Param p3, Param p4) { return draw_figure(p1, p2, p3, p4, Rectangle); }

Result __stdcall gfcircle(Param p1, Param p2, Param p3, Param p4) { return draw_figure(p1, p2, p3, p4, Ellipse); }

Result __stdcall gfrndbox(Param p1, Param p2, Param p3, Param p4) {
    return draw_figure(p1, p2, p3, p4, rounded_rectangle);
}

// A line from (left, top) to (right, bottom), the end point not drawn.
Result __stdcall gfline(Param p1, Param, Param, Param) {
    const HostWindow window(p1);
    if (!figure_fits(window.window())) return out_of_range_error;
    draw_line(window.bitmap_dc(), window.colour());
    InvalidateRect(window.window(), nullptr, TRUE);
    return succeeded;
}

// p1 window, p2, p3 the start point. Results 0 when the border fill was done, -1 when the area
// fill took over.
Result __stdcall gfpaint(Param p1, Param p2, Param p3, Param) {
    const HostWindow window(p1);
    const bool border_fill_done = flood_fill_in_key_colour(window.bitmap_dc(), p2, p3);
    InvalidateRect(window.window(), nullptr, TRUE);
    return border_fill_done ? succeeded : rejected;
}
