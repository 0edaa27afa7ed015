#pragma once

#include <cstdint>
#include <string>

class TResearch;

// Writes the open ECG study as an EDF+ file: every channel of the signal (leads "ECG1", "ECG2",
// ..., auxiliary channels "Pace") at 250 samples per second in one-second data records, physical
// range -5120 .. 5120 "uV" (the EDF+ text for microvolts, by which other readers scale the signal)
// over the digital range -g .. g with g = 2^(ADC bits - 1) - 1, each sample stored as g - the
// signal's sample; the patient (the study identifier as patient code, sex and birth date when
// given, the name, the note) and the recorder's model name in the header as EDF+ subfields: texts
// transliterated to Latin, blanks inside a subfield written as "_", "X" for an unknown one; one annotation per beat at
// its position, labelled as WFDB and other EDF+ readers label beats: "N" normal, "S" a normal-shaped
// beat of a supraventricular extrasystole, couplet or run, "V" ventricular, "F" fusion, "/" paced,
// "|" artefact, "Q" undetermined; the beats in the last of the eight annotation signals, from the
// record of their onset on (WriteEdfBeatAnnotations). Only whole seconds of signal are written,
// and only the beats within them: a beat in the part second after the last whole one has no
// signal in the file.
//
// Result in study.LastError: 0; -13 the study has no ECG; -3 no file can be created beside the
// target; the library's open error through EDF::EdfErrorToStatus; -4 a data record, the closing
// write, the beats or the renaming failed; -99 the progress routine cancelled. The file is written under a
// temporary name in the target's folder (a replaced target's permissions kept) and renamed into
// place only when complete, so a failed or cancelled export leaves the target as it was. With
// `backupCopy` and progress code 1 (export to a file) an existing target is first copied to its
// backup name.
void ExportEdf(TResearch& study, const std::string& fileName, std::int32_t progressCode, bool backupCopy);

// True when `study` has an ECG signal to export (ExportEdf answers -13 otherwise).
bool HasEdfSignal(const TResearch& study);
