// Drive letters as the network provider takes them, a device name "A:" for drive index 0 (the
// network commands count from 0; the root paths by drive number are in sysinfo/drive_roots.h).
#pragma once

namespace ciswwra {

struct DriveText {
    char text[4];
};

// "A:" for drive index 0 through "Z:" for 25. Callers check the range.
constexpr DriveText drive_device_name(int index) { return {{static_cast<char>('A' + index), ':', '\0', '\0'}}; }

static_assert(drive_device_name(0).text[0] == 'A' && drive_device_name(25).text[0] == 'Z');

}  // namespace ciswwra
