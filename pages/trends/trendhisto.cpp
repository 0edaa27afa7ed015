/*
 * Sorts the interval values of one trend kind into equal ranges and produces the texts and complex
 * lists that belong to each bar. Build must come first: it sets the lowest value, the range width
 * and the bars from which the labels, hints, captions and BarComplexes recompute a bar's limits.
 * Build works in shown units, while BarComplexes converts the limits back to stored units to
 * compare them with the series. The "…" unit from TrendUnit serves as the mark of a kind without a
 * histogram throughout.
 */
#include "pages/trends/trendhisto.h"

#include <climits>
#include <cmath>
#include <optional>

#include "formats/complex.h"
#include "gui/hinttext.h"
#include "render/trend/trendkinds.h"
#include "core/format.h"
#include "gui/qtext.h"
#include "render/trend/trendpicture.h"
#include "study/recognize/beats/complexlist.h"

namespace {

// The shown value of a stored one; nothing for a 0 that marks an interval without data.
std::optional<double> Shown(int kind, int value, double valueScale)
{
    // Kind 21 and the signal-unit kinds return before the test for 0, because for them 0 is a real
    // reading. A stored 125 of kind 21 is shown as 12.5.
    if (kind == 21)
        return value * 0.1;
    if (KindInSignalUnits(kind))
        return value / valueScale;
    if (value == 0)
        return std::nullopt;
    return static_cast<double>(value);
}

using gui::Qs;

int Rounded(double v)
{
    // Halves go up for negative values too: 2.5 becomes 3 and -2.5 becomes -2.
    return static_cast<int>(std::floor(v + 0.5));
}

} // namespace

QString TrendUnit(int kind)
{
    if (kind == 0 || kind == 53)
        return QStringLiteral("уд/мин");
    if (kind == 1 || kind == 20 || kind == 21 || kind == 22 || kind == 25 || kind == 26 || (kind >= 33 && kind <= 43))
        return QStringLiteral("мс");
    if (KindInSignalUnits(kind))
        return QStringLiteral("мВ");
    if (kind == 44 || kind == 45)
        return QStringLiteral("мс2");
    if (kind >= 49 && kind <= 52)
        return QStringLiteral("мм рт.ст");
    if (kind == 54)
        return QStringLiteral("усл.ед");
    return QStringLiteral("…");
}

bool KindHasHistogram(int kind)
{
    // The unit decides the answer, so giving a kind a unit in TrendUnit also gives it a histogram.
    return kind >= 0 && kind < TrendKindCount && TrendUnit(kind) != QStringLiteral("…");
}

void TTrendHistogram::Build(int kind, bool shown, const TTrendDesc& series, double valueScale, int ranges)
{
    // Everything is reset before the first return, so a kind that cannot be shown leaves no bars
    // or limits from the previous build. The two early exits differ in the title they leave
    // behind.
    m_kind = kind;
    m_manual = false;
    m_bars.clear();
    m_title = QStringLiteral("Нет значений");
    m_lo = m_hi = m_width = 0;
    if (kind < 0 || kind >= TrendKindCount || !shown)
        return;
    m_title = QStringLiteral("Ось X - ") + TrendUnit(kind) + QStringLiteral("     Ось Y - %");
    if (!KindHasHistogram(kind) || series.Count() < 1)
        return;
    m_manual = true;
    const int b = std::max(ranges, 1);
    m_lo = INT_MAX;
    m_hi = -INT_MAX;
    // The first pass finds the limits from shown values only; an interval without data must not
    // pull the minimum down to 0.
    for (int v : series.Values)
        if (const auto x = Shown(kind, v, valueScale)) {
            m_lo = std::min(m_lo, *x);
            m_hi = std::max(m_hi, *x);
        }
    m_width = (m_hi - m_lo) / b;
    m_bars.assign(static_cast<std::size_t>(b), 0.0);
    for (int j = 0; j < b; ++j) {
        const double from = m_lo + j * m_width;
        // Ranges are half open, so a value on a border counts in the upper one. The last range is
        // widened by 1 or the maximum would fall out: values from 600 to 1000 in 4 ranges have
        // width 100, and the last test runs from 900 to below 1001.
        const double to = m_lo + (j + 1) * m_width + (j == b - 1 ? 1 : 0);
        int hits = 0;
        for (int v : series.Values)
            if (const auto x = Shown(kind, v, valueScale); x && *x >= from && *x < to)
                ++hits;
        // The divisor includes intervals without data: if 2 of 10 heart-rate values are 0, the
        // bars add up to 80.
        m_bars[static_cast<std::size_t>(j)] = hits * 100.0 / series.Count();
    }
}

QString TTrendHistogram::BottomLabel(double t) const
{
    const double span = m_hi - m_lo;
    const int decimals = span < 2 ? 2 : span < 100 ? 1 : 0;
    // Bars sit at whole numbers, so adding 0.5 gives the middle of the range: with limits 600 and
    // 1000 and width 100, t = 1 is labelled 750.
    return Qs(core::Format("%1.*f", decimals, m_lo + (t + 0.5) * m_width));
}

