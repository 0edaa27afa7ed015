#pragma once

#include <cstdint>
#include <string>

#include "study/research/studysave.h"

class TResearch;

// Exporting a copy of the open study: to a file the user chose (mode 1), into the CD writer's
// area (mode 2) or a buffering folder (mode 3). The mode is also the operation code the progress
// routine gets. Results in study.LastError:
//    0  written
//   -5  mode 1: the copy's study file cannot be created
//   -4  mode 1: a section, a copy or the zip library failed, or the zip library is missing
//   -8  modes 2 and 3: any failure (the zip library missing too)
//  -99  the user cancelled the signal copy or the packing
// An ".edf" target is the EDF+ export (ExportEdf), with its own codes. A failed write leaves its
// file and reason in study.LastWriteFault; -15 (StudyErrorReplaced) when the signal, the BP
// signal or a companion the study opened was replaced under its name, also while the copy ran;
// -16 (StudyErrorMoved) when the target's folder was moved, or another put at its name, while the
// copy was written there (nothing is written into a folder put at its name). A zip archive that
// could not be written names itself with the library's reason.
// The study object is unchanged but for LastError, ExportTime and ST and QT results that were
// stale; FileName, the signal and the BP part stay on the study's own files.
//
// Nothing is left half-written under a final name: the copy's files are staged under temporary
// names and renamed into place together, the ".rsh" last; with "BackupCopy" on (mode 1 only) a
// replaced file keeps its backup name, made by a link or copy, never by moving it away. Any
// failure or cancel leaves the target folder as it was. A zip export stages the copy in a private
// folder of its own and packs exactly the files written there; the archive replaces an older one
// only when complete. The copies keep their access and modification times only (Linux has no
// settable creation time).

inline constexpr std::int32_t ExportToFile = 1;
inline constexpr std::int32_t ExportForCd = 2;
inline constexpr std::int32_t ExportBuffering = 3;
inline constexpr std::int32_t StudyErrorFormatImpossible = -13;

// Writes the study and all its files under `path` (extension replaced per file).
void SaveCopy(TResearch& study, const std::string& path, std::int32_t mode, const TStudySaveEnv& env);

// By the extension of `path` (any letter case): ".zip" the study's files packed into that archive,
// ".edf" the EDF+ export, anything else SaveCopy. Nothing happens (LastError 0) for a study that
// is not loaded. `keepTimes`: each copy takes the access and modification times of the study's own
// file of the same extension, where there is one. `compression` is the zip level 0..9.
void SaveAs(TResearch& study, const std::string& path, std::int32_t mode, bool keepTimes, const TStudySaveEnv& env,
    std::uint32_t compression = 0);
