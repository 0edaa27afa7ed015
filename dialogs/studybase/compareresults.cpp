/*
 * Turns saved studies, or periods of the open study, into records of comparable figures: counts of
 * rhythm events, heart rates and blood-pressure statistics. Fill is the way in: given file names,
 * it has LoadStudyResults load and analyse one study after another; given none, it takes the list
 * from ComparePeriods and has ComputePeriodResults measure each period on data already in memory.
 * Both routes meet in CountEvents, which finds its counters through CountOf, and in
 * FillPressureValues, so the columns are comparable. RhythmTarget is the state shared with the
 * rhythm library's callback: it must point at the results being filled while the library runs.
 */
#include "dialogs/studybase/compareresults.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "abpm/bpanalysis.h"
#include "formats/violate.h"
#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "core/codepage.h"
#include "core/format.h"
#include "gui/qtext.h"
#include "study/recordingjournal/journal.h"
#include "study/recognize/heartrate/heartrate.h"
#include "study/recognize/heartrate/heartratedaily.h"
#include "study/recognize/beats/selector.h"
#include "study/recognize/recognize.h"
#include "study/research/readonlystudy.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"
#include "study/signal/ecgsource.h"

namespace {

using gui::Qs;

QString LongTime(TDateTime value)
{
    return Qs(core::FormatDateTime(core::kLongTimeFormat, value));
}

QString ShortTime(TDateTime value)
{
    return Qs(core::FormatDateTime(core::kShortTimeFormat, value));
}

// Drops the date, which is the whole part of the value: 45000.75 becomes 0.75, that is 18:00. The
// absolute value keeps the time positive for dates before day zero, where -1.25 becomes 0.25.
// ComputePeriodResults recognises a time without a date by its zero whole part.
TDateTime TimeOfDay(TDateTime value)
{
    return std::fabs(value - std::trunc(value));
}

// Counts the events of the three lists (single, group, tachycardia and bradycardia) that share a
// sample with [from, to]; the lists are short beside the beats, so a walk is cheaper than a
// search per list.
void CountEvents(const TViolateLists& events, std::int32_t from, std::int32_t to, TCompareResults& record)
{
    // Both ends are inclusive, so an event over samples 90 to 100 counts for a window that starts
    // at 100, and one event can count in two adjoining windows. Types for which CountOf returns
    // null are passed over.
    for (const std::vector<TViolate>* list : { &events.Single, &events.Group, &events.TachyBrady })
        for (const TViolate& event : *list)
            if (event.Start <= to && event.End >= from)
                if (std::int32_t* count = record.CountOf(event.Type))
                    ++*count;
}

void ClearEcgValues(TCompareResults& record)
{
    // Each type listed must have a case in CountOf, as the pointer is used here without a test. A
    // newly compared type has to be added in both places.
    for (int type : { 256, 257, 258, 259, 260, 261, 262, 263, 264, 265, 266, 271, 272 })
        *record.CountOf(type) = 0;
    record.MeanHr = record.MaxHr = record.MinHr = 0;
    record.HasEcg = false;
}

} // namespace

std::array<std::int32_t, TCompareResults::EcgValueCount> TCompareResults::EcgValues() const
{
    // Two origins of six counts, the pauses and three heart rates make up EcgValueCount, 16. An
    // initialiser left out would compile and leave a zero at the end, with the later values moved
    // up a row.
    return { Ventricular.Beats, Ventricular.Couplets, Ventricular.Runs, Ventricular.Bigeminy, Ventricular.Trigeminy,
        Ventricular.Quadrigeminy, Supraventricular.Beats, Supraventricular.Couplets, Supraventricular.Runs,
        Supraventricular.Bigeminy, Supraventricular.Trigeminy, Supraventricular.Quadrigeminy, Pauses, MeanHr, MaxHr,
        MinHr };
}

std::array<double, TCompareResults::BpValueCount> TCompareResults::BpValues() const
{
    return { SbpMean, DbpMean, SbpSd, DbpSd, SbpNightDip, DbpNightDip, SbpTimeIndex, DbpTimeIndex, SbpLoadIndex,
        DbpLoadIndex, SbpMax, DbpMax, SbpMin, DbpMin };
}

