/*
 * Places a text at the very end of a guarded string variable, whose capacity must be whole 4-byte
 * units.
 */
#include "host/guarded_text.h"

#include <cstring>

namespace host {
namespace {

int whole_units_for(std::size_t bytes) { return static_cast<int>((bytes + 3) / 4 * 4); }

}  // namespace

GuardedText::GuardedText(std::string_view text) : buffer_(GuardedVariable::string("", whole_units_for(text.size() + 1))) {
    const auto bytes = buffer_.bytes();
    // For "abcd" the buffer has 8 bytes: the text starts at byte 3 and its NUL is byte 7.
    start_ = reinterpret_cast<char*>(bytes.data() + bytes.size() - text.size() - 1);
    std::memcpy(start_, text.data(), text.size());
    start_[text.size()] = '\0';
}

}  // namespace host
