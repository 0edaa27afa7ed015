#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "outside/recog/beat.h"

namespace recog {

// Per-patient template families and the classes they carry.
//
// Every beat joins the family whose template it matches best (correlation of the shapes over
// the shape leads at the best of a few sample shifts, similar energy); a beat that matches none
// founds a new family. A template is the running mean of its recent members. The normal
// reference is the largest of the narrow families.
//
// A family is judged against the normal one in the leads that were clean at most of the beats
// of both (a lead full of noise or artefact makes every beat look different): it is
// ventricular when its complexes are clearly wider, or different in shape and wider or early
// (early beyond the normal beats' own share, which is large in atrial fibrillation), or very
// different and far larger, or early, far larger and not quite normal; otherwise its beats are
// normal. A family with no clean lead is undetermined. The patient's own rhythm may come in
// more than one form (an intermittent bundle branch block, a shifted electrode): a family at
// least a quarter the size of the normal one whose beats come no earlier than the normal ones
// is normal too, whatever its width and shape, and so is a family at least that large whose beats
// follow a wave like the sinus P wave (seven in ten of them, the normal beats showing such waves
// too; the wave read at the QRS onset): a bundle branch block that comes with the faster rate
// while a 2:1 block leaves the narrow beats the fewer and the slower ones. A beat that comes on
// time is ventricular only when its family is also unlike each of these forms. The normal
// intervals are those between beats of any of these forms. A new family is judged at once; a
// small family's place may later go to another, its beats keeping the class they had.
//
// A beat that comes on time after a normal one, with no pause after it and a shape not turned
// against the normal one, is normal unless its family is ventricular and wide or of sixteen beats
// or more: a small complex whose parts change size with breathing drifts into such families. In
// a regular rhythm a beat of a family of fewer than sixteen beats that splits one normal interval
// in two amid the energy of the beats about it is an artefact.
//
// A beat of a rare shape, or one amid noise, must show its own evidence: in a regular rhythm
// a beat that splits one normal interval in two (a peak of noise or artefact) is an artefact,
// and a ventricular beat must come early with a pause after it (else it is undetermined). In
// an irregular rhythm a rare narrow shape is undetermined, and a rare shape very unlike the
// normal one amid heavy noise is an artefact. Beats on clipping leads are artefacts. A clean
// beat of an established ventricular family next to another such beat at a rate above the
// normal one belongs to a run (or couplet) and stays ventricular: within a run each beat is
// early only against its neighbour.
//
// Noise makes normal complexes look wide and unlike the normal ones, and its peaks are taken
// for beats. A beat lies in noise when the detection energy on both sides of the beats on time
// around it stands well above the recording's calm level (an early complex in a fast run has
// its neighbours' energy about it, so it does not speak for the noise). A beat in noise, or one
// of a family made mostly of such beats, is never ventricular by its shape or timing (noise
// shifts beats as well as it deforms them): only when it has the shape of a ventricular family
// of calm signal (it joined one, or is clearly more alike one than the normal template);
// otherwise, in a regular rhythm, it is normal when it comes on time and undetermined when not,
// and a rare shape very unlike the normal one is an artefact. A beat in noise of a family labelled
// normal that is unlike the normal template (correlation below 0.8) and comes early is undetermined
// too: neither its shape nor its timing shows it normal, unless the interval before or after it is
// early as well (a beat of a quick run).
class Classifier
{
public:
    explicit Classifier(int shapeLeads);

    // Places a beat (its Family is set); `beats` holds it as the last element.
    void Place(std::vector<Beat>& beats, const Shape& shape);

    // The class of beat `index` with what is known now (its successor may be unknown).
    char ClassOf(const std::vector<Beat>& beats, std::size_t index);

    // The normal template, when there is one with enough members to stand for the patient.
    bool NormalShape(Shape& out) const;
    // The family of the normal reference, -1 while there is none.
    int NormalFamily() const { return m_normal; }
    // The median RR between normal beats; 0 while unknown.
    double NormalRr() const { return normalRr(); }
    // The rhythm of the normal beats is regular (few of them come early).
    bool Regular() const;

    // Counts the atrial wave of a placed beat (its AtrialLikeness set) for its family.
    void NoteAtrial(const Beat& beat);

