#include "scoring.h"

#include <cstdlib>
#include <limits>

namespace ecgeval {
namespace {

int index(char label)
{
    switch (label) {
    case 'N':
        return 0;
    case 'S':
        return 1;
    case 'V':
        return 2;
    case 'F':
        return 3;
    case 'Q':
        return 4;
    default:
        return 5;
    }
}

constexpr std::int64_t Far = std::numeric_limits<std::int64_t>::max() / 4;

} // namespace

void Confusion::Add(const Confusion& other)
{
    for (std::size_t r = 0; r < 6; ++r)
        for (std::size_t c = 0; c < 6; ++c)
            Count[r][c] += other.Count[r][c];
}

std::int64_t Confusion::QrsTruePositives() const
{
    std::int64_t s = 0;
    for (std::size_t r = 0; r < 5; ++r)
        for (std::size_t c = 0; c < 5; ++c)
            s += Count[r][c];
    return s;
}
std::int64_t Confusion::QrsFalseNegatives() const
{
    std::int64_t s = 0;
    for (std::size_t r = 0; r < 5; ++r)
        s += Count[r][5];
    return s;
}
std::int64_t Confusion::QrsFalsePositives() const
{
    std::int64_t s = 0;
    for (std::size_t c = 0; c < 5; ++c)
        s += Count[5][c];
    return s;
}
std::int64_t Confusion::VebTruePositives() const
{
    return Count[2][2];
}
std::int64_t Confusion::VebFalseNegatives() const
{
    return Count[2][0] + Count[2][1] + Count[2][3] + Count[2][4] + Count[2][5];
}
std::int64_t Confusion::VebFalsePositives() const
{
    return Count[0][2] + Count[1][2] + Count[5][2];
}
std::int64_t Confusion::SvebTruePositives() const
{
    return Count[1][1];
}
std::int64_t Confusion::SvebFalseNegatives() const
{
    return Count[1][0] + Count[1][2] + Count[1][3] + Count[1][4] + Count[1][5];
}
std::int64_t Confusion::SvebFalsePositives() const
{
    return Count[0][1] + Count[2][1] + Count[3][1] + Count[5][1];
}

char AamiLabel(int code)
{
    switch (code) {
    case wfdb::Normal:
    case wfdb::Lbbb:
    case wfdb::Rbbb:
    case wfdb::Bbb:
        return 'N';
    case wfdb::Npc:
    case wfdb::Apc:
    case wfdb::Svpb:
    case wfdb::Aberr:
    case wfdb::Nesc:
    case wfdb::Aesc:
    case wfdb::Svesc:
        return 'S';
    case wfdb::Pvc:
    case wfdb::Ront:
    case wfdb::Vesc:
        return 'V';
    case wfdb::Fusion:
        return 'F';
    case wfdb::Unknown:
    case wfdb::Pace:
    case wfdb::Pfus:
    case wfdb::Learn:
        return 'Q';
    default:
        return 'O';
    }
}

Reference MakeReference(std::span<const wfdb::Annotation> annotations)
{
    Reference ref;
    std::int64_t vfOn = -1;
    for (const wfdb::Annotation& a : annotations) {
        if (a.Type == wfdb::VfOn) {
            vfOn = a.Time;
            continue;
        }
        if (a.Type == wfdb::VfOff) {
            if (vfOn >= 0)
                ref.Fibrillation.emplace_back(vfOn, a.Time);
            vfOn = -1;
            continue;
        }
        if (vfOn >= 0 || !wfdb::IsQrs(a.Type))
            continue; // beats inside fibrillation are not scored
        if (a.Type == wfdb::Pace || a.Type == wfdb::Pfus)
            ref.Paced = true;
        ref.Beats.push_back({ a.Time, AamiLabel(a.Type) });
    }
    if (vfOn >= 0)
        ref.Fibrillation.emplace_back(vfOn, Far);
    return ref;
}

Confusion Compare(const Reference& reference, std::span<const ScoredBeat> test, std::int64_t start, std::int64_t end,
    std::int64_t window, std::vector<Mismatch>* mismatches)
{
    Confusion result;
    const std::vector<ScoredBeat>& ref = reference.Beats;
    auto inFibrillation = [&](std::int64_t t) {
        for (const auto& [on, off] : reference.Fibrillation)
            if (on <= t && t <= off)
                return true;
        return false;
    };
    std::int64_t at = 0;
    auto pair = [&](char r, char t) {
        if (r == 'O' && t == 'O')
            return;
        if (mismatches != nullptr && r != t)
            mismatches->push_back({ r, t, at });
        result.Count[static_cast<std::size_t>(index(r))][static_cast<std::size_t>(index(t))] += 1;
    };
    auto refTime = [&](std::size_t i) { return i < ref.size() ? ref[i].Time : Far; };
    auto testTime = [&](std::size_t j) { return j < test.size() ? test[j].Time : Far; };
    auto extraTest = [&](std::size_t j) {
        // A test beat without a reference partner: not counted inside reference fibrillation.
        at = test[j].Time;
        if (!inFibrillation(test[j].Time))
            pair('O', test[j].Label);
    };

    std::size_t i = 0;
    while (i < ref.size() && ref[i].Time < start)
        ++i;
    std::size_t j = 0;
    while (j < test.size() && test[j].Time < start)
        ++j;

    // The test beat just before the scored period may still be the partner of the first
    // reference beat; a test beat just after its start that matches the next reference beat
    // better is left out.
    if (i < ref.size()) {
        const std::int64_t T = ref[i].Time;
        if (j > 0 && T - test[j - 1].Time <= window && T - test[j - 1].Time < std::llabs(T - testTime(j))) {
            pair(ref[i].Label, test[j - 1].Label);
            ++i;
        } else if (j < test.size() && test[j].Time - start <= window
            && std::llabs(T - testTime(j + 1)) < std::llabs(T - test[j].Time)) {
            ++j;
        }
    }

    while ((i < ref.size() && ref[i].Time <= end) || (j < test.size() && test[j].Time <= end)) {
        const std::int64_t T = refTime(i), T2 = refTime(i + 1);
        const std::int64_t t = testTime(j), t2 = testTime(j + 1);
        if (T >= Far && t >= Far)
            break;
        at = T < Far ? T : t;
        if (t < T) {
            if (T - t <= window && (T - t < std::llabs(T - t2) || std::llabs(T2 - t2) < std::llabs(T - t2))) {
                pair(ref[i].Label, test[j].Label);
                ++i;
                ++j;
            } else {
                extraTest(j);
                ++j;
            }
        } else {
            if (t - T <= window && (t - T < std::llabs(t - T2) || std::llabs(t2 - T2) < std::llabs(t - T2))) {
                pair(ref[i].Label, test[j].Label);
                ++i;
                ++j;
            } else {
                pair(ref[i].Label, 'O');
                ++i;
            }
        }
    }
    return result;
}

} // namespace ecgeval
