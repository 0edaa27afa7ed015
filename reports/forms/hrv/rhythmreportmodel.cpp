/*
 * Cuts the picked fragments into overlapping strips of complexes and works out the value and
 * colour of a single bar. Build replaces the whole strip list, going through the fragments in
 * order and then back over each one's strips to set the end of the printed span. RhythmBarInfo
 * keeps no state and looks only at a complex and the one before it.
 */
#include "reports/forms/hrv/rhythmreportmodel.h"

#include <algorithm>

#include "formats/complex.h"
#include "reports/pictures/atomprint.h"
#include "study/recognize/beats/complexlist.h"

namespace {

constexpr TColor kRhythmGrey = 0x6E6E6E;
constexpr int kRhythmNormalPair = 29;
constexpr int kRhythmOtherPair = 30;
constexpr int kRhythmArtefactPair = 31;

} // namespace

void TRhythmReportModel::Build(std::span<const TRhythmSite> items, std::int32_t complexCount, int capacity)
{
    m_strips.clear();
    // A strip of no bars would never use the fragment up.
    if (complexCount <= 0 || capacity <= 0)
        return;
    // 64-bit arithmetic keeps stripFirst + capacity from overflowing before it is cut to the last
    // complex.
    const std::int64_t lastComplex = complexCount - 1;
    for (std::size_t item = 0; item < items.size(); ++item) {
        const std::int64_t first = std::clamp<std::int64_t>(items[item].First, 0, lastComplex);
        const std::int64_t last = std::clamp<std::int64_t>(items[item].Last, 0, lastComplex);
        const std::size_t begin = m_strips.size();
        // With complexes 0 to 99 of a long recording and a capacity of 40, remaining runs 100, 60,
        // 20 and the strips are 0-40, 40-80 and 80-120, the last passing the fragment's end. A
        // fragment whose end lies before its start gives 0 or less and so no strip.
        std::int64_t remaining = last - first + 1;
        for (int k = 0; remaining > ShortestRun; ++k) {
            RhythmStrip strip;
            const std::int64_t stripFirst = first + static_cast<std::int64_t>(k) * capacity;
            strip.First = static_cast<std::int32_t>(stripFirst);
            strip.Last = static_cast<std::int32_t>(std::min(stripFirst + capacity, lastComplex));
            strip.Number = k;
            strip.Item = static_cast<int>(item);
            // Looks ahead with the loop's own condition, so exactly one strip of a printed
            // fragment is marked and its note is printed once.
            strip.LastStrip = remaining - capacity <= ShortestRun;
            strip.FragmentFirst = static_cast<std::int32_t>(first);
            m_strips.push_back(strip);
            remaining -= capacity;
        }
        std::int32_t spanLast = 0;
        // Walks backwards and stops at begin, so the maximum never takes in strips of an earlier
        // fragment. In the example above all three strips get 120.
        for (std::size_t i = m_strips.size(); i > begin; --i) {
            spanLast = std::max(spanLast, m_strips[i - 1].Last);
            m_strips[i - 1].SpanLast = spanLast;
        }
    }
}

void RhythmBarInfo(
    const TComplexList& beats, std::int32_t index, bool colored, const TColorTable& colors, TAtomBar& bar)
{
    bar = TAtomBar {};
    if (index < 0 || index >= beats.Count())
        return;
    const TComplex& beat = *beats[index];
    bar.Position = beat.Position;
    // Rr counts in steps of 4 ms: 200 becomes 800 ms.
    bar.Value = beat.Rr * 4;
    const TComplex* previous = index > 0 ? beats[index - 1] : nullptr;
    const bool normalPair = previous != nullptr && previous->Class == formats::ComplexClassNormal
        && beat.Class == formats::ComplexClassNormal;
    if (!colored) {
        bar.Color = normalPair ? TColor(0) : kRhythmGrey;
        return;
    }
    int entry = kRhythmOtherPair;
    // The normal pair is tested first, so previous may be null in the next branch, where the null
    // test must stay ahead of the class test.
    if (normalPair)
        entry = kRhythmNormalPair;
    else if (previous == nullptr || previous->Class == formats::ComplexClassArtefact || beat.Class == formats::ComplexClassArtefact)
        entry = kRhythmArtefactPair;
    bar.Color = colors.Data()[entry];
}
