#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "outside/hevra/hevra.h"
#include "outside/hevra/nnintervals.h"

namespace hevra {

// Running sums of integer values, from which the mean and the sample deviation come exactly.
struct IntegerMoments
{
    std::int64_t Count = 0;
    std::int64_t Sum = 0;
    std::int64_t SumSquares = 0;

    void add(std::int64_t value)
    {
        ++Count;
        Sum += value;
        SumSquares += value * value;
    }
    double mean() const { return Count > 0 ? static_cast<double>(Sum) / static_cast<double>(Count) : 0.0; }
    // Sample standard deviation; 0 below two values.
    double deviation() const;
    double rootMeanSquare() const;
};

// Running sums of real values.
struct RealMoments
{
    std::int64_t Count = 0;
    double Sum = 0;
    double SumSquares = 0;

    void add(double value)
    {
        ++Count;
        Sum += value;
        SumSquares += value * value;
    }
    double mean() const { return Count > 0 ? Sum / static_cast<double>(Count) : 0.0; }
    double deviation() const;
};

// One analysis period: the time-domain sums, the stretches per range and the criteria state.
class VariabilityAnalysis
{
public:
    // Starts a new analysis with `params`' settings; its span waits for run().
    void start(const _vrs_init_struct& params);
    // Analyses the waiting span; false when none waits.
    bool run();
    // Adds a span to the current analysis (start() + run() when none is started).
    void add(const _vrs_init_struct& params);
    // Forgets the current analysis (the criteria's memory of standard splits stays).
    void reset();
    // Forgets everything, the criteria's memory too.
    void forget() { *this = VariabilityAnalysis {}; }

    int response(_vrs_responce_struct& out) const;
    int criterion(long code) const;
    int popCriterion(_vrs_criteria_storage& out, long code) const;

private:
    struct Settings
    {
        int RangeCount = 1;
        std::array<std::int32_t, VrsMaxRanges - 1> Bounds {};
        std::array<std::int32_t, VrsMaxRanges> Values {};
        int StretchLength = 33;
        int MinStretchLength = 9;
        std::int64_t Segment = VrsDefaultSegment;
    };

    void analyse(const Span& span);
    void addStretch(const std::int32_t* intervals, int length);
    void addSegment(const IntegerMoments& segment);
    bool usesStandardSplit(int count) const;

    bool m_started = false;
    bool m_pending = false;
    Span m_pendingSpan;
    Settings m_settings;

    std::int64_t m_complexes = 0;
    IntegerMoments m_nn;
    IntegerMoments m_differences;
    std::int64_t m_nn50 = 0, m_nn100 = 0, m_nn200 = 0;
    std::int32_t m_min = 0, m_max = 0, m_minPosition = 0, m_maxPosition = 0;
    std::vector<std::int64_t> m_histogram;
    RealMoments m_segmentMeans;
    double m_segmentDeviations = 0;
    std::array<RealMoments, VrsMaxRanges> m_stretches {};
    std::array<std::int64_t, VrsMaxRanges> m_stretchNn {};
    std::vector<std::int32_t> m_run; // the current stretch being gathered
    IntervalTimes m_times;

    // Whether the latest analysis started with 3 (index 0) or 8 (index 1) ranges used the
    // standard bounds of that count.
    std::array<bool, 2> m_standardLatest {};
};

} // namespace hevra
