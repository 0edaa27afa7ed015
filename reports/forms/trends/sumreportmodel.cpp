/*
 * Prepares the data of the combined trend report. Build narrows the kinds down to those that are
 * available and selected, lays them out in page lines, resets every series and lets TTrendFill
 * load the used ones. The accessors then serve names, captions, series and label scaling by kind
 * number, so the numbering ties together the name table, the range tests and the series array.
 */
#include "reports/forms/trends/sumreportmodel.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "render/trend/trendfill.h"
#include "render/trend/trendpicture.h"
#include "study/hrv/vrslibrary.h"
#include "study/recognize/events/eventkinds.h"
#include "study/reportitems/sumitems.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"

namespace {

// The names of the kinds: the heart rate and RR, the event kinds, then the rest from kind 20 on.
constexpr std::array<std::string_view, TrendKindCount> kSumKindNames = [] {
    std::array<std::string_view, TrendKindCount> names { "Частота сердечных сокращений", "Интервал RR" };
    for (std::size_t k = 0; k < EventKinds.size(); ++k)
        names[2 + k] = EventKinds[k].Name;
    // The size is what the first two groups leave over, so a surplus name fails to compile, while
    // a forgotten one leaves the last names empty.
    constexpr std::array<std::string_view, TrendKindCount - 2 - EventKindCount> rest {
        "Интервал NN",
        "Разность интервалов NN",
        "SDNN",
        "NN50",
        "pNN50",
        "RMSSD",
        "СВВР",
        "Смещение сегмента ST",
        "Смещение сегмента ST",
        "Смещение сегмента ST",
        "Наклон сегмента ST",
        "Наклон сегмента ST",
        "Наклон сегмента ST",
        "Длительность QRS",
        "Интервал QT",
        "Интервал RT",
        "Интервал JT",
        "Интервал QTm",
        "Интервал RTm",
        "Корригированный интервал QTc",
        "Корригированный интервал RTc",
        "Корригированный интервал JTc",
        "Корригированный интервал QTmc",
        "Корригированный интервал RTmc",
        "Дисперсия D(QT)",
        "Дисперсия D(QTc)",
        "Амплитуда зубца T",
        "Амплитуда зубца T",
        "Амплитуда зубца T",
        "Систолическое АД",
        "Среднее АД",
        "Диастолическое АД",
        "Пульсовое АД",
        "Частота пульса",
        "Двойное произведение",
    };
    for (std::size_t k = 0; k < rest.size(); ++k)
        names[2 + EventKindCount + k] = rest[k];
    return names;
}();

bool inKinds(int kind)
{
    return kind >= 0 && kind < TrendKindCount;
}

// Kinds whose caption the fill writes; the others print none beside their name.
bool hasFilledCaption(int kind)
{
    return kind == 0 || (kind >= 2 && kind <= 19) || (kind >= 22 && kind <= 26) || KindLead(kind) >= 0
        || (kind >= 49 && kind <= 54);
}

} // namespace

std::string SumReportKindName(int kind)
{
    return inKinds(kind) ? std::string(kSumKindNames[static_cast<std::size_t>(kind)]) : std::string();
}

bool EventMatchesKind(int type, int kind)
{
    // The range test comes first, so only the event kinds 2 to 19 are put to KindToEventType.
    return kind >= 2 && kind <= 19 && type == KindToEventType(kind);
}

bool HasKindEvents(const TResearch& study, int kind)
{
    // Other kinds can match no event, so the search through the study's events is skipped for
    // them.
    if (kind < 2 || kind > 19)
        return false;
    return AnyRhythmEvent(study, [kind](int type) { return EventMatchesKind(type, kind); });
}

int SumReportLabelStep(int kind)
{
    // These kinds are RR, NN, the QRS duration and the plain and corrected intervals; kind 34, QT,
    // gets 100. The NN difference, kind 21, gets 1.
    if (kind == 1 || kind == 20 || (kind >= 33 && kind <= 43))
        return 100;
    return kind == 21 ? 1 : 0;
}

TSumReportModel::TSumReportModel()
{
    // One descriptor per kind is created here and reused by each Build, so references from Series
    // stay valid until the model is destroyed, though their content changes.
    for (auto& series : m_series)
        series = std::make_unique<TTrendDesc>(false);
}

// Deleting the series needs the complete TTrendDesc, which is available here.
TSumReportModel::~TSumReportModel() = default;

// May be called again on the same model: all state from the previous study is replaced.
void TSumReportModel::Build(const TResearch& study, const TProfileV27& profile, const TSumReportItems& selection,
    bool repeatHeartRate, IVrsLibrary& vrs)
{
    const TTimeBase time = study.TimeBase();
    m_averaging = TTrendPageAveraging::Of(GetStudyLength(&time));
    m_adcShift = SignalAdcShift(study.Signal->AdcBits);
    const TTrendAvailability available = FindAvailableKinds(study);
    std::vector<int> kinds;
    for (int kind = 0; kind < TrendKindCount; ++kind)
        if (KindShown(available, selection, kind))
            kinds.push_back(kind);
    TTrendPageLines::TOptions options;
    options.RepeatHeartRate = repeatHeartRate;
    m_lines.Build(kinds, options);

    // Entries start as null, and only used kinds get a pointer, which is how the fill is told what
    // to load.
    TTrendSeriesSet series {};
    for (int kind = 0; kind < TrendKindCount; ++kind) {
        TTrendDesc& s = *m_series[static_cast<std::size_t>(kind)];
        const bool used = std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
        // An unused kind drops to zero points, so nothing of an earlier build remains in it.
        s.SetCount(used ? m_averaging.PointCount : 0);
        s.Clear();
        s.RefHigh = s.RefLow = s.RefMark = s.FixedMin = s.FixedMax = 0;
        s.Period = m_averaging.Interval;
        // Comes after the zeroing above, which would otherwise wipe any reference or limit the
        // style sets.
        ApplyTrendKindStyle(s, kind);
        if (used)
            series[static_cast<std::size_t>(kind)] = &s;
    }
    // Runs last, as the series must already have their point count, period and style.
    TTrendFill(study, profile, vrs).Fill(series, m_averaging.Interval, m_averaging.PointCount, {});
}

const TTrendDesc& TSumReportModel::Series(int kind) const
{
    // An out-of-range kind is clamped, not refused: -1 gives the heart rate series.
    return *m_series[static_cast<std::size_t>(std::clamp(kind, 0, TrendKindCount - 1))];
}

std::string TSumReportModel::Caption(int kind) const
{
    // The range is checked here because Series would clamp a bad kind and return another kind's
    // name.
    return inKinds(kind) && hasFilledCaption(kind) ? Series(kind).Name : std::string();
}

double TSumReportModel::LabelDivisor() const
{
    // Valid only after Build, which takes m_adcShift from the study's signal.
    return TrendValueScale(m_adcShift + 10);
}
