/*
 * Builds a DROPFILES block from a list of paths and sends it to a window as WM_DROPFILES;
 * drop_files uses the default ANSI form of make_drop.
 */
#include "host/drop_files.h"

#include <shlobj.h>

namespace host {

HDROP make_drop(const std::vector<std::string>& paths, POINT point, bool wide) {
    const std::size_t unit = wide ? sizeof(wchar_t) : 1;
    // Starts at 1 for the NUL that ends the list: "a" and "bc" need 1 + 2 + 3 = 6 characters, so
    // 12 bytes of names when wide.
    std::size_t characters = 1;
    for (const std::string& path : paths) characters += path.size() + 1;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + characters * unit);
    auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    header->pt = point;
    header->fNC = FALSE;
    header->fWide = wide;
    auto* names = reinterpret_cast<unsigned char*>(header + 1);
    for (const std::string& path : paths) {
        for (char c : path) {
            // Going through unsigned char keeps a byte such as 0xE9 at 0x00E9; a signed char would
            // widen to 0xFFE9.
            if (wide) {
                *reinterpret_cast<wchar_t*>(names) = static_cast<unsigned char>(c);
            } else {
                *names = static_cast<unsigned char>(c);
            }
            names += unit;
        }
        names += unit;  // the path's NUL, left by the zero fill
    }
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

void drop_files(HWND window, const std::vector<std::string>& paths, POINT point) {
    SendMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(make_drop(paths, point)), 0);
}

}  // namespace host
