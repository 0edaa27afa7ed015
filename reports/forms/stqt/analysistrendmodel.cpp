/*
 * Turns a study into the captions, series and line order that the ST and QT trend reports print.
 * Each Build picks the trends to list and their fill kinds, has Fill compute the listed series in
 * one pass, then sets captions and Prints flags and ends with SetLines. That order matters: the
 * captions need the totals Fill stores, and SetLines reads the Prints flags. The public getters
 * take any trend number, while At, QuantsUsed and StudyMean index without a range check.
 */
#include "reports/forms/stqt/analysistrendmodel.h"

#include <algorithm>

#include "core/format.h"
#include "render/trend/trendfill.h"
#include "render/trend/trendkinds.h"
#include "render/trend/trendpicture.h"
#include "study/hrv/vrslibrary.h"
#include "study/research/research.h"

namespace {

// The ST numbering has room for the shift and slope of three leads; a fourth lead would have no
// trend number.
constexpr int kMaxAnalysisLeads = 3;

// The part of a caption before the bar (0) or after it (1).
std::string CaptionPart(const char* caption, int part)
{
    const std::string text(caption);
    const std::size_t bar = text.find('|');
    // Text without a bar counts wholly as part 0. "Смещение сегмента ST|Отведение № 1" splits in
    // two, and a trailing bar, as in the heart rate name, gives an empty part 1.
    if (bar == std::string::npos)
        return part == 0 ? text : std::string();
    return part == 0 ? text.substr(0, bar) : text.substr(bar + 1);
}

const std::string& EmptyText()
{
    // The caption getters return references, so their fallback text has to outlive the call.
    static const std::string empty;
    return empty;
}

} // namespace

TAnalysisTrendModel::TAnalysisTrendModel() = default;
TAnalysisTrendModel::~TAnalysisTrendModel() = default;

const TTrendDesc& TAnalysisTrendModel::Series(int trend) const
{
    static const TTrendDesc empty(false);
    if (trend < 0 || trend >= static_cast<int>(m_trends.size()))
        return empty;
    // The series is null for a trend inside the numbering that was not listed, such as one of a
    // lead the study lacks; it then reads as the empty series.
    const TTrendDesc* series = m_trends[static_cast<std::size_t>(trend)].Series.get();
    return series != nullptr ? *series : empty;
}

const std::string& TAnalysisTrendModel::LeftCaption(int trend) const
{
    return trend >= 0 && trend < static_cast<int>(m_trends.size()) ? m_trends[static_cast<std::size_t>(trend)].Left
                                                                   : EmptyText();
}

const std::string& TAnalysisTrendModel::RightCaption(int trend) const
{
    return trend >= 0 && trend < static_cast<int>(m_trends.size()) ? m_trends[static_cast<std::size_t>(trend)].Right
                                                                   : EmptyText();
}

bool TAnalysisTrendModel::Prints(int trend) const
{
    return trend >= 0 && trend < static_cast<int>(m_trends.size()) && m_trends[static_cast<std::size_t>(trend)].Prints;
}

int TAnalysisTrendModel::LabelStep(int trend) const
{
    return trend >= 0 && trend < static_cast<int>(m_trends.size()) ? m_trends[static_cast<std::size_t>(trend)].LabelStep
                                                                   : 0;
}

// Valid only after Fill and for 0 .. trendCount - 1; a trend that was not listed reads 0.
int TAnalysisTrendModel::QuantsUsed(int trend) const
{
    return m_quantsUsed[static_cast<std::size_t>(trend)];
}

int TAnalysisTrendModel::StudyMean(int trend) const
{
    return m_studyMean[static_cast<std::size_t>(trend)];
}

