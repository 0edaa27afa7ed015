/*
 * Turns the stored ST episodes into texts for the list and the table, finds the episode at a
 * position, and changes report flags and comments in place. Row indices from outside are looked up
 * with At, whose null gives an empty row, false or no target. A comment takes two steps:
 * CommentTarget records which episode is meant, and StoreComment compares that record with the
 * list again before writing.
 */
#include "pages/st/stepisodes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/format.h"
#include "widgets/pagepieces/stvocab.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "widgets/pagepieces/quantepisodes.h"

TStEpisodes::TStEpisodes(TResearch& study)
    : TQuantEpisodeList(study, study.Results->StEpisodes)
{
}

std::string TStEpisodes::dateTimeText(std::int32_t sample) const
{
    return core::FormatDateTime("dd/mm/yyyy hh:nn:ss", SampleToDateTime(m_study.TimeBase(), sample));
}

std::string TStEpisodes::DeviationText(std::int32_t deviation, double unitsPerMv)
{
    // The sign comes from the raw integer and the number is printed from its absolute value, so no
    // second minus can appear. At 200 units per millivolt, -24 gives "–0,12 мВ". The divisor must
    // not be 0.
    const char* sign = deviation < 0 ? "\u2013" : deviation > 0 ? "+" : "";
    return core::Format("%s%1.2f мВ", sign, std::abs(static_cast<double>(deviation)) / unitsPerMv);
}

std::string TStEpisodes::IschemiaIndexText(double area)
{
    // The precision is chosen before rounding: 12.345 gets two decimals, while 9.9996 is still
    // below 10 and prints three, as a rounded 10 with three zeros.
    return core::Format("%1.*f мВ*мин", area >= 10 ? 2 : 3, area);
}

std::array<std::string, 2> TStEpisodes::ListRow(int index) const
{
    const TIshemia* episode = At(index);
    if (episode == nullptr)
        return {};
    return { core::FormatDateTime(core::kLongTimeFormat, SampleToDateTime(m_study.TimeBase(), episode->Start)),
        EpisodeKindText(episode->Type, false) };
}

std::string TStEpisodes::ListHint(int index) const
{
    const TIshemia* episode = At(index);
    if (episode == nullptr)
        return {};
    return core::Format("%s: %s в отведении %d", dateTimeText(episode->Start).c_str(),
        EpisodeKindText(episode->Type, false).c_str(), episode->Lead + 1);
}

std::array<std::string, TStEpisodes::GridColumns> TStEpisodes::GridRow(int index, double unitsPerMv) const
{
    const TIshemia* episode = At(index);
    if (episode == nullptr)
        return {};
    // The order is the table's column order: the comment must stay at CommentColumn and the empty
    // text at ReportColumn. Leads are stored from 0 and shown from 1.
    return { core::IntToText(index + 1), EpisodeKindText(episode->Type, true), core::IntToText(episode->Lead + 1),
        dateTimeText(episode->Start), EpisodeDurationText(episode->Length), dateTimeText(episode->MaxPosition),
        DeviationText(episode->MaxDeviation, unitsPerMv),
        IschemiaIndexText(m_study.Results->StEpisodeArea(*episode)), episode->Comment, std::string() };
}

int TStEpisodes::RowsToShow(int episodes, int visibleRows)
{
    return std::max(episodes, visibleRows);
}

int TStEpisodes::EpisodeAt(std::int32_t position) const
{
    for (int index = Count() - 1; index >= 0; --index) {
        const TIshemia& episode = *At(index);
        // The span is half open: Start 1000 with Length 500 holds 1000 to 1499. Subtracting avoids
        // the sum of Start and Length, which could overflow.
        if (position >= episode.Start && position - episode.Start < episode.Length)
            return index;
    }
    return -1;
}

bool TStEpisodes::ToggleReport(int index)
{
    TIshemia* episode = At(index);
    if (episode == nullptr)
        return false;
    episode->Included = episode->Included != 0 ? 0 : 1;
    return true;
}

std::optional<TStEpisodes::TCommentTarget> TStEpisodes::CommentTarget(int index) const
{
    const TIshemia* episode = At(index);
    if (episode == nullptr)
        return std::nullopt;
    return TCommentTarget { index, episode->Lead, episode->Start, episode->Type };
}

bool TStEpisodes::StillThere(const TCommentTarget& target) const
{
    // A missing episode gives an empty optional, which equals no target, so an index past the list
    // counts as gone.
    return CommentTarget(target.Index) == target;
}

bool TStEpisodes::StoreComment(const TCommentTarget& target, std::string_view text)
{
    if (!StillThere(target))
        return false;
    TRecognize::SetStEpisodeComment(*At(target.Index), text);
    return true;
}
