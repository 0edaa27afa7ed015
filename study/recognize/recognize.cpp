/*
 * Keeps a study's beat list and everything derived from it in step. Beats enter either by feeding,
 * which computes a shape descriptor and appends, or by user edits, which also fix bounds, run the
 * P-wave analysis, write the journal and update the classes. A fed list has to be sorted, fixed
 * and clustered afterwards, because feeding does none of that. Complexes owns the beats while
 * Clusters only points at them, so a beat must leave its class before it is freed. Edits end in
 * beatsChanged, which marks ST and QT stale instead of recomputing them.
 */
#include "study/recognize/recognize.h"

#include <algorithm>

#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "study/recognize/beats/descriptor.h"
#include "foundation/loaders/recogcorrection.h"
#include "study/signal/ecgsource.h"
#include "formats/signalview.h"

using formats::ComplexEnd;
using formats::ComplexStart;

// A delegating constructor cannot initialise members itself, so the two library pointers are
// assigned in the body, once the other constructor has finished.
TRecognize::TRecognize(TEcgSource* signal)
    : TRecognize(signal, Defaults(), AppSettings(), &RecogCorrection())
{
    StLibrary = &SegmonApi();
    QtLibrary = &IntervoApi();
}

// The bases are constructed before the members, so Complexes, Signal and m_progress are handed
// over before their own initialisation, and the base constructors must not read them. TStResults
// comes first in the base order, so StQuants already exists when TQtResults receives it.
TRecognize::TRecognize(
    TEcgSource* signal, const TDefaults& defaults, const TAppSettings& settings, TRecogCorrection* correction)
    : TStResults(Complexes, Signal, m_progress, defaults, settings)
    , TQtResults(Complexes, Signal, m_progress, defaults, StQuants)
    , Signal(signal)
    , Clusters(Complexes, defaults, settings)
    , m_defaults(defaults)
    , m_settings(settings)
    , m_correction(correction)
{
    // Rhythm events and edit journals: every edit goes to the journal.
    SetComplexJournal(&Journal);
    Violates.SetJournal(&Journal);
}

TRecognize::~TRecognize()
{
    Clear();
}

std::int64_t TRecognize::SignalLength() const
{
    // Without a signal or mapped data the length is 0, and a negative sample count is also
    // reported as 0. TrimToSignal takes 0 as a reason to leave the beats alone.
    return Signal != nullptr && Signal->Data != nullptr ? std::max<std::int64_t>(Signal->SampleCount, 0) : 0;
}

TBoundsLimits TRecognize::BoundsLimits() const
{
    TBoundsLimits limits;
    limits.SignalLength = SignalLength();
    // At 250 samples per second one sample lasts 4 ms, so the division turns milliseconds into
    // samples: a level of 320 ms gives 80 samples.
    limits.MinQt = m_defaults.CurrentProfile.QtShortLevel / 4;
    return limits;
}

void TRecognize::beatsChanged()
{
    // ST, QT and P-wave results: every beat edit makes the quanta and episodes stale.
    InvalidateSt();
    InvalidateQt();
}

void TRecognize::SetProgress(IProgress* progress)
{
    m_progress = progress;
    // Clusters holds its own copy of the pointer, so it has to be updated here; PWaveAnalyzer gets
    // its copy in AnalyzePWave before each run.
    Clusters.Progress = progress;
}

void TRecognize::Clear()
{
    Complexes.Clear();
    Clusters.ClearAll();
    EditCounter = 0;
    // ST, QT and P-wave results.
    ClearSt();
    ClearQt();
    PWaveAnalyzer.Distribution.Reset();
    // Rhythm events and edit journals.
    Violates.Clear();
    Journal.Clear();
    Episodes.Clear();
    // The correction object is not owned and may outlive this one, so it is told separately, and
    // only when its module is present.
    if (m_correction != nullptr && m_correction->Module() != nullptr)
        m_correction->clear();
}

