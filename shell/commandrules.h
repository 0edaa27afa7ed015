#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/fileutils.h"
#include "shell/studycommands.h"

// The numbers behind the main window's study, analysis and profile commands, apart from the
// window so that each rule is checked on its own.

// Samples of the fragment the selection stands for: end - start + 1 when it holds exactly one
// interval, 0 otherwise.
std::int64_t FragmentSamples(const std::vector<TSelectedInterval>& selection);

// A fragment is saved from one minute on: `samples` x 4 ms at least 60,000 ms (15,000 samples).
bool FragmentLongEnough(std::int64_t samples);

// The number of day studies a recording of `recordedLength` samples is split into: whole hours
// H = length / 900,000, then H / 24 days and one more for a remainder of at least an hour.
std::int32_t SplitDayCount(std::int64_t recordedLength);

// "Сохранить текущее многосуточное исследование как N суточных исследования?" with the word form
// that follows N.
std::string SplitQuestion(std::int32_t days);

// Whether undoing an edit moves the view: the restored beat `restored` (-1: none) lies before
// the first or after the last sample the ECG strip shows.
bool UndoMovesView(std::int32_t restored, std::int32_t firstShown, std::int32_t lastShown);

// What follows the profile dialog: its result, whether it wrote the profile files and whether a
// clustering value of the chosen profile changed, with or without a study open.
struct TProfileDialogEffects
{
    bool SelectProfile = false; // make the dialog's profile current and rebuild the menu
    bool Reanalyse = false; // ST and QT stale, BP recalculated, rhythm re-run, study marked
    bool Recluster = false; // the beat classes rebuilt first, under the progress window
};
TProfileDialogEffects ProfileDialogEffects(int result, bool saved, bool clusteringChanged, bool studyLoaded);

// The error texts of the study commands: a failed load by its code (-1 memory, -2 format, any
// other code the files), and a failed save. A save that failed for want of room (the system's
// "no space left" or "quota exceeded") says the disk is full, for the save command and for the
// fragment and day saves (`studyFiles`); any other write that failed is named with its file and
// reason; a study file that is a symbolic link (StudyErrorLink) is named.
std::string StudyLoadErrorText(std::int32_t code);
std::string StudySaveErrorText(std::int32_t code, bool studyFiles, const TWriteFault& fault);
// Why a write failed, in the user's words: the reason of an errno value or of a FileError reason.
std::string WriteFaultReason(int error);
// After a failure that left a file changed (TWriteFault::LeftChanged): a sentence naming it, to
// follow the failure's text; empty otherwise.
std::string LeftChangedText(const TWriteFault& fault);

// The message of a split by days that stopped before its last day: cancelled by the user
// (StudyCancelled) or failed (the save's text), followed by the names of the days written, the
// first `saved` of `parts`.
std::string SplitStoppedText(
    std::int32_t code, const TWriteFault& fault, const std::vector<std::string>& parts, std::int32_t saved);
// A save or an export refused because a file of the study is no longer the one it opened
// (StudyErrorReplaced): "Исследование " + `notDone` + what happened to `file` (the signal's words
// for the signal file or none given, else that file's name).
std::string SignalReplacedText(const std::string& notDone, const std::string& file = {});
// What happened to such a study, as the reason it is open for reading only.
std::string SignalReplacedReason(const std::string& file = {});
// A study saved or exported over itself whose signal could not be opened again
// (StudySavedNotShown): "Исследование " + `done` + that it cannot be shown and why.
std::string SignalNotShownText(const std::string& done);
// What happened to such a study, as the reason it is open for reading only.
std::string SignalNotShownReason();
// Why a study whose folder was moved or renamed, or whose lock file `studyFile`'s lock was
// replaced, since it was opened is not written (StudyErrorMoved; to follow "Исследование не ...: ").
std::string MovedFolderReason(const std::string& studyFile);
