// The plugin's shared window procedure on host windows, the event latches it fills and the
// records of the status bar and tray icon it cleans up.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <cstdint>

#include "frame/hspdllh4.h"

namespace ciswwra {

inline constexpr int subclass_slot_count = 32;
inline constexpr UINT tray_callback_message = WM_APP + 100;  // 0x8064
inline constexpr UINT tray_icon_id = 1;

// Puts SharedWindowProc in front of the window's own procedure. The slot is the window ID.
bool InstallSubclass(HWND window, Param slot);
LRESULT CALLBACK SharedWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The last chosen command identifier and tray mouse event, until the script polls them.
struct EventLatches {
    std::uint32_t command = 0;
    std::uint32_t tray_event = 0;
};
EventLatches& event_latches();

// The status bar created last, and the record the tray icon was added with. The window procedure
// reads both; the status bar and tray commands fill them.
HWND& status_bar_handle();
NOTIFYICONDATAA& tray_icon_record();

}  // namespace ciswwra
