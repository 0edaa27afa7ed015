/*
 * Lists the analysis profiles with the entry to select, and carries a newly chosen profile through
 * to the open study. A position in the list is the profile number plus one, because the built-in
 * profile, number -1, comes first. ChooseProfile switches the settings and, when a study is
 * loaded, hands over to ApplyProfileToStudy, which brings its results into line.
 */
#include "study/analysis/profilemenu.h"

#include <algorithm>
#include <cstring>

#include "foundation/profile.h"
#include "core/codepage.h"
#include "study/analysis/analysisrun.h"
#include "study/research/research.h"

TProfileMenuEntries ProfileMenuEntries(const std::string& pfaPath, std::int32_t currentProfile)
{
    TProfileMenuEntries entries;
    entries.Names.emplace_back(BuiltInProfileName);
    for (const TProfileV27& record : ReadProfileFile(pfaPath)) {
        // A name may fill its whole array with no closing zero, so the search for its end stops at
        // the array's size.
        const std::size_t length = ::strnlen(record.Name.data(), record.Name.size());
        entries.Names.push_back(core::ToUtf8(std::string_view(record.Name.data(), length), core::CodePage::Cp1251));
    }
    // Two records make three names and a last index of 2: profile 1 selects 2, and a leftover 7 is
    // held at 2.
    const std::int64_t last = static_cast<std::int64_t>(entries.Names.size()) - 1;
    entries.Selected
        = static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int64_t>(currentProfile) + 1, 0, last));
    return entries;
}

std::int32_t ChosenProfileNumber(TProfileChoiceSource source, std::int32_t value)
{
    switch (source) {
    case TProfileChoiceSource::Box:
        return value - 1;
    case TProfileChoiceSource::MenuEntry:
        return value;
    default:
        return -1;
    }
}

bool ChooseProfile(std::int32_t chosen, TDefaults& defaults, const ProfileDataFiles& files, TSettingsStore& store,
    TResearch& study, TAnalysisRun& run, const TProfileMenuHost& host)
{
    // Negative numbers all mean the built-in profile, so -5 counts as unchanged when -1 is
    // current.
    if (chosen < 0)
        chosen = -1;
    if (chosen == defaults.Profile)
        return false;
    // Copied before SelectProfile replaces the current profile; compared afterwards, they decide
    // whether the beat classes are rebuilt.
    const std::int32_t maxClusters = defaults.CurrentProfile.MaxClusters;
    const std::int32_t maxFamilies = defaults.CurrentProfile.MaxFamilies;
    const std::int32_t rrInClustering = defaults.CurrentProfile.RrInClustering;
    SelectProfile(defaults, chosen, files, store);
    if (host.FillProfileMenu)
        host.FillProfileMenu();
    if (!study.Loaded)
        return true;
    const TProfileV27& now = defaults.CurrentProfile;
    ApplyProfileToStudy(study, run,
        now.MaxClusters != maxClusters || now.MaxFamilies != maxFamilies || now.RrInClustering != rrInClustering,
        host);
    return true;
}

void ApplyProfileToStudy(TResearch& study, TAnalysisRun& run, bool recluster, const TProfileMenuHost& host)
{
    if (recluster) {
        // Without a host step the clustering still runs, directly.
        const auto work = [&study] { study.Results->BuildClusters(); };
        if (host.RunClusteringStep)
            host.RunClusteringStep(work);
        else
            work();
        if (host.UpdateComplexesPage)
            host.UpdateComplexesPage();
    }
    study.Results->InvalidateSt();
    study.Results->InvalidateQt();
    study.Pressure->Recalculate();
    run.RerunRhythmAnalysis(false);
    if (host.SetModified)
        host.SetModified();
}
