#pragma once

#include <cstdint>
#include <vector>

#include <QString>

class TComplexList;
class TTrendDesc;

// The unit of a kind in the histogram's axis title, hint and review caption: "уд/мин", "мс", "мВ",
// "мс2", "мм рт.ст", "усл.ед"; the placeholder "…" for the kinds without a histogram (events 2-19,
// NN50 and pNN50).
QString TrendUnit(int kind);
bool KindHasHistogram(int kind);

// The distribution of one kind's interval values over B equal ranges, each bar the percentage of
// all the series' intervals whose value falls in the range (the last range includes the maximum).
// Values are taken as shown: kind 21 in milliseconds (x 0.1), the signal-unit kinds in millivolts
// (divided by the value scale), and for every other kind a value of 0 (no data) is left out of the
// ranges while still counting in the 100 percent.
class TTrendHistogram
{
public:
    // Rebuilds for a kind; `shown` tells whether the kind is available and selected. A kind not
    // shown leaves "Нет значений"; one without a histogram only its axis title with the "…".
    void Build(int kind, bool shown, const TTrendDesc& series, double valueScale, int ranges);

    int Kind() const { return m_kind; }
    // Bars were laid out (a kind with a histogram and a series with values): the bottom axis is
    // manual from -0.5 to B - 0.5.
    bool Manual() const { return m_manual; }
    const std::vector<double>& Bars() const { return m_bars; }
    const QString& AxisTitle() const { return m_title; }
    // "Неприменимо" is drawn over the chart.
    bool NotApplicable() const { return m_title.contains(QStringLiteral("…")); }
    double Lo() const { return m_lo; }
    double Hi() const { return m_hi; }
    double Width() const { return m_width; }

    // The bottom label of bar index t: the middle of its range with 2, 1 or 0 decimals as the
    // value range is below 2, below 100 or wider.
    QString BottomLabel(double t) const;
    // The hint of bar i for the current row's kind ("|Диапазон: ... Процент попаданий: ...").
    QString Hint(int bar, int currentKind) const;
    // The caption of the review window of bar i for a kind; empty for kinds without one.
    QString ReviewCaption(int bar, int kind) const;
    // The sample positions of the complexes of every interval whose stored value lies in the
    // bar's range (brought back to stored units, the last bar up to its maximum), in list order.
    std::vector<std::int32_t> BarComplexes(
        int bar, int kind, const TTrendDesc& series, double valueScale, const TComplexList& complexes) const;

private:
    int m_kind = -1;
    bool m_manual = false;
    QString m_title = QStringLiteral("Нет значений");
    std::vector<double> m_bars;
    double m_lo = 0;
    double m_hi = 0;
    double m_width = 0;
};
