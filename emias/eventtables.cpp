/*
 * Builds the event, episode and patient-mark tables of the ECG findings. Each builder first checks
 * that there is an analysis and something to list, and returns null before touching the table
 * otherwise. It then starts the table with its row count and heading rows, and fills one row per
 * hour, episode or mark from a string of cells separated by "|". All of them fill the creator's
 * single Table and return its address, so one result must be used before the next table is built.
 * HasAnalysis has to come first, because the recognition results are dereferenced without a
 * further test.
 */
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <span>
#include <vector>

#include "abpm/bpanalysis.h"
#include "core/format.h"
#include "emias/holtertables.h"
#include "emias/jsoncreator.h"
#include "emias/jsontable.h"
#include "study/recognize/heartrate/heartrate.h"
#include "study/recognize/recognize.h"
#include "study/recordingjournal/journal.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"
#include "study/signal/ecgsource.h"

// The hourly event tables, the ST and QT episode tables and the patient-mark table of the ECG
// findings.

namespace {

using TEventTypes = std::array<std::int16_t, 6>;

// The order matters: a type's place in the array is its count column. Type 261 is counted under
// the first ectopy heading and 272 under the sixth, so the array and the column text must change
// together.
constexpr TEventTypes kSupraventricularTypes { 261, 262, 263, 264, 265, 272 };
constexpr TEventTypes kVentricularTypes { 256, 257, 258, 259, 260, 271 };
constexpr std::int16_t kEventTablePause = 266;
constexpr std::uint8_t kSignalRateConverted = 0x2; // TEcgSource::TempFlags: labels at the source rate

// Pointers into the results, not copies, so the results must outlive the array.
std::array<const std::vector<TViolate>*, 3> eventTablesLists(const TRecognize& results)
{
    return { &results.Violates.Single, &results.Violates.Group, &results.Violates.TachyBrady };
}

// Looks at the whole recording, so a table is built with all its hours as soon as one matching
// event exists in one of the three lists.
bool eventTablesAnyOf(const TRecognize& results, std::span<const std::int16_t> types)
{
    for (const std::vector<TViolate>* list : eventTablesLists(results))
        for (const TViolate& event : *list)
            if (std::find(types.begin(), types.end(), event.Type) != types.end())
                return true;
    return false;
}

// The table of a list of episodes under its title and column heads: a row from `fill` for each
// included episode, numbered from 1; null, and the table untouched, when none is included.
template <typename Episodes, typename Fill>
TJsonTable* eventTablesEpisodes(
    TJsonTable& table, const Episodes& episodes, std::string_view title, std::string_view columns, Fill fill)
{
    const auto included
        = std::count_if(episodes.begin(), episodes.end(), [](const auto& e) { return e->Included != 0; });
    if (included == 0)
        return nullptr;
    // The row count must be known before filling, hence the separate counting pass with the same
    // Included test. The 2 is for the title and the column heads. With three episodes and the
    // second excluded, Start gets 4, and rows 2 and 3 carry the numbers 1 and 2.
    table.Start(static_cast<std::int32_t>(included) + 2, { title, columns });
    std::int32_t number = 0;
    for (const auto& episode : episodes) {
        if (episode->Included == 0)
            continue;
        ++number;
        fill(table.Rows[static_cast<std::size_t>(number) + 1], *episode, number);
    }
    return &table;
}

std::string eventTablesTime(const TTimeBase& study, std::int32_t sample)
{
    return core::TimeToStr(SampleToDateTime(study, sample));
}

// The hourly counts of six event types over the three event lists; an event counts in every hour
// it touches.
TJsonTable* hourlyEctopyTable(
    TJsonBridge& bridge, const TEventTypes& types, std::string_view title, std::string_view columns)
{
    using namespace emias;
    if (!bridge.HasAnalysis() || !eventTablesAnyOf(*bridge.Recognize, types))
        return nullptr;
    const std::int64_t length = bridge.SignalLength();
    const std::int32_t hours = GridHourCount(length);
    TJsonTable& table = bridge.Table;
    // Three heading rows come first, so hour j lands in row j + 3. The title's 10 is the column
    // total: one for the time, three for the heart rate and six for the counts, matching the C3
    // and C6 of the second row.
    table.Start(hours + 3, { title, "Время^R2|ЧСС, уд/мин^C3|Количество нарушений ритма^C6", columns });

    const auto lists = eventTablesLists(*bridge.Recognize);
    // One walk per list is made before the loop, and each is then taken through the hours in
    // ascending order.
    std::vector<TGridHourWalk> walks;
    for (const std::vector<TViolate>* list : lists)
        walks.emplace_back(*list);
    for (std::int32_t j = 0; j < hours; ++j) {
        const TGridHour hour = GridHour(length, j);
        std::array<std::int64_t, 6> counts {};
        for (TGridHourWalk& walk : walks)
            walk.Walk(hour, [&](const TViolate& event, std::int32_t, std::int32_t) {
                // The lists mix event types, so those outside this table's six are passed over;
                // the offset of a match picks its counter.
                const auto found = std::find(types.begin(), types.end(), event.Type);
                if (found != types.end())
                    ++counts[static_cast<std::size_t>(found - types.begin())];
            });
        std::string spec = GridHourCells(bridge, hour);
        for (const std::int64_t count : counts)
            spec += "|" + CountCell(count);
        table.Rows[static_cast<std::size_t>(j) + 3].Parse(spec, false);
    }
    return &table;
}

} // namespace

