/*
 * Builds the tables of the ECG findings and joins them into one run of JSON table items.
 * HolterTables calls the builders in document order; a builder reads the recognition results,
 * fills the bridge's shared working table from '|'-separated row specifications and hands it back,
 * and TableItem writes it out before the next builder refills it. The free functions cut the
 * recording into an hour grid and format cells for the hourly rows. Day and night counts come from
 * the blood-pressure analysis, while the heart-rate table takes its day and night from the study's
 * sleep times.
 */
#include "emias/holtertables.h"

#include <algorithm>
#include <array>
#include <climits>

#include "abpm/bpanalysis.h"
#include "core/format.h"
#include "emias/exportformat.h"
#include "emias/jsoncreator.h"
#include "emias/jsontable.h"
#include "formats/complex.h"
#include "study/recognize/events/violatelists.h"
#include "study/recognize/heartrate/heartrate.h"
#include "study/recognize/heartrate/heartratedaily.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/research/studytexts.h"
#include "study/signal/timebase.h"
#include "study/signal/ecgsource.h"

namespace emias {

namespace {

constexpr std::int32_t kRhythmKinds = 14; // 0..13, the last standing for every other kind
// The groups 0 to 10 are the rhythm columns of HourlyRhythmTable in order, so a change here needs
// that header and hourlyRhythmGroup changed with it.
constexpr std::int32_t kHourlyRhythmGroups = 11;

// The group of the hourly table of a base-rhythm kind: the four sinus kinds together, kinds 4 to
// 12 each alone, every other kind in "Другой".
std::size_t hourlyRhythmGroup(std::int32_t kind)
{
    if (kind >= 0 && kind <= 3)
        return 0;
    // Kind 4 lands in group 1 and kind 12 in group 9, which leaves group 10 for negative kinds and
    // those above 12.
    if (kind >= 4 && kind <= 12)
        return static_cast<std::size_t>(kind - 3);
    return kHourlyRhythmGroups - 1;
}

// Without a blood-pressure analysis neither this nor holterTablesIsNight is true, so
// BaseRhythmTable then shows 0 for both.
bool holterTablesIsDay(const TJsonBridge& bridge, const TTimeBase& study, std::int32_t sample)
{
    return bridge.BpAnalysis != nullptr && bridge.BpAnalysis->IsDayTime(SampleToDateTime(study, sample));
}

bool holterTablesIsNight(const TJsonBridge& bridge, const TTimeBase& study, std::int32_t sample)
{
    return bridge.BpAnalysis != nullptr && bridge.BpAnalysis->IsNightTime(SampleToDateTime(study, sample));
}

// Where an extreme heart rate lies: the base rhythm there, then the time of day.
std::string extremeWhereText(const TRecognize& results, const TTimeBase& study, std::int32_t position)
{
    std::string out;
    // A negative index means that no base rhythm was found at the position; the text is then the
    // time alone.
    const std::int32_t segment = results.Violates.FindBaseRhythmIndex(position);
    if (segment >= 0)
        out = RhythmName(results.Violates.BaseRhythms[static_cast<std::size_t>(segment)].Type) + ", ";
    return out + "время " + core::TimeToStr(SampleToDateTime(study, position));
}

// Running totals of one rhythm kind, with Total and Longest in samples. Both rate arrays keep the
// order minimum, mean, maximum, so one index serves them and an episode's own rates.
struct TRhythmKindSums
{
    std::int64_t Total = 0;
    std::int32_t Episodes = 0;
    std::int32_t Day = 0;
    std::int32_t Night = 0;
    std::int64_t Longest = 0;
    std::array<std::int32_t, 3> LongestRates {}; // minimum, mean, maximum
    std::array<std::int64_t, 3> RateSums {};
};

// Add keeps All equal to Day plus Night: a beat that is not counted as day is counted as night.
struct TPacedCounts
{
    std::int32_t All = 0;
    std::int32_t Day = 0;
    std::int32_t Night = 0;

