#include "host/host_variable.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace host {
namespace {

constexpr SIZE_T page_size = 4096;

}  // namespace

GuardedVariable::GuardedVariable(int capacity_bytes, std::uint16_t type) : capacity_bytes_(capacity_bytes) {
    if (capacity_bytes < 0 || capacity_bytes % 4 != 0 || capacity_bytes / 4 > 0x7FFF) {
        throw std::invalid_argument("variable capacity must be a multiple of 4 bytes within 16 bits of units");
    }
    const SIZE_T data_pages = (static_cast<SIZE_T>(capacity_bytes) + page_size - 1) / page_size;
    const SIZE_T total = (data_pages + 1) * page_size;
    allocation_ = VirtualAlloc(nullptr, total, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (allocation_ == nullptr) throw std::runtime_error("variable memory not allocated");
    auto* guard = static_cast<unsigned char*>(allocation_) + data_pages * page_size;
    DWORD old_protection;
    VirtualProtect(guard, page_size, PAGE_NOACCESS, &old_protection);
    data_ = guard - capacity_bytes;

    record_.type = type;
    record_.capacity = static_cast<std::int16_t>(capacity_bytes / 4);
    record_.data = address_param(data_);
}

GuardedVariable::GuardedVariable(GuardedVariable&& other) noexcept
    : record_(other.record_), allocation_(other.allocation_), data_(other.data_), capacity_bytes_(other.capacity_bytes_) {
    other.allocation_ = nullptr;
}

GuardedVariable::~GuardedVariable() {
    if (allocation_ != nullptr) VirtualFree(allocation_, 0, MEM_RELEASE);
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
    if (text.size() >= static_cast<std::size_t>(capacity_bytes)) throw std::invalid_argument("text does not fit");
    GuardedVariable variable(capacity_bytes, string_type);
    std::memset(variable.data_, 0, capacity_bytes);
    std::memcpy(variable.data_, text.data(), text.size());
    return variable;
}

std::span<std::int32_t> GuardedVariable::ints() const {
    return {reinterpret_cast<std::int32_t*>(data_), static_cast<std::size_t>(capacity_bytes_ / 4)};
}

std::span<unsigned char> GuardedVariable::bytes() const { return {data_, static_cast<std::size_t>(capacity_bytes_)}; }

std::string GuardedVariable::text() const {
    const auto* end = static_cast<const unsigned char*>(std::memchr(data_, 0, capacity_bytes_));
    return std::string(reinterpret_cast<const char*>(data_),
                       end != nullptr ? static_cast<std::size_t>(end - data_) : static_cast<std::size_t>(capacity_bytes_));
}

}  // namespace host
