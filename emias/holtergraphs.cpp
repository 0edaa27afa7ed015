/*
 * Turns a study's analysis results into the trend pictures and example pictures of the ECG
 * findings, returned as one string of graph items. The emias functions check that a trend can be
 * drawn, fill its series through the shared trend fill, then set the colour, range and captions; a
 * null result means no picture. The TJsonCreator picture methods size each trend from a TTrendView
 * and paint it with that same view. HolterGraphs calls them in a fixed section order and decides
 * which item of each group carries the title.
 */
#include "emias/holtergraphs.h"

#include <algorithm>
#include <array>
#include <climits>
#include <utility>

#include <QImage>

#include "core/format.h"
#include "emias/jsoncreator.h"
#include "foundation/colortable.h"
#include "foundation/profile.h"
#include "foundation/textutils.h"
#include "render/trend/trendfill.h"
#include "render/trend/trendkinds.h"
#include "render/trend/trendview.h"
#include "study/hrv/vrslibrary.h"
#include "study/recognize/recognize.h"
#include "study/reportitems/reportitems.h"
#include "study/research/research.h"

using emias::TGraphTrend;

namespace {

// Trend-fill kinds of the export's trends.
constexpr int hgPulseKind = 0;
// First of three consecutive fill kinds, one per lead: the zero-based lead number is added, giving
// 27-29 for the shift and 30-32 for the slope.
constexpr int hgFirstStShiftKind = 27;
constexpr int hgFirstStSlopeKind = 30;
constexpr int hgTrendColorEntry = 19;

struct HgEventColor
{
    std::int32_t Code;
    int Entry;
};
// EventTrend draws nothing for a code missing from this table, so a new event trend needs a row
// here as well as a place in HolterGraphs.
constexpr std::array<HgEventColor, 19> hgEventColors { { { 256, 20 }, { 257, 20 }, { 258, 20 }, { 259, 20 },
    { 260, 20 }, { 271, 20 }, { 261, 21 }, { 262, 21 }, { 263, 21 }, { 264, 21 }, { 265, 21 }, { 272, 21 }, { 266, 25 },
    { 267, 19 }, { 268, 19 }, { 269, 19 }, { 270, 19 }, { 512, 19 }, { 513, 19 } } };

struct HgQtKind
{
    // Also the index of this kind's mean and quantum count in the totals the fill returns.
    int FillKind; // of the trend fill
    const char* Left;
    // A format with exactly one %d, which QtTrend fills with the study mean.
    const char* Right;
};
// In the export's order 1-10: plain and corrected by turns.
constexpr std::array<HgQtKind, 10> hgQtKinds { {
    { 34, "Интервал QT", "Среднее QT: %d мс" },
    { 39, "Корригированный интервал QTc", "Среднее QTc: %d мс" },
    { 35, "Интервал RT", "Среднее RT: %d мс" },
    { 40, "Корригированный интервал RTc", "Среднее RTc: %d мс" },
    { 36, "Интервал JT", "Среднее JT: %d мс" },
    { 41, "Корригированный интервал JTc", "Среднее JTc: %d мс" },
    { 37, "Интервал QTm", "Среднее QTm: %d мс" },
    { 42, "Корригированный интервал QTmc", "Среднее QTmc: %d мс" },
    { 38, "Интервал RTm", "Среднее RTm: %d мс" },
    { 43, "Корригированный интервал RTmc", "Среднее RTmc: %d мс" },
} };

QString hgText(const std::string& text)
{
    return QString::fromStdString(text);
}

// A trend of `columns` cleared values over the study's time.
std::unique_ptr<TGraphTrend> hgNewTrend(const TJsonBridge& bridge, int columns, int height)
{
    auto trend = std::make_unique<TGraphTrend>();
    trend->Height = height;
    // The caller subtracts the view's header from the picture width, so a negative count is
    // possible in principle and becomes an empty series.
    trend->Series.SetCount(std::max(columns, 0));
    trend->Series.Clear();
    const TTimeBase time = bridge.Research->TimeBase();
    trend->Series.Period = emias::GraphTrendPeriod(GetStudyLength(&time));
    return trend;
}

// One forward walk over the lists the kind reads, through the fill the trends page uses.
TTrendFillTotals hgFill(const TJsonBridge& bridge, TGraphTrend& trend, int kind, std::int32_t eventType = 0)
{
    // Period and count are read from the trend itself, so hgNewTrend must have set them first.
    TTrendFill fill(*bridge.Research, bridge.Profile().CurrentProfile, *bridge.VrsLibrary);
    TTrendSeriesSet series {};
    TTrendEventSeries byType[1] { { eventType, &trend.Series } };
    // A kind of 0 or more puts the trend into that slot of the series set and leaves this span
    // empty. A negative kind leaves the slots empty and asks for the events of eventType instead.
    // The span only points at byType, which therefore has to live until Fill returns.
    std::span<const TTrendEventSeries> types;
    if (kind >= 0)
        series[static_cast<std::size_t>(kind)] = &trend.Series;
    else
        types = byType;
    return fill.Fill(series, trend.Series.Period, trend.Series.Count(), TTrendFillOptions {}, types);
}

std::int32_t hgEventCount(const TRecognize& results, std::int32_t code)
{
    // The three lists are added up, so an event held in two of them would count twice. Only the
    // low 16 bits of the type and the code are compared.
    std::int32_t count = 0;
    for (const std::vector<TViolate>* list :
        { &results.Violates.Single, &results.Violates.Group, &results.Violates.TachyBrady })
        for (const TViolate& event : *list)
            if (static_cast<std::uint16_t>(event.Type) == static_cast<std::uint16_t>(code))
                ++count;
    return count;
}

} // namespace

