// Colour-keyed block copy between window bitmaps, read back from the bitmaps' bits and through
// GDI, on the windows' real DIB sections and on bits that lie against an inaccessible page; and
// each kind of the copy's loops (plain, SSE2/SSSE3, AVX2) run on its own against the plain ones.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "graphics/keyed_copy.h"
#include "host/guarded_buffer.h"
#include "host/host_window.h"
#include "host/plugin.h"
#include "tests/graphics/held_drawing.h"
#include "tests/graphics/pixel_map.h"

namespace {

using host::call;
using pixel_map::Legend;
using pixel_map::Picture;

// 'K' is the key colour of every test, '.' the destination's background.
constexpr COLORREF key = RGB(255, 0, 255);
// The palette counterpart of the key colour. It is the value of 'K' in the index legend and the
// first component that set_key passes in palette mode, so the three have to change together. In
// the grey legend the same index shows as RGB(7, 7, 7).
constexpr std::uint32_t key_index = 7;

// 'F', 'G' and 'H' each differ from the key by 1 in a single component, so a comparison that skips
// a byte would leave them out of a copy. 'D' and 'E' mirror each other, RGB(1, 2, 3) against
// RGB(3, 2, 1), so swapped red and blue would show as the wrong letter.
const Legend colours({{'.', RGB(64, 64, 64)}, {'K', key},          {'A', RGB(200, 10, 10)}, {'B', RGB(10, 200, 10)},
                      {'C', RGB(10, 10, 200)}, {'D', RGB(1, 2, 3)},  {'E', RGB(3, 2, 1)},     {'F', RGB(255, 0, 254)},
                      {'G', RGB(254, 0, 255)}, {'H', RGB(255, 1, 255)}, {'I', RGB(90, 90, 90)}, {'J', RGB(0, 0, 0)},
                      {'L', RGB(255, 255, 255)}, {'M', RGB(120, 0, 60)}, {'N', RGB(5, 250, 5)}, {'O', RGB(77, 77, 0)},
                      {'P', RGB(0, 77, 77)},  {'Q', RGB(17, 34, 51)}});
// 'F' and 'G' are the indices on either side of the key, 6 and 8. 'L', 'M' and 'N' have the top
// bit of the byte set, which covers values that are negative when a byte is taken as signed.
const Legend indices({{'.', 64}, {'K', key_index}, {'A', 1},  {'B', 2},  {'C', 3},   {'D', 4},  {'E', 5},
                      {'F', 6},  {'G', 8},         {'H', 9},  {'I', 10}, {'J', 0},   {'L', 255}, {'M', 128},
                      {'N', 129}, {'O', 200},      {'P', 201}, {'Q', 17}});
// The stand-in host's palette is grey: index i shows as RGB(i, i, i).
const Legend greys({{'.', RGB(64, 64, 64)}, {'K', RGB(7, 7, 7)}, {'A', RGB(1, 1, 1)},   {'B', RGB(2, 2, 2)},
                    {'C', RGB(3, 3, 3)},    {'D', RGB(4, 4, 4)}, {'E', RGB(5, 5, 5)},   {'F', RGB(6, 6, 6)},
                    {'G', RGB(8, 8, 8)},    {'H', RGB(9, 9, 9)}, {'I', RGB(10, 10, 10)}, {'J', RGB(0, 0, 0)},
                    {'L', RGB(255, 255, 255)}, {'M', RGB(128, 128, 128)}, {'N', RGB(129, 129, 129)}});

// Gives the legend for values written to or read from the pixel bits themselves. Colours that pass
// through GDI in palette mode need the grey legend instead, because GDI deals in the palette's
// colours and not in its indices.
const Legend& legend_of(bool palette) { return palette ? indices : colours; }

// Besides the key this chooses the source window, which xgrfset does not take as an argument. The
// command's result is handed back so that the caller can check it.
int set_key(host::Param source_record, bool palette) {
    // In palette mode only the first component counts: green and blue are indices that the
    // source holds, and they are copied.
    return palette ? call("xgrfcol", source_record, key_index, 8, 9) : call("xgrfcol", source_record, 255, 0, 255);
}

void set_position(host::StandInWindow& window, int x, int y) { window.set_position(x, y); }
void set_position(host::GuardedBitmap& bitmap, int x, int y) { bitmap.set_position(x, y); }

// Copies a w x h block from (sx, sy) of the source to (dx, dy) of the destination.
template <typename Source, typename Destination>
int copy_block(Source& source, bool palette, int sx, int sy, Destination& destination, int dx, int dy, int w, int h) {
    // The key, the source corner and the destination position are all settings that must be in
    // place before xgrfset runs. EXPECT is used because the ASSERT macros return without a value
    // and so cannot stand in a function that returns int.
    EXPECT_EQ(0, set_key(source.record(), palette));
    EXPECT_EQ(0, call("xgrfpos", sx, sy));
    set_position(destination, dx, dy);
    // The result is returned unchecked, since callers expect different values: 0 for a copy or an
    // empty block, 3 for a negative size.
    return call("xgrfset", destination.record(), w, h);
}

// A view is laid over a window record, so the same type also serves for a record whose pixel_bits
// has been pointed at a vector. The tests that work out an expected result in memory rely on that.
host::PixelView pixels_of(host::StandInWindow& window) { return host::PixelView(window.fields()); }

// Tests the state before any xgrfcol call in the process. The commands keep their settings from
// one call to the next, so this cannot be set up again once another test has chosen a source.
TEST(ColourKeyAtLoad, XgrfsetIsRejectedBeforeAnySourceIsSet) {
    // The count covers the tests selected by the filter. With more than one selected, an earlier
    // one may already have named a source, and the expected -1 would no longer hold, so the test
    // skips itself instead of failing.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() > 1) {
        GTEST_SKIP() << "needs the plugin's state as loaded: run this test alone (ctest does)";
    }
    host::StandInWindow window({.width = 8, .height = 4});
    pixel_map::fill(pixels_of(window), colours.value('A'));
    // Once a source is set and the modes match, these sizes give three different results: 0 with a
    // copy for 2 x 2, 0 without one for 0 x 0, and 3 for -1 x 2. Getting -1 for all three shows
    // that the lack of a source is noticed before the size is looked at.
    const struct {
        int w, h;
    } cases[] = {{2, 2}, {0, 0}, {-1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
        EXPECT_EQ(-1, call("xgrfset", window.record(), c.w, c.h)) << "no source window yet, whatever the size";
    }
    EXPECT_EQ(Picture({"AAAAAAAA", "AAAAAAAA", "AAAAAAAA", "AAAAAAAA"}), pixel_map::picture_of(pixels_of(window), colours));
}

// Each case fills a whole source row with one pixel value, so the row must arrive complete or not
// at all. Both the vector part of a run and the pixels left over after it have to agree on the
// key.
TEST(Xgrfset, LeavesOutExactlyThePixelsOfTheKeyColour) {
    const struct {
        int red, green, blue;                   // the key, as xgrfcol takes it
        // The stored order is the reverse of the order xgrfcol takes. The key 1, 2, 3 therefore
        // matches the bytes {3, 2, 1} and leaves them out, while the bytes {1, 2, 3} are another
        // colour and are copied.
        unsigned char bytes[3];                 // a source pixel as stored: blue, green, red
        bool copied;
    } cases[] = {
        {255, 0, 255, {255, 0, 255}, false}, {255, 0, 255, {254, 0, 255}, true}, {255, 0, 255, {255, 1, 255}, true},
        {255, 0, 255, {255, 0, 254}, true},  {1, 2, 3, {3, 2, 1}, false},        {1, 2, 3, {1, 2, 3}, true},
        {0, 0, 0, {0, 0, 0}, false},         {0, 0, 0, {0, 0, 1}, true},
    };
    // 20 pixels a row, so that a run is more than one block of 16.
    host::StandInWindow source({.width = 20, .height = 3});
    host::StandInWindow destination({.width = 20, .height = 3});
    const host::PixelView from = pixels_of(source);
    const host::PixelView to = pixels_of(destination);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "key " << c.red << "," << c.green << "," << c.blue << " bytes "
                                          << int{c.bytes[0]} << "," << int{c.bytes[1]} << "," << int{c.bytes[2]});
        // The bytes are written raw, not through a colour helper, so the stored order is fixed by
        // the test itself. Row 1 is the middle of three, which leaves a row on either side to show
        // a copy that strays.
        for (int x = 0; x < 20; ++x) std::copy_n(c.bytes, 3, from.at(x, 1));
        // The destination is refilled for each case. Otherwise pixels copied by an earlier case
        // could pass for pixels of this one.
        pixel_map::fill(to, colours.value('.'));
        ASSERT_EQ(0, call("xgrfcol", source.record(), c.red, c.green, c.blue));
        ASSERT_EQ(0, call("xgrfpos", 0, 1));
        destination.set_position(0, 1);
        EXPECT_EQ(0, call("xgrfset", destination.record(), 20, 1));
        // RGB takes red first, so the stored bytes are handed over backwards: {255, 0, 254}
        // becomes RGB(254, 0, 255). A row of key pixels must leave the background as it was.
        const COLORREF expected = c.copied ? RGB(c.bytes[2], c.bytes[1], c.bytes[0]) : colours.value('.');
        for (int x = 0; x < 20; ++x) {
            EXPECT_EQ(expected, to.colour(x, 1)) << "pixel " << x << (c.copied ? " copied" : " left out");
            EXPECT_EQ(colours.value('.'), to.colour(x, 0)) << "the row above is not part of the block";
            EXPECT_EQ(colours.value('.'), to.colour(x, 2)) << "the row below is not part of the block";
        }
    }
}

