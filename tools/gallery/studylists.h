#pragma once

#include <cstddef>
#include <optional>

#include <QString>

class TResearch;
struct TReportFormDesc;

namespace gallery {

// How the form of a list marks each item it prints in its page text, so that its items are
// counted on the printed pages.
enum class ItemMark
{
    None, // not counted
    TimeAlone, // a time of day alone beside each item's strip ("09:01:14"): the episodes
    // A range over each rhythmogram strip ("09:01:12 - 09:09:59"), repeated over a strip that
    // continues the last one, which is marked "Продолжение": the rhythmogram sites.
    TimeRange,
    // The heart rate under each fragment: "ЧСС: 90 уд/мин" under a strip, "Средняя ЧСС: 98 уд/мин"
    // under an expanded view alone (a fragment's times are a row of second marks under its strip
    // and a range under its expanded view, two where it prints both).
    HeartRate,
    // A table's row, its start a time of day alone under the column heading "Начало": the ST and
    // QT episodes.
    StartColumn,
};

// What the study holds for a report form that prints one of its lists, counted on the study's own
// lists (the episodes and their report flags, the ST and QT episodes and theirs, the picked
// fragments, sites, diagrams, quanta and trends), never on what the form or its model made of
// them: the form prints its heading alone exactly when the count is 0.
struct StudyList
{
    std::size_t Count = 0;
    QString What; // the list as a finding names it
    ItemMark Mark = ItemMark::None; // how its form marks each item it prints
};

// Nothing for a form that prints no such list (its tables, statistics and trends print whatever
// the study holds). No study holds an empty list of every kind.
std::optional<StudyList> StudyListOf(const TReportFormDesc& form, const TResearch* study);

// The beats of the study: what its rhythmogram draws.
std::size_t StudyBeatCount(const TResearch* study);

} // namespace gallery
