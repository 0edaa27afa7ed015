#pragma once

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "outside/recog/signal.h"

namespace recog {

// A peak of the combined QRS energy that may be a beat.
struct Candidate
{
    std::int64_t Peak = 0; // sample of the energy peak (lags the QRS)
    std::int64_t Fiducial = 0; // dominant extremum of the QRS in the signal
    std::int32_t Height = 0; // combined normalised energy (a typical QRS ~ 1000)
    std::int32_t Slope = 0; // largest normalised slope of the QRS
    std::int32_t Floor = 0; // energy level around the peak (noise between complexes)
    std::int32_t LowFloor = 0; // the lower of the levels before and after the peak
    std::uint8_t Clipped = 0; // every lead clips at the complex
    std::uint8_t Muted = 0; // a lead was left out for a burst of artefact
    std::uint32_t Trusted = 0; // bit per lead: calm and carrying weight at the peak
};

// Streaming QRS detector over all analysed leads.
//
// Per lead: low-pass (two moving sums: zeros at 50 and 62.5 Hz), a difference over 24 ms (band
// around 20 Hz, blind to baseline wander), its magnitude integrated over 100 ms: the lead's
// energy. The signal is cut into 2-second segments; for each segment and lead the energy's
// largest value and its median are kept. A lead's level is the median of the maxima of the
// segments around (so leads of any amplitude count alike) and its weight grows with how far
// its complexes stand above its median energy in the segment and its neighbours (so a lead
// drowned in muscle noise counts for little; a segment whose range far exceeds the lead's
// usual range is artefact and weighs nothing). Clipping leads and leads with bursts of
// artefact (energy far above the level, steps of the signal) are left out around them while
// another lead stays calm. Peaks of the combined energy are candidates; the decision follows
// an adaptive signal/noise threshold with search-back for missed beats and T-wave rejection.
// The fiducial point is the extreme of the complex in the lead that carries most of it.
class Detector
{
public:
    Detector(const SignalView& signal, std::int64_t first, std::int64_t last, std::vector<int> leadWeights);

    // Advances by up to `frames` frames; false when the region is exhausted.
    bool Advance(std::int64_t frames);
    std::int64_t Reached() const { return m_next; }

    // Beats decided so far (in order), taken by the caller.
    std::vector<Candidate>& Beats() { return m_beats; }

    // Filtering length: beats need this many frames of signal before them.
    static constexpr int Settle = 150;

private:
    struct SegmentStats
    {
        std::int64_t start = 0;
        std::vector<std::int32_t> maximum; // per lead
        std::vector<std::int32_t> median; // per lead
        std::vector<std::int32_t> range; // per lead: largest minus smallest value
        std::vector<std::int32_t> typical; // per lead: median range of the segments so far
        std::vector<std::int64_t> gain; // per lead, Q24, once known
        std::vector<std::int64_t> share; // per lead weight, once known
    };

    struct Lead
    {
        std::vector<std::int32_t> x; // ring of input values
        std::vector<std::int32_t> s5; // ring of 5-sample sums
        std::vector<std::int32_t> y; // ring of low-passed values
        std::vector<std::int32_t> a; // ring of slope magnitudes
        std::vector<std::int32_t> e; // ring of the lead's energy
        std::vector<std::uint8_t> bad; // ring: 1 clipping, 2 burst of artefact
        std::int64_t sum5 = 0, sum4 = 0, mwi = 0;
        std::int64_t clipUntil = -1;
        std::int64_t burstUntil = -1;
        std::int32_t segMax = 0;
        std::int32_t histogram[128] = {};
        std::int64_t level = 0; // latest level, for burst detection
        std::int32_t low = 0, high = 0; // extremes of the segment
        std::deque<std::int32_t> ranges; // ranges of the last segments
        int weight = 256; // from the lead's flags
    };

    void stepLead(std::size_t lead, std::int64_t from, std::int64_t to);
    void closeSegment(std::int64_t end);
    void settleGains(std::size_t index);
    void combineFrame(std::int64_t k, const SegmentStats& seg);
    void combine(std::int64_t from, std::int64_t to, const SegmentStats& seg);
    void findCandidates(std::int64_t n);
    Candidate makeCandidate(std::int64_t peak);
    std::int64_t tWaveReach() const;
    void decide(const Candidate& c);
    void accept(const Candidate& c, bool searchBack);
    void finish();

    template <typename T> static T& ring(std::vector<T>& r, std::int64_t n)
    {
        return r[static_cast<std::size_t>(n & RingMask)];
    }
    template <typename T> static T ringAt(const std::vector<T>& r, std::int64_t n)
    {
        return r[static_cast<std::size_t>(n & RingMask)];
    }

    static constexpr std::int64_t RingSize = 4096;
    static constexpr std::int64_t RingMask = RingSize - 1;

    const SignalView& m_signal;
    std::int64_t m_first;
    std::int64_t m_last;
    std::int64_t m_start; // first frame fed through the filters (before m_first to settle them)
    std::int64_t m_next; // next frame to feed
    std::int64_t m_feedEnd; // one past the last frame fed
    std::int64_t m_combined; // next frame to combine
    std::vector<Lead> m_leads;
    std::vector<std::int32_t> m_energy; // ring of combined energy
    std::deque<SegmentStats> m_segments;
    std::int64_t m_segmentStart = 0;

    // Candidate search: running maximum not yet confirmed.
    std::int64_t m_maxAt = -1;
    std::int32_t m_maxValue = 0;
    std::deque<std::pair<std::int64_t, std::int32_t>> m_staircase; // falling values since the last peak examined

    // Decision state.
    std::deque<Candidate> m_pending; // candidates since the last beat (for search-back)
    std::vector<Candidate> m_beats;
    bool m_haveBeat = false;
    Candidate m_lastBeat;
    double m_signalLevel = 1000.0;
    double m_noiseLevel = 100.0;
    std::vector<std::int32_t> m_rr; // recent RR intervals
    double m_rrAverage = 200.0;
    std::int64_t m_lastRr = 0; // the interval that ended at the last beat
};

} // namespace recog
