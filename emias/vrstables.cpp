#include <algorithm>
#include <array>
#include <climits>
#include <span>
#include <string>
#include <vector>

#include "core/format.h"
#include "emias/exportformat.h"
#include "emias/holtertables.h"
#include "emias/jsoncreator.h"
#include "emias/jsontable.h"
#include "foundation/colortable.h"
#include "foundation/normitems.h"
#include "foundation/profile.h"
#include "study/hrv/variabilityrun.h"
#include "study/hrv/vrslibrary.h"
#include "study/patient/patient.h"
#include "study/recognize/heartrate/heartrate.h"
#include "study/recognize/heartrate/heartratedaily.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"
#include "study/signal/ecgsource.h"

// The two variability tables of the ECG findings: the time-domain indices of the whole study, the
// day and the night, and the short-segment variation of the rhythmogram per period and per hour.

namespace {

constexpr TColor kVrsWindowText = kSystemColorFlag | 8; // the system colour of window text

std::string vrsTablesMs(std::int32_t samples)
{
    return core::IntToText(static_cast<long long>(samples) * 4);
}

// The analyses of the periods: one library run per period, the daily windows of the day and the
// night added to the run of their first window that holds complexes.
class TVrsPeriodRunner
{
public:
    explicit TVrsPeriodRunner(const TJsonBridge& bridge)
        : m_bridge(bridge)
        , m_library(*bridge.VrsLibrary)
        , m_study(bridge.Research->TimeBase())
    {
    }

    // The whole study; answers its RR count. Without complexes nothing runs and the record is
    // cleared, which is what the library answers for an empty range.
    std::int32_t Whole(_vrs_responce_struct& response)
    {
        const TRecognize& results = *m_bridge.Recognize;
        const std::int32_t complexes = results.Complexes.Count();
        response = {};
        if (complexes == 0)
            return 0;
        emias::RunVrsOverInterval(m_library, results, profile(), 0, complexes, 0,
            static_cast<std::int32_t>(results.Violates.Single.size()), response, false);
        return complexes;
    }

    // The daily windows from `begin` to `end` (times of day); answers the RR count. When no
    // window holds complexes nothing runs and the record is cleared, so that what an earlier
    // analysis left in it never shows as this period's.
    std::int32_t Daily(TDateTime begin, TDateTime end, _vrs_responce_struct& response)
    {
        const TRecognize& results = *m_bridge.Recognize;
        std::int64_t rr = 0;
        std::int32_t day = 0;
        do {
            const emias::TComplexRange range = emias::ComplexRangeOfInterval(results, m_study, begin, end, day);
            if (range.ComplexCount == 0)
                continue;
            emias::RunVrsOverInterval(m_library, results, profile(), range.FirstComplex, range.ComplexCount,
                range.FirstEvent, range.EventCount, response, rr != 0);
            rr += range.ComplexCount;
        } while (day != 0);
        if (rr == 0)
            response = {};
        return static_cast<std::int32_t>(std::min<std::int64_t>(rr, INT32_MAX));
    }

    // Spans of complexes as one analysis: the first starts it, every later one continues it.
    // Answers the complexes run; with none nothing runs and the record is cleared.
    std::int32_t Spans(std::span<const TAnalysisSpan> spans, _vrs_responce_struct& response)
    {
        const TRecognize& results = *m_bridge.Recognize;
        std::int64_t rr = 0;
        response = {};
        for (const TAnalysisSpan& span : spans) {
            if (span.ComplexCount <= 0)
                continue;
            emias::RunVrsOverInterval(m_library, results, profile(), span.FirstComplex, span.ComplexCount,
                span.FirstEvent, span.EventCount, response, rr != 0);
            rr += span.ComplexCount;
        }
        return static_cast<std::int32_t>(std::min<std::int64_t>(rr, INT32_MAX));
    }

    // One hour of the grid, analysed alone; `eventCursor` is where the single-event walk goes on.
    // An hour without complexes runs nothing (no complex index could be handed over) and clears
    // the record, as the library would for a range of none. Answers the span it ran.
    TAnalysisSpan Hour(emias::TGridHour hour, std::size_t& eventCursor, _vrs_responce_struct& response)
    {
        const TRecognize& results = *m_bridge.Recognize;
        const std::int32_t complexes = results.Complexes.Count();
        const std::int32_t first = results.FindComplexSlot(hour.First);
        std::int32_t count = 0;
        if (first >= 0) {
            // An hour that runs past the last complex's slot holds every complex from its first
            // on; this holds for an hour that starts at complex 0 as well, where the difference
            // of the slots would read as no complex at all.
            const std::int32_t last = results.FindComplexSlot(hour.Last);
            count = last >= 0 ? last - first + 1 : complexes - first;
        }
        response = {};
        if (count <= 0)
            return {};
        const std::vector<TViolate>& singles = results.Violates.Single;
        std::int32_t firstEvent = 0;
        std::int32_t events = 0;
        std::size_t i = eventCursor;
        for (; i < singles.size(); ++i)
            if (singles[i].Start >= hour.First)
                break;
        if (i < singles.size()) {
            firstEvent = static_cast<std::int32_t>(i);
            events = static_cast<std::int32_t>(singles.size() - i);
            eventCursor = i;
        } else {
            eventCursor = 0;
        }
        emias::RunVrsOverInterval(m_library, results, profile(), first, count, firstEvent, events, response, false);
        TAnalysisSpan span;
        span.FirstComplex = first;
        span.ComplexCount = count;
        span.FirstEvent = firstEvent;
        span.EventCount = events;
        span.StartSample = hour.First;
        span.EndSample = hour.Last;
        return span;
    }

private:
    const TProfileV27& profile() const { return m_bridge.Profile().CurrentProfile; }

