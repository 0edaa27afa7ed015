#pragma once

// A whole study in memory, built in code for the tests of pages and windows: a synthetic signal
// mapped as the study's signal, its true beats as the beat list (bounds and RR filled), one
// ventricular extrasystole event per premature beat, an ECG kind, a start time and every lead
// analysed. Header-only, since the test support library sits below the study model.

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/violate.h"
#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "core/datetime.h"
#include "core/tempfolder.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "support/synthetic_ecg.h"

namespace testsupport {

// The samples as a raw interleaved signal file.
inline void WriteRawSignal(const std::string& path, const SyntheticEcg& ecg)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(ecg.Samples.data()), static_cast<std::streamsize>(ecg.Samples.size() * 2));
}

// The synthetic beats as beat records: R peak, class, pacing spikes, bounds (wider for the
// ectopic and paced beats) and RR.
inline void AppendSyntheticBeats(TComplexList& list, const SyntheticEcg& ecg)
{
    std::int32_t previous = -1;
    for (const SyntheticBeat& b : ecg.Beats) {
        auto beat = std::make_unique<TComplex>();
        beat->Position = static_cast<std::int32_t>(b.Position);
        beat->Class = b.Class;
        const bool wide = b.Class != 'N';
        beat->POffset = wide ? 0 : -40;
        beat->QrsOnset = wide ? -20 : -10;
        beat->QrsEnd = wide ? 22 : 12;
        beat->TEnd = 90;
        beat->Rr = static_cast<std::int16_t>(previous < 0 ? 0 : beat->Position - previous);
        if (b.VentricularSpike >= 0)
            beat->VentricularSpike = static_cast<std::int16_t>(b.VentricularSpike - b.Position);
        if (b.AtrialSpike >= 0)
            beat->AtrialSpike = static_cast<std::int16_t>(b.AtrialSpike - b.Position);
        previous = beat->Position;
        list.Append(std::move(beat));
    }
}

inline const TDateTime kBuiltStudyStart = core::EncodeDateTime(2024, 3, 5, 9, 30, 0, 0);

class BuiltStudy
{
public:
    explicit BuiltStudy(const SyntheticOptions& options = SyntheticOptions {})
    {
        InitBuiltInProfile(m_defaults);
        Ecg = MakeSyntheticEcg(options);
        const std::string path = m_folder.Path() + "/signal.raw";
        WriteRawSignal(path, Ecg);
        Study = std::make_unique<TResearch>(m_defaults, m_settings, nullptr);
        EXPECT_TRUE(Study->Signal->OpenRaw(path, Ecg.Channels, options.PacemakerChannel, 0, options.AdcBits));
        Study->Kind = StudyKindChest;
        Study->Loaded = true;
        Study->SetStartTime(kBuiltStudyStart);
        Study->SetLead1Used(true);
        Study->SetLead2Used(true);
        Study->SetLead3Used(true);
        AppendSyntheticBeats(Study->Results->Complexes, Ecg);
        for (const SyntheticBeat& b : Ecg.Beats) {
            if (b.Class == 'V') {
                const auto at = static_cast<std::int32_t>(b.Position);
                Study->Results->Violates.Single.push_back(
                    TViolate { at - 20, at + 22, formats::ViolateVentricularExtrasystole });
            }
        }
    }

    // Positions of the beats of a class (0: every beat), in list order.
    std::vector<std::int32_t> BeatPositions(char classLetter = 0) const
    {
        std::vector<std::int32_t> out;
        const TComplexList& list = Study->Results->Complexes;
        for (std::int32_t i = 0; i < list.Count(); ++i)
            if (classLetter == 0 || list[i]->Class == classLetter)
                out.push_back(list[i]->Position);
        return out;
    }

private:
    // Declared first so that they outlive the study.
    core::TempFolder m_folder { core::DefaultTempBase() };
    TDefaults m_defaults;
    TAppSettings m_settings;

public:
    SyntheticEcg Ecg;
    std::unique_ptr<TResearch> Study;
};

} // namespace testsupport
