// Result variables for the query commands: integers a command must leave alone, on HSP 2 typed as
// a string so that the retyping shows (HSP 3 writes only into a variable of the type it writes),
// and their elements read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/host_variable.h"

namespace sysinfo_test {

inline constexpr std::int32_t untouched_value = 0x5A5A5A5A;

inline host::GuardedVariable untouched_integers(int count, host::Runtime runtime = host::Runtime::hsp2) {
    host::GuardedVariable variable = host::GuardedVariable::integers(count, untouched_value, runtime);
    if (runtime == host::Runtime::hsp2) variable.fields().type = host::string_type;
    return variable;
}

inline void expect_untouched(const host::GuardedVariable& variable) {
    for (std::size_t i = 0; i < variable.ints().size(); ++i) {
        EXPECT_EQ(untouched_value, variable.ints()[i]) << "expected element " << i << " left alone";
    }
}

inline std::vector<std::int32_t> elements(const host::GuardedVariable& variable) {
    return {variable.ints().begin(), variable.ints().end()};
}

}  // namespace sysinfo_test