namespace emias {

std::int32_t GraphTrendPeriod(std::int32_t studyLength)
{
    // A 24-hour study at 250 samples per second has 21600000 samples; over 720 columns that is
    // 30000 samples, or two minutes, per column.
    const std::int32_t period = RoundToMultiple(studyLength / GraphWidth, 250);
    // An empty or very short study would otherwise give a period of zero; 2500 samples are ten
    // seconds.
    return period > 0 ? period : 2500;
}

int EventTrendColorEntry(std::int32_t code)
{
    for (const HgEventColor& c : hgEventColors)
        if (c.Code == code)
            return c.Entry;
    // EventTrend tests for a negative entry, so this value must stay outside the valid colour
    // entries.
    return -1;
}

std::unique_ptr<TGraphTrend> PulseTrend(const TJsonBridge& bridge, int columns)
{
    if (!bridge.HasStudySignal())
        return nullptr;
    auto trend = hgNewTrend(bridge, columns, PulseTrendHeight);
    TTrendDesc& s = trend->Series;
    hgFill(bridge, *trend, hgPulseKind);
    // These fields are set after the fill so that they replace anything it wrote to them.
    s.Name.clear();
    s.Kind = 0;
    s.Color = ColorTable().Color(hgTrendColorEntry);
    s.FixedMin = s.FixedMax = 0;
    const TRecognize& results = *bridge.Research->Results;
    // The signal length is capped before the narrowing below, since a value above INT_MAX would
    // not fit the 32-bit end position.
    const std::int64_t samples = std::min<std::int64_t>(results.SignalLength(), INT_MAX);
    // The mean comes from the beats of the whole recording, not from the trend's column values, so
    // it does not depend on the picture's width.
    const std::int32_t rate
        = MeanHeartRate(results.Complexes, 0, static_cast<std::int32_t>(samples), results.HeartRateSettings());
    trend->RightCaption = hgText(core::Format("Средняя ЧСС: %d уд/мин", rate));
    return trend;
}

std::unique_ptr<TGraphTrend> EventTrend(const TJsonBridge& bridge, std::int32_t code, int columns)
{
    const int entry = EventTrendColorEntry(code);
    if (!bridge.HasStudySignal() || entry < 0)
        return nullptr;
    // Counted before the series is built: a code without events ends here, and the same number
    // goes into the right caption.
    const std::int32_t count = hgEventCount(*bridge.Research->Results, code);
    if (count == 0)
        return nullptr;
    auto trend = hgNewTrend(bridge, columns, TrendHeight);
    TTrendDesc& s = trend->Series;
    // The negative kind selects the fill by event code.
    hgFill(bridge, *trend, -1, code);
    s.Name.clear();
    s.Kind = 1;
    s.Color = ColorTable().Color(entry);
    s.RefHigh = s.RefLow = s.RefMark = 0;
    s.FixedMin = s.FixedMax = 0;
    trend->LeftCaption = hgText(ViolateName(code));
    trend->RightCaption = hgText(core::Format("Всего: %d", count));
    return trend;
}

std::unique_ptr<TGraphTrend> StTrend(const TJsonBridge& bridge, std::int32_t kind, int columns)
{
    if (!bridge.HasStudySignal() || kind < 1 || kind > 6)
        return nullptr;
    const bool shift = kind <= 3;
    // Kind 5, for example, is not a shift and gives lead 1, so it needs a study of at least two
    // leads, uses fill kind 31 and is captioned as lead 2.
    const int lead = (kind - 1) % 3;
    if (lead >= bridge.Research->EcgLeadCount())
        return nullptr;
    auto trend = hgNewTrend(bridge, columns, TrendHeight);
    TTrendDesc& s = trend->Series;
    // The fill sets the thresholds scaled to the signal's ADC bits and raised by the etalon's
    // level, the etalon's level as the zero line, and the range from the reliable quanta.
    hgFill(bridge, *trend, (shift ? hgFirstStShiftKind : hgFirstStSlopeKind) + lead);
    // Only the name, kind and colour are replaced here; the reference lines and range stay as the
    // fill left them.
    s.Name.clear();
    s.Kind = 2;
    s.Color = ColorTable().Color(hgTrendColorEntry);
    trend->LeftCaption = shift ? QStringLiteral("Смещение сегмента ST") : QStringLiteral("Наклон сегмента ST");
    trend->RightCaption = hgText(core::Format("Отведение: %d", lead + 1));
    return trend;
}

std::unique_ptr<TGraphTrend> QtTrend(const TJsonBridge& bridge, std::int32_t kind, int columns)
{
    if (!bridge.HasStudySignal() || kind < 1 || kind > 10)
        return nullptr;
    // Kinds count from 1 and the table from 0: kind 4 takes row 3, the corrected RT interval with
    // fill kind 40. The range check above keeps the index inside the table.
    const HgQtKind& k = hgQtKinds[static_cast<std::size_t>(kind - 1)];
    auto trend = hgNewTrend(bridge, columns, TrendHeight);
    TTrendDesc& s = trend->Series;
    // The fill's QT kinds have the fixed range 0-800 and, for QT and QTc only, the thresholds.
    const TTrendFillTotals totals = hgFill(bridge, *trend, k.FillKind);
    s.Name.clear();
    s.Kind = 1;
    s.Color = ColorTable().Color(hgTrendColorEntry);
    // Only the mark is reset; the high and low thresholds stay as filled.
    s.RefMark = 0;
    s.FixedMin = 0;
    s.FixedMax = 800;
    trend->LeftCaption = QString::fromUtf8(k.Left);
    const auto fillKind = static_cast<std::size_t>(k.FillKind);
    // With no quantum used there is no mean to show, so the right caption stays empty while the
    // trend is still returned.
    if (totals.QuantsUsed[fillKind] > 0)
        trend->RightCaption = hgText(core::Format(k.Right, totals.StudyMean[fillKind]));
    return trend;
}

std::string TachyBradyTitleSuffix(const TJsonBridge& bridge)
{
    if (bridge.Recognize == nullptr)
        return {};
    bool tachy = false;
    bool brady = false;
    for (const TEpisode& e : bridge.Recognize->Episodes.Items) {
        // Episodes left out of the report must not affect the title.
        if (e.Include == 0)
            continue;
        tachy = tachy || e.Type == 512;
        brady = brady || e.Type == 513;
    }
    if (tachy && brady)
        return "тахикардии и брадикардии";
    if (tachy)
        return "тахикардии";
    if (brady)
        return "брадикардии";
    return {};
}

} // namespace emias

