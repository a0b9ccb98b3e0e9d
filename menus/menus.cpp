// Menu bar and popup menus. One table of numbered menus serves all windows: number 0 is the menu
// bar, numbers 1..255 are popup menus that hang into the bar or into each other as submenus, or
// pop up alone. Items are addressed by position. A chosen item reaches its window as WM_COMMAND,
// which the shared window procedure latches for toolcmd.
#include <windows.h>

#include <array>
#include <cstddef>
#include <utility>

#include "frame/gdi_handles.h"
#include "frame/handed_objects.h"
#include "frame/hspdllh4.h"
#include "frame/window_subclass.h"

using namespace ciswwra;

namespace {

constexpr int menu_count = 256;
constexpr Param bar_number = 0;
constexpr Param all_menus = -1;

// Mouse states as the script reads them: left or right button held.
constexpr std::int32_t left_button_state = 256;
constexpr std::int32_t right_button_state = 512;
constexpr Param expect_left_button = 1;
// Time for the button state to settle before it is read.
constexpr DWORD mouse_settle_milliseconds = 20;

// Makes a window open its system menu at the screen point in lParam.
constexpr UINT popup_system_menu_message = 0x0313;

// Windows 95 and NT 4 know only the item record without its last field (hbmpItem).
constexpr UINT menu_item_info_size = offsetof(MENUITEMINFOA, hbmpItem);

std::array<HMENU, menu_count> menu_table{};
Param current_menu = bar_number;
// The window on which menudsp last showed the bar.
HWND bar_window = nullptr;
// The bitmaps menubmp loaded that an item still shows.
HandedObjects<1024> item_bitmaps;

bool is_menu_number(Param n) { return n >= 0 && n < menu_count; }

// The menu under a number; nullptr for a number out of range or an empty entry.
HMENU menu_of(Param n) { return is_menu_number(n) ? menu_table[n] : nullptr; }

bool is_flag_choice(Param value, Param last) { return value >= 0 && value <= last; }

// Items of the numbered menus that hang `old_menu` as their submenu hang `new_menu` instead, so
// that titles and the positions of the items after them stay; with no new menu they go.
void rehang_submenu(HMENU old_menu, HMENU new_menu) {
    for (HMENU parent : menu_table) {
        if (parent == nullptr) continue;
        for (int position = GetMenuItemCount(parent) - 1; position >= 0; --position) {
            if (GetSubMenu(parent, position) != old_menu) continue;
            if (new_menu == nullptr) {
                RemoveMenu(parent, position, MF_BYPOSITION);
                continue;
            }
            MENUITEMINFOA item{};
            item.cbSize = menu_item_info_size;
            item.fMask = MIIM_SUBMENU;
            item.hSubMenu = new_menu;
            SetMenuItemInfoA(parent, position, TRUE, &item);
        }
    }
}

// Destroying a menu destroys its submenus too. Every submenu is a numbered menu of its own, so
// they are taken out first and live on under their numbers.
void destroy_keeping_submenus(HMENU menu) {
    for (int position = GetMenuItemCount(menu) - 1; position >= 0; --position) {
        if (GetSubMenu(menu, position) != nullptr) RemoveMenu(menu, position, MF_BYPOSITION);
    }
    DestroyMenu(menu);
}

// Puts a menu (or none) under a number and destroys the menu that was there, leaving no handle
// of it behind: not as a submenu of another numbered menu, nor as the bar of the window showing it.
void replace_menu(Param n, HMENU replacement) {
    HMENU old_menu = std::exchange(menu_table[n], replacement);
    if (old_menu == nullptr) return;
    if (bar_window != nullptr && GetMenu(bar_window) == old_menu) SetMenu(bar_window, nullptr);
    rehang_submenu(old_menu, replacement);
    destroy_keeping_submenus(old_menu);
}

}  // namespace

// p1 window, p2 menu number: a new empty menu under that number becomes the current menu.
Result __stdcall menuset(Param p1, Param p2, Param, Param) {
    const HostWindow window(p1);
    if (!InstallSubclass(window.window(), window.id())) return rejected;
    if (!is_menu_number(p2)) return rejected;

    if (p2 == bar_number) {
        SetMenu(window.window(), nullptr);
        replace_menu(p2, CreateMenu());
    } else {
        replace_menu(p2, CreatePopupMenu());
    }
    current_menu = p2;
    return succeeded;
}

// p2 text, p3 identifier (with MF_POPUP: the number of the menu to hang in), p4 MF_ flags.
Result __stdcall menuadd(Param, Param p2, Param p3, Param p4) {
    HMENU menu = menu_of(current_menu);
    if (menu == nullptr) return rejected;
    auto item = static_cast<UINT_PTR>(static_cast<std::uint32_t>(p3));
    if ((p4 & MF_POPUP) != 0) {
        if (!is_menu_number(p3)) return rejected;
        item = reinterpret_cast<UINT_PTR>(menu_table[p3]);
    }

    AppendMenuA(menu, static_cast<UINT>(p4), item, address_in<const char>(p2));
    return succeeded;
}

