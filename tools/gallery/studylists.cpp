/*
 * Tells how many items a study holds for a report form that prints a list, and how that form marks
 * them. A table ties each form's page option to a name, a counting function and a mark;
 * StudyListOf finds the row by that option and runs its counter. The counters read the study's
 * report items and results directly. StudyBeatCount stands apart from the table and gives the
 * number of beats.
 */
#include "tools/gallery/studylists.h"

#include <algorithm>

#include "reports/engine/reportforms.h"
#include "render/trend/trendkinds.h"
#include "study/recognize/recognize.h"
#include "study/reportitems/reportitems.h"
#include "study/research/research.h"

namespace gallery {

namespace {

template <class List> std::size_t Picked(const TResearch& study, const List TReportItems::*list)
{
    // The dereference binds before the member pointer, so this picks the given list out of the
    // report; the report must exist.
    return (*study.Report.*list).Items().size();
}

// Only the episodes the physician left in the report are printed.
template <class Episodes> std::size_t Included(const Episodes& episodes)
{
    // Entries are pointer-like here, and a null one is skipped before its flag is read.
    return static_cast<std::size_t>(std::count_if(
        episodes.begin(), episodes.end(), [](const auto& episode) { return episode && episode->Included != 0; }));
}

std::size_t TickedTrends(const TResearch& study)
{
    std::size_t ticked = 0;
    for (int kind = 0; kind < TrendKindCount; ++kind)
        ticked += study.Report->Sum.IsTrendSelected(kind) ? 1 : 0;
    return ticked;
}

struct Listing
{
    // Identifies the form: the member pointer itself is compared, and the option's value is never
    // read.
    bool TReportOptions::*Page;
    const char* What;
    // A plain function pointer, so the lambdas in the table must capture nothing.
    std::size_t (*Count)(const TResearch& study);
    ItemMark Mark = ItemMark::None;
};

// Rows that leave out the mark get ItemMark::None. Page options should not repeat, since the
// lookup stops at the first match.
const Listing kListings[] = {
    { &TReportOptions::EpisodesPage, "episodes in the report",
        [](const TResearch& s) {
            // These episodes are held by value and flagged by Include, so Included, which expects
            // pointers and another flag, does not fit them.
            const std::vector<TEpisode>& episodes = s.Results->Episodes.Items;
            return static_cast<std::size_t>(
                std::count_if(episodes.begin(), episodes.end(), [](const TEpisode& e) { return e.Include != 0; }));
        },
        ItemMark::TimeAlone },
    { &TReportOptions::EcgSamplePage, "ECG fragments",
        [](const TResearch& s) { return Picked(s, &TReportItems::Ecg); }, ItemMark::HeartRate },
    { &TReportOptions::RhythmSitePage, "rhythmogram sites",
        [](const TResearch& s) { return Picked(s, &TReportItems::Rhythm); }, ItemMark::TimeRange },
    { &TReportOptions::VrsScatterPage, "RR distributions",
        [](const TResearch& s) { return Picked(s, &TReportItems::VrsRRs); } },
    { &TReportOptions::VrsSpectrPage, "spectrum segments",
        [](const TResearch& s) { return Picked(s, &TReportItems::Spectr); } },
    { &TReportOptions::StTablePage, "ST episodes in the report",
        [](const TResearch& s) { return Included(s.Results->StEpisodes); }, ItemMark::StartColumn },
    { &TReportOptions::StSamplePage, "ST quantum pairs",
        [](const TResearch& s) { return Picked(s, &TReportItems::Quant); } },
    { &TReportOptions::StRegressPage, "ST correlation diagrams",
        [](const TResearch& s) { return Picked(s, &TReportItems::StCorr); } },
    { &TReportOptions::QtTablePage, "QT episodes in the report",
        [](const TResearch& s) { return Included(s.Results->QtEpisodes); }, ItemMark::StartColumn },
    { &TReportOptions::QtSamplePage, "QT quanta",
        [](const TResearch& s) { return Picked(s, &TReportItems::QtQuant); } },
    { &TReportOptions::QtRegressPage, "QT correlation diagrams",
        [](const TResearch& s) { return Picked(s, &TReportItems::QtCorr); } },
    { &TReportOptions::SummaryPage, "ticked trends", TickedTrends },
};

} // namespace

std::optional<StudyList> StudyListOf(const TReportFormDesc& form, const TResearch* study)
{
    for (const Listing& listing : kListings)
        if (listing.Page == form.Page)
            return StudyList {
                // Without a study the counter is not called, yet the name and mark are still
                // filled in. A count of 0 thus differs from no value, which means the form has no
                // row.
                study != nullptr ? listing.Count(*study) : 0, QString::fromLatin1(listing.What), listing.Mark
            };
    return std::nullopt;
}

std::size_t StudyBeatCount(const TResearch* study)
{
    // A negative count is raised to 0 before the cast, as -1 would turn into a huge unsigned
    // number.
    return study != nullptr ? static_cast<std::size_t>(std::max(study->Results->Complexes.Count(), 0)) : 0;
}

} // namespace gallery
