// A script window as the runtime keeps it: a real window of the host's own class, an off-screen
// DIB section selected into a memory DC and copied to the window on WM_PAINT, up to 64 host
// controls (objects), and the runtime's record of all that, filled from the real objects.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "host/plugin.h"

namespace host {

// The runtime's per-window record. Offsets are those the runtime uses; the fields the plugin
// does not interpret are filled with recognisable values (pass_through_value).
struct WindowRecord {
    std::int32_t header;                  // +0
    std::int32_t bitmap_width;            // +4
    std::int32_t bitmap_height;           // +8
    std::int32_t palette_mode;            // +12
    std::int32_t bitmap_dc;               // +16
    std::int32_t pixel_bits;              // +20
    std::int32_t reserved_24[7];          // +24
    std::int32_t window;                  // +52
    std::int32_t instance;                // +56
    std::int32_t fields_60[3];            // +60
    std::int32_t window_id;               // +72
    std::int32_t field_76;                // +76
    std::int32_t window_width;            // +80
    std::int32_t window_height;           // +84
    std::int32_t fields_88[5];            // +88
    std::int32_t position_x;              // +108
    std::int32_t position_y;              // +112
    std::int32_t object_width;            // +116
    std::int32_t object_height;           // +120
    std::int32_t fields_124[7];           // +124
    std::int32_t font;                    // +152
    std::int32_t field_156;               // +156
    std::int32_t colour;                  // +160
    std::int32_t objects[64];             // +164
    std::int32_t object_modes[64];        // +420
    std::int32_t fields_676[4];           // +676
};
static_assert(offsetof(WindowRecord, window) == 52);
static_assert(offsetof(WindowRecord, window_id) == 72);
static_assert(offsetof(WindowRecord, position_x) == 108);
static_assert(offsetof(WindowRecord, font) == 152);
static_assert(offsetof(WindowRecord, colour) == 160);
static_assert(offsetof(WindowRecord, objects) == 164);
static_assert(offsetof(WindowRecord, object_modes) == 420);
static_assert(sizeof(WindowRecord) == 692);

// Value stored in a field the host passes through untouched: 0x5A000000 + its offset.
constexpr std::int32_t pass_through_value(int offset) { return 0x5A000000 + offset; }

// Mode words the stand-in host gives its objects.
inline constexpr std::int32_t button_object_mode = 1;
inline constexpr std::int32_t input_object_mode = 2;

// Bytes of one bitmap row: width x bytes per pixel, rounded up to a multiple of 4.
constexpr int row_stride(int width, int bytes_per_pixel) { return (width * bytes_per_pixel + 3) / 4 * 4; }

struct WindowOptions {
    int id = 0;
    int width = 320;   // client and bitmap size
    int height = 240;
    bool palette = false;
    int x = 40;
    int y = 40;
    bool visible = true;
    const char* title = "Ciswwra stand-in host";
};

class StandInWindow {
public:
    explicit StandInWindow(const WindowOptions& options = {});
    ~StandInWindow();
    StandInWindow(const StandInWindow&) = delete;
    StandInWindow& operator=(const StandInWindow&) = delete;

    // The record's address, as a command receives it.
    Param record() const { return address_param(&record_); }
    WindowRecord& fields() { return record_; }

    HWND hwnd() const { return window_; }
    bool alive() const { return IsWindow(window_) != FALSE; }
    HDC bitmap_dc() const { return memory_dc_; }
    unsigned char* bits() const { return bits_; }
    int stride() const;
    int width() const { return record_.bitmap_width; }
    int height() const { return record_.bitmap_height; }

    // Host objects: a push button or an input box at the current position, stored as the next
    // object number. The control identifier is the object number. Returns the object number.
    int add_button(const char* text);
    int add_input(const char* text);
    HWND object(int n) const;

    void set_position(int x, int y);
    void set_object_size(int width, int height);
    void set_colour(COLORREF colour);

    // Copies the bitmap to the window now.
    void redraw();
    // A pixel of the off-screen bitmap, read through GDI.
    COLORREF bitmap_pixel(int x, int y) const;

private:
    int add_object(const char* class_name, const char* text, DWORD style, DWORD ex_style, std::int32_t mode);
    static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    WindowRecord record_{};
    HWND window_ = nullptr;
    HDC memory_dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_bitmap_ = nullptr;
    HFONT font_ = nullptr;
    unsigned char* bits_ = nullptr;
    int object_count_ = 0;
};

}  // namespace host