    void Add(bool day)
    {
        ++All;
        // The conditional yields the member itself, not a copy, so the increment reaches it.
        ++(day ? Day : Night);
    }
};

} // namespace

std::int32_t GridHourCount(std::int64_t length)
{
    if (length <= 0)
        return 0;
    // Rounds up: 900,001 samples give 1,800,000 / 900,000 = 2 hours, while 900,000 samples give
    // 1,799,999 / 900,000 = 1.
    return static_cast<std::int32_t>((length + kGridHourSamples - 1) / kGridHourSamples);
}

TGridHour GridHour(std::int64_t length, std::int32_t index)
{
    // Widened before the multiplication, because from index 2387 on the product no longer fits 32
    // bits.
    const std::int64_t first = std::int64_t { index } * kGridHourSamples;
    std::int64_t last = first + kGridHourSamples;
    // For 2,000,000 samples, hour 2 starts at 1,800,000 and would end at 2,700,000; it is cut to
    // 1,999,999.
    if (last >= length)
        last = length - 1;
    // With a length of 0, hour 0 becomes First 0 and Last -1, an empty range, which is why the
    // lower bound of Last is -1.
    return { static_cast<std::int32_t>(std::clamp<std::int64_t>(first, 0, INT32_MAX)),
        static_cast<std::int32_t>(std::clamp<std::int64_t>(last, -1, INT32_MAX)) };
}

std::string RateCell(std::int32_t rate)
{
    return rate != 0 ? core::IntToText(rate) : std::string(kDashCell);
}

std::string CountCell(std::int64_t count)
{
    return count != 0 ? core::IntToText(count) : std::string(kDashCell);
}

std::string GridHourCells(const TJsonBridge& bridge, TGridHour hour)
{
    // Research and Recognize are used unchecked, so the caller must have passed HasAnalysis first.
    const TTimeBase study = bridge.Research->TimeBase();
    const TComplexList& beats = bridge.Recognize->Complexes;
    const THeartRateSettings settings = bridge.Recognize->HeartRateSettings();
    const THrExtremes extremes = FindHrExtremes(beats, hour.First, hour.Last, settings);
    // Ends without a separator: HourlyRhythmTable puts a '|' before each cell it appends.
    return IntervalText(study, hour.First, hour.Last) + "|" + RateCell(extremes.MinRate) + "|"
        + RateCell(MeanHeartRate(beats, hour.First, hour.Last, settings)) + "|" + RateCell(extremes.MaxRate);
}

std::string StudyCellText(std::string_view text)
{
    std::string out = JsonEscape(text);
    // The test runs on the escaped text, so a tab or line break has already become a visible \t or
    // \n and does not count as blank. An empty text also passes the test.
    if (std::all_of(out.begin(), out.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; }))
        return {};
    // The size check keeps a lone apostrophe, which is both first and last character, from being
    // cut twice.
    if (out.size() >= 2 && out.front() == out.back() && (out.front() == '"' || out.front() == '\''))
        return out.substr(1, out.size() - 2);
    return out;
}

void ParseRowWithStudyText(TJsonTableRow& row, std::string_view spec, std::string_view text)
{
    // The parse has to come first, since it makes the cells, the last of which then takes the
    // text.
    row.Parse(spec, false);
    if (!row.Cells.empty())
        row.Cells.back().SetText(StudyCellText(text));
}

} // namespace emias

