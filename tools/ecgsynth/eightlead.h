#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ecgsynth {

// Sample rate of the eight-lead output.
inline constexpr int EightLeadRate = 500;

// The model's three leads as a recorder of twelve leads stores them: I, II, V1..V6 at 500 per
// second. The model's leads look like a left precordial lead (1), a right precordial lead (2) and
// an inferior limb lead (3); the eight are blends of them that give the usual R-wave progression
// from V1 to V6 and upright R waves in I and II (plausible waveforms, not a torso model). Model
// frame n is output frame 2n; frame 2n + 1 lies halfway to the next model frame (the last one
// repeats), the pacemaker channel too, so that positions at 250 per second stay as they were.
//
// With fromFoot the first two channels hold what a recorder measures against the left-leg
// electrode: A = -II, B = -III (= I - II), as files with the lead-system letter 'A' store them.
// Values are signed ADC units, saturated to +-limit.
class EightLeadMapper
{
public:
    // `auxChannels` (0 or 1) channels follow the three model leads and the eight output leads.
    EightLeadMapper(bool fromFoot, int auxChannels, int limit);

    int Channels() const { return 8 + m_aux; }

    // Appends the output frames that `frames` (whole model frames, 3 leads + aux each) complete to
    // `out`; Finish() appends the last one. Blocks may be cut anywhere between frames.
    void Map(std::span<const std::int16_t> frames, std::vector<std::int16_t>& out);
    void Finish(std::vector<std::int16_t>& out);

private:
    // One output frame `share` of the way from model frame `from` to `to`.
    void append(const std::int16_t* from, const std::int16_t* to, double share, std::vector<std::int16_t>& out) const;

    bool m_fromFoot;
    int m_aux;
    int m_limit;
    std::vector<std::int16_t> m_previous; // the last model frame of the previous call
};

} // namespace ecgsynth
