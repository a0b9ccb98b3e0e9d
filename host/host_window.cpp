#include "host/host_window.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace host {
namespace {

constexpr char window_class_name[] = "CiswwraStandInHost";

// The flag is set only after registration succeeds, so a failed attempt can be repeated by the
// next window. Once it is set, later calls ignore their argument.
void register_window_class(WNDPROC procedure) {
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXA window_class{};
    window_class.cbSize = sizeof window_class;
    // The two redraw styles invalidate the whole client area when its size changes. Without
    // CS_DBLCLKS the window would get no double-click messages.
    window_class.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.hIcon = LoadIconA(GetModuleHandleA(nullptr), "HSP2");
    window_class.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    window_class.hbrBackground = nullptr;
    window_class.lpszClassName = window_class_name;
    if (RegisterClassExA(&window_class) == 0) throw std::runtime_error("window class not registered");
    registered = true;
}

// Keeps the low 32 bits, which is the whole value in a 32-bit process. object() turns such a field
// back into a handle.
std::int32_t as_param(const void* value) { return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(value)); }

// What HSP 3's record points at as the runtime's window manager.
const int hsp3_window_manager = 0;

}  // namespace

StandInWindow::StandInWindow(const WindowOptions& options) : runtime_(options.runtime) {
    register_window_class(window_proc);

    // The off-screen bitmap: 24 bits a pixel, or 8 bits with a 256-entry grey palette.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info{};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = options.width;
    info.header.biHeight = options.height;  // bottom-up
    info.header.biPlanes = 1;
    info.header.biBitCount = options.palette ? 8 : 24;
    info.header.biCompression = BI_RGB;
    if (options.palette) {
        info.header.biClrUsed = 256;
        for (int i = 0; i < 256; ++i) {
            const auto level = static_cast<BYTE>(i);
            info.colours[i] = {level, level, level, 0};
        }
    }
    HDC screen = GetDC(nullptr);
    memory_dc_ = CreateCompatibleDC(screen);
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (memory_dc_ == nullptr || bitmap_ == nullptr) throw std::runtime_error("off-screen bitmap not created");
    bits_ = static_cast<unsigned char*>(bits);
    old_bitmap_ = SelectObject(memory_dc_, bitmap_);
    PatBlt(memory_dc_, 0, 0, options.width, options.height, WHITENESS);

    RECT frame{0, 0, options.width, options.height};
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    AdjustWindowRect(&frame, style, FALSE);
    window_ = CreateWindowExA(0, window_class_name, options.title, style, options.x, options.y,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                              GetModuleHandleA(nullptr), this);
    if (window_ == nullptr) throw std::runtime_error("host window not created");

    font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    for (int offset = 0; offset < static_cast<int>(sizeof record_); offset += 4) {
        reinterpret_cast<std::int32_t*>(&record_)[offset / 4] = pass_through_value(offset);
    }
    record_.bitmap_width = options.width;
    record_.bitmap_height = options.height;
    record_.palette_mode = options.palette ? 1 : 0;
    record_.bitmap_dc = as_param(memory_dc_);
    record_.pixel_bits = as_param(bits_);
    record_.window = as_param(window_);
    record_.instance = as_param(GetModuleHandleA(nullptr));
    record_.window_id = options.id;
    record_.window_width = options.width;
    record_.window_height = options.height;
    record_.position_x = 0;
    record_.position_y = 0;
    record_.object_width = 64;
    record_.object_height = 24;
    record_.font = as_param(font_);
    record_.colour = 0;
    for (int n = 0; n < 64; ++n) {
        record_.objects[n] = 0;
        record_.object_modes[n] = 0;
    }

    if (runtime_ == Runtime::hsp3) {
        // As the runtime leaves a window after its creation: no objects, no slow text.
        hsp3_record_.emplace(sizeof(Hsp3WindowRecord), GuardedEdge::end);
        Hsp3WindowRecord& hsp3 = hsp3_fields();
        hsp3 = {};
        GetObjectA(font_, sizeof logical_font_, &logical_font_);
        hsp3.object_set_mode = 1;
        hsp3.logical_font = as_param(&logical_font_);
        hsp3.tab_move = 1;
        hsp3.stride = stride();
        hsp3.object_style = WS_CHILD | WS_VISIBLE;
        hsp3.object_limit = hsp3_object_limit;
        hsp3.window_manager = as_param(&hsp3_window_manager);
        hsp3.fields_308[2] = -1;  // +316: no custom button image
        hsp3.resource_name[0] = as_param(&hsp3.resource_name[2]);  // an empty string in place
    }

    if (options.visible) {
        ShowWindow(window_, SW_SHOWNORMAL);
        UpdateWindow(window_);
    }
}

