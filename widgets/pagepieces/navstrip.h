#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The position strip under a thumbnail grid: every item as a tick on one time scale over the
// whole study, the current item, and the item the mouse points at. Plain arithmetic, no widget;
// the strip widget (navstripview.h) draws it.
//
// Scale: with S = the study length - 1 and a margin m at each end of a strip W pixels wide,
// x = round(clamp(s, 0, S) / (S / (W - 2m)) + m), halves up. When S < 1 or W <= 2m the scale
// has no room: every mark lies at x = m and every x means sample 0 (never a division by zero).
//
// Items come as one or more sequences of sample positions (the complexes page passes one per
// family); the strip does not own them, and the owner keeps them alive and unchanged while the
// strip may read them (SetSequences again after a change).

namespace thumbs {

inline constexpr int kStripHoverReach = 3; // pixels on either side of a tick

struct TStripItem
{
    int Sequence = -1; // -1: none
    int Index = -1;
    bool operator==(const TStripItem&) const = default;
    bool Valid() const { return Sequence >= 0 && Index >= 0; }
};

class TNavStrip
{
public:
    // m: 4 for the pages and the complex and event review windows, 3 for the similar complexes.
    explicit TNavStrip(int margin = 4);

    int Margin() const { return m_margin; }
    // The study's length in samples (GetStudyLength).
    void SetStudyLength(std::int32_t length) { m_length = length; }
    void SetWidth(int width) { m_width = width; }
    int Width() const { return m_width; }

    void SetSequences(std::vector<std::span<const std::int32_t>> sequences) { m_sequences = std::move(sequences); }
    void SetPositions(std::span<const std::int32_t> positions) { m_sequences = { positions }; }
    const std::vector<std::span<const std::int32_t>>& Sequences() const { return m_sequences; }

    int SampleToX(std::int64_t sample) const;
    // The sample under a pixel: x held at most at W - m, the pixels from m on at S / (W - 2m)
    // samples each, rounded half up.
    std::int32_t XToSample(int x) const;

    // The tick x of every item, sequence by sequence in list order, skipping an x equal to the
    // previous tick's of the same sequence.
    std::vector<int> TickXs() const;

    // The item the mouse points at: in each sequence the first item whose tick lies within 3
    // pixels of x starts a run, and the following items are taken while each is strictly nearer;
    // over the sequences the nearest of those wins, the earlier sequence on a tie.
    TStripItem HoverAt(int x) const;

private:
    bool noRoom() const;

    int m_margin = 4;
    std::int32_t m_length = 0;
    int m_width = 0;
    std::vector<std::span<const std::int32_t>> m_sequences;
};

} // namespace thumbs
