/*
 * Gives the navigator's rows one view of the study's separate result lists, in two directions:
 * walking a row's items, and turning an index taken earlier back into its item. Both build items
 * through the same small helpers, so an index from the walk resolves to the same item as long as
 * the lists have not changed. The previous and next searches and the event review records are
 * built on the walk. Nothing is cached here; each call reads the study anew.
 */
#include "pages/navigator/navrows.h"

#include "dialogs/analysis/eventviewmodel.h"
#include "study/recognize/events/eventkinds.h"
#include "study/recognize/heartrate/episodes.h"
#include "study/research/research.h"

namespace {

// A row's text: the first for the base rhythm, the event kinds' in their order, then the three
// rows after them.
constexpr std::array<std::string_view, NavRowCount> rowTexts(
    std::string_view baseRhythm, std::string_view TEventKind::*name, const std::array<std::string_view, 3>& after)
{
    // The member pointer chooses which text of an event kind is copied, so one function fills both
    // the caption table and the occurrence table. Kind k lands in row k + 1, because row 0 belongs
    // to the base rhythm.
    std::array<std::string_view, NavRowCount> texts {};
    texts[NavBaseRhythmRow] = baseRhythm;
    for (std::size_t k = 0; k < EventKinds.size(); ++k)
        texts[k + 1] = EventKinds[k].*name;
    for (std::size_t k = 0; k < after.size(); ++k)
        texts[NavStRow + k] = after[k];
    return texts;
}

// Ties the kind table to the row numbers. With 19 kinds the last would be written to row 19 and
// then overwritten by the ST text, and NavRowType would claim that row for an event.
static_assert(EventKindCount + 1 == NavStRow);

} // namespace

const std::array<std::string_view, NavRowCount> NavEventRowNames = rowTexts("Базовый ритм", &TEventKind::Name,
    { "Значимая динамика сегмента ST", "Стимулированные комплексы", "Метки пациента" });

const std::array<std::string_view, NavRowCount> NavEventNames = rowTexts(
    "", &TEventKind::EventName, { "Значимая динамика сегмента ST", "Стимулированный комплекс", "Метка пациента" });

const std::array<std::string_view, 8> NavStatNames = {
    "Всего комплексов",
    "Стимулированных",
    "Артефактов",
    "Желуд. аритмий",
    "Наджелуд. аритмий",
    "Средняя ЧСС",
    "Максимальная ЧСС",
    "Минимальная ЧСС",
};

namespace {

// The middle is an integer division: an event from 100 to 205 is represented by sample 152.
TNavItem spanItem(std::int32_t index, const TViolate& v)
{
    return { index, (v.Start + v.End) / 2, v.Start, v.End };
}

TNavItem pointItem(std::int32_t index, std::int32_t sample)
{
    return { index, sample, sample, sample };
}

// The end is start plus length with nothing subtracted, so End - Start gives back the episode's
// length; the duration in NavEventViewItems depends on this.
TNavItem stItem(std::int32_t index, const TIshemia& e)
{
    return { index, e.MaxPosition, e.Start, e.Start + e.Length };
}

// The labels of the journal that mark the recording: only in a study without blood pressure, and
// only inside the signal.
bool labelShown(const TResearch& study, const TPatientLabel& label)
{
    // Tests the position alone; the study's kind is tested by the caller before it walks the
    // labels. In a signal of 1000 samples, positions 0 to 999 pass.
    return label.Position >= 0 && label.Position <= study.Signal->SampleCount - 1;
}

} // namespace

// Row 1 is the first event kind and row 18 the last. Callers compare the result with 0 to
// recognise an event row, so no event kind may use 0 as its type.
int NavRowType(int row)
{
    return row >= 1 && row <= static_cast<int>(EventKindCount) ? EventKinds[static_cast<std::size_t>(row - 1)].Type : 0;
}

// The inverse of NavRowType: a negative kind means the type is not in the table, otherwise kind 0
// becomes row 1.
int NavRowOfType(int type)
{
    const int kind = EventKindOf(type);
    return kind < 0 ? -1 : kind + 1;
}

void ForEachNavItem(const TResearch& study, int row, const std::function<void(const TNavItem&)>& visit)
{
    if (!study.Loaded)
        return;
    const TRecognize& results = *study.Results;
    if (row == NavBaseRhythmRow) {
        const auto& segments = results.Violates.BaseRhythms;
        for (std::size_t k = 0; k < segments.size(); ++k)
            visit(spanItem(static_cast<std::int32_t>(k), segments[k]));
    } else if (const int type = NavRowType(row); type != 0) {
        // Numbers the events as if the three lists were joined in this order. With 5 events in
        // Single, the third of Group has index 7. The list order must agree with ListOfCombined,
        // through which NavItemAt reads the index back.
        std::int32_t combined = 0;
        for (const auto* list : { &results.Violates.Single, &results.Violates.Group, &results.Violates.TachyBrady })
            for (const TViolate& v : *list) {
                if (v.Type == type)
                    visit(spanItem(combined, v));
                // Counts events of other types too; skipping them would make the index a position
                // within one type and no longer a place in the joined lists.
                ++combined;
            }
    } else if (row == NavStRow) {
        const auto& episodes = results.StEpisodes;
        for (std::size_t l = 0; l < episodes.size(); ++l)
            visit(stItem(static_cast<std::int32_t>(l), *episodes[l]));
    } else if (row == NavPacedRow) {
        const TComplexList& beats = results.Complexes;
        for (std::int32_t k = 0; k < beats.Count(); ++k)
            if (beats[k]->Class == formats::ComplexClassPaced)
                visit(pointItem(k, beats[k]->Position));
    } else if (row == NavMarksRow) {
        const TBpAnalysis& pressure = *study.Pressure;
        if (pressure.Count() > 0) {
            const TTimeBase base = study.TimeBase();
            for (int m = 0; m < pressure.Count(); ++m)
                if (pressure.IsPatientMeasurement(m))
                    visit(pointItem(m, DateTimeToSample(base, pressure.Measure(m)->Time)));
        }
        // Measurements are visited in either kind of study, labels only in one without blood
        // pressure. The base added to the label number keeps the two apart in one index: label 3
        // becomes 65539, while measurement 3 stays 3.
        if ((study.Kind & StudyKindBp) == 0) {
            const auto& labels = study.Journal->Labels;
            for (std::size_t n = 0; n < labels.size(); ++n)
                if (labelShown(study, labels[n]))
                    visit(pointItem(static_cast<std::int32_t>(n) + NavLabelIndexBase, labels[n].Position));
        }
    }
}