// The window may already be gone, hence the check. Clearing the user data first makes messages
// sent during destruction find no object. The old bitmap goes back before the deletes, since GDI
// does not delete a bitmap that is still selected. The font is a stock object and needs no
// deletion.
StandInWindow::~StandInWindow() {
    if (IsWindow(window_)) {
        SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    // The window's destruction may post a quit message (the plugin's doing); it must not end a
    // later test's pump.
    MSG message;
    while (PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    SelectObject(memory_dc_, old_bitmap_);
    DeleteObject(bitmap_);
    DeleteDC(memory_dc_);
}

// A bitmap 5 pixels wide has rows of 16 bytes at 24 bits (15 rounded up) and of 8 bytes with a
// palette (5 rounded up).
int StandInWindow::stride() const { return row_stride(record_.bitmap_width, record_.palette_mode ? 1 : 3); }

int StandInWindow::add_object(const char* class_name, const char* text, DWORD style, DWORD ex_style,
                              std::int32_t mode) {
    if (object_count_ >= 64) throw std::runtime_error("no free host object");
    const int n = object_count_++;
    HWND control = CreateWindowExA(ex_style, class_name, text, WS_CHILD | WS_VISIBLE | style, record_.position_x,
                                   record_.position_y, record_.object_width, record_.object_height, window_,
                                   reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(n)), GetModuleHandleA(nullptr),
                                   nullptr);
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    record_.objects[n] = as_param(control);
    record_.object_modes[n] = mode;
    if (runtime_ == Runtime::hsp3) put_hsp3_object(n, control, mode == button_object_mode ? hsp3_button_mode : hsp3_input_mode);
    // Like the runtime, the next object goes below this one.
    record_.position_y += record_.object_height;
    return n;
}

int StandInWindow::add_button(const char* text) {
    return add_object("BUTTON", text, WS_TABSTOP | BS_PUSHBUTTON, 0, button_object_mode);
}

int StandInWindow::add_input(const char* text) {
    return add_object("EDIT", text, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, input_object_mode);
}

Param StandInWindow::record() const {
    if (runtime_ == Runtime::hsp2) return address_param(&record_);
    std::memcpy(hsp3_fields().head, &record_, sizeof Hsp3WindowRecord::head);
    return address_param(hsp3_record_->data());
}

Hsp3WindowRecord& StandInWindow::hsp3_fields() const {
    if (!hsp3_record_) throw std::logic_error("an HSP 2 window has no HSP 3 record");
    return *reinterpret_cast<Hsp3WindowRecord*>(hsp3_record_->data());
}

std::span<Hsp3ObjectEntry> StandInWindow::hsp3_objects() const {
    if (!hsp3_objects_) return {};
    return {reinterpret_cast<Hsp3ObjectEntry*>(hsp3_objects_->data()), hsp3_objects_->size() / sizeof(Hsp3ObjectEntry)};
}

// The list grows into new memory that ends against an inaccessible page, and the old memory is
// given back: a command holding on to the old address would fault.
void StandInWindow::grow_hsp3_list(std::size_t entries) {
    const std::span<Hsp3ObjectEntry> old_entries = hsp3_objects();
    if (entries <= old_entries.size()) return;
    GuardedBuffer grown(entries * sizeof(Hsp3ObjectEntry), GuardedEdge::end);
    auto* list = reinterpret_cast<Hsp3ObjectEntry*>(grown.data());
    std::fill(list, list + entries, Hsp3ObjectEntry{});
    std::copy(old_entries.begin(), old_entries.end(), list);
    hsp3_objects_.reset();
    hsp3_objects_.emplace(std::move(grown));
    Hsp3WindowRecord& hsp3 = hsp3_fields();
    hsp3.object_list = address_param(hsp3_objects_->data());
    hsp3.object_entries = static_cast<std::int32_t>(entries);
}

void StandInWindow::put_hsp3_object(int n, HWND control, std::int16_t mode) {
    grow_hsp3_list(static_cast<std::size_t>(n) + 1);
    Hsp3ObjectEntry& entry = hsp3_objects()[static_cast<std::size_t>(n)];
    entry = {};
    entry.mode = mode;
    entry.window_record = address_param(hsp3_record_->data());
    entry.window = as_param(control);
}

void StandInWindow::set_object(int n, HWND control) {
    if (n < 0 || n >= 64) throw std::out_of_range("host objects are 0..63");
    record_.objects[n] = as_param(control);
    if (runtime_ == Runtime::hsp3) put_hsp3_object(n, control, hsp3_button_mode);
}

void StandInWindow::delete_object(int n) {
    if (n < 0 || n >= object_count_) throw std::out_of_range("no such object");
    DestroyWindow(object(n));
    record_.objects[n] = 0;
    record_.object_modes[n] = 0;
    if (runtime_ == Runtime::hsp3) hsp3_objects()[static_cast<std::size_t>(n)] = {};
}

// Goes through an unsigned type so that a value with its top bit set is not sign-extended. n must
// be from 0 to 63; a number not handed out yet gives nullptr.
HWND StandInWindow::object(int n) const {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(record_.objects[n])));
}

