// Message pumping as the runtime's loop does it, a log of the messages windows receive, and a
// hand inside modal loops (dialogs, message boxes, popup menus) that acts from within them.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace host {

// Dispatches every queued message. Returns true when a quit message was among them (it is taken
// off the queue, as the runtime's loop would end on it).
bool pump_messages();
// Pumps for about this long.
bool pump_for(DWORD milliseconds);
// Pumps until done() holds or the time runs out; answers done().
bool pump_until(const std::function<bool()>& done, DWORD timeout_milliseconds = 2000);

struct RecordedMessage {
    HWND window;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};

// Records the messages that windows of this thread receive, sent or posted, while it lives.
// Only one log may be active at a time.
class MessageLog {
public:
    MessageLog();
    ~MessageLog();
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    const std::vector<RecordedMessage>& messages() const { return messages_; }
    std::vector<RecordedMessage> received(HWND window, UINT message) const;
    int count(HWND window, UINT message) const;
    void clear() { messages_.clear(); }

private:
    static LRESULT CALLBACK on_send(int code, WPARAM wparam, LPARAM lparam);
    static LRESULT CALLBACK on_post(int code, WPARAM wparam, LPARAM lparam);

    std::vector<RecordedMessage> messages_;
    HHOOK send_hook_ = nullptr;
    HHOOK post_hook_ = nullptr;
};

// Runs step() from a thread timer every interval until it answers true. A modal loop of this
// thread dispatches the timer, so step() runs inside the loop and can find and end it.
class ModalHand {
public:
    explicit ModalHand(std::function<bool()> step, UINT interval_milliseconds = 50);
    ~ModalHand();
    ModalHand(const ModalHand&) = delete;
    ModalHand& operator=(const ModalHand&) = delete;

    bool done() const { return done_; }

private:
    static void CALLBACK on_timer(HWND, UINT, UINT_PTR timer, DWORD);

    std::function<bool()> step_;
    UINT_PTR timer_ = 0;
    bool done_ = false;
};

// A visible dialog box (class "#32770") of this thread, or nullptr.
HWND find_dialog();
// The window of an open popup menu (class "#32768") of this thread, or nullptr.
HWND find_popup_menu();
// The texts of a dialog's static controls, joined by new lines (a message box's message).
std::string dialog_text(HWND dialog);

// Answers the next dialog or message box of this thread by pressing the button with this
// identifier (IDOK, IDCANCEL, IDYES ...), and keeps its caption and message.
class DialogAnswer {
public:
    explicit DialogAnswer(int button_id);

    bool answered() const { return hand_.done(); }
    const std::string& caption() const { return caption_; }
    const std::string& text() const { return text_; }

private:
    std::string caption_;
    std::string text_;
    ModalHand hand_;
};

}  // namespace host
