#include "render/trend/trendfill.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "foundation/profile.h"
#include "core/format.h"
#include "outside/hevra/nnintervals.h"
#include "render/trend/trendpicture.h"
#include "study/hrv/vrslibrary.h"
#include "study/recognize/heartrate/heartrate.h"
#include "study/research/research.h"

namespace {

// Recorded lengths up to a day print "значение" in the blood-pressure captions.
constexpr std::int32_t kDayOfSamples = 21600000;
constexpr int kMaxQuantLeads = 3;
constexpr std::uint16_t kReliableRun = 4;

// A level held at 10-bit resolution in units of a signal of 10 + shift bits.
std::int64_t ToSignalUnits(std::int64_t value, int shift)
{
    return shift >= 0 ? value * (std::int64_t { 1 } << std::min(shift, 20))
                      : value / (std::int64_t { 1 } << std::min(-shift, 20));
}

int ToInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

// The clamped mean of the reliable quanta widens the series' fixed range (which starts at 0 .. 0).
void Widen(TTrendDesc& series, std::int64_t mean, std::int64_t lower, std::int64_t upper)
{
    if (mean > upper)
        mean = upper;
    if (mean < lower)
        mean = lower;
    series.FixedMax = std::max(series.FixedMax, ToInt(mean));
    series.FixedMin = std::min(series.FixedMin, ToInt(mean));
}

// The intervals of one span: their sum, count and extremes.
struct TIntervalSums
{
    std::int64_t Sum = 0;
    int Count = 0;
    int Min = INT_MAX;
    int Max = INT_MIN;

    void Add(int v)
    {
        Sum += v;
        ++Count;
        Min = std::min(Min, v);
        Max = std::max(Max, v);
    }
    std::int64_t Mean() const { return Count != 0 ? Sum / Count : 0; }
};

} // namespace

class TTrendFill::Pass
{
public:
    Pass(TTrendFill& fill, const TTrendSeriesSet& series, int period, int count, const TTrendFillOptions& options,
        std::span<const TTrendEventSeries> byType)
        : m_fill(fill)
        , m_series(series)
        , m_options(options)
        , m_results(*fill.m_study.Results)
        , m_beats(fill.m_study.Results->Complexes)
        , m_period(period)
        , m_count(count)
        , m_shift(SignalAdcShift(fill.m_study.Signal->AdcBits))
        , m_leads(std::min(fill.m_study.EcgLeadCount(), kMaxQuantLeads))
        , m_time(fill.m_study.TimeBase())
    {
        for (int kind = 2; kind <= 19; ++kind)
            if (TTrendDesc* s = at(kind))
                m_byType.push_back(TTrendEventSeries { KindToEventType(kind), s });
        for (const TTrendEventSeries& own : byType)
            if (own.Series != nullptr)
                m_byType.push_back(own);
    }

    void Run();
    const TTrendFillTotals& Totals() const { return m_totals; }

private:
    TTrendDesc* at(int kind) const { return m_series[static_cast<std::size_t>(kind)]; }
    bool any(int first, int last) const
    {
        for (int kind = first; kind <= last; ++kind)
            if (at(kind) != nullptr)
                return true;
        return false;
    }
    void put(int kind, int i, std::int64_t value) const
    {
        if (TTrendDesc* s = at(kind))
            s->Values[static_cast<std::size_t>(i)] = ToInt(value);
    }
    bool taken(std::uint16_t complexes, std::uint32_t status) const
    {
        return complexes != 0 && QuantQualityLevel(status) >= m_options.QuantFilter;
    }

    void setUp();
    void runStudyVariability();
    void beats(int i, std::int64_t end);
    void events(int i, std::int64_t end);
    void variability(int i, std::int64_t start, std::int64_t end);
    void st(int i, std::int64_t end);
    void qt(int i, std::int64_t end);
    void pressure(int i, std::int64_t end);
    void captions();
    void variabilityCaptions();
    void quantPageCaptions();

