// Network drives. No call reaches the network provider: the plugin's imports of it are answered
// and recorded here, and a failure's message box is answered from inside its loop. Runs on code
// page 932: the messages are compared as Shift_JIS bytes.
#include <gtest/gtest.h>

#include <windows.h>
#include <winnetwk.h>

#include <climits>
#include <string>
#include <vector>

#include "host/host_window.h"
#include "host/import_patch.h"
#include "host/messages.h"
#include "host/plugin.h"
#include "tests/shellops/recorded_calls.h"

namespace {

using host::address_param;
using host::call;
using shellops_test::number;
using shellops_test::quoted;

using Lines = std::vector<std::string>;

// The recording functions have no object to write to, so the log and the answer live at file
// level; SetUp resets both for each test.
Lines provider_calls;
// What the two connection functions return; the two dialogs answer NO_ERROR regardless.
DWORD provider_answer = NO_ERROR;

// Writes out every field and argument, so that one comparison of text checks the whole call and an
// unexpected value shows up in the failure message.
DWORD WINAPI record_add_connection(NETRESOURCEA* share, LPCSTR password, LPCSTR user, DWORD flags) {
    provider_calls.push_back("WNetAddConnection2A({scope " + std::to_string(share->dwScope) + ", type " +
                             std::to_string(share->dwType) + ", display " + std::to_string(share->dwDisplayType) +
                             ", usage " + std::to_string(share->dwUsage) + ", local " + quoted(share->lpLocalName) +
                             ", remote " + quoted(share->lpRemoteName) + ", comment " +
                             quoted(share->lpComment) + ", provider " + quoted(share->lpProvider) + "}, " +
                             quoted(password) + ", " + quoted(user) + ", " + std::to_string(flags) + ")");
    return provider_answer;
}

// force is written as the number passed, not as true or false, so the plugin's -1 stays visible.
DWORD WINAPI record_cancel_connection(LPCSTR name, DWORD flags, BOOL force) {
    provider_calls.push_back("WNetCancelConnection2A(" + quoted(name) + ", " + std::to_string(flags) + ", " +
                             std::to_string(force) + ")");
    return provider_answer;
}

DWORD WINAPI record_connection_dialog(HWND owner, DWORD type) {
    provider_calls.push_back("WNetConnectionDialog(" + number(owner) + ", " + std::to_string(type) + ")");
    return NO_ERROR;
}

DWORD WINAPI record_disconnect_dialog(HWND owner, DWORD type) {
    provider_calls.push_back("WNetDisconnectDialog(" + number(owner) + ", " + std::to_string(type) + ")");
    return NO_ERROR;
}

// The one line a correct neton leaves. Only the drive and the share vary; the final 1 is the flag
// that keeps the connection in the user's profile.
std::string connection_line(const std::string& local, const std::string& remote) {
    return "WNetAddConnection2A({scope 2, type 1, display 0, usage 1, local \"" + local + "\", remote \"" + remote +
           "\", comment \"\", provider \"\"}, \"\", \"\", 1)";
}

// The 1 updates the profile as in connection_line, and -1 is the force argument: any value but 0
// forces the disconnection.
std::string disconnection_line(const std::string& local) { return "WNetCancelConnection2A(\"" + local + "\", 1, -1)"; }

// The patches are members, so they go in before each test and out after it, and no test sees
// another's recorded calls.
class NetworkDrives : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so a patch that did not take
        // hold cannot let a call through to the real provider.
        for (const host::PluginImportPatch* patch : {&add_, &cancel_, &connect_, &disconnect_}) {
            ASSERT_TRUE(patch->active()) << "no call may reach the network provider";
        }
        // The expected messages are converted to Shift_JIS, while the plugin's text arrives in the
        // system's code page; the bytes agree only on 932.
        ASSERT_EQ(932u, GetACP()) << "this test runs with the Japanese code page";
        provider_calls.clear();
        provider_answer = NO_ERROR;
    }

    host::StandInWindow window_;
    host::PluginImportPatch add_{"mpr.dll", "WNetAddConnection2A", reinterpret_cast<const void*>(record_add_connection)};
    host::PluginImportPatch cancel_{"mpr.dll", "WNetCancelConnection2A", reinterpret_cast<const void*>(record_cancel_connection)};
    host::PluginImportPatch connect_{"mpr.dll", "WNetConnectionDialog", reinterpret_cast<const void*>(record_connection_dialog)};
    host::PluginImportPatch disconnect_{"mpr.dll", "WNetDisconnectDialog", reinterpret_cast<const void*>(record_disconnect_dialog)};
};