    const TJsonBridge& m_bridge;
    IVrsLibrary& m_library;
    const TTimeBase m_study;
};

// The cells of table 1's row for one period's figure, or a dash when its condition fails.
std::string vrsCell(bool condition, const std::string& text)
{
    return condition ? text : std::string(emias::kDashCell);
}

// The ranges, the СВВР and the conclusion of a table 2 row: `title` then eleven cells; the
// conclusion is a text of the profile, so it is set on its cell rather than parsed.
void variationRow(
    const TJsonBridge& bridge, TJsonTableRow& row, const std::string& title, const _vrs_responce_struct& r, bool graded)
{
    std::string spec = title;
    for (std::size_t k = 0; k < 8; ++k)
        spec += "|" + vrsCell(r.Vkrm[k] != 0, vrsTablesMs(r.Vkrm[k]));
    spec += "|" + vrsCell(r.Svvr != 0, vrsTablesMs(r.Svvr));
    spec += "| ";
    row.Parse(spec, false);
    if (!graded || row.Cells.empty())
        return;
    const TProfileV27& profile = bridge.Profile().CurrentProfile;
    std::string text;
    const TColor colour = AgeNormGradeText(profile.AgeBounds, profile.SvvrNorms,
        bridge.Patient != nullptr ? bridge.Patient->GetAge() : 0, static_cast<double>(r.Svvr), &text);
    TJsonTableCell& cell = row.Cells.back();
    cell.SetText(emias::StudyCellText(text));
    cell.Highlight = colour != 0 && colour != kVrsWindowText && !text.empty();
}

} // namespace

TJsonTable* TJsonCreator::TimeDomainHrvTable()
{
    using namespace emias;
    if (!HasAnalysis())
        return nullptr;
    TVrsPeriodRunner runner(*this);
    const TDateTime sleepStart = Research->SleepStart;
    const TDateTime sleepEnd = Research->SleepEnd;
    std::array<_vrs_responce_struct, 3> records {};
    std::array<std::int32_t, 3> rr {};
    rr[0] = runner.Whole(records[0]);
    rr[1] = runner.Daily(sleepEnd, sleepStart, records[1]);
    rr[2] = runner.Daily(sleepStart, sleepEnd, records[2]);
    for (std::size_t p = 0; p < 3; ++p) {
        ++records[p].NnCountWord;
        if (rr[p] == 0)
            records[p] = {};
        else
            WithholdScantFigures(records[p], records[p].NnCountWord);
    }

    const TTimeBase study = Research->TimeBase();
    const TComplexList& beats = Recognize->Complexes;
    const THeartRateSettings settings = Recognize->HeartRateSettings();
    const auto last = static_cast<std::int32_t>(std::clamp<std::int64_t>(EcgSource->SampleCount - 1, -1, INT32_MAX));
    // The daily-window rate takes the window's end first.
    const std::array<std::int32_t, 3> rates { MeanHeartRate(beats, 0, last, settings),
        DailyWindowHeartRate(beats, study, settings, sleepStart, sleepEnd),
        DailyWindowHeartRate(beats, study, settings, sleepEnd, sleepStart) };

    Table.Start(18,
        { "Показатели вариабельности сердечного ритма^HC4", "Показатель|Все исследование|Дневные часы|Ночные часы" });
    const auto row = [&](std::size_t index, const char* title, auto cell) {
        std::string spec = title;
        for (std::size_t p = 0; p < 3; ++p)
            spec += "|" + cell(p);
        Table.Rows[index].Parse(spec, false);
    };
    const auto ms = [&](std::int32_t _vrs_responce_struct::*field) {
        return [&records, field](std::size_t p) {
            const std::int32_t value = records[p].*field;
            return vrsCell(value > 0, vrsTablesMs(value));
        };
    };
    row(2, "Всего интервалов RR", [&](std::size_t p) { return vrsCell(rr[p] != 0, core::IntToText(rr[p])); });
    row(3, "Из них интервалов NN", [&](std::size_t p) {
        const std::int32_t nn = records[p].NnCountWord;
        return vrsCell(nn != 0, core::IntToText(nn) + " (" + PercentText(nn, rr[p]) + ")");
    });
    row(4, "SDNN, мс", [&](std::size_t p) { return vrsCell(records[p].Sdnn != 0, vrsTablesMs(records[p].Sdnn)); });
    row(5, "SDANN, мс", [&](std::size_t p) { return vrsCell(records[p].Sdann != 0, vrsTablesMs(records[p].Sdann)); });
    row(6, "SDNN индекс (iSDNN), мс",
        [&](std::size_t p) { return vrsCell(records[p].SdnnIndex != 0, vrsTablesMs(records[p].SdnnIndex)); });
    row(7, "Коэффициент вариации CV", [&](std::size_t p) {
        const _vrs_responce_struct& r = records[p];
        return vrsCell(
            r.MeanNn > 0, core::Format("%1.0f%%", (r.Sdnn * 4.0 * 100.0) / (static_cast<double>(r.MeanNn) * 4.0)));
    });
    row(8, "NN50count", [&](std::size_t p) { return vrsCell(records[p].Nn50 > 0, core::IntToText(records[p].Nn50)); });
    row(9, "pNN50", [&](std::size_t p) {
        const _vrs_responce_struct& r = records[p];
        return vrsCell(r.Nn50 > 0, r.Pnn50 > 0 ? core::IntToText(r.Pnn50) + "%" : std::string("< 1%"));
    });
    row(10, "RMSSD, мс", ms(&_vrs_responce_struct::Rmssd));
    row(11, "SDSD, мс", ms(&_vrs_responce_struct::Sdsd));
    row(12, "Триангулярный индекс", [&](std::size_t p) {
        return vrsCell(records[p].TriangularIndex > 0.0, core::Format("%1.2f", records[p].TriangularIndex));
    });
    row(13, "Средняя ЧСС, уд/мин", [&](std::size_t p) { return vrsCell(rates[p] > 0, core::IntToText(rates[p])); });
    const std::string circadian = rates[1] > 0 && rates[2] > 0
        ? core::Format("%1.2f", static_cast<double>(rates[1]) / rates[2])
        : std::string(kDashCell);
    Table.Rows[14].Parse("Циркадный индекс|" + circadian + "| | ", false);
    row(15, "Средний NN, мс", ms(&_vrs_responce_struct::MeanNn));
    row(16, "Минимальный NN, мс", ms(&_vrs_responce_struct::MinNn));
    row(17, "Максимальный NN, мс", ms(&_vrs_responce_struct::MaxNn));
    return &Table;
}