    TTrendFill& m_fill;
    const TTrendSeriesSet& m_series;
    const TTrendFillOptions& m_options;
    const TRecognize& m_results;
    const TComplexList& m_beats;
    const int m_period;
    const int m_count;
    const int m_shift;
    const int m_leads; // ECG leads with quantum levels (at most 3)
    const TTimeBase m_time;

    std::int32_t m_rrLimit = 10000; // ms
    std::int64_t m_stUpper = 0;
    std::int64_t m_stLower = 0;
    std::int64_t m_tLimit = 0;
    std::vector<const TViolate*> m_singles; // the variability library reads a pointer array
    // The fibrillation and flutter that keep NN intervals out of the NN trends, as they keep them
    // out of the library's values, asked beat by beat; and whether the interval before m_beat was
    // clear of them.
    hevra::NnCover m_episodes { nullptr, 0, nullptr, 0 };
    bool m_previousSinus = false;
    _vrs_init_struct m_params; // of the whole-study run; the interval runs change the span only
    _vrs_responce_struct m_response; // of the whole-study run
    // Places in the lists, kept from one interval to the next.
    std::int32_t m_beat = 1;
    std::array<std::size_t, 3> m_event {};
    // The event series by type: the kinds' and the caller's own.
    std::vector<TTrendEventSeries> m_byType;
    std::int32_t m_st = 0;
    std::int32_t m_qt = 0;
    // Over the whole study: the quanta taken and the QT measures' sums.
    std::int64_t m_stTaken = 0;
    std::int64_t m_qtTaken = 0;
    std::array<std::int64_t, 11> m_qtSums {};
    TTrendFillTotals m_totals;
};

void TTrendFill::Pass::Run()
{
    const TProfileV27& profile = m_fill.m_profile;
    m_rrLimit = profile.MaxPause != 0 ? 4 * profile.MaxPause : 10000;
    m_stUpper = 4 * ToSignalUnits(m_results.StElevationThreshold, m_shift);
    m_stLower = 4 * ToSignalUnits(m_results.StDepressionThreshold, m_shift);
    m_tLimit = ToSignalUnits(100, m_shift);
    const bool beatKinds = any(0, 1) || any(20, 21);
    const bool eventKinds = !m_byType.empty();
    const bool hrvKinds = any(22, 26);
    const bool stKinds = any(27, 32);
    const bool qtKinds = any(33, 48);
    const bool bpKinds = any(49, 54);
    if (hrvKinds)
        runStudyVariability();
    setUp();
    for (int i = 0; i < m_count; ++i) {
        const std::int64_t start = static_cast<std::int64_t>(i) * m_period;
        const std::int64_t end = start + m_period;
        if (beatKinds)
            beats(i, end);
        if (eventKinds)
            events(i, end);
        if (hrvKinds)
            variability(i, start, end);
        if (stKinds)
            st(i, end);
        if (qtKinds)
            qt(i, end);
        if (bpKinds)
            pressure(i, end);
    }
    captions();
}

