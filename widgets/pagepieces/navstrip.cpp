/*
 * Converts between samples and strip pixels, and finds ticks and the hovered item on that scale.
 * Length and width must be set first, as both start at 0, which counts as no room. TickXs and
 * HoverAt share SampleToX, so hovering agrees with the ticks.
 */
#include "widgets/pagepieces/navstrip.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace thumbs {

TNavStrip::TNavStrip(int margin)
    : m_margin(margin)
{
}

bool TNavStrip::noRoom() const
{
    return m_length - 1 < 1 || m_width <= 2 * m_margin;
}

int TNavStrip::SampleToX(std::int64_t sample) const
{
    if (noRoom())
        return m_margin;
    const double last = static_cast<double>(m_length - 1);
    const double s = std::clamp(static_cast<double>(sample), 0.0, last);
    // Length 1001, width 108 and margin 4 make 10 samples a pixel: sample 255 gives floor(25.5 + 4
    // + 0.5) = 30.
    return static_cast<int>(std::floor(s / (last / (m_width - 2 * m_margin)) + m_margin + 0.5));
}

std::int32_t TNavStrip::XToSample(int x) const
{
    if (noRoom())
        return 0;
    const double last = static_cast<double>(m_length - 1);
    // Pixels in the right margin give the last sample, those in the left margin sample 0.
    const int held = std::min(x, m_width - m_margin);
    const double s = last / (m_width - 2 * m_margin) * std::max(held - m_margin, 0);
    return static_cast<std::int32_t>(std::floor(s + 0.5));
}

std::vector<int> TNavStrip::TickXs() const
{
    std::vector<int> out;
    for (const auto& sequence : m_sequences) {
        int previous = -1;
        bool first = true;
        for (const std::int32_t p : sequence) {
            const int x = SampleToX(p);
            if (first || x != previous)
                out.push_back(x);
            previous = x;
            first = false;
        }
    }
    return out;
}

TStripItem TNavStrip::HoverAt(int x) const
{
    TStripItem best;
    int bestDistance = 0;
    for (int s = 0; s < static_cast<int>(m_sequences.size()); ++s) {
        const auto& sequence = m_sequences[s];
        int kept = -1;
        int keptDistance = 0;
        for (int i = 0; i < static_cast<int>(sequence.size()); ++i) {
            const int d = std::abs(SampleToX(sequence[i]) - x);
            if (kept < 0) {
                if (d <= kStripHoverReach) {
                    kept = i;
                    keptDistance = d;
                }
            } else if (d < keptDistance) {
                kept = i;
                keptDistance = d;
            } else {
                // Stopping here relies on ascending positions: for ticks 10, 12, 13 and x = 12,
                // the run starts at 10, moves to 12 and ends at 13.
                break;
            }
        }
        if (kept >= 0 && (!best.Valid() || keptDistance < bestDistance)) {
            best = TStripItem { s, kept };
            bestDistance = keptDistance;
        }
    }
    return best;
}

} // namespace thumbs