void TRecognize::ClearRange(std::int32_t from, std::int32_t to, std::vector<std::unique_ptr<TComplex>>* handback)
{
    std::vector<std::unique_ptr<TComplex>> removed = TakeComplexes(from, to);
    // Walking backwards hands over the latest beats first. The limit counts what `handback`
    // already holds: with 10 beats in it, only 6 more are added. Beats not handed over stay in
    // `removed` and are freed on return.
    for (auto it = removed.rbegin(); it != removed.rend(); ++it)
        if (handback != nullptr && handback->size() < 16)
            handback->push_back(std::move(*it));
    ClearRangeResults(from, to);
}

std::vector<std::unique_ptr<TComplex>> TRecognize::TakeComplexes(std::int32_t from, std::int32_t to)
{
    // LowerBound and UpperBound search by position and need a sorted list.
    Complexes.EnsureSorted();
    // The classes go before any beat is taken out, so no class is left pointing at a beat the
    // caller may free. This and the stale flags also apply when the range turns out to be empty.
    Clusters.ClearAll();
    StQuantsDirty = 1;
    StEpisodesDirty = 1;
    QtDirty = 1;
    if (from > to)
        return {};
    // The two bounds form a half-open index range: with beats at 100, 200 and 300, the stretch
    // [100, 200] takes indexes 0 and 1.
    return Complexes.TakeRange(Complexes.LowerBound(from), Complexes.UpperBound(to));
}

void TRecognize::PutBackComplexes(std::int32_t from, std::int32_t to, std::vector<std::unique_ptr<TComplex>> beats)
{
    Complexes.EnsureSorted();
    if (from <= to)
        Complexes.TakeRange(Complexes.LowerBound(from), Complexes.UpperBound(to));
    // The beats are appended at the end of the list whatever their position, so the list must be
    // sorted again before the classes are restored.
    for (std::unique_ptr<TComplex>& beat : beats)
        Complexes.Append(std::move(beat));
    Complexes.EnsureSorted();
    RestoreClusters();
}

void TRecognize::ClearRangeResults(std::int32_t from, std::int32_t to)
{
    Clusters.ClearAll();
    StQuants.Clear();
    ClearStEpisodes();
    StQuantsDirty = 1;
    StEpisodesDirty = 1;
    if (StEtalonMode == 2 && StEtalonPosition >= from && StEtalonPosition <= to) {
        StEtalonMode = 1;
        StEtalonPosition = -1;
    }
    QtQuants.Clear();
    ClearQtEpisodes();
    QtDirty = 1;
    // Rhythm events and edit journals: the analysis of the stretch rebuilds every event; the
    // corrections that touch the stretch and the edits of what goes leave with it.
    Violates.ClearViolates();
    std::erase_if(Violates.Corrections, [from, to](const TViolate& c) { return ViolateTouches(c, from, to); });
    // The corrections touching the stretch are already erased, so the journal is given only those
    // that remain.
    Journal.ClearRange(from, to, Violates.Corrections);
    Episodes.ClearRange(from, to);
    // An empty list counts as sorted, which lets the next InsertComplex use the sorted insertion.
    if (Complexes.Empty())
        Complexes.SetSorted(true);
}

void TRecognize::TrimToSignal()
{
    const std::int64_t length = SignalLength();
    if (Complexes.Empty() || length <= 0)
        return;
    // Both scans stop at the first beat that lies inside the signal, and beats between the two
    // stops are not examined. The `last > first` test keeps the scans from crossing when no beat
    // fits.
    std::int32_t first = 0;
    while (first < Complexes.Count() && ComplexStart(*Complexes[first]) < 0)
        ++first;
    std::int32_t last = Complexes.Count();
    while (last > first && ComplexEnd(*Complexes[last - 1]) >= length)
        --last;
    if (first == 0 && last == Complexes.Count())
        return;
    for (std::int32_t i = 0; i < first; ++i)
        Clusters.RemoveComplex(Complexes[i]);
    for (std::int32_t i = last; i < Complexes.Count(); ++i)
        Clusters.RemoveComplex(Complexes[i]);
    // The tail goes before the head, because removing the head would shift the tail's indexes.
    // With 10 beats, first = 1 and last = 9, index 9 is taken and then index 0.
    Complexes.TakeRange(last, Complexes.Count());
    Complexes.TakeRange(0, first);
    beatsChanged();
}