// The pointer leads into this record, so a caller can raise or clear the counter through it, and
// it is valid only as long as the record lives.
std::int32_t* TCompareResults::CountOf(int type)
{
    switch (type) {
    case formats::ViolateVentricularExtrasystole:
        return &Ventricular.Beats;
    case formats::ViolateVentricularCouplet:
        return &Ventricular.Couplets;
    case formats::ViolateVentricularRun:
        return &Ventricular.Runs;
    case formats::ViolateVentricularBigeminy:
        return &Ventricular.Bigeminy;
    case formats::ViolateVentricularTrigeminy:
        return &Ventricular.Trigeminy;
    case formats::ViolateVentricularQuadrigeminy:
        return &Ventricular.Quadrigeminy;
    case formats::ViolateSupraventricularExtrasystole:
        return &Supraventricular.Beats;
    case formats::ViolateSupraventricularCouplet:
        return &Supraventricular.Couplets;
    case formats::ViolateSupraventricularRun:
        return &Supraventricular.Runs;
    case formats::ViolateSupraventricularBigeminy:
        return &Supraventricular.Bigeminy;
    case formats::ViolateSupraventricularTrigeminy:
        return &Supraventricular.Trigeminy;
    case formats::ViolateSupraventricularQuadrigeminy:
        return &Supraventricular.Quadrigeminy;
    case formats::ViolatePause:
        return &Pauses;
    default:
        return nullptr;
    }
}

// Overwrites all fourteen pressures whether or not there were valid measurements; HasBp is left to
// the caller, which sets it from its own count.
void FillPressureValues(const TBpAnalysis& pressure, int kind, TDateTime from, TDateTime to, TCompareResults& record)
{
    // Systolic is parameter 0, diastolic parameter 2.
    std::array<TBpCommons, 2> stats;
    std::array<TBpLoadStats, 2> loads;
    // Index 0 asks for parameter 0 and index 1 for parameter 2, hence the doubling; in both arrays
    // systolic is therefore element 0 and diastolic element 1.
    for (int i = 0; i < 2; ++i) {
        pressure.GetPeriodStats(i * 2, kind, from, to, stats[static_cast<std::size_t>(i)]);
        pressure.GetLoadStats(i * 2, kind, from, to, loads[static_cast<std::size_t>(i)]);
    }
    const auto value = [](const TBpValue& cell) { return static_cast<double>(cell.Value); };
    record.SbpMean = value(stats[0].Mean);
    record.DbpMean = value(stats[1].Mean);
    record.SbpSd = value(stats[0].Variability);
    record.DbpSd = value(stats[1].Variability);
    record.SbpNightDip = value(stats[0].NightDip);
    record.DbpNightDip = value(stats[1].NightDip);
    record.SbpTimeIndex = value(loads[0][1]);
    record.DbpTimeIndex = value(loads[1][1]);
    record.SbpLoadIndex = value(loads[0][3]);
    record.DbpLoadIndex = value(loads[1][3]);
    record.SbpMax = value(stats[0].Maximum);
    record.DbpMax = value(stats[1].Maximum);
    record.SbpMin = value(stats[0].Minimum);
    record.DbpMin = value(stats[1].Minimum);
}

std::vector<TComparePeriod> ComparePeriods(const TResearch& study, std::int32_t fragmentStart, std::int32_t fragmentEnd)
{
    std::vector<TComparePeriod> periods;
    // Equal bounds mean that no fragment was given. With no selected interval, or with several,
    // the bounds stay equal and the test below leaves the fragment column out.
    if (fragmentStart == fragmentEnd && study.Selection->GetIntervalCount() == 1) {
        const TSelInterval& selected = *study.Selection->GetInterval(0);
        fragmentStart = selected.Start;
        fragmentEnd = selected.End;
    }
    const TTimeBase timeBase = study.TimeBase();
    if (fragmentStart != fragmentEnd) {
        TDateTime start = SampleToDateTime(timeBase, fragmentStart);
        TDateTime end = SampleToDateTime(timeBase, fragmentEnd);
        // The fragment may have been marked from right to left; the title and the later sample
        // range both need the earlier time first.
        if (start > end)
            std::swap(start, end);
        periods.push_back({ QStringLiteral("Выделенный участок\n(") + LongTime(start) + QStringLiteral(" - ")
                + LongTime(end) + QStringLiteral(")"),
            start, end });
    }
    // These two values are passed on unchanged because ComputePeriodResults knows the whole study
    // by exact equality with them.
    periods.push_back({ QStringLiteral("Все исследование"), study.StartTime, study.GetEndTime() });
    if (study.SleepStart != study.SleepEnd) {
        // The sleep times go in as stored, from waking to falling asleep, so that the exact
        // comparison in ComputePeriodResults finds the day period.
        periods.push_back({ QStringLiteral("День (") + ShortTime(study.SleepEnd) + QStringLiteral(" - ")
                + ShortTime(study.SleepStart) + QStringLiteral(")"),
            study.SleepEnd, study.SleepStart });
        periods.push_back({ QStringLiteral("Ночь (") + ShortTime(study.SleepStart) + QStringLiteral(" - ")
                + ShortTime(study.SleepEnd) + QStringLiteral(")"),
            TimeOfDay(study.SleepStart), TimeOfDay(study.SleepEnd) });
    }
    // Only the times of day are kept, so an interval marked on one date, say 45000.25 to 45000.5,
    // is measured as 06:00 to 12:00 on every day of the recording. The title still shows the
    // interval's own begin and end.
    for (const TInterval& interval : study.Journal->Intervals)
        periods.push_back({ QStringLiteral("Дополнительный интервал|") + LongTime(interval.Begin)
                + QStringLiteral(" - ") + LongTime(interval.End),
            TimeOfDay(interval.Begin), TimeOfDay(interval.End) });
    return periods;
}

