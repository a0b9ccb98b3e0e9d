// The restart dialog on the Windows 95/98 platform: this program's name is given that system's
// version answers (scripts/setup), so the plugin's own version query takes the ANSI side.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "host/host_window.h"
#include "host/plugin.h"
#include "tests/shellops/recorded_calls.h"

namespace {

TEST(RestartDialogOnWindows98, RestdlgShowsTheShiftJisTextOwnedByTheWindow) {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    ASSERT_TRUE(GetVersionExA(&version));
    ASSERT_EQ(static_cast<DWORD>(VER_PLATFORM_WIN32_WINDOWS), version.dwPlatformId)
        << "this program must run as on Windows 98 (scripts/setup gives its name that version)";
    shellops_test::RecordedRestartDialog dialog;
    ASSERT_TRUE(dialog.active()) << "the real restart dialog must never open";
    host::StandInWindow window;

    EXPECT_EQ(0, host::call("restdlg", window.record()));
    ASSERT_EQ(1u, shellops_test::restart_dialog_calls.size());
    const auto& shown = shellops_test::restart_dialog_calls[0];
    EXPECT_EQ(window.hwnd(), shown.owner);
    EXPECT_EQ(0x42u, shown.flags) << "EW_RESTARTWINDOWS";
    const std::string text(static_cast<const char*>(shown.text));
    EXPECT_EQ(25u, text.size());
    EXPECT_EQ(host::sjis(u8"Windowsを再起動します。\r\r"), text) << "Shift_JIS bytes and two carriage returns";
}

}  // namespace