std::string TJsonCreator::HolterTables()
{
    // The empty run makes BuildDocument leave out the whole table group.
    if (!HasAnalysis())
        return {};
    std::string run;
    // Each builder refills the one working table, so each table is written before the next is
    // built; a builder that answers null writes no item.
    run += TableItem("Rhythm", 1, BaseRhythmTable());
    run += TableItem("Rhythm", 2, HourlyRhythmTable());
    // The numbers are fixed for each table, not counted, so a study without pacing has Rhythm
    // tables 1 and 2 and nothing is renumbered.
    run += TableItem("Rhythm", 3, PacingTable());
    run += TableItem("Pulse", 1, HeartRateTable());
    run += TableItem("Supraventricular", 1, HourlySupraventricularTable());
    run += TableItem("Ventricular", 1, HourlyVentricularTable());
    run += TableItem("BlockadeAndPause", 1, HourlyPauseTable());
    run += TableItem("ST", 1, StEpisodeTable());
    run += TableItem("QT", 1, QtEpisodeTable());
    run += TableItem("Variability", 1, TimeDomainHrvTable());
    run += TableItem("Variability", 2, RhythmogramVariationTable());
    run += TableItem("BadMarks", 1, PatientMarkTable());
    return run;
}

TJsonTable* TJsonCreator::BaseRhythmTable()
{
    using namespace emias;
    // The builder is public and can be called apart from HolterTables, so it checks the pointers
    // itself before using them.
    if (!HasAnalysis())
        return nullptr;
    const TRecognize& results = *Recognize;
    const TTimeBase study = Research->TimeBase();
    const THeartRateSettings settings = results.HeartRateSettings();

    std::array<TRhythmKindSums, kRhythmKinds> sums {};
    if (results.Complexes.Count() > 0) {
        for (const TViolate& segment : results.Violates.BaseRhythms) {
            // The clamped kind is the array index, so an unlisted kind is added to the shared last
            // entry instead of reaching outside the array.
            TRhythmKindSums& kind = sums[static_cast<std::size_t>(ClampRhythmKind(segment.Type))];
            // Both ends belong to the segment: Start 100 and End 349 make 250 samples.
            const std::int64_t duration = std::int64_t { segment.End } - segment.Start + 1;
            kind.Total += duration;
            ++kind.Episodes;
            // Only the two ends are tested. An episode that starts by day and ends by night counts
            // in both columns, so Day plus Night can exceed Episodes.
            if (holterTablesIsDay(*this, study, segment.Start) || holterTablesIsDay(*this, study, segment.End))
                ++kind.Day;
            if (holterTablesIsNight(*this, study, segment.Start) || holterTablesIsNight(*this, study, segment.End))
                ++kind.Night;
            const THrExtremes extremes = FindHrExtremes(results.Complexes, segment.Start, segment.End, settings);
            const std::array<std::int32_t, 3> rates { extremes.MinRate,
                MeanHeartRate(results.Complexes, segment.Start, segment.End, settings), extremes.MaxRate };
            for (std::size_t r = 0; r < rates.size(); ++r)
                kind.RateSums[r] += rates[r];
            // The strict comparison keeps the first of several equally long episodes, and the
            // rates shown are those of that same episode.
            if (duration > kind.Longest) {
                kind.Longest = duration;
                kind.LongestRates = rates;
            }
        }
    }

    // Four header rows plus one for each kind that occurs. The filling loop below skips by the
    // same condition, so its row index stays within the table.
    std::int32_t rows = 4;
    for (const TRhythmKindSums& kind : sums)
        rows += kind.Episodes > 0 ? 1 : 0;
    Table.Start(rows,
        { "Статистика базового ритма^HC13",
            "Тип ритма^R3|Продолжительность^R3|%^R3|Количество эпизодов^C3|Максимальный эпизод^C4|ЧСС по всем "
            "эпизодам, уд/мин^C3",
            "Всего^R2|Днем^R2|Ночью^R2|Длительность^R2|ЧСС по эпизоду, уд/мин^C3|Мин^R2|Средн^R2|Макс^R2",
            "Мин|Средн|Макс" });

    const double studyLength = GetStudyLength(&study);
    std::size_t next = 4;
    for (std::int32_t k = 0; k < kRhythmKinds; ++k) {
        const TRhythmKindSums& kind = sums[static_cast<std::size_t>(k)];
        if (kind.Episodes == 0)
            continue;
        // The 64-bit sample totals are brought into the 32-bit range before they are narrowed.
        const auto clampSamples
            = [](std::int64_t n) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, 0, INT32_MAX)); };
        // A plain mean over episodes, not weighted by duration, with the fraction dropped: rates
        // 60 and 71 give 131 / 2 = 65. Kinds without episodes were skipped above, so the divisor
        // is not zero.
        const auto average = [&](std::size_t r) { return static_cast<long long>(kind.RateSums[r] / kind.Episodes); };
        // Thirteen fields, one for each column of the header above; the two must change together.
        const std::string spec = core::CFormat("%s|%s| %s |%d|%d|%d|%s|%d|%d|%d|%lld|%lld|%lld",
            RhythmKindName(k).c_str(), SamplesToTimeText(clampSamples(kind.Total)).c_str(),
            PercentText(static_cast<double>(kind.Total), studyLength).c_str(), kind.Episodes, kind.Day, kind.Night,
            SamplesToTimeText(clampSamples(kind.Longest)).c_str(), kind.LongestRates[0], kind.LongestRates[1],
            kind.LongestRates[2], average(0), average(1), average(2));
        Table.Rows[next++].Parse(spec, false);
    }
    return &Table;
}

