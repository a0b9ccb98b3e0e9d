// A string parameter passed by address, as a script passes a string buffer: its terminating NUL
// is the last byte before an inaccessible page, so a command that reads or writes past the NUL
// crashes the test.
#pragma once

#include <string>
#include <string_view>

#include "host/host_variable.h"
#include "host/plugin.h"

namespace host {

class GuardedText {
public:
    explicit GuardedText(std::string_view text);

    Param address() const { return address_param(start_); }
    // The string up to its NUL.
    std::string text() const { return std::string(start_); }

private:
    GuardedVariable buffer_;
    char* start_;
};

}  // namespace host
