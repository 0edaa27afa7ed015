/*
 * Checks the tables that cut the chosen HRV period into equal pieces and give each piece a row of
 * time-domain or frequency-domain figures. A test lays beats in a SpanStudy, chooses a period,
 * scripts the answers of FakeVrsLibrary and calls BuildSummaryTables; it then compares the
 * formatted cells and the calls the library received. Row 0 holds the column titles, so pieces
 * start at row 1. Time-domain builds show up in the library's Calls and frequency-domain builds in
 * SpectrCalls, so each kind can be shown to leave the other's list empty.
 */
#include "pages/hrv/summarytables.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pages/hrv/varperiods.h"
#include "study/recordingjournal/journal.h"

#include "../trends/trendstudy.h"
#include "spanstudy.h"

namespace {

using hrvtest::kHour;
using hrvtest::SpanStudy;

// Gathers the first cell of each row below the titles, so index 0 of the result is table row 1.
std::vector<std::string> SummaryTimes(const TSummaryTables& tables)
{
    std::vector<std::string> times;
    for (std::size_t row = 1; row < tables.Rows().size(); ++row)
        times.push_back(tables.Rows()[row].Cells[0]);
    return times;
}

TEST(SummaryTables, PieceLengthOfTheStepItems)
{
    // Lengths are in samples at 250 a second: 75000 is 300 seconds, the five-minute step. An item
    // outside 0 to 4 falls back to the hour.
    const std::vector<std::pair<int, std::int32_t>> cases { { 0, 900000 }, { 1, 450000 }, { 2, 225000 }, { 3, 150000 },
        { 4, 75000 }, { 5, 900000 }, { -1, 900000 } };
    for (const auto& [item, length] : cases)
        EXPECT_EQ(SummaryPieceLength(item), length) << item;
    EXPECT_EQ(SummaryStepItems().size(), 5u);
    EXPECT_EQ(SummaryStepItems()[4], "По 5-минутным интервалам");
}

// Four hours of beats at RR 200 from 08:00; the period is the extra interval 08:00 - 10:20.
class SummaryTablesTest : public ::testing::Test
{
protected:
    // The beats and the interval are added after the members are built, so the tables must read
    // the study when they are built, not when they are constructed. The interval has to be in the
    // journal before ChooseInterval(0) picks it.
    SummaryTablesTest()
        : s(4, 8)
    {
        s.Lay(0, 4 * kHour, 200);
        s.Study().Journal->AddInterval(TInterval { core::EncodeTime(8, 0, 0, 0), core::EncodeTime(10, 20, 0, 0), 0 });
        periods.ChooseInterval(0);
    }

