/*
 * Does the arithmetic behind the rhythmogram: it maps pixel columns to beat indices and back,
 * keeps the selected fragment, edits the base rhythm segments and words the hints. The pixel
 * functions share TRhythmColumns, in which one column stands for one beat, while segments and the
 * ECG selection are kept in samples. BeginSelectionAt and EndSelectionAt write beat indices into
 * TVarPeriods; SelectFragmentInEcg and SetFragmentBaseRhythm turn them into sample positions.
 */
#include "pages/hrv/rhythmview.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/format.h"
#include "formats/complex.h"
#include "pages/hrv/varperiods.h"
#include "study/recognize/beats/complexlist.h"
#include "study/recognize/beats/selector.h"
#include "study/recognize/events/violatelists.h"
#include "study/recognize/heartrate/heartrate.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"
#include "study/signal/ecgsource.h"

// The colour depends on the two beats that bound the interval: two 'N' give the normal colour,
// another pair without an 'A' the other one, and a pair with an 'A' the aberrant one. Beat 0 has
// no predecessor and stays aberrant. For an index outside the list Color is left unwritten.
bool RhythmogramValue(const TComplexList& beats, int index, const TColorTable& colors, TAtomItem& item)
{
    if (index < 0 || index >= beats.Count()) {
        item.Value = 0;
        item.Sample = -1;
        return false;
    }
    const TComplex& beat = *beats[index];
    item.Value = beat.Rr * 4;
    item.Sample = beat.Position;
    int entry = RhythmColorAberrant;
    if (index > 0) {
        const char before = beats[index - 1]->Class;
        if (before == 'N' && beat.Class == 'N')
            entry = RhythmColorNormal;
        else if (before != 'A' && beat.Class != 'A')
            entry = RhythmColorOther;
    }
    item.Color = colors.Color(entry);
    return true;
}

std::int32_t RhythmIndexAt(std::int32_t x, const TRhythmColumns& columns)
{
    if (columns.Count <= 0)
        return -1;
    // With Margin 20 and Offset 100, x 25 is beat 105. A point outside the beats gives the nearest
    // one.
    return std::clamp(x + columns.Offset - columns.Margin, 0, columns.Count - 1);
}

std::int32_t RhythmSelectIndexAt(std::int32_t x, const TRhythmColumns& columns)
{
    const std::int32_t index = RhythmIndexAt(x, columns);
    if (index < 0)
        return -1;
    const std::int32_t last = std::min(columns.LastVisible, columns.Count - 1);
    // Keeps the result among the visible beats. The lower bound is capped by last too, so an
    // Offset beyond the last beat cannot yield an index outside the list.
    return std::max(std::min(index, last), std::min(columns.Offset, last));
}

namespace {

// Right is one past the last column: beats 105 to 110 with Margin 20 and Offset 100 give 25 to 31.
// A range wholly out of view ends up with Right not above Left, so it has no width.
TBandExtent columnsBand(std::int32_t lo, std::int32_t hi, const TRhythmColumns& c)
{
    hi = std::min(hi, c.LastVisible);
    TBandExtent band;
    band.Right = std::min(c.Margin + hi - c.Offset + 1, c.PlotRight + 3);
    band.Left = std::max(c.Margin + std::max(lo, c.Offset) - c.Offset, c.PlotLeft + 2);
    return band;
}

} // namespace

TBandExtent SelectionBand(std::int32_t selBegin, std::int32_t selEnd, const TRhythmColumns& columns)
{
    return columnsBand(std::min(selBegin, selEnd), std::max(selBegin, selEnd), columns);
}

TBandExtent SegmentBand(const TViolate& segment, const TComplexList& beats, const TRhythmColumns& columns)
{
    const std::int32_t first = beats.FindComplexSlot(segment.Start);
    const std::int32_t last = beats.FindComplexSlot(segment.End);
    TBandExtent band;
    band.Left = columns.Margin + std::max(first, columns.Offset) - columns.Offset;
    band.Right = std::min(columns.Margin + std::min(last, columns.LastVisible) - columns.Offset + 1, columns.PlotRight + 3);
    return band;
}

