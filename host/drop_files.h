// Files dropped as the shell drops them: a drop handle for WM_DROPFILES, made by the test or the
// demo in place of a drag from the shell.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace host {

// A DROPFILES block in movable global memory: the header with the drop point (client
// coordinates), then the paths, each with its NUL, and one more NUL; the paths in ANSI or, as the
// shell of NT writes them, in UTF-16 (each byte of the path taken as one character). The window
// that receives it is to release it with DragFinish.
HDROP make_drop(const std::vector<std::string>& paths, POINT point, bool wide = false);

// Sends the drop to the window, as the shell does once the user lets the files go.
void drop_files(HWND window, const std::vector<std::string>& paths, POINT point);

}  // namespace host
