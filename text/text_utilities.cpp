// Case conversion of the ASCII letters of a script string, and a byte stored where the buffer
// itself says.
#include <windows.h>

#include "frame/hspdllh4.h"

using namespace ciswwra;

namespace {

constexpr bool is_upper_ascii(unsigned char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_lower_ascii(unsigned char c) { return c >= 'a' && c <= 'z'; }
constexpr unsigned char case_distance = 'a' - 'A';

constexpr Param to_lower_case = 1;
constexpr int index_byte_offset = 3;

}  // namespace

// p1 string, p2 0 upper case, 1 lower case (any other value: upper case). Only ASCII letters
// change; letters of other scripts, accented and full-width letters keep their case.
Result __stdcall strcase(Param p1, Param p2, Param, Param) {
    const bool lower = p2 == to_lower_case;
    auto* text = address_in<unsigned char>(p1);
    for (auto* c = text; *c != 0; ++c) {
        // The second byte of a double-byte character may have a letter's value without being
        // one. On a single-byte code page no byte is a lead byte.
        if (IsDBCSLeadByte(*c)) {
            if (c[1] == 0) break;
            ++c;
            continue;
        }
        if (lower && is_upper_ascii(*c)) *c += case_distance;
        if (!lower && is_lower_ascii(*c)) *c -= case_distance;
    }
    return succeeded;
}

// p1 buffer of at least 256 bytes, p2 byte value (low 8 bits). The byte at offset 3 of the
// buffer names the offset to store at; 3 stores over that index byte itself.
Result __stdcall getchr(Param p1, Param p2, Param, Param) {
    auto* buffer = address_in<unsigned char>(p1);
    const unsigned char offset = buffer[index_byte_offset];
    buffer[offset] = static_cast<unsigned char>(p2);
    return succeeded;
}
