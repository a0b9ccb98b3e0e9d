// Figures drawn with GDI into the window's bitmap, read back from the bitmap's device context,
// which the window copies to the screen; GDI objects counted through the plugin's imports.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "host/host_variable.h"
#include "host/host_window.h"
#include "host/import_patch.h"
#include "host/messages.h"
#include "host/plugin.h"
#include "tests/both_runtimes.h"

namespace {

using host::call;

// The three colours differ from one another, so a single pixel tells whether it was left alone,
// drawn in the window's colour or filled in the colour passed with the command.
constexpr COLORREF white = RGB(255, 255, 255);
constexpr COLORREF window_colour = RGB(200, 0, 0);
constexpr COLORREF command_colour = RGB(40, 50, 60);
// The commands that take their corners and pen from the last gfinit and return 0 or 3. gfpaint is
// kept out of this list because it takes a start point instead and returns -1 even when it fills,
// so the tests call it separately.
const char* const figure_commands[] = {"gfbox", "gfcircle", "gfrndbox", "gfline"};

// The settings variable: left, top, right, bottom, pen style, pen width, corner width, height.
int gfinit(std::initializer_list<std::int32_t> elements, int fill_type, int hatch_style = 0) {
    // The variable is gone when this helper returns, while the drawing commands come later and are
    // given only the window. The tests therefore rely on the plugin keeping its own copy of the
    // settings from one call to the next.
    auto variable = host::GuardedVariable::integers(elements);
    return call("gfinit", variable.record(), fill_type, hatch_style);
}

// Gives each test a fresh 160 by 120 window, but not a fresh plugin: settings from gfinit outlive
// a test, so a test has to call gfinit before it draws. Tests that draw several cases whiten the
// bitmap before each one, because the pixel checks expect white wherever nothing was drawn.
class Figures : public ::testing::Test {
protected:
    void SetUp() override {
        window_.set_colour(window_colour);
        RECT client;
        GetClientRect(window_.hwnd(), &client);
        // The client area cases take 160 and 120 as the last accepted right and bottom, and the
        // pixel loops run over the same size. A fatal failure here keeps the test body from
        // running with another size.
        ASSERT_EQ(160, client.right) << "client area as wide as the bitmap";
        ASSERT_EQ(120, client.bottom);
    }

    COLORREF at(int x, int y) const { return window_.bitmap_pixel(x, y); }
    // Row by row from the top, so pixel (x, y) is element y * 160 + x of 19200. Two snapshots, or
    // a snapshot and a vector of one colour, can be compared directly.
    std::vector<COLORREF> all_pixels() const {
        std::vector<COLORREF> pixels;
        for (int y = 0; y < 120; ++y) {
            for (int x = 0; x < 160; ++x) pixels.push_back(at(x, y));
        }
        return pixels;
    }
    // The 1-pixel outline of the rectangle (20, 20)-(60, 50) in the window's colour, with the
    // inside checked by inside(x, y).
    void expect_outline_and(const std::function<void(int x, int y)>& inside) const {
        // GDI leaves the right and bottom coordinates out of a rectangle, so corners (20, 20)-(60,
        // 50) colour columns 20 to 59 and rows 20 to 49. The corner pixels are checked too, which
        // means this helper fits square corners but not rounded ones.
        for (int x = 20; x < 60; ++x) {
            EXPECT_EQ(window_colour, at(x, 20)) << "top edge at x " << x;
            EXPECT_EQ(window_colour, at(x, 49)) << "bottom edge at x " << x;
        }
        for (int y = 20; y < 50; ++y) {
            EXPECT_EQ(window_colour, at(20, y)) << "left edge at y " << y;
            EXPECT_EQ(window_colour, at(59, y)) << "right edge at y " << y;
        }
        // Passes the 38 by 28 pixels within the outline, x 21 to 58 and y 21 to 48. The callback
        // makes its own expectations, so one that looks at a single pixel leaves the others
        // unchecked.
        for (int y = 21; y < 49; ++y) {
            for (int x = 21; x < 59; ++x) inside(x, y);
        }
        EXPECT_EQ(white, at(60, 50)) << "right and bottom are outside the rectangle";
        EXPECT_EQ(white, at(19, 19));
    }

