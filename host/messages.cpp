/*
 * Runs the calling thread's message queue, records what its windows receive, and acts from inside
 * modal loops. Hook and timer callbacks get no object pointer, so they reach their objects through
 * shared state: active_log for the hooks and the map in hands() for the timers. That state has no
 * lock, so these objects are meant for one thread. DialogAnswer builds on ModalHand: each tick
 * looks for a dialog, and the first one found is read and then answered.
 */
#include "host/messages.h"

#include <map>

namespace host {

bool pump_messages() {
    bool quit = false;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // The loop goes on after a quit message, so messages still queued behind it are
            // dispatched too.
            quit = true;
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return quit;
}

bool pump_for(DWORD milliseconds) {
    bool quit = false;
    const DWORD start = GetTickCount();
    do {
        quit |= pump_messages();
        // Sleeps for up to 10 ms but wakes early for new input, so the loop neither spins nor
        // delays messages.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    } while (GetTickCount() - start < milliseconds);
    return quit | pump_messages();
}

// done() is tested before the time, so it is asked at least once even with a timeout of 0. A quit
// message met here is taken off the queue without being reported.
bool pump_until(const std::function<bool()>& done, DWORD timeout_milliseconds) {
    const DWORD start = GetTickCount();
    for (;;) {
        pump_messages();
        if (done()) return true;
        if (GetTickCount() - start >= timeout_milliseconds) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

namespace {

MessageLog* active_log = nullptr;

}  // namespace

// active_log is set before the hooks, so they have a target from the first message on. The hooks
// cover the current thread only, which is why no module handle is needed.
MessageLog::MessageLog() {
    active_log = this;
    send_hook_ = SetWindowsHookExA(WH_CALLWNDPROC, on_send, nullptr, GetCurrentThreadId());
    post_hook_ = SetWindowsHookExA(WH_GETMESSAGE, on_post, nullptr, GetCurrentThreadId());
}

MessageLog::~MessageLog() {
    UnhookWindowsHookEx(send_hook_);
    UnhookWindowsHookEx(post_hook_);
    active_log = nullptr;
}

LRESULT CALLBACK MessageLog::on_send(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HC_ACTION && active_log != nullptr) {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lparam);
        // Only the raw parameters are kept. A pointer in lparam may no longer be valid when the
        // log is read.
        active_log->messages_.push_back({sent->hwnd, sent->message, sent->wParam, sent->lParam});
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

LRESULT CALLBACK MessageLog::on_post(int code, WPARAM wparam, LPARAM lparam) {
    // Each posted message is seen once, when it is taken off the queue.
    if (code == HC_ACTION && wparam == PM_REMOVE && active_log != nullptr) {
        const auto* posted = reinterpret_cast<const MSG*>(lparam);
        active_log->messages_.push_back({posted->hwnd, posted->message, posted->wParam, posted->lParam});
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

std::vector<RecordedMessage> MessageLog::received(HWND window, UINT message) const {
    std::vector<RecordedMessage> found;
    for (const RecordedMessage& recorded : messages_) {
        if (recorded.window == window && recorded.message == message) found.push_back(recorded);
    }
    return found;
}

int MessageLog::count(HWND window, UINT message) const { return static_cast<int>(received(window, message).size()); }

namespace {

std::map<UINT_PTR, ModalHand*>& hands() {
    static std::map<UINT_PTR, ModalHand*> by_timer;
    return by_timer;
}

}  // namespace

// With no window given, SetTimer picks the identifier itself. Registering it afterwards is early
// enough, because the callback runs only when this thread dispatches messages.
ModalHand::ModalHand(std::function<bool()> step, UINT interval_milliseconds) : step_(std::move(step)) {
    timer_ = SetTimer(nullptr, 0, interval_milliseconds, on_timer);
    hands()[timer_] = this;
}

ModalHand::~ModalHand() {
    KillTimer(nullptr, timer_);
    hands().erase(timer_);
}

// A tick already queued when the timer was killed can still arrive; it finds no map entry, or
// done_ set, and does nothing.
void CALLBACK ModalHand::on_timer(HWND, UINT, UINT_PTR timer, DWORD) {
    auto found = hands().find(timer);
    if (found == hands().end()) return;
    ModalHand* hand = found->second;
    if (hand->done_) return;
    if (hand->step_()) {
        hand->done_ = true;
        KillTimer(nullptr, timer);
    }
}

namespace {

struct WindowSearch {
    const char* class_name;
    HWND found;
};

// Returning FALSE ends the enumeration at the first match. The buffer holds 15 characters, so the
// class name sought must not be longer.
BOOL CALLBACK find_visible_window(HWND window, LPARAM search) {
    auto* wanted = reinterpret_cast<WindowSearch*>(search);
    char class_name[16] = {};
    GetClassNameA(window, class_name, sizeof class_name);
    if (lstrcmpA(class_name, wanted->class_name) == 0 && IsWindowVisible(window)) {
        wanted->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND find_visible_thread_window(const char* class_name) {
    WindowSearch search{class_name, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), find_visible_window, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

BOOL CALLBACK collect_static_text(HWND child, LPARAM text) {
    char class_name[16] = {};
    GetClassNameA(child, class_name, sizeof class_name);
    if (lstrcmpiA(class_name, "Static") != 0) return TRUE;
    char buffer[1024] = {};
    // Controls without text add neither text nor a line break, so "A", an empty one and "B" give
    // "A\nB". Each text is cut at 1023 characters.
    if (GetWindowTextA(child, buffer, sizeof buffer) > 0) {
        auto* joined = reinterpret_cast<std::string*>(text);
        if (!joined->empty()) *joined += '\n';
        *joined += buffer;
    }
    return TRUE;
}

}  // namespace

HWND find_dialog() { return find_visible_thread_window("#32770"); }

HWND find_popup_menu() { return find_visible_thread_window("#32768"); }

std::string dialog_text(HWND dialog) {
    std::string text;
    EnumChildWindows(dialog, collect_static_text, reinterpret_cast<LPARAM>(&text));
    return text;
}

// The step captures this, so the strings it fills must exist as long as the timer does: hand_ is
// declared after them, and is therefore built last and destroyed first.
DialogAnswer::DialogAnswer(int button_id)
    : hand_([this, button_id] {
          HWND dialog = find_dialog();
          // No dialog yet: answering false keeps the timer running for another look at the next
          // tick.
          if (dialog == nullptr) return false;
          char caption[512] = {};
          GetWindowTextA(dialog, caption, sizeof caption);
          caption_ = caption;
          text_ = dialog_text(dialog);
          // Posted, not sent, so the step returns before the dialog acts on the button. Caption
          // and text are read earlier because the dialog may close once it does.
          PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button_id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(GetDlgItem(dialog, button_id)));
          return true;
      }) {}

}  // namespace host