TJsonTable* TJsonCreator::HourlySupraventricularTable()
{
    return hourlyEctopyTable(*this, kSupraventricularTypes,
        "Почасовое распределение наджелудочковой эктопической активности^HC10",
        "Мин|Средн|Макс|НЖ экстр|НЖ купл|НЖ тах|НЖ бигем|НЖ триг|НЖ квадриг");
}

TJsonTable* TJsonCreator::HourlyVentricularTable()
{
    return hourlyEctopyTable(*this, kVentricularTypes,
        "Почасовое распределение желудочковой эктопической активности^HC10",
        "Мин|Средн|Макс|Ж экстр|Ж купл|Ж тах|Ж бигем|Ж триг|Ж квадриг");
}

TJsonTable* TJsonCreator::HourlyPauseTable()
{
    using namespace emias;
    // A one-element array lets the pause type go through the same search as the six-type tables.
    const std::array<std::int16_t, 1> pause { kEventTablePause };
    if (!HasAnalysis() || !eventTablesAnyOf(*Recognize, pause))
        return nullptr;
    const TRecognize& results = *Recognize;
    const TTimeBase study = Research->TimeBase();
    const std::int64_t length = SignalLength();
    const std::int32_t hours = GridHourCount(length);
    Table.Start(hours + 3,
        { "Почасовое распределение пауз (выпадений QRS)^HC6",
            "Время^R2|ЧСС, уд/мин^C3|Количество пауз^R2|Максимальная пауза^R2", "Мин|Средн|Макс" });

    // Pauses are single events; the walk over that list meets them in position order.
    TGridHourWalk walk(results.Violates.Single);
    for (std::int32_t j = 0; j < hours; ++j) {
        const TGridHour hour = GridHour(length, j);
        std::int32_t count = 0;
        std::int64_t longest = 0;
        std::int32_t middle = 0;
        walk.Walk(hour, [&](const TViolate& event, std::int32_t first, std::int32_t last) {
            if (event.Type != kEventTablePause)
                return;
            ++count;
            // Measured from the complex before to the complex after, the RR across the pause,
            // when both are found; else the pause's own extent within the hour.
            const std::int32_t before = first > INT32_MIN ? results.FindComplexIndex(first - 1) : -1;
            // The INT32_MIN and INT32_MAX tests keep first - 1 and last + 1 from overflowing; an
            // end that cannot be stepped past counts as having no neighbouring complex.
            const std::int32_t after = last < INT32_MAX ? results.FindComplexIndex(last + 1) : -1;
            const std::int64_t pauseLength = before >= 0 && before < after
                ? std::int64_t { results.Complexes[after]->Position } - results.Complexes[before]->Position
                : std::int64_t { last } - first + 1;
            // The strict comparison keeps the earliest of equally long pauses. The time shown is
            // the middle of the event's part in this hour, not of the RR interval; the sum is
            // taken in 64 bits because two large positions could overflow 32.
            if (pauseLength > longest) {
                longest = pauseLength;
                middle = static_cast<std::int32_t>((std::int64_t { first } + last) / 2);
            }
        });
        // One sample lasts 4 ms at 250 samples a second, so complexes 600 samples apart read as
        // 2400 ms. An hour without pauses gets a dash, since longest and middle hold nothing
        // measured.
        const std::string longestCell = count > 0 ? core::Format("%lld мс, время %s",
                                            static_cast<long long>(longest * 4), eventTablesTime(study, middle).c_str())
                                                  : std::string(kDashCell);
        Table.Rows[static_cast<std::size_t>(j) + 3].Parse(
            GridHourCells(*this, hour) + "|" + CountCell(count) + "|" + longestCell, false);
    }
    return &Table;
}