// The study, profile and settings are held by reference and must outlive the model; the set of
// library functions is the model's own.
TCompareModel::TCompareModel(
    TResearch& study, const TDefaults& defaults, const TAppSettings& settings, TAnalysisLibraries libraries)
    : m_study(study)
    , m_defaults(defaults)
    , m_settings(settings)
    , m_libraries(std::move(libraries))
{
}

void TCompareModel::OnRhythmEvent(TRhythmEvent* event)
{
    // Outside the library run in LoadStudyResults the slot is null and the event is dropped, so it
    // cannot land in another study's lists.
    if (RhythmTarget == nullptr || event == nullptr)
        return;
    if (event->Kind == RhythmEventViolate)
        RhythmTarget->Violates.AddAnalysisViolate(event->Record, true);
    else if (event->Kind == RhythmEventBaseRhythm)
        RhythmTarget->Violates.AddBaseRhythm(event->Record);
}

void TCompareModel::LoadStudyResults(const std::string& path, TCompareResults& record)
{
    // Declared in the order that frees them as the study object before the results and signal.
    TEcgSource signal;
    TRecognize results(&signal, m_defaults, m_settings, nullptr);
    // The compared study is measured as the open one is, with the same ST and QT libraries.
    results.StLibrary = m_study.Results->StLibrary;
    results.QtLibrary = m_study.Results->QtLibrary;
    TRshDummy dummy(m_defaults, m_settings);

    // The dummy's own blood-pressure part is linked to the dummy's time base and the current
    // profile, so the compared pressures are judged as the open study's are.
    dummy.LoadBp(path, *dummy.Pressure);
    // The error is looked at after each of the two loads, so a study whose pressures cannot be
    // read can still supply its ECG half, and the other way round.
    if (dummy.LastError == 0) {
        const TBpAnalysis& pressure = *dummy.Pressure;
        record.HasBp = pressure.CountValid() > 0;
        FillPressureValues(pressure, 2, pressure.WindowBegin(), pressure.WindowEnd(), record);
    }

    dummy.LoadEcg(path, results, signal);
    // Loading measured the compared study's ST with its own thresholds; the library is the open
    // study's again from here on.
    m_study.Results->InitStLibrary();
    if (dummy.LastError == 0) {
        // Declared beside params so that it is still alive during both library calls below, which
        // receive params by address.
        std::vector<const TRhythmSegment*> corrections;
        const TRhythmParams params = MakeRhythmParams(results, dummy.PacingType, m_defaults, corrections);
        results.ClearViolates(m_libraries.RhythmModuleVersion ? m_libraries.RhythmModuleVersion() : RhythmVersion);
        // Must be set before the library is initialised, since the callback passed there stores
        // through it. It goes back to null after the run because results is a local object and the
        // pointer would otherwise dangle.
        RhythmTarget = &results;
        if (m_libraries.RhythmInitAnalysis)
            m_libraries.RhythmInitAnalysis([this](TRhythmEvent* event) { OnRhythmEvent(event); }, &params);
        if (m_libraries.RhythmRunAnalysis)
            m_libraries.RhythmRunAnalysis(results.Complexes.Items(), results.Complexes.Count(), &params);
        RhythmTarget = nullptr;
        results.FinishRhythmAnalysis(dummy.Screening != 0);

        ClearEcgValues(record);
        record.HasEcg = results.Complexes.Count() > 0;
        // The range from 0 to the largest sample number takes in the whole recording without
        // asking for its length.
        CountEvents(results.Violates, 0, std::numeric_limits<std::int32_t>::max(), record);
        const THeartRateSettings rates = results.HeartRateSettings();
        // The last sample is the length less one, so 1000 samples give 999; an empty signal gives
        // 0 instead of -1.
        const std::int32_t last = std::max<std::int32_t>(static_cast<std::int32_t>(results.SignalLength()) - 1, 0);
        record.MeanHr = MeanHeartRate(results.Complexes, 0, last, rates);
        const THrExtremes extremes = FindHrExtremes(results.Complexes, 0, last, rates);
        record.MaxHr = extremes.MaxRate;
        record.MinHr = extremes.MinRate;
    }
    // Set whatever the loads returned, so a record with both flags false still gets the date held
    // by the dummy.
    record.Date = dummy.StartTime;
    record.IsCurrent = core::EqualsNoCase(path, m_study.FileName);
}

