#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "outside/recog/atrial.h"
#include "outside/recog/beat.h"
#include "outside/recog/classifier.h"
#include "outside/recog/detector.h"
#include "outside/recog/pacing.h"
#include "outside/recog/signal.h"

namespace recog {

// The beats of one run, from the detector's candidates to reported records.
//
// Each candidate is delineated and held until the few after it are known: a candidate among
// neighbours that all stand barely above the energy around them lies in noise without any ECG
// and is dropped, unless it comes on time in a regular rhythm with the normal beats' shape. In a
// regular rhythm the normal template then checks the others: amid noise a candidate before the
// beat due one normal interval after the last one, and far less like the normal beats than that
// one, is a peak of the noise and becomes an artefact; a gap of
// more than 1.6 normal intervals is searched for the beat the detector missed; a beat amid
// noise that does not look normal moves to a nearby place that does, or, when the beat the
// detector found next sits where the normal beat was due, becomes an artefact. Beats are placed
// in their template families, their atrial wave is compared with the sinus one (atrial.h), and
// they are reported (kind 0) once their successor is known (for the T-wave end and the pause
// after them). At the end the classes are judged again with the
// families of the whole region and the changes reported (kind 1).
class BeatRun
{
public:
    // `report` sends one event (kind 0 or 1) and tells whether the run may go on.
    using Reporter = std::function<bool(std::uint8_t kind, const TComplex& record)>;

    BeatRun(const SignalView& signal, std::int64_t first, std::int64_t last, int mainLead, Reporter report);

    // Takes the detector's new beats (and clears the list); false when the run must stop.
    bool Take(std::vector<Candidate>& candidates);
    // Reports what is held and the revised classes; false when the run must stop.
    bool Finish();

private:
    struct Held
    {
        Beat beat;
        Shape shape;
    };

    bool gate(bool final);
    bool accept(Held& held);
    bool searchGap(const Beat& next);
    bool realign(Held& held);
    float normalLikeness(const Shape& normal, std::int64_t position) const;
    bool onTime(std::int64_t position, int most) const;
    bool dueInNoise(const Held& held) const;
    bool outshone(const Held& held) const;
    bool place(Held& held);
    void judgeAtrial(Beat& beat);
    bool report(std::size_t index, std::int64_t nextPosition);
    // `inNoise`: the beat lies in noise, as far as the beats placed so far tell.
    static TComplex record(const Beat& b, bool inNoise);

    std::int64_t m_first;
    std::int64_t m_last;
    Reporter m_report;
    Delineator m_delineator;
    Classifier m_classifier;
    Pacing m_pacing;
    AtrialTemplate m_atrial;
    LongCycles m_longCycles; // of the normal family
    int m_atrialTemplates = 1; // templates learnt so far, this one included
    int m_unlikeWindows = 0; // sinus beats in a row whose window was unlike the template
    int m_settledWindows = 0; // like windows in a row learnt since the longer cycles were known, up to Memory
    double m_normalOnset = 0; // running mean of the normal beats' QRS onset (offset)
    int m_normalOnsets = 0; // normal beats in it, up to 32
    std::deque<Held> m_held; // delineated, not yet judged
    std::deque<std::int32_t> m_pastNoise; // noise of the last judged candidates
    std::int64_t m_lastCandidate = -1; // position and QRS end of the last candidate taken
    std::int64_t m_lastCandidateEnd = -1;
    std::vector<Beat> m_beats; // accepted beats
    std::deque<Beat> m_artefacts; // artefacts waiting for the beat before them to be reported
};

} // namespace recog
