// Root paths of the drives by number, 1 = "A:\" through 26 = "Z:\", shared by the commands that
// take a drive number.
#pragma once

#include <array>

#include "frame/hspdllh4.h"

namespace ciswwra {

inline constexpr Param first_drive_number = 1;
inline constexpr Param last_drive_number = 26;

constexpr bool is_drive_number(Param number) { return number >= first_drive_number && number <= last_drive_number; }

struct DriveRoot {
    char path[4];  // letter, colon, backslash, NUL
};

inline constexpr std::array<DriveRoot, last_drive_number> drive_root_table = [] {
    std::array<DriveRoot, last_drive_number> roots{};
    for (int i = 0; i < last_drive_number; ++i) roots[i] = {{static_cast<char>('A' + i), ':', '\\', '\0'}};
    return roots;
}();

// The root path of a drive number that is_drive_number accepts.
constexpr const char* drive_root(Param number) { return drive_root_table[number - first_drive_number].path; }

}  // namespace ciswwra
