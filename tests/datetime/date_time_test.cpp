// Calendar commands against tables of known dates, and the clock commands against an intercepted
// clock: the machine's own clock is never read for a result nor changed.
#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <climits>
#include <vector>

#include "host/import_patch.h"
#include "host/plugin.h"

namespace {

using host::call;

struct Date {
    int year, month, day;
};

::testing::Message describe(const Date& date) {
    return ::testing::Message() << date.year << ", " << date.month << ", " << date.day;
}

// The command answers the day number negated, -2451545 for 1 January 2000. Years are counted with
// a year 0, and the Gregorian rules run back before 1582: from 1 January 0 to 1 January 1 is
// 1721426 - 1721060 = 366 days.
TEST(Julius, DayNumbersOfKnownDates) {
    const struct {
        Date date;
        int day_number;
    } cases[] = {
        {{2000, 1, 1}, 2451545},
        {{1582, 10, 15}, 2299161},  // first day of the Gregorian calendar
        {{1970, 1, 1}, 2440588},
        {{1, 1, 1}, 1721426},
        {{0, 3, 1}, 1721120},
        {{0, 2, 29}, 1721119},  // year 0 is a leap year of the calendar
        {{0, 1, 1}, 1721060},
        {{-1, 12, 31}, 1721059},
        {{-1, 1, 1}, 1720695},
        {{-400, 3, 1}, 1575023},
        {{2024, 2, 29}, 2460370},
        {{1600, 2, 29}, 2305507},
        {{1700, 3, 1}, 2342032},
        {{-4713, 11, 24}, 0},  // the start of the Julian period
        {{5874898, 6, 3}, INT_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.date));
        EXPECT_EQ(-c.day_number, call("julius", c.date.year, c.date.month, c.date.day));
    }
}

// A month past 12 moves into later years: 255 is 21 years and 3 months, so 2000 becomes March
// 2021. Month and day are first cut to 8 bits, which makes 258 and -254 both month 2. A day past
// the month's end runs on into the next month, and day 0 is the last of the month before.
TEST(Julius, MonthAndDayCarryOver) {
    const struct {
        Date given;
        Date same_as;
        int day_number;
    } cases[] = {
        {{2000, 13, 1}, {2001, 1, 1}, 2451911},
        {{2000, 14, 29}, {2001, 3, 1}, 2451970},   // 2001 is a common year
        {{2000, 15, 1}, {2001, 3, 1}, 2451970},
        {{2000, 255, 31}, {2021, 3, 31}, 2459305},
        {{2000, 2, 30}, {2000, 3, 1}, 2451605},
        {{2000, 3, 32}, {2000, 4, 1}, 2451636},
        {{2000, 1, 0}, {1999, 12, 31}, 2451544},
        {{2000, 0, 15}, {1999, 12, 15}, 2451528},  // month 0 is December of the year before
        {{2000, 0, 31}, {1999, 12, 31}, 2451544},
        {{2000, 258, 1}, {2000, 2, 1}, 2451576},   // only the low 8 bits of the month count
        {{2000, 3, 256 + 5}, {2000, 3, 5}, 2451609},  // and of the day
        {{2000, -254, 1}, {2000, 2, 1}, 2451576},
        {{-100, 2, 29}, {-100, 3, 1}, 1684595},    // -100 is a common year, as 1900 is
        {{-99, 2, 29}, {-99, 3, 1}, 1684960},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.given) << " is " << describe(c.same_as));
        EXPECT_EQ(-c.day_number, call("julius", c.given.year, c.given.month, c.given.day));
        // Asking for the plain date as well ties the two spellings together, while the day number
        // pins both to a known value.
        EXPECT_EQ(-c.day_number, call("julius", c.same_as.year, c.same_as.month, c.same_as.day));
    }
}