namespace {

// Paints the trend into a new working picture of the context.
QImage* hgPaint(TJsonCreator& context, TTrendView& view, const TGraphTrend& trend)
{
    // The view keeps plain pointers to this local and to the trend's series, so both are reset
    // after painting, before the local goes out of scope.
    const TTimeBase time = context.Research->TimeBase();
    view.SetSize(emias::GraphWidth, trend.Height);
    view.Series = &trend.Series;
    view.Study = &time;
    view.SetLeftCaption(trend.LeftCaption);
    view.SetRightCaption(trend.RightCaption);
    view.Dirty = true;
    view.Paint();
    view.Series = nullptr;
    view.Study = nullptr;
    return context.KeepPicture(view.Buffer);
}

int hgColumns(const TTrendView& view)
{
    // The header's height is taken off the width: a header of 20 pixels would leave 700 columns.
    return emias::GraphWidth - view.GetHeaderHeight();
}

bool hgInRange(std::int32_t type, std::initializer_list<std::int32_t> types)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

} // namespace

QImage* TJsonCreator::PulseTrendPicture()
{
    // The view comes first because its header height decides how many columns the trend is worked
    // out for; the same view then paints it.
    TTrendView view;
    const auto trend = emias::PulseTrend(*this, hgColumns(view));
    return trend != nullptr ? hgPaint(*this, view, *trend) : nullptr;
}

QImage* TJsonCreator::EventTrendPicture(std::int32_t code)
{
    TTrendView view;
    const auto trend = emias::EventTrend(*this, code, hgColumns(view));
    return trend != nullptr ? hgPaint(*this, view, *trend) : nullptr;
}

