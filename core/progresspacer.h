#pragma once

#include <cstdint>
#include <functional>

namespace core {

// Milliseconds of a monotonic clock that may wrap at 2^32 (TickCount, or a test's clock).
using TickClock = std::function<std::uint32_t()>;

// The pace of the progress reports and of the event pumping of long loops, for the program and
// the recorder library alike: a loop over a day of samples reports often enough for the user
// interface to stay alive and to see a cancel soon, but spends no time on reports it cannot show.
//
// Contract:
// - A report is due when more than IntervalMs have passed since the pacer's reference point;
//   exactly IntervalMs is not enough. Ticks are compared by their unsigned 32-bit difference, so
//   a wrap of the clock between two readings changes nothing.
// - Due() reads the clock once and answers whether a report is due now. Where the reference point
//   lies depends on how the pacer starts:
//     Waits     the pacer's making, then the last Due() that answered true: none in the first
//               interval, then at most one per interval;
//     AtOnce    the first Due() answers true, later ones as with Waits;
//     HoldsOff  the pacer's making, and it never moves: nothing in the first interval, then every
//               Due() answers true.
//   Waits and HoldsOff read the clock when made; AtOnce does not.
// - Restart() reads the clock and makes that reading the reference point: for a loop that reports
//   outside the pace (its first report) or that counts the interval from the end of its report
//   rather than from the check.
// - The clock defaults to TickCount. Not thread-safe; one pacer per loop.
class ProgressPacer
{
public:
    static constexpr std::uint32_t IntervalMs = 100;

    enum class Start
    {
        Waits,
        AtOnce,
        HoldsOff
    };

    explicit ProgressPacer(Start start = Start::Waits, TickClock clock = {});

    bool Due();
    void Restart();

private:
    std::uint32_t now() const;

    TickClock m_clock;
    Start m_start;
    std::uint32_t m_reference = 0;
    bool m_dueOnce = false; // AtOnce: the first report has been due
};

} // namespace core