void StandInWindow::set_position(int x, int y) {
    record_.position_x = x;
    record_.position_y = y;
}

void StandInWindow::set_object_size(int width, int height) {
    record_.object_width = width;
    record_.object_height = height;
}

void StandInWindow::set_colour(COLORREF colour) { record_.colour = static_cast<std::int32_t>(colour); }

// UpdateWindow sends WM_PAINT at once, but only when some part of the window is invalid, so the
// invalidation has to come first.
void StandInWindow::redraw() {
    InvalidateRect(window_, nullptr, FALSE);
    UpdateWindow(window_);
}

// GDI may hold drawing calls back in a batch, and the flush completes them before the read. Here y
// counts from the top, unlike the rows behind bits_. A point outside the bitmap gives CLR_INVALID.
COLORREF StandInWindow::bitmap_pixel(int x, int y) const {
    GdiFlush();
    return GetPixel(memory_dc_, x, y);
}

LRESULT CALLBACK StandInWindow::window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // The creation data carries the object pointer given to CreateWindowExA. Messages that arrive
    // before this one find a null self and do without the object.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<StandInWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // BeginPaint and EndPaint run even without an object, because they validate the window;
        // otherwise WM_PAINT would keep coming.
        HDC dc = BeginPaint(window, &paint);
        if (self != nullptr) {
            BitBlt(dc, 0, 0, self->record_.bitmap_width, self->record_.bitmap_height, self->memory_dc_, 0, 0,
                   SRCCOPY);
        }
        EndPaint(window, &paint);
        return 0;
    }
    // Reports the background as erased, so nothing is painted ahead of the bitmap copy and redraws
    // do not flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_SIZE:
        // Only the window size follows the client area; the bitmap keeps the size it was created
        // with.
        if (self != nullptr) {
            self->record_.window_width = LOWORD(lparam);
            self->record_.window_height = HIWORD(lparam);
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace host
