#include "tools/ecgsynth/studyrun.h"

#include <string>

#include <gtest/gtest.h>

#include "study/recognize/recognize.h"
#include "study/research/research.h"

namespace {

using ecgsynth::SynthOptions;

// Ten minutes of three leads; with `paced`, a slow sinus rhythm under a demand pacemaker at 60 per
// minute, so that nearly every beat is paced, and the pacemaker channel.
SynthOptions recording(bool paced)
{
    SynthOptions o;
    o.Seconds = 10 * 60;
    o.Seed = 31;
    o.Leads = 3;
    o.Paced = paced;
    o.PacemakerChannel = paced;
    o.Fibrillation = false;
    o.HeartRate = paced ? 45 : 70;
    return o;
}

TEST(SyntheticStudyRun, AStudyIsPacedExactlyWhenItsSignalHasAPacemakerChannel)
{
    for (const bool paced : { false, true }) {
        TResearch study;
        std::string error;
        ASSERT_TRUE(ecgsynth::OpenSyntheticStudy(study, recording(paced), ".", "pacing_type", error)) << error;
        EXPECT_EQ(study.PacingType, paced ? -1 : 0) << "paced " << paced;
    }
}

// The paced complexes are recognised from the channel's spikes and so never reach the QT
// measurement: taken for the patient's own beats, their long QT at exactly the pacing interval (where
// the correction leaves QT as it is) made one prolongation episode of the whole recording.
TEST(SyntheticStudyRun, APacedRecordingIsAnalysedAsPacedAndItsComplexesMakeNoQtEpisode)
{
    TResearch study;
    std::string error;
    ASSERT_TRUE(ecgsynth::OpenSyntheticStudy(study, recording(true), ".", "paced_qt", error)) << error;
    ecgsynth::AnalyseStudy(study);
    const TRecognize& results = *study.Results;
    ASSERT_GT(results.Complexes.Count(), 500);
    int paced = 0;
    for (int i = 0; i < results.Complexes.Count(); ++i)
        paced += results.Complexes[i]->Class == 'P' ? 1 : 0;
    EXPECT_GT(paced, results.Complexes.Count() * 3 / 4);
    for (const auto& episode : results.QtEpisodes)
        ADD_FAILURE() << "QT episode at sample " << episode->Start << ", " << episode->Duration << " samples, QTc "
                      << episode->QTc << " ms";
}

} // namespace
