// Tray icon commands. The icon never reaches the real notification area: the plugin's calls to
// the shell are intercepted, and the records they pass are kept for the test to read. Runs on
// code page 932, where tips hold double-byte (Shift_JIS) characters.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/host_variable.h"
#include "host/host_window.h"
#include "host/image.h"
#include "host/import_patch.h"
#include "host/messages.h"
#include "host/plugin.h"
#include "host/user.h"

namespace {

using host::address_param;
using host::call;

// The number the added record must carry in uCallbackMessage. The mouse test does not depend on
// it, because it sends whatever number the captured record holds.
constexpr UINT tray_callback = 0x8064;
constexpr COLORREF icon_orange = RGB(255, 128, 0);

struct NotifyCall {
    DWORD message;
    NOTIFYICONDATAA record;  // as many bytes as its size field names

    HWND window() const { return record.hWnd; }
    // The tip up to its NUL, which must lie inside the 64-byte field.
    std::string tip() const { return std::string(record.szTip, strnlen(record.szTip, 64)); }
};

// Global because the shell call's replacement is a plain function with no context argument. SetUp
// empties it, and a test that looks at several calls in turn either clears it or counts on from
// the last one.
std::vector<NotifyCall> notify_calls;

// Copies the caller's record instead of keeping its pointer, so a test can still read it once the
// plugin has refilled its own. The copy is bounded on both sides: a short record leaves the
// remaining fields zero from the initializer, and a longer one is cut to the structure's size.
// TRUE tells the plugin that the shell accepted the call.
BOOL WINAPI record_notify_icon(DWORD message, PNOTIFYICONDATAA record) {
    NotifyCall call{message, {}};
    std::memcpy(&call.record, record, std::min<std::size_t>(record->cbSize, sizeof call.record));
    notify_calls.push_back(call);
    return TRUE;
}

class Tray : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so without the patch no test would
    // reach the real shell. The list is cleared because destroying the previous test's window may
    // have added a deletion to it.
    void SetUp() override {
        ASSERT_TRUE(notify_.active()) << "the plugin imports Shell_NotifyIconA";
        notify_calls.clear();
    }

    int tasktry(const char* tip) { return call("tasktry", window_.record(), address_param(tip)); }

    // Declared before the windows, so that it still records when they are destroyed.
    host::PluginImportPatch notify_{"shell32.dll", "Shell_NotifyIconA", reinterpret_cast<const void*>(record_notify_icon)};
    host::StandInWindow window_;
};

TEST_F(Tray, TasktryAddsTheHostIconWithItsTip) {
    EXPECT_EQ(0, tasktry("Ciswwra"));
    ASSERT_EQ(1u, notify_calls.size());
    const NotifyCall& added = notify_calls[0];
    EXPECT_EQ(static_cast<DWORD>(NIM_ADD), added.message);
    // Six 4-byte fields take 24 bytes and the tip takes 64, which makes 88.
    EXPECT_EQ(88u, added.record.cbSize) << "the record of the first shells";
    EXPECT_EQ(window_.hwnd(), added.window());
    EXPECT_EQ(1u, added.record.uID);
    EXPECT_EQ(7u, added.record.uFlags) << "message, icon and tip";
    EXPECT_EQ(tray_callback, added.record.uCallbackMessage);
    EXPECT_EQ("Ciswwra", added.tip());

    ICONINFO info{};
    // GetIconInfo hands out new bitmaps that the caller must delete. The icon itself stays with
    // the plugin, and the size is read into a structure before the bitmap goes.
    ASSERT_TRUE(GetIconInfo(added.record.hIcon, &info)) << "an icon handle";
    BITMAP colour{};
    GetObjectA(info.hbmColor, sizeof colour, &colour);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    EXPECT_EQ(16, colour.bmWidth) << "a 16 x 16 icon";
    EXPECT_EQ(16, colour.bmHeight);
    EXPECT_GT(host::draw_icon(added.record.hIcon, 16, RGB(0, 0, 0)).count(icon_orange), 100)
        << "the host program's HSP2 icon";

    // This first call discards any command left from earlier. The -12 below can then only come
    // from the WM_COMMAND sent here, which the plugin sees only if its procedure is in the
    // window's chain.
    call("toolcmd");
    SendMessageA(window_.hwnd(), WM_COMMAND, 12, 0);
    EXPECT_EQ(-12, call("toolcmd")) << "the window is subclassed";
}

