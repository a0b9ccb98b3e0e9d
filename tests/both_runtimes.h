// Tests that run once on each runtime's records: a fixture parametrised by host::Runtime, its
// instances named HSP2 and HSP3.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "host/runtime.h"

namespace host {

inline void PrintTo(Runtime runtime, std::ostream* out) { *out << runtime_name(runtime); }

}  // namespace host

namespace both_runtimes {

inline std::string instance_name(const ::testing::TestParamInfo<host::Runtime>& info) {
    return info.param == host::Runtime::hsp2 ? "HSP2" : "HSP3";
}

}  // namespace both_runtimes

#define CISWWRA_ON_BOTH_RUNTIMES(suite) \
    INSTANTIATE_TEST_SUITE_P(Runtimes, suite, ::testing::ValuesIn(host::both_runtimes), both_runtimes::instance_name)
