// Commands on the controls of a script's windows: the host's objects (0..63) and the controls the
// plugin made (64..127). Each works straight on the control's window and keeps nothing.
//
// A number may name an empty host slot or a plugin entry never filled: its handle is 0. Such a
// call gives its normal result without any window call, since some calls would reach every window
// for a handle of 0 (InvalidateRect repaints the whole desktop, SetFocus takes the focus away,
// PostMessageA posts to the script's thread).
#include <windows.h>

#include <array>

#include "frame/gdi_handles.h"
#include "frame/hspdllh4.h"
#include "frame/object_table.h"

using namespace ciswwra;

namespace {

void repaint_whole(HWND control) { InvalidateRect(control, nullptr, TRUE); }

void add_style(HWND control, DWORD bits) {
    SetWindowLongA(control, GWL_STYLE, GetWindowLongA(control, GWL_STYLE) | static_cast<LONG>(bits));
}

SIZE window_size(HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// btnable types 0..5 act on the control's state; 6..21 add button style bits.
constexpr Param enable_type = 0;
constexpr Param disable_type = 1;
constexpr Param hide_type = 2;
constexpr Param show_type = 3;
constexpr Param font_type = 4;
constexpr Param owner_draw_type = 5;
constexpr Param first_style_type = 6;

constexpr DWORD owner_draw_ex_style = WS_EX_TRANSPARENT;
constexpr DWORD owner_draw_style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | BS_OWNERDRAW;
static_assert(owner_draw_style == 0x5400000B);

constexpr std::array<DWORD, 16> added_button_styles{
    BS_DEFPUSHBUTTON,                         // 6
    BS_LEFT,                                  // 7
    BS_RIGHT,                                 // 8
    BS_CENTER,                                // 9
    BS_TOP,                                   // 10
    BS_BOTTOM,                                // 11
    BS_MULTILINE,                             // 12
    BS_FLAT,                                  // 13
    BS_FLAT | BS_DEFPUSHBUTTON,               // 14
    BS_FLAT | BS_PUSHLIKE | BS_AUTOCHECKBOX,  // 15
    BS_PUSHLIKE | BS_AUTOCHECKBOX,            // 16
    BS_PUSHLIKE | BS_AUTO3STATE,              // 17
    BS_PUSHLIKE | BS_AUTORADIOBUTTON,         // 18
    BS_RIGHT | BS_LEFTTEXT,                   // 19
    BS_TOP | BS_RIGHT | BS_LEFTTEXT,          // 20
    BS_BOTTOM | BS_RIGHT | BS_LEFTTEXT,       // 21
};
constexpr Param last_btnable_type = first_style_type + static_cast<Param>(added_button_styles.size()) - 1;
static_assert(last_btnable_type == 21);

void apply_btnable_type(const HostWindow& window, HWND control, Param type) {
    switch (type) {
    case enable_type: EnableWindow(control, TRUE); break;
    case disable_type: EnableWindow(control, FALSE); break;
    case hide_type: ShowWindow(control, SW_HIDE); break;
    case show_type: ShowWindow(control, SW_SHOW); break;
    case font_type: SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(window.font()), 0); break;
    case owner_draw_type:
        SetWindowLongA(control, GWL_EXSTYLE, static_cast<LONG>(owner_draw_ex_style));
        SetWindowLongA(control, GWL_STYLE, static_cast<LONG>(owner_draw_style));
        break;
    default: add_style(control, added_button_styles[type - first_style_type]); break;
    }
}

// btnout: the outline's extended style and corner ellipse.
constexpr DWORD outline_ex_style = 0x0000000B;
constexpr int outline_corner = 3;
constexpr Param rounded_outline = 0;
constexpr Param rectangular_outline = 1;

constexpr UINT_PTR password_character = '*';

}  // namespace

// p1 window, p2 object number 0..127, p3 type 0..21: enable, disable, hide, show, the window's
// font, owner-drawn, or button style bits added to those the control has.
Result __stdcall btnable(Param p1, Param p2, Param p3, Param) {
    const HostWindow window(p1);
    const auto control = resolve_object(window, p2);
    if (!control || p3 < enable_type || p3 > last_btnable_type) return rejected;

    if (*control != nullptr) {
        apply_btnable_type(window, *control, p3);
        repaint_whole(*control);
    }
    return succeeded;
}

// p1 window, p2 host object 0..63: clicks the button once the host dispatches its messages.
Result __stdcall btngo(Param p1, Param p2, Param, Param) {
    const HostWindow window(p1);
    const auto control = resolve_host_object(window, p2);
    if (!control) return rejected;

    if (*control != nullptr) PostMessageA(*control, BM_CLICK, 0, 0);
    Sleep(20);
    return succeeded;
}

