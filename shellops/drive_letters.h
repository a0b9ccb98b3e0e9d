// Drive letters in the two forms the shell and the network provider take: a root path "A:\" for
// drive number 1 (as the shell's drive calls count) and a device name "A:" for drive index 0 (as
// the network commands count).
#pragma once

namespace ciswwra {

struct DriveText {
    char text[4];
};

// "A:\" for drive number 1 through "Z:\" for 26. Callers check the range.
constexpr DriveText drive_root_path(int number) { return {{static_cast<char>('A' + number - 1), ':', '\\', '\0'}}; }

// "A:" for drive index 0 through "Z:" for 25. Callers check the range.
constexpr DriveText drive_device_name(int index) { return {{static_cast<char>('A' + index), ':', '\0', '\0'}}; }

static_assert(drive_root_path(1).text[0] == 'A' && drive_root_path(26).text[0] == 'Z');
static_assert(drive_device_name(0).text[0] == 'A' && drive_device_name(25).text[0] == 'Z');

}  // namespace ciswwra
