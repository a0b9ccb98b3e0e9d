// Colour-keyed block copy between window bitmaps, read back from the bitmaps' bits and through
// GDI, on the windows' real DIB sections and on bits that lie against an inaccessible page.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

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
// The key in palette mode: set_key passes it as the first component, and the grey palette shows it
// as RGB(7, 7, 7).
constexpr std::uint32_t key_index = 7;

// 'F', 'G' and 'H' each differ from the key by one in a single component: blue, red and green in
// turn. A comparison that skips a component would take one of them for the key, and pictures that
// hold them would show a '.' in its place.
const Legend colours({{'.', RGB(64, 64, 64)}, {'K', key},          {'A', RGB(200, 10, 10)}, {'B', RGB(10, 200, 10)},
                      {'C', RGB(10, 10, 200)}, {'D', RGB(1, 2, 3)},  {'E', RGB(3, 2, 1)},     {'F', RGB(255, 0, 254)},
                      {'G', RGB(254, 0, 255)}, {'H', RGB(255, 1, 255)}, {'I', RGB(90, 90, 90)}, {'J', RGB(0, 0, 0)},
                      {'L', RGB(255, 255, 255)}, {'M', RGB(120, 0, 60)}, {'N', RGB(5, 250, 5)}, {'O', RGB(77, 77, 0)},
                      {'P', RGB(0, 77, 77)},  {'Q', RGB(17, 34, 51)}});
// 'F' and 'G' are 6 and 8, the neighbours of key 7, and 'G' and 'H' are the 8 and 9 that set_key
// passes as green and blue. 'J' and 'L' are the ends of a byte's range.
const Legend indices({{'.', 64}, {'K', key_index}, {'A', 1},  {'B', 2},  {'C', 3},   {'D', 4},  {'E', 5},
                      {'F', 6},  {'G', 8},         {'H', 9},  {'I', 10}, {'J', 0},   {'L', 255}, {'M', 128},
                      {'N', 129}, {'O', 200},      {'P', 201}, {'Q', 17}});
// The stand-in host's palette is grey: index i shows as RGB(i, i, i).
const Legend greys({{'.', RGB(64, 64, 64)}, {'K', RGB(7, 7, 7)}, {'A', RGB(1, 1, 1)},   {'B', RGB(2, 2, 2)},
                    {'C', RGB(3, 3, 3)},    {'D', RGB(4, 4, 4)}, {'E', RGB(5, 5, 5)},   {'F', RGB(6, 6, 6)},
                    {'G', RGB(8, 8, 8)},    {'H', RGB(9, 9, 9)}, {'I', RGB(10, 10, 10)}, {'J', RGB(0, 0, 0)},
                    {'L', RGB(255, 255, 255)}, {'M', RGB(128, 128, 128)}, {'N', RGB(129, 129, 129)}});

// Serves values read from or written to the bits. Pictures that pass through GDI in palette mode
// need greys instead, since GDI deals in colours there and not in indices.
const Legend& legend_of(bool palette) { return palette ? indices : colours; }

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
    // xgrfset takes only the destination and the size, so everything else must be in place before
    // it: the source and the key from xgrfcol, the source corner from xgrfpos, and the destination
    // corner from the destination's own record.
    EXPECT_EQ(0, set_key(source.record(), palette));
    EXPECT_EQ(0, call("xgrfpos", sx, sy));
    // The destination corner lives in the window's record and the source corner in the plugin, so
    // one window can be both source and destination without the two corners colliding.
    set_position(destination, dx, dy);
    return call("xgrfset", destination.record(), w, h);
}

host::PixelView pixels_of(host::StandInWindow& window) { return host::PixelView(window.fields()); }

