// Keyboard and mouse: synthesised keys read back from the focused input box of the host (the
// messages its procedure sees, the text it takes) and from the system's key state; mouse buttons
// seen by host buttons; the cursor position. Only Print Screen, whose key-down would copy the
// screen to the clipboard, is caught in the plugin's imports instead of reaching the system.
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <string>
#include <vector>

#include "host/host_variable.h"
#include "host/host_window.h"
#include "host/import_patch.h"
#include "host/messages.h"
#include "host/plugin.h"
#include "host/user.h"

namespace {

using host::call;

POINT cursor_position() {
    POINT point{};
    GetCursorPos(&point);
    return point;
}

// Returns at most 63 characters, as the buffer has 64 with its terminator; the texts typed here
// are far shorter.
std::string text_of(HWND window) {
    char text[64] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// A key event as the focused window's procedure receives it.
struct KeyMessage {
    UINT message;
    WPARAM key;
    int scan_code;
    DWORD time;
    // Leaves out the time, so that expected messages can be written without one. The time is kept
    // for the test that measures how long the keys were held.
    bool operator==(const KeyMessage& other) const {
        return message == other.message && key == other.key && scan_code == other.scan_code;
    }
};
std::ostream& operator<<(std::ostream& out, const KeyMessage& m) {
    return out << (m.message == WM_KEYDOWN ? "down " : m.message == WM_KEYUP ? "up " : "other ") << m.key << " scan "
               << m.scan_code;
}
// Like up below, builds an expected message with time 0, which the comparison passes over.
KeyMessage down(WPARAM key, int scan_code = 0) { return {WM_KEYDOWN, key, scan_code, 0}; }
KeyMessage up(WPARAM key, int scan_code = 0) { return {WM_KEYUP, key, scan_code, 0}; }

std::vector<KeyMessage> key_messages;
WNDPROC input_procedure = nullptr;
// Replaces the input box's procedure, notes key messages and passes everything on to the old one,
// so the box still takes text. Works through the globals above, so it serves one box at a time.
LRESULT CALLBACK record_keys(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // The WM_SYSKEY messages are recorded too: no test expects them, so a key that arrived as one
    // would show as a mismatch instead of going unnoticed.
    if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP) {
        // Bits 16 to 23 of lparam hold the scan code; the repeat count below them and the flags
        // above are cut off.
        key_messages.push_back({message, wparam, static_cast<int>((lparam >> 16) & 0xFF),
                                static_cast<DWORD>(GetMessageTime())});
    }
    return CallWindowProcA(input_procedure, window, message, wparam, lparam);
}

// A host window in front with an input box that has the focus and records the keys it gets.
class Keys : public ::testing::Test {
protected:
    void SetUp() override {
        input_ = window_.object(window_.add_input(""));
        input_procedure = reinterpret_cast<WNDPROC>(
            SetWindowLongA(input_, GWL_WNDPROC, reinterpret_cast<LONG>(record_keys)));
        // Synthesised keys go to whichever window has the focus in front, so without this they
        // would land in another program. SetFocus comes after it, since activating a window can
        // move the focus.
        ASSERT_TRUE(host::bring_to_front(window_.hwnd())) << "the window could not be put in front";
        SetFocus(input_);
        ASSERT_EQ(input_, GetFocus());
        host::pump_messages();
        // Drops whatever arrived while the window came to the front, so each test starts with an
        // empty record.
        key_messages.clear();
    }

    // Gives the system 50 ms to deliver what was synthesised, then returns the record and empties
    // it in one step. Each call therefore reports only the messages since the previous one.
    std::vector<KeyMessage> keys_received() {
        host::pump_for(50);
        return std::exchange(key_messages, {});
    }