TEST_F(NetworkDrives, NetonMapsTheLetterToTheShareInTheProfile) {
    const std::string share = "\\\\server\\share";
    // The index counts letters from A: 0 is A:, 7 is H: and 25, the last one accepted, is Z:.
    const struct {
        int index;
        const char* local;
    } cases[] = {{0, "A:"}, {7, "H:"}, {25, "Z:"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.local);
        provider_calls.clear();
        // In place before the call, because a message box would hold the call until someone
        // answers it. Here it also proves that no box came up.
        host::DialogAnswer answer(IDOK);
        EXPECT_EQ(0, call("neton", c.index, address_param(share.c_str())));
        EXPECT_EQ(Lines{connection_line(c.local, share)}, provider_calls);
        EXPECT_FALSE(answer.answered()) << "no message after a connection that worked";
    }
}

TEST_F(NetworkDrives, NetoffUnmapsTheLetterForcedAndInTheProfile) {
    const struct {
        int index;
        const char* local;
    } cases[] = {{0, "A:"}, {25, "Z:"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.local);
        provider_calls.clear();
        host::DialogAnswer answer(IDOK);
        // netoff takes only the index; the share is not needed to end a connection.
        EXPECT_EQ(0, call("netoff", c.index));
        EXPECT_EQ(Lines{disconnection_line(c.local)}, provider_calls);
        EXPECT_FALSE(answer.answered()) << "no message after a disconnection that worked";
    }
}

TEST_F(NetworkDrives, AFailureIsToldInAMessageBoxAndGivesMinus1) {
    const std::string share = "\\\\nowhere\\share";
    // Two different errors for each command, with the same message expected: the text depends on
    // the command and not on the error code.
    const struct {
        const char* command;
        DWORD error;
        std::string expected_call;
        std::u8string_view message;
    } cases[] = {
        {"neton", ERROR_BAD_NET_NAME, connection_line("D:", share), u8"ネットワーク接続にエラーが発生しました。"},
        {"neton", ERROR_ALREADY_ASSIGNED, connection_line("D:", share), u8"ネットワーク接続にエラーが発生しました。"},
        {"netoff", ERROR_NOT_CONNECTED, disconnection_line("D:"), u8"ネットワーク切断にエラーが発生しました。"},
        {"netoff", ERROR_OPEN_FILES, disconnection_line("D:"), u8"ネットワーク切断にエラーが発生しました。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.command << ", error " << c.error);
        provider_calls.clear();
        provider_answer = c.error;
        host::DialogAnswer answer(IDOK);
        // Index 3 is D:. Both commands get the share's address so that one loop can serve them;
        // the line expected from netoff shows that it goes unused there.
        EXPECT_EQ(-1, call(c.command, 3, address_param(share.c_str())));
        EXPECT_EQ(Lines{c.expected_call}, provider_calls);
        // Fatal, since without an answered box there is no caption or text to compare.
        ASSERT_TRUE(answer.answered()) << "expected the failure message, answered from inside its loop";
        EXPECT_EQ(host::sjis(u8"ネットワーク"), answer.caption());
        EXPECT_EQ(host::sjis(c.message), answer.text());
    }
}

TEST_F(NetworkDrives, IndicesOutside0To25AreRejectedWithoutACallOrAMessage) {
    const std::string share = "\\\\server\\share";
    // One answer covers all eight calls, so the checks after the loops hold for every one of them.
    host::DialogAnswer answer(IDOK);
    for (const char* command : {"neton", "netoff"}) {
        // The first index past Z:, the first below A:, and both ends of the int range, where
        // arithmetic on the index could overflow.
        for (int index : {26, -1, INT_MIN, INT_MAX}) {
            SCOPED_TRACE(::testing::Message() << command << " " << index);
            EXPECT_EQ(-1, call(command, index, address_param(share.c_str())));
        }
    }
    EXPECT_EQ(Lines{}, provider_calls);
    EXPECT_FALSE(answer.answered()) << "no message box";
}

TEST_F(NetworkDrives, NetdlgShowsTheDialogOwnedByTheWindow) {
    // The owner is part of the expected text, so a dialog opened without the window's handle fails
    // too. The 1 is the disk resource type.
    const struct {
        int which;
        std::string expected;
    } cases[] = {
        {0, "WNetDisconnectDialog(" + number(window_.hwnd()) + ", 1)"},
        {1, "WNetConnectionDialog(" + number(window_.hwnd()) + ", 1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.which);
        provider_calls.clear();
        EXPECT_EQ(0, call("netdlg", window_.record(), c.which));
        EXPECT_EQ(Lines{c.expected}, provider_calls) << "disk resources";
    }
    // Clears the line left by the last dialog; after this, any entry must come from one of the
    // unknown choices.
    provider_calls.clear();
    for (int which : {2, -1, INT_MAX}) {
        SCOPED_TRACE(which);
        EXPECT_EQ(-1, call("netdlg", window_.record(), which));
    }
    EXPECT_EQ(Lines{}, provider_calls) << "no dialog for an unknown choice";
}

}  // namespace
