// Calendar arithmetic (Julian Day Numbers, weekdays, leap years, equinox holidays, the two
// traditional cycles) and setting the local date or time of day.
#include <windows.h>

#include <cstdint>
#include <limits>

#include "frame/hspdllh4.h"

using namespace ciswwra;

namespace {

constexpr std::int64_t floor_div(std::int64_t dividend, std::int64_t divisor) {
    const std::int64_t quotient = dividend / divisor;
    return (dividend % divisor != 0 && (dividend < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

constexpr std::int64_t floor_mod(std::int64_t dividend, std::int64_t divisor) {
    return dividend - floor_div(dividend, divisor) * divisor;
}

constexpr unsigned low_byte(Param p) { return static_cast<std::uint8_t>(p); }
constexpr WORD low_word(Param p) { return static_cast<WORD>(p); }

// Julian Day Number of a date of the proleptic Gregorian calendar. Month and day are not
// checked: a day past the month's end runs on into the next months, month 0 is December of the
// year before. The arithmetic is 64-bit, so every 32-bit year gives its true day number.
std::int64_t day_number(std::int64_t year, unsigned month, unsigned day) {
    // Months past December carry whole years first: the month-length term below holds only for
    // months March to February.
    if (month > 12) {
        year += (month - 1) / 12;
        month = (month - 1) % 12 + 1;
    }
    // January and February count as months 13 and 14 of the year before, so that the leap day
    // ends the counted year.
    if (month < 3) {
        month += 12;
        --year;
    }
    // Floor division throughout: the century rule then holds for years before 0 as well.
    const std::int64_t centuries = floor_div(year, 100);
    const std::int64_t century_correction = 2 - centuries + floor_div(centuries, 4);
    const std::int64_t days_of_years = floor_div(1461 * year, 4);  // 365.25 days a year, rounded down
    const auto days_of_months = static_cast<std::int64_t>(30.6001 * (month + 1));
    return days_of_months + 1720995 + century_correction + days_of_years + day;
}

enum ExdateMode : Param { leap_year_test, vernal_equinox, autumnal_equinox, earthly_branch, heavenly_stem };

// Year 0 and years divisible by 4000 are common years too.
bool is_common_year(std::int32_t year) {
    bool common = true;
    if (year % 4 == 0) common = false;
    if (year % 100 == 0) common = true;
    if (year % 400 == 0) common = false;
    if (year % 4000 == 0) common = true;
    return common;
}

// Day of the month of an equinox holiday: the equinox moves on by 0.242194 days a year and each
// leap day pulls it back by one. Years before 1980 count their leap days from 1983.
std::int32_t equinox_day(std::int32_t year, double day_in_1980, double day_in_1980_for_earlier_years) {
    const std::int32_t years_since_1980 = year - 1980;
    if (year >= 1980) return static_cast<std::int32_t>(day_in_1980 + 0.242194 * years_since_1980 - years_since_1980 / 4);
    return static_cast<std::int32_t>(day_in_1980_for_earlier_years + 0.242194 * years_since_1980 - (year - 1983) / 4);
}

// Far in the future the formula drifts below day 0, which has no negated form.
Result hand_back_day(std::int32_t day) { return day < 0 ? out_of_range_error : hand_back(day); }

// Place of a year in a cycle of the given length; year 4 is the first year of both cycles.
Result hand_back_cycle_place(std::int32_t year, int cycle_length) {
    return hand_back(static_cast<std::int32_t>((std::int64_t{year} + 4736) % cycle_length));
}

}  // namespace

// p1 year, p2 month, p3 day (low 8 bits each). A day number below 0 or beyond 32 bits cannot be
// handed back as a negated value.
Result __stdcall julius(Param p1, Param p2, Param p3, Param) {
    const std::int64_t day = day_number(p1, low_byte(p2), low_byte(p3));
    if (day < 0 || day > std::numeric_limits<std::int32_t>::max()) return out_of_range_error;
    return hand_back(static_cast<std::int32_t>(day));
}

// p1 year, p2 month, p3 day (low 8 bits each). 0 Sunday .. 6 Saturday; day number 0 is a Monday.
Result __stdcall youbi(Param p1, Param p2, Param p3, Param) {
    const std::int64_t day = day_number(p1, low_byte(p2), low_byte(p3));
    return hand_back(static_cast<std::int32_t>(floor_mod(day + 1, 7)));
}

// p1 year 0 or later, p2 mode 0..4.
Result __stdcall exdate(Param p1, Param p2, Param, Param) {
    if (p1 < 0 || p2 < leap_year_test || p2 > heavenly_stem) return rejected;
    switch (p2) {
    case leap_year_test: return hand_back(is_common_year(p1) ? 1 : 0);
    case vernal_equinox: return hand_back_day(equinox_day(p1, 20.8431, 20.8357));
    case autumnal_equinox: return hand_back_day(equinox_day(p1, 23.2488, 23.2588));
    case earthly_branch: return hand_back_cycle_place(p1, 12);
    default: return hand_back_cycle_place(p1, 10);
    }
}

// p1 year, p2 month, p3 day (low 16 bits each); the time of day stays. A date the system refuses
// leaves the clock as it was, and the script is not told.
Result __stdcall psdate(Param p1, Param p2, Param p3, Param) {
    SYSTEMTIME time;
    GetLocalTime(&time);
    time.wYear = low_word(p1);
    time.wMonth = low_word(p2);
    time.wDay = low_word(p3);
    SetLocalTime(&time);
    return succeeded;
}

// p1 hour, p2 minute, p3 second (low 16 bits each), on the current day and at the start of that
// second. A time the system refuses leaves the clock as it was, and the script is not told.
Result __stdcall pstime(Param p1, Param p2, Param p3, Param) {
    SYSTEMTIME time;
    GetLocalTime(&time);
    time.wHour = low_word(p1);
    time.wMinute = low_word(p2);
    time.wSecond = low_word(p3);
    time.wMilliseconds = 0;
    SetLocalTime(&time);
    return succeeded;
}
