/*
 * Builds script variables whose data ends against an inaccessible page, so that an access past the
 * capacity faults, and describes them with a record in the form of the chosen runtime. The
 * constructor sizes the buffer, places the data at its end and fills in the record; the factories
 * then write the contents through the ints() or bytes() views. An engaged copy_ marks an HSP 3
 * variable, and the accessors choose between the two record forms by it.
 */
#include "host/host_variable.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace host {
namespace {

constexpr std::size_t header_size = sizeof(Hsp3StringHeader);

int checked_capacity(int capacity_bytes, Runtime runtime) {
    if (capacity_bytes < 0) throw std::invalid_argument("variable capacity must not be negative");
    // The HSP 2 record counts capacity in 4-byte units in a signed 16-bit field, so the largest
    // accepted capacity is 0x7FFF x 4 = 131068 bytes.
    if (runtime == Runtime::hsp2 && (capacity_bytes % 4 != 0 || capacity_bytes / 4 > 0x7FFF)) {
        throw std::invalid_argument("variable capacity must be a multiple of 4 bytes within 16 bits of units");
    }
    return capacity_bytes;
}

// Runs in the constructor's initializer list, so a bad capacity throws before any memory is
// allocated.
std::size_t buffer_size(int capacity_bytes, std::uint16_t type, Runtime runtime) {
    const auto data = static_cast<std::size_t>(checked_capacity(capacity_bytes, runtime));
    return runtime == Runtime::hsp3 && type == string_type ? header_size + data : data;
}

}  // namespace

GuardedVariable::GuardedVariable(int capacity_bytes, std::uint16_t type, Runtime runtime, bool clone)
    : runtime_(runtime), buffer_(buffer_size(capacity_bytes, type, runtime), GuardedEdge::end) {
    data_size_ = static_cast<std::size_t>(capacity_bytes);
    // Equals header_size for an HSP 3 string and 0 otherwise.
    data_offset_ = buffer_.size() - data_size_;
    unsigned char* data = buffer_.data() + data_offset_;
    if (runtime == Runtime::hsp2) {
        record_.type = type;
        record_.capacity = static_cast<std::int16_t>(capacity_bytes / 4);
        record_.data = address_param(data);
        return;
    }
    // The HSP 3 record gets a guarded buffer of its own, so reading past the record faults too.
    copy_.emplace(sizeof(Hsp3VariableRecord), GuardedEdge::end);
    Hsp3VariableRecord& copy = hsp3_fields();
    copy = {};
    copy.type = type;
    copy.mode = clone ? hsp3_clone : hsp3_own_memory;
    copy.counts[0] = 1;
    copy.data = address_param(data);
    if (type == string_type) {
        // As the runtime converts a string's copy: the block's size in units rounded up, one element.
        copy.counts[1] = (capacity_bytes + 3) / 4;
        copy.counts[2] = 1;
        // With its own memory the string's real capacity stands only in the header; for a clone it
        // stands only here.
        copy.size = clone ? capacity_bytes : 4;
        Hsp3StringHeader header{};
        header.flag = 1;
        header.own_entry = address_param(buffer_.data());
        header.block = address_param(data);
        // A clone's memory has no header: what lies before it claims a page, never to be believed.
        header.size = clone ? 4096 : capacity_bytes;
        // The data ends at the page, so a capacity such as 10 can leave the header unaligned;
        // memcpy does not mind.
        std::memcpy(buffer_.data(), &header, sizeof header);
    } else {
        copy.counts[1] = capacity_bytes / 4;
        copy.size = capacity_bytes;
    }
}

GuardedVariable GuardedVariable::integers(std::initializer_list<std::int32_t> values, Runtime runtime) {
    GuardedVariable variable(static_cast<int>(values.size()) * 4, integer_type, runtime);
    std::copy(values.begin(), values.end(), variable.ints().begin());
    return variable;
}

GuardedVariable GuardedVariable::integers(int count, std::int32_t fill, Runtime runtime) {
    GuardedVariable variable(count * 4, integer_type, runtime);
    std::fill(variable.ints().begin(), variable.ints().end(), fill);
    return variable;
}

GuardedVariable GuardedVariable::string(std::string_view text, int capacity_bytes, Runtime runtime) {
    // Equality is refused to leave room for the NUL: capacity 4 takes "abc" but not "abcd". A
    // negative capacity becomes huge in the cast, passes here and is rejected by the constructor.
    if (text.size() >= static_cast<std::size_t>(capacity_bytes)) throw std::invalid_argument("text does not fit");
    GuardedVariable variable(capacity_bytes, string_type, runtime);
    const std::span<unsigned char> bytes = variable.bytes();
    std::fill(bytes.begin(), bytes.end(), 0);
    std::copy(text.begin(), text.end(), bytes.begin());
    return variable;
}

GuardedVariable GuardedVariable::string_clone(std::string_view text, int capacity_bytes) {
    if (text.size() >= static_cast<std::size_t>(capacity_bytes)) throw std::invalid_argument("text does not fit");
    GuardedVariable variable(capacity_bytes, string_type, Runtime::hsp3, true);
    const std::span<unsigned char> bytes = variable.bytes();
    std::fill(bytes.begin(), bytes.end(), 0);
    std::copy(text.begin(), text.end(), bytes.begin());
    return variable;
}

Param GuardedVariable::record() const {
    // The HSP 2 address points into this object, so it holds only while the object stays where it
    // is.
    return copy_ ? address_param(copy_->data()) : address_param(&record_);
}

VariableRecord& GuardedVariable::fields() {
    if (runtime_ != Runtime::hsp2) throw std::logic_error("HSP 3's copy has no HSP 2 record");
    return record_;
}

Hsp3VariableRecord& GuardedVariable::hsp3_fields() const {
    if (!copy_) throw std::logic_error("HSP 2's record is no HSP 3 copy");
    return *reinterpret_cast<Hsp3VariableRecord*>(copy_->data());
}

std::uint16_t GuardedVariable::type() const { return copy_ ? hsp3_fields().type : record_.type; }

std::span<std::int32_t> GuardedVariable::ints() const {
    return {reinterpret_cast<std::int32_t*>(buffer_.data() + data_offset_), data_size_ / 4};
}

std::span<unsigned char> GuardedVariable::bytes() const { return {buffer_.data() + data_offset_, data_size_}; }

std::string GuardedVariable::text() const {
    const std::span<unsigned char> all = bytes();
    // Without a NUL the search stops at the capacity, so an overwritten terminator yields all the
    // bytes instead of a fault.
    const auto end = std::find(all.begin(), all.end(), 0);
    return std::string(all.begin(), end);
}

}  // namespace host
