// Records the windows that this thread creates, with what they were asked for at creation: some
// controls change their own style or size at once, so reading them back afterwards cannot tell.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace host {

struct CreatedWindow {
    HWND window;
    std::string class_name;
    DWORD style;
    DWORD ex_style;
    int x, y, width, height;
    HWND parent;
    HMENU menu;  // a child window's identifier
    HINSTANCE instance;
};

// Only one log may be active at a time.
class CreationLog {
public:
    CreationLog();
    ~CreationLog();
    CreationLog(const CreationLog&) = delete;
    CreationLog& operator=(const CreationLog&) = delete;

    const std::vector<CreatedWindow>& windows() const { return windows_; }
    // The windows of one class (compared without regard to case), in the order of creation.
    std::vector<CreatedWindow> of_class(const std::string& class_name) const;

private:
    static LRESULT CALLBACK on_cbt(int code, WPARAM wparam, LPARAM lparam);

    std::vector<CreatedWindow> windows_;
    HHOOK hook_ = nullptr;
};

}  // namespace host
