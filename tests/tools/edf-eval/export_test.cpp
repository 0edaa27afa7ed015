#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "formats/violate.h"
#include "study/recognize/recognize.h"
#include "study/research/edfexport.h"
#include "study/research/research.h"
#include "tools/ecgsynth/studyrun.h"
#include "tools/edf-eval/agreement.h"
#include "tools/edf-eval/edfplus.h"

namespace {

using namespace edfeval;

// Two hours of the usual day with its couplets and runs thirty times as frequent: the analysis
// finds ventricular and supraventricular extrasystoles, couplets and runs, pauses, and a
// supraventricular beat followed by a ventricular one (a mixed couplet), whose first beat no
// supraventricular extrasystole, couplet or run covers.
ecgsynth::SynthOptions recording()
{
    ecgsynth::SynthOptions o;
    o.Seconds = 2 * 3600;
    o.Seed = 1;
    o.RunScale = 30;
    return o;
}

std::vector<std::uint8_t> readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The program's EDF+ export of an analysed recording, read by the EDF+ definition apart from the
// program's EDF code, agrees with that analysis (the study's beats labelled by the tool's own
// reading of its rhythm events) on every beat: its class and its sample time. The first beat of the
// mixed couplet is written "S".
TEST(EdfExportAgreement, TheExportOfAnAnalysedRecordingAgreesWithItsAnnotationsBeatForBeat)
{
    TResearch study;
    std::string error;
    ASSERT_TRUE(ecgsynth::OpenSyntheticStudy(study, recording(), ".", "agreement", error)) << error;
    study.SetStartTime(core::EncodeDateTime(2024, 3, 4, 9, 0, 0, 0));
    ecgsynth::AnalyseStudy(study);
    const TRecognize& results = *study.Results;

    std::map<std::int16_t, int> types;
    for (const TViolate& event : results.Violates.Single)
        ++types[event.Type];
    using namespace formats;
    for (const std::int16_t type : { ViolateVentricularExtrasystole, ViolateVentricularCouplet, ViolateVentricularRun,
             ViolateSupraventricularExtrasystole, ViolateSupraventricularRun, ViolatePause, ViolateMixedCouplet })
        ASSERT_GT(types[type], 0) << "the recording holds no event of type " << type;

    ExportEdf(study, "agreement.edf", 1, false);
    ASSERT_EQ(study.LastError, 0);
    const EdfPlusFile file = ReadEdfPlus(readAll("agreement.edf"));
    ASSERT_TRUE(file.Ok) << file.Error;
    const Agreement agreement = Compare(StudyBeats(study), file);
    EXPECT_TRUE(agreement.Whole()) << AgreementText(agreement);
    EXPECT_EQ(agreement.Beats + agreement.LeftOut, results.Complexes.Count());
    EXPECT_GT(agreement.Beats, 9000);
    EXPECT_GT(agreement.Classes.at('S'), 0);
    EXPECT_GT(agreement.Classes.at('V'), 0);

    for (const TViolate& event : results.Violates.Single) {
        if (event.Type != ViolateMixedCouplet)
            continue;
        std::int32_t first = -1;
        for (std::int32_t i = 0; i < results.Complexes.Count() && first < 0; ++i)
            if (results.Complexes[i]->Position >= event.Start)
                first = results.Complexes[i]->Position;
        const std::int64_t onset = std::int64_t { first } * (TicksPerSecond / SamplesPerSecond);
        std::vector<std::string> texts;
        for (const EdfPlusAnnotation& a : file.Annotations)
            if (a.Onset == onset)
                texts.push_back(a.Text);
        EXPECT_EQ(texts, std::vector<std::string> { "S" }) << "the mixed couplet at sample " << event.Start;
    }
}

} // namespace
