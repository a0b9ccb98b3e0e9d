// Images between a window's off-screen bitmap and the world around it: icons taken from program
// files and drawn into the bitmap, the screen copied into it, clipboard bitmaps pasted into it, and
// a rectangle of it put on the clipboard or onto a button. The commands that change the bitmap
// invalidate the window so that the host repaints it from the bitmap.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "frame/gdi_handles.h"
#include "frame/hspdllh4.h"
#include "frame/plugin_instance.h"
#include "frame/script_text.h"
#include "graphics/gdi_space.h"

using namespace ciswwra;

namespace {

// The source of putclip and imgobj, for whichever window they are given; set by clippos alone.
struct ClipRectangle {
    std::int32_t x, y, width, height;
};
ClipRectangle clip_rectangle{};

// Whether GDI can address the clip rectangle; clippos stores any values.
bool clip_rectangle_in_gdi_space() {
    return rectangle_in_gdi_space(clip_rectangle.x, clip_rectangle.y, clip_rectangle.width, clip_rectangle.height);
}

// The size of the bitmap the last getclip pasted, 0 x 0 when it found none.
struct ClipboardImageSize {
    std::int32_t width, height;
};
ClipboardImageSize clipboard_image_size{};

// Icons, like the rest of the bitmap's GDI drawing, are drawn at their own size; the area the
// window repaints after icondraw is the standard icon's, whatever the icon's real size.
constexpr int repainted_icon_size = 32;
constexpr UINT icon_count_query = static_cast<UINT>(-1);
constexpr LONG picture_button_style = WS_CHILD | WS_VISIBLE | BS_BITMAP;

void repaint_whole_client_area(HWND window) { InvalidateRect(window, nullptr, TRUE); }

// ExtractIconA answers 1 for a file that is no program, library or icon file: no icon either.
bool is_icon(HICON icon) { return icon != nullptr && icon != reinterpret_cast<HICON>(1); }

void draw_icon(HDC dc, int x, int y, HICON icon) { DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

// x + size, held at the end of the coordinate range instead of wrapping around.
LONG far_edge(std::int32_t start, int size) {
    return static_cast<LONG>(std::min<std::int64_t>(std::int64_t{start} + size, std::numeric_limits<LONG>::max()));
}

// A bitmap in the format of the window bitmap's device context, or null when GDI refuses the
// size. GDI hands a shared one-pixel bitmap for a size of 0, which is no picture either.
unique_hbitmap compatible_bitmap(HDC dc, std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return unique_hbitmap();
    return unique_hbitmap(CreateCompatibleBitmap(dc, width, height));
}

// Pastes the clipboard's bitmap at (0, 0) of the window bitmap and answers its size, 0 x 0 when
// the clipboard holds none, is busy, or its bitmap cannot be read (selected into another context).
ClipboardImageSize paste_clipboard_bitmap(const HostWindow& window) {
    ClipboardImageSize pasted{};
    if (IsClipboardFormatAvailable(CF_BITMAP) && OpenClipboard(window.window())) {
        const auto bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
        if (bitmap != nullptr) {
            const unique_hdc memory(CreateCompatibleDC(window.bitmap_dc()));
            // The clipboard keeps its bitmap: it leaves the context before the context goes.
            const unique_select_object select_bitmap(memory.get(), bitmap);
            BITMAP size{};
            if (GetCurrentObject(memory.get(), OBJ_BITMAP) == bitmap && GetObjectA(bitmap, sizeof size, &size) != 0) {
                pasted = {size.bmWidth, size.bmHeight};
                BitBlt(window.bitmap_dc(), 0, 0, size.bmWidth, size.bmHeight, memory.get(), 0, 0, SRCCOPY);
            }
        }
        CloseClipboard();
    }
    repaint_whole_client_area(window.window());
    return pasted;
}

// The clip rectangle of the window bitmap stretched onto a new bitmap of width x height; null,
// with no GDI call, when the rectangle holds no pixel to copy or lies outside GDI's space, and
// null when GDI makes no such bitmap.
unique_hbitmap stretched_clip_rectangle(HDC dc, std::int32_t width, std::int32_t height) {
    if (clip_rectangle.width == 0 || clip_rectangle.height == 0 || !clip_rectangle_in_gdi_space()) {
        return unique_hbitmap();
    }
    unique_hbitmap copy = compatible_bitmap(dc, width, height);
    if (!copy) return copy;
    const unique_hdc memory(CreateCompatibleDC(dc));
    const unique_select_object select_copy(memory.get(), copy.get());
    if (!StretchBlt(memory.get(), 0, 0, width, height, dc, clip_rectangle.x, clip_rectangle.y, clip_rectangle.width,
                    clip_rectangle.height, SRCCOPY)) {
        return unique_hbitmap();
    }
    return copy;
}

// Hands the bitmap over to the clipboard, owned by the window; answers whether it took it.
bool put_on_clipboard(HWND owner, unique_hbitmap& bitmap) {
    if (!OpenClipboard(owner)) return false;
    EmptyClipboard();
    const bool taken = SetClipboardData(CF_BITMAP, bitmap.get()) != nullptr;
    if (taken) bitmap.release_ownership();
    CloseClipboard();
    return taken;
}

// The pictures this plugin made and handed to buttons. A button given a new picture by imgobj
// lets go of the old one, which is deleted when it is one of these: a script calling imgobj in a
// loop would otherwise use up the GDI heap of Windows 95 and 98. Pictures set by the script or
// the host are never in the table and never deleted.
struct ButtonPicture {
    HWND button;
    HBITMAP picture;
};
constexpr int button_picture_slots = 64;
ButtonPicture button_pictures[button_picture_slots]{};

ButtonPicture* button_picture_of(HWND button) {
    for (ButtonPicture& entry : button_pictures) {
        if (entry.button == button) return &entry;
    }
    return nullptr;
}

// A destroyed button shows its picture no more: the picture goes, and its slot is free again.
void forget_destroyed_buttons() {
    for (ButtonPicture& entry : button_pictures) {
        if (entry.button != nullptr && !IsWindow(entry.button)) {
            DeleteObject(entry.picture);
            entry = {};
        }
    }
}

// The button now shows picture in place of previous: previous is deleted when this plugin made
// it for this button, and picture is kept in the table (it stays unlisted when the table is full,
// as a picture of the script's would).
void note_button_picture(HWND button, HBITMAP previous, HBITMAP picture) {
    ButtonPicture* entry = button_picture_of(button);
    if (entry != nullptr) {
        if (entry->picture == previous) DeleteObject(previous);
        *entry = {};
    }
    if (picture == nullptr) return;
    forget_destroyed_buttons();
    if (ButtonPicture* free_entry = button_picture_of(nullptr)) *free_entry = {button, picture};
}

// A copy of the clip rectangle of the window bitmap, at its own size; null when GDI makes no
// bitmap of that size, or, with no GDI call, when the rectangle lies outside GDI's space.
unique_hbitmap copy_of_clip_rectangle(HDC dc) {
    if (!clip_rectangle_in_gdi_space()) return unique_hbitmap();
    unique_hbitmap copy = compatible_bitmap(dc, clip_rectangle.width, clip_rectangle.height);
    if (copy) {
        const unique_hdc memory(CreateCompatibleDC(dc));
        const unique_select_object select_copy(memory.get(), copy.get());
        BitBlt(memory.get(), 0, 0, clip_rectangle.width, clip_rectangle.height, dc, clip_rectangle.x, clip_rectangle.y,
               SRCCOPY);
    }
    return copy;
}

}  // namespace

// p1 integer array for the icon handles, p2 file name, p3 icon index or -1 for all of them.
// Results -N for a file of N icons, also when one icon was taken; -1 for a file without icons
// (or no file name), leaving the data as it was. Handles are written only into the elements the
// variable has room for, and icons without room are not taken.
Result __stdcall geticon(Param p1, Param p2, Param p3, Param) {
    HostVariable icons(p1);
    icons.set_type(HostVariable::Type::integer);
    icons.set_mode(2);
    const char* file = address_in<const char>(p2);
    if (file == nullptr) return rejected;
    const auto count = static_cast<std::int32_t>(
        reinterpret_cast<std::uintptr_t>(ExtractIconA(plugin_instance(), file, icon_count_query)));
    if (count <= 0) return rejected;
    const int room = icons.capacity_ints();
    if (p3 == -1) {
        for (int i = 0; i < std::min(count, room); ++i) {
            icons.ints()[i] = static_cast<std::int32_t>(
                reinterpret_cast<std::uintptr_t>(ExtractIconA(plugin_instance(), file, static_cast<UINT>(i))));
        }
    } else if (room >= 1) {
        icons.ints()[0] = static_cast<std::int32_t>(
            reinterpret_cast<std::uintptr_t>(ExtractIconA(plugin_instance(), file, static_cast<UINT>(p3))));
    }
    return hand_back(count);
}

// p1 window, p2 icon handle, p3, p4 the icon's top-left corner in the bitmap.
Result __stdcall icondraw(Param p1, Param p2, Param p3, Param p4) {
    const HostWindow window(p1);
    draw_icon(window.bitmap_dc(), p3, p4, handle_from<HICON>(p2));
    const RECT repainted{p3, p4, far_edge(p3, repainted_icon_size), far_edge(p4, repainted_icon_size)};
    InvalidateRect(window.window(), &repainted, TRUE);
    return succeeded;
}

// p1 window, p2 file name: its first icon at the window's current position. A file without an
// icon draws nothing and still gives 0; no file name gives -1.
Result __stdcall dspicon(Param p1, Param p2, Param, Param) {
    const char* file = address_in<const char>(p2);
    if (file == nullptr) return rejected;
    const HostWindow window(p1);
    const HICON icon = ExtractIconA(nullptr, file, 0);
    if (is_icon(icon)) {
        draw_icon(window.bitmap_dc(), window.position_x(), window.position_y(), icon);
        DestroyIcon(icon);
    }
    repaint_whole_client_area(window.window());
    return succeeded;
}

// p1 window: the screen, as far as a full-screen window's client area reaches, copied to the
// top-left corner of the bitmap.
Result __stdcall deskcapt(Param p1, Param, Param, Param) {
    const HostWindow window(p1);
    const int width = GetSystemMetrics(SM_CXFULLSCREEN);
    const int height = GetSystemMetrics(SM_CYFULLSCREEN);
    const unique_whole_window_dc screen(GetDesktopWindow());
    BitBlt(window.bitmap_dc(), 0, 0, width, height, screen.get(), 0, 0, SRCCOPY);
    repaint_whole_client_area(window.window());
    return succeeded;
}

// p1 window, p2 mode, p3 y of the probe point. Mode 0 presses Print Screen (key-down only; the
// system puts its capture on the clipboard after the command has returned) and hands back the
// window at (0, p3); mode 1 pastes the clipboard's bitmap as getclip does, leaving the size that
// clipsize reads alone; other modes give -1.
Result __stdcall captmode(Param p1, Param p2, Param p3, Param) {
    if (p2 < 0 || p2 > 1) return rejected;
    if (p2 == 0) {
        const HWND found = WindowFromPoint(POINT{0, p3});
        keybd_event(VK_SNAPSHOT, 0, 0, 0);
        return hand_back_handle(found);
    }
    paste_clipboard_bitmap(HostWindow(p1));
    return succeeded;
}

// p1 window: the clipboard's bitmap pasted at (0, 0), its size kept for clipsize.
Result __stdcall getclip(Param p1, Param, Param, Param) {
    clipboard_image_size = paste_clipboard_bitmap(HostWindow(p1));
    return succeeded;
}

// p1 integer array: width and height of the last pasted bitmap, as far as it has room.
Result __stdcall clipsize(Param p1, Param, Param, Param) {
    HostVariable size(p1);
    store_ints(size, {clipboard_image_size.width, clipboard_image_size.height});
    return succeeded;
}

// p1..p4 x, y, width, height of the rectangle that putclip and imgobj take; not checked.
Result __stdcall clippos(Param p1, Param p2, Param p3, Param p4) {
    clip_rectangle = {p1, p2, p3, p4};
    return succeeded;
}

// p1 window, p2 x p3 the size of the clipboard's bitmap: the clip rectangle stretched to it. A
// size or rectangle that gives no bitmap, or a rectangle outside GDI's space, leaves the
// clipboard as it was; the result is 0 either way, and the window's bitmap is unchanged.
Result __stdcall putclip(Param p1, Param p2, Param p3, Param) {
    const HostWindow window(p1);
    unique_hbitmap copy = stretched_clip_rectangle(window.bitmap_dc(), p2, p3);
    if (copy) put_on_clipboard(window.window(), copy);
    return succeeded;
}

// p1 window, p2 host object 0..63: the object becomes a visible child button showing a copy of
// the clip rectangle (no picture for a rectangle GDI refuses or cannot address). Its other style
// bits are dropped. -1 for an object number out of range.
Result __stdcall imgobj(Param p1, Param p2, Param, Param) {
    if (p2 < 0 || p2 >= HostWindow::object_count) return rejected;
    const HostWindow window(p1);
    const HWND button = window.object(p2);
    // An empty slot or a destroyed control would take no picture: none is made for it.
    if (!IsWindow(button)) return succeeded;
    unique_hbitmap picture = copy_of_clip_rectangle(window.bitmap_dc());
    SetWindowLongA(button, GWL_STYLE, picture_button_style);
    const auto previous = reinterpret_cast<HBITMAP>(
        SendMessageA(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture.get())));
    // Only a button keeps the picture; for any other control it would be lost.
    const bool shown = picture && reinterpret_cast<HBITMAP>(SendMessageA(button, BM_GETIMAGE, IMAGE_BITMAP, 0)) ==
                                      picture.get();
    note_button_picture(button, previous, shown ? picture.get() : nullptr);
    if (shown) picture.release_ownership();
    return succeeded;
}