    // Final classes of every beat with the families of the whole region.
    void Finish(std::vector<Beat>& beats);

private:
    struct Family
    {
        std::array<std::array<float, ShapeLength>, MaxShapeLeads> Template {};
        std::int32_t Count = 0;
        double WidthSum = 0;
        std::array<double, MaxShapeLeads> Consistency {}; // summed lead correlations of the members
        std::array<std::int32_t, MaxShapeLeads> Trusted {}; // members whose lead was trusted
        std::int32_t Premature = 0; // members that came early
        std::int32_t Waves = 0; // members whose atrial wave was judged ..
        std::int32_t SinusWaves = 0; // .. and found like the sinus one
        std::int32_t Timed = 0; // members whose prematurity was judged
        std::int32_t Noisy = 0; // members that lay in noise
        std::int64_t LastUsed = 0;
        std::uint32_t Serial = 0; // a small family's place may be taken over by a new family
        char Label = 'N';
        bool Wide = false; // clearly wider than the normal complexes
        // The template's energy per lead at each shift a beat is matched at (seven, padded to
        // eight), kept while the template stays the same.
        using ShiftEnergies = std::array<double, 8>;
        mutable std::array<ShiftEnergies, MaxShapeLeads> Energies {};
        mutable bool EnergiesKnown = false;
    };

    struct Match
    {
        int family = -1;
        float correlation = -1;
        float ratio = 0;
        float leastLead = -1; // smallest correlation of one lead that carries energy
        std::array<float, MaxShapeLeads> lead {}; // correlation per lead
        std::array<bool, MaxShapeLeads> carries {}; // the lead carries a tenth of the energy
        std::array<double, MaxShapeLeads> energy {}; // of the compared shape, per lead
        std::array<double, MaxShapeLeads> otherEnergy {}; // of the template, per lead
        int shift = 0;
    };

    Match compare(const Shape& shape, const Family& f, int maxShift) const;
    // Moves the last beat's timing point by `by` samples, its outline and spikes staying put.
    static void moveTiming(std::vector<Beat>& beats, int by);
    Match compareTemplates(const Family& a, const Family& b) const;

    struct Verdict
    {
        char label = 'N';
        bool wide = false; // clearly wider than the reference
    };
    // Family `f` judged against the reference family `n`; `premature` is the share of its beats
    // that came early beyond that of the normal beats.
    Verdict judge(const Family& f, const Family& n, double premature) const;
    bool secondNormal(const Family& f, double normalPremature) const;
    bool conducted(const Family& f) const;
    static double prematureShare(const Family& f);
    double rrAt(const Beat& b) const;
    static bool amongEarlyBeats(const std::vector<Beat>& beats, std::size_t index, double rr);
    static bool splitsInterval(const std::vector<Beat>& beats, std::size_t index, double rr);
    bool sinusTimed(const std::vector<Beat>& beats, std::size_t index, double rr) const;
    bool inRun(const std::vector<Beat>& beats, std::size_t index) const;
    bool inNoise(std::int32_t noise) const;
    // The beat's family, or null when its place was taken over by another family since.
    const Family* familyOf(const Beat& b) const;
    void noteNoise(std::int32_t noise);
    // More than half the family's beats lay in noise.
    static bool noiseMade(const Family& f) { return 2 * f.Noisy > f.Count; }
    bool cleanVentricular(const Family& f) const;
    // The beat has the shape of a ventricular family of calm signal.
    bool calmVentricularShape(const Beat& b) const;
    void updateNormal();
    void relabel();
    void labelFamily(int index);
    double normalRr() const;
    double normalRrAt(std::size_t numerator, std::size_t denominator) const;

    int m_leads;
    std::vector<Family> m_families;
    // The noise of the recent beats (a ring and its histogram), whose lower quartile is the
    // recording's calm level.
    std::vector<std::int32_t> m_noiseRing;
    std::size_t m_noiseNext = 0;
    std::array<std::int32_t, 128> m_noiseHistogram {};
    std::deque<std::int32_t> m_onTimeNoise; // of the last few beats on time
    std::int32_t m_sinceOnTime = 0; // beats placed since the last one on time
    int m_normal = -1;
    std::uint32_t m_serial = 0; // of the last family founded
    std::int64_t m_placed = 0;
    std::int64_t m_relabelled = -1000;
    std::vector<std::int32_t> m_normalRr; // recent RR between normal beats
    std::vector<int> m_secondNormals; // frequent families that come on time (relabel)
};

} // namespace recog
