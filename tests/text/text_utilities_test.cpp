// Text utilities on a Western system (code page 1252): strcase looks at every byte alone, and
// getchr stores one byte where the buffer points.
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <string>
#include <vector>

#include "host/guarded_text.h"
#include "host/host_variable.h"
#include "host/plugin.h"

namespace {

using host::call;

class Strcase : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(1252u, GetACP()) << "this program runs with the Western code page"; }
};

TEST_F(Strcase, ConvertsAsciiLettersByMode) {
    const struct {
        const char* text;
        int mode;
        const char* expected;
    } cases[] = {
        {"Hello, World!", 0, "HELLO, WORLD!"},
        {"Hello, World!", 1, "hello, world!"},
        {"Hello, World!", 5, "HELLO, WORLD!"},  // any mode but 1 is upper case
        {"Hello, World!", 2, "HELLO, WORLD!"},
        {"Hello, World!", -1, "HELLO, WORLD!"},
        {"Hello, World!", INT_MIN, "HELLO, WORLD!"},
        // The neighbours of the letter ranges stay.
        {"@AZ[`az{", 0, "@AZ[`AZ{"},
        {"@AZ[`az{", 1, "@az[`az{"},
        {"x", 0, "X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << ", mode " << c.mode);
        host::GuardedText text(c.text);
        EXPECT_EQ(0, call("strcase", text.address(), c.mode));
        EXPECT_EQ(c.expected, text.text());
    }
}

TEST_F(Strcase, EveryByteStandsAloneOnASingleByteCodePage) {
    const struct {
        std::string text;
        int mode;
        std::string expected;
    } cases[] = {
        // 0x83 leads a double-byte character in Shift_JIS, but not here.
        {"\x83" "ab\x83" "c", 0, "\x83" "AB\x83" "C"},
        {"\x83" "AB\x83" "C", 1, "\x83" "ab\x83" "c"},
        {"ab\x83", 0, "AB\x83"},
        // Accented letters keep their case.
        {"caf\xE9 CAF\xC9", 0, "CAF\xE9 CAF\xC9"},
        {"caf\xE9 CAF\xC9", 1, "caf\xE9 caf\xC9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << ", mode " << c.mode);
        host::GuardedText text(c.text);
        EXPECT_EQ(0, call("strcase", text.address(), c.mode));
        EXPECT_EQ(c.expected, text.text());
    }
}

TEST_F(Strcase, WritesNothingFromTheTerminatingNulOn) {
    const struct {
        std::vector<char> buffer;
        std::vector<char> expected;
    } cases[] = {
        {{'\0', 'a', 'b', '\0'}, {'\0', 'a', 'b', '\0'}},  // the empty string
        {{'a', 'b', '\0', 'c', 'd', '\0'}, {'A', 'B', '\0', 'c', 'd', '\0'}},
    };
    for (const auto& c : cases) {
        std::vector<char> buffer = c.buffer;
        SCOPED_TRACE(buffer.data());
        EXPECT_EQ(0, call("strcase", host::address_param(buffer.data()), 0));
        EXPECT_EQ(c.expected, buffer);
    }
}

TEST(Getchr, StoresTheLowByteAtTheOffsetThatByte3Names) {
    const struct {
        unsigned char index;
        int value;
        unsigned char stored;
    } cases[] = {
        {10, 0x141, 0x41},
        {3, 0x7F, 0x7F},  // the index byte itself
        {255, -1, 0xFF},  // the last byte of a 256-byte buffer
        {0, 0x200, 0x00},
        {4, INT_MIN + 0x5A, 0x5A},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "index " << int{c.index} << ", value " << c.value);
        // 256 bytes ending against an inaccessible page, each holding a distinct pattern.
        auto buffer = host::GuardedVariable::string("", 256);
        for (std::size_t i = 0; i < buffer.bytes().size(); ++i) buffer.bytes()[i] = static_cast<unsigned char>(i ^ 0xA5);
        buffer.bytes()[3] = c.index;
        std::vector<unsigned char> expected(buffer.bytes().begin(), buffer.bytes().end());
        expected[c.index] = c.stored;

        EXPECT_EQ(0, call("getchr", host::address_param(buffer.bytes().data()), c.value));
        EXPECT_EQ(expected, std::vector<unsigned char>(buffer.bytes().begin(), buffer.bytes().end()))
            << "expected only byte " << int{c.index} << " to change, to " << int{c.stored};
    }
}

}  // namespace
