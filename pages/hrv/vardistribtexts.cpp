// The texts of the distribution sub-pages: titles, axis labels, the boxes on the charts and the
// hints. The numbers behind them come from the builds in vardistrib.cpp.

#include <algorithm>
#include <cmath>

#include "core/format.h"
#include "foundation/profile.h"
#include "render/graph/histobins.h"
#include "pages/hrv/vardistrib.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"

namespace {

// The share of a pNN line: whole per cent, "<1%" for a count that is not 0 but below 1 %.
std::string PnnShareText(std::int32_t count, std::int32_t total)
{
    // The product is taken in 64 bits so that a large count cannot overflow, and the division
    // drops the fraction: 7 of 300 gives "2%", while 2 of 300 gives 0 and so "<1%". A total of 0
    // or less is never divided by.
    const std::int64_t percent = total > 0 ? static_cast<std::int64_t>(count) * 100 / total : 0;
    return percent > 0 || count < 1 ? core::IntToText(percent) + "%" : "<1%";
}

// A zero divisor gives 0, so that the indices in BaevskyText print 0.0 instead of an infinity when
// the lowest and highest intervals are equal.
double DistribRatio(double value, double divisor)
{
    return divisor != 0 ? value / divisor : 0.0;
}

} // namespace

const char* TVarDistributions::intervalName(TDistribKind kind) const
{
    // The name comes from the flag stored with the histogram, not from the model's current OnlyNN,
    // so the texts keep to the choice the titles were made with.
    return Histogram(kind).OnlyNN ? "NN" : "RR";
}

void TVarDistributions::finishTitles(TDistribKind kind)
{
    TDistribHistogram& histogram = m_histogram[kind == TDistribKind::RR ? 0 : 1];
    // The flag has to be stored before intervalName is called, since that reads it back from the
    // histogram.
    histogram.OnlyNN = OnlyNN;
    const std::string name = intervalName(kind);
    if (kind == TDistribKind::RR) {
        histogram.Title = "Гистограмма распределения " + name;
        histogram.AxisCaption = "Ось X - " + name + "     Ось Y - %";
    } else {
        histogram.Title = "Дифференциальное распределение " + name;
        histogram.AxisCaption = "Ось X - d" + name + "     Ось Y - %";
    }
}

double TVarDistributions::LeftAxisMaximum(const std::vector<double>& bars, bool marksShown)
{
    // The empty test also guards the dereference below. Without marks, a tallest bar of 25 % gives
    // an axis maximum of 26.
    if (marksShown || bars.empty())
        return 0;
    return *std::max_element(bars.begin(), bars.end()) * 1.04;
}

std::string TVarDistributions::AxisLabel(TDistribKind kind, const std::string& text) const
{
    const TDistribHistogram& histogram = Histogram(kind);
    if (histogram.Bars.empty())
        return text;
    double index = 0;
    // Text that is no number counts as bar 0, whatever the failed conversion left in the variable.
    if (!core::TryStrToFloat(text, index))
        index = 0;
    const bool differential = kind == TDistribKind::Diff;
    std::int32_t low = 0;
    HistogramBinBounds(differential ? DiffRange : RRRange, &low, differential, nullptr, index + 0.5, histogram.Bins);
    // The bounds count steps of 4 ms, so a lower bound of 200 becomes the label "800".
    return core::IntToText(static_cast<long long>(low) * 4);
}

std::vector<std::string> TVarDistributions::PnnBoxLines() const
{
    if (DiffTotal <= 0)
        return {};
    const char* name = intervalName(TDistribKind::Diff);
    // With the NN name, 12 of 240 differences print as NN50 (pNN50) with "12 (5%)".
    return {
        core::Format("%s50 (p%s50):      %d (%s)", name, name, Nn50Count, PnnShareText(Nn50Count, DiffTotal).c_str()),
        core::Format("%s100 (p%s100):  %d (%s)", name, name, Nn100Count, PnnShareText(Nn100Count, DiffTotal).c_str()),
        core::Format("%s200 (p%s200):  %d (%s)", name, name, Nn200Count, PnnShareText(Nn200Count, DiffTotal).c_str()),
    };
}

std::string TVarDistributions::BaevskyText() const
{
    if (!m_baevsky.Valid)
        return {};
    const double low = m_baevsky.MinNn;
    const double high = m_baevsky.MaxNn;
    const double mean = m_baevsky.MeanNn;
    const std::vector<double>& bars = Histogram(TDistribKind::RR).Bars;
    // Both ratios divide like units, so they need no conversion from the 4 ms steps. A low of 150,
    // a high of 250 and a mean of 190 give (200 - 190) / 190, about 0.05, and 100 / 190, about
    // 0.53.
    const double asymmetry = ((high + low) * 0.5 - mean) / mean;
    const double excess = (high - low) / mean;
    const double spread = (high - low) * 4 * 0.001; // ΔX, s
    // The mean serves as the mode here. With the same numbers the spread is 0.4 s and the mode
    // 0.76 s; a tallest bar of 40 % then gives 100.0, 3.3, 52.6 and 65.8 for the four indices, in
    // the order they are printed.
    const double mode = mean * 4 * 0.001; // Mo, s
    const double amplitude = bars.empty() ? 0.0 : *std::max_element(bars.begin(), bars.end()); // AMo, %
    return core::Format("Ассиметрия: ~%1.2f\nЭксцесс: ~%1.2f\nИндексы Баевского:\n    - ИВР: ~%1.1f\n"
                        "    - ВПР: ~%1.1f\n    - ПАПР: ~%1.1f\n    - ИН: ~%1.1f\n",
        asymmetry, excess, DistribRatio(amplitude, spread), DistribRatio(1, mode * spread),
        DistribRatio(amplitude, mode), DistribRatio(amplitude, 2 * spread * mode));
}

