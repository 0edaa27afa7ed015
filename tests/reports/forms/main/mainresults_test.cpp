/*
 * Checks the figures and short texts of a study's main results: shares in percent, the type line,
 * counts of arrhythmias, pauses and paced beats, and the day and night heart rates. Inputs are
 * built by hand, with addBeat laying out a beat list and literal events placed over it, so the
 * expected numbers can be worked out from the positions in the test. Positions and intervals are
 * in samples at 250 a second: 200 samples are 800 ms, or 75 beats a minute. Events carry only
 * bounds and a type, so the length of a run comes from the beats found inside it.
 */
#include "reports/forms/main/mainresults.h"

#include <memory>

#include <gtest/gtest.h>

#include "study/recognize/beats/complexlist.h"
#include "study/recognize/events/violatelists.h"
#include "study/recognize/heartrate/heartrate.h"
#include "study/signal/timebase.h"

namespace {

// Ownership of the new beat passes to the list, so a test that needs more fields set reaches it
// through beats.Last(). Rr is stored as given, not derived from the spacing, so a gap in the
// positions does not change it. The tests add beats in ascending position.
void addBeat(TComplexList& beats, std::int32_t position, char type = 'N', std::int16_t rr = 200)
{
    auto beat = std::make_unique<TComplex>();
    beat->Position = position;
    beat->Class = type;
    beat->QrsOnset = -10;
    beat->QrsEnd = 12; // extent: position - 10 .. position + 12
    beat->Rr = rr;
    beats.Append(std::move(beat));
}

TEST(MainResults, SharesOfTheComplexes)
{
    struct Case
    {
        std::int64_t count;
        std::int64_t complexes;
        const char* text;
    };
    // 0.95% already prints as 1% while 0.90% does not, and 12.5% rounds up to 13%. A total of zero
    // gives the lowest text, whatever the count.
    for (const Case& c : { Case { 95, 10000, " (1%)" }, Case { 90, 10000, " (<1%)" }, Case { 0, 0, " (<1%)" },
             Case { 7, 0, " (<1%)" }, Case { 1, 2, " (50%)" }, Case { 1, 8, " (13%)" }, Case { 25, 10000, " (<1%)" } })
        EXPECT_EQ(PercentText(c.count, c.complexes), c.text) << c.count << " of " << c.complexes;

    for (const Case& c : { Case { 1000, 100000, " (1%)" }, Case { 5, 1000, " (<1%)" }, Case { 3, 0, " (<1%)" },
             Case { 300, 1000, " (30%)" } })
        EXPECT_EQ(WholePercentText(c.count, c.complexes), c.text) << c.count << " of " << c.complexes;
}

TEST(MainResults, TypeLineOfTheStudy)
{
    struct Case
    {
        std::uint32_t kind;
        int leads;
        const char* text;
    };
    // With only 0x10 set, or no bit at all, the line stays empty, even when three leads are given.
    const Case cases[] = {
        { 0x1, 2, "Регистрация ЭКГ в двух грудных отведениях" },
        { 0x1, 1, "Регистрация ЭКГ в одном грудном отведении" },
        { 0x11, 3, "Регистрация ЭКГ в трех грудных отведениях" }, // the blood-pressure bit is not named
        { 0x4, 12, "Регистрация ЭКГ в 12-ти стандартных отведениях" },
        { 0x2, 3, "Регистрация ЭКГ в трех ортогональных отведениях" },
        { 0x1000, 3, "Регистрация ЭКГ в трех отведениях в системе EASI" },
        { 0x8, 2, "Регистрация ЭКГ в двух отведениях" },
        { 0x8, 5, "Регистрация ЭКГ в  отведениях" },
        { 0x10, 0, "" },
        { 0, 3, "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(StudyTypeText(c.kind, c.leads), c.text) << std::hex << c.kind;
}

TEST(MainResults, EventsCountRunsAndPausesByTheirBeats)
{
    TComplexList beats;
    // Leaving out 5200 and 5400 opens a 600-sample gap between the beats at 5000 and 5600 for the
    // pause to span.
    for (std::int32_t p = 1000; p <= 9000; p += 200)
        if (p != 5200 && p != 5400)
            addBeat(beats, p);
    TViolateLists events(beats);
    events.Single = {
        { 1000, 1000, 256 }, // single
        { 1190, 1410, 257 }, // couplet
        { 1990, 2410, 258 }, // run of the beats at 2000, 2200, 2400
        { 2500, 2550, 258 }, // a run between beats: no beat in it
        { 3590, 4010, 258 }, // as long as the first: the first stays the longest
        { 6000, 6000, 261 }, { 6190, 6810, 263 }, // four beats
        { 5013, 5589, 266 }, // between the beats at 5000 and 5600
        { 7013, 7050, 266 }, // no beat after it: its own span
        { 8000, 8000, 300 }, // not counted
    };
    // Three groups over one stretch: 259 raises the ventricular bigeminy, 264 and 265 the
    // supraventricular bigeminy and trigeminy. None of them adds to Events or Complexes.
    events.Group = { { 3000, 3400, 259 }, { 3000, 3400, 264 }, { 3000, 3400, 265 } };
    // Runs are collected from this list as well as from Single; this one holds the beats at 8200,
    // 8400, 8600 and 8800.
    events.TachyBrady = { { 8200, 8810, 258 } }; // four beats: the longest now
    const TEventCounts counts = CountEvents(events, beats, THeartRateSettings {});

    const TArrhythmiaCounts& v = counts.Ventricular;
    EXPECT_EQ(v.Singles, 1);
    EXPECT_EQ(v.Couplets, 1);
    EXPECT_EQ(v.Runs, 4);
    // One single, one couplet and four runs: the run without beats still counts as an event,
    // though it adds no complexes.
    EXPECT_EQ(v.Events, 6);
    EXPECT_EQ(v.RunComplexes, 3 + 0 + 3 + 4);
    EXPECT_EQ(v.Complexes, 1 + 2 + 10);
    EXPECT_EQ(v.LongestRun, 4);
    EXPECT_EQ(v.LongestRunMiddle, (8200 + 8810) / 2);
    EXPECT_EQ(v.Bigeminy, 1);
    EXPECT_EQ(v.Trigeminy, 0);

    const TArrhythmiaCounts& s = counts.Supraventricular;
    EXPECT_EQ(s.Singles, 1);
    EXPECT_EQ(s.Runs, 1);
    EXPECT_EQ(s.Events, 2);
    EXPECT_EQ(s.Complexes, 1 + 4);
    EXPECT_EQ(s.LongestRun, 4);
    EXPECT_EQ(s.Bigeminy, 1);
    EXPECT_EQ(s.Trigeminy, 1);

    EXPECT_EQ(counts.Pauses, 2);
    // The length is measured between the surrounding beats, 5600 - 5000, while the middle comes
    // from the event's own bounds and is 5301.
    EXPECT_EQ(counts.LongestPause, 600); // 2,400 ms
    EXPECT_EQ(counts.LongestPauseMiddle, (5013 + 5589) / 2);

    // Of two equal runs the first stays the longest; a run without beats never is.
    TViolateLists equal(beats);
    equal.Single = { { 2500, 2550, 258 }, { 1990, 2410, 258 }, { 3590, 4010, 258 } };
    const TEventCounts tie = CountEvents(equal, beats, THeartRateSettings {});
    EXPECT_EQ(tie.Ventricular.LongestRun, 3);
    EXPECT_EQ(tie.Ventricular.LongestRunMiddle, (1990 + 2410) / 2);
    TViolateLists empty(beats);
    empty.Single = { { 2500, 2550, 258 } };
    EXPECT_EQ(CountEvents(empty, beats, THeartRateSettings {}).Ventricular.LongestRun, 0);
}

TEST(MainResults, PacedBeatsBySpikes)
{
    TComplexList beats;
    // Each pair is the ventricular spike, then the atrial one, with zero for no spike. The fourth
    // beat has neither, so it counts in Total alone: 2 + 1 + 1 makes four of the five.
    const std::pair<std::int16_t, std::int16_t> spikes[]
        = { { -8, -48 }, { -8, 0 }, { 0, -48 }, { 0, 0 }, { -8, -48 } };
    std::int32_t p = 1000;
    for (const auto& [ventricular, atrial] : spikes) {
        addBeat(beats, p += 200, 'P');
        beats.Last()->VentricularSpike = ventricular;
        beats.Last()->AtrialSpike = atrial;
    }
    addBeat(beats, p += 200, 'N');
    const TPacedCounts counts = CountPaced(beats);
    EXPECT_EQ(counts.Total, 5);
    EXPECT_EQ(counts.Dual, 2);
    EXPECT_EQ(counts.Ventricular, 1);
    EXPECT_EQ(counts.Atrial, 1);
}

TEST(MainResults, DayAndNightRatesAndTheCircadianIndex)
{
    // A day from 07:00: 80 beats a minute until 23:00, then 64.
    TTimeBase study;
    study.Start = core::EncodeDateTime(2026, 3, 1, 7, 0, 0, 0);
    study.Kind = 1;
    study.SampleCount = 24 * 900000;
    TComplexList beats;
    // An hour is 900000 samples, so sixteen hours after the 07:00 start is 23:00, the sleep start
    // passed below.
    const std::int32_t evening = 16 * 900000;
    for (std::int32_t p = 100; p < study.SampleCount;) {
        // The interval is also the step to the next beat, which keeps Rr and the positions
        // consistent. 15000 / 187 is 80.2 and 15000 / 234 is 64.1, hence the expected 80 and 64.
        const std::int16_t rr = p < evening ? 187 : 234;
        addBeat(beats, p, 'N', rr);
        p += rr;
    }
    const TDayNightRates rates = DayNightRates(
        beats, study, THeartRateSettings {}, core::EncodeTime(23, 0, 0, 0), core::EncodeTime(7, 0, 0, 0));
    EXPECT_EQ(rates.Day, 80);
    EXPECT_EQ(rates.Night, 64);
    EXPECT_EQ(CircadianIndexText(rates.Day, rates.Night), "1,25 (25%)");

    struct Case
    {
        std::int32_t day;
        std::int32_t night;
        const char* text;
    };
    // 150/149 is about 1.007, shown as 1,01 with a change under one percent; the reverse prints
    // the same <1% without a minus sign. Equal rates give 0%, not <1%, and a zero rate on either
    // side gives an empty text.
    for (const Case& c : { Case { 64, 64, "1,00 (0%)" }, Case { 150, 149, "1,01 (<1%)" },
             Case { 149, 150, "0,99 (<1%)" }, Case { 60, 80, "0,75 (-25%)" }, Case { 0, 64, "" }, Case { 80, 0, "" } })
        EXPECT_EQ(CircadianIndexText(c.day, c.night), c.text) << c.day << "/" << c.night;
}

} // namespace
