#pragma once

// A study for the ECG painters built in code: a synthetic signal mapped through the signal store,
// its true beats as the beat list (with bounds and RR), the rhythm events and a selection.

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "foundation/appsettings.h"
#include "foundation/profile.h"
#include "platform/core/tempfolder.h"
#include "render/stripstudy.h"
#include "study/recognize/recognize.h"
#include "study/recognize/beats/selector.h"
#include "study/signal/ecgsource.h"
#include "support/synthetic_ecg.h"

namespace striptest {

class Study
{
public:
    explicit Study(const testsupport::SyntheticOptions& options = testsupport::SyntheticOptions {})
    {
        InitBuiltInProfile(m_defaults);
        Ecg = testsupport::MakeSyntheticEcg(options);
        const std::string path = m_folder.Path() + "/signal.raw";
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(Ecg.Samples.data()),
                static_cast<std::streamsize>(Ecg.Samples.size() * 2));
        }
        EXPECT_TRUE(Source.OpenRaw(path, Ecg.Channels, options.PacemakerChannel, 0, options.AdcBits));
        SYSTEMTIME start;
        start.wYear = 2024;
        start.wMonth = 3;
        start.wDay = 5;
        start.wHour = 9;
        start.wMinute = 30;
        Source.SetStartTime(&start);
        Results = std::make_unique<TRecognize>(&Source, m_defaults, m_settings, nullptr);
        Selector = std::make_unique<TSelector>(*Results);
        std::int32_t previous = -1;
        for (const testsupport::SyntheticBeat& b : Ecg.Beats) {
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
            Results->Complexes.Append(std::move(beat));
        }
    }

    render::TStripStudy View() const
    {
        render::TStripStudy s;
        s.Signal = &Source;
        s.Complexes = &Results->Complexes;
        s.Violates = &Results->Violates;
        s.Selector = Selector.get();
        return s;
    }

private:
    // Declared first so that they outlive the signal and the results.
    core::TempFolder m_folder { core::DefaultTempBase() };
    TDefaults m_defaults;
    TAppSettings m_settings;

public:
    testsupport::SyntheticEcg Ecg;
    TEcgSource Source;
    std::unique_ptr<TRecognize> Results;
    std::unique_ptr<TSelector> Selector;
};

} // namespace striptest
