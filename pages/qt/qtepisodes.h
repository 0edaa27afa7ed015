#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "pages/quantepisodelist.h"

class TResearch;
struct TQtEpisode;

// The QT dynamics episodes of the study as the QT page shows them, without widgets: the long and
// short QT thresholds as the edits give them, the rows of the table "Значимая динамика QT"
// (EpisodeGrid), the statistics "Статистика" (DetailsGrid) of the episodes included in the report,
// the report flags and the stepping through the included episodes of one kind.
//
// Table rows count from 0 for the first episode (the title row is the table's header). The study
// belongs to the caller and outlives this. User-interface thread only.
class TQtEpisodes : public TQuantEpisodeList<TQtEpisode>
{
public:
    explicit TQtEpisodes(TResearch& study);

    static constexpr int GridColumns = 9;
    static constexpr int ReportColumn = 8; // "Включить в отчет"
    static constexpr int DetailRows = 11;
    // The statistics' rows that name a kind and the rows of their extreme QTc.
    static constexpr int LongSectionRow = 1;
    static constexpr int LongCountRow = 2;
    static constexpr int MaxQtcRow = 5;
    static constexpr int ShortSectionRow = 6;
    static constexpr int ShortCountRow = 7;
    static constexpr int MinQtcRow = 10;

    // ---- thresholds ----
    // Thresholds as stored, ms; -1 switches a kind off.
    struct TThresholds
    {
        std::int32_t Long = -1;
        std::int32_t Short = -1;
        bool operator==(const TThresholds&) const = default;
    };
    // What the edits' values (truncated toward zero) ask to store while the user types: 0 is off
    // (-1); none while both are set and the long one lies below the short one.
    static std::optional<TThresholds> Typed(double longValue, double shortValue);
    // The value an edit is left with: a long threshold below the short one is raised to it and a
    // short one above the long one lowered to it, when both are above 0; else its own value.
    static std::int32_t OnLeaving(bool longEdit, double longValue, double shortValue);
    // Stores the thresholds and rescans the episodes at once; false (nothing done) when they are
    // the stored ones.
    bool Apply(const TThresholds& thresholds);

    // ---- the table ----
    static std::string KindText(bool prolongation);
    // EpisodeGrid's nine cells (the report column's text is empty: it shows a check mark).
    std::array<std::string, GridColumns> GridRow(int index) const;
    // Sets the report flag of an episode to the other state; false past the list.
    bool ToggleReport(int index);

    // ---- the statistics ----
    struct TDetails
    {
        std::array<std::string, DetailRows> Values; // column 1 of each row; all empty without beats
        std::int32_t MaxQtcPosition = 0; // the object of the row "    Максимальный QTc"
        std::int32_t MinQtcPosition = 0; // of "    Минимальный QTc"
    };
    TDetails Details() const;
    // Share of the study's day: Format("%1.1f%%") from 0.1 on, "< 0,1%" below.
    static std::string DayShareText(std::int64_t seconds, std::int64_t studySeconds);

    // The next included episode of a kind after the one at `current` (from the first when -1),
    // wrapping round to the first; -1 when there is none.
    int NextIncluded(int current, bool prolongation) const;
    // The first episode whose extremum lies at the position; -1 when none.
    int WithExtremumAt(std::int32_t position) const;
};
