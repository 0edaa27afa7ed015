#pragma once

#include <cstdint>
#include <vector>

#include "tools/ecgsynth/scenario.h"

namespace ecgsynth {

// The waves of the beats on up to three leads, in mV. Lead 1 looks like a left precordial lead
// (tall R, upright T: where ST depression shows most), lead 2 like a right precordial one (small
// r, deep S, flat or inverted T, the largest fibrillation waves), lead 3 like an inferior limb
// lead (clear P). Each patient (seed) gets its own amplitudes.
//
// A beat is drawn from tables made once: the complex (the QRS, with its P wave for an atrial
// ectopic beat, or the wide complex of a ventricular ectopic or paced beat) at its R peak, a sinus
// beat's P wave at its PR interval before the QRS, and the T wave at a distance that follows the
// RR interval (a longer cycle, a later T), plus the ST offset between the J point and the T peak.
// Drawing costs a few additions per sample and lead.
class Morphology
{
public:
    Morphology(int leads, std::uint64_t seed);

    // Frames a beat reaches before and after its position; a beat with a P wave that was not
    // conducted reaches as far as that one (BlockedPReach at most).
    static constexpr int ReachBefore = 75;
    static constexpr int ReachAfter = 140;
    static constexpr int BlockedPReach = 400;
    static constexpr int FarthestBlockedP = BlockedPReach - 22; // the apex; the wave reaches PHalf before it
    // Frames this beat reaches before its position: a P wave not conducted, or one a long PR
    // before a wide complex, lies beyond the complex's own reach.
    static int ReachBeforeOf(const PlannedBeat& beat)
    {
        return beat.BlockedP != 0 || beat.PrSeconds > PlannedBeat::LongestPr ? BlockedPReach : ReachBefore;
    }

    // Adds the beat to `block`: mV values of frames [first, first + count), leads interleaved.
    void AddBeat(const PlannedBeat& beat, std::int64_t first, std::int64_t count, float* block) const;

    // The J point of a narrow complex (frames after the R peak) and the ST point of a scripted
    // episode (frames after J).
    static constexpr int JPoint = 11;
    static constexpr int ScriptPointAfterJ = 20;
    // Where the waves of a beat lie, in frames from its position, as the model draws them.
    struct BeatWaves
    {
        int POnset = 0; // 0 without a P wave
        int PApex = 0;
        int QrsOnset = 0;
        int J = 0; // end of the QRS
        int TPeak = 0;
        int TEnd = 0; // by the tangent method
    };
    static BeatWaves WavesOf(const PlannedBeat& beat);
    // The mean of the beat alone (no neighbour, no noise) over the 3 frames around `offset` from
    // its position, in mV.
    double LevelAt(const PlannedBeat& beat, int offset, int lead) const;

    // A scripted segment in mV at k frames after J: the depth at the ST point, with its shape.
    static double ScriptedSegment(double depthMv, StSegmentShape shape, int k);

private:
    enum Complex
    {
        NarrowComplex, // a sinus beat's QRS; its P wave moves with the PR interval
        EctopicAtrialComplex,
        VentricularComplex0,
        VentricularComplex1,
        PacedComplex,
        BundleBranchComplex, // right bundle-branch block: rsR' on the right precordial lead
        EctopicBundleBranchComplex, // an atrial ectopic beat conducted with that block
        Complexes
    };
    enum TWave
    {
        NarrowT,
        WideT0,
        WideT1,
        PacedT,
        BundleBranchT,
        TWaves
    };
    static constexpr int ComplexBefore = ReachBefore;
    static constexpr int ComplexAfter = 50;
    static constexpr int TBefore = 60;
    static constexpr int TAfter = 42;
    static constexpr int TLength = TBefore + 1 + TAfter;
    // The sinus P wave's table, around its apex (four widths either way).
    static constexpr int PHalf = 22;
    static_assert(FarthestBlockedP + PHalf <= BlockedPReach);
    static constexpr int PLength = 2 * PHalf + 1;

    const float* complex(Complex c, int lead) const;
    // A narrow beat's T wave falls faster at faster rates, so that its whole QT (not only the T
    // peak) follows the RR relation: its falling width in steps of TFallStep from TFallLeast.
    static constexpr double TFallLeast = 0.018; // seconds
    static constexpr double TFallMost = 0.050;
    static constexpr double TFallStep = 0.0005;
    static constexpr int TFalls = 65; // (TFallMost - TFallLeast) / TFallStep + 1
    static int tFall(const PlannedBeat& beat, double tPeakSeconds);
    // The waves, and the index of the narrow T wave's falling width (0 for a wide beat).
    static BeatWaves wavesOf(const PlannedBeat& beat, int& fall);

    const float* tWave(TWave t, int lead, int fall) const;
    const float* pWave(int lead) const;

    int m_leads;
    std::vector<float> m_complexes; // [complex][lead][ComplexBefore + 1 + ComplexAfter]
    std::vector<float> m_tWaves; // [t wave][lead][TBefore + 1 + TAfter]: wide beats
    std::vector<float> m_narrowT; // [fall][lead][TBefore + 1 + TAfter]: narrow beats
    std::vector<float> m_pWaves; // [lead][2 x PHalf + 1]
    std::vector<float> m_ectopicPWaves; // an atrial ectopic beat's, as m_pWaves
    float m_stWeight[3] = {};
    float m_spikeWeight[3] = {};
};

} // namespace ecgsynth
