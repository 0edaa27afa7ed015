#pragma once

#include <cstddef>
#include <optional>

#include <QString>

class TResearch;
struct TReportFormDesc;

namespace gallery {

// What the study holds for a report form that prints one of its lists, counted on the study's own
// lists (the episodes and their report flags, the ST and QT episodes and theirs, the picked
// fragments, sites, diagrams, quanta and trends), never on what the form or its model made of
// them: the form prints its heading alone exactly when the count is 0.
struct StudyList
{
    std::size_t Count = 0;
    QString What; // the list as a finding names it
};

// Nothing for a form that prints no such list (its tables, statistics and trends print whatever
// the study holds). No study holds an empty list of every kind.
std::optional<StudyList> StudyListOf(const TReportFormDesc& form, const TResearch* study);

// The beats of the study: what its rhythmogram draws.
std::size_t StudyBeatCount(const TResearch* study);

} // namespace gallery