// The key is given as 7, 8, 9 while the source holds all three indices. Pixels of 8 and 9 must be
// copied, which fails if the second or third component is taken as a further key.
TEST(Xgrfset, PaletteModeKeysOnTheFirstComponentAlone) {
    host::StandInWindow source({.width = 40, .height = 1, .palette = true});
    host::StandInWindow destination({.width = 40, .height = 1, .palette = true});
    const host::PixelView from = pixels_of(source);
    const host::PixelView to = pixels_of(destination);
    // The values repeat every 8 pixels, so the key falls at x = 4, 12, 20, 28 and 36. That puts
    // key pixels at several places along the run, including the pixels after the last full block
    // of 16 or 32.
    for (int x = 0; x < 40; ++x) *from.at(x, 0) = static_cast<unsigned char>(3 + x % 8);  // 3..10: 7, 8 and 9 among them
    // Index 200 lies outside the source's range of 3 to 10, so a pixel that was left out cannot be
    // mistaken for a copied one.
    pixel_map::fill(to, 200);
    EXPECT_EQ(0, call("xgrfcol", source.record(), 7, 8, 9));
    EXPECT_EQ(0, call("xgrfpos", 0, 0));
    destination.set_position(0, 0);
    EXPECT_EQ(0, call("xgrfset", destination.record(), 40, 1));
    for (int x = 0; x < 40; ++x) {
        const int index = 3 + x % 8;
        EXPECT_EQ(index == 7 ? 200 : index, *to.at(x, 0)) << "pixel " << x << " of index " << index;
    }
}

// GDI may batch drawing calls, so bits read directly can be older than what a program has already
// drawn. The copy works on the bits and has to see earlier drawing in both bitmaps.
TEST(Xgrfset, DrawingThatGdiStillHoldsLandsBeforeTheCopy) {
    host::StandInWindow source({.width = 4, .height = 2});
    host::StandInWindow destination({.width = 4, .height = 2});
    // Both bitmaps start as background so that each kind of lateness has its own look. A source
    // read too early gives '.' in place of the sprite, and a destination fill that lands after the
    // copy gives 'I' over the sprite.
    pixel_map::fill(pixels_of(source), colours.value('.'));
    pixel_map::fill(pixels_of(destination), colours.value('.'));
    // The first row shows the order that is wanted: source AKBC over destination IIII gives AIBC,
    // because the key pixel at x = 1 leaves the fill beneath it.
    HeldDrawing held([&] {
        pixel_map::paint(pixels_of(source), {"AKBC", "DEKF"}, colours);
        pixel_map::fill(pixels_of(destination), colours.value('I'));
    });
    EXPECT_EQ(0, copy_block(source, false, 0, 0, destination, 0, 0, 4, 2));
    held.finish();
    EXPECT_EQ(Picture({"AIBC", "DEIF"}), pixel_map::picture_of(pixels_of(destination), colours))
        << "the sprite drawn into the source before the copy, over the destination's fill drawn before it";
}

// Rows of a DIB are padded to a multiple of 4 bytes. In full colour, 5 pixels take 15 bytes and
// are padded to 16, while 8 pixels take 24 with no padding; as indices, 5 bytes are padded to 8. A
// stride taken from the wrong bitmap, or from the width alone, would shift the lower rows.
TEST(Xgrfset, RowStridesOfWidthsFiveAndEight) {
    const struct {
        bool palette;
        int source_width, destination_width;
        int dx, dy;
        // The dot inside the second row of the block is the source's 'K' pixel. It sits off the
        // middle of the picture, so mirrored or upside-down rows would not match.
        Picture expected;
    } cases[] = {
        {false, 5, 8, 2, 1, {"........", "..ABCDE.", "..FG.HI.", "..J.LMN.", "........"}},
        {false, 8, 5, 0, 2, {".....", ".....", "ABCDE", "FG.HI", "J.LMN"}},
        {true, 5, 8, 2, 1, {"........", "..ABCDE.", "..FG.HI.", "..J.LMN.", "........"}},
        {true, 8, 5, 0, 2, {".....", ".....", "ABCDE", "FG.HI", "J.LMN"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.palette ? "palette " : "full colour ") << c.source_width << " -> "
                                          << c.destination_width);
        host::StandInWindow source({.width = c.source_width, .height = 3, .palette = c.palette});
        host::StandInWindow destination({.width = c.destination_width, .height = 5, .palette = c.palette});
        // Laid out and read back through GDI, which knows the bitmaps' layout on its own.
        const Legend& legend = c.palette ? greys : colours;
        // In palette mode the letters are drawn as greys, so the matching index ends up in the
        // bits. The grey legend has no 'O', 'P' or 'Q', so pictures that go through GDI in that
        // mode have to do without them.
        pixel_map::paint_through_gdi(source.bitmap_dc(), {"ABCDE", "FGKHI", "JKLMN"}, legend);
        // This fill writes stored values and so needs legend_of, not the GDI legend. In palette
        // mode it stores index 64, which GDI then reads back as RGB(64, 64, 64), again '.'.
        pixel_map::fill(pixels_of(destination), legend_of(c.palette).value('.'));
        EXPECT_EQ(0, copy_block(source, c.palette, 0, 0, destination, c.dx, c.dy, 5, 3));
        EXPECT_EQ(c.expected, pixel_map::picture_through_gdi(destination.bitmap_dc(), c.destination_width, 5, legend));
    }
}