TEST(ColourKeyAtLoad, XgrfsetIsRejectedBeforeAnySourceIsSet) {
    // The source window is plugin state that outlasts a test, so an earlier test's xgrfcol would
    // make the rejection disappear. The count covers the tests selected to run, so with a filter
    // for this test alone it is 1.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() > 1) {
        GTEST_SKIP() << "needs the plugin's state as loaded: run this test alone (ctest does)";
    }
    host::StandInWindow window({.width = 8, .height = 4});
    pixel_map::fill(pixels_of(window), colours.value('A'));
    // Once a source is set, 0 x 0 gives 0 and -1 x 2 gives 3. Getting -1 for them here shows that
    // the missing source is noticed before the size is looked at.
    const struct {
        int w, h;
    } cases[] = {{2, 2}, {0, 0}, {-1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
        EXPECT_EQ(-1, call("xgrfset", window.record(), c.w, c.h)) << "no source window yet, whatever the size";
    }
    EXPECT_EQ(Picture({"AAAAAAAA", "AAAAAAAA", "AAAAAAAA", "AAAAAAAA"}), pixel_map::picture_of(pixels_of(window), colours));
}

TEST(Xgrfset, LeavesOutExactlyThePixelsOfTheKeyColour) {
    // The bytes are stored blue first while the key is given red first. Key 1, 2, 3 therefore
    // leaves out the bytes {3, 2, 1}, and the bytes {1, 2, 3}, which are RGB(3, 2, 1), are copied;
    // code that mixed up the order would swap these two results.
    const struct {
        int red, green, blue;                   // the key, as xgrfcol takes it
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
        for (int x = 0; x < 20; ++x) std::copy_n(c.bytes, 3, from.at(x, 1));
        pixel_map::fill(to, colours.value('.'));
        ASSERT_EQ(0, call("xgrfcol", source.record(), c.red, c.green, c.blue));
        ASSERT_EQ(0, call("xgrfpos", 0, 1));
        destination.set_position(0, 1);
        EXPECT_EQ(0, call("xgrfset", destination.record(), 20, 1));
        // RGB takes red first, so the stored bytes go in from last to first: {254, 0, 255} is
        // expected as RGB(255, 0, 254).
        const COLORREF expected = c.copied ? RGB(c.bytes[2], c.bytes[1], c.bytes[0]) : colours.value('.');
        for (int x = 0; x < 20; ++x) {
            EXPECT_EQ(expected, to.colour(x, 1)) << "pixel " << x << (c.copied ? " copied" : " left out");
            EXPECT_EQ(colours.value('.'), to.colour(x, 0)) << "the row above is not part of the block";
            EXPECT_EQ(colours.value('.'), to.colour(x, 2)) << "the row below is not part of the block";
        }
    }
}

TEST(Xgrfset, PaletteModeKeysOnTheFirstComponentAlone) {
    host::StandInWindow source({.width = 40, .height = 1, .palette = true});
    host::StandInWindow destination({.width = 40, .height = 1, .palette = true});
    const host::PixelView from = pixels_of(source);
    const host::PixelView to = pixels_of(destination);
    for (int x = 0; x < 40; ++x) *from.at(x, 0) = static_cast<unsigned char>(3 + x % 8);  // 3..10: 7, 8 and 9 among them
    pixel_map::fill(to, 200);
    EXPECT_EQ(0, call("xgrfcol", source.record(), 7, 8, 9));
    EXPECT_EQ(0, call("xgrfpos", 0, 0));
    destination.set_position(0, 0);
    EXPECT_EQ(0, call("xgrfset", destination.record(), 40, 1));
    for (int x = 0; x < 40; ++x) {
        const int index = 3 + x % 8;
        // 3 + x % 8 is 7 for x 4, 12, 20, 28 and 36, and just those pixels keep the 200 of the
        // fill. The indices 8 and 9 are copied although xgrfcol was given them as green and blue.
        EXPECT_EQ(index == 7 ? 200 : index, *to.at(x, 0)) << "pixel " << x << " of index " << index;
    }
}

