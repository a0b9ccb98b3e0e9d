// Texts and numbers written into script memory, never past the room the script gave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "frame/hspdllh4.h"

namespace ciswwra {

// The length of the longest start of text that is made of whole characters of the system's code
// page (a double-byte character is never cut in two) and is at most max_bytes long. A lead byte
// right before the NUL counts as one byte, so nothing past the NUL is read.
std::size_t whole_characters_within(const char* text, std::size_t max_bytes);

// Copies text into a buffer of room bytes, its NUL included, cut to whole characters. Writes
// nothing when room is 0. Answers the bytes copied, the NUL not counted.
std::size_t copy_text_within(char* destination, std::size_t room, const char* text);

// The longest string result most commands hand back: 255 bytes with the NUL.
inline constexpr std::size_t string_result_limit = 255;

// A string result in a variable: the type tag becomes string, and the text is copied within
// min(limit, the variable's capacity in bytes), its NUL included.
std::size_t store_text(HostVariable& variable, const char* text, std::size_t limit = string_result_limit);

// Integer results in a variable: the type tag becomes integer, and the values are written only
// into the elements the variable has room for. Answers how many were written.
int store_ints(HostVariable& variable, std::initializer_list<std::int32_t> values);

}  // namespace ciswwra