// A copy between a palette and a full colour window would have to convert between 1 and 3 bytes a
// pixel. The command refuses it with -1 in both directions and leaves the destination as it was.
TEST(Xgrfset, RejectsWindowsOfDifferentModes) {
    host::StandInWindow full_colour({.width = 4, .height = 2});
    host::StandInWindow palette({.width = 4, .height = 2, .palette = true});
    pixel_map::fill(pixels_of(full_colour), colours.value('A'));
    pixel_map::fill(pixels_of(palette), indices.value('B'));
    const struct {
        host::StandInWindow* source;
        host::StandInWindow* destination;
        // The value that the destination was filled with, in its own mode: an index for the
        // palette window, a colour for the other. Each window serves once as source and once as
        // destination, so an unwanted write in the first case would also spoil the second.
        COLORREF untouched;
    } cases[] = {{&full_colour, &palette, indices.value('B')}, {&palette, &full_colour, colours.value('A')}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source == &palette ? "palette into full colour" : "full colour into palette");
        EXPECT_EQ(0, call("xgrfcol", c.source->record(), 1, 2, 3));
        EXPECT_EQ(0, call("xgrfpos", 0, 0));
        EXPECT_EQ(-1, call("xgrfset", c.destination->record(), 2, 2));
        // With matching modes a width of -1 gives 3, so the -1 here can come only from the
        // comparison of modes. A program that tells the two results apart depends on this order.
        EXPECT_EQ(-1, call("xgrfset", c.destination->record(), -1, 2)) << "the modes are compared before the size";
        const host::PixelView to = pixels_of(*c.destination);
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(c.untouched, pixel_map::read(to, x, 0)) << "pixel " << x << " unchanged";
        }
    }
}

// The mode word is a flag and not a value to be compared. Two windows agree when both words are
// zero or both are not.
TEST(Xgrfset, AnyNonZeroModeWordMeansPalette) {
    host::StandInWindow source({.width = 4, .height = 2, .palette = true});
    host::StandInWindow destination({.width = 4, .height = 2, .palette = true});
    // The word is overwritten in the destination alone, so the two records now hold different
    // non-zero values. A direct comparison of the words would reject the pair with -1.
    destination.fields().palette_mode = 2;
    pixel_map::fill(pixels_of(source), indices.value('B'));
    pixel_map::fill(pixels_of(destination), indices.value('A'));
    // The key is index 3 and the source holds nothing but index 2, so the whole block must arrive.
    // A destination that keeps its 1s means that the copy did not run.
    EXPECT_EQ(0, call("xgrfcol", source.record(), indices.value('C'), 0, 0));
    EXPECT_EQ(0, call("xgrfpos", 0, 0));
    EXPECT_EQ(0, call("xgrfset", destination.record(), 4, 2)) << "modes 1 and 2 are both palette mode";
    const host::PixelView to = pixels_of(destination);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(indices.value('B'), pixel_map::read(to, x, 1)) << "pixel " << x << " copied";
}

// A negative size is an error, result 3, while a size with a zero in it succeeds and does nothing.
// The source is full of 'A', none of it the key, so even one copied pixel would show against the
// dots.
TEST(Xgrfset, NegativeSizesAreOutOfRangeAndEmptyBlocksCopyNothing) {
    host::StandInWindow source({.width = 4, .height = 4});
    host::StandInWindow destination({.width = 4, .height = 4});
    pixel_map::fill(pixels_of(source), colours.value('A'));
    const struct {
        int w, h;
        int expected;
    } cases[] = {{-1, 2, 3}, {2, -1, 3}, {-5, -5, 3}, {INT_MIN, 1, 3}, {0, 3, 0}, {3, 0, 0}, {0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
        pixel_map::fill(pixels_of(destination), colours.value('.'));
        EXPECT_EQ(c.expected, copy_block(source, false, 0, 0, destination, 0, 0, c.w, c.h));
        EXPECT_EQ(Picture({"....", "....", "....", "...."}), pixel_map::picture_of(pixels_of(destination), colours))
            << "nothing copied";
    }
}

// When source and destination overlap, each pixel is read after the earlier ones have been
// written, as a simple loop would do it. This is not how memmove behaves: a copy one pixel to the
// right smears the first pixel along the row.
TEST(Xgrfset, OverlappingCopyWithinOneWindowRereadsWhatItWrote) {
    const struct {
        const char* what;
        Picture before;
        int sx, sy, dx, dy, w, h;
        // For two pixels moved one to the right, A is read from 0 and written to 1, then that new
        // A is read from 1 and written to 2, giving AAAD. With a distance of two the first pair
        // repeats instead: ABABABAB. In the diagonal case the second row reads the A just written
        // at (1, 1), which makes the last row ECA.
        Picture after;
    } cases[] = {
        {"two pixels, one to the right", {"ABCDEFGHIJLM"}, 0, 0, 1, 0, 2, 1, {"AAADEFGHIJLM"}},
        {"eight pixels, one to the right", {"ABCDEFGHIJLM"}, 0, 0, 1, 0, 8, 1, {"AAAAAAAAAJLM"}},
        {"six pixels, two to the right", {"ABCDEFGHIJLM"}, 0, 0, 2, 0, 6, 1, {"ABABABABIJLM"}},
        {"key pixels are not written, later ones read on", {"KABCDEFGHIJL"}, 0, 0, 1, 0, 7, 1, {"KAAAAAAAHIJL"}},
        {"one to the left reads ahead of its writes", {"ABCDEFGHIJLM"}, 2, 0, 1, 0, 6, 1, {"ACDEFGHHIJLM"}},
        {"one row down", {"A", "B", "C"}, 0, 0, 0, 1, 1, 2, {"A", "A", "A"}},
        {"one row up", {"A", "B", "C"}, 0, 1, 0, 0, 1, 2, {"B", "C", "C"}},
        {"diagonally down", {"AB.", "CD.", "EF."}, 0, 0, 1, 1, 2, 2, {"AB.", "CAB", "ECA"}},
        {"onto itself", {"AKB", "CDE"}, 0, 0, 0, 0, 3, 2, {"AKB", "CDE"}},
    };
    for (const bool palette : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << (palette ? "palette: " : "full colour: ") << c.what);
            // The window takes its size from the picture, so a picture needs at least one row and
            // rows of equal length. The single-column cases thus also run on bitmaps one pixel
            // wide.
            const int width = static_cast<int>(c.before.rows[0].size());
            const int height = static_cast<int>(c.before.rows.size());
            host::StandInWindow window({.width = width, .height = height, .palette = palette});
            pixel_map::paint(pixels_of(window), c.before, legend_of(palette));
            EXPECT_EQ(0, copy_block(window, palette, c.sx, c.sy, window, c.dx, c.dy, c.w, c.h));
            EXPECT_EQ(c.after, pixel_map::picture_of(pixels_of(window), legend_of(palette)));
        }
    }
}

// The copy goes pixel by pixel in the order rows top to bottom, pixels left to right, reading
// each source pixel before writing it, with every pixel outside either bitmap left out. This
// is that rule written plainly, for blocks and contents where a faster copy could go astray:
// runs of every length around blocks of 16, near-key pixels, overlaps in both directions.
void copy_pixel_by_pixel(const host::PixelView& source, int sx, int sy, const host::PixelView& destination, int dx,
                         int dy, int w, int h, std::uint32_t key_value) {
    // The loop order is part of the rule and not a matter of style. Going from right to left or
    // from bottom to top would change the result of an overlapping copy.
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            // These are plain int sums, so callers must keep the coordinates and sizes small
            // enough not to overflow. The clipping test, which goes up to INT_MAX, uses
            // written-out pictures for that reason.
            const int x = sx + c, y = sy + r, tx = dx + c, ty = dy + r;
            // The source coordinates are not checked for being negative, because xgrfpos refuses
            // such a position and the sums cannot go below it. The destination can lie partly left
            // of or above its bitmap, so it is checked on all four sides.
            if (x >= source.width() || y >= source.height() || tx < 0 || ty < 0 || tx >= destination.width() ||
                ty >= destination.height()) {
                continue;
            }
            // The value is read inside the loop, straight before the write. If both views lie over
            // the same bytes, a pixel written earlier in the block is seen here, which is what
            // gives the smearing of overlapping copies.
            const std::uint32_t value = pixel_map::read(source, x, y);
            if (value != key_value) pixel_map::write(destination, tx, ty, value);
        }
    }
}