std::string TVarDistributions::SctText() const
{
    // Both the percentiles and the RR range have to be valid, because the text mixes the two.
    if (!m_sct.Valid || !IsRangeValid(RRRange))
        return {};
    const std::int32_t* p = m_sct.Percentile;
    return core::Format("RR min, мс: ~%d\nRR max, мс: ~%d\nSCTPL, мс: ~%d\nSCT10, мс: ~%d\nSCT25, мс: ~%d\n"
                        "SCT50, мс: ~%d\nSCT75, мс: ~%d\nSCT90, мс: ~%d",
        RRRange.Min * 4, RRRange.Max * 4, (RRRange.Max - RRRange.Min) * 4, p[0] * 4, p[1] * 4, p[2] * 4, p[3] * 4,
        p[4] * 4);
}

std::string TVarDistributions::BarHint(TDistribKind kind, int bar) const
{
    const TDistribHistogram& histogram = Histogram(kind);
    // std::ssize is signed, so a bar of -1 is compared as -1 and not as a huge unsigned number.
    if (bar < 0 || bar >= std::ssize(histogram.Bars))
        return {};
    const bool differential = kind == TDistribKind::Diff;
    const TIntRange& range = differential ? DiffRange : RRRange;
    std::int32_t low = 0;
    std::int32_t high = 0;
    HistogramBinBounds(range, &low, differential, &high, bar, histogram.Bins);
    // A bin that ends past the range is shown only up to the range's maximum.
    high = std::min(high, range.Max);
    const char* name = intervalName(kind);
    // The bar was checked against Bars alone, so Counts must hold an entry for each bar.
    const std::int32_t count = histogram.Counts[static_cast<std::size_t>(bar)];
    std::string hint
        = core::Format(differential ? "|Диапазон d%s: %d мс %s %d мс     " : "|Диапазон %s: %d мс %s %d мс     ", name,
            low * 4, "…", high * 4);
    hint += core::Format("Процент попаданий: %1.2f%%     ", histogram.Bars[static_cast<std::size_t>(bar)]);
    if (count > 0)
        hint += core::Format("Интервалов %s: %d     ", name, count);
    return hint;
}

std::string TVarDistributions::ReviewCaption(TDistribKind kind, int bar) const
{
    const TDistribHistogram& histogram = Histogram(kind);
    if (bar < 0 || bar >= std::ssize(histogram.Bars))
        return {};
    const bool differential = kind == TDistribKind::Diff;
    std::int32_t low = 0;
    std::int32_t high = 0;
    HistogramBinBounds(differential ? DiffRange : RRRange, &low, differential, &high, bar, histogram.Bins);
    if (differential)
        return core::Format(
            "Комплексы с показателем %s от %d до %d мс", histogram.OnlyNN ? "dNN" : "dRR", low * 4, high * 4);
    return core::Format("Комплексы с интервалом %s от %d до %d мс", intervalName(kind), low * 4, high * 4);
}

std::string TVarDistributions::CloudHint(const TCloudHit& hit) const
{
    // Away from the points the hint gives the coordinates under the pointer; on a point it gives
    // the point's own, with its time. Both are printed as they come, without the factor of 4.
    if (!hit.Hit)
        return core::Format("|Значение по оси X: %d мс     Значение по оси Y: %d мс", hit.X, hit.Y);
    const TDateTime at = SampleToDateTime(m_study.TimeBase(), hit.Position);
    return core::TimeToStr(at)
        + core::Format("|Значение по оси X: %d мс     Значение по оси Y: %d мс", hit.PointX, hit.PointY)
        + "     Позиция: " + core::FormatDateTime("ddddd tt", at);
}

std::string TVarDistributions::ShortSegBarHint(const TProfileV27& profile, int bar, double value, bool percent)
{
    // N ranges are parted by N - 1 bounds, so fewer than two ranges have nothing to show, and the
    // limit of 16 keeps the highest bound index at 14. With four ranges and bounds 150, 200 and
    // 250, bar 0 lies below 600 ms, bar 1 between 600 and 800 ms, and bar 3 above 1000 ms.
    const int ranges = std::clamp(profile.NnRangeCount, 0, 16);
    if (bar < 0 || bar >= ranges || ranges < 2)
        return {};
    const auto bound = [&](int i) {
        return core::IntToText(static_cast<long long>(profile.NnBounds[static_cast<std::size_t>(i)]) * 4);
    };
    std::string range;
    if (bar == 0)
        range = "ниже " + bound(0) + " мс";
    else if (bar == ranges - 1)
        range = "выше " + bound(ranges - 2) + " мс";
    else
        range = bound(bar - 1) + " мс - " + bound(bar) + " мс";
    // The value loses its fraction and is not rounded: 12.9 prints as 12.
    return "|Диапазон RR: " + range + "     "
        + core::Format("Значение: %d%s", static_cast<int>(std::trunc(value)), percent ? "%" : " мс");
}
