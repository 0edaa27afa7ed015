#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "core/datetime.h"

// Texts of numbers, dates and times in the program's one regional format, the Russian one, pinned
// here: no text depends on the process locale (LANG, LC_ALL, LC_NUMERIC, Qt's setlocale call).
namespace core {

inline constexpr char kDecimalSeparator = ',';
inline constexpr char kDateSeparator = '.';
inline constexpr char kTimeSeparator = ':';

// The regional date and time formats in FormatDateTime's letters.
inline constexpr std::string_view kShortDateFormat = "dd/mm/yyyy"; // 05.03.2024
inline constexpr std::string_view kLongTimeFormat = "hh:nn:ss"; // 09:05:07
inline constexpr std::string_view kShortTimeFormat = "hh:nn"; // 09:05

// Delphi's FormatDateTime. Letters are case-insensitive; texts are UTF-8.
//   c       short date, then a blank and the long time unless the time is 00:00:00 (also for "")
//   d dd    day of month (dd with a leading zero)      ddd dddd  day name, short / long ("Пн", "понедельник")
//   ddddd   short date      dddddd  long date ("5 марта 2024 г.")
//   m mm    month number; right after an h or hh (literals between them allowed) the minute instead
//   mmm     short month name ("мар")       mmmm  long month name ("Март")
//   yy yyyy year in two / four digits
//   h hh    hour 0-23       n nn  minute       s ss  second       z zzz  millisecond
//   t tt    short / long time
//   /  :    the date and time separators ('.' and ':')
//   'x' "x" literal text; any other character is copied as it is
// Am/pm and era letters are not interpreted. A value that does not decode gives an empty text.
std::string FormatDateTime(std::string_view format, TDateTime value);
std::string DateToStr(TDateTime value); // 05.03.2024
std::string TimeToStr(TDateTime value); // 09:05:07
std::string DateTimeToStr(TDateTime value); // "c"

// Parsing in the regional format; leading and trailing blanks (and blanks around separators) are
// allowed, each number has at most four digits. On failure the output is left untouched.
// Date: day.month[.year][.]; a missing year is the current one, and a year of one or two digits
// goes to the first century year that is not more than 50 years before the current year (Delphi's
// window: in 2025, 75 is 1975 and 74 is 2074).
// Time: hour[:minute[:second[,fraction]]] ('.' also accepted before the fraction, at most three
// digits, read as a fraction of the second). Date-time: a date, optionally followed by a time; or
// a time alone (on day 0).
bool TryStrToDate(std::string_view text, TDateTime& out);
bool TryStrToTime(std::string_view text, TDateTime& out);
bool TryStrToDateTime(std::string_view text, TDateTime& out);

// printf-style formatting (C conversions, flags, width, precision, '*', length modifiers).
// Format writes floating-point conversions with the regional decimal comma, as the program's
// locale-aware texts do; CFormat writes them with a point, as C texts do. Everything else follows
// C exactly. %n writes nothing and stores nothing; an unknown conversion is copied as it is;
// widths and precisions are limited to 65536.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string CFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFormat(char decimalSeparator, const char* format, va_list args);

std::string IntToText(long long value); // decimal, no grouping

// Delphi's FloatToStr: up to 15 significant digits, trailing zeros dropped, fixed notation for
// magnitudes from 1E-4 up to 15 integer digits, else scientific ("1,5E-7", "1E20"); "NAN", "INF", "-INF".
std::string FloatToStr(double value);
std::string FloatToStrFixed(double value, int decimals); // "%1.*f" with the decimal comma; decimals 0..18

// Delphi's FormatFloat with digit-place patterns ("###0.#%", " ##0.##%  "): '0' is a digit place
// that always prints, '#' one that prints only a significant digit; '.' marks the decimal
// separator, written as kDecimalSeparator and left out when no fraction digit prints. Text in
// single or double quotes is copied without the quotes, every other character as it is (a '%' is
// text: the value is not scaled). The value is rounded half away from zero to the places after
// the '.'; integer digits beyond the places before it are all written, the extra ones at the first
// place; a minus sign stands before the first digit unless the value rounds to zero. The places
// from the first '0' before the separator set the least number of integer digits. An empty
// pattern gives FloatToStr; NaN and infinities give FloatToStr's texts.
std::string FormatFloat(std::string_view pattern, double value);

// A decimal number with a comma or a point as the separator, optional sign and exponent, blanks
// around it. Fails (output untouched) on anything else, on infinities, NaN and values beyond double.
bool TryStrToFloat(std::string_view text, double& out);

} // namespace core
