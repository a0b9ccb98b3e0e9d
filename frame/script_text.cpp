/*
 * Measures text in whole characters and copies what fits; the two store functions retag the
 * variable first, then write no more than its capacity allows.
 */
#include "frame/script_text.h"

#include <algorithm>
#include <cstring>

namespace ciswwra {

std::size_t whole_characters_within(const char* text, std::size_t max_bytes) {
    std::size_t length = 0;
    while (text[length] != '\0') {
        const bool double_byte = IsDBCSLeadByte(static_cast<BYTE>(text[length])) && text[length + 1] != '\0';
        const std::size_t width = double_byte ? 2 : 1;
        // With max_bytes 3, two double-byte characters stop at length 2, since 2 + 2 exceeds 3.
        if (length + width > max_bytes) break;
        length += width;
    }
    return length;
}

std::size_t copy_text_within(char* destination, std::size_t room, const char* text) {
    if (room == 0) return 0;
    // The zero test above keeps room - 1, which reserves the NUL's byte, from wrapping to a huge
    // size.
    const std::size_t length = whole_characters_within(text, room - 1);
    std::memmove(destination, text, length);
    destination[length] = '\0';
    return length;
}

std::size_t store_text(HostVariable& variable, const char* text, std::size_t limit) {
    variable.set_type(HostVariable::Type::string);
    const std::size_t room = std::min(limit, static_cast<std::size_t>(variable.capacity_bytes()));
    return copy_text_within(variable.text(), room, text);
}

int store_ints(HostVariable& variable, std::initializer_list<std::int32_t> values) {
    variable.set_type(HostVariable::Type::integer);
    // Three values for a capacity of 2 store the first two; a capacity of 0 only retags.
    const int count = std::min(static_cast<int>(values.size()), variable.capacity_ints());
    std::copy_n(values.begin(), count, variable.ints());
    return count;
}

}  // namespace ciswwra
