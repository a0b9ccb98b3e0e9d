/*
 * Copies pixels from a device context into an Image, and writes an Image out as an uncompressed
 * PNG. Each capture ends in read_dc: the two screen captures hand it a screen rectangle, while
 * printing and icon drawing go through render, which first lets a callback draw into a temporary
 * bitmap. write_png turns the rows into RGB bytes, wraps them in a zlib stream and stores that in
 * a checksummed chunk. The whole PNG is built in memory before the file is opened.
 */
#include "host/image.h"

#include <array>
#include <cstdio>

namespace host {
namespace {

// Copies the area into a 32-bit bitmap whose memory can be read directly. At 4 bytes a pixel the
// rows need no padding, and top-down order matches Image, so one index serves both arrays.
Image read_dc(HDC source, int x, int y, int width, int height) {
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * height);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(source);
    HBITMAP bitmap = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY);
    // The copy may still be waiting in GDI's batch, so it must be flushed before the bitmap's
    // memory is read.
    GdiFlush();
    const auto* bgrx = static_cast<const std::uint32_t*>(bits);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const std::uint32_t p = bgrx[i];
        // The bitmap holds red in the higher byte and COLORREF in the lowest, so the ends swap:
        // 0x00112233 becomes 0x00332211.
        image.pixels[i] = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return image;
}

}  // namespace

// Compares whole values. Captured pixels have a zero top byte, so the colour must be a plain RGB()
// value to match.
int Image::count(COLORREF colour) const {
    int n = 0;
    for (COLORREF p : pixels) n += p == colour;
    return n;
}

// Reads from the screen itself, so anything covering the window is in the picture too.
Image capture_window(HWND window) {
    RECT frame;
    GetWindowRect(window, &frame);
    HDC screen = GetDC(nullptr);
    Image image = read_dc(screen, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top);
    ReleaseDC(nullptr, screen);
    return image;
}

// A client rectangle starts at 0,0, so its right and bottom are the width and height. Only its
// origin has to be converted to screen coordinates.
Image capture_client(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    HDC screen = GetDC(nullptr);
    Image image = read_dc(screen, origin.x, origin.y, client.right, client.bottom);
    ReleaseDC(nullptr, screen);
    return image;
}

namespace {

// What paint() draws into a screen-compatible memory bitmap of this size.
template <typename Paint>
Image render(int width, int height, Paint paint) {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // Made compatible with the screen, not with the new memory DC, which still holds its initial
    // monochrome bitmap and would give a monochrome one.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    paint(memory);
    Image image = read_dc(memory, 0, 0, width, height);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return image;
}

}  // namespace

Image print_window(HWND window) {
    RECT frame;
    GetWindowRect(window, &frame);
    return render(frame.right - frame.left, frame.bottom - frame.top, [window](HDC memory) {
        // SendMessageA returns only when the window has handled the message, so the drawing is
        // there when render reads the bitmap.
        SendMessageA(window, WM_PRINT, reinterpret_cast<WPARAM>(memory),
                     PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
    });
}

Image draw_icon(HICON icon, int size, COLORREF background) {
    return render(size, size, [=](HDC memory) {
        // The background goes in first, because the icon's transparent parts leave it showing.
        HBRUSH brush = CreateSolidBrush(background);
        RECT all{0, 0, size, size};
        FillRect(memory, &all, brush);
        DeleteObject(brush);
        DrawIconEx(memory, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    });
}

namespace {

// The inversions at both ends let an earlier result be passed in as crc to continue it; empty
// input returns crc unchanged. A table entry is its index put through eight shift steps: 128
// reaches 1 after seven, and the eighth makes it 0xEDB88320.
std::uint32_t crc32(const unsigned char* data, std::size_t size, std::uint32_t crc = 0) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Highest byte first, as PNG and the zlib checksum need it: 320 becomes 00 00 01 40.
void put_u32(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

// The length counts the data alone, while the checksum covers the type and the data. type must
// have at least four characters.
void put_chunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    std::vector<unsigned char> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put_u32(out, crc32(typed.data(), typed.size()));
}

// A zlib stream of stored (uncompressed) deflate blocks: simple and valid.
std::vector<unsigned char> zlib_stored(const std::vector<unsigned char>& raw) {
    std::vector<unsigned char> out{0x78, 0x01};
    std::size_t offset = 0;
    // A block's length field has 16 bits, hence the limit of 65535. For 70000 bytes the first
    // block takes 65535 with flag 0 and the second 4465 with flag 1. Testing at the end gives
    // empty input its one final block.
    do {
        const std::size_t length = std::min<std::size_t>(65535, raw.size() - offset);
        const bool last = offset + length == raw.size();
        out.push_back(last ? 1 : 0);
        // The length goes low byte first, followed by its complement: 4465 is 0x1171, written as
        // 71 11 8E EE.
        out.push_back(static_cast<unsigned char>(length & 0xFF));
        out.push_back(static_cast<unsigned char>(length >> 8));
        out.push_back(static_cast<unsigned char>(~length & 0xFF));
        out.push_back(static_cast<unsigned char>((~length >> 8) & 0xFF));
        out.insert(out.end(), raw.begin() + offset, raw.begin() + offset + length);
        offset += length;
    } while (offset < raw.size());
    // The Adler-32 checksum covers the raw bytes, not the block headers. The modulus keeps both
    // sums within 16 bits, so they fit into one word; a single zero byte gives 0x00010001.
    std::uint32_t a = 1, b = 0;
    for (unsigned char byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put_u32(out, (b << 16) | a);
    return out;
}

}  // namespace

bool write_png(const Image& image, const std::string& path) {
    std::vector<unsigned char> raw;
    // Each row takes one filter byte and three bytes a pixel: 320 x 240 needs 240 * 961 = 230640
    // bytes.
    raw.reserve(static_cast<std::size_t>(image.height) * (1 + 3 * image.width));
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < image.width; ++x) {
            const COLORREF p = image.at(x, y);
            raw.push_back(GetRValue(p));
            raw.push_back(GetGValue(p));
            raw.push_back(GetBValue(p));
        }
    }
    std::vector<unsigned char> header;
    put_u32(header, static_cast<std::uint32_t>(image.width));
    put_u32(header, static_cast<std::uint32_t>(image.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB

    std::vector<unsigned char> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", zlib_stored(raw));
    put_chunk(png, "IEND", {});

    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // fclose comes first so that the file is closed even after a short write. Its result counts,
    // because buffered bytes may fail to reach the disk only then.
    return std::fclose(file) == 0 && written;
}

}  // namespace host