// Random blocks are copied twice, once by the rule in memory and once by xgrfset, and the bytes
// are then compared. Shared settings are renewed in each round by copy_block, so a round depends
// on the ones before it just through the generator.
TEST(Xgrfset, LargeBlocksFollowThePixelByPixelRule) {
    // The seed is fixed, so a failing round comes up again in the next run. The trace message
    // gives its numbers; adding or removing a draw from the generator changes the rounds that
    // follow.
    std::mt19937 generator(20240607);
    for (const bool palette : {false, true}) {
        const std::uint32_t key_value = palette ? key_index : key;
        // Half the pixels are the key, a quarter differ from it in one byte, the rest anything.
        const auto random_pixel = [&]() -> std::uint32_t {
            // Kinds 0 and 1 give the key, 2 a near miss and 3 a free value, which may by chance be
            // the key as well. That does no harm, as the expected bytes come from the same
            // contents.
            const unsigned kind = generator() % 4;
            if (kind < 2) return key_value;
            if (palette) return kind == 2 ? key_value + 1 : generator() % 256;
            // The shift is 0, 8 or 16, so the lowest bit of one component flips: the key 0xFF00FF
            // becomes 0xFF00FE, 0xFF01FF or 0xFE00FF. A comparison that drops one of the bytes
            // would take one of these for the key.
            return kind == 2 ? key_value ^ (1u << (8 * (generator() % 3))) : generator() & 0xFFFFFFu;
        };
        // Both widths leave padding in both modes. In full colour 61 pixels take 183 bytes in a
        // row of 184, and 67 take 201 in a row of 204; as indices the rows are 64 and 68 bytes
        // long.
        host::StandInWindow source({.width = 61, .height = 9, .palette = palette, .visible = false});
        host::StandInWindow other({.width = 67, .height = 7, .palette = palette, .visible = false});
        for (int round = 0; round < 60; ++round) {
            const bool same_window = round % 3 == 0;
            const int w = 1 + static_cast<int>(generator() % 60);
            const int h = 1 + static_cast<int>(generator() % 6);
            const int sx = static_cast<int>(generator() % 20);
            const int sy = static_cast<int>(generator() % 4);
            // Within one window the block moves by -3 to 3 columns and -1 to 1 rows, so source and
            // destination overlap closely. Between two windows it starts at columns -5 to 24, and
            // a width of up to 60 then often runs past the right edge as well.
            const int dx = same_window ? sx + static_cast<int>(generator() % 7) - 3 : static_cast<int>(generator() % 30) - 5;
            const int dy = same_window ? sy + static_cast<int>(generator() % 3) - 1 : static_cast<int>(generator() % 8) - 2;
            SCOPED_TRACE(::testing::Message() << (palette ? "palette" : "full colour") << (same_window ? ", one window" : "")
                                              << ": " << w << " x " << h << " from " << sx << "," << sy << " to " << dx
                                              << "," << dy);
            host::StandInWindow& destination = same_window ? source : other;
            // Both windows are filled anew in each round, including the one that takes no part
            // when the copy stays in one window. New contents keep key pixels from being worn away
            // by round after round of copying.
            for (host::StandInWindow* window : {&source, &other}) {
                const host::PixelView pixels = pixels_of(*window);
                for (int y = 0; y < pixels.height(); ++y) {
                    for (int x = 0; x < pixels.width(); ++x) pixel_map::write(pixels, x, y, random_pixel());
                }
            }
            // These spans show the live bits, so they are used again after the copy. The vectors
            // below hold the bytes from before it and must be taken before copy_block runs.
            const std::span<unsigned char> destination_bytes = pixels_of(destination).bytes();
            const std::span<unsigned char> source_bytes = pixels_of(source).bytes();
            std::vector<unsigned char> expected(destination_bytes.begin(), destination_bytes.end());
            std::vector<unsigned char> source_copy(source_bytes.begin(), source_bytes.end());
            // The copied record keeps the width, height and mode, and just its pixel address is
            // changed. The rule can then run on the vector with the same layout as the real
            // bitmap.
            host::WindowRecord expected_record = destination.fields();
            expected_record.pixel_bits = host::address_param(expected.data());
            host::WindowRecord source_record = source.fields();
            // In the one-window rounds both records must point at the same vector. With a separate
            // copy as the source, the rule would read old pixels where the real copy reads those
            // it has just written, and the comparison would fail on overlaps.
            source_record.pixel_bits = host::address_param(same_window ? expected.data() : source_copy.data());
            copy_pixel_by_pixel(host::PixelView(source_record), sx, sy, host::PixelView(expected_record), dx, dy, w, h,
                                key_value);

            EXPECT_EQ(0, copy_block(source, palette, sx, sy, destination, dx, dy, w, h));
            const auto difference = std::mismatch(destination_bytes.begin(), destination_bytes.end(), expected.begin());
            // The comparison goes over the bytes of the view and not over the block alone, so a
            // write beside the block is found too. ASSERT ends the test at the first bad round,
            // before later rounds bury it in output.
            ASSERT_TRUE(difference.first == destination_bytes.end())
                << "first difference at byte " << difference.first - destination_bytes.begin() << ": expected "
                << int{*difference.second} << ", found " << int{*difference.first};
        }
    }
}

TEST(Xgrfset, BlocksAsWideAsBothBitmapsFollowThePixelByPixelRule) {
    // Rows without padding in both bitmaps lie one after another: such a block is copied as one
    // stretch; any padding, a narrower block or another width keeps it row by row.
    const struct {
        bool palette;
        int source_width, destination_width, height;
        // Palette 32 x 6 is a single stretch of 192 bytes, and full colour rows of 4 pixels are 12
        // bytes without padding. Width 33 is padded in both modes, to 36 bytes and from 99 to 100.
        // In the last case the block starts one column to the right, so clipping leaves 31 of its
        // 32 columns and it no longer fills the rows.
        int sx, sy, dx, dy, w, h;
    } cases[] = {
        {true, 32, 32, 6, 0, 0, 0, 0, 32, 6},   {true, 64, 64, 5, 0, 1, 0, 2, 64, 3},
        {true, 33, 33, 4, 0, 0, 0, 0, 33, 4},   {true, 32, 64, 4, 0, 0, 0, 0, 32, 4},
        {true, 32, 32, 4, 1, 0, 0, 0, 31, 4},   {false, 4, 4, 7, 0, 0, 0, 0, 4, 7},
        {false, 32, 32, 5, 0, 0, 0, 1, 32, 4},  {false, 36, 36, 3, 0, 0, 0, 0, 36, 3},
        {false, 33, 33, 4, 0, 0, 0, 0, 33, 4},  {false, 32, 36, 4, 0, 0, 0, 0, 32, 4},
        {false, 32, 32, 4, 0, 0, 1, 0, 32, 4},
    };
    std::mt19937 generator(4242);
    // One small window serves for all the guarded bitmaps here. The size of each bitmap comes from
    // its own options and not from this window.
    host::StandInWindow window({.width = 4, .height = 4});
    for (const auto& c : cases) {
        // A guard at the end catches a stretch that runs on too far, and one at the start catches
        // access before the first byte. A single placement would miss mistakes on the other side.
        for (const host::GuardedEdge edge : {host::GuardedEdge::end, host::GuardedEdge::start}) {
            SCOPED_TRACE(::testing::Message() << (c.palette ? "palette " : "full colour ") << c.source_width << " x "
                                              << c.height << " -> " << c.destination_width << ": " << c.w << " x "
                                              << c.h << " from " << c.sx << "," << c.sy << " to " << c.dx << ","
                                              << c.dy << (edge == host::GuardedEdge::end ? ", guards at the ends"
                                                                                          : ", guards at the starts"));
            host::GuardedBitmap source(window, {.width = c.source_width, .height = c.height, .palette = c.palette,
                                                .guard = edge});
            host::GuardedBitmap destination(window, {.width = c.destination_width, .height = c.height,
                                                     .palette = c.palette, .guard = edge});
            const std::uint32_t key_value = c.palette ? key_index : key;
            for (host::GuardedBitmap* bitmap : {&source, &destination}) {
                const host::PixelView pixels = bitmap->pixels();
                for (int y = 0; y < pixels.height(); ++y) {
                    for (int x = 0; x < pixels.width(); ++x) {
                        const std::uint32_t any = c.palette ? generator() % 256 : generator() & 0xFFFFFFu;
                        // About half the pixels are the key. The other value has already been
                        // drawn by then, so each pixel takes two draws whichever way the choice
                        // falls.
                        pixel_map::write(pixels, x, y, generator() % 2 == 0 ? key_value : any);
                    }
                }
            }
            // A copy of the destination is enough here. Source and destination are separate
            // bitmaps, so the rule can read the real source without seeing its own writes.
            const std::span<unsigned char> destination_bytes = destination.pixels().bytes();
            std::vector<unsigned char> expected(destination_bytes.begin(), destination_bytes.end());
            host::WindowRecord expected_record = destination.fields();
            expected_record.pixel_bits = host::address_param(expected.data());
            copy_pixel_by_pixel(source.pixels(), c.sx, c.sy, host::PixelView(expected_record), c.dx, c.dy, c.w, c.h,
                                key_value);

            EXPECT_EQ(0, copy_block(source, c.palette, c.sx, c.sy, destination, c.dx, c.dy, c.w, c.h));
            const auto difference = std::mismatch(destination_bytes.begin(), destination_bytes.end(), expected.begin());
            EXPECT_TRUE(difference.first == destination_bytes.end())
                << "first difference at byte " << difference.first - destination_bytes.begin() << ": expected "
                << int{*difference.second} << ", found " << int{*difference.first};
        }
    }
}

