// Network drives: the system's connect and disconnect dialogs, and a drive letter mapped to a
// share or unmapped directly. Mappings are remembered in the user's profile; a failure is told in
// a message box as well as in the result.
#include <windows.h>
#include <winnetwk.h>

#include "frame/hspdllh4.h"
#include "shellops/drive_letters.h"

using namespace ciswwra;

namespace {

constexpr Param disconnect_dialog = 0, connect_dialog = 1;
constexpr Param first_drive_index = 0, last_drive_index = 25;

bool is_drive_index(Param index) { return index >= first_drive_index && index <= last_drive_index; }

constexpr char network_caption[] = "ネットワーク";
constexpr char connection_failed_text[] = "ネットワーク接続にエラーが発生しました。";
constexpr char disconnection_failed_text[] = "ネットワーク切断にエラーが発生しました。";
static_assert(sizeof network_caption == 12 + 1, "the texts must be compiled to Shift_JIS");

Result told_failure(const char* text) {
    MessageBoxA(nullptr, text, network_caption, MB_OK);
    return rejected;
}

}  // namespace

// p1 window, which owns the dialog; p2 0 disconnect, 1 connect.
Result __stdcall netdlg(Param p1, Param p2, Param, Param) {
    HWND owner = HostWindow(p1).window();
    if (p2 == disconnect_dialog) {
        WNetDisconnectDialog(owner, RESOURCETYPE_DISK);
    } else if (p2 == connect_dialog) {
        WNetConnectionDialog(owner, RESOURCETYPE_DISK);
    } else {
        return rejected;
    }
    return succeeded;
}

// p1 drive index 0..25 (0 = A:), p2 share name: the drive is mapped to the share, and again at
// the next logon.
Result __stdcall neton(Param p1, Param p2, Param, Param) {
    if (!is_drive_index(p1)) return rejected;
    DriveText device = drive_device_name(p1);
    char no_text[] = "";

    NETRESOURCEA share{};
    share.dwScope = RESOURCE_GLOBALNET;
    share.dwType = RESOURCETYPE_DISK;
    share.dwDisplayType = RESOURCEDISPLAYTYPE_GENERIC;
    share.dwUsage = RESOURCEUSAGE_CONNECTABLE;
    share.lpLocalName = device.text;
    share.lpRemoteName = address_in<char>(p2);
    share.lpComment = no_text;
    share.lpProvider = no_text;

    if (WNetAddConnection2A(&share, "", "", CONNECT_UPDATE_PROFILE) != NO_ERROR) return told_failure(connection_failed_text);
    return succeeded;
}

// p1 drive index 0..25 (0 = A:): the drive's mapping ends, in the profile too, even with files
// open on it.
Result __stdcall netoff(Param p1, Param, Param, Param) {
    if (!is_drive_index(p1)) return rejected;
    const DriveText device = drive_device_name(p1);
    if (WNetCancelConnection2A(device.text, CONNECT_UPDATE_PROFILE, -1) != NO_ERROR) {
        return told_failure(disconnection_failed_text);
    }
    return succeeded;
}