TEST_F(Tray, TheIconsMouseEventsReachTaskcmd) {
    ASSERT_EQ(0, tasktry("events"));
    ASSERT_EQ(1u, notify_calls.size());
    // A copy, so that it does not depend on the vector's storage while messages are sent.
    const NOTIFYICONDATAA record = notify_calls[0].record;
    // Drops any event still held from earlier.
    call("taskcmd");
    const struct {
        LPARAM mouse_message;
        int expected;
    } cases[] = {
        {WM_LBUTTONDOWN, -1}, {WM_RBUTTONDOWN, -2}, {WM_LBUTTONDBLCLK, -3}, {WM_RBUTTONDBLCLK, -4}, {WM_MOUSEMOVE, 0},
    };
    // The order matters for the last case: the mouse move follows a double click that gave -4, so
    // its 0 also shows that an event already read is not reported again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mouse_message);
        // As the shell reports an event: to the record's window, with its message and identifier.
        SendMessageA(record.hWnd, record.uCallbackMessage, record.uID, c.mouse_message);
        EXPECT_EQ(c.expected, call("taskcmd"));
    }
}

// A tip gets 63 bytes and a NUL, and must not end in half a character. Thirty-two double-byte
// characters are 64 bytes. The first 63 would end in a lone first byte, so 31 characters, or 62
// bytes, remain. With 31 characters and "bc", the "b" fits as byte 63 and only the "c" goes. Since
// either byte of this character can lead another, a cut has to count characters from the start of
// the text, not judge by the last byte.
TEST_F(Tray, LongTipsAreCutToWholeCharactersOfAtMost63Bytes) {
    const std::string small_a = host::sjis(u8"ぁ");  // 0x82 0x9F: its second byte could also lead
    ASSERT_EQ(2u, small_a.size());
    const std::string katakana = host::sjis(u8"ｱ");  // one byte
    ASSERT_EQ(1u, katakana.size());
    auto repeat = [](const std::string& text, int count) {
        std::string all;
        for (int i = 0; i < count; ++i) all += text;
        return all;
    };
    // Appending, not inserting in front: GCC 12 warns wrongly on "text" + std::string.
    auto then = [](std::string front, const std::string& back) { return front.append(back); };
    const std::string ascii62 = repeat("x", 62);

    const struct {
        const char* what;
        std::string tip;
        std::string shown;
    } cases[] = {
        {"empty", "", ""},
        {"62 bytes", ascii62, ascii62},
        {"63 bytes", ascii62 + "y", ascii62 + "y"},
        {"64 bytes", ascii62 + "yz", ascii62 + "y"},
        {"300 bytes", repeat("0123456789", 30), repeat("0123456789", 6) + "012"},
        {"Shift_JIS, 63 bytes in full", then("a", repeat(small_a, 31)), then("a", repeat(small_a, 31))},
        {"Shift_JIS cut before a character's first byte", repeat(small_a, 32), repeat(small_a, 31)},
        {"Shift_JIS, 64 bytes", then("a", repeat(small_a, 32)), then("a", repeat(small_a, 31))},
        {"Shift_JIS then ASCII", repeat(small_a, 31) + "bc", repeat(small_a, 31) + "b"},
        {"one-byte katakana", ascii62 + katakana + katakana, ascii62 + katakana},
        {"katakana and double-byte", repeat(katakana, 61) + small_a + "d", repeat(katakana, 61) + small_a},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The text ends against an inaccessible page: nothing past its NUL may be read.
        const int capacity = static_cast<int>(c.tip.size() + 4) / 4 * 4;
        // The capacity is the text and its NUL rounded up to a multiple of 4: an empty tip gets 4
        // bytes, 63 bytes get 64, and 64 bytes get 68.
        auto text = host::GuardedVariable::string(c.tip, capacity);
        notify_calls.clear();
        EXPECT_EQ(0, call("tasktry", window_.record(), text.fields().data));
        ASSERT_EQ(1u, notify_calls.size());
        // Checked before tip() is compared, because tip() stops at 64 bytes and would not reveal a
        // missing NUL.
        ASSERT_LT(strnlen(notify_calls[0].record.szTip, 64), 64u) << "the NUL lies inside the 64-byte field";
        EXPECT_EQ(c.shown, notify_calls[0].tip());
    }
}

// The shell is called even so, with a zeroed record. This holds only while no tasktry has filled
// the plugin's record in this process, since taskclr itself does not empty it.
TEST_F(Tray, TaskclrWithoutAnIconDeletesNothing) {
    EXPECT_EQ(0, call("taskclr"));
    ASSERT_EQ(1u, notify_calls.size());
    EXPECT_EQ(static_cast<DWORD>(NIM_DELETE), notify_calls[0].message);
    EXPECT_EQ(nullptr, notify_calls[0].window()) << "an empty record names no icon";
    EXPECT_EQ(0u, notify_calls[0].record.uID);
}

