// strcase on a Japanese system (code page 932): the second byte of a double-byte character can
// have a letter's value and must survive.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "host/guarded_text.h"
#include "host/plugin.h"

namespace {

using host::call;
using host::sjis;

TEST(StrcaseShiftJis, SecondBytesOfDoubleByteCharactersSurvive) {
    ASSERT_EQ(932u, GetACP()) << "this program runs with the Japanese code page";
    const struct {
        std::string text;
        int mode;
        std::string expected;
    } cases[] = {
        // テ ト ナ ニ end in the bytes of e g i j; ア イ ウ 全 in those of A C E S.
        {sjis(u8"テスト text ナニ"), 0, sjis(u8"テスト TEXT ナニ")},
        {sjis(u8"アイウ ABC 全角"), 1, sjis(u8"アイウ abc 全角")},
        {sjis(u8"ホzホ"), 5, sjis(u8"ホZホ")},
        // Half-width katakana are single bytes: the letter after one is a letter.
        {sjis(u8"ｱaｲb"), 0, sjis(u8"ｱAｲB")},
        {sjis(u8"ｱAｲB"), 1, sjis(u8"ｱaｲb")},
        // Full-width letters keep their case.
        {sjis(u8"ａＡ"), 0, sjis(u8"ａＡ")},
        {sjis(u8"ａＡ"), 1, sjis(u8"ａＡ")},
        // A lead byte just before the NUL: the walk stops there and reads nothing past it.
        {"ab\x83", 0, "AB\x83"},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode);
        host::GuardedText text(c.text);
        EXPECT_EQ(0, call("strcase", text.address(), c.mode));
        EXPECT_EQ(c.expected, text.text());
    }
}

}  // namespace