TJsonTable* TJsonCreator::HourlyRhythmTable()
{
    using namespace emias;
    if (!HasAnalysis())
        return nullptr;
    const std::int64_t length = SignalLength();
    const std::int32_t hours = GridHourCount(length);
    // Three header rows come first, so hour j goes to row j + 3.
    Table.Start(hours + 3,
        { "Почасовое распределение базового ритма^HC15", "Время^R2|ЧСС, уд/мин^C3|Тип ритма^C11",
            "Мин|Средн|Макс|Синусовый|Предсердн|Узловой|Миграция вод.ритма|Мерцание предсерд|Трепетание "
            "предсерд|Идиовентр|Регулярный|Нерегуляр|Стимулиров|Другой" });

    // One walk serves the whole loop, because it remembers where the previous hour began. The
    // hours must therefore be taken in rising order.
    TGridHourWalk walk(Recognize->Violates.BaseRhythms);
    for (std::int32_t j = 0; j < hours; ++j) {
        const TGridHour hour = GridHour(length, j);
        std::array<std::int64_t, kHourlyRhythmGroups> groups {};
        walk.Walk(hour, [&](const TViolate& segment, std::int32_t first, std::int32_t last) {
            // The walk passes only the part inside this hour, so a segment that spans several
            // hours is shared out among them.
            groups[hourlyRhythmGroup(segment.Type)] += std::int64_t { last } - first + 1;
        });
        // The final hour can be a single sample: with 900,001 samples hour 1 runs from 900,000 to
        // 900,000. The divisor is then 1 instead of 0.
        const double span = hour.Last - hour.First != 0 ? hour.Last - hour.First : 1;
        std::string spec = GridHourCells(*this, hour);
        for (const std::int64_t sum : groups)
            spec += "|" + (sum != 0 ? PercentText(static_cast<double>(sum), span) : std::string(kDashCell));
        Table.Rows[static_cast<std::size_t>(j) + 3].Parse(spec, false);
    }
    return &Table;
}