void TAnalysisTrendModel::Fill(const TResearch& study, const TProfileV27& profile, IVrsLibrary& vrs, int trendCount,
    const std::vector<int>& listed, const std::vector<int>& fillKinds)
{
    const TTimeBase time = study.TimeBase();
    m_averaging = TTrendPageAveraging::Of(GetStudyLength(&time));
    m_listed = listed;
    // Clearing before the resize matters when the model is built again: resize alone would keep
    // the old series, and the null test below would then skip refilling them. Pointers taken
    // earlier from Series end here.
    m_trends.clear();
    m_trends.resize(static_cast<std::size_t>(trendCount));
    m_quantsUsed.assign(static_cast<std::size_t>(trendCount), 0);
    m_studyMean.assign(static_cast<std::size_t>(trendCount), 0);
    m_meanHeartRate = 0;

    TTrendSeriesSet set {};
    for (const int trend : listed) {
        TTrend& t = At(trend);
        if (t.Series != nullptr)
            continue; // a trend listed twice (the repeated heart rate) is filled once
        t.FillKind = fillKinds[static_cast<std::size_t>(trend)];
        t.Series = std::make_unique<TTrendDesc>(false);
        t.Series->SetCount(m_averaging.PointCount);
        t.Series->Clear();
        t.Series->Period = m_averaging.Interval;
        ApplyTrendKindStyle(*t.Series, t.FillKind);
        // The set is indexed by fill kind and only borrows the series; m_trends owns them and is
        // not resized before the fill is done.
        set[static_cast<std::size_t>(t.FillKind)] = t.Series.get();
    }
    const TTrendFillTotals totals
        = TTrendFill(study, profile, vrs).Fill(set, m_averaging.Interval, m_averaging.PointCount, {});
    for (int trend = 0; trend < trendCount; ++trend) {
        const TTrend& t = m_trends[static_cast<std::size_t>(trend)];
        if (t.FillKind < 0)
            continue;
        // The totals come by fill kind and are stored by form number: ST trend 4, for example,
        // takes the totals of kind 30. Trends that were not listed still have kind -1 and keep
        // their zeros.
        m_quantsUsed[static_cast<std::size_t>(trend)] = totals.QuantsUsed[static_cast<std::size_t>(t.FillKind)];
        m_studyMean[static_cast<std::size_t>(trend)] = totals.StudyMean[static_cast<std::size_t>(t.FillKind)];
    }
    m_meanHeartRate = totals.MeanHeartRate;
}

void TAnalysisTrendModel::SetLines(const TTrendPageLines::TOptions& options)
{
    // Keeps the listed order, so dropping a trend moves the later ones up instead of leaving a
    // gap.
    std::vector<int> printed;
    for (const int trend : m_listed)
        if (Prints(trend))
            printed.push_back(trend);
    m_lines.Build(printed, options);
}

const std::array<const char*, TStReportModel::TrendCount> TStReportModel::StTrendNames {
    "Частота сердечных сокращений|",
    "Смещение сегмента ST|Отведение № 1",
    "Смещение сегмента ST|Отведение № 2",
    "Смещение сегмента ST|Отведение № 3",
    "Наклон сегмента ST|Отведение № 1",
    "Наклон сегмента ST|Отведение № 2",
    "Наклон сегмента ST|Отведение № 3",
};

// Trend 2 (shift, lead 2) gives 28 and trend 6 (slope, lead 3) gives 32; numbers outside the form
// give -1.
int TStReportModel::FillKind(int trend)
{
    if (trend == 0)
        return 0;
    if (trend >= 1 && trend <= 3)
        return 27 + (trend - 1);
    if (trend >= 4 && trend <= 6)
        return 30 + (trend - 4);
    return -1;
}

void TStReportModel::Build(const TResearch& study, const TProfileV27& profile, IVrsLibrary& vrs)
{
    const int leads = study.EcgLeadCount();
    std::vector<int> listed;
    std::vector<int> fillKinds(TrendCount, -1);
    for (int trend = 0; trend < TrendCount; ++trend) {
        // Zero-based lead of the trend: trend 3 gives lead 2 and trend 5 gives lead 1. The heart
        // rate counts as lead 0, so it needs a study with at least one lead. With two leads the
        // list becomes 0, 1, 2, 4, 5.
        const int lead = trend == 0 ? 0 : trend <= 3 ? trend - 1 : trend - 4;
        fillKinds[static_cast<std::size_t>(trend)] = FillKind(trend);
        if (lead < leads && lead < kMaxAnalysisLeads)
            listed.push_back(trend);
    }
    Fill(study, profile, vrs, TrendCount, listed, fillKinds);
    // The label scale follows the resolution of the study's ADC, unlike the fixed 100 of the QT
    // model.
    m_labelDivisor = TrendValueScale(study.Signal->AdcBits);
    for (const int trend : listed) {
        TTrend& t = At(trend);
        const char* name = StTrendNames[static_cast<std::size_t>(trend)];
        t.Left = CaptionPart(name, 0);
        if (trend == 0) {
            // A mean of 0 drops the heart rate line; the mean is known only because Fill has
            // already run.
            t.Prints = MeanHeartRate() > 0;
            t.Right = core::Format("Средняя ЧСС: %d уд/мин", MeanHeartRate());
        } else {
            t.Prints = QuantsUsed(trend) > 0;
            t.Right = CaptionPart(name, 1);
        }
    }
    // A trend that prints nothing changes no count: the scale follows the seventh printed trend
    // and the last printed one.
    SetLines({ false, false, 0 });
}

