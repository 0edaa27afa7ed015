#include "reports/forms/main/mainreportmodel.h"

#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "abpm/bpanalysis.h"
#include "abpm/bpdevicerecord.h"
#include "tests/reports/mainstudykit.h"
#include "study/recordingjournal/journal.h"
#include "study/patient/patient.h"
#include "study/recognize/recognize.h"

namespace {

using mainstudy::Study;

TEST(MainReportModel, ArtefactsPatientAndBands)
{
    struct Case
    {
        int artefacts;
        const char* text;
    };
    for (const Case& c : { Case { 95, "95 (1%)" }, Case { 90, "90 (<1%)" }, Case { 0, "Нет" } }) {
        Study s(10000);
        for (int i = 0; i < c.artefacts; ++i)
            s.beat(i * 7).Class = 'A';
        const TMainReportTexts t = MainReportTexts(s.research, false);
        EXPECT_EQ(t.Complexes, "10000");
        EXPECT_EQ(t.Artefacts, c.text);
    }

    Study s(100, 0x11);
    s.research.Journal->MedCard = "A-17";
    s.research.Journal->Department = "";
    s.research.Patient->Sex = 2;
    s.research.PacingType = 10; // VVI
    TMainReportTexts t = MainReportTexts(s.research, false);
    EXPECT_EQ(t.Type, "Регистрация ЭКГ в трех грудных отведениях");
    EXPECT_EQ(t.Sex, "Жен");
    EXPECT_EQ(t.Height, "—");
    EXPECT_EQ(t.Palate, "—");
    EXPECT_EQ(t.MedCard, "A-17");
    EXPECT_EQ(t.Department, "");
    EXPECT_TRUE(t.EcgBand && t.PaceBand && t.NoteTopLine && t.BorderShape);
    EXPECT_EQ(t.Ventricular.Total, "—");
    EXPECT_EQ(t.Ventricular.LongestRun, "—");
    EXPECT_EQ(t.MaxPause, "—");

    // "DisableFirstPageInReport": no ECG and pacing bands, no top line over the conclusion.
    t = MainReportTexts(s.research, true);
    EXPECT_FALSE(t.EcgBand || t.PaceBand || t.NoteTopLine || t.BorderShape);
}

// Page 1 prints the pacing band for every paced study, one whose type is not given (-1, what
// the receive window sets with the pacemaker channel on) too; type 0 is an unpaced study.
TEST(MainReportModel, EveryPacingTypeButNoneGetsThePacingBand)
{
    for (const std::int32_t type : { -1, 1, 10, 22, 0 }) {
        Study s(100);
        s.research.PacingType = type;
        const TMainReportTexts t = MainReportTexts(s.research, false);
        EXPECT_EQ(t.PaceBand, type != 0) << type;
        EXPECT_EQ(t.BorderShape, type != 0) << type;
    }
}

// A blood-pressure study: its own type line, the duration of its measurements, no ECG results and
// the blood-pressure results of the conclusion's summary.
TEST(MainReportModel, BloodPressureStudy)
{
    Study s(0, 0x10);
    s.research.Signal->Channels = 0;
    s.research.Signal->SampleCount = 0;
    TBpAnalysis& pressure = *s.research.Pressure;
    pressure.Reset(s.research.StartTime);
    TBpDeviceRecord r;
    r.SignalEnd = kDefaultBpDataRegionSize;
    r.Flags = TBpDeviceRecord::FlagOscillometric;
    for (int minutes : { 600, 600 + 23 * 60 + 45 }) {
        r.Minutes = minutes;
        ASSERT_TRUE(pressure.AddDeviceMeasurement(r));
    }
    TMainReportTexts t = MainReportTexts(s.research, false);
    EXPECT_EQ(t.Type, "Суточное мониторирование артериального давления");
    EXPECT_EQ(t.Duration, s.research.GetDurationText());
    EXPECT_EQ(t.Duration, "23:45:00");
    EXPECT_FALSE(t.EcgBand || t.PaceBand || t.BorderShape);
    EXPECT_TRUE(t.BpBand && t.NoteTopLine);

    Study day(0, 0x10);
    day.research.Signal->Channels = 0;
    day.research.Signal->SampleCount = 0;
    day.addPressureDay();
    t = MainReportTexts(day.research, false);
    EXPECT_EQ(t.BpPerformed, "80 (из 80)");
    EXPECT_EQ(t.BpValid, "80 (100%)");
    EXPECT_EQ(t.BpPeriodTitle[0], "Днем (07:00:00 - 23:00:00)");
    EXPECT_EQ(t.BpPeriodTitle[1], "Ночью (23:00:00 - 07:00:00)");
    // Systolic, diastolic, mean pressure and pulse: the day's and the night's levels, a little
    // pulled toward each other by the minutes interpolated across the change.
    const double levels[2][4] = { { 140, 90, 106, 75 }, { 110, 70, 83, 60 } };
    for (int period = 0; period < 2; ++period)
        for (int k = 0; k < 4; ++k) {
            const std::string& text = t.BpMeans[static_cast<std::size_t>(period)][static_cast<std::size_t>(k)];
            std::string number = text;
            std::replace(number.begin(), number.end(), ',', '.');
            EXPECT_NEAR(std::stod(number), levels[period][k], 3.0) << period << " " << k << " " << text;
        }

    // An ECG study with blood pressure shows both; the preference leaves both out.
    Study both(100, 0x11);
    both.addPressureDay();
    t = MainReportTexts(both.research, false);
    EXPECT_TRUE(t.EcgBand && t.BpBand);
    EXPECT_EQ(t.Type, "Регистрация ЭКГ в трех грудных отведениях");
    t = MainReportTexts(both.research, true);
    EXPECT_FALSE(t.EcgBand || t.BpBand || t.NoteTopLine);
}

TEST(MainReportModel, RunsPausesAndHeartRate)
{
    Study s(600);
    s.research.Results->Violates.Single = {
        { 1990, 2410, 258 }, // beats at 2000, 2200, 2400
        { 5013, 5589, 266 }, // between the beats at 5000 and 5600 (artefacts between them)
    };
    s.beat(21).Class = s.beat(22).Class = 'A';
    s.research.SleepStart = s.research.SleepEnd = core::EncodeTime(23, 0, 0, 0);
    const TMainReportTexts t = MainReportTexts(s.research, false);
    EXPECT_EQ(t.Ventricular.Runs, "1");
    EXPECT_EQ(t.Ventricular.Total, "1 (<1%)");
    EXPECT_EQ(t.Ventricular.LongestRun, "3 компл (10:00:08)");
    EXPECT_EQ(t.Ventricular.LongestRunDetail.rfind("с ЧСС ", 0), 0u);
    EXPECT_TRUE(t.ShiftRows);
    EXPECT_EQ(t.Pauses, "1");
    EXPECT_EQ(t.MaxPause, "2400 мс (10:00:21)");
    // Sleep start equal to sleep end: the whole mean only, no circadian index.
    EXPECT_FALSE(t.SleepSplit);
    EXPECT_EQ(t.HrateTitle, "Средняя ЧСС:");
    EXPECT_EQ(t.Hrate, "75 уд/мин");
    EXPECT_EQ(t.Circadian, "");
}

TEST(MainReportModel, PacingLines)
{
    // A dual-chamber pacemaker with 1,000 of 100,000 beats paced.
    Study s(100000);
    s.research.PacingType = 22; // DDD
    const std::pair<std::int16_t, std::int16_t> spikes[] = { { -8, -48 }, { -8, 0 }, { 0, -48 }, { -8, -48 } };
    for (int i = 0; i < 1000; ++i) {
        TComplex& b = s.beat(i * 50);
        b.Class = 'P';
        b.VentricularSpike = spikes[i % 4].first;
        b.AtrialSpike = spikes[i % 4].second;
    }
    TMainReportTexts t = MainReportTexts(s.research, false);
    EXPECT_TRUE(t.PaceDetails);
    EXPECT_EQ(t.PaceType, "DDD");
    EXPECT_EQ(t.PaceCount, "1000 (1%), из них:");
    EXPECT_EQ(t.PaceDual, "500 (50%)");
    EXPECT_EQ(t.PaceVentricular, "250 (25%)");
    EXPECT_EQ(t.PaceAtrial, "250 (25%)");

    // A single-chamber one prints only the total.
    s.research.PacingType = 10; // VVI
    t = MainReportTexts(s.research, false);
    EXPECT_FALSE(t.PaceDetails);
    EXPECT_EQ(t.PaceCount, "1000 (1%)");
    EXPECT_EQ(t.PaceDual, "");
}

} // namespace
