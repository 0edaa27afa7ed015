/*
 * Cuts a study into intervals of equal length and works out one trend point for each: a mean heart
 * rate, or the number of events of a kind. The functions in vio pick the interval and the point
 * count and hold no state. Build stores their results with the series, the totals and the rows,
 * which the captions and the grid then read, so it comes first. ClickTarget goes the other way,
 * from a clicked sample to an event in the study's lists.
 */
#include "pages/violations/viotrends.h"

#include <algorithm>

#include "formats/complex.h"
#include "formats/violate.h"
#include "foundation/textutils.h"
#include "core/format.h"
#include "study/recognize/heartrate/heartrate.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"

namespace vio {

namespace {

constexpr std::int32_t kSecond = 250;
constexpr std::int32_t kLeastStep = 2500;

// Samples per point when `parts` points show the whole study: whole seconds, rounded up so that
// every sample of the study lies in some point (rounded to the nearest second, the last minutes of
// a day fell out of the last column and their events out of the counts). A study too short for a
// second per point takes the least step.
std::int32_t roundedStep(std::int64_t studyLength, int parts)
{
    // Serves only to tell whether a point reaches a second; parts of 0 or less give 0 here, which
    // returns before the division below.
    const std::int64_t per = parts > 0 ? studyLength / parts : 0;
    if (RoundToMultiple(static_cast<int>(std::min<std::int64_t>(per, INT32_MAX)), kSecond) <= 0)
        return kLeastStep;
    // Division rounded up. A day of 21,600,000 samples over 1000 points is 86.4 s each, so 87 s
    // and a step of 21750; 86 s would leave the last 100,000 samples outside.
    const std::int64_t seconds = (studyLength + std::int64_t { parts } * kSecond - 1) / (std::int64_t { parts } * kSecond);
    return static_cast<std::int32_t>(std::min<std::int64_t>(seconds * kSecond, INT32_MAX / kSecond * kSecond));
}

} // namespace

int TrendPlotWidth(int columnWidth, int headerHeight)
{
    return std::max(columnWidth - headerHeight - 6, 1);
}

std::int32_t TrendStep(int meanIndex, int customSeconds, std::int64_t studyLength, int plotWidth)
{
    switch (meanIndex) {
    case MeanOneMinute:
        return 60 * kSecond;
    case MeanTwoMinutes:
        return 120 * kSecond;
    case MeanAutomatic:
        return roundedStep(studyLength, std::max(plotWidth, 1));
    case MeanCustom:
        return std::max(customSeconds, 1) * kSecond;
    default:
        return kSecond;
    }
}

int TrendPointCount(int meanIndex, std::int64_t studyLength, std::int32_t step, int plotWidth)
{
    // Fixed by the width, not by the step. As the step is rounded up, the points can run past the
    // study: with 21,600,000 samples at a step of 21750, 994 of 1000 points cover it and the last
    // six stay 0.
    if (meanIndex == MeanAutomatic)
        return std::max(plotWidth, 1);
    const std::int64_t s = std::max<std::int32_t>(step, 1);
    return static_cast<int>(std::max<std::int64_t>((studyLength + s - 1) / s, 0));
}

int CarriedScroll(int oldPosition, int oldMaximum, int count, int plotWidth)
{
    if (oldMaximum == 0)
        return 0;
    const std::int64_t q = static_cast<std::int64_t>(oldPosition) * count / oldMaximum;
    // Moving from 1440 points to 720, position 500 becomes 250; with a plot 600 wide the last full
    // view starts at 120, so 120 is returned.
    return static_cast<int>(std::clamp<std::int64_t>(q, 0, std::max(count - plotWidth, 0)));
}

std::int32_t SeriesStep(std::int64_t studyLength, int count)
{
    // For an automatic trend this gives the same step as Build, as both pass the same length and
    // count to roundedStep.
    return roundedStep(studyLength, count);
}

} // namespace vio

namespace {

// The start of the first event of a list that starts after `sample`; INT32_MAX when none.
std::int64_t nextStartAfter(const std::vector<TViolate>& list, std::int32_t sample)
{
    // The binary search needs the list sorted by Start.
    const auto it = std::upper_bound(
        list.begin(), list.end(), sample, [](std::int32_t s, const TViolate& v) { return s < v.Start; });
    // None is one past INT32_MAX, above every possible start, so a real start wins the minimum
    // taken in ClickTarget.
    return it != list.end() ? it->Start : std::int64_t { INT32_MAX } + 1;
}

} // namespace

TVioTrends::TVioTrends(TResearch& study)
    : m_study(study)
{
    for (std::size_t series = 0; series < m_series.size(); ++series) {
        m_series[series] = std::make_unique<TTrendDesc>(false);
        m_series[series]->Kind = series == 0 ? 0 : 1;
    }
}

std::int64_t TVioTrends::StudyLength() const
{
    const TTimeBase base = m_study.TimeBase();
    return GetStudyLength(&base);
}

bool TVioTrends::HasComplexes() const
{
    return !m_study.Results->Complexes.Empty();
}

int TVioTrends::Total(int series) const
{
    return series >= 0 && series < vio::kSeriesCount ? m_totals[static_cast<std::size_t>(series)] : 0;
}

