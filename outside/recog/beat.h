#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "outside/recog/atrial.h"
#include "outside/recog/detector.h"
#include "outside/recog/signal.h"

namespace recog {

// Samples of a beat's shape kept per lead: from 120 ms before the fiducial point to 160 ms
// after it, baseline removed.
inline constexpr int ShapeBefore = Ms(120);
inline constexpr int ShapeAfter = Ms(160);
inline constexpr int ShapeLength = ShapeBefore + ShapeAfter + 1;
inline constexpr int MaxShapeLeads = 3;

// What the analysis knows of one beat.
struct Beat
{
    std::int64_t Position = 0;
    std::int32_t QrsOnset = 0; // offsets from Position, samples
    std::int32_t QrsEnd = 0;
    std::int32_t TEnd = 0;
    std::int32_t Rr = 0; // to the previous beat, 0 for the first
    std::int32_t VentricularSpike = 0;
    std::int32_t AtrialSpike = 0;
    std::int32_t Noise = 0; // 1000 x the detection energy around the beat / at the beat
    // 1000 x the lower of the detection energies before and after the beat / at the beat: a wide
    // complex raises the energy after it, noise both.
    std::int32_t NoiseBothSides = 0;
    bool Matched = false; // alike its family's template (not put there for want of a free family)
    bool InNoise = false; // noisier on both sides than the recording's calm stretches (set when placed)
    std::int32_t LocalRr = 0; // the normal RR where the beat was placed, 0 not yet known
    std::int32_t Family = -1;
    std::uint32_t FamilySerial = 0; // which family held that place when the beat joined it
    float NormalCorrelation = 1; // shape against the normal template when placed
    float VentricularLikeness = -1; // best shape correlation with a ventricular family of calm signal
    char Class = 'N';
    char Sent = 0; // the class last reported
    std::uint8_t Clipped = 0;
    std::uint8_t Muted = 0;
    std::uint8_t Trusted = 0; // bit per shape lead: clean enough to judge the shape by
    std::uint8_t AtrialLikeness = 0; // the atrial wave's likeness (AtrialLikenessCode); 0 not known
    std::uint8_t AtrialTemplate = 0; // which template it was read on (RecogAtrialTemplateByte); 0 not known
};

// The baseline-removed shape of a beat in up to three leads, and its QRS outline.
struct Shape
{
    std::array<std::array<float, ShapeLength>, MaxShapeLeads> Lead {};
    int Leads = 0;
};

// QRS width of a shape (in samples), from the slopes summed over its leads: the outline of a
// template is steadier than that of any single noisy beat.
// Only the leads of `leadMask` count.
int ShapeWidth(const std::array<std::array<float, ShapeLength>, MaxShapeLeads>& shape, int leads, unsigned leadMask);

// Delineation and shape of beats, reading the signal around them.
class Delineator
{
public:
    Delineator(const SignalView& signal, int mainLead);

    // Fills QrsOnset, QrsEnd and `shape`; `previousEnd` is the last sample of the beat before (or
    // the region's first sample - 1).
    void Delineate(Beat& beat, Shape& shape, std::int64_t previousEnd) const;

    // T-wave end, once the next beat is known (-1 when it is not).
    void FindTEnd(Beat& beat, std::int64_t nextPosition) const;

    // The smoothed signal of the shape leads before the fiducial point `position`, where the
    // P wave lies.
    void ReadAtrial(std::int64_t position, AtrialWindow& out) const;

    // The leads that carry the shape (up to three, the main lead first).
    const std::vector<int>& ShapeLeads() const { return m_shapeLeads; }

    // The frame in [from, to] where the signal looks most like `pattern` (a shape of the same
    // leads, fiducial point at ShapeBefore): Pearson correlation over the shape leads together
    // and the energy ratio there. False when the range is empty.
    bool FindLike(const Shape& pattern, std::int64_t from, std::int64_t to, std::int64_t& best, float& correlation,
        float& ratio) const;

    // The detector's trust bits (by analysed lead) turned into bits by shape lead.
    std::uint8_t ShapeTrust(std::uint32_t leadBits) const;

private:
    // Means of a lead over 2 x half + 1 samples centred on each frame of [from, to].
    void movingMean(int lead, std::int64_t from, std::int64_t to, int half, std::vector<float>& out) const;

    const SignalView& m_signal;
    std::vector<int> m_shapeLeads;
    mutable std::vector<std::int32_t> m_values; // scratch of movingMean
    mutable std::vector<float> m_atrialScratch; // scratch of ReadAtrial
};

} // namespace recog