// Blocks hang over each side of either bitmap, singly and together, and the part inside must still
// land in the right place. The guards face the side under test where they can, so an access beyond
// the bits faults at once.
TEST(XgrfsetClipping, NeverTouchesAByteOutsideEitherBitmap) {
    // Adding a width of 4 to this goes past INT_MAX. An edge worked out as position plus size
    // would wrap to a negative number and could pass for a block inside the bitmap.
    constexpr int far_away = INT_MAX - 1;
    const struct {
        const char* what;
        host::GuardedEdge source_guard, destination_guard;
        int sx, sy, dx, dy, w, h;
        // The source has no key pixel, so a dot here means clipped and not keyed. In the first
        // case with every edge, the destination starts at (-2, -2), so its pixel (0, 0) takes
        // source pixel (2, 2), which is 'L'; two columns later the source runs out. The block from
        // INT_MIN with width INT_MAX ends at column -2, just short of the bitmap.
        Picture expected;
    } cases[] = {
        {"destination top", host::GuardedEdge::start, host::GuardedEdge::end, 0, 0, 1, -1, 3, 3,
         {".EFG", ".IJL", "....", "...."}},
        {"destination right", host::GuardedEdge::start, host::GuardedEdge::end, 0, 0, 2, 0, 3, 2,
         {"..AB", "..EF", "....", "...."}},
        {"destination bottom", host::GuardedEdge::end, host::GuardedEdge::start, 0, 0, 0, 2, 2, 3,
         {"....", "....", "AB..", "EF.."}},
        {"destination left", host::GuardedEdge::end, host::GuardedEdge::start, 0, 0, -1, 2, 3, 2,
         {"....", "....", "BC..", "FG.."}},
        {"source right", host::GuardedEdge::end, host::GuardedEdge::start, 2, 0, 0, 0, 3, 2,
         {"CD..", "GH..", "....", "...."}},
        {"source bottom", host::GuardedEdge::start, host::GuardedEdge::end, 0, 2, 1, 0, 2, 3,
         {".IJ.", ".NO.", "....", "...."}},
        {"every edge at once", host::GuardedEdge::start, host::GuardedEdge::end, 0, 0, -2, -2, INT_MAX, INT_MAX,
         {"LM..", "PQ..", "....", "...."}},
        {"every edge at once, other guards", host::GuardedEdge::end, host::GuardedEdge::start, 1, 1, -1, 1, INT_MAX,
         INT_MAX, {"....", "GH..", "LM..", "PQ.."}},
        {"destination far right", host::GuardedEdge::end, host::GuardedEdge::end, 0, 0, far_away, 0, 4, 4,
         {"....", "....", "....", "...."}},
        {"destination far left, block reaching back", host::GuardedEdge::start, host::GuardedEdge::start, 0, 0, INT_MIN,
         0, INT_MAX, 4, {"....", "....", "....", "...."}},
        {"source far right", host::GuardedEdge::end, host::GuardedEdge::end, far_away, 0, 0, 0, 4, 4,
         {"....", "....", "....", "...."}},
        {"source far down", host::GuardedEdge::start, host::GuardedEdge::start, 0, far_away, 0, 0, 4, INT_MAX,
         {"....", "....", "....", "...."}},
    };
    host::StandInWindow window({.width = 4, .height = 4});
    for (const bool palette : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << (palette ? "palette: " : "full colour: ") << c.what);
            // Bitmaps are made anew for each case, since the guards change with it. No size is
            // given, so they take the options' defaults, which have to match the 4 x 4 pictures.
            host::GuardedBitmap source(window, {.palette = palette, .guard = c.source_guard});
            host::GuardedBitmap destination(window, {.palette = palette, .guard = c.destination_guard});
            pixel_map::paint(source.pixels(), {"ABCD", "EFGH", "IJLM", "NOPQ"}, legend_of(palette));
            pixel_map::fill(destination.pixels(), legend_of(palette).value('.'));
            EXPECT_EQ(0, copy_block(source, palette, c.sx, c.sy, destination, c.dx, c.dy, c.w, c.h));
            EXPECT_EQ(c.expected, pixel_map::picture_of(destination.pixels(), legend_of(palette)));
        }
    }
}

// The source is remembered as a record and not as a pixel address or a size. The host may give a
// window another bitmap between two copies, and values kept from the xgrfcol call would then
// describe the old one.
TEST(Xgrfset, ReadsTheSourceThroughItsRecordAtEachCopy) {
    host::StandInWindow window({.width = 4, .height = 2});
    host::GuardedBitmap source(window, {.width = 4, .height = 2});
    // This bitmap is smaller in both directions, so a copy that kept the old width or height would
    // read past its bits, and these are guarded.
    host::GuardedBitmap replacement(window, {.width = 2, .height = 1});
    host::GuardedBitmap destination(window, {.width = 4, .height = 2});
    pixel_map::paint(source.pixels(), {"ABCD", "EFGH"}, colours);
    pixel_map::paint(replacement.pixels(), {"LM"}, colours);
    pixel_map::fill(destination.pixels(), colours.value('.'));
    EXPECT_EQ(0, copy_block(source, false, 0, 0, destination, 0, 0, 4, 2));
    EXPECT_EQ(Picture({"ABCD", "EFGH"}), pixel_map::picture_of(destination.pixels(), colours));

    // The host gives the window a new, smaller bitmap: the next copy reads that one.
    source.fields() = replacement.fields();
    // Neither the key nor the positions are set again, so this also shows that they outlast a
    // copy. The block is still 4 x 2 but is clipped to the new 2 x 1 source: 'L' and 'M' replace
    // 'A' and 'B', and the rest stays from the first copy.
    EXPECT_EQ(0, call("xgrfset", destination.record(), 4, 2));
    EXPECT_EQ(Picture({"LMCD", "EFGH"}), pixel_map::picture_of(destination.pixels(), colours));
}