const std::array<const char*, TQtTrendReportModel::TrendCount> TQtTrendReportModel::QtTrendNames {
    "Частота сердечных сокращений|",
    "Интервал QT|",
    "Корригированный интервал QTc|",
    "Интервал RT|",
    "Корригированный интервал RTc|",
    "Интервал JT|",
    "Корригированный интервал JTc|",
    "Интервал QTm|",
    "Корригированный интервал QTmc|",
    "Интервал RTm|",
    "Корригированный интервал RTmc|",
};

int TQtTrendReportModel::FillKind(int trend)
{
    // The form's own order, plain and corrected by turns; TTrendFill lists the plain ones first.
    static constexpr std::array<int, TrendCount> kinds { 0, 34, 39, 35, 40, 36, 41, 37, 42, 38, 43 };
    // Odd trends run through 34-38 and even ones through 39-43, so trend 3 (RT) maps to 35 and
    // trend 4 (RTc) to 40.
    return trend >= 0 && trend < TrendCount ? kinds[static_cast<std::size_t>(trend)] : -1;
}

void TQtTrendReportModel::Build(
    const TResearch& study, const TProfileV27& profile, IVrsLibrary& vrs, int qtTrendKind, bool repeatHeartRate)
{
    static constexpr std::array<const char*, TrendCount> prefixes { "",
        "Среднее QT: ", "Среднее QTc: ", "Среднее RT: ", "Среднее RTc: ", "Среднее JT: ", "Среднее JTc: ",
        "Среднее QTm: ", "Среднее QTmc: ", "Среднее RTm: ", "Среднее RTmc: " };
    // The heart rate is listed whatever the option says.
    std::vector<int> listed { 0 };
    std::vector<int> fillKinds(TrendCount, -1);
    fillKinds[0] = 0;
    for (int trend = 1; trend < TrendCount; ++trend) {
        fillKinds[static_cast<std::size_t>(trend)] = FillKind(trend);
        // Relies on the numbering, where each corrected interval has an even number. Option 1
        // lists 0, 2, 4, 6, 8, 10 and option 2 lists 0, 1, 3, 5, 7, 9; any value other than 0, 1
        // or 2 leaves the heart rate alone.
        const bool corrected = trend % 2 == 0;
        if (qtTrendKind == 0 || (qtTrendKind == 1 && corrected) || (qtTrendKind == 2 && !corrected))
            listed.push_back(trend);
    }
    Fill(study, profile, vrs, TrendCount, listed, fillKinds);
    m_labelDivisor = 100.0;
    const bool hasBeats = study.Results->Complexes.Count() > 0;
    for (const int trend : listed) {
        TTrend& t = At(trend);
        t.Left = CaptionPart(QtTrendNames[static_cast<std::size_t>(trend)], 0);
        t.Prints = true;
        if (trend == 0) {
            // Without beats the line still prints, but with no mean beside it.
            if (hasBeats)
                t.Right = core::Format("Средняя ЧСС: %d уд/мин", MeanHeartRate());
            continue;
        }
        t.LabelStep = 100;
        // A study mean of 412 for trend 1 gives "Среднее QT: 412 мс"; with no quanta the caption
        // stays empty rather than showing a mean of 0.
        if (QuantsUsed(trend) > 0)
            t.Right = core::Format("%s%d мс", prefixes[static_cast<std::size_t>(trend)], StudyMean(trend));
    }
    // The printed list names the heart rate once; its repetition is passed on as an option of the
    // page lines.
    SetLines({ repeatHeartRate, false, 0 });
}