void TTrendFill::Pass::runStudyVariability()
{
    const TProfileV27& profile = m_fill.m_profile;
    _vrs_init_struct& p = m_params;
    p = _vrs_init_struct {};
    const int ranges = std::clamp(profile.NnRangeCount, 0, VrsMaxRanges);
    for (int r = 0; r + 1 < ranges; ++r)
        p.RangeBounds[r] = profile.NnBounds[static_cast<std::size_t>(r)];
    p.RangeCount = ranges;
    p.VrsMinLength = profile.VrsMinLength;
    p.VrsLength = profile.VrsLength;
    p.VrsExtra = profile.VrsExtra;
    for (int r = 0; r < ranges; ++r)
        p.RangeValues[r] = profile.NnWeights[static_cast<std::size_t>(r)];

    m_singles.clear();
    m_singles.reserve(m_results.Violates.Single.size());
    for (const TViolate& event : m_results.Violates.Single)
        m_singles.push_back(&event);
    p.ComplexCount = m_beats.Count();
    p.EventCount = static_cast<std::int32_t>(m_singles.size());
    p.Complexes = m_beats.Items();
    p.Events = m_singles.data();
    p.Rhythms = m_results.Violates.BaseRhythms.data();
    p.RhythmCount = static_cast<std::int32_t>(m_results.Violates.BaseRhythms.size());
    m_episodes = hevra::NnCover(nullptr, 0, p.Rhythms, p.RhythmCount);
    m_response = _vrs_responce_struct {};
    m_fill.m_vrs.Init(p);
    m_fill.m_vrs.Run();
    m_fill.m_vrs.GetResponse(m_response);
    if (profile.PersonalWeights != 0)
        DeriveVariationThresholds(profile, std::span<const std::int32_t>(m_response.Vkrm, VrsMaxRanges),
            std::span<std::int32_t>(p.RangeValues, VrsMaxRanges), ranges);
}

void TTrendFill::Pass::setUp()
{
    if (TTrendDesc* s = at(0); s != nullptr && m_options.QuantPages) {
        s->FixedMin = INT_MAX;
        s->FixedMax = 0;
    }
    const std::int64_t elevation = ToSignalUnits(m_results.StElevationThreshold, m_shift);
    const std::int64_t depression = ToSignalUnits(m_results.StDepressionThreshold, m_shift);
    for (int kind = 27; kind <= 32; ++kind) {
        TTrendDesc* s = at(kind);
        if (s == nullptr)
            continue;
        const auto lead = static_cast<std::size_t>(KindLead(kind));
        std::int64_t base = 0;
        if (m_results.StEtalonMode != 0) {
            const TStQuant& e = m_results.StEtalon;
            base = kind <= 29 ? std::int64_t { e.Level1[lead] } - e.Level2[lead]
                              : std::int64_t { e.Level2[lead] } - e.Level3[lead];
        }
        s->FixedMin = s->FixedMax = 0;
        s->RefMark = ToInt(base);
        s->RefHigh = ToInt(elevation + base);
        s->RefLow = ToInt(depression + base);
    }
    for (int kind = 33; kind <= 48; ++kind) {
        if (TTrendDesc* s = at(kind)) {
            s->FixedMin = 0;
            s->FixedMax = kind == 33 ? 266 : kind <= 43 ? 800 : 0;
            if ((kind == 34 || kind == 39) && !m_options.QuantPages) {
                s->RefHigh = m_results.QtLongThreshold < 1 ? 0 : m_results.QtLongThreshold;
                s->RefLow = m_results.QtShortThreshold < 1 ? 0 : m_results.QtShortThreshold;
            }
        }
    }
    if (TTrendDesc* s = at(26)) {
        s->FixedMin = 0;
        s->FixedMax = ToInt(8 * std::int64_t { m_response.Svvr });
    }
}