// A call that is refused must change nothing, not even the parts of it that were valid. Each bad
// call is therefore followed by a copy that shows the source, the key and the position in use.
TEST(XgrfcolXgrfpos, OutOfRangeValuesKeepTheSettings) {
    host::StandInWindow window({.width = 4, .height = 1});
    host::GuardedBitmap first(window, {.width = 4, .height = 1});
    host::GuardedBitmap second(window, {.width = 4, .height = 1});
    host::GuardedBitmap destination(window, {.width = 4, .height = 1});
    pixel_map::paint(first.pixels(), {"AKBC"}, colours);
    pixel_map::paint(second.pixels(), {"LMNO"}, colours);
    // ASSERT is used because each case below compares against these settings. If they were not
    // accepted, the cases would fail for reasons of their own.
    ASSERT_EQ(0, call("xgrfcol", first.record(), 255, 0, 255));
    ASSERT_EQ(0, call("xgrfpos", 1, 0));
    const struct {
        const char* command;
        // The first parameter is a record for xgrfcol and the x coordinate for xgrfpos, which
        // takes two values; its last two are filled with zeros so that one call fits both
        // commands.
        host::Param p1, p2, p3, p4;
    } cases[] = {
        {"xgrfcol", second.record(), 0, 0, 256}, {"xgrfcol", second.record(), 256, 0, 0},
        {"xgrfcol", second.record(), 0, 256, 0}, {"xgrfcol", second.record(), -1, 0, 0},
        {"xgrfcol", second.record(), 0, -1, 0},  {"xgrfcol", second.record(), 0, 0, INT_MIN},
        {"xgrfpos", 0, -1, 0, 0},                {"xgrfpos", -1, 0, 0, 0},
        {"xgrfpos", INT_MIN, INT_MIN, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.command << " " << c.p2 << "," << c.p3 << "," << c.p4);
        EXPECT_EQ(3, call(c.command, c.p1, c.p2, c.p3, c.p4));
        pixel_map::fill(destination.pixels(), colours.value('.'));
        destination.set_position(0, 0);
        // From column 1 the source has three pixels left, K, B and C. The key leaves the first
        // dot, and clipping the fourth column leaves the last one.
        EXPECT_EQ(0, call("xgrfset", destination.record(), 4, 1));
        EXPECT_EQ(Picture({".BC."}), pixel_map::picture_of(destination.pixels(), colours))
            << "still the first source from (1, 0), its key pixel left out";
    }

    // The ends of the ranges are accepted.
    EXPECT_EQ(0, call("xgrfcol", second.record(), 255, 255, 255));
    // The second call must replace the key of the first. 'L' is white, so a key still at 255, 255,
    // 255 would leave it out of the final picture, while black does not occur in LMNO at all.
    EXPECT_EQ(0, call("xgrfcol", second.record(), 0, 0, 0));
    EXPECT_EQ(0, call("xgrfpos", 0, 0));
    pixel_map::fill(destination.pixels(), colours.value('.'));
    EXPECT_EQ(0, call("xgrfset", destination.record(), 4, 1));
    EXPECT_EQ(Picture({"LMNO"}), pixel_map::picture_of(destination.pixels(), colours));
}

// The copy changes the bitmap and does not ask for the window to be drawn again. When the result
// appears on screen is up to the host.
TEST(Xgrfset, LeavesTheWindowToTheHostsNextRepaint) {
    host::StandInWindow window({.width = 8, .height = 8});
    // Creating a window can leave an area marked for painting. It is cleared first, so that
    // whatever GetUpdateRect reports afterwards was added by the copy.
    ValidateRect(window.hwnd(), nullptr);
    EXPECT_EQ(0, copy_block(window, false, 0, 0, window, 4, 4, 4, 4));
    RECT update{};
    EXPECT_FALSE(GetUpdateRect(window.hwnd(), &update, FALSE)) << "the window was not invalidated";
}

// The copy's loops -----------------------------------------------------------------------------
// xgrfset takes the fastest loops the machine allows; these tests run each kind there is here on
// its own, through the copy's own functions built into this program, against the plain loops on
// the same rows. Runs lie against an inaccessible page, so a vector loop that reads or writes one
// byte past either end of its run crashes the test.

using ciswwra::KeyedCopyLoops;

// Kinds other than plain and sse are named as AVX2, so a new kind needs a branch of its own here.
// The support test compares these names, and two kinds with one name would look equal to it.
const char* name_of(KeyedCopyLoops loops) {
    return loops == KeyedCopyLoops::plain ? "plain" : loops == KeyedCopyLoops::sse ? "SSE2/SSSE3" : "AVX2";
}

// The vector loops this machine allows for colours or indices (plain first); what it does not
// allow cannot run here and is named in the test's output.
std::vector<KeyedCopyLoops> vector_loops_here(bool colours) {
    // On a machine that allows no vector loops the list stays empty. The tests that walk through
    // it then have nothing to run and pass, which is why the notes are printed.
    std::vector<KeyedCopyLoops> loops;
    for (const KeyedCopyLoops kind : {KeyedCopyLoops::sse, KeyedCopyLoops::avx2}) {
        // The comparison relies on the kinds being declared from slowest to fastest: a machine
        // that allows AVX2 is taken to allow SSE as well. The answer differs between colours and
        // indices, since the colour loops need SSSE3 too.
        if (kind <= ciswwra::fastest_keyed_copy_loops(colours)) {
            loops.push_back(kind);
        } else {
            std::printf("[ note ] %s loops for %s not allowed on this machine: not run\n", name_of(kind),
                        colours ? "colours" : "indices");
        }
    }
    return loops;
}

constexpr ciswwra::Bgr loop_key{255, 0, 255};  // stored blue, green, red
constexpr unsigned char loop_key_index = 7;

// A run of pixels as stored, 3 bytes (colours) or 1 (indices) each.
struct PixelRun {
    // Pixels lie close together without row padding, so pixel i starts at byte 3 * i for colours
    // and at byte i for indices.
    bool colours;
    std::vector<unsigned char> bytes;
    std::size_t pixels() const { return bytes.size() / (colours ? 3 : 1); }
};

enum class PixelKind { key, near_key, other };

// Writes one pixel so that its kind is certain: near_key and other can never come out as the key.
// The tests that work out keyed places from the kind alone depend on this.
void set_pixel(PixelRun& run, std::size_t i, PixelKind kind, std::mt19937& random) {
    if (!run.colours) {
        // A near index is 7 + 1 + (0 or 1), so 8 or 9. A free index may hit 7 by chance and is
        // then set to 0 below.
        run.bytes[i] = kind == PixelKind::key        ? loop_key_index
                       : kind == PixelKind::near_key ? static_cast<unsigned char>(loop_key_index + 1 + random() % 2)
                                                     : static_cast<unsigned char>(random());
        if (kind == PixelKind::other && run.bytes[i] == loop_key_index) run.bytes[i] = 0;
        return;
    }
    unsigned char* const pixel = &run.bytes[3 * i];
    // The key is stored first in each case, and the other kinds then change it. For a pixel of
    // kind key nothing more happens.
    pixel[0] = loop_key.blue;
    pixel[1] = loop_key.green;
    pixel[2] = loop_key.red;
    if (kind == PixelKind::near_key) {
        // Flipping one bit always changes the byte, so the pixel differs from the key in exactly
        // one byte, and in different bit places from call to call.
        pixel[random() % 3] ^= static_cast<unsigned char>(1u << (random() % 8));  // one byte off the key's
    } else if (kind == PixelKind::other) {
        for (int b = 0; b < 3; ++b) pixel[b] = static_cast<unsigned char>(random());
        // A green byte of 0 is the key's and becomes 0x40. With green different the pixel cannot
        // be the key, whatever blue and red turned out to be.
        if (pixel[1] == loop_key.green) pixel[1] ^= 0x40;
    }
}

