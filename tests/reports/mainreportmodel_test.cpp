/*
 * Checks the texts that MainReportTexts makes for the main results page. Each test builds a study
 * in memory with the kit's Study, changes beats, results or patient fields, then compares the
 * returned texts and flags with literal strings. The texts are a snapshot of the study at the
 * call, so a test that changes the study asks for them again. Beats stand 200 samples apart from
 * sample 1000, which at 75 beats a minute means 250 samples a second; the expected times and
 * pauses follow from that.
 */
#include "reports/mainreportmodel.h"

#include <memory>

#include <gtest/gtest.h>

#include "abpm/bpanalysis.h"
#include "abpm/bpdevicerecord.h"
#include "mainstudykit.h"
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
    // The share is taken of all 10000 beats: 95 are 0.95% and print as 1%, 90 are 0.9% and print
    // as <1%. With none, a word replaces the number.
    for (const Case& c : { Case { 95, "95 (1%)" }, Case { 90, "90 (<1%)" }, Case { 0, "Нет" } }) {
        Study s(10000);
        // A step of seven keeps the marked beats distinct and inside the list: the last is 94 * 7
        // = 658.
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
    // An empty department stays empty, while the height and palate, which the test leaves unset,
    // print a dash.
    EXPECT_EQ(t.Department, "");
    EXPECT_TRUE(t.EcgBand && t.PaceBand && t.NoteTopLine && t.BorderShape);
    EXPECT_EQ(t.Ventricular.Total, "—");
    EXPECT_EQ(t.Ventricular.LongestRun, "—");
    EXPECT_EQ(t.MaxPause, "—");

    // "DisableFirstPageInReport": no ECG and pacing bands, no top line over the conclusion.
    t = MainReportTexts(s.research, true);
    EXPECT_FALSE(t.EcgBand || t.PaceBand || t.NoteTopLine || t.BorderShape);
}

// A blood-pressure study: no ECG type line, the duration of its measurements, no heart rate.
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
    // Minutes count from midnight: 10:00, the study's start, and 09:45 the next day. With no
    // signal, the duration is the 1425 minutes between them, 23:45:00.
    for (int minutes : { 600, 600 + 23 * 60 + 45 }) {
        r.Minutes = minutes;
        ASSERT_TRUE(pressure.AddDeviceMeasurement(r));
    }
    const TMainReportTexts t = MainReportTexts(s.research, false);
    EXPECT_EQ(t.Type, "");
    EXPECT_EQ(t.Duration, s.research.GetDurationText());
    EXPECT_EQ(t.Duration, "23:45:00");
    EXPECT_EQ(t.MaxHr, "—");
    EXPECT_EQ(t.MinHr, "—");
    EXPECT_EQ(t.Complexes, "0");
}

TEST(MainReportModel, RunsPausesAndHeartRate)
{
    Study s(600);
    s.research.Results->Violates.Single = {
        { 1990, 2410, 258 }, // beats at 2000, 2200, 2400
        { 5013, 5589, 266 }, // between the beats at 5000 and 5600 (artefacts between them)
    };
    // Beats 21 and 22 stand at 5200 and 5400. As artefacts they do not end the pause, which runs
    // from 5000 to 5600: 600 samples, 2400 ms, not the 2304 ms between the marks 5013 and 5589.
    s.beat(21).Class = s.beat(22).Class = 'A';
    s.research.SleepStart = s.research.SleepEnd = core::EncodeTime(23, 0, 0, 0);
    const TMainReportTexts t = MainReportTexts(s.research, false);
    EXPECT_EQ(t.Ventricular.Runs, "1");
    EXPECT_EQ(t.Ventricular.Total, "1 (<1%)");
    EXPECT_EQ(t.Ventricular.LongestRun, "3 компл (10:00:08)");
    EXPECT_EQ(t.Ventricular.LongestRunDetail.rfind("с ЧСС ", 0), 0u);
    EXPECT_TRUE(t.ShiftRows);
    EXPECT_EQ(t.Pauses, "1");
    // The time fits the middle of the pause, 5300 / 250 = 21.2 s after 10:00:00, not its start at
    // 20 s.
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
    // Ventricular spike first, atrial second, 0 for no spike. Two of the four pairs have both, so
    // 1000 beats split into 500 dual, 250 ventricular and 250 atrial; these shares are of the
    // paced beats, not of all beats.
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