    // Declared first because the periods and the tables are constructed from this study, and
    // destroyed last for the same reason.
    SpanStudy s;
    TVarPeriods periods { s.Study() };
    trendtest::FakeVrsLibrary library;
    TSummaryTables tables { s.Study(), s.Profile, library, periods };
};

TEST_F(SummaryTablesTest, PiecesOfTheStepFromThePeriodsStart)
{
    tables.BuildSummaryTables(false, skTimeDomain, 0);
    // The period is 140 minutes, so the last piece is cut to 20 minutes. Each shown end is a
    // second before the next piece starts, which keeps neighbouring rows from sharing a time.
    EXPECT_EQ(SummaryTimes(tables),
        (std::vector<std::string> { "08:00:00 - 08:59:59", "09:00:00 - 09:59:59", "10:00:00 - 10:19:59" }));
    EXPECT_EQ(tables.Rows()[0].Cells, SummaryColumnTitles(skTimeDomain));
    EXPECT_EQ(tables.Rows()[0].Cells[2], "Средний NN, мс");
    // A row leads to the sample its piece starts at; the title row leads nowhere.
    EXPECT_EQ(tables.SelectTarget(2), kHour);
    EXPECT_EQ(tables.SelectTarget(0), -1);
    // The rate comes from the beats, not from the library: RR 200 is 800 ms, and 60000 / 800 is
    // 75.
    EXPECT_EQ(tables.Rows()[3].Cells[1], "75");
    ASSERT_EQ(library.Calls.size(), 3u);
    for (const trendtest::VrsCall& call : library.Calls)
        EXPECT_FALSE(call.Continued);
    EXPECT_EQ(library.Calls[1].FirstPosition, kHour);

    tables.BuildSummaryTables(false, skTimeDomain, 4);
    const std::vector<std::string> fine = SummaryTimes(tables);
    // 140 minutes in steps of five make 28 pieces.
    ASSERT_EQ(fine.size(), 28u);
    EXPECT_EQ(fine[0], "08:00:00 - 08:04:59");
    EXPECT_EQ(fine[1], "08:05:00 - 08:09:59");
    EXPECT_EQ(fine[27], "10:15:00 - 10:19:59");
}

TEST_F(SummaryTablesTest, TimeDomainColumns)
{
    library.Script = [](std::size_t call, const _vrs_init_struct&) {
        _vrs_responce_struct r {};
        r.NnCountWord = 999; // NN intervals enough to stand for the hour
        if (call == 0) {
            r.MeanNn = 200;
            r.Sdnn = 15;
            r.Sdann = 4;
            r.SdnnIndex = 11;
            r.Nn50 = 120;
            r.Pnn50 = 3;
            r.Rmssd = 7;
            r.Sdsd = 6;
            r.TriangularIndex = 12.346;
        } else if (call == 1) {
            r.Nn50 = 3; // at least one, but below one per cent
            r.Pnn50 = 0;
            r.MeanNn = 250;
            r.Sdnn = 1;
        }
        return r;
    };
    tables.BuildSummaryTables(false, skTimeDomain, 0);
    using Cells = std::array<std::string, SummaryColumnCount>;
    // Interval figures are turned from samples into milliseconds, so 200 becomes 800 and 15
    // becomes 60. The 8 is Sdnn as a percentage of MeanNn: 15 / 200 is 7.5 %, rounded up. Counts
    // and percentages pass unscaled, and the index is cut to two decimals.
    EXPECT_EQ(tables.Rows()[1].Cells,
        (Cells { "08:00:00 - 08:59:59", "75", "800", "60", "16", "44", "8", "120", "3", "28", "24", "12,35" }));
    // A variation of 1 / 250 rounds to 0 and is still shown as a number, whereas figures the
    // library left at zero become dashes.
    EXPECT_EQ(tables.Rows()[2].Cells,
        (Cells { "09:00:00 - 09:59:59", "75", "1000", "4", "—", "—", "0", "3", " < 1", "—", "—", "—" }));
    // The third answer holds only the NN count, so everything but the time and the beat-based rate
    // is a dash.
    EXPECT_EQ(tables.Rows()[3].Cells,
        (Cells { "10:00:00 - 10:19:59", "75", "—", "—", "—", "—", "—", "—", "—", "—", "—", "—" }));
}

// An hour of artefacts has no rate, and the library finds nothing in it.
TEST(SummaryTables, APieceWithoutRateShowsZeroAndDashes)
{
    SpanStudy s(2, 8);
    s.Lay(0, kHour, 200);
    s.Lay(kHour, 2 * kHour, 200, 'A');
    TVarPeriods periods(s.Study());
    trendtest::FakeVrsLibrary library;
    TSummaryTables tables(s.Study(), s.Profile, library, periods);
    tables.BuildSummaryTables(false, skTimeDomain, 0);
    ASSERT_EQ(tables.Rows().size(), 3u);
    using Cells = std::array<std::string, SummaryColumnCount>;
    // The study's last sample (09:59:59.996) less a second.
    EXPECT_EQ(tables.Rows()[2].Cells,
        (Cells { "09:00:00 - 09:59:58", "0", "—", "—", "—", "—", "—", "—", "—", "—", "—", "—" }));
}

// Both nights of a two-day recording, the first first, every piece its own analysis.
TEST(SummaryTables, EveryNightsPiecesInOrder)
{
    SpanStudy s(48, 10);
    s.Lay(0, 48 * kHour, 250);
    TVarPeriods periods(s.Study());
    periods.ChooseRow(vpNight);
    trendtest::FakeVrsLibrary library;
    TSummaryTables tables(s.Study(), s.Profile, library, periods);
    tables.BuildSummaryTables(false, skTimeDomain, 1);
    const std::vector<std::string> times = SummaryTimes(tables);
    // Each night runs from 01:00 to 05:00, eight half-hours, and there are two nights.
    ASSERT_EQ(times.size(), 16u);
    EXPECT_EQ(times[0], "01:00:00 - 01:29:59");
    EXPECT_EQ(times[7], "04:30:00 - 04:59:59");
    EXPECT_EQ(times[8], "01:00:00 - 01:29:59");
    // The times carry no date, so rows 1 and 9 read alike and only their targets tell the nights
    // apart: 15 and 39 hours after the 10:00 start.
    EXPECT_EQ(tables.SelectTarget(1), 15 * kHour);
    EXPECT_EQ(tables.SelectTarget(9), 39 * kHour);
    ASSERT_EQ(library.Calls.size(), 16u);
    for (const trendtest::VrsCall& call : library.Calls)
        EXPECT_FALSE(call.Continued);
}

TEST(SummaryTables, EmptyTablesAskNothingAndTheirRowsGoNowhere)
{
    SpanStudy s(4, 8);
    TVarPeriods periods(s.Study());
    trendtest::FakeVrsLibrary library;
    TSummaryTables tables(s.Study(), s.Profile, library, periods);
    for (int kind : { skTimeDomain, skFrequencyDomain }) {
        tables.BuildSummaryTables(false, kind, 0);
        // An empty table keeps its titles and 24 blank rows.
        ASSERT_EQ(tables.Rows().size(), 25u);
        EXPECT_EQ(tables.Rows()[0].Cells, SummaryColumnTitles(kind));
        for (int row = 1; row < 25; ++row) {
            EXPECT_EQ(tables.SelectTarget(row), -1);
            EXPECT_EQ(tables.Rows()[static_cast<std::size_t>(row)].Cells[0], "");
        }
    }
    EXPECT_EQ(SummaryColumnTitles(skFrequencyDomain)[2], "Стационарность");
    EXPECT_EQ(SummaryColumnTitles(skFrequencyDomain)[11], "НЧ/ВЧ (LF/HF)");

    s.Lay(0, 4 * kHour, 200);
    // There are beats now, so the clear flag alone must keep the table empty and the library
    // unasked.
    tables.BuildSummaryTables(true, skFrequencyDomain, 0);
    EXPECT_EQ(tables.Rows().size(), 25u);
    EXPECT_TRUE(library.Calls.empty());
    EXPECT_TRUE(library.SpectrCalls.empty());
}

// A piece that is not stationary, one whose spectrum fails and one with a spectrum: each ends with
// the Fourier spectrum destroyed, and the analyser is prepared once over the study's lists.
TEST_F(SummaryTablesTest, FrequencyDomainColumns)
{
    // The pieces are told apart by their first beat: at RR 200 an hour holds 4500 beats, so they
    // start at beats 0, 4500 and 9000. A negative answer stands for a piece that is not
    // stationary.
    library.Stationarity = [](int first, int) { return first == 0 ? -1 : first == 4500 ? 0 : 150; };
    library.Spectrum = [](int, int first, int) { return first == 4500 ? -1 : 0; };
    library.Params = [](int, int, int) {
        _vrs_spectra_report r {};
        r.Vlf = 12;
        r.Lf = 3.5;
        r.Hf = 2.25;
        r.Total = 17.75;
        r.VlfPeak = 0.0254;
        r.LfPeak = 0.1;
        r.LfNorm = 60.8696;
        r.HfNorm = 39.1304;
        r.LfHf = 1.5556;
        return r;
    };
    tables.BuildSummaryTables(false, skFrequencyDomain, 0);

    using Call = trendtest::SpectrCall;
    // The end index is exclusive, as each piece's end is the next one's start. A failed step skips
    // the later questions but not DestroySpectrum, so no spectrum is carried into the next piece.
    const std::vector<Call> expected { { "InitSpectrAnalyzer" }, { "GetStationarity", -1, 0, 4500 },
        { "DestroySpectrum", 1 }, { "GetStationarity", -1, 4500, 9000 }, { "GetFFTSpectrum", 1, 4500, 9000 },
        { "DestroySpectrum", 1 }, { "GetStationarity", -1, 9000, 10500 }, { "GetFFTSpectrum", 1, 9000, 10500 },
        { "GetSpectralParams", 1 }, { "DestroySpectrum", 1 } };
    EXPECT_EQ(library.SpectrCalls, expected);
    EXPECT_EQ(library.Setup.Step, 1.0 / 1024);
    EXPECT_EQ(library.Setup.ComplexCount, s.Results().Complexes.Count());
    // The analyser works on the study's own array, not on a copy.
    EXPECT_EQ(library.Setup.Complexes, s.Results().Complexes.Items());
    EXPECT_TRUE(library.Calls.empty());

    using Cells = std::array<std::string, SummaryColumnCount>;
    ASSERT_EQ(tables.Rows().size(), 4u);
    EXPECT_EQ(tables.Rows()[0].Cells, SummaryColumnTitles(skFrequencyDomain));
    EXPECT_EQ(tables.Rows()[1].Cells,
        (Cells { "08:00:00 - 08:59:59", "75", "—", "—", "—", "—", "—", "—", "—", "—", "—", "—" }));
    // Stationarity was answered before the spectrum failed, so it is kept while the spectral cells
    // stay dashes.
    EXPECT_EQ(tables.Rows()[2].Cells,
        (Cells { "09:00:00 - 09:59:59", "75", "100%", "—", "—", "—", "—", "—", "—", "—", "—", "—" }));
    // Powers are shown a hundredfold, 17.75 as 1775 and 3.5 as 350, while the normalised shares
    // and the ratio are only rounded to two decimals.
    EXPECT_EQ(tables.Rows()[3].Cells,
        (Cells {
            "10:00:00 - 10:19:59", "75", "1%", "1775", "0,025", "—", "1200", "350", "225", "60,87", "39,13", "1,56" }));
}

} // namespace