void TRecognize::computeDescriptor(TComplex& beat) const
{
    ComputeShapeDescriptor(
        SignalViewOf(Signal), beat.Position, DescriptorLeads[0], DescriptorLeads[1], beat.Descriptor);
}

std::unique_ptr<TComplex> TRecognize::newBeat(const TComplex& record) const
{
    // The whole record is copied, then its descriptor is computed from this study's signal and the
    // current leads.
    auto beat = std::make_unique<TComplex>(record);
    computeDescriptor(*beat);
    return beat;
}

void TRecognize::beforeFirstBeat()
{
    if (!Complexes.Empty())
        return;
    // Only the step from an empty list to the first beat marks ST and QT stale during feeding;
    // later appends return above.
    beatsChanged();
    // One slot per second of recording, so that the appends of a recognition run never move it.
    Complexes.Reserve(static_cast<std::int32_t>(std::min<std::int64_t>(SignalLength() / kSamplesPerSecond, INT32_MAX)));
}

std::int32_t TRecognize::AppendComplex(const TComplex& record)
{
    auto beat = newBeat(record);
    beforeFirstBeat();
    return Complexes.Append(std::move(beat));
}

void TRecognize::UpdateComplexLike(const TComplex& record)
{
    // The beat is looked up by the record's own position. The null checks rely on At returning
    // null for an index outside the list, both for a failed search and for a missing neighbour at
    // either end.
    const std::int32_t index = Complexes.FindComplexIndex(record.Position);
    TComplex* beat = Complexes.At(index);
    if (beat == nullptr)
        return;
    *beat = record;
    // A record that moves its beat past a neighbour leaves the list unsorted: say so, so that the
    // next EnsureSorted restores the order the searches need.
    const TComplex* previous = Complexes.At(index - 1);
    const TComplex* next = Complexes.At(index + 1);
    if ((previous != nullptr && previous->Position > beat->Position)
        || (next != nullptr && next->Position < beat->Position))
        Complexes.SetSorted(false);
}

void TRecognize::DeleteComplexLike(const TComplex& record)
{
    const std::int32_t index = Complexes.FindComplexIndex(record.Position);
    if (TComplex* beat = Complexes.At(index)) {
        // Grouped beats must not stay behind in the classes as dangling members.
        Clusters.RemoveComplex(beat);
        // The returned owner is dropped, so the beat is freed here. Unlike DeleteComplex, this
        // does not add its RR to the next beat.
        Complexes.Take(index);
    }
}

void TRecognize::EnsureSorted()
{
    Complexes.EnsureSorted();
}

void TRecognize::RecalcRR()
{
    ::RecalcRR(Complexes);
}

void TRecognize::FixComplexAt(std::int32_t index)
{
    ::FixComplexAt(Complexes, index, BoundsLimits());
}

void TRecognize::FixAllComplexes()
{
    const TBoundsLimits limits = BoundsLimits();
    for (std::int32_t i = 0; i < Complexes.Count(); ++i)
        ::FixComplexAt(Complexes, i, limits);
    // The P-wave analysis follows the bounds fixing so that it works on the final extents.
    AnalyzePWaveAll();
    beatsChanged();
}

void TRecognize::ResolveOverlaps()
{
    if (::ResolveOverlaps(Complexes, BoundsLimits()))
        beatsChanged();
}

void TRecognize::BuildClusters()
{
    // A 12-bit signal gives a shift of 2, and a 10-bit signal or none gives 0. Clusters needs the
    // value before Build runs.
    AmplitudeShift = (Signal != nullptr ? Signal->AdcBits : 10) - 10;
    Clusters.AmplitudeShift = AmplitudeShift;
    const bool withRr = m_defaults.CurrentProfile.RrInClustering != 0;
    const TSignalView view = SignalViewOf(Signal);
    for (TComplex* beat : Complexes.View()) {
        ComputeShapeDescriptor(view, beat->Position, DescriptorLeads[0], DescriptorLeads[1], beat->Descriptor);
        // The RR values replace two descriptor entries and must be written after
        // ComputeShapeDescriptor, which would otherwise overwrite them. An Rr of 200 puts 800 in
        // both entries.
        if (withRr) {
            beat->Descriptor[0] = 4.0f * static_cast<float>(beat->Rr);
            beat->Descriptor[6] = 4.0f * static_cast<float>(beat->Rr);
        }
    }
    Clusters.Build();
}

