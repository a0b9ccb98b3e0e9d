// The script's icon in the notification area, one for the whole plugin, and the taskbar's state.
// The icon's mouse events come to the window as the tray callback message, which the shared
// window procedure latches for taskcmd.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "frame/hspdllh4.h"
#include "frame/script_text.h"
#include "frame/window_subclass.h"

using namespace ciswwra;

namespace {

// The record as the first shells know it, ending with a 64-byte tip.
constexpr DWORD tray_record_size = NOTIFYICONDATAA_V1_SIZE;
constexpr std::size_t tip_field_bytes = 64;
static_assert(tray_record_size == 88);
static_assert(sizeof(NOTIFYICONDATAA::szTip) >= tip_field_bytes);
static_assert(sizeof(APPBARDATA) == 36);

constexpr Param auto_hide_query = 0;
constexpr Param always_on_top_query = 1;

}  // namespace

// p1 window, p2 tip text: the host's icon in the notification area, its events sent to the window.
Result __stdcall tasktry(Param p1, Param p2, Param, Param) {
    const HostWindow window(p1);
    if (!InstallSubclass(window.window(), window.id())) return rejected;

    NOTIFYICONDATAA& record = tray_icon_record();
    record.cbSize = tray_record_size;
    record.hWnd = window.window();
    record.uID = tray_icon_id;
    record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    record.uCallbackMessage = tray_callback_message;
    // The shell keeps a copy of the icon: the one an earlier call loaded is destroyed once the
    // record holds the new one, or each call would leave an icon behind.
    const HICON replaced = record.hIcon;
    record.hIcon = static_cast<HICON>(LoadImageA(window.instance(), "HSP2", IMAGE_ICON, 16, 16, 0));
    copy_text_within(record.szTip, tip_field_bytes, address_in<const char>(p2));
    Shell_NotifyIconA(NIM_ADD, &record);
    if (replaced != nullptr && replaced != record.hIcon) DestroyIcon(replaced);
    return succeeded;
}

Result __stdcall taskclr(Param, Param, Param, Param) {
    Shell_NotifyIconA(NIM_DELETE, &tray_icon_record());
    return succeeded;
}

// p1 0 (or negative): does the taskbar hide itself, status 1 yes, 2 no; 1: is it always on top,
// status 3 yes, 4 no; any other query 0.
Result __stdcall taskopt(Param p1, Param, Param, Param) {
    const Param query = std::max(p1, auto_hide_query);
    APPBARDATA taskbar{};
    taskbar.cbSize = sizeof taskbar;
    const auto state = static_cast<UINT>(SHAppBarMessage(ABM_GETSTATE, &taskbar));

    switch (query) {
    case auto_hide_query: return hand_back((state & ABS_AUTOHIDE) != 0 ? 1 : 2);
    case always_on_top_query: return hand_back((state & ABS_ALWAYSONTOP) != 0 ? 3 : 4);
    default: return succeeded;
    }
}
