#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "study/research/studysave.h"

class TResearch;

// A stretch of the open study saved as a study of its own in the data folder: a complete ".rsh"
// for the samples from..to (250 a second, both inclusive; every position in it relative to
// from), the signal file and the motion, rheogram and respiration files cut to the stretch with
// their prefixes rebuilt (start = the stretch's start), the oximetry and BP signal files copied
// whole. The open study is not changed, but for ModifiedTime, which becomes the time of the save.
//
// Result in study.LastError:
//    0  saved
//   -5  the new ".rsh" could not be written or put in place (nothing of the new study is left)
//   -4  a section could not be written, or the signal or a motion, rheogram or respiration file
//       that is there could not be cut (nothing is left), or the oximetry or BP signal file could
//       not be copied (the rest of the new study is saved)
//  -15  the signal file or one of the files cut or copied is no longer the one the study opened
//       (StudyErrorReplaced; nothing is left): each is read through a descriptor checked against
//       the file the study opened under that name
// Like the study save, nothing is left half-written under a final name: every file is made under
// a temporary name and all are renamed into place together, the ".rsh" last, and a replaced file
// keeps a second name (its backup ".~ext" with "BackupCopy" on) instead of being moved away.
// A motion, rheogram or respiration file that holds no frame of the stretch is passed over. The
// data folder is made when missing, as the save makes it (-5 when it cannot be). LastWriteFault
// names the file that could not be read, cut or written and why (empty when nothing failed on a
// file). A termination signal does not stop it.

// `name` is a file name without folder; its extension is replaced by ".rsh".
void SaveFragmentAsStudy(
    TResearch& study, const std::string& name, std::int32_t from, std::int32_t to, const TStudySaveEnv& env);

// The study file a fragment saved under `name` is written to.
std::string FragmentStudyFile(const std::string& name, const TStudySaveEnv& env);

// The name of the fragment from..to: "<default name>-{hhnn-hhnn}" (the stretch's times of day).
std::string FragmentStudyName(const TResearch& study, std::int32_t from, std::int32_t to);

// One new study named after the study's start and the stretch's times of day (FragmentStudyName).
void SaveFragment(TResearch& study, std::int32_t from, std::int32_t to, const TStudySaveEnv& env);

// A loaded study saved as one new study per 24 hours ("<default name of the part's start>-n",
// n = 1, 2, ...); a remainder of at most one hour joins the part before it. Progress goes to the
// study's progress (when bound) as FileOperationSave before the first part and after each, as
// first sample of the next part out of the recorded length; a report that answers true before the
// last part ends the split with LastError StudyCancelled (saved parts stay). The split ends at the
// first part that fails, with its LastError. A termination signal does not stop it. The result is
// how many parts were saved, the first ones of SplitStudyParts; without a loaded study 0 (and
// LastError 0).
std::int32_t SplitIntoStudies(TResearch& study, const TStudySaveEnv& env);

// One study the split makes: its name and its stretch.
struct TSplitPart
{
    std::string Name;
    std::int32_t First = 0;
    std::int32_t Last = 0;
};
// The studies SplitIntoStudies makes of a loaded study, in order; none without one.
std::vector<TSplitPart> SplitStudyParts(const TResearch& study);

// The stretches (first, last) the split cuts a recording of `length` samples into.
std::vector<std::pair<std::int32_t, std::int32_t>> SplitParts(std::int64_t length);

inline constexpr std::int32_t SplitPartLength = 21'600'000; // 24 hours
inline constexpr std::int32_t SplitJoinLimit = 900'000; // one hour
