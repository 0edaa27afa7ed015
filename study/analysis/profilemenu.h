#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ProfileDataFiles;
struct TDefaults;
class TAnalysisRun;
class TResearch;
class TSettingsStore;

// The analysis-profile menu of the main window ("Профиль анализа" in the menu "Анализ" and the
// drop-down box on the tool bar), without widgets: which entries they list and what choosing one
// does. The main window fills its submenu and box from ProfileMenuEntries (entry i's menu Tag is
// i - 1) and calls ChooseProfile from their handler.

inline constexpr const char* BuiltInProfileName = "Стандартный";

struct TProfileMenuEntries
{
    std::vector<std::string> Names; // "Стандартный", then the names of the file's records (UTF-8)
    int Selected = 0; // the entry to check and select
};

// The entries for the profile file `pfaPath` and the current profile number (-1 the built-in
// one). An unreadable file, or one whose size fits no record size, lists only the built-in entry;
// a short last record is dropped; Selected = current + 1 held within the entries.
TProfileMenuEntries ProfileMenuEntries(const std::string& pfaPath, std::int32_t currentProfile);

// The profile number a choice stands for: from the box its index - 1, from a menu entry its Tag,
// from anything else -1.
enum class TProfileChoiceSource
{
    Box,
    MenuEntry,
    Other
};
std::int32_t ChosenProfileNumber(TProfileChoiceSource source, std::int32_t value);

// What the main window does around a change of profile.
struct TProfileMenuHost
{
    std::function<void()> FillProfileMenu; // TAppMainWnd::FillProfileMenu
    // Progress window for the one re-clustering step: set up, run `work`, finish, pump messages.
    std::function<void(const std::function<void()>& work)> RunClusteringStep;
    std::function<void()> UpdateComplexesPage;
    std::function<void()> SetModified;
};

// MenuProfilesClick after the chosen number is known: nothing when it is the current profile;
// otherwise makes it current (stored in the settings), rebuilds the menu and, with a study loaded,
// re-clusters when the clustering values or the RR switch differ, marks ST and QT stale,
// recomputes the blood-pressure results, re-runs the rhythm analysis (not quiet) and sets
// Modified. Returns whether the profile changed.
bool ChooseProfile(std::int32_t chosen, TDefaults& defaults, const ProfileDataFiles& files, TSettingsStore& store,
    TResearch& study, TAnalysisRun& run, const TProfileMenuHost& host);

// What a change of profile does to the open study: the beat classes rebuilt first (under the
// host's progress step) when `recluster`, then ST and QT stale, the blood-pressure results
// recalculated, the rhythm analysis re-run (not quiet) and the study marked modified.
void ApplyProfileToStudy(TResearch& study, TAnalysisRun& run, bool recluster, const TProfileMenuHost& host);
