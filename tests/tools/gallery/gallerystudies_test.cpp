// The gallery's studies are built as the program's own imports build them.
#include "tools/gallery/gallerystudies.h"

#include <gtest/gtest.h>

#include "abpm/bpanalysis.h"
#include "abpm/bpsummary.h"
#include "study/research/research.h"

namespace {

// Fills an empty study through the gallery's builder, then summarises its pressure data and
// compares the results as printed text, so changed sample data or changed formatting fails here.
TEST(GalleryStudies, ThePressureStudyIsCompletedAsAnImportCompletesIt)
{
    TResearch study;
    gallery::BuildPressureStudy(study);
    EXPECT_EQ(study.Kind, StudyKindOscillometric);
    EXPECT_TRUE(study.Loaded);
    // EXPECT failures above do not stop the test, so the builder must have set Pressure by here.
    const TBpSummary summary = BpSummary(*study.Pressure);
    EXPECT_EQ(summary.PerformedText(), "80 (из 80)");
    EXPECT_EQ(summary.ValidText(), "80 (100%)");
    EXPECT_EQ(summary.PeriodHoursText(0), "07:00:00 - 23:00:00");
    EXPECT_EQ(BpValueText(summary.Periods[0].Systolic.Mean), "136,3");
    EXPECT_EQ(BpValueText(summary.Periods[0].Diastolic.Mean), "85,1");
}

} // namespace
