// Memory that lies against an inaccessible page, so that a command which reads or writes one byte
// past its bounds crashes the test: the page follows the last byte, or precedes the first.
#pragma once

#include <cstddef>

namespace host {

enum class GuardedEdge {
    end,    // the page follows the last byte: the top rows of a bottom-up bitmap, and the right end of its top row
    start,  // the page precedes the first byte: the bottom rows, and the left end of the bottom row
};

class GuardedBuffer {
public:
    GuardedBuffer(std::size_t size, GuardedEdge edge);
    ~GuardedBuffer();
    GuardedBuffer(GuardedBuffer&& other) noexcept;
    GuardedBuffer& operator=(GuardedBuffer&&) = delete;
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    void* allocation_ = nullptr;
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace host
