#pragma once

// A study of the ST and QT page tests: a short mapped signal standing for a longer recording (the
// pages read positions, the leads and the ADC bits, never the samples here), beats laid by hand,
// and ST and QT quanta of eight beats each written in place, as the analyses would leave them. No
// analysis library runs unless a test hands one in.

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/profile.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "support/studybuilder.h"

namespace sttest {

inline constexpr std::int32_t kRr = 200; // samples between beats
inline constexpr std::int32_t kFirstBeat = 1000;

inline testsupport::SyntheticOptions StSignal(int leads, int adcBits)
{
    testsupport::SyntheticOptions o;
    o.Frames = 250 * 4;
    o.Leads = leads;
    o.AdcBits = adcBits;
    return o;
}

// An ST episode of `type` in `lead` (from 0), its extremum halfway.
inline std::unique_ptr<TIshemia> StEpisode(int lead, std::int32_t start, std::int32_t length, int type)
{
    auto episode = std::make_unique<TIshemia>();
    episode->Lead = lead;
    episode->Start = start;
    episode->Length = length;
    episode->Type = type;
    episode->MaxPosition = start + length / 2;
    return episode;
}

class StStudy
{
public:
    // `beats` beats every kRr samples from kFirstBeat, no quanta yet, the analyses' flags clear and
    // no analysis library.
    explicit StStudy(int beats, int leads = 3, int adcBits = 10)
        : Built(StSignal(leads, adcBits))
    {
        TResearch& s = *Built.Study;
        TRecognize& r = *s.Results;
        r.Clear();
        r.StLibrary = nullptr;
        r.QtLibrary = nullptr;
        s.Signal->SampleCount = kFirstBeat + static_cast<std::int64_t>(beats + 10) * kRr;
        TComplexList& list = r.Complexes;
        for (int i = 0; i < beats; ++i) {
            auto beat = std::make_unique<TComplex>();
            beat->Position = kFirstBeat + i * kRr;
            beat->Class = 'N';
            beat->POffset = -40;
            beat->QrsOnset = -10;
            beat->QrsEnd = 12;
            beat->TEnd = 90;
            beat->Rr = static_cast<std::int16_t>(i == 0 ? 0 : kRr);
            list.Append(std::move(beat));
        }
        r.StQuantsDirty = 0;
        r.StEpisodesDirty = 0;
        r.QtDirty = 0;
        InitBuiltInProfile(m_defaults);
        Profile = m_defaults.CurrentProfile;
    }

    TResearch& Study() { return *Built.Study; }
    TRecognize& Results() { return *Built.Study->Results; }

    // The RR of every beat after the first swings 40 samples either way of kRr, slowly, as a
    // rate that wanders over the day.
    void WanderRate()
    {
        TComplexList& beats = Results().Complexes;
        for (std::int32_t i = 1; i < beats.Count(); ++i)
            beats[i]->Rr = static_cast<std::int16_t>(kRr + std::lround(40 * std::sin(i / 90.0)));
    }

    // Position of beat i.
    static std::int32_t BeatAt(int i) { return kFirstBeat + i * kRr; }

    // One ST quantum per eight beats, each with `runs[k]` as its longest run (8 past the list).
    void AddStQuanta(const std::vector<std::uint16_t>& runs = {})
    {
        const std::int32_t n = Results().Complexes.Count() / 8;
        for (std::int32_t k = 0; k < n; ++k) {
            auto quant = std::make_unique<TStQuant>();
            quant->Position = BeatAt(8 * k);
            quant->LongestRun = static_cast<std::size_t>(k) < runs.size() ? runs[static_cast<std::size_t>(k)] : 8;
            quant->ComplexCount = quant->LongestRun;
            quant->ComplexMask = 0xFF;
            Results().StQuants.Append(std::move(quant));
        }
    }

    // `count` QT quanta from the first beat, one per eight beats.
    void AddQtQuanta(std::int32_t count)
    {
        for (std::int32_t k = 0; k < count; ++k) {
            auto quant = std::make_unique<QTQuant>();
            quant->Position = BeatAt(8 * k);
            quant->ComplexCount = 8;
            Results().QtQuants.Append(std::move(quant));
        }
    }

    testsupport::BuiltStudy Built;
    TProfileV27 Profile {};

private:
    TDefaults m_defaults;
};

} // namespace sttest