void TTrendFill::Pass::beats(int i, std::int64_t end)
{
    std::int64_t hrSum = 0, diffSum = 0;
    int hrCount = 0, diffCount = 0;
    TIntervalSums rr, nn;
    const std::int32_t total = m_beats.Count();
    for (; m_beat < total && m_beats[m_beat]->Position < end; ++m_beat) {
        const TComplex& c = *m_beats[m_beat];
        const TComplex& p = *m_beats[m_beat - 1];
        const int interval = 4 * c.Rr;
        if (p.Class != formats::ComplexClassArtefact && c.Class != formats::ComplexClassArtefact) {
            const int h = c.Rr != 0 ? 15000 / c.Rr : 0;
            if (h >= 20) {
                hrSum += h;
                ++hrCount;
            }
            if (interval <= m_rrLimit)
                rr.Add(interval);
        }
        const bool sinus = !m_episodes.episodeMeets(p.Position, c.Position);
        if (p.Class == formats::ComplexClassNormal && c.Class == formats::ComplexClassNormal && sinus) {
            if (interval <= m_rrLimit)
                nn.Add(interval);
            if (m_beat >= 2 && m_beats[m_beat - 2]->Class == formats::ComplexClassNormal && m_previousSinus) {
                diffSum += 4 * (c.Rr - p.Rr);
                ++diffCount;
            }
        }
        m_previousSinus = sinus;
    }
    const auto index = static_cast<std::size_t>(i);
    put(0, i, hrCount != 0 ? hrSum / hrCount : 0);
    if (TTrendDesc* s = at(0); s != nullptr && m_options.QuantPages && hrCount != 0) {
        const int rate = ToInt(hrSum / hrCount);
        s->FixedMin = std::min(s->FixedMin, rate);
        s->FixedMax = std::max(s->FixedMax, rate);
    }
    put(1, i, rr.Mean());
    put(20, i, nn.Mean());
    put(21, i, diffCount != 0 ? 10 * diffSum / diffCount : 0);
    for (const auto& [kind, sums] : { std::pair { 1, &rr }, std::pair { 20, &nn } }) {
        TTrendDesc* s = at(kind);
        if (s != nullptr && s->HasRange) {
            s->Mins[index] = sums->Count != 0 ? sums->Min : 0;
            s->Maxs[index] = sums->Count != 0 ? sums->Max : 0;
        }
    }
}

void TTrendFill::Pass::events(int i, std::int64_t end)
{
    const std::vector<TViolate>* lists[3]
        = { &m_results.Violates.Single, &m_results.Violates.Group, &m_results.Violates.TachyBrady };
    for (std::size_t l = 0; l < 3; ++l) {
        const std::vector<TViolate>& list = *lists[l];
        std::size_t& place = m_event[l];
        for (; place < list.size(); ++place) {
            const TViolate& event = list[place];
            if ((std::int64_t { event.Start } + event.End) / 2 >= end)
                break;
            for (const TTrendEventSeries& s : m_byType)
                if (s.Type == event.Type)
                    ++s.Series->Values[static_cast<std::size_t>(i)];
        }
    }
}

void TTrendFill::Pass::variability(int i, std::int64_t start, std::int64_t end)
{
    const std::int32_t total = m_beats.Count();
    const auto clamp32 = [](std::int64_t v) { return static_cast<std::int32_t>(std::min<std::int64_t>(v, INT_MAX)); };
    std::int32_t a = m_beats.FindComplexSlot(clamp32(start));
    std::int32_t b = m_beats.FindComplexSlot(clamp32(end));
    // An interval ending past the last beat's end ends with that beat: no slot holds its end.
    if (b < 0 && total > 0 && end > formats::ComplexEnd(*m_beats[total - 1]))
        b = total - 1;
    std::int32_t n = b - a + 1;
    std::int32_t first = 0;
    std::int32_t events = 0;
    if (a < 0 || n < 1) {
        n = 0;
        a = 0;
    } else {
        const auto from = std::lower_bound(
            m_singles.begin(), m_singles.end(), start, [](const TViolate* e, std::int64_t s) { return e->Start < s; });
        if (from != m_singles.end()) {
            first = static_cast<std::int32_t>(from - m_singles.begin());
            events = static_cast<std::int32_t>(m_singles.end() - from);
        }
        const std::int32_t least = m_params.VrsLength;
        if (n < least) {
            n = least;
            if (a + n >= total)
                n = total - a - 1;
        }
    }
    _vrs_init_struct& p = m_params;
    p.ComplexCount = n;
    p.EventCount = events;
    p.Complexes = m_beats.Items() + a;
    p.Events = m_singles.data() + first;
    m_fill.m_vrs.Init(p);
    m_fill.m_vrs.Run();
    _vrs_responce_struct r {};
    m_fill.m_vrs.GetResponse(r);
    // A window whose NN intervals cover too little of its time (paced, fibrillating, ectopic)
    // would plot a handful of beats: it draws no point. A few minutes hold fewer intervals than a
    // period's floor at any rate, so only the share decides.
    if (VrsTooLittleNnTime(r.NnTime, r.IntervalTime))
        r = _vrs_responce_struct {};
    put(22, i, 4 * std::int64_t { r.Sdnn });
    put(23, i, r.Nn50);
    put(24, i, r.Pnn50);
    put(25, i, 4 * std::int64_t { r.Rmssd });
    put(26, i, 4 * std::int64_t { r.Svvr });
}

