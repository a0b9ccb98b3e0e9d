/*
 * Allocates whole pages for the data plus one more, makes that one inaccessible and places the
 * data flush against it.
 */
#include "host/guarded_memory.h"

#include <windows.h>

#include <stdexcept>
#include <utility>

namespace host {
namespace {

constexpr std::size_t page_size = 4096;

}  // namespace

GuardedBuffer::GuardedBuffer(std::size_t size, GuardedEdge edge) : size_(size) {
    const std::size_t data_pages = (size + page_size - 1) / page_size;
    allocation_ = VirtualAlloc(nullptr, (data_pages + 1) * page_size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (allocation_ == nullptr) throw std::runtime_error("guarded memory not allocated");
    auto* base = static_cast<unsigned char*>(allocation_);
    unsigned char* guard = edge == GuardedEdge::end ? base + data_pages * page_size : base;
    DWORD old_protection;
    VirtualProtect(guard, page_size, PAGE_NOACCESS, &old_protection);
    // For 48 bytes there is one data page: with the guard at the end the data starts at base +
    // 4048, with the guard at the start it starts at base + 4096.
    data_ = edge == GuardedEdge::end ? guard - size : guard + page_size;
}

// The source gives up the allocation, so only one destructor frees it; its data_ still points
// there and must not be used.
GuardedBuffer::GuardedBuffer(GuardedBuffer&& other) noexcept
    : allocation_(std::exchange(other.allocation_, nullptr)), data_(other.data_), size_(other.size_) {}

GuardedBuffer::~GuardedBuffer() {
    if (allocation_ != nullptr) VirtualFree(allocation_, 0, MEM_RELEASE);
}

}  // namespace host
