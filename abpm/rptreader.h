#pragma once

#include <string>

class TPcpProtocol;

// The text report of a BP monitor (".rpt"): lines in the OEM code page (CP866) with five header
// lines and three sections opened by marker lines (compared without regard to case; a marker on
// line 0 counts as absent):
//   line 0 patient's full name, 1 identifier, 2 not read, 3 start date as year x 65536 + month x 256
//   + day, 4 start time as hour x 256 + minute;
//   "<<<Text Data>>>" t: t+1 medical card, t+2 department, t+3 ward, t+4 conclusion, t+5 address,
//   t+6 telephone, t+7 age, t+8 sex, t+9 height, t+10 weight, t+13 attending doctor,
//   t+14 diagnostician, t+17 cuff arm (and a number), t+18 sleep quality;
//   "<<<BPM Data>>>" b: one measurement per line up to the next marker, "SBP,MAP,DBP,pulse,hour,
//   minute,code"; an older monitor writes "<<<BPM  Data>>>" and its period starts in hours;
//   "<<<Test Measurements>>>" m: m+6 day start, m+7 night start, m+8 the serial word; such a
//   report comes from the "ПРВ-11".
//
// Texts are converted CP866 -> CP1251 for the image. Sex, cuff arm and sleep quality are found by
// letter codes in the raw line: М, Ж; Л, П; П, У, Х, each a later match overriding an earlier
// one. Both the CP1251 and the CP866 code of each letter are accepted, since a genuine OEM report
// holds the latter.
//
// The report is parsed in memory; nothing is written beside it. Measurement times that step back
// move on to the next day (each step back adds 1,440 minutes). A line without its hour and minute
// fields gives no measurement; a last field without a trailing comma is read.
//
// False when the file cannot be read or is larger than any report (the image stays zero), and
// when it ends before line 4 or before the 18 lines after "<<<Text Data>>>" (the image stays zero).
// Otherwise true, whatever sections the report holds.
namespace abpm {

bool ReadReportText(TPcpProtocol& image, const std::string& fileName);

} // namespace abpm
