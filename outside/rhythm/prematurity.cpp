#include "outside/rhythm/prematurity.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "formats/violate.h"
#include "outside/rhythm/recentmedian.h"

namespace rhythm {
namespace {

// A supraventricular premature beat is conducted as the sinus beats are: its QRS is at most this
// much wider than theirs (samples: 20 ms). A wider early beat is aberrant or ventricular.
constexpr std::int32_t WiderQrs = 5;

// The sinus cycle is trusted only when the intervals it comes from agree within 40 % of it (a
// breathing sinus arrhythmia stays well within; the irregular intervals at the edges of a
// fibrillation do not), and while it is recent: without a sinus interval for 10 s (a stretch of
// bigeminy, a run) it is learnt again.
constexpr std::int32_t MaxSpread = 4; // tenths of the cycle
constexpr std::int32_t StaleCycle = 2500; // samples

bool supraventricular(char c)
{
    return c == 'N' || c == 'U';
}

// After a ventricular or paced beat the sinus node may or may not have been reset, and a beat of
// undetermined shape may be no beat at all, so only a beat that follows a supraventricular one
// can be judged early. It comes early against the sinus cycle and, when the interval before it
// is a sinus one, against that interval too: a premature beat breaks the rhythm at once, a sinus
// rhythm speeds up from beat to beat.
bool early(const std::vector<Beat>& beats, std::size_t i, std::int32_t cycle, const Limits& limits)
{
    const Beat& b = beats[i];
    if (b.Class != 'N' || !b.Measured || cycle <= 0 || i < 2)
        return false;
    const Beat& before = beats[i - 1];
    if (before.Class != 'N')
        return false;
    const bool sinusBefore = before.Measured && supraventricular(beats[i - 2].Class);
    return std::int64_t { b.Rr } * 10 < std::int64_t { cycle } * 9
        && (!sinusBefore || std::int64_t { b.Rr } * 10 < std::int64_t { before.Rr } * 9)
        && (limits.MaxPreEctopic <= 0 || b.Rr <= limits.MaxPreEctopic);
}

} // namespace

bool TellsPrematureBeats(std::int16_t kind)
{
    switch (kind) {
    case formats::RhythmAtrialFibrillation:
    case formats::RhythmAtrialFlutter:
    case formats::RhythmIdioventricular:
    case formats::RhythmIrregular:
    case formats::RhythmPaced:
        return false;
    default:
        return true;
    }
}

bool FindPrematurity(const std::vector<Beat>& beats, const std::vector<std::int16_t>& kinds, const Limits& limits,
    Pacer& pacer, Prematurity& out)
{
    const std::size_t n = beats.size();
    out.Early.assign(n, 0);
    out.Cycle.assign(n, 0);
    RecentMedian<8> sinus;
    RecentMedian<16> width;
    std::int64_t lastSinus = 0; // position of the beat that ended the last sinus interval
    const auto addSinus = [&](std::size_t i) {
        const Beat& b = beats[i];
        if (i > 0 && b.Class == 'N' && beats[i - 1].Class == 'N' && b.Measured && b.Rr < limits.MinPause
            && out.Early[i] == 0 && out.Early[i - 1] == 0) {
            sinus.Add(b.Rr);
            lastSinus = b.Position;
            if (b.QrsWidth > 0)
                width.Add(b.QrsWidth);
        }
    };

    // A ventricular extrasystole leaves the sinus node alone: the sinus beats around an isolated
    // one are two sinus cycles apart (a full compensatory pause). So a bigeminy still tells the
    // sinus cycle. A span shorter than four thirds of the cycle known is one cycle with the
    // extrasystole squeezed in (an interpolated beat), and is not taken.
    const auto addCompensated = [&](std::size_t i) {
        if (i < 2 || beats[i].Class != 'N' || beats[i - 1].Class != 'V' || beats[i - 2].Class != 'N'
            || !beats[i].Measured || !beats[i - 1].Measured)
            return;
        const std::int32_t half = (beats[i].Position - beats[i - 2].Position) / 2;
        const std::int32_t cycle = sinus.Median(4);
        if (half >= limits.MinPause || std::int64_t { half } * 3 < std::int64_t { cycle } * 2)
            return;
        sinus.Add(half);
        lastSinus = beats[i].Position;
    };

    std::size_t i = 1;
    while (i < n) {
        if (!pacer.Tick(i))
            return false;
        if (!TellsPrematureBeats(kinds[i])) {
            sinus.Clear();
            ++i;
            continue;
        }
        if (beats[i].Position - lastSinus > StaleCycle)
            sinus.Clear();
        addCompensated(i);
        std::int32_t cycle = sinus.Median(4);
        if (std::int64_t { sinus.Spread() } * 10 > std::int64_t { cycle } * MaxSpread)
            cycle = 0;
        out.Cycle[i] = cycle;
        if (!early(beats, i, cycle, limits)) {
            addSinus(i);
            ++i;
            continue;
        }
        // A run of early beats, all judged against the cycle before it.
        const std::int32_t normalWidth = width.Median(4);
        std::size_t last = i;
        bool wide = false;
        while (true) {
            wide = wide || (normalWidth > 0 && beats[last].QrsWidth > normalWidth + WiderQrs);
            if (last + 1 >= n || beats[last + 1].Class != 'N' || !beats[last + 1].Measured
                || !TellsPrematureBeats(kinds[last + 1])
                || std::int64_t { beats[last + 1].Rr } * 10 >= std::int64_t { cycle } * 9)
                break;
            ++last;
            out.Cycle[last] = cycle;
            if (!pacer.Tick(last))
                return false;
        }
        bool premature = false;
        if (last + 1 < n && beats[last + 1].Measured) {
            const Beat& after = beats[last + 1];
            if (supraventricular(after.Class))
                premature = std::int64_t { after.Rr - beats[last].Rr } * 5 >= cycle;
            else if (last - i < 2)
                premature = std::int64_t { beats[i].Rr } * 5 < std::int64_t { cycle } * 4;
        }
        for (std::size_t k = i; k <= last; ++k) {
            if (premature && !wide)
                out.Early[k] = 1;
            else if (!premature && !wide)
                addSinus(k); // a change of the sinus rate, which the cycle follows
        }
        i = last + 1;
    }
    return true;
}

} // namespace rhythm
