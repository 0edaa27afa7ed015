/*
 * Computes the base-rhythm table of the HRV page and finds where a click on one of its rows leads.
 * The table adds up segment lengths per kind and turns them into shares; each row carries its kind
 * as its object, which is the value the click target and the hint are chosen by. Table and
 * stepping fold kinds through the same slot function, so a row steps through the segments it
 * counted.
 */
#include "pages/hrv/basestats.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/format.h"
#include "study/recognize/beats/complexlist.h"
#include "study/recognize/events/violatelists.h"

namespace {

constexpr std::int32_t kLastNamedRhythm = 13;

std::int32_t rhythmSlot(std::int32_t kind)
{
    // Folds negative kinds and kinds above 13 into 13, which also keeps the result a valid array
    // index.
    return kind >= 0 && kind <= kLastNamedRhythm ? kind : kLastNamedRhythm;
}

std::string shareText(double share)
{
    if (share < 1.0)
        return "<1%";
    return core::IntToText(static_cast<long long>(std::floor(share + 0.5))) + "%";
}

} // namespace

TBaseRhythmTable UpdateBaseRhythmStats(
    std::span<const TViolate> segments, std::int32_t complexCount, std::int32_t studyLength, int visibleRows)
{
    TBaseRhythmTable table;
    if (complexCount > 0 && studyLength > 0) {
        // Slot 14 stays 0 because no segment is folded into it; the closing row comes from the
        // remainder alone. The sums are 64-bit so that many long segments cannot overflow them.
        std::array<std::int64_t, UndefinedRhythmKind + 1> samples {};
        for (const TViolate& segment : segments)
            samples[static_cast<std::size_t>(rhythmSlot(segment.Type))] += formats::ViolateLength(segment);
        double remaining = 100.0;
        for (std::size_t kind = 0; kind < samples.size(); ++kind) {
            if (samples[kind] == 0)
                continue;
            const double share = static_cast<double>(samples[kind]) * 100.0 / studyLength;
            remaining -= share;
            table.Rows.push_back(
                THrvStatRow { RhythmName(static_cast<int>(kind)), shareText(share), static_cast<std::int32_t>(kind) });
        }
        // With a study of 1000000 samples and 600000 of them in segments, 40 % remains and is
        // shown. Segments that overlap can push the remainder below 0, and then no closing row
        // appears.
        if (remaining > 0.01)
            table.Rows.push_back(
                THrvStatRow { RhythmName(UndefinedRhythmKind), shareText(remaining), UndefinedRhythmKind });
    }
    table.ScrollBar = static_cast<int>(table.Rows.size()) > visibleRows;
    if (static_cast<int>(table.Rows.size()) < visibleRows)
        table.Rows.resize(static_cast<std::size_t>(visibleRows));
    return table;
}

namespace {

std::int32_t nextSegmentOfKind(std::int32_t kind, std::int32_t position, const TViolateLists& violates)
{
    const std::vector<TViolate>& list = violates.BaseRhythms;
    const auto count = static_cast<std::int32_t>(list.size());
    // The segment at the position is skipped by both loops, so a kind whose only segment is the
    // current one gives -1.
    const std::int32_t current = violates.FindBaseRhythmIndex(position);
    const std::int32_t slot = rhythmSlot(kind);
    auto matches = [&](std::int32_t i) { return rhythmSlot(list[static_cast<std::size_t>(i)].Type) == slot; };
    for (std::int32_t i = current + 1; i < count; ++i)
        if (matches(i))
            return list[static_cast<std::size_t>(i)].Start;
    for (std::int32_t i = 0; i < current; ++i)
        if (matches(i))
            return list[static_cast<std::size_t>(i)].Start;
    return -1;
}

std::int32_t nextGap(std::int32_t position, const TViolateLists& violates, const TComplexList& beats)
{
    std::vector<std::int32_t> candidates;
    // Index is the first beat that no earlier segment covers; starting at 0 lets the stretch
    // before the first segment count as well.
    std::int32_t index = 0;
    for (const TViolate& segment : violates.BaseRhythms) {
        if (index >= 0 && beats.FindComplexSlot(segment.Start) - 1 >= index)
            candidates.push_back(beats[index]->Position);
        index = beats.FindComplexSlot(segment.End) + 1;
    }
    if (index > 0 && index < beats.Count() - 1)
        candidates.push_back(beats[index]->Position);
    if (candidates.empty())
        return -1;
    // The search takes the first candidate past the position, which is the nearest one only while
    // the segments are in time order. With candidates 100, 500 and 900, position 500 leads to 900
    // and position 900 back to 100.
    const auto after
        = std::find_if(candidates.begin(), candidates.end(), [&](std::int32_t at) { return at > position; });
    return after != candidates.end() ? *after : candidates.front();
}

} // namespace

std::int32_t BaseRhythmRowTarget(
    std::int32_t kind, std::int32_t position, const TViolateLists& violates, const TComplexList& beats)
{
    if (kind < 0 || kind > UndefinedRhythmKind)
        return -1;
    // Kind 14 has to branch off before the segment search, where the slot function would turn it
    // into 13.
    if (kind == UndefinedRhythmKind)
        return nextGap(position, violates, beats);
    return nextSegmentOfKind(kind, position, violates);
}

std::string BaseRhythmRowHint(std::int32_t object)
{
    if (object < 0 || object > kLastNamedRhythm)
        return {};
    return "|Щелкните мышью в таблице для перебора эпизодов базового ритма";
}