void TTrendFill::Pass::st(int i, std::int64_t end)
{
    std::int64_t shift[kMaxQuantLeads] {}, slope[kMaxQuantLeads] {};
    std::int64_t reliableShift[kMaxQuantLeads] {}, reliableSlope[kMaxQuantLeads] {};
    int count = 0, reliable = 0;
    const TQuantList<TStQuant>& quanta = m_results.StQuants;
    for (; m_st < quanta.Count() && quanta[m_st]->Position < end; ++m_st) {
        const TStQuant& q = *quanta[m_st];
        if (!taken(q.ComplexCount, q.Status()))
            continue;
        const bool sure = q.LongestRun >= kReliableRun;
        for (int l = 0; l < m_leads; ++l) {
            const std::int64_t d = std::int64_t { q.Level1[l] } - q.Level2[l];
            const std::int64_t s = std::int64_t { q.Level2[l] } - q.Level3[l];
            shift[l] += d;
            slope[l] += s;
            if (sure) {
                reliableShift[l] += d;
                reliableSlope[l] += s;
            }
        }
        ++count;
        if (sure)
            ++reliable;
    }
    m_stTaken += count;
    for (int l = 0; l < m_leads; ++l) {
        for (const auto& [kind, sum, sureSum] :
            { std::tuple { 27 + l, shift[l], reliableShift[l] }, std::tuple { 30 + l, slope[l], reliableSlope[l] } }) {
            TTrendDesc* s = at(kind);
            if (s == nullptr)
                continue;
            s->Values[static_cast<std::size_t>(i)] = count != 0 ? ToInt(sum / count) : 0;
            if (reliable != 0)
                Widen(*s, sureSum / reliable, m_stLower, m_stUpper);
        }
    }
}

