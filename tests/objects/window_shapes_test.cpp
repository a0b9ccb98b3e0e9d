// Window shapes read back from the window (GetWindowRgn) and held against regions built here;
// picture outlines held against the plain per-pixel method on the same picture.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "host/host_variable.h"
#include "host/host_window.h"
#include "host/guarded_text.h"
#include "host/import_patch.h"
#include "host/plugin.h"
#include "tests/both_runtimes.h"
#include "host/regions.h"

namespace {

using host::call;
using host::Region;

constexpr COLORREF white = RGB(255, 255, 255);

// Both metrics are read at run time, because placement 0 of wsrgn and the client part in Skelton
// depend on the desktop's theme and scaling. Fixed numbers would hold on some machines only.
int frame_size() { return GetSystemMetrics(SM_CYFRAME); }
int caption_size() { return GetSystemMetrics(SM_CYCAPTION); }

// Uses EXPECT, not ASSERT, so a loop over cases goes on after a mismatch, and the surrounding
// SCOPED_TRACE names the case that failed.
void expect_window_region(HWND window, const Region& expected) {
    const Region actual = host::window_region(window);
    EXPECT_TRUE(host::same_region(actual.get(), expected.get()))
        << "expected the window region " << host::describe(expected.get()) << ", the window has "
        << host::describe(actual.get());
}

// Gives screen coordinates with right and bottom exclusive. The rectangle starts zeroed, so a
// failed GetWindowRect yields an empty rectangle instead of stray values.
RECT window_rect(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// A marker region that a rejected call must leave in place.
void give_marker_region(HWND window) {
    // After a successful SetWindowRgn the system owns the region handle, so it must be neither
    // deleted nor used again here.
    SetWindowRgn(window, CreateRectRgn(1, 2, 33, 44), TRUE);
}
// The numbers must stay equal to those in give_marker_region. A separate region is built for
// comparing because the handle given to the window is no longer ours.
Region marker_region() { return Region::rectangle(1, 2, 33, 44); }

// ------------------------------------------------------------------------------------------------
// wsrgn

TEST(Wsrgn, EveryShapeAndPlacementEndsAtTheClientSize) {
    host::StandInWindow window({.width = 200, .height = 100});
    // With placement 0 the left edge moves in by the frame and the top by caption plus frame,
    // while right and bottom stay at 200 and 100. A frame of 4 and a caption of 20 would give a
    // rectangle from 4, 24 to 200, 100.
    const int f = frame_size(), c = caption_size();
    const struct {
        int shape, placement;
        Region expected;
    } cases[] = {
        {0, 0, Region(CreateEllipticRgn(f, c + f, 200, 100))},
        {0, 1, Region(CreateEllipticRgn(0, 0, 200, 100))},
        {1, 0, Region(CreateRoundRectRgn(f, c + f, 200, 100, 30, 30))},
        {1, 1, Region(CreateRoundRectRgn(0, 0, 200, 100, 30, 30))},
        {2, 0, Region::rectangle(f, c + f, 200, 100)},
        {2, 1, Region::rectangle(0, 0, 200, 100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "shape " << c.shape << ", placement " << c.placement);
        // The window keeps its region from one case to the next. Neighbouring cases expect
        // different regions, so a call that returned 0 without setting anything would be caught by
        // the comparison.
        EXPECT_EQ(0, call("wsrgn", window.record(), c.shape, c.placement));
        expect_window_region(window.hwnd(), c.expected);
    }
}

TEST(Wsrgn, ShapesAndPlacementsOutOfRangeChangeNothing) {
    host::StandInWindow window({.width = 200, .height = 100});
    const struct {
        // Each case pushes one parameter just past an end of its range, 0 to 2 for the shape and 0
        // to 1 for the placement, and keeps the other valid, so each of the four limits is tested
        // by itself.
        int shape, placement;
    } cases[] = {{3, 0}, {-1, 0}, {0, 2}, {2, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "shape " << c.shape << ", placement " << c.placement);
        // Set anew for each case, so that damage done by one rejected call cannot carry over into
        // the check of the next.
        give_marker_region(window.hwnd());
        EXPECT_EQ(-1, call("wsrgn", window.record(), c.shape, c.placement));
        expect_window_region(window.hwnd(), marker_region());
    }
}

// ------------------------------------------------------------------------------------------------
// skelton

class Skelton : public ::testing::Test {
protected:
    // The whole window and the client part of it that skelton works with.
    Region outer() const { return Region::rectangle(0, 0, 320 + 4, 240 + 21); }
    // Left and top follow the system metrics, whereas the outer size uses the fixed margins 4 and
    // 21. With a frame of 4 and a caption of 19 this is 4, 23 to 320, 257 inside an outer
    // rectangle of 324 by 261.
    Region client() const {
        return Region::rectangle(frame_size(), caption_size() + frame_size(), 320, 240 + caption_size() - 2);
    }
    // XOR cuts out the part of the shape inside the window rectangle but adds any part that lies
    // outside it. The shape -6, -9 to 44, 21 therefore removes 0, 0 to 44, 21 and adds the strips
    // above and to the left. RGN_DIFF would lose those strips.
    Region hole(const Region& shape) const { return outer().combined(shape.get(), RGN_XOR); }
    // The first step leaves the border around the client part, the second puts the shape back into
    // it. As the first step is an XOR, client rows below the outer rectangle would be added: a
    // caption of 27 puts the client's bottom at 265, four rows past 261. Type 6 is expected with
    // RGN_DIFF, which adds no such rows.
    Region island(const Region& shape) const {
        return outer().combined(client().get(), RGN_XOR).combined(shape.get(), RGN_OR);
    }

    // Googletest builds a new fixture for each test, so position and region do not leak between
    // tests. The size must match the 320 and 240 written into outer and client.
    host::StandInWindow window_{{.width = 320, .height = 240}};
};

// The shape's top-left corner is the position stored through set_position and its size comes from
// the call: 30, 40 with 50 by 30 ends at 80, 70. Types 3 to 5 repeat the shapes of 0 to 2 as
// islands, and 6 leaves just the frame.
TEST_F(Skelton, HolesIslandsAndFrameForEveryType) {
    window_.set_position(30, 40);
    const struct {
        int type;
        Region expected;
    } cases[] = {
        {0, hole(Region(CreateEllipticRgn(30, 40, 80, 70)))},
        {1, hole(Region(CreateRoundRectRgn(30, 40, 80, 70, 30, 30)))},
        {2, hole(Region::rectangle(30, 40, 80, 70))},
        {3, island(Region(CreateEllipticRgn(30, 40, 80, 70)))},
        {4, island(Region(CreateRoundRectRgn(30, 40, 80, 70, 30, 30)))},
        {5, island(Region::rectangle(30, 40, 80, 70))},
        {6, outer().combined(client().get(), RGN_DIFF)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type);
        EXPECT_EQ(0, call("skelton", window_.record(), c.type, 50, 30));
        expect_window_region(window_.hwnd(), c.expected);
    }
}

// Each axis is handled by itself: an x below 4 grows by 4 and a y below 21 grows by 21. It is a
// shift, not a clamp, so 3, 20 becomes 7, 41, while 4, 21 stays put and -10, -30 still ends up
// negative at -6, -9. In the last case only y moves, from 5 to 26.
TEST_F(Skelton, PositionsInTheFrameOrCaptionAreMovedInside) {
    const struct {
        int x, y;
        RECT shape;
    } cases[] = {
        {0, 0, {4, 21, 54, 51}},
        {3, 20, {7, 41, 57, 71}},
        {4, 21, {4, 21, 54, 51}},
        {-10, -30, {-6, -9, 44, 21}},
        {100, 5, {100, 26, 150, 56}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "position " << c.x << ", " << c.y);
        window_.set_position(c.x, c.y);
        // Type 2 is the rectangular hole, whose edges show the shifted position exactly: right is
        // left plus 50 and bottom is top plus 30.
        EXPECT_EQ(0, call("skelton", window_.record(), 2, 50, 30));
        expect_window_region(window_.hwnd(), hole(Region(CreateRectRgnIndirect(&c.shape))));
    }
}

// For holes a negative width or height counts as 1, so x 30 with width -5 spans 30 to 31. For
// islands the size is added as it is and the shape extends left or up from the position: 30 with
// width -5 spans 25 to 30, and 40 with height -10 spans 30 to 40.
TEST_F(Skelton, HolesAreAtLeastOnePixelIslandsKeepNegativeSizes) {
    window_.set_position(30, 40);
    const struct {
        int type, width, height;
        Region expected;
    } cases[] = {
        {2, -5, 30, hole(Region::rectangle(30, 40, 31, 70))},
        {2, 50, -3, hole(Region::rectangle(30, 40, 80, 41))},
        {0, -5, -5, hole(Region(CreateEllipticRgn(30, 40, 31, 41)))},
        {5, -5, 30, island(Region::rectangle(25, 40, 30, 70))},
        {5, -20, -10, island(Region::rectangle(10, 30, 30, 40))},
        {3, -20, -10, island(Region(CreateEllipticRgn(10, 30, 30, 40)))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << ", size " << c.width << " x " << c.height);
        EXPECT_EQ(0, call("skelton", window_.record(), c.type, c.width, c.height));
        expect_window_region(window_.hwnd(), c.expected);
    }
}

// The shape fits when position plus size stays within 320 by 240: 30 + 290 = 320 passes and 291
// does not, 40 + 200 = 240 passes and 201 does not. The INT_MAX cases need a sum that cannot wrap,
// since a wrapped sum would be negative and look as if it fitted. Type 7 goes through the same
// size check, which is why width 300 is refused.
TEST_F(Skelton, ShapesThatDoNotFitAndTypesOutOfRangeChangeNothing) {
    const struct {
        int x, y, type, width, height, result;
    } cases[] = {
        {30, 40, 2, 291, 30, -1},      // one pixel wider than the bitmap
        {30, 40, 2, 50, 201, -1},      // one pixel higher
        {30, 40, 2, 290, 200, 0},      // exactly to the edges
        {30, 40, 2, INT_MAX, 30, -1},  // no wrap-around past the 32-bit range
        {30, 40, 5, 50, INT_MAX, -1},
        {INT_MAX, 40, 2, 1, 30, -1},
        {30, 40, 8, 50, 30, -1},
        {30, 40, -1, 50, 30, -1},
        {30, 40, 7, 50, 30, 0},  // accepted, does nothing
        {30, 40, 7, 300, 30, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "position " << c.x << ", " << c.y << ", type " << c.type << ", size "
                                          << c.width << " x " << c.height);
        window_.set_position(c.x, c.y);
        give_marker_region(window_.hwnd());
        EXPECT_EQ(c.result, call("skelton", window_.record(), c.type, c.width, c.height));
        // The result alone does not tell whether the region changed, because type 7 returns 0 and
        // still leaves the marker. The one accepted case of type 2 is 290 by 200, hence the fixed
        // hole ending at 320, 240.
        if (c.result == 0 && c.type == 2) {
            expect_window_region(window_.hwnd(), hole(Region::rectangle(30, 40, 320, 240)));
        } else {
            expect_window_region(window_.hwnd(), marker_region());
        }
    }
}

// ------------------------------------------------------------------------------------------------
// getbmsize and imgrgn

std::string temporary_folder() {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    // GetTempPathA returns a path that ends in a backslash, so the name is appended directly. The
    // process id keeps test programs running at the same time out of each other's folder.
    const std::string folder = std::string(base) + "ciswwra_shapes_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// A bitmap file of the given size: 24 bits a pixel or 8 with a grey palette, bottom-up or
// top-down, every pixel grey.
void write_bitmap_file(const std::string& path, int width, int height, int bits, bool top_down = false) {
    // Rows in a bitmap file are padded to a multiple of four bytes: 17 pixels of 8 bits take 20
    // bytes, and 5 pixels of 24 bits take 16.
    const int stride = host::row_stride(width, bits / 8);
    const int palette_entries = bits == 8 ? 256 : 0;
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    // A negative height in the header marks the rows as top-down. The parameter itself stays
    // positive, because the size calculations below use it.
    info.biHeight = top_down ? -height : height;
    info.biPlanes = 1;
    info.biBitCount = static_cast<WORD>(bits);
    info.biCompression = BI_RGB;
    info.biClrUsed = static_cast<DWORD>(palette_entries);
    // The pixels follow the two headers and the palette: 14 + 40 = 54 bytes in for 24 bits, and
    // 1024 more, 1078, for 8 bits with its 256 entries of four bytes.
    const DWORD pixels_offset = sizeof(BITMAPFILEHEADER) + sizeof info + palette_entries * sizeof(RGBQUAD);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = pixels_offset;
    file.bfSize = pixels_offset + static_cast<DWORD>(stride) * height;
    // Binary mode keeps the runtime from expanding bytes that look like line feeds. The stream
    // closes when the function returns, so the file is complete before a caller hands its name to
    // the plugin.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info), sizeof info);
    for (int i = 0; i < palette_entries; ++i) {
        const RGBQUAD grey{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
        out.write(reinterpret_cast<const char*>(&grey), sizeof grey);
    }
    // One byte value serves both formats: at 24 bits it gives three equal channels, and at 8 bits
    // it is an index into the grey palette written above.
    const std::vector<char> pixels(static_cast<std::size_t>(stride) * height, static_cast<char>(0x80));
    out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
}

class BitmapFiles : public ::testing::Test {
protected:
    // The files go first, because RemoveDirectoryA removes only an empty folder.
    void TearDown() override {
        for (const std::string& file : files_) DeleteFileA(file.c_str());
        RemoveDirectoryA(folder_.c_str());
    }
    // The path is recorded before anything is written, so the file is cleaned up even if the test
    // stops early. Asking for a name twice is harmless: the second delete simply finds nothing.
    std::string file(const std::string& name) {
        files_.push_back(folder_ + "\\" + name);
        return files_.back();
    }

    // Made while the fixture is constructed, so the folder already exists when a derived SetUp
    // uses it. The name depends on the process alone, so tests in one process create and remove
    // the same folder in turn.
    std::string folder_ = temporary_folder();
    std::vector<std::string> files_;
};

TEST_F(BitmapFiles, GetbmsizeStoresWidthAndHeight) {
    const struct {
        const char* name;
        int width, height, bits;
        bool top_down;
    } cases[] = {
        {"full.bmp", 320, 240, 24, false},
        {"palette.bmp", 17, 9, 8, false},
        {"top_down.bmp", 5, 7, 24, true},
    };
    for (const auto& [runtime, c] : both_runtimes::each_on_both_runtimes(cases)) {
        SCOPED_TRACE(::testing::Message() << host::runtime_name(runtime) << ", " << c.name);
        // Both runtimes use the same path; the second run overwrites the file of the first.
        const std::string path = file(c.name);
        write_bitmap_file(path, c.width, c.height, c.bits, c.top_down);
        const host::GuardedText name(path);
        // HSP 2 retags a string; HSP 3 writes only into an integer variable.
        auto size = runtime == host::Runtime::hsp2 ? host::GuardedVariable::string("text", 8)
                                                   : host::GuardedVariable::integers(2, 0, runtime);
        EXPECT_EQ(0, call("getbmsize", size.record(), name.address()));
        EXPECT_EQ(host::integer_type, size.type()) << "an integer variable afterwards";
        EXPECT_EQ(c.width, size.ints()[0]) << "width";
        // The height is expected positive for the top-down file too: its header holds -7 and the
        // variable must receive 7.
        EXPECT_EQ(c.height, size.ints()[1]) << "height";
    }
    // A variable of one element gets the width only (the guard page catches a second write).
    const std::string path = file("one.bmp");
    write_bitmap_file(path, 12, 34, 24);
    const host::GuardedText name(path);
    auto one = host::GuardedVariable::integers({-1});
    EXPECT_EQ(0, call("getbmsize", one.record(), name.address()));
    EXPECT_EQ(12, one.ints()[0]);
}

TEST_F(BitmapFiles, GetbmsizeRejectsMissingFilesAndOtherFiles) {
    const std::string text_path = file("not_a_bitmap.bmp");
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the plugin opens it.
    std::ofstream(text_path) << "This is a text file, not a bitmap.\n";
    for (const std::string& path : {folder_ + "\\missing.bmp", text_path}) {
        SCOPED_TRACE(path);
        const host::GuardedText name(path);
        auto size = host::GuardedVariable::string("", 8);
        // The eight bytes of the string are filled through the integer view, so a write of either
        // value by the refused call would show up below.
        size.ints()[0] = 77;
        size.ints()[1] = 88;
        EXPECT_EQ(-1, call("getbmsize", size.record(), name.address()));
        EXPECT_EQ(host::integer_type, size.type()) << "retagged even when the file is refused";
        EXPECT_EQ(77, size.ints()[0]) << "contents untouched";
        EXPECT_EQ(88, size.ints()[1]);
    }
}

// The region library in a folder of the test's own, on the library search path while it lives.
class RegionLibrary : public BitmapFiles {
protected:
    // SetDllDirectoryA affects the whole process, so TearDown has to undo it or later tests would
    // search this folder as well.
    void SetUp() override { SetDllDirectoryA(folder_.c_str()); }
    // The library copy is not listed in files_, so it is deleted here before the base class runs;
    // otherwise the folder would not be empty and would stay behind. Passing nullptr restores the
    // default search order.
    void TearDown() override {
        SetDllDirectoryA(nullptr);
        DeleteFileA(installed().c_str());
        BitmapFiles::TearDown();
    }

    std::string installed() const { return folder_ + "\\bmp2rgn.dll"; }
    // The fixtures are looked up beside the test program, not in the current directory: the
    // program's path is cut at its last backslash and the variant's folder is appended.
    void install(const char* variant) {
        char program[MAX_PATH];
        GetModuleFileNameA(nullptr, program, MAX_PATH);
        std::string path = program;
        path = path.substr(0, path.find_last_of('\\')) + "\\fixtures\\" + variant + "\\bmp2rgn.dll";
        ASSERT_TRUE(CopyFileA(path.c_str(), installed().c_str(), FALSE)) << "fixture " << path;
    }
    // Windows refuses to delete a library file that is still loaded, so a successful delete also
    // proves that the plugin let go of it.
    void uninstall() { ASSERT_TRUE(DeleteFileA(installed().c_str())) << "the plugin must not hold the library"; }

    // Measures a bitmap file of this size, for imgrgn's window size.
    void measure(int width, int height) {
        // The measured size outlives the variable passed here: getbmsize keeps it inside the
        // plugin, and the next imgrgn takes its window size from it. Tests must therefore measure
        // before they call imgrgn.
        const std::string path = file("measured_" + std::to_string(width) + ".bmp");
        write_bitmap_file(path, width, height, 24);
        const host::GuardedText name(path);
        auto size = host::GuardedVariable::integers(2);
        ASSERT_EQ(0, call("getbmsize", size.record(), name.address()));
    }

    host::StandInWindow window_{{.width = 160, .height = 120}};
};

TEST_F(RegionLibrary, ImgrgnShapesByTheLibrarysRegionOfThePictureAndSizesByTheLastBitmap) {
    install("with_dc2rgn");
    // The library answers the bounds of the non-white pixels of the window's picture.
    RECT drawn{25, 10, 90, 70};
    // FillRect leaves out the right and bottom edges, just as regions do, so the drawn rectangle
    // and the expected region share the same four numbers.
    FillRect(window_.bitmap_dc(), &drawn, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    measure(150, 100);
    EXPECT_EQ(0, call("imgrgn", window_.record(), 70, 60));
    expect_window_region(window_.hwnd(), Region::rectangle(25, 10, 90, 70));
    // The position comes from the call and the size from the measured file: 70 + 150 = 220 and 60
    // + 100 = 160. The region, 65 by 60 pixels, has no influence on the window's size.
    EXPECT_EQ((RECT{70, 60, 220, 160}), window_rect(window_.hwnd())) << "moved and sized by the measured bitmap";
    // GetModuleHandleA does not add a reference, so asking does not itself keep the library
    // loaded.
    EXPECT_EQ(nullptr, GetModuleHandleA("bmp2rgn")) << "the library is unloaded after the call";

    // A failed measurement keeps the last size.
    const host::GuardedText missing(folder_ + "\\missing.bmp");
    auto size = host::GuardedVariable::integers(2);
    EXPECT_EQ(-1, call("getbmsize", size.record(), missing.address()));
    EXPECT_EQ(0, call("imgrgn", window_.record(), 80, 50));
    EXPECT_EQ((RECT{80, 50, 230, 150}), window_rect(window_.hwnd())) << "the size of the last bitmap measured";
    uninstall();
}

TEST_F(RegionLibrary, ImgrgnWithoutTheLibraryOrItsExportChangesNothing) {
    measure(150, 100);
    const RECT before = window_rect(window_.hwnd());
    // The first variant loads but lacks the export, so the call must fail and still release it.
    // For the second nothing is installed and loading itself fails. Uninstalling at the end of the
    // first pass is what leaves the folder without a library for the second.
    for (const char* variant : {"without_dc2rgn", "none"}) {
        SCOPED_TRACE(variant);
        if (std::string(variant) != "none") install(variant);
        give_marker_region(window_.hwnd());
        EXPECT_EQ(-1, call("imgrgn", window_.record(), 70, 60));
        expect_window_region(window_.hwnd(), marker_region());
        EXPECT_EQ(before, window_rect(window_.hwnd())) << "not moved";
        EXPECT_EQ(nullptr, GetModuleHandleA("bmp2rgn")) << "the library is released";
        if (std::string(variant) != "none") uninstall();
    }
}

// ------------------------------------------------------------------------------------------------
// imgrgn2

class Imgrgn2 : public ::testing::TestWithParam<bool> {
protected:
    bool palette() const { return GetParam(); }

    // The shape against the per-pixel method on the same picture, and the window moved and sized
    // to the picture.
    void expect_shape_of_picture(host::StandInWindow& window) {
        // The picture's size is taken from the record, not from the bitmap, so tests can alter the
        // two fields and have the reference follow.
        const int width = window.fields().window_width, height = window.fields().window_height;
        // Built before the call, from the same device context and size that the plugin is given,
        // so both work on an identical picture.
        const Region reference = host::per_pixel_region(window.bitmap_dc(), width, height);
        EXPECT_EQ(0, call("imgrgn2", window.record(), 30, 50));
        expect_window_region(window.hwnd(), reference);
        EXPECT_EQ((RECT{30, 50, 30 + width, 50 + height}), window_rect(window.hwnd())) << "moved, sized as the picture";
    }

    // Distinct levels give distinct colours in both formats. In full colour the level appears
    // directly in the red channel, so level 10 becomes 10, 245, 5; with a palette it is the index
    // itself.
    void set(host::StandInWindow& window, int x, int y, BYTE level) {
        if (palette()) {
            *host_pixel(window, x, y) = level;
        } else {
            SetPixel(window.bitmap_dc(), x, y, RGB(level, 255 - level, level / 2));
        }
    }
    static unsigned char* host_pixel(host::StandInWindow& window, int x, int y) {
        // GDI may still hold drawing calls in its batch, and the bitmap's memory must not be
        // touched until they are done.
        GdiFlush();
        // Rows are stored bottom-up, so picture row 0 is the last one in memory: at height 64, y 0
        // is found at row 63.
        return window.bits() + static_cast<std::size_t>(window.height() - 1 - y) * window.stride() + x;
    }
    // Also sets pixel 0, 0, whose colour is the one imgrgn2 cuts away. The level passed here is
    // therefore the background key of the test.
    void fill(host::StandInWindow& window, BYTE level) {
        for (int y = 0; y < window.height(); ++y) {
            for (int x = 0; x < window.width(); ++x) set(window, x, y, level);
        }
    }
};

TEST_P(Imgrgn2, ShapeOfASpriteIsThePixelsUnlikeTheTopLeftOne) {
    host::StandInWindow window({.width = 160, .height = 64, .palette = palette()});
    fill(window, 10);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 160; ++x) {
            const int dx = x - 80, dy = y - 32;
            // The disc's levels run from 100 to 149 and never meet the background's 10, so no
            // pixel inside it can count as key colour.
            if (dx * dx + dy * dy < 28 * 28) set(window, x, y, static_cast<BYTE>(100 + (x + y) % 50));
        }
    }
    set(window, 159, 63, 200);  // a lone pixel in the far corner
    expect_shape_of_picture(window);
    const Region shape = host::window_region(window.hwnd());
    EXPECT_TRUE(PtInRegion(shape.get(), 80, 32)) << "the disc is kept";
    EXPECT_TRUE(PtInRegion(shape.get(), 159, 63)) << "the lone pixel is kept";
    EXPECT_FALSE(PtInRegion(shape.get(), 0, 0)) << "the key colour is cut away";
    EXPECT_FALSE(PtInRegion(shape.get(), 5, 60));
}

TEST_P(Imgrgn2, RandomPicturesGiveThePerPixelRegion) {
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        // An odd width of 161 forces padding at the end of each row in both formats, so treating
        // padding as pixels or stepping by width instead of stride would show.
        host::StandInWindow window({.width = 161, .height = 37, .palette = palette()});
        // The generator's sequence for a given seed is fixed by the C++ standard, so a failing
        // picture can be reproduced from the seed in the trace.
        std::mt19937 random(seed);
        for (int y = 0; y < 37; ++y) {
            for (int x = 0; x < 161; ++x) set(window, x, y, static_cast<BYTE>(random() % 3));
        }
        expect_shape_of_picture(window);
    }
}

TEST_P(Imgrgn2, AWideTallPictureKeepsEveryRowAndColumn) {
    // Large enough that the pixels cannot be read in one piece of a few hundred kilobytes.
    constexpr int width = 1100, height = 150;
    host::StandInWindow window({.width = width, .height = height, .palette = palette(), .visible = false});
    fill(window, 10);
    Region expected = Region::rectangle(100, 20, 900, 130);
    for (int y = 20; y < 130; ++y) {
        for (int x = 100; x < 900; ++x) set(window, x, y, 60);
    }
    for (int y = 0; y < height; ++y) {
        // Puts one lone pixel into each row on a diagonal from column 1000 to 1089 that starts
        // again at row 90. A row dropped, repeated or shifted where two pieces meet would move or
        // lose a dot.
        const int x = 1000 + y % 90;
        set(window, x, y, 200);
        const Region dot = Region::rectangle(x, y, x + 1, y + 1);
        expected = expected.combined(dot.get(), RGN_OR);
    }
    set(window, width - 1, height - 1, 90);
    const Region corner = Region::rectangle(width - 1, height - 1, width, height);
    expected = expected.combined(corner.get(), RGN_OR);
    // The expected region reaches column 1099, and imgrgn2 goes by the recorded width. If the
    // window had come out narrower, the comparison would fail for a reason unrelated to the shape.
    ASSERT_EQ(width, window.fields().window_width);
    EXPECT_EQ(0, call("imgrgn2", window.record(), 0, 0));
    expect_window_region(window.hwnd(), expected);
}

TEST_P(Imgrgn2, APictureOfOneColourGivesAnEmptyRegion) {
    host::StandInWindow window({.width = 160, .height = 30, .palette = palette()});
    fill(window, 77);
    EXPECT_EQ(0, call("imgrgn2", window.record(), 30, 50));
    const Region shape = host::window_region(window.hwnd());
    // An empty region hides the whole window, while no region at all shows it in full, so the two
    // must be told apart before is_empty means anything.
    ASSERT_NE(nullptr, shape.get()) << "the window has a region";
    EXPECT_TRUE(shape.is_empty()) << "expected an empty region, the window has " << host::describe(shape.get());
}

TEST_P(Imgrgn2, ThePictureIsTheWindowSizeTheHostRecords) {
    host::StandInWindow window({.width = 200, .height = 60, .palette = palette()});
    fill(window, 10);
    for (int y = 20; y < 60; ++y) {
        for (int x = 30; x < 200; ++x) set(window, x, y, 120);
    }
    // The bitmap stays 200 by 60 and only the record shrinks, so the drawn block 30, 20 to 200, 60
    // must be cut off at 150 and 40.
    window.fields().window_width = 150;
    window.fields().window_height = 40;
    expect_shape_of_picture(window);
    expect_window_region(window.hwnd(), Region::rectangle(30, 20, 150, 40));
}

TEST_P(Imgrgn2, AWorkingBitmapThatCannotBeMadeChangesNothing) {
    host::StandInWindow window({.width = 160, .height = 30, .palette = palette()});
    fill(window, 10);
    set(window, 20, 20, 90);
    give_marker_region(window.hwnd());
    const RECT before = window_rect(window.hwnd());
    // A bitmap cannot be made with a negative width, which forces the failure after the marker and
    // the old position have been noted.
    window.fields().window_width = -40;
    EXPECT_EQ(-1, call("imgrgn2", window.record(), 30, 50));
    expect_window_region(window.hwnd(), marker_region());
    EXPECT_EQ(before, window_rect(window.hwnd())) << "not moved";
}

TEST_P(Imgrgn2, AWindowLargerThanItsBitmapOrAShiftedOriginGivesThePerPixelRegion) {
    // The first case asks for columns 160 to 189 and the second for rows 48 to 69, none of which
    // the bitmap has. In the third, logical 0, 0 maps to device -7, -3, so even the pixel that
    // supplies the key colour lies outside the bitmap.
    const struct {
        const char* name;
        int window_width, window_height;
        POINT viewport_origin;
    } cases[] = {
        {"window wider than the bitmap", 190, 40, {0, 0}},
        {"window taller than the bitmap", 120, 70, {0, 0}},
        {"origin shifted", 120, 40, {-7, -3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host::StandInWindow window({.width = 160, .height = 48, .palette = palette()});
        std::mt19937 random(7);
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 160; ++x) set(window, x, y, static_cast<BYTE>(random() % 3));
        }
        window.fields().window_width = c.window_width;
        window.fields().window_height = c.window_height;
        // Shifted only after drawing, because SetPixel uses logical coordinates too and would
        // otherwise put the picture elsewhere. It is set back below before the window is
        // destroyed.
        SetViewportOrgEx(window.bitmap_dc(), c.viewport_origin.x, c.viewport_origin.y, nullptr);
        expect_shape_of_picture(window);
        SetViewportOrgEx(window.bitmap_dc(), 0, 0, nullptr);
    }
}

// Each TEST_P above runs once for each pixel format, with the format's name at the end of the test
// name.
INSTANTIATE_TEST_SUITE_P(FullColourAndPalette, Imgrgn2, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Palette" : "FullColour"; });

TEST(Imgrgn2Palette, IndicesOfTheSameColourAreTheSameColour) {
    host::StandInWindow window({.width = 160, .height = 30, .palette = true});
    // Index 200 shows the same colour as index 5, the key.
    const RGBQUAD same{5, 5, 5, 0};
    // SetDIBColorTable returns the number of entries it changed, so 1 confirms that index 200
    // really has the new colour.
    ASSERT_EQ(1u, SetDIBColorTable(window.bitmap_dc(), 200, 1, &same));
    GdiFlush();
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 160; ++x) {
            // The left half holds index 5 and the right half index 200. Comparing indices would
            // keep the right half, comparing colours cuts both away.
            window.bits()[static_cast<std::size_t>(29 - y) * window.stride() + x] = x < 80 ? 5 : 200;
        }
    }
    // Index 9 at column 130, row 10 is the one pixel of another colour, so the region must shrink
    // to that single pixel.
    window.bits()[static_cast<std::size_t>(29 - 10) * window.stride() + 130] = 9;
    const Region reference = host::per_pixel_region(window.bitmap_dc(), 160, 30);
    EXPECT_EQ(0, call("imgrgn2", window.record(), 30, 50));
    expect_window_region(window.hwnd(), reference);
    expect_window_region(window.hwnd(), Region::rectangle(130, 10, 131, 11));
}

// Bitmaps of other formats selected into the window's device context: 32 bits a pixel with a
// spare byte that is no part of the colour, rows top-down or bottom-up, and 16 bits; some named
// in the record as the host's own bitmap (its rows bottom-up), some not.
TEST(Imgrgn2Formats, EveryFormatGivesThePerPixelRegion) {
    const struct {
        int bits;
        bool top_down, in_record;
    } cases[] = {{32, false, true}, {32, false, false}, {32, true, false}, {24, true, false},
                 {16, false, true}, {8, false, true}, {8, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bits << " bits, " << (c.top_down ? "top-down" : "bottom-up")
                                          << (c.in_record ? ", the record's" : ""));
        host::StandInWindow window({.width = 96, .height = 40});
        // BITMAPINFO declares room for a single colour, so the header is followed here by the 256
        // entries an 8-bit bitmap may use.
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colours[256];
        } info{};
        info.header.biSize = sizeof info.header;
        info.header.biWidth = 96;
        info.header.biHeight = c.top_down ? -40 : 40;
        info.header.biPlanes = 1;
        info.header.biBitCount = static_cast<WORD>(c.bits);
        for (int i = 0; i < 256; ++i) info.colours[i] = {static_cast<BYTE>(i % 3 * 60), 0, 0, 0};  // 3 colours
        void* bits = nullptr;
        const HBITMAP bitmap = CreateDIBSection(window.bitmap_dc(), reinterpret_cast<BITMAPINFO*>(&info),
                                                DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(nullptr, bitmap);
        // Rounds the row up to whole 32-bit units: 96 pixels take 96 bytes at 8 bits, 192 at 16,
        // 288 at 24 and 384 at 32.
        const int stride = (96 * c.bits + 31) / 32 * 4;
        std::mt19937 random(11);
        for (int i = 0; i < stride * 40; ++i) {
            // Few colours, and for 32 bits a spare byte that varies freely.
            const int byte_in_pixel = c.bits == 32 ? i % 4 : 0;
            // The other bytes are 0 or 8, so key-coloured pixels turn up often. At 8 bits these
            // are indices, and entries 0 and 8 hold the blues 0 and 120, which differ. The random
            // fourth byte at 32 bits makes pixels of equal colour unequal as whole words, so
            // comparing without masking would fail.
            static_cast<BYTE*>(bits)[i] = byte_in_pixel == 3 ? static_cast<BYTE>(random()) : static_cast<BYTE>(random() % 2 * 8);
        }
        const HGDIOBJ previous = SelectObject(window.bitmap_dc(), bitmap);
        window.fields().window_width = 96;
        window.fields().window_height = 40;
        // Without this the record goes on describing the window's own bitmap while the device
        // context holds another, so the shape must follow what is selected in the context.
        if (c.in_record) {
            window.fields().bitmap_width = 96;
            window.fields().bitmap_height = 40;
            window.fields().pixel_bits = host::address_param(bits);
        }
        const Region reference = host::per_pixel_region(window.bitmap_dc(), 96, 40);
        // Guards the comparison: two empty regions would match without proving anything about the
        // format.
        EXPECT_FALSE(reference.is_empty());
        EXPECT_EQ(0, call("imgrgn2", window.record(), 30, 50));
        expect_window_region(window.hwnd(), reference);
        // GDI does not delete a bitmap while it is selected into a device context, so the old one
        // has to go back in first.
        SelectObject(window.bitmap_dc(), previous);
        DeleteObject(bitmap);
    }
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// Regions made along the way are deleted; the one handed over belongs to the window, and one the
// window refuses is deleted too. Counted through the plugin's imports.

namespace counted {

std::vector<HGDIOBJ> created, deleted;
// Slots 0 to 3 hold the original region makers and slot 4 the original DeleteObject. The order
// must match the patches array in the test below, or a wrapper would call the wrong function.
const void* real[5] = {};

// Calls the original through its slot, cast to the type named by the wrapper, and records the
// handle it returns. The slot must be filled before the plugin makes its first call.
template <int slot, typename Function, typename... Args>
HRGN made(Args... args) {
    const HRGN region = reinterpret_cast<Function*>(const_cast<void*>(real[slot]))(args...);
    created.push_back(region);
    return region;
}
HRGN WINAPI rect_region(int l, int t, int r, int b) { return made<0, decltype(CreateRectRgn)>(l, t, r, b); }
HRGN WINAPI elliptic_region(int l, int t, int r, int b) { return made<1, decltype(CreateEllipticRgn)>(l, t, r, b); }
HRGN WINAPI round_region(int l, int t, int r, int b, int w, int h) {
    return made<2, decltype(CreateRoundRectRgn)>(l, t, r, b, w, h);
}
HRGN WINAPI data_region(const XFORM* x, DWORD n, const RGNDATA* d) { return made<3, decltype(ExtCreateRegion)>(x, n, d); }
// Records each object the plugin deletes, not just regions; the test looks up only handles it also
// saw being made. Regions the system frees for a window do not pass through the plugin's import
// and so do not appear.
BOOL WINAPI delete_object(HGDIOBJ object) {
    deleted.push_back(object);
    return reinterpret_cast<decltype(&DeleteObject)>(const_cast<void*>(real[4]))(object);
}

}  // namespace counted

TEST(ShapeRegions, OnlyTheRegionTheWindowTakesOutlivesTheCall) {
    host::PluginImportPatch patches[] = {
        {"gdi32.dll", "CreateRectRgn", reinterpret_cast<const void*>(counted::rect_region)},
        {"gdi32.dll", "CreateEllipticRgn", reinterpret_cast<const void*>(counted::elliptic_region)},
        {"gdi32.dll", "CreateRoundRectRgn", reinterpret_cast<const void*>(counted::round_region)},
        {"gdi32.dll", "ExtCreateRegion", reinterpret_cast<const void*>(counted::data_region)},
        {"gdi32.dll", "DeleteObject", reinterpret_cast<const void*>(counted::delete_object)},
    };
    for (int i = 0; i < 5; ++i) {
        // An inactive patch would leave its calls uncounted, and the totals below would mean
        // nothing, so the test stops here.
        ASSERT_TRUE(patches[i].active()) << "import " << i;
        counted::real[i] = patches[i].original();
    }
    host::StandInWindow window({.width = 160, .height = 120});
    // A diagonal of black pixels from 30, 10 to 119, 99 gives imgrgn2 a shape that is not empty.
    for (int y = 10; y < 100; ++y) SetPixel(window.bitmap_dc(), 20 + y, y, RGB(0, 0, 0));
    window.set_position(30, 40);
    const struct {
        const char* command;
        int p2, p3, p4;
    } cases[] = {
        {"wsrgn", 0, 0, 0}, {"wsrgn", 1, 1, 0}, {"skelton", 0, 20, 20}, {"skelton", 4, 20, 20},
        {"skelton", 6, 0, 0}, {"imgrgn2", 10, 10, 0},
    };
    for (const bool window_refuses : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.command << " " << c.p2 << ", " << c.p3
                                              << (window_refuses ? ", the window gone" : ""));
            host::WindowRecord record = window.fields();
            if (window_refuses) record.window = 0;
            counted::created.clear();
            counted::deleted.clear();
            // The result is 0 even when the window is gone, so only the counts below can show what
            // became of the region. SetWindowRgn takes ownership only on success; after a failure
            // the region is still the plugin's to delete.
            EXPECT_EQ(0, call(c.command, host::address_param(&record), c.p2, c.p3, c.p4));
            int kept = 0;
            for (HGDIOBJ region : counted::created) {
                // Adds one for each region made whose handle never reached DeleteObject.
                kept += std::count(counted::deleted.begin(), counted::deleted.end(), region) == 0;
            }
            // With the window gone the expected number kept is 0, which would also hold if no
            // region had been made or counted at all.
            EXPECT_FALSE(counted::created.empty());
            EXPECT_EQ(window_refuses ? 0 : 1, kept) << "of " << counted::created.size() << " regions made";
        }
    }
}
