// A script window as the runtime keeps it: a real window of the host's own class, an off-screen
// DIB section selected into a memory DC and copied to the window on WM_PAINT, up to 64 host
// controls (objects), and the runtime's record of all that, filled from the real objects: HSP 2's,
// or HSP 3's (444 bytes against an inaccessible page, its objects in a list that moves as objects
// are added).
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include <optional>

#include "host/guarded_memory.h"
#include "host/plugin.h"
#include "host/runtime.h"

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

// HSP 3's window record: the head as HSP 2's, then the runtime's own fields.
struct Hsp3WindowRecord {
    std::int32_t head[41];              // +0..+163, laid out as WindowRecord's
    std::int32_t text_speed;            // +164
    std::int32_t slow_text[4];          // +168
    std::int32_t slow_message;          // +184, an address
    std::int32_t focus_flag;            // +188
    std::int32_t object_set_mode;       // +192
    std::int32_t logical_font;          // +196, an address
    std::int32_t padding[14];           // +200
    std::int32_t style;                 // +256
    std::int32_t copy_rate;             // +260
    std::int32_t tab_move;              // +264
    std::int32_t stride;                // +268
    std::int32_t print_size[2];         // +272
    std::int32_t object_style;          // +280
    std::int32_t object_list;           // +284, null while there are no objects
    std::int32_t object_entries;        // +288
    std::int32_t object_limit;          // +292
    std::int16_t saved_positions[4];    // +296
    std::int32_t window_manager;        // +304, an address
    std::int32_t fields_308[28];        // +308
    std::int32_t resource_name[6];      // +420, the runtime's own string object
};
static_assert(offsetof(Hsp3WindowRecord, object_list) == 284);
static_assert(offsetof(Hsp3WindowRecord, object_limit) == 292);
static_assert(offsetof(Hsp3WindowRecord, window_manager) == 304);
static_assert(offsetof(Hsp3WindowRecord, resource_name) == 420);
static_assert(sizeof(Hsp3WindowRecord) == 444);

// One entry of HSP 3's object list.
struct Hsp3ObjectEntry {
    std::int16_t mode;           // +0, 0 for a free entry
    std::int16_t option;         // +2
    std::int32_t window_record;  // +4
    std::int32_t window;         // +8
    std::int32_t value;          // +12
    std::int32_t used_size;      // +16
    std::int32_t rest[13];       // +20
};
static_assert(sizeof(Hsp3ObjectEntry) == 72);

inline constexpr std::int32_t hsp3_object_limit = 1024;
inline constexpr std::int16_t hsp3_button_mode = 0x101;
inline constexpr std::int16_t hsp3_input_mode = 0x105;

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
    Runtime runtime = Runtime::hsp2;  // whose record record() hands over
};

class StandInWindow {
public:
    explicit StandInWindow(const WindowOptions& options = {});
    ~StandInWindow();
    StandInWindow(const StandInWindow&) = delete;
    StandInWindow& operator=(const StandInWindow&) = delete;

    // The record's address, as a command receives it. HSP 3's record takes the head of fields()
    // as it is at this call.
    Param record() const;
    // The window as HSP 2's record describes it (for HSP 3 as well: its head and objects).
    WindowRecord& fields() { return record_; }
    Runtime runtime() const { return runtime_; }
    // HSP 3's record and its object list (empty while there are no objects).
    Hsp3WindowRecord& hsp3_fields() const;
    std::span<Hsp3ObjectEntry> hsp3_objects() const;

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
    // Puts control at object n as the runtime would after making objects up to n (HSP 3: the list
    // grown to n + 1 entries, those between free). Objects added later still take the next number.
    void set_object(int n, HWND control);
    // Deletes object n, as the runtime does: its control destroyed, its number free (HSP 2: the
    // handle 0; HSP 3: the entry free, the list as long as before).
    void delete_object(int n);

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

    void grow_hsp3_list(std::size_t entries);
    void put_hsp3_object(int n, HWND control, std::int16_t mode);

    WindowRecord record_{};
    Runtime runtime_;
    std::optional<GuardedBuffer> hsp3_record_;
    std::optional<GuardedBuffer> hsp3_objects_;
    LOGFONTA logical_font_{};
    HWND window_ = nullptr;
    HDC memory_dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_bitmap_ = nullptr;
    HFONT font_ = nullptr;
    unsigned char* bits_ = nullptr;
    int object_count_ = 0;
};

}  // namespace host