void TRecognize::RestoreClusters()
{
    Clusters.Restore();
}

std::int32_t TRecognize::InsertComplex(const TComplex& record)
{
    auto owned = newBeat(record);
    // Ownership moves into the list, but the beat keeps its address, so this pointer stays good
    // after the move and the sort.
    TComplex* beat = owned.get();
    beforeFirstBeat();
    std::int32_t index = -1;
    if (Complexes.Sorted()) {
        index = Complexes.InsertSorted(std::move(owned));
    } else {
        Complexes.Append(std::move(owned));
        Complexes.Sort();
        // Sorting may have moved the beat away from the end, so its index is looked up again.
        index = Complexes.IndexOf(beat);
    }
    FixComplexAt(index);
    keepApartFromPrevious(index);
    AnalyzePWaveAt(index);
    // Journalled after the fixing and the P-wave analysis, so the entry holds the beat as it
    // finally stands.
    JournalComplex(EditComplexInserted, *beat);
    Clusters.AddComplex(beat);
    beatsChanged();
    return index;
}

void TRecognize::keepApartFromPrevious(std::int32_t index)
{
    // A beat starts at its position at the latest, so one put inside the previous beat's extent
    // still overlaps it after its own fixing: the previous beat gives way. Its change is journalled
    // before the edit that caused it, so that an undo takes the edit back first and then finds the
    // previous beat's bounds consistent with its old neighbour.
    TComplex* previous = Complexes.At(index - 1);
    const TComplex* beat = Complexes.At(index);
    // Touching counts as overlapping: a previous beat ending on sample 500 gives way to one
    // starting on 500, while an end on 499 is left alone.
    if (previous == nullptr || beat == nullptr || ComplexEnd(*previous) < ComplexStart(*beat))
        return;
    const TComplex before = *previous;
    FixComplexAt(index - 1);
    // The previous beat stays in its class, as Clusters is not touched here, and the state Kept
    // records that in the journal.
    TGroupPlace kept;
    kept.State = TGroupPlace::TState::Kept;
    if (!(before == *previous))
        journalAt(EditComplexReplaced, before, before.Position, kept);
}

void TRecognize::InsertComplexes(std::span<const TComplex> records)
{
    if (records.empty())
        return;
    // Pointers are kept instead of indexes because the sort below changes the indexes but not the
    // beats' addresses.
    std::vector<TComplex*> added;
    added.reserve(records.size());
    for (const TComplex& record : records)
        added.push_back(Complexes[AppendComplex(record)]);
    Complexes.Sort();
    const TBoundsLimits limits = BoundsLimits();
    for (TComplex* beat : added) {
        const std::int32_t index = Complexes.IndexOf(beat);
        ::FixComplexAt(Complexes, index, limits);
        keepApartFromPrevious(index);
        AnalyzePWaveAt(index);
        JournalComplex(EditComplexInserted, *beat);
        Clusters.AddComplex(beat);
    }
    beatsChanged();
}