// p1 window: it shows the bar (none while the bar's entry is empty).
Result __stdcall menudsp(Param p1, Param, Param, Param) {
    const HostWindow window(p1);
    SetMenu(window.window(), menu_table[bar_number]);
    DrawMenuBar(window.window());
    bar_window = window.window();
    return succeeded;
}

// p1 menu number, p2 position of the item to remove; p1 = -1 destroys the menus from number 0 up
// to the first empty entry.
Result __stdcall menudel(Param p1, Param p2, Param, Param) {
    if (p1 == all_menus) {
        for (Param n = 0; n < menu_count && menu_table[n] != nullptr; ++n) replace_menu(n, nullptr);
        return succeeded;
    }
    HMENU menu = menu_of(p1);
    if (menu == nullptr) return rejected;

    RemoveMenu(menu, static_cast<UINT>(p2), MF_BYPOSITION);
    return succeeded;
}

// p1 menu number: it becomes the current menu.
Result __stdcall menusel(Param p1, Param, Param, Param) {
    if (menu_of(p1) == nullptr) return rejected;
    current_menu = p1;
    return succeeded;
}

// p1 menu number, p2 item position, p3 1 to set the check mark, 0 to remove it.
Result __stdcall menuchk(Param p1, Param p2, Param p3, Param) {
    HMENU menu = menu_of(p1);
    if (menu == nullptr || !is_flag_choice(p3, 1)) return rejected;

    CheckMenuItem(menu, static_cast<UINT>(p2), MF_BYPOSITION | (p3 == 1 ? MF_CHECKED : MF_UNCHECKED));
    return succeeded;
}

// p1 menu number, p2 item position, p3 0 enabled, 1 disabled (drawn normally), 2 greyed.
Result __stdcall menuopt(Param p1, Param p2, Param p3, Param) {
    static constexpr UINT enable_flags[] = {MF_ENABLED, MF_DISABLED, MF_GRAYED};
    HMENU menu = menu_of(p1);
    if (menu == nullptr || !is_flag_choice(p3, 2)) return rejected;

    EnableMenuItem(menu, static_cast<UINT>(p2), MF_BYPOSITION | enable_flags[p3]);
    return succeeded;
}

// p1 mouse state variable, p2 owner window, p3 1 to expect the left button, else the right one.
// Pops the current menu up at the cursor when the state is exactly the one expected.
Result __stdcall menupop(Param p1, Param p2, Param p3, Param) {
    const std::int32_t expected = p3 == expect_left_button ? left_button_state : right_button_state;
    Sleep(mouse_settle_milliseconds);
    if (HostVariable(p1).first_int() != expected) return rejected;

    HWND owner = handle_from<HWND>(p2);
    SetForegroundWindow(owner);
    POINT cursor{};
    GetCursorPos(&cursor);
    TrackPopupMenu(menu_table[current_menu], TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, owner, nullptr);
    return succeeded;
}

// p2 bitmap file, p3 menu number, p4 item position: the bitmap replaces the item's check mark,
// checked or not. The menu keeps the bitmap for its life.
Result __stdcall menubmp(Param, Param p2, Param p3, Param p4) {
    HMENU menu = menu_of(p3);
    if (menu == nullptr) return rejected;
    unique_hbitmap bitmap(static_cast<HBITMAP>(LoadImageA(nullptr, address_in<const char>(p2), IMAGE_BITMAP, 0, 0,
                                                          LR_LOADFROMFILE | LR_DEFAULTSIZE | LR_CREATEDIBSECTION)));
    if (!bitmap) return rejected;

    // The bitmap the item showed before, freed below when this command loaded it: the menu never
    // frees the bitmaps beside its items, and a script changing them in a loop would use up the
    // GDI heap of Windows 95/98.
    MENUITEMINFOA item{};
    item.cbSize = menu_item_info_size;
    item.fMask = MIIM_CHECKMARKS;
    const HBITMAP replaced = GetMenuItemInfoA(menu, static_cast<UINT>(p4), TRUE, &item) ? item.hbmpChecked : nullptr;
    if (SetMenuItemBitmaps(menu, static_cast<UINT>(p4), MF_BYPOSITION, bitmap.get(), bitmap.get())) {
        item_bitmaps.remember(bitmap.release_ownership());
        if (item_bitmaps.forget(replaced)) DeleteObject(replaced);
    }
    if (bar_window != nullptr) DrawMenuBar(bar_window);
    return succeeded;
}

// p1 mouse state variable, p2 window: opens the window's system menu at the cursor when the right
// button is held, read twice.
Result __stdcall popsmenu(Param p1, Param p2, Param, Param) {
    const HostVariable state(p1);
    for (int reading = 0; reading < 2; ++reading) {
        Sleep(mouse_settle_milliseconds);
        if (state.first_int() != right_button_state) return succeeded;
    }

    HWND window = handle_from<HWND>(p2);
    SetActiveWindow(window);
    POINT cursor{};
    GetCursorPos(&cursor);
    PostMessageA(window, popup_system_menu_message, 0, MAKELPARAM(cursor.x, cursor.y));
    return succeeded;
}
