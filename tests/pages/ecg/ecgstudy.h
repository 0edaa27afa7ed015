#pragma once

// A study built sample by sample for the ECG page's tests: a flat three-lead signal at the
// 12-bit zero line into which a test puts single peaks and dips, and beats placed by hand.

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "core/datetime.h"
#include "core/tempfolder.h"
#include "render/strip/ecgview.h"
#include "render/strip/stripstudy.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "support/beatrecord.h"

namespace testsupport {

inline constexpr std::int16_t kFlat = 2047; // the zero line of 12-bit samples

class HandStudy
{
public:
    explicit HandStudy(std::int64_t frames = 250 * 60, int leads = 3)
        : Leads(leads)
        , Samples(static_cast<std::size_t>(frames * leads), kFlat)
    {
        InitBuiltInProfile(m_defaults);
        Study = std::make_unique<TResearch>(m_defaults, m_settings, nullptr);
    }

    void Set(std::int64_t sample, int lead, int offset)
    {
        Samples[static_cast<std::size_t>(sample * Leads + lead)] = static_cast<std::int16_t>(kFlat + offset);
    }

    // A beat with the extent position - 40 .. position + 90.
    void AddBeat(std::int32_t position, std::int16_t rr = 0)
    {
        TComplex c = testsupport::BeatRecord(position);
        c.POffset = -40;
        c.Rr = rr;
        Study->Results->AppendComplex(c);
    }

    // Maps the samples as the study's signal; call after the last Set.
    void Open()
    {
        const std::string path = m_folder.Path() + "/signal.raw";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(Samples.data()), static_cast<std::streamsize>(Samples.size() * 2));
        ASSERT_TRUE(Study->Signal->OpenRaw(path, Leads, false, 0, 12));
        Study->Kind = StudyKindChest;
        Study->Loaded = true;
        Study->SetStartTime(core::EncodeDateTime(2024, 3, 5, 9, 30, 0, 0));
        Study->Results->EnsureSorted();
    }

private:
    core::TempFolder m_folder { core::DefaultTempBase() };
    TDefaults m_defaults;
    TAppSettings m_settings;

public:
    int Leads;
    std::vector<std::int16_t> Samples;
    std::unique_ptr<TResearch> Study;
};

// The strip painter over a study: 800 x 300 pixels at 25 mm/s (two samples a pixel on the
// default screen) and 10 mm/mV, the sample `centre` in the middle.
inline void SetUpView(render::TEcgView& view, TResearch& study, std::int32_t centre)
{
    view.SetStudy(render::StripStudyOf(study));
    view.SetSpeed(250);
    view.SetAmplitude(10);
    view.SetSize(800, 300);
    view.SetPosition(centre);
}

} // namespace testsupport