enum class Content { sprites, noise };

// Sprites: keyed ground with opaque runs of 5..40 pixels (some next to near-key pixels).
// Noise: each pixel the key, near the key or anything, at random.
PixelRun make_run(bool colours, Content content, std::size_t pixels, std::mt19937& random) {
    // Builds a run that is not tied to any bitmap. The generator is passed by reference and moves
    // on, so runs made one after another differ while a whole test repeats from its seed.
    PixelRun run{colours, std::vector<unsigned char>(pixels * (colours ? 3 : 1))};
    if (content == Content::noise) {
        for (std::size_t i = 0; i < pixels; ++i) {
            const unsigned kind = random() % 4;
            set_pixel(run, i, kind < 2 ? PixelKind::key : kind == 2 ? PixelKind::near_key : PixelKind::other, random);
        }
        return run;
    }
    std::size_t i = 0;
    // Whether the run opens with ground or with a sprite is left to chance, so both ways of
    // entering the first vector block occur.
    bool opaque = random() % 2 == 0;
    while (i < pixels) {
        const std::size_t length = opaque ? 5 + random() % 36 : 1 + random() % 30;
        // The inner loop moves the outer index itself. The minimum cuts the last stretch at the
        // end of the run; with 10 pixels to go and a length of 25, just 10 are written.
        for (std::size_t end = std::min(pixels, i + length); i < end; ++i) {
            set_pixel(run, i, opaque ? (random() % 8 == 0 ? PixelKind::near_key : PixelKind::other) : PixelKind::key,
                      random);
        }
        opaque = !opaque;
    }
    return run;
}

// The type of the key picks the overload: a Bgr for 3-byte pixels, a single byte for indices. From
// the run just the format and the pixel count are used; the bytes are read through the pointer,
// which lets a caller place source and destination in one row.
void copy_with(KeyedCopyLoops loops, const PixelRun& source, unsigned char* from, unsigned char* to) {
    if (source.colours) {
        ciswwra::copy_keyed_run(loops, from, to, source.pixels(), loop_key);
    } else {
        ciswwra::copy_keyed_run(loops, from, to, source.pixels(), loop_key_index);
    }
}

// What the loops leave in a destination of the given bytes: the run copied from a source and
// into a destination that each end (or start) exactly against an inaccessible page.
std::vector<unsigned char> copied_by(KeyedCopyLoops loops, const PixelRun& source, const std::vector<unsigned char>& before,
                                     host::GuardedEdge edge) {
    // Each buffer has exactly the size of its contents, so the first byte beyond it on the chosen
    // side already belongs to the inaccessible page. Extra room would hide a vector load that
    // reaches too far.
    const host::GuardedBuffer from(source.bytes.size(), edge);
    const host::GuardedBuffer to(before.size(), edge);
    std::copy(source.bytes.begin(), source.bytes.end(), from.data());
    std::copy(before.begin(), before.end(), to.data());
    copy_with(loops, source, from.data(), to.data());
    EXPECT_TRUE(std::equal(source.bytes.begin(), source.bytes.end(), from.data())) << "the source is only read";
    // The bytes are copied out because the guarded buffers end with this function.
    return std::vector<unsigned char>(to.data(), to.data() + before.size());
}

// Both vectors must be equally long, as the search runs to the end of the first one. For colours,
// a difference at byte 100 is reported as pixel 33.
std::string first_difference(const std::vector<unsigned char>& expected, const std::vector<unsigned char>& actual,
                             bool colours) {
    const auto at = std::mismatch(expected.begin(), expected.end(), actual.begin());
    if (at.first == expected.end()) return "none";
    const std::size_t byte = static_cast<std::size_t>(at.first - expected.begin());
    return "pixel " + std::to_string(byte / (colours ? 3 : 1)) + " byte " + std::to_string(byte) + ": expected " +
           std::to_string(*at.first) + ", found " + std::to_string(*at.second);
}

// The plain loops are the reference: each vector kind gets the same source and the same
// destination bytes and has to leave the same result.
TEST(KeyedCopyLoops, EachKindCopiesAsThePlainLoopsDoOnEveryRunLength) {
    std::mt19937 random(20261230);
    for (const bool colours : {true, false}) {
        const std::vector<KeyedCopyLoops> kinds = vector_loops_here(colours);
        // Every tail of 0..31 pixels after none to three blocks of 32, and longer rows.
        std::vector<std::size_t> lengths;
        for (std::size_t n = 1; n <= 4 * 32 + 31; ++n) lengths.push_back(n);
        // These go past the lengths above, to either side of 256 and on to rows where the main
        // vector loop takes many turns.
        for (const std::size_t n : {255u, 256u, 257u, 1000u, 1024u}) lengths.push_back(n);
        for (const Content content : {Content::sprites, Content::noise}) {
            for (const std::size_t length : lengths) {
                const PixelRun source = make_run(colours, content, length, random);
                std::vector<unsigned char> before(source.bytes.size());
                // The destination starts as random bytes, so a keyed pixel is right only if its
                // old contents are kept exactly. A fixed fill could hide a blend that writes a
                // constant.
                for (unsigned char& byte : before) byte = static_cast<unsigned char>(random());
                // The plain result is worked out once for each run, with one guard placement.
                // Where the buffer lies does not change which bytes are copied, so it serves for
                // both edges below.
                const std::vector<unsigned char> expected =
                    copied_by(KeyedCopyLoops::plain, source, before, host::GuardedEdge::end);
                for (const KeyedCopyLoops kind : kinds) {
                    for (const host::GuardedEdge edge : {host::GuardedEdge::end, host::GuardedEdge::start}) {
                        SCOPED_TRACE(::testing::Message()
                                     << name_of(kind) << (colours ? ", colours, " : ", indices, ")
                                     << (content == Content::sprites ? "sprites, " : "noise, ") << length
                                     << " pixels, guard page at the " << (edge == host::GuardedEdge::end ? "end" : "start"));
                        const std::vector<unsigned char> actual = copied_by(kind, source, before, edge);
                        ASSERT_TRUE(actual == expected) << "first difference: " << first_difference(expected, actual, colours);
                    }
                }
            }
        }
    }
}

// A mistake in a shuffle or a mask often hits a single position of a register. One differing pixel
// is moved through all 80 places, once as the only key and once as the only opaque pixel.
TEST(KeyedCopyLoops, OneKeyedOrOneOpaquePixelAtEveryPlaceOfTheVectorBlocks) {
    std::mt19937 random(7);
    for (const bool colours : {true, false}) {
        // Two AVX2 blocks and one of 16 beside them: every byte place of every register half.
        const std::size_t pixels = 32 * 2 + 16;
        for (const KeyedCopyLoops kind : vector_loops_here(colours)) {
            for (const bool single_key : {true, false}) {
                for (std::size_t place = 0; place < pixels; ++place) {
                    SCOPED_TRACE(::testing::Message() << name_of(kind) << (colours ? ", colours" : ", indices")
                                                      << (single_key ? ": the key only at pixel " : ": opaque only at pixel ")
                                                      << place);
                    // The other pixels are the opposite, and those beside the place near the key.
                    PixelRun source{colours, std::vector<unsigned char>(pixels * (colours ? 3 : 1))};
                    for (std::size_t i = 0; i < pixels; ++i) {
                        // With single_key set, this is true just at the place; without it,
                        // everywhere else. For place 5 and single_key false, pixel 5 is opaque and
                        // pixel 6 is keyed.
                        const bool keyed = (i == place) == single_key;
                        // The test is written as i + 1 == place because place - 1 would wrap
                        // around at place 0, the type being unsigned. Near-key neighbours appear
                        // just in the single-key case, since in the other one the neighbours are
                        // keyed themselves.
                        set_pixel(source, i, keyed ? PixelKind::key : i + 1 == place || i == place + 1 ? PixelKind::near_key : PixelKind::other, random);
                    }
                    const std::vector<unsigned char> before(source.bytes.size(), 0x5A);
                    const std::vector<unsigned char> actual = copied_by(kind, source, before, host::GuardedEdge::end);
                    const std::size_t size = colours ? 3 : 1;
                    for (std::size_t i = 0; i < pixels; ++i) {
                        const bool keyed = (i == place) == single_key;
                        const auto pixel = actual.begin() + static_cast<std::ptrdiff_t>(i * size);
                        // The expected bytes come straight from the old destination or the source,
                        // not from the plain loops. This test therefore still tells right from
                        // wrong if the plain and vector loops should share a mistake.
                        const auto expected = keyed ? before.begin() + static_cast<std::ptrdiff_t>(i * size)
                                                    : source.bytes.begin() + static_cast<std::ptrdiff_t>(i * size);
                        ASSERT_TRUE(std::equal(pixel, pixel + static_cast<std::ptrdiff_t>(size), expected))
                            << "pixel " << i << (keyed ? " is the key and keeps the destination's bytes"
                                                       : " is not the key and is copied");
                    }
                }
            }
        }
    }
}

