// Small pictures written one string a row, one letter a pixel, for laying out a bitmap's pixels
// and comparing what a command left there. A legend names the colour (or, in palette mode, the
// index) of each letter; a pixel of no letter in the legend reads as '?'.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "host/guarded_buffer.h"

namespace pixel_map {

struct Picture {
    Picture() = default;
    Picture(std::initializer_list<std::string> lines) : rows(lines) {}
    bool operator==(const Picture&) const = default;

    std::vector<std::string> rows;
};

// GoogleTest prints a picture one row a line.
inline void PrintTo(const Picture& picture, std::ostream* out) {
    for (const std::string& row : picture.rows) *out << "\n    " << row;
}

class Legend {
public:
    // Full colour: letter -> COLORREF; palette mode: letter -> index.
    Legend(std::map<char, std::uint32_t> values) : values_(std::move(values)) {}

    std::uint32_t value(char letter) const { return values_.at(letter); }
    char letter(std::uint32_t value) const {
        for (const auto& [letter, v] : values_) {
            if (v == value) return letter;
        }
        return '?';
    }

private:
    std::map<char, std::uint32_t> values_;
};

inline std::uint32_t read(const host::PixelView& pixels, int x, int y) {
    return pixels.bytes_per_pixel() == 1 ? *pixels.at(x, y) : pixels.colour(x, y);
}

inline void write(const host::PixelView& pixels, int x, int y, std::uint32_t value) {
    if (pixels.bytes_per_pixel() == 1) {
        *pixels.at(x, y) = static_cast<unsigned char>(value);
    } else {
        pixels.set_colour(x, y, value);
    }
}

// Paints the picture with its top-left letter at (x0, y0); a space leaves the pixel as it is.
inline void paint(const host::PixelView& pixels, const Picture& picture, const Legend& legend, int x0 = 0, int y0 = 0) {
    for (int y = 0; y < static_cast<int>(picture.rows.size()); ++y) {
        const std::string& row = picture.rows[y];
        for (int x = 0; x < static_cast<int>(row.size()); ++x) {
            if (row[x] != ' ') write(pixels, x0 + x, y0 + y, legend.value(row[x]));
        }
    }
}

inline void fill(const host::PixelView& pixels, std::uint32_t value) {
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) write(pixels, x, y, value);
    }
}

// Every pixel of the bitmap as a letter.
inline Picture picture_of(const host::PixelView& pixels, const Legend& legend) {
    Picture picture;
    for (int y = 0; y < pixels.height(); ++y) {
        std::string row;
        for (int x = 0; x < pixels.width(); ++x) row += legend.letter(read(pixels, x, y));
        picture.rows.push_back(row);
    }
    return picture;
}

// The same through GDI, which reads the bits as the bitmap's own layout says.
inline void paint_through_gdi(HDC dc, const Picture& picture, const Legend& legend, int x0 = 0, int y0 = 0) {
    for (int y = 0; y < static_cast<int>(picture.rows.size()); ++y) {
        const std::string& row = picture.rows[y];
        for (int x = 0; x < static_cast<int>(row.size()); ++x) {
            if (row[x] != ' ') SetPixel(dc, x0 + x, y0 + y, legend.value(row[x]));
        }
    }
    GdiFlush();
}

// What GDI reads from a bitmap's device context, which the window copies to the screen.
inline Picture picture_through_gdi(HDC dc, int width, int height, const Legend& legend) {
    GdiFlush();
    Picture picture;
    for (int y = 0; y < height; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x) row += legend.letter(GetPixel(dc, x, y));
        picture.rows.push_back(row);
    }
    return picture;
}

}  // namespace pixel_map
