#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "reports/mechanics/trendpages.h"

class TResearch;
class TTrendDesc;
struct TProfileV27;
class IVrsLibrary;

// What the ST and QT trend reports print for one study, built at print time: the averaging, the
// trends the form lists, the lines that print (seven to a page) and, per trend of the form's own
// numbering, its series filled by TTrendFill, its captions and its value labels.
class TAnalysisTrendModel
{
public:
    TAnalysisTrendModel();
    ~TAnalysisTrendModel();
    TAnalysisTrendModel(const TAnalysisTrendModel&) = delete;
    TAnalysisTrendModel& operator=(const TAnalysisTrendModel&) = delete;

    const TTrendPageAveraging& Averaging() const { return m_averaging; }
    // The trends the form lists, in order, before those that print nothing are left out.
    const std::vector<int>& Listed() const { return m_listed; }
    // The lines that print.
    TTrendPageLines& Lines() { return m_lines; }
    const TTrendPageLines& Lines() const { return m_lines; }

    // Of a trend of the form (an empty series and texts outside its numbering).
    const TTrendDesc& Series(int trend) const;
    const std::string& LeftCaption(int trend) const;
    const std::string& RightCaption(int trend) const;
    // Whether the trend has anything to print (the ST form leaves out a trend without data).
    bool Prints(int trend) const;
    int LabelStep(int trend) const; // TTrendPrint::LabelStep
    double LabelDivisor() const { return m_labelDivisor; } // TTrendPrint::LabelDivisor

protected:
    struct TTrend
    {
        std::unique_ptr<TTrendDesc> Series;
        int FillKind = -1; // TTrendFill's kind; -1 not filled
        std::string Left;
        std::string Right;
        bool Prints = false;
        int LabelStep = 0;
    };

    // Takes the study's averaging, sizes and styles the series of the `listed` trends (form
    // numbers 0 .. trendCount - 1, trend t filled as TTrendFill's kind fillKinds[t]) and fills them
    // in one pass, keeping what each used.
    void Fill(const TResearch& study, const TProfileV27& profile, IVrsLibrary& vrs, int trendCount,
        const std::vector<int>& listed, const std::vector<int>& fillKinds);
    TTrend& At(int trend) { return m_trends[static_cast<std::size_t>(trend)]; }
    int QuantsUsed(int trend) const;
    int StudyMean(int trend) const;
    int MeanHeartRate() const { return m_meanHeartRate; }
    void SetLines(const TTrendPageLines::TOptions& options);

    double m_labelDivisor = 100.0;
    std::vector<int> m_listed;

private:
    TTrendPageAveraging m_averaging;
    TTrendPageLines m_lines;
    std::vector<TTrend> m_trends;
    std::vector<int> m_quantsUsed;
    std::vector<int> m_studyMean;
    int m_meanHeartRate = 0;
};

// The ST trend report's trends: 0 the heart rate, 1-3 the ST shift and 4-6 the ST slope of leads
// 1-3, listed by the study's lead count; a trend prints only when its series used a quantum (the
// heart rate: when the mean heart rate is above 0).
class TStReportModel : public TAnalysisTrendModel
{
public:
    static constexpr int TrendCount = 7;
    // Caption 0 | caption 1 of an ST trend, split at the bar.
    static const std::array<const char*, TrendCount> StTrendNames;

    void Build(const TResearch& study, const TProfileV27& profile, IVrsLibrary& vrs);
    // TTrendFill's kind of a trend of this form: 0, 27-29 the shifts, 30-32 the slopes.
    static int FillKind(int trend);
};

// The QT trend report's trends: 0 the heart rate, then 1 QT, 2 QTc, 3 RT, 4 RTc, 5 JT, 6 JTc, 7
// QTm, 8 QTmc, 9 RTm, 10 RTmc; every listed trend prints, with or without quanta.
class TQtTrendReportModel : public TAnalysisTrendModel
{
public:
    static constexpr int TrendCount = 11;
    static const std::array<const char*, TrendCount> QtTrendNames;

    // `qtTrendKind` is the report option QtTrendKind (0 every trend, 1 the corrected ones, 2 the
    // plain ones); `repeatHeartRate` the preference "RepHrtTrend".
    void Build(
        const TResearch& study, const TProfileV27& profile, IVrsLibrary& vrs, int qtTrendKind, bool repeatHeartRate);
    // TTrendFill's kind of a trend of this form: 0, 34-38 the plain and 39-43 the corrected ones.
    static int FillKind(int trend);
};