TJsonTable* TJsonCreator::PacingTable()
{
    using namespace emias;
    // A study without pacing gets no table, and TableItem turns the null into an empty run.
    if (!HasAnalysis() || Research->PacingType == 0)
        return nullptr;
    const TTimeBase study = Research->TimeBase();
    const TComplexList& beats = Recognize->Complexes;
    TPacedCounts all;
    TPacedCounts atrial;
    TPacedCounts ventricular;
    TPacedCounts dual;
    for (std::int32_t i = 0; i < beats.Count(); ++i) {
        const TComplex& beat = *beats[i];
        if (beat.Class != formats::ComplexClassPaced)
            continue;
        const bool day = holterTablesIsDay(*this, study, beat.Position);
        all.Add(day);
        // Both spikes are tested first, otherwise a dual-chamber beat would be taken as atrial. A
        // paced beat with neither spike counts only in the total, so the three parts may add up to
        // less.
        if (beat.VentricularSpike != 0 && beat.AtrialSpike != 0)
            dual.Add(day);
        else if (beat.AtrialSpike != 0)
            atrial.Add(day);
        else if (beat.VentricularSpike != 0)
            ventricular.Add(day);
    }

    const std::int32_t group = PacingGroup(Research->PacingType);
    // Groups 1 and 2 get the total row only. The row count passed to Start, 4 or 7, has to match
    // the rows filled below.
    const bool singleChamber = group == 1 || group == 2;
    Table.Start(singleChamber ? 4 : 7,
        { "Статистика по искусственному водителю ритма^HC5",
            "Зарегистрировано комплексов^R2|Количество^C3|% от общего числа\\nкомплексов^R2",
            "Все исследование|Дневные часы|Ночные часы" });
    // The percentages are taken of the recording's beats, paced or not.
    const double complexes = beats.Count();
    const auto row = [&](std::size_t index, const char* title, const TPacedCounts& counts) {
        Table.Rows[index].Parse(core::CFormat("%s|%d|%d|%d|%s", title, counts.All, counts.Day, counts.Night,
                                    PercentText(counts.All, complexes).c_str()),
            false);
    };
    row(3, "Все стимулированные комплексы", all);
    if (!singleChamber) {
        row(4, "– порожденные стимуляцией предсердий", atrial);
        row(5, "– порожденные стимуляцией желудочков", ventricular);
        row(6, "– порожденные двухкамерной стимуляцией", dual);
    }
    return &Table;
}

TJsonTable* TJsonCreator::HeartRateTable()
{
    using namespace emias;
    if (!HasAnalysis())
        return nullptr;
    const TRecognize& results = *Recognize;
    const TTimeBase study = Research->TimeBase();
    const THeartRateSettings settings = results.HeartRateSettings();
    const TComplexList& beats = results.Complexes;
    // SignalLength is already clamped to the 32-bit range, so the cast loses nothing.
    const auto length = static_cast<std::int32_t>(SignalLength());

    Table.Start(5,
        { "Частота сердечных сокращений^HC6",
            "Период|Минимальная ЧСС, уд/мин^C2|Средняя ЧСС, уд/мин|Максимальная ЧСС, уд/мин^C2" });

    const auto row = [&](std::size_t index, const char* title, std::int32_t mean, const THrExtremes& extremes) {
        TJsonTableRow& target = Table.Rows[index];
        // A mean of 0 stands for no rate in the period. The row then keeps its title and five
        // empty cells, and the extreme positions are not looked up.
        if (mean == 0) {
            target.SetCellCount(6);
            target.Cells[0].SetText(title);
            return;
        }
        target.Parse(core::CFormat("%s|   %d   |%s|%d|   %d   |%s", title, extremes.MinRate,
                         extremeWhereText(results, study, extremes.MinPosition).c_str(), mean, extremes.MaxRate,
                         extremeWhereText(results, study, extremes.MaxPosition).c_str()),
            false);
    };
    row(2, "Все исследование", MeanHeartRate(beats, 0, length, settings), FindHrExtremes(beats, 0, length, settings));
    // The daily-window queries take the window's end first: the day runs from the sleep end to the
    // sleep start, the night from the sleep start to the sleep end.
    const TDateTime sleepStart = Research->SleepStart;
    const TDateTime sleepEnd = Research->SleepEnd;
    row(3, "Дневные часы", DailyWindowHeartRate(beats, study, settings, sleepStart, sleepEnd),
        FindHrExtremesInPeriods(beats, study, settings, sleepStart, sleepEnd));
    row(4, "Ночные часы", DailyWindowHeartRate(beats, study, settings, sleepEnd, sleepStart),
        FindHrExtremesInPeriods(beats, study, settings, sleepEnd, sleepStart));
    return &Table;
}
