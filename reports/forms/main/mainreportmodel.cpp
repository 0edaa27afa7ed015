/*
 * Turns one study into the finished strings and band flags of the main results page, keeping no
 * state between calls. MainReportTexts settles the band flags first, then the patient texts, then
 * the blood-pressure texts if that band is on, and stops there for a study without ECG. For the
 * rest it gets event counts, paced counts and heart rates from the functions of mainresults.h and
 * words them, with columnTexts serving both arrhythmia columns. Signal, Patient and Journal are
 * dereferenced for any study, Pressure only with the blood-pressure band on, and Results only with
 * ECG.
 */
#include "reports/forms/main/mainreportmodel.h"

#include <algorithm>

#include "abpm/bpanalysis.h"
#include "abpm/bpsummary.h"
#include "core/format.h"
#include "reports/forms/main/mainresults.h"
#include "study/recordingjournal/journal.h"
#include "study/patient/patient.h"
#include "study/recognize/heartrate/heartrate.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/research/studytexts.h"
#include "study/signal/timebase.h"
#include "study/signal/ecgsource.h"

namespace {

const std::string kDash = "—";

// Zero stands for "no value" here, so a count of 0 prints as the dash; a negative value would
// print with its sign.
std::string number(std::int64_t value)
{
    return value != 0 ? std::to_string(value) : kDash;
}

std::string orDash(const std::string& text)
{
    return text.empty() ? kDash : text;
}

std::string timeText(const TTimeBase& study, std::int32_t sample, std::string_view format)
{
    return core::FormatDateTime(format, SampleToDateTime(study, sample));
}

// The total pairs two different counts: the number is events, the percentage is the beats inside
// them. A single, a couplet and a run of 17 make 3 events and 20 beats, so among 1000 beats the
// text is "3 (2%)".
TMainReportTexts::Column columnTexts(const TArrhythmiaCounts& counts, std::int64_t complexes, const TTimeBase& study)
{
    TMainReportTexts::Column column;
    column.Total
        = counts.Events != 0 ? std::to_string(counts.Events) + PercentText(counts.Complexes, complexes) : kDash;
    column.Singles = number(counts.Singles);
    column.Couplets = number(counts.Couplets);
    column.Runs = number(counts.Runs);
    column.RunComplexes = number(counts.RunComplexes);
    // A run in which no beat was found leaves LongestRun at 0, so Runs can print a number while
    // this row prints the dash. The detail line then stays empty.
    if (counts.LongestRun > 0) {
        column.LongestRun = std::to_string(counts.LongestRun) + " компл ("
            + timeText(study, counts.LongestRunMiddle, core::kLongTimeFormat) + ")";
        column.LongestRunDetail = "с ЧСС " + std::to_string(counts.LongestRunRate) + " уд/мин";
    } else {
        column.LongestRun = kDash;
    }
    column.Bigeminy = number(counts.Bigeminy);
    column.Trigeminy = number(counts.Trigeminy);
    return column;
}

} // namespace