// A vector loop loads a whole block before it stores one, so with a small shift to the right it
// would miss pixels written within that block. The results must still equal those of the plain
// loops, which go pixel by pixel.
TEST(KeyedCopyLoops, RunsOverlappingInOneRowComeOutAsPixelByPixel) {
    std::mt19937 random(99);
    for (const bool colours : {true, false}) {
        for (const KeyedCopyLoops kind : vector_loops_here(colours)) {
            // The shifts cover distances shorter than a vector block in both directions, none at
            // all, and 17 and 40, beyond blocks of 16 and 32. For the shorter runs a shift of 40
            // means no overlap at all.
            for (const int shift : {-40, -17, -3, -2, -1, 0, 1, 2, 3, 17, 40}) {
                for (const std::size_t length : {15u, 16u, 33u, 100u}) {
                    SCOPED_TRACE(::testing::Message() << name_of(kind) << (colours ? ", colours" : ", indices")
                                                      << ": " << length << " pixels to " << shift << " from their place");
                    const std::size_t size = colours ? 3 : 1;
                    // A margin of 40 pixels lies on each side of the run, as much as the largest
                    // shift. At -40 the copy begins at the start of the row, and at 40 it ends
                    // exactly at its end; a larger shift would need a wider margin.
                    const PixelRun row = make_run(colours, Content::noise, length + 2 * 40, random);
                    const std::size_t from = 40 * size;
                    const std::size_t to = static_cast<std::size_t>(40 + shift) * size;
                    // This run supplies the format and the length to copy_with. The pixels are
                    // read from the row itself, so that reads and writes really share memory.
                    const PixelRun part{colours, std::vector<unsigned char>(row.bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                                                       row.bytes.begin() + static_cast<std::ptrdiff_t>(from + length * size))};
                    std::vector<unsigned char> expected = row.bytes;
                    // Source and destination point into one vector, so the plain loops read their
                    // own earlier writes. The vector kind below starts again from an untouched
                    // copy of the row.
                    copy_with(KeyedCopyLoops::plain, part, expected.data() + from, expected.data() + to);
                    std::vector<unsigned char> actual = row.bytes;
                    copy_with(kind, part, actual.data() + from, actual.data() + to);
                    ASSERT_TRUE(actual == expected) << "first difference: " << first_difference(expected, actual, colours);
                }
            }
        }
    }
}

// Having the instructions is not enough: the system must also save the wider registers when it
// switches threads, or their contents are lost. The choice is tested on made-up support records,
// so it does not depend on the machine at hand.
TEST(KeyedCopyLoops, VectorLoopsOnlyWhereTheSystemKeepsTheirRegisters) {
    using ciswwra::VectorSupport;
    // In the state mask bit 0 stands for x87, bit 1 for the XMM and bit 2 for the YMM registers.
    // AVX2 needs bits 1 and 2 together, so the value 0x5 in one of the cases falls back to SSE
    // although its YMM bit is set.
    constexpr std::uint32_t x87_xmm_ymm = 0x7, x87_xmm = 0x3;
    const struct {
        const char* what;
        // The values stand in the order SSE2 kept, SSSE3, AVX, XGETBV on, AVX2, kept state. An
        // empty record has them all off, which leads to the plain loops.
        VectorSupport support;
        // The two answers part in the case of SSE2 without SSSE3, where indices get the SSE loops
        // and colours stay with the plain ones.
        KeyedCopyLoops colours, indices;
    } cases[] = {
        {"a processor before SSE2, or Windows 95 (no IsProcessorFeaturePresent)", {}, KeyedCopyLoops::plain,
         KeyedCopyLoops::plain},
        {"Windows 95 on a processor with AVX2: nothing kept, XGETBV off", {false, true, true, false, true, 0},
         KeyedCopyLoops::plain, KeyedCopyLoops::plain},
        {"SSE2 without SSSE3", {true, false, false, false, false, 0}, KeyedCopyLoops::plain, KeyedCopyLoops::sse},
        {"SSE2 and SSSE3", {true, true, false, false, false, 0}, KeyedCopyLoops::sse, KeyedCopyLoops::sse},
        {"AVX2 on a system without XGETBV (no YMM state)", {true, true, true, false, true, 0}, KeyedCopyLoops::sse,
         KeyedCopyLoops::sse},
        {"AVX2 with XGETBV on but only the XMM state kept", {true, true, true, true, true, x87_xmm},
         KeyedCopyLoops::sse, KeyedCopyLoops::sse},
        {"AVX2 with the YMM state kept but not the XMM state", {true, true, true, true, true, 0x5},
         KeyedCopyLoops::sse, KeyedCopyLoops::sse},
        {"the YMM state kept, AVX without AVX2", {true, true, true, true, false, x87_xmm_ymm}, KeyedCopyLoops::sse,
         KeyedCopyLoops::sse},
        {"AVX2 bit without the AVX bit", {true, true, false, true, true, x87_xmm_ymm}, KeyedCopyLoops::sse,
         KeyedCopyLoops::sse},
        {"AVX2 with the XMM and YMM states kept", {true, true, true, true, true, x87_xmm_ymm}, KeyedCopyLoops::avx2,
         KeyedCopyLoops::avx2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One side is made a std::string so that the text is compared and not two pointers.
        // Comparing names also makes a failure show them instead of bare numbers.
        EXPECT_EQ(name_of(c.colours), std::string(name_of(ciswwra::loops_allowed(c.support, true)))) << "colours";
        EXPECT_EQ(name_of(c.indices), std::string(name_of(ciswwra::loops_allowed(c.support, false)))) << "indices";
    }
    // Reads the real machine. Its values are printed and not compared with fixed ones, so that a
    // test log shows which loops could run there.
    const VectorSupport here = ciswwra::read_vector_support();
    std::printf("[ note ] this machine: SSE2 kept %d, SSSE3 %d, AVX %d, XGETBV on %d, AVX2 %d, kept state 0x%x: "
                "colours %s, indices %s\n",
                here.sse2_kept, here.ssse3, here.avx, here.xgetbv_enabled, here.avx2, here.kept_state,
                name_of(ciswwra::fastest_keyed_copy_loops(true)), name_of(ciswwra::fastest_keyed_copy_loops(false)));
    // Written as an implication, so a machine without XGETBV passes whatever its mask holds. With
    // XGETBV on, both low bits must be set; a mask without them would mean that it was read
    // wrongly.
    EXPECT_TRUE(!here.xgetbv_enabled || (here.kept_state & 0x3) == 0x3)
        << "a system that turns XGETBV on keeps at least the x87 and XMM states";
}

}  // namespace