TEST(Xgrfset, DrawingThatGdiStillHoldsLandsBeforeTheCopy) {
    host::StandInWindow source({.width = 4, .height = 2});
    host::StandInWindow destination({.width = 4, .height = 2});
    pixel_map::fill(pixels_of(source), colours.value('.'));
    pixel_map::fill(pixels_of(destination), colours.value('.'));
    // Two orders are at stake. If the copy read the source before the sprite landed, only '.'
    // would be copied, and if the destination's fill landed after the copy, it would cover the
    // copied pixels with 'I'.
    HeldDrawing held([&] {
        pixel_map::paint(pixels_of(source), {"AKBC", "DEKF"}, colours);
        pixel_map::fill(pixels_of(destination), colours.value('I'));
    });
    EXPECT_EQ(0, copy_block(source, false, 0, 0, destination, 0, 0, 4, 2));
    held.finish();
    EXPECT_EQ(Picture({"AIBC", "DEIF"}), pixel_map::picture_of(pixels_of(destination), colours))
        << "the sprite drawn into the source before the copy, over the destination's fill drawn before it";
}

TEST(Xgrfset, RowStridesOfWidthsFiveAndEight) {
    // Rows of a DIB are padded to a multiple of four bytes. At three bytes a pixel, 5 pixels take
    // 15 bytes padded to 16 and 8 take 24, so a stride taken from the wrong bitmap shears the
    // picture. In palette mode both strides are 8, and there a stride taken as the plain width of
    // 5 does so.
    const struct {
        bool palette;
        int source_width, destination_width;
        int dx, dy;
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
        // In palette mode GDI stores the index whose palette entry matches the colour, so 'K',
        // painted as RGB(7, 7, 7), arrives in the bits as 7, the key.
        pixel_map::paint_through_gdi(source.bitmap_dc(), {"ABCDE", "FGKHI", "JKLMN"}, legend);
        // This fill bypasses GDI, so in palette mode it needs the index 64, which the read through
        // GDI then shows as RGB(64, 64, 64), the '.' of greys.
        pixel_map::fill(pixels_of(destination), legend_of(c.palette).value('.'));
        EXPECT_EQ(0, copy_block(source, c.palette, 0, 0, destination, c.dx, c.dy, 5, 3));
        EXPECT_EQ(c.expected, pixel_map::picture_through_gdi(destination.bitmap_dc(), c.destination_width, 5, legend));
    }
}

TEST(Xgrfset, RejectsWindowsOfDifferentModes) {
    host::StandInWindow full_colour({.width = 4, .height = 2});
    host::StandInWindow palette({.width = 4, .height = 2, .palette = true});
    pixel_map::fill(pixels_of(full_colour), colours.value('A'));
    pixel_map::fill(pixels_of(palette), indices.value('B'));
    const struct {
        host::StandInWindow* source;
        host::StandInWindow* destination;
        COLORREF untouched;
    } cases[] = {{&full_colour, &palette, indices.value('B')}, {&palette, &full_colour, colours.value('A')}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source == &palette ? "palette into full colour" : "full colour into palette");
        EXPECT_EQ(0, call("xgrfcol", c.source->record(), 1, 2, 3));
        EXPECT_EQ(0, call("xgrfpos", 0, 0));
        EXPECT_EQ(-1, call("xgrfset", c.destination->record(), 2, 2));
        EXPECT_EQ(-1, call("xgrfset", c.destination->record(), -1, 2)) << "the modes are compared before the size";
        const host::PixelView to = pixels_of(*c.destination);
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(c.untouched, pixel_map::read(to, x, 0)) << "pixel " << x << " unchanged";
        }
    }
}

TEST(Xgrfset, AnyNonZeroModeWordMeansPalette) {
    host::StandInWindow source({.width = 4, .height = 2, .palette = true});
    host::StandInWindow destination({.width = 4, .height = 2, .palette = true});
    // Only the record's mode word changes. Comparing the two words for equality, instead of
    // comparing whether each is zero, would reject this pair with -1.
    destination.fields().palette_mode = 2;
    pixel_map::fill(pixels_of(source), indices.value('B'));
    pixel_map::fill(pixels_of(destination), indices.value('A'));
    EXPECT_EQ(0, call("xgrfcol", source.record(), indices.value('C'), 0, 0));
    EXPECT_EQ(0, call("xgrfpos", 0, 0));
    EXPECT_EQ(0, call("xgrfset", destination.record(), 4, 2)) << "modes 1 and 2 are both palette mode";
    const host::PixelView to = pixels_of(destination);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(indices.value('B'), pixel_map::read(to, x, 1)) << "pixel " << x << " copied";
}

