#pragma once

// A study object over a synthetic 24-hour three-lead recording at 12 bits (about 100,000 beats),
// started 05.03.2024 09:00, with the planned beats as its beat list, for the benchmarks of pages
// and windows. Made once per process in the process's temporary folder; the settings store of the
// benchmark is a file there too.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "foundation/settings.h"
#include "core/registry.h"
#include "core/tempfolder.h"
#include "formats/violate.h"
#include "study/research/research.h"
#include "bench/pageparts.h"
#include "bench/plannedday.h"
#include "tools/ecgsynth/studywriter.h"
#include "tools/ecgsynth/synthesizer.h"

namespace benchday {

struct ResearchDay
{
    TDefaults Defaults;
    TAppSettings Settings;
    std::unique_ptr<TResearch> Study;
    std::unique_ptr<core::RegistryHive> Hive;
    std::unique_ptr<TSettingsStore> Store;
    PageParts Parts;

    // The pages' context over `study` (this day's when null).
    TPageContext Context(TResearch* study = nullptr)
    {
        return Parts.Context(study != nullptr ? *study : *Study, Settings, *Store, Defaults);
    }
};

// A study over a synthetic recording of `seconds` (the day's leads and resolution), written as
// `name` in the process's temporary folder, with its planned beats as the beat list.
inline ResearchDay* MakeResearchDay(std::int64_t seconds, const std::string& name)
{
    auto* d = new ResearchDay;
    InitBuiltInProfile(d->Defaults);
    ecgsynth::SynthOptions o = DayOptions();
    o.Seconds = seconds;
    ecgsynth::StudyTarget target;
    target.EcgPath = core::ProcessTempFolder().Path() + "/" + name;
    target.Start.wYear = 2024;
    target.Start.wMonth = 3;
    target.Start.wDay = 5;
    target.Start.wHour = 9;
    std::string error;
    if (!ecgsynth::WriteSyntheticStudy(o, target, error))
        std::fprintf(stderr, "no synthetic recording: %s\n", error.c_str());
    const ecgsynth::Synthesizer synth(o); // the beats the recording holds
    d->Study = std::make_unique<TResearch>(d->Defaults, d->Settings, nullptr);
    TResearch& s = *d->Study;
    s.Signal->Open(target.EcgPath);
    s.Kind = StudyKindChest;
    s.SetStartTime(core::EncodeDateTime(2024, 3, 5, 9, 0, 0, 0));
    s.SetLead1Used(true);
    s.SetLead2Used(true);
    s.SetLead3Used(true);
    for (const ecgsynth::PlannedBeat& b : synth.Plan().Beats())
        s.Results->AppendComplex(PlannedComplex(b, 14));
    s.Results->EnsureSorted();
    s.Results->RecalcRR();
    d->Hive = std::make_unique<core::RegistryHive>(core::ProcessTempFolder().Path() + "/" + name + ".reg");
    d->Store = std::make_unique<TSettingsStore>(*d->Hive);
    return d;
}

inline ResearchDay& TheResearchDay()
{
    static ResearchDay* made = MakeResearchDay(DayOptions().Seconds, "day.ecg");
    return *made;
}

// Replaces the study's single events with a ventricular extrasystole over every 'V' beat, as the
// rhythm analysis would leave them.
inline void MarkVentricularEvents(TRecognize& r)
{
    r.Violates.Single.clear();
    for (std::int32_t i = 0; i < r.Complexes.Count(); ++i) {
        const TComplex& beat = *r.Complexes[i];
        if (beat.Class == 'V')
            r.Violates.Single.push_back(
                TViolate { beat.Position - 12, beat.Position + 14, formats::ViolateVentricularExtrasystole });
    }
}

} // namespace benchday
