// The program's study with the linked QT library: a full automatic analysis of a synthetic
// recording fills the QT quanta with measured intervals.

#include <cstdint>

#include <gtest/gtest.h>

#include "tests/study/recognize/measures/analyzedstudy.h"

namespace {

TEST(QtLibraryWiring, TheProgramsStudiesUseTheLinkedLibrary)
{
    recognizetest::ExpectLinkedLibrary(IntervoApi(), [](const TRecognize& r) { return r.QtLibrary; });
}

TEST(QtLibraryWiring, AFullAnalysisMeasuresTheQtQuanta)
{
    const testsupport::SyntheticEcg ecg = recognizetest::SteadyEcg(6);
    core::TempFolder folder(core::DefaultTempBase());
    TResearch study;
    ASSERT_NO_FATAL_FAILURE(recognizetest::AnalyzeSynthetic(study, ecg, folder));

    const TRecognize& r = *study.Results;
    ASSERT_GT(r.Complexes.Count(), 300);
    ASSERT_EQ(r.QtQuants.Count(), (r.Complexes.Count() - 1) / 8);
    std::int32_t measured = 0;
    for (std::int32_t i = 0; i < r.QtQuants.Count(); ++i) {
        const QTQuant& q = *r.QtQuants[i];
        if (q.ComplexCount == 0)
            continue;
        ++measured;
        // A QT of 300-480 ms, its apex before its end, J after Q onset.
        EXPECT_GE(q.Qt, 75);
        EXPECT_LE(q.Qt, 120);
        EXPECT_GT(q.Qt, q.QtM);
        EXPECT_GT(q.Qt, q.Jt);
        EXPECT_GT(q.Rr, 0);
    }
    EXPECT_GT(measured, r.QtQuants.Count() * 9 / 10);
}

} // namespace