    host::StandInWindow window_;
    HWND input_ = nullptr;
};

TEST_F(Keys, KeventTypesIntoTheFocusedInput) {
    // The codes are virtual keys, not characters: without Shift the key 'C' types a small c. The
    // text checks hold only while Caps Lock is off.
    for (int key : {'C', 'I', 'S'}) EXPECT_EQ(0, call("kevent", key));
    host::pump_for(50);
    EXPECT_EQ("cis", text_of(input_)) << "one key at a time";

    EXPECT_EQ(0, call("kevent", VK_SHIFT, 0, 'W', 1));
    host::pump_for(50);
    EXPECT_EQ("cisW", text_of(input_)) << "Shift held while the second key goes down";

    EXPECT_EQ(0, call("kevent", 'R'));
    host::pump_for(50);
    EXPECT_EQ("cisWr", text_of(input_)) << "Shift was released by the chord";
}

TEST_F(Keys, KeventSendsTheClampedKeysInOrder) {
    // The accepted keys run from 3 (VK_CANCEL) to 123 (VK_F12), and both ends are tried along with
    // 2 and 124. Out of range, the first key becomes virtual key 1 but the second becomes 0. Scan
    // code and mode count only when they are exactly 1.
    const struct {
        const char* what;
        int p1, p2, p3, p4;
        std::vector<KeyMessage> expected;
    } cases[] = {
        {"one key", 'A', 0, 0, 0, {down('A'), up('A')}},
        {"scan code 1", 'A', 1, 0, 0, {down('A', 1), up('A', 1)}},
        {"scan code 5 counts as 0", 'A', 5, 0, 0, {down('A'), up('A')}},
        {"negative scan code counts as 0", 'A', -1, 0, 0, {down('A'), up('A')}},
        {"key 200 is virtual key 1", 200, 0, 0, 0, {down(1), up(1)}},
        {"key 2 is below the range", 2, 0, 0, 0, {down(1), up(1)}},
        {"key 124 is above it", 124, 0, 0, 0, {down(1), up(1)}},
        {"lowest key", VK_CANCEL, 0, 0, 0, {down(VK_CANCEL), up(VK_CANCEL)}},
        {"highest key", VK_F12, 0, 0, 0, {down(VK_F12), up(VK_F12)}},
        {"chord, first key released first", VK_SHIFT, 0, 'A', 1,
         {down(VK_SHIFT), down('A'), up(VK_SHIFT), up('A')}},
        {"chord with scan code 1", VK_SHIFT, 1, 'A', 1, {down(VK_SHIFT, 1), down('A', 1), up(VK_SHIFT, 1), up('A', 1)}},
        {"second key 2 is virtual key 0", VK_SHIFT, 0, 2, 1, {down(VK_SHIFT), down(0), up(VK_SHIFT), up(0)}},
        {"second key ignored in mode 0", 'A', 0, 'B', 0, {down('A'), up('A')}},
        {"mode 5 counts as 0", 'A', 0, 'B', 5, {down('A'), up('A')}},
        {"mode -1 counts as 0", 'A', 0, 'B', -1, {down('A'), up('A')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(0, call("kevent", c.p1, c.p2, c.p3, c.p4));
        const std::vector<KeyMessage> received = keys_received();
        ASSERT_EQ(c.expected, received);
        // The first half of the messages are key-downs and the second half key-ups. For a chord of
        // four this is index 2, so the time is taken between the last key-down, 1, and the first
        // key-up. The ASSERT above makes sure that both exist.
        const std::size_t first_up = received.size() / 2;
        // The limit is 5 ms below the time held, to allow for the coarse message clock. The
        // subtraction is unsigned and stays right when the tick count wraps.
        EXPECT_GE(received[first_up].time - received[first_up - 1].time, 45u) << "the keys are held for 50 ms";
    }
}

// The top bit of the asynchronous state tells whether the key is down now, without waiting for
// this thread to take the key message from its queue.
bool held_down(int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; }

// Releases the keys a test left pressed, whatever became of it.
class PressedKeys {
public:
    void add(BYTE key) { keys_.push_back(key); }
    // Only keys still down are released, so a test that went through adds no extra key-up. Pumping
    // afterwards lets the releases arrive while the fixture's window is still there.
    ~PressedKeys() {
        for (BYTE key : keys_) {
            if (held_down(key)) keybd_event(key, 0, KEYEVENTF_KEYUP, 0);
        }
        host::pump_for(20);
    }

private:
    std::vector<BYTE> keys_;
};

TEST_F(Keys, KeytglPressesAndReleasesOneKey) {
    const struct {
        const char* what;
        int p1, press_mode, release_mode;
        BYTE key;
    } cases[] = {
        {"F9", VK_F9, 0, 1, VK_F9},
        {"a letter", 'Q', 0, 1, 'Q'},
        {"mode 7 presses", 'Z', 7, 1, 'Z'},
        {"key 300 is virtual key 1", 300, 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Throws away what the previous case may have left behind, such as a release sent by its
        // PressedKeys at the end of the round.
        keys_received();
        PressedKeys pressed;
        // Registered before the press, so the key is released even if a check in between ends the
        // test.
        pressed.add(c.key);
        EXPECT_EQ(0, call("keytgl", c.p1, c.press_mode));
        EXPECT_EQ(std::vector<KeyMessage>{down(c.key)}, keys_received()) << "only the key-down, scan code 0";
        // Virtual key 1 is the code of the left mouse button, not of a key on the keyboard. For it
        // only the messages are checked, not the held state.
        if (c.key != 1) {
            EXPECT_TRUE(held_down(c.key)) << "the system holds the key down";
        }

        EXPECT_EQ(0, call("keytgl", c.p1, c.release_mode));
        EXPECT_EQ(std::vector<KeyMessage>{up(c.key)}, keys_received()) << "only the key-up";
        if (c.key != 1) {
            EXPECT_FALSE(held_down(c.key)) << "released";
        }
    }
}

// Toggles a lock key for real and puts it back as it was, whatever becomes of the test.
class LockToggle {
public:
    // is_on reads key_, so key_ has to be initialised first. Members are initialised in the order
    // of their declaration, which means key_ must stay declared above was_on_.
    explicit LockToggle(BYTE key) : key_(key), was_on_(is_on()) {}
    // Toggles only when the state differs from the one at the start. A test that has already put
    // the lock back would otherwise have it switched again here.
    ~LockToggle() {
        if (is_on() != was_on_) host::synthesise_keys({key_});
    }
    // The lowest bit of GetKeyState is the toggle and the highest tells whether the key is down;
    // this looks at the toggle alone. The state is the one this thread has seen through its
    // messages.
    bool is_on() const { return (GetKeyState(key_) & 1) != 0; }
    bool was_on() const { return was_on_; }

private:
    BYTE key_;
    bool was_on_;
};

TEST_F(Keys, KeystatAfterReallyTogglingEachLock) {
    const BYTE locks[] = {VK_NUMLOCK, VK_CAPITAL, VK_SCROLL};
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(::testing::Message() << "lock " << n);
        LockToggle toggle(locks[n]);
        int before[3];
        // All three locks are read before the toggle, so the later round can show that the other
        // two kept their answers, whatever the machine started with.
        for (int other = 0; other < 3; ++other) before[other] = call("keystat", other);
        EXPECT_EQ(toggle.was_on() ? -1 : 0, before[n]);

        host::synthesise_keys({locks[n]});
        ASSERT_NE(toggle.was_on(), toggle.is_on()) << "the lock was toggled";
        for (int other = 0; other < 3; ++other) {
            // An on lock answers -1 and an off one 0. Only lock n takes its new state; for the
            // others the earlier answer must come back.
            const int expected = other == n ? (toggle.is_on() ? -1 : 0) : before[other];
            EXPECT_EQ(expected, call("keystat", other)) << "lock " << other;
        }

        host::synthesise_keys({locks[n]});
        EXPECT_EQ(before[n], call("keystat", n)) << "toggled back";
    }
}

TEST_F(Keys, KeystatCountsAHeldLockKeyThatIsOff) {
    LockToggle toggle(VK_CAPITAL);
    // Declared after the toggle, so it is destroyed first: the key is let go before LockToggle
    // compares the state and, if needed, presses it again.
    PressedKeys pressed;
    pressed.add(VK_CAPITAL);
    // Two presses bring Caps Lock back to where it was, but the key is still held after the second.
    host::synthesise_keys({VK_CAPITAL});
    // A key-down without its key-up. It toggles the lock a second time and leaves the key held,
    // which gives "off but down" on a machine where Caps Lock started off.
    keybd_event(VK_CAPITAL, 0, 0, 0);
    host::pump_for(50);
    ASSERT_EQ(toggle.was_on(), toggle.is_on());
    ASSERT_TRUE(GetKeyState(VK_CAPITAL) & 0x8000) << "held down";
    EXPECT_EQ(-1, call("keystat", 1)) << "the whole state counts, not only the toggle";
    keybd_event(VK_CAPITAL, 0, KEYEVENTF_KEYUP, 0);
    host::pump_for(50);
    // With the key released only the toggle is left, so the answer follows the starting state
    // again: 0 if the lock was off, although it was -1 a moment ago.
    EXPECT_EQ(toggle.was_on() ? -1 : 0, call("keystat", 1));
}

TEST_F(Keys, KeystatRejectsOtherLocks) {
    // Locks are numbered 0 to 2. 0x14 is the virtual key code of Caps Lock and is refused like any
    // other number. The answer -1 is the same as for a lock that is on, so it does not tell the
    // two apart.
    for (int lock : {3, -1, 0x14, INT_MIN}) {
        SCOPED_TRACE(lock);
        EXPECT_EQ(-1, call("keystat", lock));
    }
}

// Print Screen never reaches the system: the key events are kept here instead.
struct KeyEvent {
    BYTE key, scan_code;
    DWORD flags;
    ULONG_PTR extra;
    // Compares every field, unlike KeyMessage, so flags and extra information must match as well.
    bool operator==(const KeyEvent&) const = default;
};
std::ostream& operator<<(std::ostream& out, const KeyEvent& e) {
    // The braces turn the bytes into integers; streamed as they are they would print as
    // characters.
    return out << "key " << int{e.key} << " scan " << int{e.scan_code} << " flags " << e.flags << " extra " << e.extra;
}
std::vector<KeyEvent> key_events;
// Takes the place of keybd_event in the plugin and passes nothing on, so no key reaches the system
// while the patch is in force.
void WINAPI record_key_event(BYTE key, BYTE scan_code, DWORD flags, ULONG_PTR extra) {
    key_events.push_back({key, scan_code, flags, extra});
}

HWND answered_foreground = nullptr;
HWND WINAPI answer_foreground() { return answered_foreground; }

TEST(Dspcopy, PrintScreenKeyDownOnly) {
    host::PluginImportPatch keys("user32.dll", "keybd_event", reinterpret_cast<const void*>(record_key_event));
    ASSERT_TRUE(keys.active()) << "the plugin imports keybd_event";
    const struct {
        int mode;
        BYTE scan_code;
    } cases[] = {{0, 0}, {1, 1}, {2, 0}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        key_events.clear();
        EXPECT_EQ(0, call("dspcopy", c.mode));
        // Exactly one event with flags 0, that is, a key-down with no key-up after it. Only mode 1
        // gives scan code 1; modes 2 and -1 are treated like 0.
        const std::vector<KeyEvent> expected{{VK_SNAPSHOT, c.scan_code, 0, 0}};
        EXPECT_EQ(expected, key_events)
            << "scan code 0 copies the active window, 1 the whole screen";
    }
}

TEST(Dspcopy, ActiveWindowModeActivatesTheForegroundWindow) {
    host::PluginImportPatch keys("user32.dll", "keybd_event", reinterpret_cast<const void*>(record_key_event));
    host::PluginImportPatch foreground("user32.dll", "GetForegroundWindow", reinterpret_cast<const void*>(answer_foreground));
    ASSERT_TRUE(keys.active() && foreground.active());
    host::StandInWindow front;
    host::StandInWindow behind({.x = 400, .y = 300});
    ASSERT_TRUE(host::bring_to_front(front.hwnd()));
    // The plugin is told that the window behind is in the foreground, while the other one really
    // is. If the window behind becomes active, it can only be because the plugin used this answer.
    answered_foreground = behind.hwnd();

    // Mode 1 goes first, while the front window is still active. After mode 0 has activated the
    // other window, this check could no longer hold.
    EXPECT_EQ(0, call("dspcopy", 1));
    EXPECT_EQ(front.hwnd(), GetActiveWindow()) << "the whole screen: nothing activated";
    EXPECT_EQ(0, call("dspcopy", 0));
    EXPECT_EQ(behind.hwnd(), GetActiveWindow()) << "the window the system calls foreground is made active";
}

// Mouse buttons as host buttons see them.
bool is_button_message(UINT message) { return message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK; }

// Keeps the order of the log, so a click can be compared as a sequence. Messages to other windows
// are left out.
std::vector<UINT> button_messages(const host::MessageLog& log, HWND window) {
    std::vector<UINT> messages;
    for (const auto& m : log.messages()) {
        if (m.window == window && is_button_message(m.message)) messages.push_back(m.message);
    }
    return messages;
}

class Mouse : public ::testing::Test {
protected:
    void SetUp() override {
        window_.set_object_size(120, 24);
        window_.set_position(20, 10);
        // The click test uses up one button for each of its seven cases, counting from 0, so more
        // than eight cases would need more buttons here.
        for (int i = 0; i < 8; ++i) window_.add_button("button");
        ASSERT_TRUE(host::bring_to_front(window_.hwnd()));
        host::pump_messages();
    }

    // The offset of the centre of host object n from the outer corner of the foreground window.
    POINT offset_to(int n) const {
        RECT outer, button;
        GetWindowRect(window_.hwnd(), &outer);
        GetWindowRect(window_.object(n), &button);
        // Uses the same rounded centre as centre_of, only measured from the window's outer corner,
        // frame and caption included. Adding the corner back gives exactly the screen point that
        // the tests compare.
        return {(button.left + button.right) / 2 - outer.left, (button.top + button.bottom) / 2 - outer.top};
    }
    POINT centre_of(int n) const {
        RECT button;
        GetWindowRect(window_.object(n), &button);
        return {(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    }

    // The corner at (100, 50) is relied on below, where an offset of (10, 10) is expected to put
    // the cursor at (110, 60).
    host::StandInWindow window_{{.width = 300, .height = 220, .x = 100, .y = 50}};
};

TEST_F(Mouse, MeventButtonsLandOnAHostButton) {
    const struct {
        const char* what;
        std::vector<int> actions;
        std::vector<UINT> expected;
    } cases[] = {
        {"left down, left up", {0, 1}, {WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {"right down, right up", {2, 3}, {WM_RBUTTONDOWN, WM_RBUTTONUP}},
        {"middle down, middle up", {4, 5}, {WM_MBUTTONDOWN, WM_MBUTTONUP}},
        {"left click", {6}, {WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {"right click", {7}, {WM_RBUTTONDOWN, WM_RBUTTONUP}},
        {"left double click", {8}, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
        {"right double click", {9}, {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_RBUTTONUP}},
    };
    int button = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A button of its own for each case, so that no click pairs with the one before it.
        const POINT offset = offset_to(button);
        host::MessageLog log;
        for (int action : c.actions) EXPECT_EQ(0, call("mevent", action, offset.x, offset.y));
        host::pump_for(50);
        const POINT at = cursor_position();
        EXPECT_EQ(centre_of(button).x, at.x) << "the window's corner plus the offset";
        EXPECT_EQ(centre_of(button).y, at.y);
        EXPECT_EQ(c.expected, button_messages(log, window_.object(button)));
        ++button;
    }
}

TEST_F(Mouse, MeventLeftClickPressesTheButton) {
    // Has to come before the click: without the shared procedure in place, the button's command
    // would not be kept for toolcmd to report.
    ASSERT_LT(call("stsbar", window_.record(), 64), 0) << "the shared procedure latches the button's command";
    // Reads and drops any command left from before, so the answer after the click belongs to that
    // click.
    call("toolcmd");
    const POINT offset = offset_to(3);
    EXPECT_EQ(0, call("mevent", 6, offset.x, offset.y));
    host::pump_for(50);
    // The answer is the negated number of the button, here object 3.
    EXPECT_EQ(-3, call("toolcmd")) << "the button was clicked";
}

TEST_F(Mouse, MeventOffsetsFromTheForegroundCorner) {
    RECT outer;
    GetWindowRect(window_.hwnd(), &outer);
    ASSERT_EQ(100, outer.left);
    ASSERT_EQ(50, outer.top);
    EXPECT_EQ(0, call("mevent", 5, 10, 10)) << "a middle-button release, harmless anywhere";
    EXPECT_EQ(110, cursor_position().x);
    EXPECT_EQ(60, cursor_position().y);

    // The patch begins only here, so the call above still used the real foreground window. From
    // now on the plugin is told what answered_foreground holds.
    host::PluginImportPatch foreground("user32.dll", "GetForegroundWindow", reinterpret_cast<const void*>(answer_foreground));
    ASSERT_TRUE(foreground.active());
    answered_foreground = nullptr;
    EXPECT_EQ(0, call("mevent", 5, 123, 45));
    EXPECT_EQ(123, cursor_position().x) << "no foreground window: from the screen's origin";
    EXPECT_EQ(45, cursor_position().y);
}

TEST_F(Mouse, MeventRejectsOtherActionsWithoutMoving) {
    // Away from the target, the centre of button 0, so that a rejected action which still moved
    // the cursor would be noticed.
    SetCursorPos(300, 200);
    host::MessageLog log;
    const POINT offset = offset_to(0);
    // 10 is the first number after the last action, 9. 256 would turn into the valid action 0 if
    // only its low byte were looked at.
    for (int action : {10, -1, 256, INT_MIN}) {
        SCOPED_TRACE(action);
        EXPECT_EQ(-1, call("mevent", action, offset.x, offset.y));
        host::pump_for(20);
        EXPECT_EQ(300, cursor_position().x) << "the cursor stays";
        EXPECT_EQ(200, cursor_position().y);
    }
    EXPECT_TRUE(button_messages(log, window_.object(0)).empty()) << "no button event";
}

TEST_F(Mouse, MsposOnTheScreen) {
    // The last point is the far corner of a 1024 x 768 screen. The system keeps the cursor on the
    // screen, so a smaller one would fail this case.
    const POINT points[] = {{0, 0}, {200, 150}, {1023, 767}};
    for (const POINT& point : points) {
        SCOPED_TRACE(::testing::Message() << point.x << ", " << point.y);
        EXPECT_EQ(0, call("mspos", window_.record(), point.x, point.y, 1));
        EXPECT_EQ(point.x, cursor_position().x);
        EXPECT_EQ(point.y, cursor_position().y);
    }
}

TEST_F(Mouse, MsposFromTheClientOriginActivatesTheWindow) {
    host::StandInWindow other({.x = 500, .y = 300});
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    // The width of the vertical frame is used for both axes, as the command does. With a frame of
    // 3 and a caption of 19, a window at (100, 50) would give (100 + 3 + 15, 50 + 19 + 3 + 25) =
    // (118, 97).
    const int frame = GetSystemMetrics(SM_CXDLGFRAME);
    RECT outer;
    GetWindowRect(window_.hwnd(), &outer);
    for (int mode : {0, 2, -1}) {
        SCOPED_TRACE(::testing::Message() << "mode " << mode);
        // Repeated for each mode, because the call before has activated the window under test;
        // without it the last check would hold even if nothing were activated.
        ASSERT_TRUE(host::bring_to_front(other.hwnd()));
        EXPECT_EQ(0, call("mspos", window_.record(), 15, 25, mode));
        EXPECT_EQ(outer.left + frame + 15, cursor_position().x) << "the frame width added to x";
        EXPECT_EQ(outer.top + caption + frame + 25, cursor_position().y) << "caption and the same frame width to y";
        EXPECT_EQ(window_.hwnd(), GetActiveWindow());
    }
}

// The system moves the cursor only for a program with a window in front.
class Msgetpos : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host::bring_to_front(window_.hwnd())); }
    host::StandInWindow window_;
};

TEST_F(Msgetpos, CursorPositionIntoTheVariable) {
    const POINT points[] = {{0, 0}, {17, 33}, {640, 480}};
    for (const POINT& point : points) {
        SCOPED_TRACE(::testing::Message() << point.x << ", " << point.y);
        SetCursorPos(point.x, point.y);
        auto variable = host::GuardedVariable::string("text", 8);
        EXPECT_EQ(0, call("msgetpos", variable.record()));
        EXPECT_EQ(host::integer_type, variable.type()) << "the variable becomes an integer one";
        EXPECT_EQ(point.x, variable.ints()[0]);
        EXPECT_EQ(point.y, variable.ints()[1]);
    }
}

TEST_F(Msgetpos, WritesOnlyWhatTheVariableHolds) {
    // The two coordinates differ from each other and from the -5 the variables are filled with, so
    // a swapped, missing or extra write can be told apart.
    SetCursorPos(70, 80);
    for (const host::Runtime runtime : host::both_runtimes) {
        SCOPED_TRACE(host::runtime_name(runtime));
        auto one = host::GuardedVariable::integers({-5}, runtime);
        EXPECT_EQ(0, call("msgetpos", one.record()));
        EXPECT_EQ(70, one.ints()[0]) << "x only; y would lie past the variable";

        // One element more than the command has to write: the third must keep its -5.
        auto three = host::GuardedVariable::integers({-5, -5, -5}, runtime);
        EXPECT_EQ(0, call("msgetpos", three.record()));
        EXPECT_EQ((std::vector<std::int32_t>{70, 80, -5}),
                  std::vector<std::int32_t>(three.ints().begin(), three.ints().end()));
    }
    // HSP 3's string variable stays a string: nothing written.
    auto text = host::GuardedVariable::string("text", 64, host::Runtime::hsp3);
    EXPECT_EQ(0, call("msgetpos", text.record()));
    EXPECT_EQ("text", text.text());
}

}  // namespace