QImage* TJsonCreator::StTrendPicture(std::int32_t kind)
{
    TTrendView view;
    const auto trend = emias::StTrend(*this, kind, hgColumns(view));
    return trend != nullptr ? hgPaint(*this, view, *trend) : nullptr;
}

QImage* TJsonCreator::QtTrendPicture(std::int32_t kind)
{
    TTrendView view;
    const auto trend = emias::QtTrend(*this, kind, hgColumns(view));
    return trend != nullptr ? hgPaint(*this, view, *trend) : nullptr;
}

std::string TJsonCreator::HolterGraphs()
{
    if (Research == nullptr || Research->Results == nullptr || Research->Signal == nullptr)
        return {};
    const TRecognize& results = *Research->Results;
    std::string out;

    // Groups of examples and event trends: their title goes with the first picture that exists.
    std::string current;
    // A missing picture adds no item and leaves the title waiting for the next one. If a whole
    // group has no pictures, the next assignment to current replaces the title, so it never
    // appears.
    const auto carried = [&](std::string_view key, QImage* picture) {
        if (picture == nullptr)
            return;
        out += GraphItem(key, current, picture);
        current.clear();
    };
    // The other groups: the title goes with the first entry, picture or not.
    const auto first = [&](std::string_view key, std::string& title, QImage* picture) {
        // A null picture is passed on too, and the title is used up even then.
        out += GraphItem(key, title, picture);
        title.clear();
    };
    const auto episodes = [&](std::string_view key, std::initializer_list<std::int32_t> types) {
        // Pictures follow the order of the episode list, not the order of the types given.
        for (const TEpisode& e : results.Episodes.Items)
            if (e.Include != 0 && hgInRange(e.Type, types))
                carried(key, EpisodePicture(e));
    };
    const auto events = [&](std::string_view key, std::initializer_list<std::int32_t> codes) {
        for (const std::int32_t code : codes)
            carried(key, EventTrendPicture(code));
    };
    // The report's examples of one kind, the title with the first.
    const auto examples = [&](std::string_view key, std::string title, const auto& items, auto picture) {
        // The title is this call's own copy, cleared after the first item; a list without items
        // adds nothing, not even the title.
        for (const auto& item : items.Items())
            first(key, title, (this->*picture)(item));
    };

    std::string title = "Частота сердечных сокращений";
    first("Pulse", title, PulseTrendPicture());

    current = "Примеры эпизодов " + emias::TachyBradyTitleSuffix(*this);
    episodes("Pulse", { 512, 513 });

    current = "Тренды наджелудочковой эктопической активности";
    events("Supraventricular", { 261, 262, 263, 264, 265, 272 });
    current = "Примеры эпизодов наджелудочковой эктопической активности";
    // The last code, 515, is asked for only as an episode: it has no row in the event colour table
    // and so no trend.
    episodes("Supraventricular", { 261, 262, 263, 264, 265, 272, 515 });

    current = "Тренды желудочковой эктопической активности";
    events("Ventricular", { 256, 257, 258, 259, 260, 271 });
    current = "Примеры эпизодов желудочковой эктопической активности";
    episodes("Ventricular", { 256, 257, 258, 259, 260, 271, 514 });

    title = "Распределение пауз (выпадений QRS)";
    first("BlockadeAndPause", title, EventTrendPicture(266));
    current = "Примеры пауз (выпадений QRS)";
    episodes("BlockadeAndPause", { 266, 516 });

    title = "Тренды динамики сегмента ST";
    // Each of the six kinds adds an entry, even when the study lacks the lead and the picture is
    // null.
    for (std::int32_t kind = 1; kind <= 6; ++kind) // the shifts of the three leads, then their slopes
        first("ST", title, StTrendPicture(kind));
    // The trends need only the analysis results, while these examples come from the report, which
    // may be absent.
    if (Report != nullptr)
        examples("ST", "Примеры динамики формы сегмента ST", Report->Quant, &TJsonCreator::StPairPicture);

    title = "Тренды характеристик интервала QT";
    // Even kinds are the corrected intervals: QTc, RTc, JTc, QTmc and RTmc.
    for (std::int32_t kind = 2; kind <= 10; kind += 2)
        first("QT", title, QtTrendPicture(kind));
    if (Report != nullptr) {
        examples("QT", "Примеры интервалов QT", Report->QtQuant, &TJsonCreator::QtQuantPicture);
        examples(FragmentsType, "Фрагменты ЭКГ", Report->Ecg, &TJsonCreator::EcgFragmentPicture);
    }
    return out;
}
