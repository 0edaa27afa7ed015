#include "render/strip/stripstudy.h"

#include <gtest/gtest.h>

#include "core/bytes.h"
#include "study/research/research_fixture.h"
#include "support/studybuilder.h"

namespace {

TEST(StripStudyOf, PointsAtTheStudysParts)
{
    testsupport::BuiltStudy built;
    TResearch& study = *built.Study;
    study.SetLead2Used(false);
    const render::TStripStudy view = render::StripStudyOf(study);
    EXPECT_EQ(view.Signal, study.Signal.get());
    EXPECT_EQ(view.Complexes, &study.Results->Complexes);
    EXPECT_EQ(view.Violates, &study.Results->Violates);
    EXPECT_EQ(view.Selector, study.Selection.get());
    EXPECT_EQ(view.HeartRate.AverageInterval, study.Results->HeartRateSettings().AverageInterval);
    EXPECT_EQ(view.HeartRate.MaxRr, study.Results->HeartRateSettings().MaxRr);
    EXPECT_EQ(view.LeadsUsed, (std::array<bool, 3> { true, false, true }));
    EXPECT_FALSE(view.BpMarkText) << "no blood pressure, no look-up";
}

TEST(StripStudyOf, BloodPressureMarkIsTheNearestValidMeasurement)
{
    testsupport::BuiltStudy built;
    TResearch& study = *built.Study;
    // One measurement at 10:00 of the study's day, half an hour after its 9:30 start.
    const auto bytes = researchtest::BpSection(study.StartTime, 600);
    core::ByteReader in(bytes);
    ASSERT_TRUE(study.Pressure->ReadSection(in));
    study.Kind |= StudyKindOscillometric;
    const render::TStripStudy view = render::StripStudyOf(study);
    ASSERT_TRUE(view.BpMarkText);
    EXPECT_EQ(view.BpMarkText(250, 72), "ЧСС: 72 уд/мин, АД: 124/81 мм рт.ст (10:00:00)");
    EXPECT_EQ(view.BpMarkText(250, 0), "АД: 124/81 мм рт.ст, Пульс: 66 уд/мин (10:00:00)");

    // The view follows the study: once the measurements are gone there is nothing to show.
    study.Pressure->Clear();
    EXPECT_EQ(view.BpMarkText(250, 72), "");
}

} // namespace
