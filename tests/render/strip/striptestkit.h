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
#include "core/tempfolder.h"
#include "render/strip/stripstudy.h"
#include "study/recognize/recognize.h"
#include "study/recognize/beats/selector.h"
#include "study/signal/ecgsource.h"
#include "support/studybuilder.h"
#include "support/synthetic_ecg.h"
#include "support/systemtime.h"

namespace striptest {

// `seconds` of a recording paced in the atria and the ventricles, with the pacemaker channel.
inline testsupport::SyntheticOptions PacedOptions(int seconds)
{
    testsupport::SyntheticOptions o;
    o.Frames = 250 * seconds;
    o.PacemakerChannel = true;
    o.Paced = true;
    o.AtrialPacing = true;
    return o;
}

class Study
{
public:
    explicit Study(const testsupport::SyntheticOptions& options = testsupport::SyntheticOptions {})
    {
        InitBuiltInProfile(m_defaults);
        Ecg = testsupport::MakeSyntheticEcg(options);
        const std::string path = m_folder.Path() + "/signal.raw";
        testsupport::WriteRawSignal(path, Ecg);
        EXPECT_TRUE(Source.OpenRaw(path, Ecg.Channels, options.PacemakerChannel, 0, options.AdcBits));
        const SYSTEMTIME start = testsupport::SystemTime(2024, 3, 5, 9, 30);
        Source.SetStartTime(&start);
        Results = std::make_unique<TRecognize>(&Source, m_defaults, m_settings, nullptr);
        Selector = std::make_unique<TSelector>(*Results);
        testsupport::AppendSyntheticBeats(Results->Complexes, Ecg);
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