void TTrendFill::Pass::qt(int i, std::int64_t end)
{
    // QRS, QT, RT, JT, QTm, RTm in samples, then QTc, RTc, JTc, QTmc, RTmc in tenths of a sample.
    std::int64_t sums[11] {};
    std::int64_t t[kMaxQuantLeads] {}, reliableT[kMaxQuantLeads] {};
    int count = 0, reliable = 0;
    const TQuantList<QTQuant>& quanta = m_results.QtQuants;
    const std::int32_t from = m_qt;
    for (; m_qt < quanta.Count() && quanta[m_qt]->Position < end; ++m_qt) {
        const QTQuant& q = *quanta[m_qt];
        if (!taken(q.ComplexCount, q.Status()))
            continue;
        const std::int64_t values[11] = { std::int64_t { q.Qt } - q.Jt, q.Qt, std::int64_t { q.Qt } + q.RtM - q.QtM,
            q.Jt, q.QtM, q.RtM, q.Qtc, std::int64_t { q.Qtc } + q.RtMc - q.QtMc, q.Jtc, q.QtMc, q.RtMc };
        for (int v = 0; v < 11; ++v) {
            sums[v] += values[v];
            m_qtSums[static_cast<std::size_t>(v)] += values[v];
        }
        ++m_qtTaken;
        const bool sure = q.LongestRun >= kReliableRun;
        for (int l = 0; l < m_leads; ++l) {
            if (at(46 + l) == nullptr)
                continue;
            const std::int32_t amplitude = m_results.QuantTAmplitude(l, m_qt);
            t[l] += amplitude;
            if (sure)
                reliableT[l] += amplitude;
        }
        ++count;
        if (sure)
            ++reliable;
    }
    if (count == 0)
        return; // every value stays 0
    for (int v = 0; v < 6; ++v)
        put(33 + v, i, 4 * sums[v] / count);
    for (int v = 6; v < 11; ++v)
        put(33 + v, i, 4 * sums[v] / (10 * std::int64_t { count }));
    const std::int64_t meanQt = 4 * sums[1] / count;
    const std::int64_t meanQtc = 4 * sums[6] / (10 * std::int64_t { count });
    std::int64_t squaresQt = 0, squaresQtc = 0;
    int spread = 0;
    for (std::int32_t k = from; k < m_qt; ++k) {
        const QTQuant& q = *quanta[k];
        if (!taken(q.ComplexCount, q.Status()))
            continue;
        const std::int64_t dQt = 4 * std::int64_t { q.Qt } - meanQt;
        const std::int64_t dQtc = 4 * std::int64_t { q.Qtc } / 10 - meanQtc;
        squaresQt += dQt * dQt;
        squaresQtc += dQtc * dQtc;
        ++spread;
    }
    put(44, i, spread >= 2 ? squaresQt / (spread - 1) : 0);
    put(45, i, spread >= 2 ? squaresQtc / (spread - 1) : 0);
    for (int l = 0; l < m_leads; ++l) {
        TTrendDesc* s = at(46 + l);
        if (s == nullptr)
            continue;
        s->Values[static_cast<std::size_t>(i)] = ToInt(t[l] / count);
        if (reliable != 0)
            Widen(*s, reliableT[l] / reliable, -m_tLimit, m_tLimit);
    }
}

void TTrendFill::Pass::pressure(int i, std::int64_t end)
{
    const auto middle = static_cast<std::int32_t>(std::min<std::int64_t>(end - m_period / 2, INT_MAX));
    const TDateTime t = SampleToDateTime(m_time, middle);
    for (int j = 0; j < 6; ++j) {
        if (at(49 + j) == nullptr)
            continue;
        const float v = m_fill.m_study.Pressure->InterpolateAt(j, t);
        put(49 + j, i, v > 0 ? static_cast<std::int64_t>(std::trunc(v)) : 0);
    }
}

