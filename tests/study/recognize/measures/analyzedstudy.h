#pragma once

// A program's study (linked libraries) opened on a synthetic recording written to a scratch file
// and put through the full automatic analysis, for the tests of the measuring libraries' wiring.

#include <fstream>
#include <ios>
#include <string>

#include <gtest/gtest.h>

#include "../../analysis/analysisfakes.h"
#include "core/tempfolder.h"
#include "study/analysis/analysisrun.h"
#include "study/research/research.h"
#include "support/synthetic_ecg.h"

namespace recognizetest {

// `minutes` of the synthetic recording at 250 samples a second on a still baseline.
inline testsupport::SyntheticEcg SteadyEcg(int minutes)
{
    testsupport::SyntheticOptions o;
    o.Frames = minutes * 60 * 250;
    o.WanderMv = 0;
    return testsupport::MakeSyntheticEcg(o);
}

// Writes `ecg` into `folder`, opens `study` on it with all three leads and runs the full analysis.
inline void AnalyzeSynthetic(TResearch& study, const testsupport::SyntheticEcg& ecg, core::TempFolder& folder)
{
    const std::string path = folder.Path() + "/signal.raw";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(
            reinterpret_cast<const char*>(ecg.Samples.data()), static_cast<std::streamsize>(ecg.Samples.size() * 2));
    }
    ASSERT_TRUE(study.Signal->OpenRaw(path, ecg.Channels, false, 0, ecg.AdcBits));
    study.Kind = StudyKindChest;
    study.Loaded = true;
    study.SetLead1Used(true);
    study.SetLead2Used(true);
    study.SetLead3Used(true);

    analysistest::FakeProgress progress;
    TAnalysisRun run(study, AppSettings(), Defaults(), OurAnalysisLibraries(), progress, TAnalysisHost {});
    run.RunFull(TAnalysisChoice {});
}

// The program's studies and recognitions take the linked library that `library` reads from the
// results; the studies tests build take none, so that a test puts its fake in place.
template <class Api, class Slot> void ExpectLinkedLibrary(const Api& linked, Slot library)
{
    TResearch study;
    EXPECT_EQ(library(*study.Results), &linked);
    TEcgSource signal;
    TRecognize results(&signal);
    EXPECT_EQ(library(results), &linked);
    Environment env;
    TResearch forTests(env.Defaults, env.Settings, nullptr);
    EXPECT_EQ(library(*forTests.Results), nullptr);
}

} // namespace recognizetest
