// Tests that run once on each runtime's records: a fixture parametrised by host::Runtime, its
// instances named HSP2 and HSP3.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <iterator>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/runtime.h"

namespace host {

inline void PrintTo(Runtime runtime, std::ostream* out) { *out << runtime_name(runtime); }

}  // namespace host

namespace both_runtimes {

inline std::string instance_name(const ::testing::TestParamInfo<host::Runtime>& info) {
    return info.param == host::Runtime::hsp2 ? "HSP2" : "HSP3";
}

// Every case of a table once on each runtime, as (runtime, case) pairs.
template <typename Table>
auto each_on_both_runtimes(const Table& cases) {
    using Case = std::remove_cvref_t<decltype(*std::begin(cases))>;
    std::vector<std::pair<host::Runtime, Case>> all;
    for (const host::Runtime runtime : host::both_runtimes) {
        for (const Case& c : cases) all.emplace_back(runtime, c);
    }
    return all;
}

}  // namespace both_runtimes

#define CISWWRA_ON_BOTH_RUNTIMES(suite) \
    INSTANTIATE_TEST_SUITE_P(Runtimes, suite, ::testing::ValuesIn(host::both_runtimes), both_runtimes::instance_name)