// Adds to the event counts without clearing them, so the record must be fresh, as those made by
// Fill are. The pressure and ECG halves are tested separately, and a study may supply both.
void TCompareModel::ComputePeriodResults(TDateTime start, TDateTime end, TCompareResults& record) const
{
    const TResearch& study = m_study;
    if ((study.Kind & 0xFF) >= 16) {
        // Kind 4, the plain from..to range, stands unless the bounds equal the study's own values
        // exactly. The tests compare doubles without tolerance, so a caller must pass the stored
        // times and not recalculated ones. If several tests match, the last one wins.
        int kind = 4;
        if (start == study.StartTime && end == study.GetEndTime())
            kind = 2;
        if (start == study.SleepEnd && end == study.SleepStart)
            kind = 0;
        if (start == study.SleepStart && end == study.SleepEnd)
            kind = 1;
        const TBpAnalysis& pressure = *study.Pressure;
        const int valid = kind == 4 ? pressure.CountValidBetween(start, end) : pressure.CountValidInPeriod(kind);
        record.HasBp = valid > 0;
        FillPressureValues(pressure, kind, start, end, record);
    }
    if ((study.Kind & StudyKindEcg) != 0) {
        const TRecognize& results = *study.Results;
        const TComplexList& beats = results.Complexes;
        const THeartRateSettings rates = results.HeartRateSettings();
        const TTimeBase timeBase = study.TimeBase();
        std::int32_t complexes = 0;
        const auto countRange = [&](std::int32_t from, std::int32_t to) {
            // The clamp keeps a range without beats, or one whose end precedes its start, from
            // taking beats off the total gathered over the other windows.
            complexes += std::max(0, beats.UpperBound(to) - beats.LowerBound(from));
            CountEvents(results.Violates, from, to, record);
        };
        // A bound such as 45000.25 has a date and 0.25 has none. If either bound lacks its date,
        // the period is treated as a daily window.
        if (std::trunc(start) != 0 && std::trunc(end) != 0) {
            const std::int32_t from = DateTimeToSample(timeBase, start);
            const std::int32_t to = DateTimeToSample(timeBase, end);
            countRange(from, to);
            record.MeanHr = MeanHeartRate(beats, from, to, rates);
            const THrExtremes extremes = FindHrExtremes(beats, from, to, rates);
            record.MaxHr = extremes.MaxRate;
            record.MinHr = extremes.MinRate;
        } else {
            // The heart-rate operations take the window's end first.
            record.MeanHr = DailyWindowHeartRate(beats, timeBase, rates, end, start);
            // Both extremes start from the mean and can only move outwards. With a mean of 72 and
            // windows of 60 to 110 and 65 to 130, the result is 130 and 60.
            record.MaxHr = record.MinHr = record.MeanHr;
            std::int32_t day = 0;
            // NextDailyWindow moves day on, and the loop ends when it comes back as zero; the body
            // runs at least once, since day also starts at zero.
            do {
                std::int32_t from = -1, to = -1;
                NextDailyWindow(beats, timeBase, from, to, day, end, start);
                // In a do-while loop, continue goes to the test of day, so an absent window is
                // skipped and the later days are still visited. Resetting both bounds to -1 on
                // each pass keeps the previous window from being counted again.
                if (from < 0 || to < 0)
                    continue;
                countRange(from, to);
                const THrExtremes extremes = FindHrExtremes(beats, from, to, rates);
                if (extremes.MaxRate > record.MaxHr)
                    record.MaxHr = extremes.MaxRate;
                // A minimum of zero is ignored, as it would otherwise win over every real rate.
                if (extremes.MinRate != 0 && extremes.MinRate < record.MinHr)
                    record.MinHr = extremes.MinRate;
            } while (day != 0);
        }
        record.HasEcg = complexes > 0;
    }
    record.Date = start;
}

std::vector<std::unique_ptr<TCompareResults>> TCompareModel::Fill(
    const std::vector<std::string>& studyFiles, std::int32_t fragmentStart, std::int32_t fragmentEnd)
{
    std::vector<std::unique_ptr<TCompareResults>> records;
    // The columns keep the order of the file names. Here the reference is the record whose path
    // matches the open study's, so there may be none.
    if (!studyFiles.empty()) {
        for (const std::string& path : studyFiles) {
            auto record = std::make_unique<TCompareResults>();
            LoadStudyResults(path, *record);
            records.push_back(std::move(record));
        }
        return records;
    }
    for (const TComparePeriod& period : ComparePeriods(m_study, fragmentStart, fragmentEnd)) {
        auto record = std::make_unique<TCompareResults>(period.Title);
        ComputePeriodResults(period.Start, period.End, *record);
        records.push_back(std::move(record));
    }
    // ComparePeriods adds the whole study unconditionally, so there is a first record to mark.
    records.front()->IsCurrent = true;
    return records;
}