TJsonTable* TJsonCreator::StEpisodeTable()
{
    using namespace emias;
    if (!HasAnalysis())
        return nullptr;
    const TTimeBase study = Research->TimeBase();
    // The units in a millivolt double with each extra ADC bit: 100 at 10 bits, 400 at 12. A
    // deviation of 200 at 12 bits is therefore printed as 0.50.
    const double unitsPerMv = 100.0 * std::ldexp(1.0, EcgSource->AdcBits - 10);
    return eventTablesEpisodes(Table, Recognize->StEpisodes, "Таблица эпизодов значимой динамики сегмента ST^HC8",
        "№|Динамика ST|Отведение|Начало эпизода|Продолжительность|Время максимума|Макс отклонение, мВ|Комментарий",
        [&](TJsonTableRow& row, const auto& episode, std::int32_t number) {
            // An unlisted type keeps its row, with a blank in place of the kind.
            const char* kind = " ";
            switch (episode.Type) {
            case 1:
                kind = "Ишемическая элевация ST";
                break;
            case 2:
                kind = "Значительная элевация ST";
                break;
            case 3:
                kind = "Ишемическая депрессия ST";
                break;
            case 4:
                kind = "Значительная депрессия ST";
                break;
            default:
                break;
            }
            // The deviation is a printf text: always a decimal point.
            const std::string spec = core::CFormat("%d|%s|%d|%s|%s|%s|%1.2f| ", number, kind, episode.Lead + 1,
                eventTablesTime(study, episode.Start).c_str(), SamplesToTimeText(episode.Length).c_str(),
                eventTablesTime(study, episode.MaxPosition).c_str(), episode.MaxDeviation / unitsPerMv);
            // The episode's comment is handed over separately instead of being formatted into the
            // cell string, whose last cell is only a blank.
            ParseRowWithStudyText(row, spec, episode.Comment);
        });
}

TJsonTable* TJsonCreator::QtEpisodeTable()
{
    using namespace emias;
    if (!HasAnalysis())
        return nullptr;
    const TTimeBase study = Research->TimeBase();
    // Fetched once for the whole table; each row's heart rate is taken at the episode's extremum,
    // the same moment as the time column before it.
    const THeartRateSettings settings = Recognize->HeartRateSettings();
    return eventTablesEpisodes(Table, Recognize->QtEpisodes, "Таблица эпизодов значимой динамики интервала QT^HC8",
        "№|Динамика QT|Начало эпизода|Продолжительность|Время экстремума|ЧСС, уд/мин|QT, мс|QTc, мс",
        [&](TJsonTableRow& row, const auto& episode, std::int32_t number) {
            const std::string spec = core::CFormat("%d|%s|%s|%s|%s|%d|%d|%d", number,
                episode.Kind != 0 ? "Удлинение интервала QTc" : "Укорочение интервала QTc",
                eventTablesTime(study, episode.Start).c_str(), SamplesToTimeText(episode.Duration).c_str(),
                eventTablesTime(study, episode.ExtremumPos).c_str(),
                SliceHeartRate(Recognize->Complexes, episode.ExtremumPos, settings), episode.QT, episode.QTc);
            row.Parse(spec, false);
        });
}

TJsonTable* TJsonCreator::PatientMarkTable()
{
    using namespace emias;
    if (!HasAnalysis() || Research->Journal == nullptr || Research->Journal->Labels.empty())
        return nullptr;
    const std::vector<TPatientLabel>& labels = Research->Journal->Labels;
    const std::int64_t length = SignalLength();
    const bool sourceRate = (EcgSource->TempFlags & kSignalRateConverted) != 0;
    // The first pass converts the positions and counts the marks that can be shown, because Start
    // needs the row count. A mark left at -1 is skipped by the second pass.
    std::vector<std::int32_t> positions(labels.size(), -1);
    std::int32_t shown = 0;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // Labels kept at the source rate must be converted before the range test, since length
        // counts samples of the signal as it is now. The test runs in 64 bits, so the later
        // narrowing only meets positions inside the signal.
        const std::int64_t p = sourceRate ? EcgSource->FromSourceRate(labels[i].Position) : labels[i].Position;
        if (p < 0 || p > length - 1)
            continue;
        positions[i] = static_cast<std::int32_t>(p);
        ++shown;
    }

    const TTimeBase study = Research->TimeBase();
    const THeartRateSettings settings = Recognize->HeartRateSettings();
    // When every mark lies outside the signal, the table consists of its two heading rows alone.
    Table.Start(shown + 2, { "Метки пациента^HC5", "  №  |Время|ЧСС, уд/мин|АД, мм рт.ст.|Примечание" });
    std::size_t next = 2;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const std::int32_t p = positions[i];
        if (p < 0)
            continue;
        const TDateTime at = SampleToDateTime(study, p);
        std::string pressure = kDashCell;
        if (BpAnalysis != nullptr) {
            // The measurement nearest to the mark's time is shown; without a pressure analysis or
            // a measurement the cell keeps its dash.
            const TBpMeasure* measure = BpAnalysis->Measure(BpAnalysis->FindNearest(at, true));
            if (measure != nullptr)
                pressure = core::Format("%d/%d", measure->Sbp, measure->Dbp);
        }
        // The number is the mark's place in the journal, not the row's: if the second of three
        // marks is out of range, the rows are numbered 1 and 3. The separate index next keeps the
        // rows themselves without a gap.
        const std::string spec = core::CFormat("%d|%s|%s|%s| ", static_cast<int>(i + 1), core::TimeToStr(at).c_str(),
            RateCell(SliceHeartRate(Recognize->Complexes, p, settings)).c_str(), pressure.c_str());
        ParseRowWithStudyText(Table.Rows[next++], spec, labels[i].Text);
    }
    return &Table;
}