// Answers 1 for a point inside the plot as well, so the direction means something only where
// DragScrolls is true.
int DragDirection(std::int32_t x, const TRhythmColumns& columns)
{
    return x < columns.Margin ? -1 : 1;
}

bool DragScrolls(std::int32_t x, std::int32_t boxWidth, const TRhythmColumns& columns)
{
    return x < columns.Margin || x > boxWidth - 3;
}

void BeginSelectionAt(TVarPeriods& periods, std::int32_t index, std::int32_t complexCount)
{
    // Stored before HasSelection is asked, since the test has to see the new beginning; an end
    // chosen earlier is kept.
    periods.SelBegin = index;
    if (!periods.HasSelection())
        periods.SelEnd = complexCount - 1;
}

void EndSelectionAt(TVarPeriods& periods, std::int32_t index)
{
    periods.SelEnd = index;
}

bool SelectionSampleRange(const TVarPeriods& periods, const TComplexList& beats, std::int32_t& start, std::int32_t& end)
{
    if (!periods.HasSelection())
        return false;
    start = formats::ComplexStart(*beats[std::min(periods.SelBegin, periods.SelEnd)]);
    end = formats::ComplexEnd(*beats[std::max(periods.SelBegin, periods.SelEnd)]);
    return true;
}

void SelectFragmentInEcg(TResearch& study, const TVarPeriods& periods, const std::function<void()>& changed)
{
    std::int32_t start = 0;
    std::int32_t end = 0;
    TSelector& selection = *study.Selection;
    // Cleared first, so without a fragment the ECG is left with no selection; the callback runs
    // either way.
    selection.Clear();
    if (SelectionSampleRange(periods, study.Results->Complexes, start, end))
        selection.SelectInterval(start, end);
    if (changed)
        changed();
}

// Cuts the fragment out of the segments it overlaps, then sets the new rhythm there. The cut edges
// fall on the neighbouring beats: with beats 200 samples apart, a fragment from 3000 to 5000
// inside a segment from 1000 to 9000 leaves 1000 to 2800 and 5200 to 9000.
bool SetFragmentBaseRhythm(TRecognize& results, const TVarPeriods& periods, int kind)
{
    if (!periods.HasSelection() || kind < 0 || kind > NoBaseRhythmKind)
        return false;
    const TComplexList& beats = results.Complexes;
    const std::int32_t c = beats[std::min(periods.SelBegin, periods.SelEnd)]->Position;
    const std::int32_t f = beats[std::max(periods.SelBegin, periods.SelEnd)]->Position;
    TViolateLists& violates = results.Violates;
    const std::int32_t before = beats.PrevComplexPosition(c);
    const std::int32_t after = beats.NextComplexPosition(f);
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(violates.BaseRhythms.size());) {
        const TViolate s = violates.BaseRhythms[static_cast<std::size_t>(i)];
        if (s.End < c) {
            ++i;
            continue;
        }
        // The walk relies on the segments being in order of time: once one starts after the
        // fragment, the rest do too.
        if (s.Start > f)
            break;
        if (s.Start < c && f < s.End) {
            violates.SetBaseRhythm(TViolate { s.Start, before, s.Type });
            violates.SetBaseRhythm(TViolate { after, s.End, s.Type });
            i += 2;
        } else if (s.Start < c) {
            violates.ReplaceBaseRhythm(i, TViolate { s.Start, before, s.Type });
            ++i;
        } else if (f < s.End) {
            violates.ReplaceBaseRhythm(i, TViolate { after, s.End, s.Type });
            ++i;
        } else {
            // The index stays, because the next segment moves into the freed place.
            violates.DeleteBaseRhythm(i);
        }
    }
    const TViolate range { c, f, static_cast<std::int16_t>(kind) };
    // NoBaseRhythmKind only clears the range, yet it is recorded as a correction like the other
    // kinds.
    if (kind != NoBaseRhythmKind)
        violates.SetBaseRhythm(range);
    violates.AddRhythmCorrection(range);
    return true;
}

