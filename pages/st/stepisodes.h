#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pages/quantepisodelist.h"

class TResearch;
struct TIshemia;

// The ST episodes of the study as the ST page lists them, without widgets: the rows of the compact
// list "Динамика ST" (DeflexList) and of the table "Значимая динамика ST" (DeflexGrid), the
// episode at a position, the report flags and the comments typed in place.
//
// Rows count from 0 for the first episode in both lists (the table's title row is its header).
// The study belongs to the caller and outlives this. User-interface thread only.
class TStEpisodes : public TQuantEpisodeList<TIshemia>
{
public:
    explicit TStEpisodes(TResearch& study);

    static constexpr int GridColumns = 10;
    static constexpr int CommentColumn = 8; // "Комментарий"
    static constexpr int ReportColumn = 9; // "Включить в отчет"

    // ---- texts ----
    // Signed deviation in millivolts: an en dash before a negative one, "+" before a positive one,
    // nothing before 0, two decimals with the decimal comma ("–0,12 мВ").
    static std::string DeviationText(std::int32_t deviation, double unitsPerMv);
    // The ischaemia index in millivolt-minutes, with 2 decimals from 10 on and 3 below.
    static std::string IschemiaIndexText(double area);
    // DeflexList's two columns: the time of day of the start, the short name of the kind.
    std::array<std::string, 2> ListRow(int index) const;
    // DeflexList's hint over an episode: "dd.MM.yyyy hh:mm:ss: <short kind> в отведении <lead>";
    // empty past the list.
    std::string ListHint(int index) const;
    // DeflexGrid's ten cells (the report column's text is empty: it shows a check mark).
    std::array<std::string, GridColumns> GridRow(int index, double unitsPerMv) const;

    // The rows a list shows: every episode, and empty rows down to the `visibleRows` that fill it.
    static int RowsToShow(int episodes, int visibleRows);

    // The episode at a position: the last one in list order whose span holds it (episodes of
    // several leads overlap), -1 when none does.
    int EpisodeAt(std::int32_t position) const;

    // Turns the report flag of an episode; false (nothing done) past the list.
    bool ToggleReport(int index);

    // ---- comments typed in place ----
    // The episode a comment editor was opened for: its index, and what tells it from another
    // episode that a rebuild of the list may have put at that index.
    struct TCommentTarget
    {
        int Index = -1;
        std::int32_t Lead = 0;
        std::int32_t Start = 0;
        std::int32_t Type = 0;
        bool operator==(const TCommentTarget&) const = default;
    };
    std::optional<TCommentTarget> CommentTarget(int index) const;
    // Whether the target's episode is still at its index.
    bool StillThere(const TCommentTarget& target) const;
    // Stores the text as the target's comment (cut to what the study file keeps); false, storing
    // nothing, when its episode is no longer at its index.
    bool StoreComment(const TCommentTarget& target, std::string_view text);

private:
    std::string dateTimeText(std::int32_t sample) const;
};
