#pragma once

#include <cstdint>
#include <string>

class TResearch;

// Opening a saved study into the study object: the study file ".rsh" and, for an ECG study, its
// signal file ".ecg", mapped by the signal store. The outcome is in study.LastError and
// study.Loaded:
//    0  opened
//   -3  the ".rsh" cannot be opened
//   -2  header short or checksum wrong; a signal without usable samples, of an unsupported
//       layout, or refused by the signal store's conversion hook
//   -4  a section short or inconsistent; the signal file missing or not openable
//   -1  the signal file cannot be mapped
// A study that was loaded is cleared first. After any failure past the header the study is
// cleared; a failure at the ".rsh" or its header leaves a study that was not loaded as it was.
// Files are found also under another letter case of their names (files from other systems).
// Nothing is written: finishing or undoing a save that was cut off (RecoverStudyFiles) is for the
// caller that holds the study's lock, since in another program's hands the same files are a save
// under way.
//
// After a success the ST and QT results are current (the beats outside the signal dropped, stale
// results rebuilt); re-running the rhythm analysis and replaying the stored edit journal is the
// caller's next step. `needsSave` (may be null) tells whether the study should be saved again: the
// file is of an older version, or derived results had to be rebuilt. `pfmPath` names the
// recording set-ups that resolve an empty set-up reference of the journal.
void LoadFromFile(TResearch& study, const std::string& path, bool* needsSave, const std::string& pfmPath);
// The same with the program's set-up file.
void LoadFromFile(TResearch& study, const std::string& path, bool* needsSave = nullptr);

// The study's result for the signal store's status after an open: 0 -> 0; 1 nothing loaded and
// 2 cannot be opened -> -4; 5 cannot be mapped -> -1; the conversion hook's 7 (its new file cannot
// be written) and 8 (its path is too long) -> -5, the write error; 3 no usable samples,
// 4 unsupported layout and any other failure code of the conversion hook -> -2.
std::int32_t SignalOpenError(std::uint32_t status);