void TRecognize::ReplaceComplex(std::int32_t index, const TComplex& record)
{
    TComplex* beat = Complexes.At(index);
    if (beat == nullptr)
        return;
    const TComplex replacement = record; // `record` may be the beat itself or one that goes away
    const bool inside = replacement.Position >= ComplexStart(*beat) && replacement.Position <= ComplexEnd(*beat);
    // A move within the extent that would pass a neighbour is made as a deletion and an
    // insertion, so that the list stays sorted.
    const TComplex* previous = Complexes.At(index - 1);
    const TComplex* next = Complexes.At(index + 1);
    // Equal positions still count as ordered. For a beat with extent 950 to 1100 and a next beat
    // at 1080, a move to 1070 is made in place, but 1090 becomes a deletion and an insertion.
    const bool keepsOrder = (previous == nullptr || previous->Position <= replacement.Position)
        && (next == nullptr || replacement.Position <= next->Position);
    if (!inside || !keepsOrder) {
        DeleteComplex(index);
        InsertComplex(replacement);
        return;
    }
    // The beat leaves its class before its record is overwritten, since the record carries the
    // class indexes. The returned place goes into the journal entry.
    const TGroupPlace place = Clusters.RemoveComplex(beat);
    // The entry stores the old contents together with the new position, so it must be written
    // before the assignment below.
    journalAt(EditComplexReplaced, *beat, replacement.Position, place);
    const std::int32_t oldPosition = beat->Position;
    *beat = replacement;
    // If the position is unchanged, the descriptor that came with the replacement is kept.
    if (beat->Position != oldPosition)
        computeDescriptor(*beat);
    FixComplexAt(index);
    AnalyzePWaveAt(index);
    Clusters.AddComplex(beat);
    beatsChanged();
}

void TRecognize::DeleteComplex(std::int32_t index)
{
    TComplex* beat = Complexes.At(index);
    if (beat == nullptr)
        return;
    // The next beat takes over the removed beat's interval: 200 and 180 become 380. The sum is
    // formed in 32 bits and clamped, so 20000 + 20000 is stored as 32767 instead of wrapping.
    if (TComplex* next = Complexes.At(index + 1))
        next->Rr = static_cast<std::int16_t>(
            std::clamp<std::int32_t>(std::int32_t { next->Rr } + beat->Rr, INT16_MIN, INT16_MAX));
    // `removed` keeps the beat alive after it leaves the list, so Clusters and the journal can
    // still read it; it is freed on return.
    std::unique_ptr<TComplex> removed = Complexes.Take(index);
    const TGroupPlace place = Clusters.RemoveComplex(removed.get());
    journalAt(EditComplexDeleted, *removed, removed->Position, place);
    beatsChanged();
}

void TRecognize::DeleteComplexAt(std::int32_t sample)
{
    const std::int32_t index = Complexes.FindComplexIndex(sample);
    if (index >= 0)
        DeleteComplex(index);
}

void TRecognize::SetDescriptorLeads(bool first, bool second, bool third)
{
    // The first test wins when all three flags are set, giving leads 0 and 2. Descriptors already
    // computed keep their old leads until BuildClusters recomputes them.
    if (first && third)
        DescriptorLeads = { 0, 2 };
    else if (first && second)
        DescriptorLeads = { 0, 1 };
    else if (first)
        DescriptorLeads = { 0, 0 };
    else if (second && third)
        DescriptorLeads = { 1, 2 };
    else if (second)
        DescriptorLeads = { 1, 1 };
    else if (third)
        DescriptorLeads = { 2, 2 };
}