void TTrendFill::Pass::captions()
{
    for (int kind = 27; kind <= 32; ++kind)
        if (at(kind) != nullptr && KindLead(kind) < m_leads)
            m_totals.QuantsUsed[static_cast<std::size_t>(kind)] = ToInt(m_stTaken);
    for (int kind = 33; kind <= 48; ++kind)
        if (at(kind) != nullptr && (kind < 46 || KindLead(kind) < m_leads))
            m_totals.QuantsUsed[static_cast<std::size_t>(kind)] = ToInt(m_qtTaken);
    if (m_qtTaken > 0) {
        // QT, RT, JT, QTm, RTm (34-38) and their corrected forms (39-43).
        for (int kind = 34; kind <= 43; ++kind)
            m_totals.StudyMean[static_cast<std::size_t>(kind)]
                = QtStudyMeanMs(m_qtSums[static_cast<std::size_t>(kind - 33)], m_qtTaken, kind >= 39);
    }
    const std::int32_t total = m_beats.Count();
    if (total > 0) {
        if (TTrendDesc* s = at(0)) {
            const std::int32_t last = formats::ComplexEnd(*m_beats[total - 1]);
            m_totals.MeanHeartRate = MeanHeartRate(m_beats, 0, last, THeartRateSettings::FromProfile(m_fill.m_profile));
            s->Name = core::Format("Средняя ЧСС: %d уд/мин", m_totals.MeanHeartRate);
        }
        if (m_options.PageCaptions) {
            for (int kind : { 1, 20 })
                if (TTrendDesc* s = at(kind))
                    s->Name = "Среднее и размах на интервале усреднения";
            if (TTrendDesc* s = at(21)) {
                std::int64_t sum = 0;
                std::int64_t n = 0;
                const std::vector<TViolate>& rhythms = m_results.Violates.BaseRhythms;
                hevra::NnCover episodes(nullptr, 0, rhythms.data(), static_cast<std::int32_t>(rhythms.size()));
                bool previousSinus = total < 2 || !episodes.episodeMeets(m_beats[0]->Position, m_beats[1]->Position);
                for (std::int32_t k = 2; k < total; ++k) {
                    const TComplex& c = *m_beats[k];
                    const TComplex& p = *m_beats[k - 1];
                    const bool sinus = !episodes.episodeMeets(p.Position, c.Position);
                    if (c.Class == formats::ComplexClassNormal && p.Class == formats::ComplexClassNormal
                        && m_beats[k - 2]->Class == formats::ComplexClassNormal && sinus && previousSinus) {
                        sum += 4 * (c.Rr - p.Rr);
                        ++n;
                    }
                    previousSinus = sinus;
                }
                s->Name = core::Format(
                    "Средняя разность NN: %1.1f мс", n != 0 ? static_cast<double>(sum) / static_cast<double>(n) : 0.0);
            }
        }
    }
    if (!m_byType.empty()) {
        std::vector<int> totals(m_byType.size(), 0);
        for (const std::vector<TViolate>* list :
            { &m_results.Violates.Single, &m_results.Violates.Group, &m_results.Violates.TachyBrady })
            for (const TViolate& event : *list)
                for (std::size_t k = 0; k < m_byType.size(); ++k)
                    if (m_byType[k].Type == event.Type)
                        ++totals[k];
        for (std::size_t k = 0; k < m_byType.size(); ++k)
            m_byType[k].Series->Name = core::Format("Всего: %d", totals[k]);
    }
    if (any(22, 26))
        variabilityCaptions();
    if (!m_options.PageCaptions)
        for (int kind : { 27, 28, 29, 30, 31, 32, 46, 47, 48 })
            if (TTrendDesc* s = at(kind))
                s->Name = core::Format("Отведение № %d", KindLead(kind) + 1);
    if (m_options.PageCaptions && any(27, 32)) {
        const std::string when
            = core::FormatDateTime("ddddd tt", SampleToDateTime(m_time, m_results.StEtalon.Position));
        std::string text = "Эталон: ";
        if (m_results.StEtalonMode == 0)
            text += "Нулевой";
        else if (m_results.StEtalonMode == 1)
            text += "Авто, " + when;
        else if (m_results.StEtalonMode == 2)
            text += when;
        for (int kind = 27; kind <= 32; ++kind)
            if (TTrendDesc* s = at(kind))
                s->Name = text;
    }
    if (m_options.QuantPages)
        quantPageCaptions();
    if (any(49, 54)) {
        const TResearch& study = m_fill.m_study;
        const char* word = GetRecordedLength(&m_time) <= kDayOfSamples ? "значение" : "(за все исследование)";
        for (int j = 0; j < 6; ++j) {
            TTrendDesc* s = at(49 + j);
            TBpValue mean;
            if (s == nullptr || !study.Pressure->AverageBetween(j, study.StartTime, study.GetEndTime(), mean))
                continue;
            const char* unit = j == 4 ? "уд/мин" : j == 5 ? "усл.ед" : "мм рт.ст";
            s->Name = core::Format("Среднее %s: %1.1f %s", word, static_cast<double>(mean.Value), unit);
        }
    }
}

