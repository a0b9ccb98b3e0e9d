// gdbox: bevelled and plain frames written into a window bitmap's bits, read back from the bits,
// through GDI and from the screen, on the window's real DIB section and on bits that lie
// against an inaccessible page.
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <vector>

#include "host/guarded_buffer.h"
#include "host/host_window.h"
#include "host/image.h"
#include "host/messages.h"
#include "host/plugin.h"
#include "host/user.h"
#include "tests/graphics/held_drawing.h"
#include "tests/graphics/pixel_map.h"

namespace {

using host::call;
using pixel_map::Picture;

// The three channels differ from one another, so a frame written with blue and red swapped would
// not read back as 'c'.
constexpr COLORREF window_colour = RGB(10, 20, 30);
// g grey and w white edges, c the window's colour, '.' the untouched background.
const pixel_map::Legend colours(
    {{'.', RGB(64, 64, 64)}, {'g', RGB(128, 128, 128)}, {'w', RGB(255, 255, 255)}, {'c', window_colour}});

// The view refers to the window's own bits, so what a test writes through it is what gdbox meets
// in the bitmap.
host::PixelView pixels_of(host::StandInWindow& window) { return host::PixelView(window.fields()); }

// Runs before each gdbox call that is expected to draw into a window's own bitmap. It paints a
// known background, sets the colour that style 2 draws with, and sets the current position, which
// gdbox takes as the frame's top-left corner.
void prepare(host::StandInWindow& window, int x, int y) {
    pixel_map::fill(pixels_of(window), colours.value('.'));
    window.set_colour(window_colour);
    window.set_position(x, y);
}

TEST(Gdbox, StylesColourTheEdgesAndTheColumnsWinTheCorners) {
    // Style 0 draws the left and top edges grey and the right and bottom edges white; style 1
    // swaps the two, and style 2 uses the window's colour all round. The corners tell which edge
    // wins: in style 0 the top-right pixel is white like the right column and the bottom-left is
    // grey like the left column.
    const struct {
        int style;
        Picture expected;
    } cases[] = {
        {0, {".......", "..ggw..", "..g.w..", "..gww..", "......."}},
        {1, {".......", "..wwg..", "..w.g..", "..wgg..", "......."}},
        {2, {".......", "..ccc..", "..c.c..", "..ccc..", "......."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "style " << c.style);
        // A 3 x 3 frame at (2, 1) leaves untouched pixels on all four sides and one in the middle,
        // so a frame drawn one pixel off or filled in changes the picture.
        host::StandInWindow window({.width = 7, .height = 5});
        prepare(window, 2, 1);
        EXPECT_EQ(0, call("gdbox", window.record(), 3, 3, c.style));
        EXPECT_EQ(c.expected, pixel_map::picture_of(pixels_of(window), colours)) << "the bytes blue, green, red";
        EXPECT_EQ(c.expected, pixel_map::picture_through_gdi(window.bitmap_dc(), 7, 5, colours))
            << "what the window shows";
        EXPECT_EQ(2, window.fields().position_x) << "the host's position is not moved";
        EXPECT_EQ(1, window.fields().position_y);
    }
}

TEST(Gdbox, ThinFramesAndTheWholeBitmap) {
    // Where edges share pixels, the result is as if they were painted in the order top, bottom,
    // left, right. For the frame one pixel high that gives gggg, then wwww, then the first pixel
    // back to g and the last one w: gwww. A single pixel ends as w, the right column's colour.
    const struct {
        const char* what;
        int x, y, w, h;
        Picture expected;
    } cases[] = {
        {"one wide: one column, all bottom-right", 1, 0, 1, 4, {".w...", ".w...", ".w...", ".w..."}},
        {"one high: one row, the first pixel top-left", 0, 2, 4, 1, {".....", ".....", "gwww.", "....."}},
        {"one pixel", 3, 1, 1, 1, {".....", "...w.", ".....", "....."}},
        {"two by two", 3, 2, 2, 2, {".....", ".....", "...gw", "...gw"}},
        {"the whole bitmap", 0, 0, 5, 4, {"ggggw", "g...w", "g...w", "gwwww"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host::StandInWindow window({.width = 5, .height = 4});
        prepare(window, c.x, c.y);
        EXPECT_EQ(0, call("gdbox", window.record(), c.w, c.h, 0));
        EXPECT_EQ(c.expected, pixel_map::picture_of(pixels_of(window), colours));
    }
}

TEST(Gdbox, WidthFiveBitmapKeepsItsPaddingByte) {
    host::StandInWindow window({.width = 5, .height = 6});
    prepare(window, 0, 1);
    const host::PixelView pixels = pixels_of(window);
    ASSERT_EQ(16, pixels.stride()) << "15 bytes of pixels and one of padding a row";
    // Set after prepare, which fills the bitmap. Byte 15 of each 16-byte row follows the fifth
    // pixel, which occupies bytes 12 to 14.
    for (int row = 0; row < 6; ++row) pixels.bytes()[row * 16 + 15] = 0x77;
    // The frame is as wide as the bitmap, so its right column ends directly before the padding.
    // Writing four bytes for a three-byte pixel there would overwrite the 0x77.
    EXPECT_EQ(0, call("gdbox", window.record(), 5, 4, 2));
    EXPECT_EQ(Picture({".....", "ccccc", "c...c", "c...c", "ccccc", "....."}), pixel_map::picture_of(pixels, colours));
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(0x77, pixels.bytes()[row * 16 + 15]) << "padding of stored row " << row;
    }
}

TEST(Gdbox, DrawingThatGdiStillHoldsLandsBeforeTheFrame) {
    host::StandInWindow window({.width = 5, .height = 4});
    prepare(window, 1, 0);
    // The white fill waits until the plugin calls GdiFlush. If gdbox wrote its pixels without
    // flushing, the fill would run at finish() and leave the picture white throughout.
    HeldDrawing held([&] { PatBlt(window.bitmap_dc(), 0, 0, 5, 4, WHITENESS); });
    EXPECT_EQ(0, call("gdbox", window.record(), 3, 3, 2));
    // Does nothing when the plugin's flush has already run the drawing, because finish() empties
    // the stored function as it runs it.
    held.finish();
    EXPECT_EQ(Picture({"wcccw", "wcwcw", "wcccw", "wwwww"}), pixel_map::picture_of(pixels_of(window), colours))
        << "the frame over the white fill that was drawn before it";
}

TEST(Gdbox, RejectedCallsWriteAndInvalidateNothing) {
    // The bitmap is 6 x 5 and the position (1, 1). In the palette and style cases the frame itself
    // would fit, so the size cannot be the cause of the rejection. The limit concerns the size and
    // not the position: GdboxClipping has frames that reach over the edges and are accepted.
    const struct {
        const char* what;
        bool palette;
        int w, h, style;
    } cases[] = {
        {"palette mode", true, 2, 2, 0}, {"palette mode, plain", true, 1, 1, 2}, {"width 0", false, 0, 2, 0},
        {"height 0", false, 2, 0, 0},    {"negative width", false, -3, 2, 0},    {"wider than the bitmap", false, 7, 2, 0},
        {"higher than the bitmap", false, 2, 6, 0}, {"style -1", false, 2, 2, -1}, {"style 3", false, 2, 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host::StandInWindow window({.width = 6, .height = 5, .palette = c.palette});
        const host::PixelView pixels = pixels_of(window);
        // Raw bytes are filled instead of pixels, so the comparison below also covers the padding
        // and works the same way for the palette bitmap.
        std::fill(pixels.bytes().begin(), pixels.bytes().end(), 0x40);
        window.set_position(1, 1);
        // Clears any update region left from creating the window; otherwise GetUpdateRect could
        // report one that gdbox did not cause.
        ValidateRect(window.hwnd(), nullptr);
        EXPECT_EQ(-1, call("gdbox", window.record(), c.w, c.h, c.style));
        EXPECT_EQ(std::vector<unsigned char>(pixels.bytes().size(), 0x40),
                  std::vector<unsigned char>(pixels.bytes().begin(), pixels.bytes().end()));
        RECT update{};
        EXPECT_FALSE(GetUpdateRect(window.hwnd(), &update, FALSE)) << "not invalidated";
    }
}

TEST(Gdbox, InvalidatesTheWholeClientAreaWithErasing) {
    host::StandInWindow window({.width = 160, .height = 120});
    prepare(window, 10, 10);
    // Starting from an empty update region, the rectangle read below comes from gdbox alone. The
    // frame covers just 5 x 5 pixels, yet the whole client area is expected.
    ValidateRect(window.hwnd(), nullptr);
    EXPECT_EQ(0, call("gdbox", window.record(), 5, 5, 1));
    RECT update{}, client{};
    ASSERT_TRUE(GetUpdateRect(window.hwnd(), &update, FALSE));
    GetClientRect(window.hwnd(), &client);
    EXPECT_TRUE(EqualRect(&client, &update)) << "update " << update.left << "," << update.top << "-" << update.right
                                             << "," << update.bottom;
    // The log has to exist before UpdateWindow, which sends WM_PAINT at once; the erase message
    // arrives during that call. GetUpdateRect was given FALSE above so that it did not erase
    // first.
    host::MessageLog log;
    UpdateWindow(window.hwnd());
    EXPECT_EQ(1, log.count(window.hwnd(), WM_ERASEBKGND)) << "the repaint erases first";
}

TEST(GdboxClipping, NeverTouchesAByteOutsideTheBitmap) {
    // The guard lies on the side that a missing clip would run into. With the bottom row stored
    // first, pixels above the top row or right of its end lie past the bits, and pixels below the
    // bottom row or left of its start lie before them. The INT_MAX and INT_MIN positions make x +
    // w or y + h overflow, or lie far outside; such calls still return 0 and draw nothing.
    const struct {
        const char* what;
        host::GuardedEdge guard;
        int x, y, w, h;
        Picture expected;
    } cases[] = {
        {"top edge", host::GuardedEdge::end, 1, -1, 3, 3, {".g.w", ".gww", "....", "...."}},
        {"right edge", host::GuardedEdge::end, 2, 0, 3, 2, {"..gg", "..gw", "....", "...."}},
        {"bottom edge", host::GuardedEdge::start, 1, 2, 2, 3, {"....", "....", ".gw.", ".gw."}},
        {"left edge", host::GuardedEdge::start, -1, 2, 3, 2, {"....", "....", "gw..", "ww.."}},
        {"top-left corner", host::GuardedEdge::end, -2, -2, 4, 4, {".w..", "ww..", "....", "...."}},
        {"bottom-right corner", host::GuardedEdge::start, 2, 2, 4, 4, {"....", "....", "..gg", "..g."}},
        {"far right", host::GuardedEdge::end, INT_MAX - 1, 0, 3, 3, {"....", "....", "....", "...."}},
        {"far up and left", host::GuardedEdge::start, INT_MIN, INT_MIN, 4, 4, {"....", "....", "....", "...."}},
        {"far down", host::GuardedEdge::start, 0, INT_MAX, 4, 4, {"....", "....", "....", "...."}},
    };
    host::StandInWindow window({.width = 4, .height = 4});
    window.set_colour(window_colour);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Four pixels a row are 12 bytes: no padding lies between the last pixel and the page.
        host::GuardedBitmap bitmap(window, {.width = 4, .height = 4, .guard = c.guard});
        pixel_map::fill(bitmap.pixels(), colours.value('.'));
        bitmap.set_position(c.x, c.y);
        EXPECT_EQ(0, call("gdbox", bitmap.record(), c.w, c.h, 0));
        EXPECT_EQ(c.expected, pixel_map::picture_of(bitmap.pixels(), colours));
    }
}

TEST(GdboxOnScreen, TheFrameShowsAtTheRepaintItAsksFor) {
    host::StandInWindow window({.width = 160, .height = 120});
    prepare(window, 20, 10);
    // Puts the plain background on the screen first, so that the frame seen later must come from
    // the repaint after gdbox.
    window.redraw();
    ASSERT_TRUE(host::bring_to_front(window.hwnd()));
    EXPECT_EQ(0, call("gdbox", window.record(), 30, 20, 2));
    const bool shown = host::pump_until([&] {
        const host::Image client = host::capture_client(window.hwnd());
        // A 30 x 20 frame at (20, 10) ends at 20 + 30 - 1 = 49 and 10 + 20 - 1 = 29. Checking two
        // opposite corners shows that the repaint covered the frame's full extent.
        return client.at(20, 10) == window_colour && client.at(49, 29) == window_colour;
    });
    EXPECT_TRUE(shown) << "the frame's corners on screen after the window repainted itself";
    const host::Image client = host::capture_client(window.hwnd());
    EXPECT_EQ(colours.value('.'), client.at(35, 20)) << "the inside is left as it was";
}

}  // namespace