QString TTrendHistogram::Hint(int bar, int currentKind) const
{
    if (bar < 0 || bar >= static_cast<int>(m_bars.size()))
        return {};
    // The unit follows the kind passed in, while the numbers come from the last Build; they match
    // only if the caller passes the kind that was built.
    const std::string unit = KindHasHistogram(currentKind) ? TrendUnit(currentKind).toStdString() : std::string();
    return Qs(core::Format("|Диапазон: %1.1f %s … %1.1f %s     Процент попаданий: %1.1f%%", m_lo + bar * m_width,
        unit.c_str(), m_lo + (bar + 1) * m_width, unit.c_str(), m_bars[static_cast<std::size_t>(bar)]));
}

QString TTrendHistogram::ReviewCaption(int bar, int kind) const
{
    const double from = m_lo + bar * m_width;
    const double to = m_lo + (bar + 1) * m_width;
    const int f = Rounded(from);
    const int t = Rounded(to);
    // The title is looked up before the kind is tested, so the index is clamped to stay inside the
    // table even for a kind that ends with an empty caption.
    const std::string header
        = ShortHint(TrendColumnTitles()[static_cast<std::size_t>(std::clamp(kind, 0, 54))]).toStdString();
    const char* h = header.c_str();
    if (kind == 0)
        return Qs(core::Format("Комплексы на участках ЭКГ с ЧСС от %1.1f до %1.1f уд/мин", from, to));
    if (kind == 1)
        return Qs(core::Format("Комплексы с интервалом RR от %d до %d мс", f, t));
    if (kind == 20)
        return Qs(core::Format("Комплексы с интервалом NN от %d до %d мс", f, t));
    if (kind == 21)
        return Qs(core::Format("Комплексы с разностью интервалов NN от %1.1f до %1.1f мс", from, to));
    if (kind == 22 || kind == 25 || kind == 26)
        return Qs(core::Format("Комплексы на участках ЭКГ с показателем %s от %d до %d мс", h, f, t));
    if (kind >= 27 && kind <= 29)
        return Qs(core::Format("Комплексы со смещением ST в отведении %d от %1.2f до %1.2f mB", kind - 26, from, to));
    if (kind >= 30 && kind <= 32)
        return Qs(core::Format("Комплексы с наклоном ST в отведении %d от %1.2f до %1.2f mB", kind - 29, from, to));
    if (kind == 33)
        return Qs(core::Format("Комплексы с длительностью QRS от %d до %d мс", f, t));
    if (kind >= 34 && kind <= 43)
        return Qs(core::Format("Комплексы с интервалом %s от %d до %d мс", h, f, t));
    if (kind == 44 || kind == 45)
        return Qs(core::Format("Комплексы на участках ЭКГ с дисперсией %s от %d до %d мс2", h, f, t));
    if (kind >= 46 && kind <= 48)
        return Qs(core::Format("Комплексы с амплитудой T в отведении %d от %1.2f до %1.2f mB", kind - 45, from, to));
    const char* bp[6] = { "систолическим АД", "средним динамическим АД", "диастолическим АД", "пульсовым АД",
        "частотой пульса", "двойным произведением АД" };
    if (kind >= 49 && kind <= 54) {
        const char* unit = kind == 53 ? "уд/мин" : kind == 54 ? "усл.ед" : "мм рт.ст";
        // Russian grammar needs "со" before "средним"; the other names take "с".
        const char* prep = kind == 50 ? "со" : "с";
        return Qs(core::Format("Комплексы на участках ЭКГ %s %s от %d до %d %s", prep, bp[kind - 49], f, t, unit));
    }
    return {};
}

std::vector<std::int32_t> TTrendHistogram::BarComplexes(
    int bar, int kind, const TTrendDesc& series, double valueScale, const TComplexList& complexes) const
{
    std::vector<std::int32_t> out;
    if (bar < 0 || bar >= static_cast<int>(m_bars.size()))
        return out;
    // The limits are rebuilt as in Build and then turned into stored units: for kind 21 a range
    // from 12.5 to 20 becomes 125 to 200. The kind and scale must be those given to Build.
    double from = m_lo + bar * m_width;
    double to = m_lo + (bar + 1) * m_width;
    if (KindInSignalUnits(kind)) {
        from *= valueScale;
        to *= valueScale;
    } else if (kind == 21) {
        from *= 10;
        to *= 10;
    }
    // Lets the last bar keep its maximum even if the conversion to stored units rounds slightly
    // below it.
    if (bar == static_cast<int>(m_bars.size()) - 1)
        to += 1;
    const std::int64_t period = series.Period;
    // This index only moves forward across all intervals, so the list is walked once. That relies
    // on the complexes being in ascending order of Position.
    std::int32_t c = 0;
    for (int i = 0; i < series.Count() && period > 0; ++i) {
        const std::int64_t start = i * period;
        const std::int64_t end = start + period;
        // Also passes over the complexes of earlier intervals that were skipped because their
        // value lay outside the bar.
        while (c < complexes.Count() && complexes[c]->Position < start)
            ++c;
        const double v = series.Values[static_cast<std::size_t>(i)];
        if (v < from || v > to)
            continue;
        for (; c < complexes.Count() && complexes[c]->Position < end; ++c)
            out.push_back(complexes[c]->Position);
    }
    return out;
}