// Checks the index against the current list only. It does not compare an event's type with the row
// or a label's position with the signal, so callers should pass an index that came from the same
// row.
std::optional<TNavItem> NavItemAt(const TResearch& study, int row, std::int32_t index)
{
    if (!study.Loaded || index < 0)
        return std::nullopt;
    const TRecognize& results = *study.Results;
    if (row == NavBaseRhythmRow) {
        const auto& segments = results.Violates.BaseRhythms;
        if (static_cast<std::size_t>(index) < segments.size())
            return spanItem(index, segments[static_cast<std::size_t>(index)]);
    } else if (NavRowType(row) != 0) {
        // The combined index is split into a list and a place within it; a null list means the
        // index names no event, and the function falls through to none.
        if (const auto* list = results.Violates.List(results.Violates.ListOfCombined(index)))
            return spanItem(index, (*list)[static_cast<std::size_t>(results.Violates.ListIndexOfCombined(index))]);
    } else if (row == NavStRow) {
        if (static_cast<std::size_t>(index) < results.StEpisodes.size())
            return stItem(index, *results.StEpisodes[static_cast<std::size_t>(index)]);
    } else if (row == NavPacedRow) {
        if (index < results.Complexes.Count())
            return pointItem(index, results.Complexes[index]->Position);
    } else if (row == NavMarksRow) {
        if (index >= NavLabelIndexBase) {
            const auto& labels = study.Journal->Labels;
            const auto n = static_cast<std::size_t>(index - NavLabelIndexBase);
            if (n < labels.size())
                return pointItem(index, labels[n].Position);
        } else if (const TBpMeasure* m = study.Pressure->Measure(index)) {
            return pointItem(index, DateTimeToSample(study.TimeBase(), m->Time));
        }
    }
    return std::nullopt;
}

namespace {

// Row 21 steps through the measurements of a blood-pressure study and the labels of any other.
bool steppedItem(const TResearch& study, int row, const TNavItem& item)
{
    // The walk of this row can deliver measurements and labels together, so a study without the
    // blood-pressure kind may show measurements that stepping passes over.
    if (row != NavMarksRow)
        return true;
    const bool label = item.Index >= NavLabelIndexBase;
    return label == ((study.Kind & StudyKindBp) == 0);
}

} // namespace

std::int32_t FindPrevNavItem(const TResearch& study, int row, std::int32_t sample)
{
    // Each match replaces the one before, so the result is the last match in the row's order, not
    // the one with the greatest position.
    std::int32_t found = -1;
    ForEachNavItem(study, row, [&](const TNavItem& item) {
        if (item.End < sample && steppedItem(study, row, item))
            found = item.Position;
    });
    return found;
}

std::int32_t FindNextNavItem(const TResearch& study, int row, std::int32_t sample)
{
    std::int32_t found = -1;
    ForEachNavItem(study, row, [&](const TNavItem& item) {
        // The visitor cannot stop the walk, so the test on found keeps the first match while the
        // remaining items pass by.
        if (found < 0 && item.Start > sample && steppedItem(study, row, item))
            found = item.Position;
    });
    return found;
}

std::vector<TEventViewItem> NavEventViewItems(const TResearch& study, int row)
{
    std::vector<TEventViewItem> items;
    // Results is dereferenced before the walk tests Loaded, so the study must have its results
    // even when the row turns out empty.
    const TRecognize& results = *study.Results;
    const THeartRateSettings rate = results.HeartRateSettings();
    const int type = NavRowType(row);
    ForEachNavItem(study, row, [&](const TNavItem& item) {
        TEventViewItem record;
        record.Position = item.Position;
        if (const TComplex* beat = results.FindComplex(item.Position))
            record.Class = beat->Class;
        record.Onset = item.Start;
        // An event's rate is worked out over its whole span, for which a TViolate is put together
        // again from the item's bounds and the row's type. Other rows have no event type and take
        // the rate around their position.
        record.HeartRate = type != 0
            ? ViolateHr(TViolate { item.Start, item.End, static_cast<std::int16_t>(type) }, results.Complexes, rate)
            : SliceHeartRate(results.Complexes, item.Position, rate);
        // Segment and event bounds are both inclusive: 100 to 199 lasts 100 samples. An ST end is
        // already start plus length, so adding one would make it too long.
        if (row <= 18)
            record.Duration = item.End - item.Start + 1;
        else if (row == NavStRow)
            record.Duration = item.End - item.Start;
        items.push_back(record);
    });
    return items;
}
