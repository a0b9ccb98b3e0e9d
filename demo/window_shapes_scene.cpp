// Two more windows of the script, shaped, at the bottom of the demo window's right column: one
// with an elliptic hole (skelton) that shows what lies beneath, and a frameless one cut to the
// outline of its own picture (imgrgn2): a badge on a key-coloured ground.
#include <windows.h>

#include <memory>

#include "demo/demo.h"
#include "host/host_window.h"
#include "host/plugin.h"

namespace {

using host::call;

// The windows stay up until the picture is taken; they close with the demo.
std::unique_ptr<host::StandInWindow> holed_window;
std::unique_ptr<host::StandInWindow> picture_window;

// Where they stand in the demo window: side by side over nothing but the backdrop.
constexpr POINT holed_place{650, 320};
constexpr POINT picture_place{830, 324};

void fill(HDC dc, const RECT& area, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &area, brush);
    DeleteObject(brush);
}

void outlined_ellipse(HDC dc, const RECT& area, COLORREF fill_colour, COLORREF pen_colour, int pen_width) {
    HBRUSH brush = CreateSolidBrush(fill_colour);
    HPEN pen = CreatePen(PS_SOLID, pen_width, pen_colour);
    HGDIOBJ old_brush = SelectObject(dc, brush);
    HGDIOBJ old_pen = SelectObject(dc, pen);
    Ellipse(dc, area.left, area.top, area.right, area.bottom);
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    DeleteObject(pen);
    DeleteObject(brush);
}

void label(HDC dc, const RECT& area, const char* text, COLORREF colour) {
    RECT where = area;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    DrawTextA(dc, text, -1, &where, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    SelectObject(dc, old_font);
}

// The shaped windows keep their frames and captions but live inside the demo window, so that
// the screenshot of it shows them, and shows the demo window's own picture through their holes.
void put_inside(HWND window, const host::StandInWindow& demo_window, int x, int y) {
    const auto style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>((style & ~WS_POPUP) | WS_CHILD));
    SetParent(window, demo_window.hwnd());
    SetWindowPos(window, HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void show_holed_window(const host::StandInWindow& demo_window) {
    holed_window = std::make_unique<host::StandInWindow>(
        host::WindowOptions{.id = 2, .width = 150, .height = 110, .visible = true, .title = "skelton"});
    host::StandInWindow& window = *holed_window;
    const RECT all{0, 0, 150, 110};
    fill(window.bitmap_dc(), all, RGB(40, 90, 160));
    for (int band = 0; band < 110; band += 10) fill(window.bitmap_dc(), RECT{0, band, 150, band + 4}, RGB(70, 130, 200));
    label(window.bitmap_dc(), RECT{0, 88, 150, 108}, "a hole by skelton", RGB(255, 255, 255));
    window.redraw();
    // An elliptic hole at (25, 14), 100 x 66, in window coordinates.
    window.set_position(25, 14);
    call("skelton", window.record(), 0, 100, 66);
    put_inside(window.hwnd(), demo_window, holed_place.x, holed_place.y);
}

void show_picture_window(const host::StandInWindow& demo_window) {
    picture_window = std::make_unique<host::StandInWindow>(
        host::WindowOptions{.id = 3, .width = 130, .height = 130, .visible = true, .title = "imgrgn2"});
    host::StandInWindow& window = *picture_window;
    // Frameless, so that the region's window coordinates are the picture's.
    SetWindowLongA(window.hwnd(), GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE));
    SetWindowPos(window.hwnd(), nullptr, 0, 0, 130, 130, SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    const RECT all{0, 0, 130, 130};
    fill(window.bitmap_dc(), all, RGB(255, 0, 255));  // the key colour, from the top-left pixel
    outlined_ellipse(window.bitmap_dc(), RECT{4, 4, 126, 126}, RGB(250, 200, 40), RGB(150, 70, 0), 4);
    outlined_ellipse(window.bitmap_dc(), RECT{30, 30, 100, 100}, RGB(255, 0, 255), RGB(150, 70, 0), 3);
    fill(window.bitmap_dc(), RECT{10, 58, 120, 72}, RGB(150, 70, 0));
    label(window.bitmap_dc(), RECT{0, 100, 130, 122}, "imgrgn2", RGB(90, 30, 0));
    window.redraw();
    put_inside(window.hwnd(), demo_window, 0, 0);
    call("imgrgn2", window.record(), picture_place.x, picture_place.y);
}

void show_window_shapes(host::StandInWindow& window) {
    show_holed_window(window);
    show_picture_window(window);
}

const demo::SceneRegistration scene("window shapes", 90, show_window_shapes);

}  // namespace