// The plugin keeps a single record, so the second tasktry overwrites the first one's window and
// tip. Every later deletion therefore names the second window, even the one caused by closing the
// first.
TEST_F(Tray, TaskclrAndTheWindowsEndDeleteTheIconThatWasAdded) {
    host::StandInWindow other({.id = 4});
    ASSERT_EQ(0, tasktry("first"));
    ASSERT_EQ(0, call("tasktry", other.record(), address_param("second")));
    ASSERT_EQ(2u, notify_calls.size());
    EXPECT_EQ(other.hwnd(), notify_calls[1].window()) << "the second tasktry refills the record";
    EXPECT_EQ("second", notify_calls[1].tip());

    EXPECT_EQ(0, call("taskclr"));
    ASSERT_EQ(3u, notify_calls.size());
    EXPECT_EQ(static_cast<DWORD>(NIM_DELETE), notify_calls[2].message);
    EXPECT_EQ(other.hwnd(), notify_calls[2].window()) << "the icon added last";
    EXPECT_EQ(1u, notify_calls[2].record.uID);

    host::close(window_.hwnd());
    ASSERT_EQ(4u, notify_calls.size()) << "the window's destruction deletes the icon";
    EXPECT_EQ(static_cast<DWORD>(NIM_DELETE), notify_calls[3].message);
    EXPECT_EQ(other.hwnd(), notify_calls[3].window());
    EXPECT_EQ(1u, notify_calls[3].record.uID);
}

// A refused tasktry must fail before it writes to the record. The record cannot be read directly,
// so taskclr is called to make the plugin pass it to the shell, where a null window shows it is
// still empty.
TEST_F(Tray, TasktryOnAWindowThatCannotBeSubclassedChangesNothing) {
    host::StandInWindow unnumbered({.id = 32});
    EXPECT_EQ(-1, call("tasktry", unnumbered.record(), address_param("never")));
    EXPECT_TRUE(notify_calls.empty()) << "no icon is added";
    call("taskclr");
    ASSERT_EQ(1u, notify_calls.size());
    EXPECT_EQ(nullptr, notify_calls[0].window()) << "the record was not filled";
}

// The taskbar's state, answered in place of the shell's.
UINT taskbar_state = 0;
std::vector<std::pair<DWORD, APPBARDATA>> appbar_calls;

// The state is the return value, as with ABM_GETSTATE. The structure is copied so that its
// contents can be checked after the plugin's call has ended.
UINT_PTR WINAPI answer_appbar_message(DWORD message, PAPPBARDATA data) {
    appbar_calls.push_back({message, *data});
    return taskbar_state;
}

TEST(TaskbarState, TaskoptAnswersEachQuery) {
    host::PluginImportPatch appbar("shell32.dll", "SHAppBarMessage", reinterpret_cast<const void*>(answer_appbar_message));
    ASSERT_TRUE(appbar.active());
    // Queries of 0 and below ask about auto-hide: -1 for on, -2 for off. Query 1 asks about
    // always-on-top: -3 for on, -4 for off. The larger queries tried give 0. States with both bits
    // set show that each query looks at its own bit alone.
    const struct {
        UINT state;
        int query;
        int expected;
    } cases[] = {
        {ABS_AUTOHIDE, 0, -1},
        {0, 0, -2},
        {ABS_ALWAYSONTOP, 0, -2},
        {ABS_AUTOHIDE | ABS_ALWAYSONTOP, -7, -1},
        {ABS_ALWAYSONTOP, -7, -2},
        {ABS_ALWAYSONTOP, 1, -3},
        {ABS_AUTOHIDE, 1, -4},
        {ABS_AUTOHIDE | ABS_ALWAYSONTOP, 1, -3},
        {ABS_AUTOHIDE | ABS_ALWAYSONTOP, 2, 0},
        {ABS_AUTOHIDE, 100, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "state " << c.state << ", query " << c.query);
        taskbar_state = c.state;
        appbar_calls.clear();
        EXPECT_EQ(c.expected, call("taskopt", c.query));
        // The shell is asked exactly once, even for a query that is answered with 0.
        ASSERT_EQ(1u, appbar_calls.size());
        EXPECT_EQ(static_cast<DWORD>(ABM_GETSTATE), appbar_calls[0].first);
        // The whole structure is compared, so a stray value in any field fails. Four 4-byte
        // fields, a 16-byte rectangle and a 4-byte parameter give 36 with no padding.
        APPBARDATA empty{};
        empty.cbSize = 36;
        EXPECT_EQ(0, std::memcmp(&empty, &appbar_calls[0].second, sizeof empty)) << "size 36, all else 0";
    }
}

}  // namespace
