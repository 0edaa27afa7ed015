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

} // namespace recognizetest