TEST(Xgrfset, NegativeSizesAreOutOfRangeAndEmptyBlocksCopyNothing) {
    host::StandInWindow source({.width = 4, .height = 4});
    host::StandInWindow destination({.width = 4, .height = 4});
    pixel_map::fill(pixels_of(source), colours.value('A'));
    // One negative side is enough for 3, also beside a side that is valid. A side of 0 is a valid
    // size that returns 0, and INT_MIN is included because it has no positive counterpart in an
    // int.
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

TEST(Xgrfset, OverlappingCopyWithinOneWindowRereadsWhatItWrote) {
    // Writes land in pixels that are read later. With six pixels moved two to the right, 'A' and
    // 'B' go to columns 2 and 3, are read again from there for columns 4 and 5, and again for 6
    // and 7, giving "ABABABAB". A copy that saved the source first would give "ABABCDEF", so
    // loading several pixels before storing them is right only where the overlap allows it.
    const struct {
        const char* what;
        Picture before;
        int sx, sy, dx, dy, w, h;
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
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            // These sums fit an int only because the blocks are small: sx is at most 19 and w at
            // most 60, so x reaches 78. Blocks of INT_MAX, as the clipping test uses, would
            // overflow here.
            const int x = sx + c, y = sy + r, tx = dx + c, ty = dy + r;
            // A negative source position needs no test, because xgrfpos refuses one with 3 and
            // keeps the old setting. The destination corner comes from the record and can be
            // negative, so it is tested on all four sides.
            if (x >= source.width() || y >= source.height() || tx < 0 || ty < 0 || tx >= destination.width() ||
                ty >= destination.height()) {
                continue;
            }
            // Reading here, inside the loop and right before the write, is what makes the model
            // reread its own writes when both views share the same bits.
            const std::uint32_t value = pixel_map::read(source, x, y);
            if (value != key_value) pixel_map::write(destination, tx, ty, value);
        }
    }
}