// These dates lie just outside the days 0 to INT_MAX that the command can answer, or far beyond
// them. Day -1 negated would be 1, and a positive result is an error code to the runtime, so a
// definite code, 3, is expected instead.
TEST(Julius, DayNumbersWithoutANegatedFormAreOutOfRange) {
    const Date cases[] = {
        {-4713, 11, 23},  // day -1
        {-4714, 1, 1},
        {5874898, 6, 4},  // day 2^31
        {5874899, 1, 1},
        {INT_MAX, 12, 31},
        {INT_MIN, 1, 1},
        {INT_MIN, 0, 0},
    };
    for (const Date& date : cases) {
        SCOPED_TRACE(describe(date));
        EXPECT_EQ(3, call("julius", date.year, date.month, date.day)) << "expected the runtime's out-of-range error";
    }
}

// Weekdays count from Sunday as 0 and come back negated, so Saturday is -6. Unlike julius, the
// command still answers for days outside 0 to INT_MAX: day -1 is a Sunday, the day before the
// Monday of day 0.
TEST(Youbi, WeekdaysOfKnownDates) {
    enum { sunday, monday, tuesday, wednesday, thursday, friday, saturday };
    const struct {
        Date date;
        int weekday;
    } cases[] = {
        {{2000, 1, 1}, saturday},
        {{1970, 1, 1}, thursday},
        {{1582, 10, 15}, friday},
        {{2024, 2, 29}, thursday},
        {{2000, 2, 30}, wednesday},  // 1 March 2000
        {{2000, 13, 1}, monday},     // 1 January 2001
        {{2000, 258, 1}, tuesday},   // 1 February 2000
        {{0, 1, 1}, saturday},
        {{-1, 1, 1}, friday},
        {{-4713, 11, 24}, monday},  // day number 0
        {{-4713, 11, 23}, sunday},  // day -1
        {{-4713, 11, 22}, saturday},
        {{-4713, 11, 18}, tuesday},
        {{5874898, 6, 3}, tuesday},
        {{5874898, 6, 4}, wednesday},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.date));
        EXPECT_EQ(-c.weekday, call("youbi", c.date.year, c.date.month, c.date.day));
    }
}

// 400 Gregorian years are exactly 20871 weeks, so a weekday is that of the same date in the
// year's place in its 400-year cycle, however far the year is from that place.
TEST(Youbi, EveryYearRepeatsTheWeekdaysOf400YearsEarlier) {
    // The place in the cycle is the remainder that is never negative: -1 belongs to 399, and
    // INT_MIN to 352, since -2147483648 + 5368710 * 400 = 352.
    const struct {
        Date date;
        int year_in_cycle;
    } cases[] = {
        {{INT_MAX, 12, 31}, 47},
        {{INT_MIN, 1, 1}, 352},
        {{INT_MIN, 2, 29}, 352},
        {{-400, 3, 1}, 0},
        {{-1, 6, 15}, 399},
        {{-4801, 1, 1}, 399},
        {{-123456, 12, 31}, 144},
        {{1000000, 2, 29}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.date));
        const int weekday = call("youbi", c.date.year, c.date.month, c.date.day);
        // The expected value comes from the command itself for a year in 0..399, so this shows
        // only that the cycle repeats; the table of known dates above pins the weekdays
        // themselves.
        EXPECT_EQ(call("youbi", c.year_in_cycle, c.date.month, c.date.day), weekday);
        EXPECT_TRUE(weekday <= 0 && weekday >= -6) << "expected -0..-6, got " << weekday;
    }
}