void TVioTrends::Build(int meanIndex, int customSeconds, int plotWidth)
{
    m_totals.fill(0);
    m_rows.clear();
    const std::int64_t length = StudyLength();
    m_step = vio::TrendStep(meanIndex, customSeconds, length, plotWidth);
    m_count = vio::TrendPointCount(meanIndex, length, m_step, plotWidth);
    for (auto& series : m_series) {
        series->SetCount(m_count);
        series->Period = m_step;
        series->Clear();
    }
    const TRecognize& results = *m_study.Results;
    const TComplexList& beats = results.Complexes;
    if (!beats.Empty()) {
        const TViolateLists& violates = results.Violates;
        const std::array<const std::vector<TViolate>*, 3> lists { &violates.Single, &violates.Group,
            &violates.TachyBrady };
        // Cursors that carry on from point to point, so beats and events are walked once for the
        // whole study; this relies on beats ordered by position and events by midpoint.
        std::array<std::size_t, 3> next {};
        // Starts at the second beat because each beat is judged together with the one before it.
        std::int32_t beat = 1;
        std::vector<int>& rate = m_series[0]->Values;
        for (int b = 0; b < m_count; ++b) {
            const std::int64_t e = static_cast<std::int64_t>(b + 1) * m_step;
            std::int64_t sum = 0;
            std::int64_t counted = 0;
            for (; beat < beats.Count() && beats[beat]->Position < e; ++beat) {
                const TComplex& current = *beats[beat];
                if (current.Class == formats::ComplexClassArtefact
                    || beats[beat - 1]->Class == formats::ComplexClassArtefact)
                    continue;
                // 15000 is the samples in a minute: an RR of 200 gives 75. With whole division an
                // RR of 750 gives 20 and counts, while 751 gives 19 and is left out.
                const int hr = current.Rr != 0 ? 15000 / current.Rr : 0;
                if (hr > 19) {
                    sum += hr;
                    ++counted;
                }
            }
            rate[static_cast<std::size_t>(b)] = counted > 0 ? static_cast<int>(sum / counted) : 0;
            for (std::size_t l = 0; l < lists.size(); ++l) {
                const std::vector<TViolate>& list = *lists[l];
                // An event counts once, in the point that holds its middle, however many points it
                // spans; a middle exactly at e goes to the next point.
                for (; next[l] < list.size() && formats::ViolateMidpoint(list[next[l]]) < e; ++next[l]) {
                    const int kind = vio::TypeToKind(list[next[l]].Type);
                    if (kind < 0)
                        continue;
                    const auto series = static_cast<std::size_t>(kind + 1);
                    ++m_series[series]->Values[static_cast<std::size_t>(b)];
                    ++m_totals[series];
                }
            }
        }
        const TComplex& last = *beats[beats.Count() - 1];
        // Computed over the whole study, not summed like the event totals; a 0 here drops the
        // heart-rate row below.
        m_totals[0] = MeanHeartRate(beats, 0, formats::ComplexEnd(last), results.HeartRateSettings());
    }
    for (int series = 0; series < vio::kSeriesCount; ++series)
        if (m_totals[static_cast<std::size_t>(series)] != 0)
            m_rows.push_back(series);
}

int TVioTrends::FixedRows(bool fixHeartRate, int rowCount)
{
    return fixHeartRate && rowCount > 2 ? 2 : 1;
}

std::string TVioTrends::LeftCaption(int series) const
{
    if (series == 0)
        return "Частота сердечных сокращений";
    const int kind = vio::SeriesToKind(series);
    return kind >= 0 ? std::string(vio::Kinds[static_cast<std::size_t>(kind)].LongName) : std::string();
}

std::string TVioTrends::RightCaption(int series) const
{
    if (series == 0)
        return core::Format("Средняя ЧСС: %d уд/мин", Total(0));
    return core::Format("Всего: %d", Total(series));
}

std::int32_t TVioTrends::ClickTarget(int series, std::int32_t clicked) const
{
    const int kind = vio::SeriesToKind(series);
    if (kind < 0 || kind > 15 || clicked < 0)
        return clicked;
    const int type = vio::KindToType(kind);
    const TViolateLists& violates = m_study.Results->Violates;
    const std::array<const std::vector<TViolate>*, 3> lists { &violates.Single, &violates.Group, &violates.TachyBrady };
    const std::int64_t end
        = static_cast<std::int64_t>(clicked) + vio::SeriesStep(StudyLength(), Series(series).Count());
    // The samples are visited as FindViolate answers them one by one (the single events first, then
    // the group events, then tachycardia and bradycardia), but a stretch that gives one answer is
    // passed in one step.
    for (std::int64_t s = clicked; s < end;) {
        const auto at = static_cast<std::int32_t>(s);
        std::int64_t following = std::int64_t { INT32_MAX } + 1;
        bool covered = false;
        for (const std::vector<TViolate>* list : lists) {
            const std::int32_t i = TViolateLists::FindCoveringIndexInList(*list, at);
            if (i >= 0) {
                const TViolate& event = (*list)[static_cast<std::size_t>(i)];
                // The first list that covers the sample gives the answer, even when a later list
                // holds an event of the wanted type there.
                if (event.Type == type)
                    return formats::ViolateMidpoint(event);
                // End is still inside the event, so the next look is at End + 1 or sooner: at
                // sample 1000, a group event of another type ending at 1200 allows 1201, but a
                // single event starting at 1100 takes over there.
                following = std::min<std::int64_t>(following, std::int64_t { event.End } + 1);
                covered = true;
                break;
            }
            // A later start in a list searched before the covering one may change the answer.
            following = std::min(following, nextStartAfter(*list, at));
        }
        if (!covered)
            for (const std::vector<TViolate>* list : lists)
                following = std::min(following, nextStartAfter(*list, at));
        // Moves on by at least one sample, so the loop ends whatever the lists hold.
        s = std::max(following, s + 1);
    }
    return clicked;
}

std::string TVioTrends::HintSuffix(int series, int value, bool hit)
{
    if (series == 0)
        return core::Format("     Значение: %d уд/мин", value);
    if (hit)
        return core::Format("     Событий в интервале: %d", value);
    return {};
}