void TTrendFill::Pass::quantPageCaptions()
{
    // No non-zero rate: the automatic range, which has none without values.
    if (TTrendDesc* s = at(0); s != nullptr && s->FixedMin > s->FixedMax)
        s->FixedMin = s->FixedMax = 0;
    const double unitsPerMv = std::ldexp(100.0, m_shift);
    for (int kind = 27; kind <= 32; ++kind) {
        TTrendDesc* s = at(kind);
        if (s == nullptr)
            continue;
        const char* format
            = kind <= 29 ? "Эталонное смещение (отв. № %d): %1.2f мВ" : "Эталонный наклон (отв. № %d): %1.2f мВ";
        s->Name = core::Format(format, KindLead(kind) + 1, s->RefMark / unitsPerMv);
    }
    if (m_qtTaken == 0)
        return;
    // The study's means as the QT page's statistics show them (QtStudyMeanMs).
    static constexpr const char* kMeanNames[11] = { nullptr, "Среднее QT: %d мс", "Среднее RT: %d мс",
        "Среднее JT: %d мс", "Среднее QTm: %d мс", "Среднее RTm: %d мс", "Среднее QTc: %d мс", "Среднее RTc: %d мс",
        "Среднее JTc: %d мс", "Среднее QTmc: %d мс", "Среднее RTmc: %d мс" };
    for (int v = 1; v < 11; ++v) {
        TTrendDesc* s = at(33 + v);
        if (s == nullptr)
            continue;
        s->Name = core::Format(kMeanNames[v], QtStudyMeanMs(m_qtSums[static_cast<std::size_t>(v)], m_qtTaken, v >= 6));
    }
}

void TTrendFill::Pass::variabilityCaptions()
{
    const _vrs_responce_struct& r = m_response;
    // A study whose NN intervals are too few to stand for it names no figure of them.
    const bool scant = m_beats.Count() > 0 && VrsTooFewNn(std::int64_t { r.NnCountWord } + 1, r.NnTime, r.IntervalTime);
    if (TTrendDesc* s = at(22); s != nullptr && (scant || r.Sdnn > 0))
        s->Name = scant ? "Среднее SDNN: —" : core::Format("Среднее SDNN: %d мс", 4 * r.Sdnn);
    if (TTrendDesc* s = at(23); s != nullptr && (scant || r.Nn50 > 0)) {
        const std::string name = m_options.PageCaptions ? "Суммарное NN50count: " : "Суммарное NN50: ";
        s->Name = name + (scant ? std::string("—") : std::to_string(r.Nn50));
    }
    if (TTrendDesc* s = at(24)) {
        if (scant)
            s->Name = "Среднее pNN50: —";
        else if (r.Pnn50 > 0)
            s->Name = core::Format("Среднее pNN50: %d%%", r.Pnn50);
        else if (r.Nn50 > 0)
            s->Name = "Среднее pNN50: <1%";
    }
    if (TTrendDesc* s = at(25); s != nullptr && (scant || r.Rmssd > 0))
        s->Name = scant ? "Среднее RMSSD: —" : core::Format("Среднее RMSSD: %d мс", 4 * r.Rmssd);
    if (TTrendDesc* s = at(26); s != nullptr && (scant || r.Svvr > 0))
        s->Name = scant ? "Среднее СВВР: —" : core::Format("Среднее СВВР: %d мс", 4 * r.Svvr);
}

TTrendFill::TTrendFill(const TResearch& study, const TProfileV27& profile, IVrsLibrary& vrs)
    : m_study(study)
    , m_profile(profile)
    , m_vrs(vrs)
{
}

TTrendFillTotals TTrendFill::Fill(const TTrendSeriesSet& series, int period, int count,
    const TTrendFillOptions& options, std::span<const TTrendEventSeries> byType)
{
    if (period <= 0)
        count = 0;
    Pass pass(*this, series, period, std::max(count, 0), options, byType);
    pass.Run();
    return pass.Totals();
}

int TTrendFill::QuantQualityLevel(std::uint32_t status)
{
    const std::uint32_t complexes = status & 0xFFFFu;
    const std::uint32_t run = status >> 16;
    if (complexes == 1)
        return 0;
    if (run <= 1)
        return 1;
    return static_cast<int>(std::min<std::uint32_t>(run, 5));
}