// p1 window, p2 object number 0..127, p3 0 rounded corners, 1 rectangular: clips the control to
// that outline of its own size.
Result __stdcall btnout(Param p1, Param p2, Param p3, Param) {
    const HostWindow window(p1);
    const auto control = resolve_object(window, p2);
    if (!control || (p3 != rounded_outline && p3 != rectangular_outline)) return rejected;
    if (*control == nullptr) return succeeded;

    const SIZE size = window_size(*control);
    SetWindowLongA(*control, GWL_EXSTYLE, static_cast<LONG>(outline_ex_style));
    unique_hrgn outline(p3 == rounded_outline
                            ? CreateRoundRectRgn(0, 0, size.cx, size.cy, outline_corner, outline_corner)
                            : CreateRectRgn(0, 0, size.cx, size.cy));
    // The window owns the region once it takes it; a region it refuses (a stale handle) is ours.
    if (SetWindowRgn(*control, outline.get(), TRUE) != 0) outline.release_ownership();
    return succeeded;
}

// p1 window, p2 text, p3 object number 0..127: the new label, and the window's font, which the
// control takes when the host next dispatches messages.
Result __stdcall btntext(Param p1, Param p2, Param p3, Param) {
    const HostWindow window(p1);
    const auto control = resolve_object(window, p3);
    if (p2 == 0 || !control) return rejected;
    if (*control == nullptr) return succeeded;

    PostMessageA(*control, WM_SETFONT, reinterpret_cast<WPARAM>(window.font()), 0);
    SetWindowTextA(*control, address_in<const char>(p2));
    repaint_whole(*control);
    return succeeded;
}

// p1 plugin object 64..127, or -1 for all of them up to the first entry never filled. The
// entries keep their handles.
Result __stdcall destroy(Param p1, Param, Param, Param) {
    constexpr Param all_plugin_objects = -1;
    if (p1 == all_plugin_objects) {
        for (Param n = first_plugin_object; n <= last_plugin_object && plugin_object(n) != nullptr; ++n) {
            DestroyWindow(plugin_object(n));
        }
        return succeeded;
    }
    const auto control = resolve_plugin_object(p1);
    if (!control) return rejected;

    if (*control != nullptr) DestroyWindow(*control);
    return succeeded;
}

// p1 window, p2 host object 0..63: the user drags the object with the mouse, as by a caption,
// until the button is released.
Result __stdcall exfree(Param p1, Param p2, Param, Param) {
    const HostWindow window(p1);
    const auto control = resolve_host_object(window, p2);
    if (!control) return rejected;
    if (*control == nullptr) return succeeded;

    ReleaseCapture();
    DefWindowProcA(*control, WM_NCLBUTTONDOWN, HTCAPTION, 0);
    return succeeded;
}

// p1 window, p2 object number 0..127, p3 x, p4 y in the parent's client area; the size stays.
Result __stdcall exmove(Param p1, Param p2, Param p3, Param p4) {
    const HostWindow window(p1);
    const auto control = resolve_object(window, p2);
    if (!control) return rejected;
    if (*control == nullptr) return succeeded;

    const SIZE size = window_size(*control);
    MoveWindow(*control, p3, p4, size.cx, size.cy, TRUE);
    return succeeded;
}

// p2 plugin object 64..127: gives it the keyboard focus. p2 -1: hands back n - 64 for the plugin
// control n that has the focus, 0 when none has it.
Result __stdcall exobjsel(Param, Param p2, Param, Param) {
    constexpr Param focus_query = -1;
    if (p2 == focus_query) {
        HWND focus = GetFocus();
        // With no focus anywhere, an entry never filled (0) must not count as the focused control.
        if (focus == nullptr) return succeeded;
        for (Param n = first_plugin_object; n <= last_plugin_object; ++n) {
            if (plugin_object(n) == focus) return hand_back(n - first_plugin_object);
        }
        return succeeded;
    }
    const auto control = resolve_plugin_object(p2);
    if (!control) return rejected;

    if (*control != nullptr) SetFocus(*control);
    return succeeded;
}

// p1 window, p2 object number 0..127, p3 width, p4 height: the control gets that window size and
// goes to the host's current position.
Result __stdcall exojsize(Param p1, Param p2, Param p3, Param p4) {
    const HostWindow window(p1);
    const auto control = resolve_object(window, p2);
    if (!control) return rejected;
    if (*control == nullptr) return succeeded;

    RECT client{};
    GetClientRect(*control, &client);
    MoveWindow(*control, client.left, client.top, p3, p4, TRUE);
    // The size the control took, which it may have kept within its own limits.
    const SIZE size = window_size(*control);
    MoveWindow(*control, window.position_x(), window.position_y(), size.cx, size.cy, TRUE);
    return succeeded;
}

// p1 window, p2 host object 0..63, p3 1 shows its vertical scroll bar, 0 hides it.
Result __stdcall exscset(Param p1, Param p2, Param p3, Param) {
    const HostWindow window(p1);
    const auto control = resolve_host_object(window, p2);
    if (!control || (p3 != 0 && p3 != 1)) return rejected;

    if (*control != nullptr) ShowScrollBar(*control, SB_VERT, p3 == 1);
    return succeeded;
}

// p1 window, p2 host object 0..63: the input box shows its text as asterisks.
Result __stdcall inpswd(Param p1, Param p2, Param, Param) {
    const HostWindow window(p1);
    const auto control = resolve_host_object(window, p2);
    if (!control) return rejected;
    if (*control == nullptr) return succeeded;

    add_style(*control, ES_PASSWORD);
    SendMessageA(*control, EM_SETPASSWORDCHAR, password_character, 0);
    return succeeded;
}