TJsonTable* TJsonCreator::RhythmogramVariationTable()
{
    using namespace emias;
    if (!HasAnalysis())
        return nullptr;
    const std::int64_t length = SignalLength();
    const std::int32_t hours = GridHourCount(length);
    Table.Start(hours + 7,
        { "Средневзвешенная вариация ритмограммы^HC11",
            "Период^R2|ВКРМ в диапазоне интервалов RR, мс^C8|СВВР, мс^R2|Заключение^R2",
            "< 572 мс|572-648 мс|648-724 мс|724-800 мс|800-872 мс|872-948 мс|948-1024 мс|> 1024 мс" });

    // A period or hour whose NN intervals are too few to stand for it shows dashes and no grade,
    // as one that ran no analysis (whose СВВР of 0 is no measurement). The hours run first: the
    // whole study is analysed over those that stand.
    TVrsPeriodRunner runner(*this);
    const auto measured = [](_vrs_responce_struct& r, std::int32_t rr) {
        return rr != 0 && !WithholdScantFigures(r, std::int64_t { r.NnCountWord } + 1);
    };
    std::vector<_vrs_responce_struct> hourly(static_cast<std::size_t>(std::max(hours, 0)));
    std::vector<TAnalysisSpan> standing;
    std::size_t eventCursor = 0;
    for (std::int32_t h = 0; h < hours; ++h) {
        _vrs_responce_struct& r = hourly[static_cast<std::size_t>(h)];
        const TAnalysisSpan span = runner.Hour(GridHour(length, h), eventCursor, r);
        if (measured(r, span.ComplexCount))
            JoinHourSpan(standing, span);
    }

    _vrs_responce_struct response {};
    const std::int32_t whole = runner.Spans(standing, response);
    const bool wholeMeasured = measured(response, whole);
    variationRow(*this, Table.Rows[3], "Все исследование", response, wholeMeasured);
    const std::int32_t day = runner.Daily(Research->SleepEnd, Research->SleepStart, response);
    const bool dayMeasured = measured(response, day);
    variationRow(*this, Table.Rows[4], "Дневные часы", response, dayMeasured);
    const std::int32_t night = runner.Daily(Research->SleepStart, Research->SleepEnd, response);
    const bool nightMeasured = measured(response, night);
    variationRow(*this, Table.Rows[5], "Ночные часы", response, nightMeasured);
    Table.Rows[6].Parse("Почасовая оценка вариации ритмограммы^C11", true);

    const TTimeBase study = Research->TimeBase();
    for (std::int32_t h = 0; h < hours; ++h) {
        const TGridHour hour = GridHour(length, h);
        const _vrs_responce_struct& r = hourly[static_cast<std::size_t>(h)];
        variationRow(*this, Table.Rows[static_cast<std::size_t>(h) + 7], IntervalText(study, hour.First, hour.Last),
            r, r.Svvr != 0);
    }
    return &Table;
}