// Years 0, 4000 and 8000 are expected to be common although 2000 and 10000 are leap years, so
// multiples of 4000 are an exception here. The day numbers of julius do not make it: there year 0
// has a 29 February.
TEST(Exdate, LeapYearTest) {
    const struct {
        int year;
        int result;
    } cases[] = {
        {2000, 0},  {2024, 0},  {1600, 0},  {4, 0},     {10000, 0}, {1996, 0},
        {1900, -1}, {2023, -1}, {2100, -1}, {4000, -1}, {8000, -1}, {0, -1}, {1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(c.result, call("exdate", c.year, 0)) << "0 for a leap year, -1 for a common year";
    }
}

// Modes 1 and 2 answer a day of March and of September, negated. The day is not carried into the
// next month: year 0 gives 36 and 38.
TEST(Exdate, EquinoxHolidays) {
    const struct {
        int year;
        int vernal, autumnal;
    } cases[] = {
        {2000, 20, 23}, {1979, 21, 24}, {1980, 20, 23}, {1981, 21, 23}, {1983, 21, 23}, {2024, 20, 22},
        {2023, 21, 23}, {2025, 20, 23}, {2100, 19, 22}, {1900, 21, 23}, {0, 36, 38},    {4000, 5, 7},
        {4650, 0, 2},   {4652, 0, 2},   {4700, 0, 2},  // days just below 0 cut to 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(-c.vernal, call("exdate", c.year, 1)) << "day of March";
        EXPECT_EQ(-c.autumnal, call("exdate", c.year, 2)) << "day of September";
    }
}

// Far in the future the formula gives days below 0; a positive result would raise an unrelated
// error in the runtime.
TEST(Exdate, EquinoxBeforeTheFirstOfTheMonthIsOutOfRange) {
    // The two days are judged separately: in 4958 the March day is already out of range while the
    // September day is still cut to 0.
    const struct {
        int year;
        int vernal_result, autumnal_result;
    } cases[] = {{4958, 3, 0}, {5000, 3, 0}, {10000, 3, 3}, {INT_MAX, 3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(c.vernal_result, call("exdate", c.year, 1)) << "3 is the runtime's out-of-range error";
        EXPECT_EQ(c.autumnal_result, call("exdate", c.year, 2));
    }
}

// Both places count from year 4, the branch modulo 12 and the stem modulo 10: for 2000, 1996 % 12
// = 4 and 1996 % 10 = 6. Year 0 must wrap to 8 and 6 rather than give a negative remainder.
TEST(Exdate, PlacesInTheTwoCycles) {
    const struct {
        int year;
        int branch, stem;
    } cases[] = {
        {2000, 4, 6},  // 庚辰: Dragon
        {2008, 0, 4},  // Rat
        {2004, 8, 0},  // 甲
        {1984, 0, 0},  // 甲子
        {2019, 11, 5}, // Boar
        {0, 8, 6},
        {INT_MAX, 3, 3},
        {INT_MAX - 4736, 7, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(-c.branch, call("exdate", c.year, 3)) << "twelve earthly branches";
        EXPECT_EQ(-c.stem, call("exdate", c.year, 4)) << "ten heavenly stems";
    }
}

// Mode 0 also answers -1 for a common year, so that value alone does not tell a caller that the
// arguments were refused.
TEST(Exdate, RejectsNegativeYearsAndUnknownModes) {
    const struct {
        int year, mode;
    } cases[] = {{-1, 0}, {-1, 3}, {INT_MIN, 1}, {2000, 5}, {2000, -1}, {2000, INT_MAX}, {2000, INT_MIN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.year << ", mode " << c.mode);
        EXPECT_EQ(-1, call("exdate", c.year, c.mode));
    }
}

// The clock: the plugin's own imports of GetLocalTime and SetLocalTime are answered and recorded
// here, so a test never depends on nor changes the machine's time.
constexpr SYSTEMTIME answered_now = {1999, 12, 5, 31, 23, 59, 58, 765};  // Friday, 23:59:58.765

// Kept at namespace level because the replacement functions have the system's signatures, with no
// room for a pointer to the fixture.
std::vector<SYSTEMTIME> clock_requests;
BOOL clock_answer = TRUE;

void WINAPI answer_local_time(SYSTEMTIME* time) { *time = answered_now; }

// Stores a copy, as the plugin's structure need not outlive the call, and gives the plugin the
// answer the test has picked without passing the request on.
BOOL WINAPI record_set_local_time(const SYSTEMTIME* time) {
    clock_requests.push_back(*time);
    return clock_answer;
}

// SYSTEMTIME has no comparison of its own; as an array of words it can be compared and printed by
// EXPECT_EQ.
std::array<WORD, 8> fields(const SYSTEMTIME& time) {
    return {time.wYear,   time.wMonth,  time.wDayOfWeek, time.wDay,
            time.wHour,   time.wMinute, time.wSecond,    time.wMilliseconds};
}

class ClockSetting : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body, so neither psdate nor pstime is called unless
        // the interception is in place.
        ASSERT_TRUE(set_.active()) << "SetLocalTime must be intercepted, or the test would set the machine's clock";
        ASSERT_TRUE(get_.active()) << "GetLocalTime must be answered with a fixed time";
        clock_requests.clear();
    }

    void expect_one_request(const SYSTEMTIME& expected) {
        ASSERT_EQ(1u, clock_requests.size()) << "expected one SetLocalTime call";
        EXPECT_EQ(fields(expected), fields(clock_requests[0]))
            << "year, month, weekday, day, hour, minute, second, milliseconds";
        // The callers loop over several cases within one test, and SetUp runs only once for them,
        // so the list has to be emptied here for the next count of one.
        clock_requests.clear();
    }

    host::PluginImportPatch set_{"kernel32.dll", "SetLocalTime", reinterpret_cast<const void*>(record_set_local_time)};
    host::PluginImportPatch get_{"kernel32.dll", "GetLocalTime", reinterpret_cast<const void*>(answer_local_time)};
};

// The weekday handed over stays the 5 of the answered time, even for 29 February 2024, a Thursday;
// SetLocalTime ignores that field. Year 0x12345 is cut to 0x2345 and day -1 to 0xFFFF, with no
// check before the system sees them.
TEST_F(ClockSetting, PsdateReplacesTheDateAndKeepsTheTimeOfDay) {
    const struct {
        int year, month, day;
        BOOL system_accepts;
        SYSTEMTIME expected;
    } cases[] = {
        {2024, 2, 29, TRUE, {2024, 2, 5, 29, 23, 59, 58, 765}},
        {0x12345, 0x10007, -1, FALSE, {0x2345, 7, 5, 0xFFFF, 23, 59, 58, 765}},  // low 16 bits only
        {-2, 13, 0, FALSE, {0xFFFE, 13, 5, 0, 23, 59, 58, 765}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe({c.year, c.month, c.day}));
        clock_answer = c.system_accepts;
        EXPECT_EQ(0, call("psdate", c.year, c.month, c.day)) << "0 whether or not the system accepts the date";
        expect_one_request(c.expected);
    }
}

// The milliseconds become 0 instead of the 765 answered by the clock, while the date stays 31
// December 1999. Hour 0x10017 is cut to 0x17, which is 23.
TEST_F(ClockSetting, PstimeReplacesTheTimeOfDayAtTheStartOfTheSecond) {
    const struct {
        int hour, minute, second;
        BOOL system_accepts;
        SYSTEMTIME expected;
    } cases[] = {
        {12, 0, 0, TRUE, {1999, 12, 5, 31, 12, 0, 0, 0}},
        {0x10017, 0x2003B, -1, FALSE, {1999, 12, 5, 31, 23, 59, 0xFFFF, 0}},  // low 16 bits only
        {25, 61, 61, FALSE, {1999, 12, 5, 31, 25, 61, 61, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.hour << ":" << c.minute << ":" << c.second);
        clock_answer = c.system_accepts;
        EXPECT_EQ(0, call("pstime", c.hour, c.minute, c.second)) << "0 whether or not the system accepts the time";
        expect_one_request(c.expected);
    }
}

}  // namespace