TMainReportTexts MainReportTexts(const TResearch& study, bool disableFirstPage)
{
    TMainReportTexts t;
    const bool ecg = (study.Kind & StudyKindEcg) != 0;
    const bool bp = (study.Kind & StudyKindBp) != 0;
    // The preference switches off only the bands. The ECG texts further down depend on the study's
    // kind, so they are filled even when this flag is false.
    t.EcgBand = !disableFirstPage && ecg;
    // Any type but "none" is a paced study, "paced, type not given" (-1) too, as the conclusion's
    // summary counts it.
    t.PaceBand = t.EcgBand && study.PacingType != 0;
    t.BpBand = !disableFirstPage && bp;
    t.NoteTopLine = t.EcgBand || t.BpBand;
    t.BorderShape = t.PaceBand;

    const TEcgSource& signal = *study.Signal;
    // Auxiliary channels are not leads. The clamp keeps the count from going negative, and
    // StudyTypeText names no number for 0.
    const int leads = std::max(0, signal.Channels - signal.AuxChannels);
    // ECG takes precedence: a study with both ECG and blood pressure gets the ECG type line only.
    t.Type = ecg ? StudyTypeText(study.Kind, leads) : (bp ? "Суточное мониторирование артериального давления" : "");
    const TPatient& patient = *study.Patient;
    t.Age = number(patient.GetAge());
    t.Sex = patient.Sex == 1 ? "Муж" : (patient.Sex == 2 ? "Жен" : kDash);
    t.Height = number(patient.Height);
    t.Weight = number(patient.Weight);
    // The study's own duration: a blood-pressure study's comes from its measurements, not its
    // (empty) signal.
    t.Duration = study.GetDurationText();
    t.Department = study.Journal->Department;
    t.Palate = orDash(study.Journal->Palate);
    t.MedCard = orDash(study.Journal->MedCard);

    if (t.BpBand) {
        const TBpSummary summary = BpSummary(*study.Pressure);
        t.BpPerformed = summary.PerformedText();
        t.BpValid = summary.ValidText();
        for (std::size_t period = 0; period < 2; ++period) {
            const TBpSummary::Period& p = summary.Periods[period];
            t.BpPeriodTitle[period]
                = (period == 0 ? "Днем (" : "Ночью (") + summary.PeriodHoursText(static_cast<int>(period)) + ")";
            // The order is fixed by the BpMeans field: systolic, diastolic, mean pressure, pulse.
            // In p.Mean.Mean the first name is the mean pressure, the second its average over the
            // period.
            t.BpMeans[period] = { BpValueText(p.Systolic.Mean), BpValueText(p.Diastolic.Mean), BpValueText(p.Mean.Mean),
                BpValueText(p.Pulse.Mean) };
        }
    }
    // The code below dereferences Results, so a study without ECG must leave here; its ECG and
    // pacing texts stay empty.
    if (!ecg)
        return t;

    const TRecognize& results = *study.Results;
    const TComplexList& beats = results.Complexes;
    const TTimeBase timeBase = study.TimeBase();
    const THeartRateSettings rate = results.HeartRateSettings();
    // This total is the denominator of the arrhythmia, artefact and paced shares; artefacts are
    // not subtracted from it.
    const std::int64_t complexes = beats.Count();
    t.Complexes = std::to_string(complexes);
    std::int64_t artefacts = 0;
    for (const TComplex* beat : beats.View())
        artefacts += beat->Class == formats::ComplexClassArtefact ? 1 : 0;
    t.Artefacts = artefacts != 0 ? std::to_string(artefacts) + PercentText(artefacts, complexes) : "Нет";

    const TEventCounts events = CountEvents(results.Violates, beats, rate);
    t.Ventricular = columnTexts(events.Ventricular, complexes, timeBase);
    t.Supraventricular = columnTexts(events.Supraventricular, complexes, timeBase);
    t.Pauses = number(events.Pauses);
    // LongestPause is in samples, and the factor 4 turns it into milliseconds: 600 samples print
    // as 2400 мс.
    t.MaxPause = events.LongestPause > 0 ? std::to_string(events.LongestPause * 4) + " мс ("
            + timeText(timeBase, events.LongestPauseMiddle, core::kLongTimeFormat) + ")"
                                         : kDash;
    // True exactly when columnTexts has filled LongestRunDetail in at least one column, so the two
    // conditions must change together.
    t.ShiftRows = events.Ventricular.LongestRun >= 1 || events.Supraventricular.LongestRun >= 1;

    // Index of the last sample, the inclusive end of the rate range; the clamp makes it 0 rather
    // than -1 for an empty signal.
    const std::int32_t last = static_cast<std::int32_t>(std::max<std::int64_t>(0, signal.SampleCount - 1));
    const std::int32_t whole = MeanHeartRate(beats, 0, last, rate);
    // Equal sleep times mean that no day and night can be told apart; Circadian then stays empty
    // and only the whole-recording rate is printed.
    t.SleepSplit = study.SleepStart != study.SleepEnd;
    if (t.SleepSplit) {
        const TDayNightRates dayNight = DayNightRates(beats, timeBase, rate, study.SleepStart, study.SleepEnd);
        t.HrateTitle = "ЧСС (за сутки/днем/ночью):";
        t.Hrate = number(whole) + "/" + number(dayNight.Day) + "/" + number(dayNight.Night);
        // A missing rate shows as a dash within the triple, as in "72/80/—". The unit is added
        // once at least one of the three is a number.
        if (whole != 0 || dayNight.Day != 0 || dayNight.Night != 0)
            t.Hrate += " уд/мин";
        // The index is empty when either rate is 0, which becomes the dash here.
        t.Circadian = orDash(CircadianIndexText(dayNight.Day, dayNight.Night));
    } else {
        t.HrateTitle = "Средняя ЧСС:";
        t.Hrate = whole != 0 ? std::to_string(whole) + " уд/мин" : kDash;
    }
    const THrExtremes extremes = FindHrExtremes(beats, 0, last, rate);
    const auto extremeText = [&](std::int32_t value, std::int32_t position) -> std::string {
        if (value == 0)
            return kDash; // no beats: no rate, and no time to name
        return std::to_string(value) + " уд/мин (" + timeText(timeBase, position, core::kShortTimeFormat) + ")";
    };
    t.MaxHr = extremeText(extremes.MaxRate, extremes.MaxPosition);
    t.MinHr = extremeText(extremes.MinRate, extremes.MinPosition);

    t.PaceType = PacingTypeName(study.PacingType);
    const TPacedCounts paced = CountPaced(beats);
    // The breakdown also needs a paced beat, since the shares below are taken of paced.Total.
    t.PaceDetails = PacingGroup(study.PacingType) == 3 && paced.Total > 0;
    t.PaceCount = paced.Total != 0 ? std::to_string(paced.Total) + WholePercentText(paced.Total, complexes) : kDash;
    if (t.PaceDetails) {
        t.PaceCount += ", из них:";
        // These shares refer to the paced beats, while PaceCount refers to all beats. With 400
        // paced of 1000 beats, 100 of them atrial, the texts are "400 (40%), из них:" and "100
        // (25%)".
        const auto share
            = [&](std::int64_t n) { return n != 0 ? std::to_string(n) + WholePercentText(n, paced.Total) : kDash; };
        t.PaceAtrial = share(paced.Atrial);
        t.PaceVentricular = share(paced.Ventricular);
        t.PaceDual = share(paced.Dual);
    }
    return t;
}