bool SetSegmentBaseRhythm(TViolateLists& violates, std::int32_t index, int tag)
{
    if (index < 0 || index >= static_cast<std::int32_t>(violates.BaseRhythms.size()))
        return false;
    // A copy, because the correction recorded at the end needs the bounds after the list entry is
    // gone.
    TViolate segment = violates.BaseRhythms[static_cast<std::size_t>(index)];
    if (tag == DeleteSegmentTag) {
        violates.DeleteBaseRhythm(index);
        segment.Type = NoBaseRhythmKind;
    } else if (tag >= 0 && tag < NoBaseRhythmKind) {
        segment.Type = static_cast<std::int16_t>(tag);
        violates.ReplaceBaseRhythm(index, segment);
    } else {
        return false;
    }
    violates.AddRhythmCorrection(segment);
    return true;
}

std::string PointerTimeText(const TResearch& study, std::int32_t sample)
{
    const TDateTime at = SampleToDateTime(study.TimeBase(), sample);
    return study.Loaded ? core::FormatDateTime("ddddd tt", at) : core::TimeToStr(at);
}

std::string RhythmPointerHint(const TResearch& study, std::int32_t sample, int valueMs)
{
    return "|Позиция указателя: " + PointerTimeText(study, sample) + core::Format("     Значение: %d мс", valueMs);
}

std::string StripPointerHint(const TResearch& study, std::int32_t sample)
{
    return "|Позиция указателя: " + PointerTimeText(study, sample);
}

double SegmentWaveAmplitude(const TResearch& study, const TViolate& segment)
{
    const TComplexList& beats = study.Results->Complexes;
    const std::int32_t at = beats.FindComplexIndex(segment.Start);
    const TEcgSource& signal = *study.Signal;
    if (at < 0 || signal.Data == nullptr || signal.Channels <= 0 || signal.FrameSize <= 0)
        return 0;
    const TComplex& beat = *beats[at];
    // The smaller of the stated length and what the buffer holds; the peak and the onset are both
    // checked against it before the data is read.
    const std::int64_t frames = std::min<std::int64_t>(signal.SampleCount, signal.DataSize / signal.FrameSize);
    const std::int64_t peak = beat.Position;
    const std::int64_t onset = peak + beat.QrsOnset;
    if (peak < 0 || onset < 0 || peak >= frames || onset >= frames)
        return 0;
    const int difference = std::abs(signal.Data[peak * signal.Channels] - signal.Data[onset * signal.Channels]);
    // At 10 bits a difference of 100 gives 1.0, at 12 bits 0.25, as each added bit doubles the
    // divisor.
    return difference * 10.0 / (1000.0 * std::ldexp(1.0, signal.AdcBits - 10));
}

std::string SegmentDescription(const TResearch& study, const TViolate& segment, const THeartRateSettings& settings)
{
    const std::int32_t rate = MeanHeartRate(study.Results->Complexes, segment.Start, segment.End, settings);
    // Both end samples count, hence the extra 4 ms: 0 to 249 is 1000 ms and makes one second,
    // where 996 would make none.
    const std::int64_t seconds = ((std::int64_t { segment.End } - segment.Start) * 4 + 4) / 1000;
    const TTimeBase timeBase = study.TimeBase();
    std::string text = core::Format(
        "Тип ритма: ~%s\nСредняя ЧСС (уд/мин): ~%d\nПродолжительность (чч:мм:сс): ~%d:%2.2d:%2.2d\nНачало эпизода: "
        "~%s\nКонец эпизода: ~%s",
        RhythmName(segment.Type).c_str(), rate, static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
        static_cast<int>(seconds % 60),
        core::FormatDateTime("ddddd tt", SampleToDateTime(timeBase, segment.Start)).c_str(),
        core::FormatDateTime("ddddd tt", SampleToDateTime(timeBase, segment.End)).c_str());
    if (segment.Type == 7 || segment.Type == 8)
        // The rate in hertz: how often the ventricles answer the fibrillation, never a division by
        // a rate of 0.
        text += core::Format("\nФибрилляционная частота, Гц: ~%1.2f\nАмплитуда колебаний, мВ: ~%1.2f", rate / 60.0,
            SegmentWaveAmplitude(study, segment));
    return text;
}

std::string SegmentHint(const std::string& alignedDescription, const std::string& pointerHint, int kind)
{
    // The pointer hints built above begin with a bar, so the description lands before it and the
    // rhythm's name at the very end.
    return alignedDescription + pointerHint + "     (" + RhythmName(kind) + ")";
}
