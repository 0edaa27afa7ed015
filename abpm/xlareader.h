#pragma once

#include <string>

class TPcpProtocol;

// The text table of a BP monitor protocol (".xla"): label-and-value lines at fixed line numbers,
// then one measurement per line from line 23 on. Texts are taken as they are (no code-page
// conversion).
//   line 0 monitor model, 1 attending doctor, 2 surname, 3 first name: the text after the first
//   blank or tab (the line's last character is not examined), cut to the field, trimmed;
//   4 identifier, 5 age, 6 sex (Latin M or F, either case), 7 height, 8 weight: the text after the
//   last blank or tab;
//   9 start time "hh:mm", 10 start date "dd.mm.yy", 16 sleep period "hh:mm-hh:mm": two-digit groups
//   at characters 1-2, 4-5, 7-8, 10-11 of the last word, separators not examined;
//   23 .. last: a running number, then hour, minute, SBP, DBP, MAP, one skipped value, pulse rate
//   and result code, in tokens separated by blanks, tabs, ':', '.', ',' or '-' (the first 256
//   characters of the line).
//
// A two-digit year is the latest year with those digits that is not after the current year. A
// start that is not a valid date and time becomes now - 1 day. A sleep group that is not a whole
// number ends the sleep line. A measurement line without an hour or a minute is skipped; values
// missing after them stay 0. Measurement times that step back move on to the next day (each step
// back adds 1,440 minutes). Lines beyond the 300 measurement slots are dropped.
//
// False when the file cannot be read or holds fewer than 17 lines (the image stays zero).
namespace abpm {

bool ReadTableText(TPcpProtocol& image, const std::string& fileName);

} // namespace abpm