TEST(Xgrfset, LargeBlocksFollowThePixelByPixelRule) {
    std::mt19937 generator(20240607);
    for (const bool palette : {false, true}) {
        const std::uint32_t key_value = palette ? key_index : key;
        // Half the pixels are the key, a quarter differ from it in one byte, the rest anything.
        const auto random_pixel = [&]() -> std::uint32_t {
            // Kinds 0 and 1 give the key, 2 a near miss and 3 anything. In palette mode the near
            // miss is 8; in full colour the lowest bit of one component is flipped, giving
            // RGB(254, 0, 255), RGB(255, 1, 255) or RGB(255, 0, 254).
            const unsigned kind = generator() % 4;
            if (kind < 2) return key_value;
            if (palette) return kind == 2 ? key_value + 1 : generator() % 256;
            return kind == 2 ? key_value ^ (1u << (8 * (generator() % 3))) : generator() & 0xFFFFFFu;
        };
        host::StandInWindow source({.width = 61, .height = 9, .palette = palette, .visible = false});
        host::StandInWindow other({.width = 67, .height = 7, .palette = palette, .visible = false});
        for (int round = 0; round < 60; ++round) {
            const bool same_window = round % 3 == 0;
            const int w = 1 + static_cast<int>(generator() % 60);
            const int h = 1 + static_cast<int>(generator() % 6);
            const int sx = static_cast<int>(generator() % 20);
            const int sy = static_cast<int>(generator() % 4);
            // Within one window the shift is -3 to 3 columns and -1 to 1 rows, so that source and
            // destination overlap closely in both directions. Between two windows dx runs from -5
            // to 24 and dy from -2 to 5, which cuts blocks off at the left and top, and long ones
            // at the right and bottom.
            const int dx = same_window ? sx + static_cast<int>(generator() % 7) - 3 : static_cast<int>(generator() % 30) - 5;
            const int dy = same_window ? sy + static_cast<int>(generator() % 3) - 1 : static_cast<int>(generator() % 8) - 2;
            SCOPED_TRACE(::testing::Message() << (palette ? "palette" : "full colour") << (same_window ? ", one window" : "")
                                              << ": " << w << " x " << h << " from " << sx << "," << sy << " to " << dx
                                              << "," << dy);
            host::StandInWindow& destination = same_window ? source : other;
            for (host::StandInWindow* window : {&source, &other}) {
                const host::PixelView pixels = pixels_of(*window);
                for (int y = 0; y < pixels.height(); ++y) {
                    for (int x = 0; x < pixels.width(); ++x) pixel_map::write(pixels, x, y, random_pixel());
                }
            }
            const std::span<unsigned char> destination_bytes = pixels_of(destination).bytes();
            const std::span<unsigned char> source_bytes = pixels_of(source).bytes();
            std::vector<unsigned char> expected(destination_bytes.begin(), destination_bytes.end());
            std::vector<unsigned char> source_copy(source_bytes.begin(), source_bytes.end());
            // A copy of the record with only the address exchanged, so the view over the vector
            // has the size, mode and row layout of the real bitmap.
            host::WindowRecord expected_record = destination.fields();
            expected_record.pixel_bits = host::address_param(expected.data());
            host::WindowRecord source_record = source.fields();
            // For one window the source view must look at the same vector as the destination view;
            // with the separate copy the model would miss the pixels it has already overwritten.
            source_record.pixel_bits = host::address_param(same_window ? expected.data() : source_copy.data());
            copy_pixel_by_pixel(host::PixelView(source_record), sx, sy, host::PixelView(expected_record), dx, dy, w, h,
                                key_value);

            EXPECT_EQ(0, copy_block(source, palette, sx, sy, destination, dx, dy, w, h));
            const auto difference = std::mismatch(destination_bytes.begin(), destination_bytes.end(), expected.begin());
            // The streamed text is evaluated only when the assertion fails, and only then do the
            // two iterators point at a byte; on success they are at the end.
            ASSERT_TRUE(difference.first == destination_bytes.end())
                << "first difference at byte " << difference.first - destination_bytes.begin() << ": expected "
                << int{*difference.second} << ", found " << int{*difference.first};
        }
    }
}

TEST(XgrfsetClipping, NeverTouchesAByteOutsideEitherBitmap) {
    // Adding the block's width of 4 gives INT_MAX + 3, which no int holds, so an edge computed as
    // position plus size overflows.
    constexpr int far_away = INT_MAX - 1;
    const struct {
        const char* what;
        // The edge of each bitmap's bits that lies against the inaccessible page. A read or write
        // past that edge faults at once instead of going unnoticed in neighbouring memory.
        host::GuardedEdge source_guard, destination_guard;
        int sx, sy, dx, dy, w, h;
        // For "every edge at once" the corner (-2, -2) drops the first two columns and rows of the
        // block, so 'L' at (2, 2) of the source lands at (0, 0). For the far left, INT_MIN +
        // INT_MAX is -1, so the block ends before column 0 and nothing is copied.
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
            host::GuardedBitmap source(window, {.palette = palette, .guard = c.source_guard});
            host::GuardedBitmap destination(window, {.palette = palette, .guard = c.destination_guard});
            pixel_map::paint(source.pixels(), {"ABCD", "EFGH", "IJLM", "NOPQ"}, legend_of(palette));
            pixel_map::fill(destination.pixels(), legend_of(palette).value('.'));
            EXPECT_EQ(0, copy_block(source, palette, c.sx, c.sy, destination, c.dx, c.dy, c.w, c.h));
            EXPECT_EQ(c.expected, pixel_map::picture_of(destination.pixels(), legend_of(palette)));
        }
    }
}