    host::StandInWindow window_{{.width = 160, .height = 120}};
};

TEST_F(Figures, GfinitRetagsTheVariableAndTakesOutOfRangeChoicesAsZero) {
    // Fill types 7, 5 and -1 lie outside 0 to 4 and must leave the inside white, as type 0 does.
    // The last two cases pair a valid fill type 1 with a bad hatch style, which must not disturb
    // the solid fill.
    const struct {
        int fill_type, hatch_style;
        COLORREF inside;  // at a pixel that the hatch of style 0 leaves out as well
    } cases[] = {{7, -1, white}, {5, 0, white}, {-1, 2, white}, {1, 6, window_colour}, {1, -1, window_colour}};
    for (const auto& [runtime, c] : both_runtimes::each_on_both_runtimes(cases)) {
        SCOPED_TRACE(::testing::Message() << host::runtime_name(runtime) << ", fill type " << c.fill_type
                                          << ", hatch " << c.hatch_style);
        PatBlt(window_.bitmap_dc(), 0, 0, 160, 120, WHITENESS);
        // HSP 2 retags a string; HSP 3 reads only an integer variable.
        auto settings = runtime == host::Runtime::hsp2 ? host::GuardedVariable::string("", 32)
                                                       : host::GuardedVariable::integers(8, 0, runtime);
        // Eight elements of four bytes take 8 * 4 = 32 bytes, the size given to the string
        // variable, so the same copy serves both kinds of variable.
        const std::int32_t elements[] = {20, 20, 60, 50, PS_SOLID, 1, 0, 0};
        std::copy(std::begin(elements), std::end(elements), settings.ints().begin());
        EXPECT_EQ(0, call("gfinit", settings.record(), c.fill_type, c.hatch_style));
        EXPECT_EQ(host::integer_type, settings.type()) << "an integer variable afterwards";
        EXPECT_EQ(0, call("gfbox", window_.record()));
        // Only (40, 35) is compared. The outline is still checked in full by the helper, which
        // shows that the corners and the pen were read correctly from either kind of variable.
        expect_outline_and([&](int x, int y) {
            if (x == 40 && y == 35) {
                EXPECT_EQ(c.inside, at(x, y));
            }
        });
    }
    // A hatch style out of range is the horizontal hatch.
    for (const int hatch : {6, -1}) {
        SCOPED_TRACE(::testing::Message() << "hatch " << hatch);
        PatBlt(window_.bitmap_dc(), 0, 0, 160, 120, WHITENESS);
        ASSERT_EQ(0, gfinit({20, 20, 60, 50, PS_SOLID, 1, 0, 0}, 3, hatch));
        EXPECT_EQ(0, call("gfbox", window_.record()));
        int coloured_rows = 0;
        for (int y = 21; y < 49; ++y) {
            int coloured = 0;
            // Each comparison adds 1 or 0, so a full hatch line across x 21 to 58 counts 38. A
            // vertical or diagonal hatch would give rows with a count in between and fail the next
            // check.
            for (int x = 21; x < 59; ++x) coloured += at(x, y) == window_colour;
            EXPECT_TRUE(coloured == 0 || coloured == 38) << "row " << y << " is a hatch line or a gap: " << coloured;
            coloured_rows += coloured == 38;
        }
        EXPECT_GT(coloured_rows, 1) << "horizontal hatch lines";
    }
}

TEST_F(Figures, ShortVariablesGiveZeroForTheMissingElements) {
    // With four elements the pen style and width become 0, which GDI takes as a solid pen one
    // pixel wide, and the corner size 0 gives square corners. That is why the full outline is
    // expected even from gfrndbox. With no elements the corners are zero as well and nothing may
    // appear.
    const struct {
        std::initializer_list<std::int32_t> elements;
        bool drawn;
    } cases[] = {{{20, 20, 60, 50}, true}, {{20, 20, 60, 50, PS_SOLID, 1}, true}, {{}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.elements.size() << " elements");
        PatBlt(window_.bitmap_dc(), 0, 0, 160, 120, WHITENESS);
        // First a null pen and large round corners, which the short variable must replace.
        ASSERT_EQ(0, gfinit({1, 1, 150, 110, PS_NULL, 1, 40, 40}, 0));
        auto variable = host::GuardedVariable::integers(c.elements);
        EXPECT_EQ(0, call("gfinit", variable.record(), 0, 0));
        EXPECT_EQ(0, call("gfrndbox", window_.record()));
        if (c.drawn) {
            expect_outline_and([&](int x, int y) { EXPECT_EQ(white, at(x, y)) << x << "," << y; });
        } else {
            EXPECT_EQ(std::vector<COLORREF>(160 * 120, white), all_pixels()) << "the empty figure at (0, 0)";
        }
    }
}

TEST_F(Figures, ShapesInTheWindowColourAndTheCommandColour) {
    // One expected pixel. A few chosen points tell the shapes apart: (20, 20) is coloured by a box
    // but lies outside the circle and the rounded corner, while (40, 20) is on the top edge of all
    // three.
    struct Check {
        int x, y;
        COLORREF colour;
    };
    const struct {
        const char* command;
        int fill_type;
        // Passed with the command and visible only with fill type 2; type 1 fills in the window's
        // colour even when 1, 2, 3 is passed. Only the low 8 bits count: 256 + 40 and 512 + 60
        // become 40 and 60, which with green 50 is command_colour.
        int red, green, blue;
        std::vector<Check> checks;
    } cases[] = {
        {"gfbox", 0, 0, 0, 0, {{20, 20, window_colour}, {59, 49, window_colour}, {40, 35, white}, {60, 50, white}}},
        {"gfbox", 1, 1, 2, 3, {{20, 20, window_colour}, {59, 20, window_colour}, {40, 35, window_colour}}},
        {"gfbox", 2, 256 + 40, 50, 512 + 60, {{20, 49, window_colour}, {40, 35, command_colour}, {21, 21, command_colour}}},
        {"gfcircle", 1, 0, 0, 0, {{40, 35, window_colour}, {40, 20, window_colour}, {20, 20, white}, {22, 22, white}}},
        {"gfcircle", 2, 40, 50, 60, {{40, 35, command_colour}, {20, 35, window_colour}, {58, 48, white}}},
        {"gfrndbox", 2, 40, 50, 60, {{40, 35, command_colour}, {40, 20, window_colour}, {20, 35, window_colour},
                                     {20, 20, white}, {59, 49, white}, {21, 21, white}}},
        {"gfrndbox", 0, 0, 0, 0, {{40, 20, window_colour}, {40, 35, white}, {20, 20, white}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.command << ", fill type " << c.fill_type);
        PatBlt(window_.bitmap_dc(), 0, 0, 160, 120, WHITENESS);
        // The corner size of 16 by 16 goes to every command, but only gfrndbox may use it. The
        // gfbox cases confirm this by expecting colour at the corner pixel (20, 20).
        ASSERT_EQ(0, gfinit({20, 20, 60, 50, PS_SOLID, 1, 16, 16}, c.fill_type));
        EXPECT_EQ(0, call(c.command, window_.record(), c.red, c.green, c.blue));
        for (const Check& check : c.checks) {
            EXPECT_EQ(check.colour, at(check.x, check.y)) << "pixel " << check.x << "," << check.y;
        }
    }
}

TEST_F(Figures, HatchFillsAreGdisHatchesAndKeepTheHostsBackground) {
    // What shows between the hatch lines depends on the device context: in opaque mode GDI fills
    // the gaps with the background colour, in transparent mode it leaves what was painted before.
    // Yellow over white and green under transparent make the two outcomes distinguishable.
    struct Background {
        const char* what;
        int mode;
        COLORREF colour;
        COLORREF painted;  // the bitmap before drawing
    };
    const Background backgrounds[] = {{"opaque yellow", OPAQUE, RGB(255, 255, 0), white},
                                      {"transparent over green", TRANSPARENT, white, RGB(0, 160, 0)}};
    // The same hatch drawn by GDI itself into a bitmap of the same size and background.
    host::StandInWindow reference({.width = 160, .height = 120, .visible = false});
    for (const Background& background : backgrounds) {
        for (int style = HS_HORIZONTAL; style <= HS_DIAGCROSS; ++style) {
            for (const int fill_type : {3, 4}) {
                SCOPED_TRACE(::testing::Message() << background.what << ", hatch " << style << ", fill type " << fill_type);
                // Fill type 3 hatches in the window's colour, type 4 in the colour passed with the
                // command.
                const COLORREF hatch_colour = fill_type == 3 ? window_colour : RGB(0, 0, 255);
                // Both bitmaps need the same paint, mode and background colour before each
                // drawing, or the gaps would differ for reasons that have nothing to do with the
                // plugin.
                for (HDC dc : {window_.bitmap_dc(), reference.bitmap_dc()}) {
                    HBRUSH paint = CreateSolidBrush(background.painted);
                    const RECT all{0, 0, 160, 120};
                    FillRect(dc, &all, paint);
                    DeleteObject(paint);
                    SetBkMode(dc, background.mode);
                    SetBkColor(dc, background.colour);
                }
                HBRUSH hatch = CreateHatchBrush(style, hatch_colour);
                // The area within the one-pixel outline that gfbox draws; FillRect leaves out x 59
                // and y 49. GDI aligns a hatch to the device context's brush origin and not to the
                // rectangle, so the lines can be compared pixel by pixel although the two figures
                // are drawn by different calls.
                const RECT inside{21, 21, 59, 49};
                FillRect(reference.bitmap_dc(), &inside, hatch);
                DeleteObject(hatch);

                ASSERT_EQ(0, gfinit({20, 20, 60, 50, PS_SOLID, 1, 0, 0}, fill_type, style));
                // Red 256 and blue 511 are 0 and 255 in their low 8 bits.
                EXPECT_EQ(0, call("gfbox", window_.record(), 256, 0, 511));
                int differences = 0;
                for (int y = 21; y < 49; ++y) {
                    for (int x = 21; x < 59; ++x) differences += at(x, y) != reference.bitmap_pixel(x, y);
                }
                EXPECT_EQ(0, differences) << "pixels inside that differ from GDI's own hatch";
                EXPECT_EQ(background.mode, GetBkMode(window_.bitmap_dc())) << "background mode left as it was";
                EXPECT_EQ(background.colour, GetBkColor(window_.bitmap_dc())) << "background colour left as it was";
            }
        }
    }
}

TEST_F(Figures, ReversedCornersAreDrawnAsGdiDrawsThem) {
    host::StandInWindow reference({.width = 160, .height = 120, .visible = false});
    // Pairs each command with the GDI call it must match. The 16, 16 of RoundRect has to stay
    // equal to the corner size given to gfinit below.
    const struct {
        const char* command;
        std::function<void(HDC, int, int, int, int)> draw;
    } commands[] = {
        {"gfbox", [](HDC dc, int l, int t, int r, int b) { Rectangle(dc, l, t, r, b); }},
        {"gfcircle", [](HDC dc, int l, int t, int r, int b) { Ellipse(dc, l, t, r, b); }},
        {"gfrndbox", [](HDC dc, int l, int t, int r, int b) { RoundRect(dc, l, t, r, b, 16, 16); }},
    };
    // Both directions reversed, then only left and right, then only top and bottom.
    const RECT corners[] = {{60, 50, 20, 20}, {60, 20, 20, 50}, {20, 50, 60, 20}};
    for (const auto& command : commands) {
        for (const RECT& c : corners) {
            SCOPED_TRACE(::testing::Message() << command.command << " " << c.left << "," << c.top << " " << c.right
                                              << "," << c.bottom);
            PatBlt(window_.bitmap_dc(), 0, 0, 160, 120, WHITENESS);
            PatBlt(reference.bitmap_dc(), 0, 0, 160, 120, WHITENESS);
            ASSERT_EQ(0, gfinit({c.left, c.top, c.right, c.bottom, PS_SOLID, 1, 16, 16}, 1));
            EXPECT_EQ(0, call(command.command, window_.record()));

            // Matches the gfinit settings above: a solid pen of width 1, and for fill type 1 a
            // solid brush in the window's colour.
            HPEN pen = CreatePen(PS_SOLID, 1, window_colour);
            HBRUSH brush = CreateSolidBrush(window_colour);
            HGDIOBJ old_pen = SelectObject(reference.bitmap_dc(), pen);
            HGDIOBJ old_brush = SelectObject(reference.bitmap_dc(), brush);
            command.draw(reference.bitmap_dc(), c.left, c.top, c.right, c.bottom);
            // The old objects go back first because GDI does not delete a pen or brush properly
            // while it is selected into a device context.
            SelectObject(reference.bitmap_dc(), old_pen);
            SelectObject(reference.bitmap_dc(), old_brush);
            DeleteObject(pen);
            DeleteObject(brush);

            // Two blank bitmaps would also show no differences, hence the second count. The box
            // covers about 40 * 30 = 1200 pixels and the ellipse about 942, so 800 lies below the
            // smallest of the three figures.
            int differences = 0, coloured = 0;
            for (int y = 0; y < 120; ++y) {
                for (int x = 0; x < 160; ++x) {
                    differences += at(x, y) != reference.bitmap_pixel(x, y);
                    coloured += at(x, y) == window_colour;
                }
            }
            EXPECT_EQ(0, differences) << "pixels that differ from GDI's drawing of the same corners";
            EXPECT_GT(coloured, 800) << "the figure is drawn";
        }
    }
}

TEST_F(Figures, ClientAreaTestAcceptsTheEdgeAndRejectsOnePixelPast) {
    // The limits are 0 for left and top, and 160 and 120 for right and bottom. Because those two
    // are exclusive, 160 is still accepted while 161 gives 3, and a left or top of -1 gives 3 as
    // well.
    const struct {
        RECT corners;
        int expected;
    } cases[] = {
        {{0, 0, 160, 120}, 0},    {{150, 110, 160, 120}, 0}, {{-1, 0, 10, 10}, 3},  {{0, -1, 10, 10}, 3},
        {{0, 0, 161, 10}, 3},     {{0, 0, 10, 121}, 3},      {{-50, -50, 200, 200}, 3},
        {{170, 130, 10, 10}, 0},  // only left, top against the left and top edges, right, bottom against the others
    };
    for (const char* command : figure_commands) {
        for (const auto& c : cases) {
            const RECT& r = c.corners;
            SCOPED_TRACE(::testing::Message() << command << " " << r.left << "," << r.top << " " << r.right << ","
                                              << r.bottom);
            PatBlt(window_.bitmap_dc(), 0, 0, 160, 120, WHITENESS);
            ASSERT_EQ(0, gfinit({r.left, r.top, r.right, r.bottom, PS_SOLID, 1, 8, 8}, 1));
            // Empties the update region, so that whatever GetUpdateRect finds after the command
            // was invalidated by the command itself.
            ValidateRect(window_.hwnd(), nullptr);
            EXPECT_EQ(c.expected, call(command, window_.record(), 1, 2, 3));
            const std::vector<COLORREF> pixels = all_pixels();
            const auto drawn = std::count(pixels.begin(), pixels.end(), window_colour);
            RECT update{};
            if (c.expected == 0) {
                EXPECT_GT(drawn, 0) << "drawn";
                EXPECT_TRUE(GetUpdateRect(window_.hwnd(), &update, FALSE)) << "invalidated";
            } else {
                EXPECT_EQ(0, drawn) << "nothing drawn";
                EXPECT_FALSE(GetUpdateRect(window_.hwnd(), &update, FALSE)) << "not invalidated";
            }
        }
    }
}

// The fill type 2 and the blue passed with the command must have no effect on a line, which is
// expected in the window's colour. As with LineTo, the end point is left out: a line from (10, 10)
// to (20, 10) colours x 10 to 19.
TEST_F(Figures, GflineDrawsUpToTheEndPointWithThePenOfTheSettings) {
    const struct {
        const char* what;
        int style, width;
        int x2, y2;
        // For the wide pen only column 15 is listed, well away from the ends, where the shape of
        // the line's caps would matter. A width of 3 around y 10 covers rows 9 to 11.
        std::vector<POINT> coloured, untouched;
    } cases[] = {
        {"solid, one wide", PS_SOLID, 1, 20, 10,
         {{10, 10}, {11, 10}, {15, 10}, {19, 10}},
         {{9, 10}, {20, 10}, {15, 9}, {15, 11}}},
        {"downwards", PS_SOLID, 1, 10, 20, {{10, 10}, {10, 19}}, {{10, 20}, {10, 9}, {11, 15}}},
        {"null pen", PS_NULL, 1, 20, 10, {}, {{10, 10}, {15, 10}, {19, 10}}},
        {"three wide", PS_SOLID, 3, 20, 10, {{15, 9}, {15, 10}, {15, 11}}, {{15, 8}, {15, 12}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PatBlt(window_.bitmap_dc(), 0, 0, 160, 120, WHITENESS);
        // An arbitrary position that is neither end of a line, so a command that wrote to the
        // host's own fields would be noticed. The device context's position is separate and must
        // move to the end point, even with the null pen.
        window_.set_position(33, 44);
        ASSERT_EQ(0, gfinit({10, 10, c.x2, c.y2, c.style, c.width, 0, 0}, 2));
        EXPECT_EQ(0, call("gfline", window_.record(), 0, 0, 255));
        for (const POINT& p : c.coloured) EXPECT_EQ(window_colour, at(p.x, p.y)) << "pixel " << p.x << "," << p.y;
        for (const POINT& p : c.untouched) EXPECT_EQ(white, at(p.x, p.y)) << "pixel " << p.x << "," << p.y;
        POINT position{};
        GetCurrentPositionEx(window_.bitmap_dc(), &position);
        EXPECT_EQ(c.x2, position.x) << "the device context's position is left at the end point";
        EXPECT_EQ(c.y2, position.y);
        EXPECT_EQ(33, window_.fields().position_x) << "the host's position is not touched";
        EXPECT_EQ(44, window_.fields().position_y);
    }
}

TEST_F(Figures, GfpaintFillsTheAreaOfTheStartColourInTheKeyColour) {
    constexpr COLORREF black = RGB(0, 0, 0);
    const struct {
        const char* what;
        int x, y;
        int red, green, blue;
        // Expected colours of the three areas after the fill; just the one containing the start
        // point changes. In the last two cases the start point is off the bitmap, so all three
        // keep their colours.
        COLORREF inside, border, outside;
    } cases[] = {
        {"inside the outline", 40, 35, 0, 255, 0, RGB(0, 255, 0), black, white},
        {"on the outline", 20, 20, 10, 20, 30, white, RGB(10, 20, 30), white},
        {"outside the outline", 5, 5, 255, 0, 0, white, black, RGB(255, 0, 0)},
        {"left of the bitmap", -5, 5, 0, 255, 0, white, black, white},
        {"below the bitmap", 10, 125, 0, 255, 0, white, black, white},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PatBlt(window_.bitmap_dc(), 0, 0, 160, 120, WHITENESS);
        // The hollow brush leaves the inside white like the outside, so only the black outline
        // separates the two areas. Stock objects need no DeleteObject.
        HGDIOBJ old_brush = SelectObject(window_.bitmap_dc(), GetStockObject(NULL_BRUSH));
        HGDIOBJ old_pen = SelectObject(window_.bitmap_dc(), GetStockObject(BLACK_PEN));
        Rectangle(window_.bitmap_dc(), 20, 20, 60, 50);
        SelectObject(window_.bitmap_dc(), old_brush);
        SelectObject(window_.bitmap_dc(), old_pen);
        // gfpaint takes no colour of its own here, so the key colour has to be set first.
        ASSERT_EQ(0, call("xgrfcol", window_.record(), c.red, c.green, c.blue));
        // The start pixel's own colour is the border of the first fill: GDI refuses it, the
        // fill of the area of that colour follows, and the result tells so.
        EXPECT_EQ(-1, call("gfpaint", window_.record(), c.x, c.y));
        EXPECT_EQ(c.inside, at(40, 35));
        // Opposite corners of the inside, to show that the fill reached the whole area and not
        // just the surroundings of the start point.
        EXPECT_EQ(c.inside, at(21, 21));
        EXPECT_EQ(c.inside, at(58, 48));
        EXPECT_EQ(c.border, at(20, 20));
        EXPECT_EQ(c.border, at(59, 49));
        EXPECT_EQ(c.outside, at(10, 10));
        EXPECT_EQ(c.outside, at(159, 119));
    }
}

TEST_F(Figures, EveryDrawingInvalidatesTheWholeClientAreaWithErasing) {
    ASSERT_EQ(0, gfinit({20, 20, 60, 50, PS_SOLID, 1, 8, 8}, 1));
    std::vector<std::string> commands(std::begin(figure_commands), std::end(figure_commands));
    commands.push_back("gfpaint");
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        ValidateRect(window_.hwnd(), nullptr);
        // The figures return 0 and gfpaint returns -1, so the common check is only that none
        // reports 3. For gfpaint, 30, 30 is the start point; for the figures the same numbers are
        // colour arguments.
        EXPECT_NE(3, call(command, window_.record(), 30, 30));
        RECT update{}, client{};
        // FALSE matters: with TRUE, GetUpdateRect would itself have the background erased, and the
        // WM_ERASEBKGND counted below would no longer come from the repaint.
        ASSERT_TRUE(GetUpdateRect(window_.hwnd(), &update, FALSE));
        GetClientRect(window_.hwnd(), &client);
        EXPECT_TRUE(EqualRect(&client, &update)) << "the whole client area";
        // The log has to exist before UpdateWindow, which sends WM_PAINT at once instead of
        // leaving it in the queue.
        host::MessageLog log;
        UpdateWindow(window_.hwnd());
        EXPECT_EQ(1, log.count(window_.hwnd(), WM_ERASEBKGND)) << "the repaint erases first";
    }
}

// Pens and brushes the plugin creates through its gdi32 imports, and those it deletes.
class GdiObjectCount {
public:
    // The patches are in place before count is set, and the replacement functions use count
    // without testing it. No plugin command may therefore run during construction or destruction,
    // and only one instance may exist at a time.
    GdiObjectCount()
        : pen_("gdi32.dll", "CreatePen", reinterpret_cast<const void*>(create_pen)),
          solid_("gdi32.dll", "CreateSolidBrush", reinterpret_cast<const void*>(create_solid_brush)),
          hatch_("gdi32.dll", "CreateHatchBrush", reinterpret_cast<const void*>(create_hatch_brush)),
          delete_("gdi32.dll", "DeleteObject", reinterpret_cast<const void*>(delete_object)) {
        count = this;
    }
    ~GdiObjectCount() { count = nullptr; }

    // With one import unpatched the totals would be wrong without any other sign, so the test
    // asserts this before it draws.
    bool active() const { return pen_.active() && solid_.active() && hatch_.active() && delete_.active(); }

    int created = 0;
    int deleted = 0;
    // Deletions of a handle that is not in alive at that moment, such as a stock object, one of
    // the host's, or one already deleted.
    int deleted_not_created = 0;
    // Handles created and not yet deleted. Removing a handle on deletion also keeps the count
    // right when GDI hands out the same value again for a later object.
    std::set<HGDIOBJ> alive;

private:
    static void note_created(HGDIOBJ object) {
        ++count->created;
        count->alive.insert(object);
    }
    // The replacements need the exact signature and calling convention of the GDI functions, since
    // the plugin calls them through its import table as if they were the real ones. They pass the
    // call on, so drawing works as usual while it is counted.
    static HPEN WINAPI create_pen(int style, int width, COLORREF colour) {
        HPEN pen = reinterpret_cast<decltype(&CreatePen)>(count->pen_.original())(style, width, colour);
        note_created(pen);
        return pen;
    }
    static HBRUSH WINAPI create_solid_brush(COLORREF colour) {
        HBRUSH brush = reinterpret_cast<decltype(&CreateSolidBrush)>(count->solid_.original())(colour);
        note_created(brush);
        return brush;
    }
    static HBRUSH WINAPI create_hatch_brush(int style, COLORREF colour) {
        HBRUSH brush = reinterpret_cast<decltype(&CreateHatchBrush)>(count->hatch_.original())(style, colour);
        note_created(brush);
        return brush;
    }
    static BOOL WINAPI delete_object(HGDIOBJ object) {
        ++count->deleted;
        if (count->alive.erase(object) == 0) ++count->deleted_not_created;
        return reinterpret_cast<decltype(&DeleteObject)>(count->delete_.original())(object);
    }

    // The replacements are plain functions without an object, so they find the counters through
    // this pointer.
    static inline GdiObjectCount* count = nullptr;
    host::PluginImportPatch pen_, solid_, hatch_, delete_;
};

TEST_F(Figures, NoGdiObjectIsLeftBehindOrLeftSelected) {
    HDC dc = window_.bitmap_dc();
    // Compared by handle at the end, which shows that the commands put back whatever was selected
    // when they were called.
    const HGDIOBJ host_pen = GetCurrentObject(dc, OBJ_PEN);
    const HGDIOBJ host_brush = GetCurrentObject(dc, OBJ_BRUSH);
    GdiObjectCount count;
    ASSERT_TRUE(count.active());
    for (int round = 0; round < 40; ++round) {
        for (int fill_type = 0; fill_type <= 4; ++fill_type) {
            // The remainders run through pen styles 0 to 6, widths 1 to 3 and hatch styles 0 to 5,
            // so 40 rounds meet each value several times, and each round goes through the five
            // fill types.
            ASSERT_EQ(0, gfinit({20, 20, 60, 50, round % 7, 1 + round % 3, 8, 8}, fill_type, round % 6));
            for (const char* command : figure_commands) EXPECT_EQ(0, call(command, window_.record(), 1, 2, 3));
            call("gfpaint", window_.record(), 40, 35);
        }
    }
    // 800 pens, 480 brushes and 200 flood fill brushes make 1480. The brush term has 4 fill types
    // because type 0 creates none, and 3 commands because gfline fills nothing.
    EXPECT_EQ(40 * 5 * 4 + 40 * 4 * 3 + 40 * 5, count.created)
        << "a pen for each figure, a brush for each filled one, one for each flood fill";
    EXPECT_EQ(count.created, count.deleted);
    EXPECT_TRUE(count.alive.empty()) << count.alive.size() << " objects not deleted";
    EXPECT_EQ(0, count.deleted_not_created) << "only its own objects deleted (not the stock hollow brush)";
    EXPECT_EQ(host_pen, GetCurrentObject(dc, OBJ_PEN)) << "the host's pen selected again";
    EXPECT_EQ(host_brush, GetCurrentObject(dc, OBJ_BRUSH)) << "the host's brush selected again";

    // A left of -1 fails the client area test. The check must come before the pen and brush are
    // made, or the count would rise.
    ASSERT_EQ(0, gfinit({-1, 20, 60, 50, PS_SOLID, 1, 8, 8}, 2));
    const int created = count.created;
    for (const char* command : figure_commands) EXPECT_EQ(3, call(command, window_.record(), 1, 2, 3));
    EXPECT_EQ(created, count.created) << "a figure outside the client area creates nothing";
}

TEST(FiguresAtLoad, TheEmptyFigureAndABlackFill) {
    // Any earlier gfinit or xgrfcol in the same process would replace the values this test is
    // about.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() > 1) {
        GTEST_SKIP() << "needs the plugin's state as loaded: run this test alone (ctest does)";
    }
    host::StandInWindow window({.width = 160, .height = 120});
    window.set_colour(window_colour);
    host::StandInWindow reference({.width = 160, .height = 120, .visible = false});
    // Stands for settings that are all zero: pen style 0 is PS_SOLID, and GDI draws a pen of width
    // 0 one pixel wide. The hollow brush below corresponds to fill type 0.
    HPEN pen = CreatePen(PS_SOLID, 0, window_colour);
    HGDIOBJ old_pen = SelectObject(reference.bitmap_dc(), pen);
    HGDIOBJ old_brush = SelectObject(reference.bitmap_dc(), GetStockObject(NULL_BRUSH));
    // The four figures are drawn on top of one another, as the loop over figure_commands does in
    // the window, and compared once at the end. The order makes no difference because they share
    // one pen and have no filling.
    Rectangle(reference.bitmap_dc(), 0, 0, 0, 0);
    Ellipse(reference.bitmap_dc(), 0, 0, 0, 0);
    RoundRect(reference.bitmap_dc(), 0, 0, 0, 0, 0, 0);
    MoveToEx(reference.bitmap_dc(), 0, 0, nullptr);
    LineTo(reference.bitmap_dc(), 0, 0);
    SelectObject(reference.bitmap_dc(), old_pen);
    SelectObject(reference.bitmap_dc(), old_brush);
    DeleteObject(pen);

    for (const char* command : figure_commands) EXPECT_EQ(0, call(command, window.record(), 1, 2, 3)) << command;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(reference.bitmap_pixel(x, y), window.bitmap_pixel(x, y)) << "as GDI draws (0, 0)-(0, 0) at " << x << "," << y;
        }
    }
    EXPECT_EQ(white, window.bitmap_pixel(1, 1));

    // The bitmap is still white around (80, 60), so the fill spreads to the far corner (159, 119).
    // The result is -1 as for other fills.
    EXPECT_EQ(-1, call("gfpaint", window.record(), 80, 60));
    EXPECT_EQ(RGB(0, 0, 0), window.bitmap_pixel(80, 60)) << "black before any key colour";
    EXPECT_EQ(RGB(0, 0, 0), window.bitmap_pixel(159, 119));
}

}  // namespace