void TRecognize::QrsAmplitudes(const TComplex& beat, std::array<std::int32_t, 3>& amplitudes) const
{
    amplitudes.fill(0);
    const TSignalView view = SignalViewOf(Signal);
    if (view.Data == nullptr)
        return;
    const std::int32_t leads = std::min({ view.Leads, view.Channels, 3 });
    // Onset and end are offsets from the beat's position: position 1000 with offsets -10 and 15
    // covers samples 990 to 1014. The sums use 64 bits and are cut to the signal.
    const std::int64_t from = std::max<std::int64_t>(std::int64_t { beat.Position } + beat.QrsOnset, 0);
    const std::int64_t to = std::min<std::int64_t>(std::int64_t { beat.Position } + beat.QrsEnd, view.Samples);
    if (from >= to)
        return;
    for (std::int32_t lead = 0; lead < leads; ++lead) {
        std::int32_t lo = INT32_MAX;
        std::int32_t hi = INT32_MIN;
        for (std::int64_t s = from; s < to; ++s) {
            // Channels are interleaved: with 3 channels, sample 100 of lead 1 is at index 301.
            const std::int32_t v = view.Data[s * view.Channels + lead];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        amplitudes[static_cast<std::size_t>(lead)] = std::abs(hi - lo);
    }
}

std::int32_t TRecognize::FindWeakLead() const
{
    const TSignalView view = SignalViewOf(Signal);
    if (view.Leads <= 2 || Complexes.Empty())
        return -1;
    std::array<std::int64_t, 3> sums {};
    std::array<std::int32_t, 3> amplitudes {};
    for (const TComplex* beat : Complexes.View()) {
        QrsAmplitudes(*beat, amplitudes);
        for (std::size_t lead = 0; lead < 3; ++lead)
            sums[lead] += amplitudes[lead];
    }
    std::int64_t lowest = INT64_MAX;
    std::int64_t highest = INT64_MIN;
    std::int32_t weak = -1;
    for (std::int32_t lead = 0; lead < 3; ++lead) {
        // Complexes is not empty here, so the division is defined; the mean is truncated to an
        // integer.
        const std::int64_t mean = sums[static_cast<std::size_t>(lead)] / Complexes.Count();
        highest = std::max(highest, mean);
        // The strict comparison gives a tie to the lower lead.
        if (mean < lowest) {
            lowest = mean;
            weak = lead;
        }
    }
    // Means of 100, 500 and 450 make lead 0 weak, since 400 < 500; with 130 in place of 100, 520
    // is not below 500 and the result is -1. Three zero means also give -1.
    return 4 * lowest < highest ? weak : -1;
}

void TRecognize::AnalyzePWave(std::int32_t first, std::int32_t last, std::uint16_t mask)
{
    PWaveAnalyzer.Progress = m_progress;
    PWaveAnalyzer.Analyze(Complexes, SignalViewOf(Signal), first, last, mask);
}

static std::uint16_t pWaveMask(std::int32_t weakLead)
{
    // Each lead has one bit, and the weak one is cleared: lead 1 gives 0xFFFD. A lead of -1 or one
    // beyond the 16 bits leaves the mask full.
    return weakLead < 0 || weakLead > 15 ? 0xFFFF : static_cast<std::uint16_t>(0xFFFF & ~(1u << weakLead));
}

void TRecognize::AnalyzePWaveAt(std::int32_t index)
{
    // A single beat is analysed with every lead, which spares each edit the pass over all beats
    // that FindWeakLead makes.
    if (m_settings.EnablePQCalc && index >= 0 && index < Complexes.Count())
        AnalyzePWave(index, index, 0xFFFF);
}

void TRecognize::AnalyzePWaveRange(std::int32_t from, std::int32_t to)
{
    if (!m_settings.EnablePQCalc || Complexes.Empty())
        return;
    const std::int32_t first = Complexes.LowerBound(from);
    // UpperBound gives the index after the last beat inside, so one is subtracted for the
    // inclusive range. If no beat lies inside, `last` falls below `first` and nothing runs.
    const std::int32_t last = Complexes.UpperBound(to) - 1;
    if (first <= last)
        AnalyzePWave(first, last, pWaveMask(FindWeakLead()));
}

void TRecognize::CleanPqOutliers()
{
    ::CleanPqOutliers(Complexes);
}

void TRecognize::AnalyzePWaveAll()
{
    if (!m_settings.EnablePQCalc || Complexes.Empty())
        return;
    // The statistics restart only for a full run; the single-beat and range analyses leave the
    // distribution in place.
    PWaveAnalyzer.Distribution.Reset();
    AnalyzePWave(0, Complexes.Count() - 1, pWaveMask(FindWeakLead()));
    CleanPqOutliers();
}

void TRecognize::JournalComplex(std::uint8_t kind, const TComplex& beat)
{
    journalAt(kind, beat, beat.Position, {});
}

// `at` is the beat's position after the edit, which differs from `beat.Position` when
// ReplaceComplex moves a beat.
void TRecognize::journalAt(std::uint8_t kind, const TComplex& beat, std::int32_t at, const TGroupPlace& place)
{
    ++EditCounter;
    if (m_journal != nullptr)
        m_journal->JournalComplexAt(kind, beat, at, place);
}