TEST(Xgrfset, ReadsTheSourceThroughItsRecordAtEachCopy) {
    host::StandInWindow window({.width = 4, .height = 2});
    host::GuardedBitmap source(window, {.width = 4, .height = 2});
    host::GuardedBitmap replacement(window, {.width = 2, .height = 1});
    host::GuardedBitmap destination(window, {.width = 4, .height = 2});
    pixel_map::paint(source.pixels(), {"ABCD", "EFGH"}, colours);
    pixel_map::paint(replacement.pixels(), {"LM"}, colours);
    pixel_map::fill(destination.pixels(), colours.value('.'));
    EXPECT_EQ(0, copy_block(source, false, 0, 0, destination, 0, 0, 4, 2));
    EXPECT_EQ(Picture({"ABCD", "EFGH"}), pixel_map::picture_of(destination.pixels(), colours));

    // The host gives the window a new, smaller bitmap: the next copy reads that one.
    source.fields() = replacement.fields();
    // No xgrfcol comes between the two copies. Had the plugin kept the address and size that the
    // record held at xgrfcol, this copy would bring "ABCD" and "EFGH" once more.
    EXPECT_EQ(0, call("xgrfset", destination.record(), 4, 2));
    // The destination was not refilled. The 4 x 2 block is cut to the 2 x 1 of the new source, so
    // only 'A' and 'B' are replaced and the rest is left from the first copy.
    EXPECT_EQ(Picture({"LMCD", "EFGH"}), pixel_map::picture_of(destination.pixels(), colours));
}

TEST(XgrfcolXgrfpos, OutOfRangeValuesKeepTheSettings) {
    host::StandInWindow window({.width = 4, .height = 1});
    host::GuardedBitmap first(window, {.width = 4, .height = 1});
    host::GuardedBitmap second(window, {.width = 4, .height = 1});
    host::GuardedBitmap destination(window, {.width = 4, .height = 1});
    pixel_map::paint(first.pixels(), {"AKBC"}, colours);
    pixel_map::paint(second.pixels(), {"LMNO"}, colours);
    ASSERT_EQ(0, call("xgrfcol", first.record(), 255, 0, 255));
    ASSERT_EQ(0, call("xgrfpos", 1, 0));
    // Each bad call also carries values that would show if they were stored before the check. The
    // xgrfcol calls name the second bitmap, whose "LMNO" would appear, and xgrfpos 0, -1 has a
    // valid x that would move the start back to column 0.
    const struct {
        const char* command;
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
        EXPECT_EQ(0, call("xgrfset", destination.record(), 4, 1));
        // Column 0 gets the key pixel and stays '.', columns 1 and 2 get 'B' and 'C', and column 3
        // would read x 4, past the end of the source.
        EXPECT_EQ(Picture({".BC."}), pixel_map::picture_of(destination.pixels(), colours))
            << "still the first source from (1, 0), its key pixel left out";
    }

    // The ends of the ranges are accepted.
    EXPECT_EQ(0, call("xgrfcol", second.record(), 255, 255, 255));
    // Black replaces the white key set just before, which would leave out 'L'; black is not in the
    // second picture, so all four pixels are copied.
    EXPECT_EQ(0, call("xgrfcol", second.record(), 0, 0, 0));
    EXPECT_EQ(0, call("xgrfpos", 0, 0));
    pixel_map::fill(destination.pixels(), colours.value('.'));
    EXPECT_EQ(0, call("xgrfset", destination.record(), 4, 1));
    EXPECT_EQ(Picture({"LMNO"}), pixel_map::picture_of(destination.pixels(), colours));
}

TEST(Xgrfset, LeavesTheWindowToTheHostsNextRepaint) {
    host::StandInWindow window({.width = 8, .height = 8});
    ValidateRect(window.hwnd(), nullptr);
    EXPECT_EQ(0, copy_block(window, false, 0, 0, window, 4, 4, 4, 4));
    RECT update{};
    EXPECT_FALSE(GetUpdateRect(window.hwnd(), &update, FALSE)) << "the window was not invalidated";
}

}  // namespace
