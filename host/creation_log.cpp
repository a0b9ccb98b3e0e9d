/*
 * Watches window creation on the constructing thread through a CBT hook. The constructor publishes
 * the log in active_log, because the static callback gets no object pointer; on_cbt then appends
 * one entry per creation to windows_, which of_class filters.
 */
#include "host/creation_log.h"

namespace host {
namespace {

CreationLog* active_log = nullptr;

}  // namespace

CreationLog::CreationLog() {
    active_log = this;
    hook_ = SetWindowsHookExA(WH_CBT, on_cbt, nullptr, GetCurrentThreadId());
}

CreationLog::~CreationLog() {
    // Unhooked first, so that no callback comes once active_log is cleared.
    UnhookWindowsHookEx(hook_);
    active_log = nullptr;
}

std::vector<CreatedWindow> CreationLog::of_class(const std::string& class_name) const {
    std::vector<CreatedWindow> found;
    for (const CreatedWindow& created : windows_) {
        if (lstrcmpiA(created.class_name.c_str(), class_name.c_str()) == 0) found.push_back(created);
    }
    return found;
}

LRESULT CALLBACK CreationLog::on_cbt(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HCBT_CREATEWND && active_log != nullptr) {
        auto window = reinterpret_cast<HWND>(wparam);
        const CREATESTRUCTA& create = *reinterpret_cast<const CBT_CREATEWNDA*>(lparam)->lpcs;
        char class_name[256] = {};
        // Asked of the window, since lpszClass in the creation data may be an atom instead of a
        // string.
        GetClassNameA(window, class_name, sizeof class_name);
        active_log->windows_.push_back({window, class_name, static_cast<DWORD>(create.style),
                                        create.dwExStyle, create.x, create.y, create.cx, create.cy,
                                        create.hwndParent, create.hMenu, create.hInstance});
    }
    // A nonzero result from the chain would cancel the creation, so it is passed on unchanged.
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace host
