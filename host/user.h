// Plays the user: clicks, key presses, resizing and closing, with real messages to the window or,
// where the effect must come through the system's input handling, with synthesised input.
#pragma once

#include <windows.h>

#include <initializer_list>

namespace host {

// A left click on a control with real mouse messages at its centre; the control reacts as to the
// mouse (a button sends BN_CLICKED to its parent). Pumps afterwards.
void click(HWND control);
// The same at a point of the control's client area (a toolbar button's rectangle, for example).
void click_at(HWND control, POINT client_point);

// Synthesised input through the system (needs the window in front; tests using it run alone).
void synthesise_keys(std::initializer_list<WORD> virtual_keys);  // each pressed and released in turn
void synthesise_click(POINT screen_point, bool right_button = false);
void synthesise_double_click(POINT screen_point);
// The mouse moved to a point, then the buttons (MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP ...), without
// pumping: for use inside a modal loop that takes the mouse messages itself (the system's move loop).
void synthesise_mouse(POINT screen_point, std::initializer_list<DWORD> button_flags = {});

// Resizes a top-level window's client area; the window receives WM_SIZE.
void resize_client(HWND window, int width, int height);
// Closes a window as its close box does (WM_CLOSE), and pumps.
bool close(HWND window);  // answers whether a quit message came

// Puts a top-level window in front and gives it the focus.
bool bring_to_front(HWND window);

}  // namespace host
