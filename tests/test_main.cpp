// Entry point of every test program.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::fflush(stdout);
    std::fflush(stderr);
    // Under Wine a program occasionally crashes in its own exit processing (static destructors,
    // DLL detach) after every test has run and passed; the results are in by now, so end here.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
    return result;
}
