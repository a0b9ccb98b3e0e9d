/*
 * Builds script variables whose data lies in a GuardedBuffer and whose record holds its address
 * and capacity. The factories go through the private constructor, which checks the capacity, and
 * then fill the data through ints or bytes; these are views of the guarded memory, valid while the
 * variable that owns it lives.
 */
#include "host/host_variable.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace host {
namespace {

int checked_capacity(int capacity_bytes) {
    // The record keeps units in a signed 16-bit field, so the largest capacity is 0x7FFF x 4 =
    // 131068 bytes.
    if (capacity_bytes < 0 || capacity_bytes % 4 != 0 || capacity_bytes / 4 > 0x7FFF) {
        throw std::invalid_argument("variable capacity must be a multiple of 4 bytes within 16 bits of units");
    }
    return capacity_bytes;
}

}  // namespace

GuardedVariable::GuardedVariable(int capacity_bytes, std::uint16_t type)
    : buffer_(static_cast<std::size_t>(checked_capacity(capacity_bytes)), GuardedEdge::end) {
    record_.type = type;
    record_.capacity = static_cast<std::int16_t>(capacity_bytes / 4);
    // Moving the variable keeps this address right, since the guarded memory stays in place.
    record_.data = address_param(buffer_.data());
}

GuardedVariable GuardedVariable::integers(std::initializer_list<std::int32_t> values) {
    GuardedVariable variable(static_cast<int>(values.size()) * 4, integer_type);
    std::copy(values.begin(), values.end(), variable.ints().begin());
    return variable;
}

GuardedVariable GuardedVariable::integers(int count, std::int32_t fill) {
    GuardedVariable variable(count * 4, integer_type);
    std::fill(variable.ints().begin(), variable.ints().end(), fill);
    return variable;
}

GuardedVariable GuardedVariable::string(std::string_view text, int capacity_bytes) {
    // Equality is refused to leave room for the NUL: a capacity of 8 takes at most 7 characters,
    // and a capacity of 0 not even an empty text.
    if (text.size() >= static_cast<std::size_t>(capacity_bytes)) throw std::invalid_argument("text does not fit");
    GuardedVariable variable(capacity_bytes, string_type);
    const std::span<unsigned char> bytes = variable.bytes();
    // The zero fill supplies the NUL, as the copy brings none.
    std::fill(bytes.begin(), bytes.end(), 0);
    std::copy(text.begin(), text.end(), bytes.begin());
    return variable;
}

std::span<std::int32_t> GuardedVariable::ints() const {
    return {reinterpret_cast<std::int32_t*>(buffer_.data()), buffer_.size() / 4};
}

std::span<unsigned char> GuardedVariable::bytes() const { return {buffer_.data(), buffer_.size()}; }

std::string GuardedVariable::text() const {
    const std::span<unsigned char> all = bytes();
    const auto end = std::find(all.begin(), all.end(), 0);
    return std::string(all.begin(), end);
}

}  // namespace host
