// Scope owners for the GDI objects and device contexts that a command creates or selects: each
// is released, and each selection undone, when the command's scope ends.
#pragma once

#include <windows.h>

#include <utility>

namespace ciswwra {

template <typename Handle, auto release>
class unique_handle {
public:
    unique_handle() = default;
    explicit unique_handle(Handle handle) : handle_(handle) {}
    unique_handle(const unique_handle&) = delete;
    unique_handle& operator=(const unique_handle&) = delete;
    unique_handle(unique_handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    unique_handle& operator=(unique_handle&& other) noexcept {
        reset(std::exchange(other.handle_, nullptr));
        return *this;
    }
    ~unique_handle() { reset(); }

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    Handle release_ownership() { return std::exchange(handle_, nullptr); }
    void reset(Handle handle = nullptr) {
        if (handle_ != nullptr) release(handle_);
        handle_ = handle;
    }

private:
    Handle handle_ = nullptr;
};

inline void delete_gdi_object(HGDIOBJ object) { DeleteObject(object); }
inline void delete_dc(HDC dc) { DeleteDC(dc); }

using unique_hbrush = unique_handle<HBRUSH, delete_gdi_object>;
using unique_hpen = unique_handle<HPEN, delete_gdi_object>;
using unique_hbitmap = unique_handle<HBITMAP, delete_gdi_object>;
using unique_hrgn = unique_handle<HRGN, delete_gdi_object>;
using unique_hfont = unique_handle<HFONT, delete_gdi_object>;
using unique_hdc = unique_handle<HDC, delete_dc>;

// A device context obtained with GetDC, given back with ReleaseDC.
class unique_window_dc {
public:
    explicit unique_window_dc(HWND window) : window_(window), dc_(GetDC(window)) {}
    unique_window_dc(const unique_window_dc&) = delete;
    unique_window_dc& operator=(const unique_window_dc&) = delete;
    ~unique_window_dc() {
        if (dc_ != nullptr) ReleaseDC(window_, dc_);
    }
    HDC get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// The device context of a whole window, its frame included, obtained with GetWindowDC and given
// back with ReleaseDC.
class unique_whole_window_dc {
public:
    explicit unique_whole_window_dc(HWND window) : window_(window), dc_(GetWindowDC(window)) {}
    unique_whole_window_dc(const unique_whole_window_dc&) = delete;
    unique_whole_window_dc& operator=(const unique_whole_window_dc&) = delete;
    ~unique_whole_window_dc() {
        if (dc_ != nullptr) ReleaseDC(window_, dc_);
    }
    HDC get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// Selects an object into a device context and selects the previous one back at scope end.
class unique_select_object {
public:
    unique_select_object(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    unique_select_object(const unique_select_object&) = delete;
    unique_select_object& operator=(const unique_select_object&) = delete;
    ~unique_select_object() {
        if (previous_ != nullptr && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
    }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

}  // namespace ciswwra
