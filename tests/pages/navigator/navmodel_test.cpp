// The navigator page's texts and rules without a widget: the description of the recording, the
// lead boxes, the statistics, the finds of the popup and what the event review command hands on.
#include "pages/navigator/navmodel.h"

#include <gtest/gtest.h>

#include "dialogs/analysis/eventviewmodel.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "core/format.h"
#include "study/recognize/heartrate/episodes.h"
#include "study/research/research.h"
#include "support/studybuilder.h"
#include "navstudy.h"

namespace {

// Leaves the other options at their defaults, so the studies in the tables below differ only in
// the number of leads.
testsupport::SyntheticOptions leads(int count)
{
    testsupport::SyntheticOptions options;
    options.Leads = count;
    return options;
}

TEST(NavModel, DescribesTheRecording)
{
    struct Case
    {
        const char* what;
        int leads;
        // A set of bits: an ECG kind and StudyKindOscillometric can be joined with |, as in the
        // second case.
        std::uint32_t kind;
        bool loaded;
        std::vector<std::string> lines;
    };
    // The lead count chooses the number word and the kind chooses the words after it. Blood
    // pressure joined to an ECG kind adds a line of its own and a comma to the line before; alone
    // it replaces the ECG text altogether.
    const Case cases[] = {
        { "no study", 3, StudyKindChest, false, { "Исследование не загружено" } },
        { "two chest leads with BP", 2, StudyKindChest | StudyKindOscillometric, true,
            { "Регистрация ЭКГ в двух", "грудных отведениях,", "мониторирование АД" } },
        { "one orthogonal lead", 1, StudyKindOrthogonal, true,
            { "Регистрация ЭКГ в одном", "ортогональном отведении" } },
        { "three EASI leads", 3, StudyKindEasi, true, { "Регистрация ЭКГ в трех", "отведениях в системе EASI" } },
        { "12 leads (no number word, whatever the count)", 3, StudyKindTwelveLeads, true,
            { "Регистрация ЭКГ", "в 12-ти отведениях" } },
        { "three unnamed leads", 3, StudyKindUnnamedLeads, true, { "Регистрация ЭКГ", "в трех отведениях" } },
        { "BP only", 3, StudyKindOscillometric, true, { "Мониторирование АД" } },
    };
    for (const Case& c : cases) {
        testsupport::BuiltStudy built(leads(c.leads));
        // Kind and Loaded are overwritten on a study that has been built as usual. The texts
        // therefore have to follow these fields, even where a signal is present, as in the first
        // case.
        built.Study->Kind = c.kind;
        built.Study->Loaded = c.loaded;
        const TNavInfo info = TNavModel(*built.Study).Info();
        EXPECT_EQ(info.Lines, c.lines) << c.what;
        EXPECT_EQ(info.Loaded, c.loaded) << c.what;
        EXPECT_EQ(info.DetailsShown, c.loaded) << c.what;
        if (!c.loaded) {
            EXPECT_EQ(info.Begin, "00:00:00");
            EXPECT_EQ(info.End, "23:59:59");
        }
    }
}

TEST(NavModel, DatesPatientAndDuration)
{
    testsupport::BuiltStudy built; // one minute from 05.03.2024 09:30:00
    // The full name is shortened to the surname and two initials.
    built.Study->Patient->Name = "Иванов Петр Сергеевич";
    const TNavInfo info = TNavModel(*built.Study).Info();
    EXPECT_EQ(info.Patient, "Иванов П. С.");
    EXPECT_EQ(info.Date, "05.03.2024");
    EXPECT_EQ(info.Time, "09:30:00");
    EXPECT_EQ(info.Delay, " 0:01:00");
    EXPECT_EQ(info.Begin, "05.03.2024 09:30:00");
    EXPECT_EQ(info.End, core::FormatDateTime("ddddd tt", built.Study->GetEndTime()));

    // A day of samples, read from the signal's count alone.
    built.Study->Signal->SampleCount = 21'600'000;
    EXPECT_EQ(built.Study->GetDurationText(), "24:00:00");
}

TEST(NavModel, LeadBoxesAndTheAnalysisButton)
{
    struct Case
    {
        const char* what;
        int leads;
        std::uint32_t kind;
        bool loaded;
        std::array<bool, 3> used;
        // Filled in the order Enabled, Checked, AnalyzeEnabled.
        TNavLeads expected;
    };
    // Enabled follows the number of recorded leads, while Checked follows the leads used for the
    // analysis, so the second box of the second case can be ticked but is not. Without a study or
    // without an ECG, Checked ignores the used leads and is true for the three boxes.
    const Case cases[] = {
        { "no study", 3, StudyKindChest, false, { false, false, false },
            { { false, false, false }, { true, true, true }, false } },
        { "three leads, the second not analysed", 3, StudyKindChest, true, { true, false, true },
            { { true, true, true }, { true, false, true }, true } },
        { "one lead", 1, StudyKindChest, true, { true, false, false },
            { { true, false, false }, { true, false, false }, true } },
        { "BP only: all checked, no button", 3, StudyKindOscillometric, true, { false, false, false },
            { { true, true, true }, { true, true, true }, false } },
    };
    for (const Case& c : cases) {
        testsupport::BuiltStudy built(leads(c.leads));
        TResearch& study = *built.Study;
        study.Kind = c.kind;
        study.Loaded = c.loaded;
        study.Lead1Used = c.used[0];
        study.Lead2Used = c.used[1];
        study.Lead3Used = c.used[2];
        const TNavLeads l = TNavModel(study).Leads();
        EXPECT_EQ(l.Enabled, c.expected.Enabled) << c.what;
        EXPECT_EQ(l.Checked, c.expected.Checked) << c.what;
        EXPECT_EQ(l.AnalyzeEnabled, c.expected.AnalyzeEnabled) << c.what;
    }
}

// KeepOneLead gets the boxes as the click left them. If none is checked, it checks the clicked one
// again: {0,0,0} with box 1 clicked gives {0,1,0}. If another is still checked, it changes
// nothing.
TEST(NavModel, TheLastCheckedLeadStaysChecked)
{
    struct Case
    {
        std::array<bool, 3> after; // the boxes after the click
        int clicked;
        std::array<bool, 3> kept;
    };
    const Case cases[] = {
        { { false, false, false }, 1, { false, true, false } },
        { { false, false, false }, 0, { true, false, false } },
        { { true, false, false }, 2, { true, false, false } },
        { { false, true, true }, 0, { false, true, true } },
    };
    for (const Case& c : cases) {
        // KeepOneLead edits the array in place, so it works on a copy of the constant case.
        std::array<bool, 3> checks = c.after;
        TNavModel::KeepOneLead(checks, c.clicked);
        EXPECT_EQ(checks, c.kept) << c.clicked;
    }
}

TEST(NavModel, SharesOfTheComplexes)
{
    struct Case
    {
        std::int32_t count;
        std::int32_t total;
        const char* suffix;
    };
    // The limit for "<1%" lies below a full percent: 90 of 10,000 is 0.90% and still reads <1%,
    // while 95 is 0.95% and already reads 1%. Above it the share is rounded to whole percents, so
    // 1.5% becomes 2%.
    const Case cases[] = {
        { 50, 10'000, " (<1%)" },
        { 90, 10'000, " (<1%)" },
        { 95, 10'000, " (1%)" },
        { 150, 10'000, " (2%)" },
        { 12, 5000, " (<1%)" },
        { 250, 5000, " (5%)" },
        { 10'000, 10'000, " (100%)" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TNavModel::ShareSuffix(c.count, c.total), c.suffix) << c.count << " of " << c.total;
}

TEST(NavModel, StatisticTexts)
{
    TNavCounters none;
    EXPECT_EQ(TNavModel::StatisticTexts(none), (std::array<std::string, 8> {}))
        << "nothing analysed: every value empty (the captions grey)";

    // Once complexes are counted, a count of zero reads as a dash, while a heart rate that was not
    // found stays empty, as the last value does. The paced count carries its share, 150 of 10,000
    // = 1.5%, shown as 2%; the ventricular count goes without one.
    TNavCounters c;
    c.ComplexCount = 10'000;
    c.PacedCount = 150;
    c.VentricularCount = 7;
    c.MeanHr = 72;
    c.MaxHr = 130;
    // The time beside the rate is cut to hours and minutes: 14:07:30 reads 14:07.
    c.MaxHrTime = core::EncodeDateTime(2024, 3, 5, 14, 7, 30, 0);
    EXPECT_EQ(TNavModel::StatisticTexts(c),
        (std::array<std::string, 8> { "10000", "150 (2%)", "—", "7", "—", "72", "130 (14:07)", "" }));
}

TEST(NavModel, PopupFindsTheLongestRunAndTheLargestReportedStDynamics)
{
    testsupport::BuiltStudy built;
    TResearch& study = *built.Study;
    TViolateLists& events = study.Results->Violates;
    // Two runs of the same length: the earlier is kept; a longer pause in the group list is found
    // in the combined order.
    events.Single = { { 1000, 1200, 258 }, { 3000, 3200, 258 }, { 5000, 5100, 266 } };
    events.TachyBrady = { { 7000, 7100, 512 } };
    events.Group = { { 8000, 9000, 266 } };
    // The model is made once and reads the study at each call: the episodes added further down are
    // found by this same object.
    const TNavModel model(study);
    // The two 258 events are both 200 samples long, and the first gives (1000 + 1200) / 2 = 1100.
    // For 266 the group event of 1000 samples beats the single one of 100 and gives 8500. A kind
    // with no event gives -1.
    EXPECT_EQ(model.LongestEventMiddle(258), 1100);
    EXPECT_EQ(model.LongestEventMiddle(266), 8500);
    EXPECT_EQ(model.LongestEventMiddle(263), -1);

    EXPECT_EQ(model.LargestStMoment(), -1);
    // Appends an episode and hands its ownership to the study. Deviations compare by size without
    // the sign, and episodes that are not included do not take part. That leaves 50, 50 and 60
    // here, so the -60 at moment 400 wins.
    auto add = [&](std::int32_t deviation, std::int32_t moment, bool included) {
        auto e = std::make_unique<TIshemia>();
        e->MaxDeviation = deviation;
        e->MaxPosition = moment;
        e->Included = included ? 1 : 0;
        study.Results->StEpisodes.push_back(std::move(e));
    };
    add(-50, 100, true);
    add(200, 200, false); // the largest, but outside the report
    add(50, 300, true); // as large as the first: the first stays
    add(-60, 400, true);
    EXPECT_EQ(model.LargestStMoment(), 400);
}

TEST(NavModel, EventReviewOfARow)
{
    testsupport::SyntheticOptions options;
    options.PvcEvery = 5;
    options.Leads = 1;
    testsupport::BuiltStudy built(options);
    TResearch& study = *built.Study;
    const TNavModel model(study);
    TNavStrips strips(study);
    // The geometry is set before Rebuild(), which lays the items out on it.
    strips.SetGeometry(100, 50, 400, 17);
    strips.Rebuild(TColorTable());

    TAppSettings settings;
    settings.AllLeads = true;
    const TNavEventReview review = model.EventReview(settings, 1);
    EXPECT_EQ(review.Caption, "Желудочковые экстрасистолы");
    EXPECT_EQ(review.ShowLeads, (std::array<bool, 3> { true, false, false })) << "one lead recorded";
    const std::vector<std::int32_t> ventricular = built.BeatPositions('V');
    // The review has one item for each ventricular beat, in the order of the Single list. The
    // sizes must agree first, because the loop indexes both lists.
    ASSERT_EQ(review.Events.size(), ventricular.size());
    const THeartRateSettings rate = study.Results->HeartRateSettings();
    for (std::size_t i = 0; i < ventricular.size(); ++i) {
        const TEventViewItem& item = review.Events[i];
        const TViolate& event = study.Results->Violates.Single[i];
        EXPECT_EQ(item.Position, (event.Start + event.End) / 2);
        EXPECT_EQ(item.Class, 'V');
        EXPECT_EQ(item.Onset, event.Start);
        // End is the event's last sample, so the length needs the + 1: an event from 1000 to 1200
        // lasts 201 samples.
        EXPECT_EQ(item.Duration, event.End - event.Start + 1);
        EXPECT_EQ(item.HeartRate, ViolateHr(event, study.Results->Complexes, rate));
    }

    // Without "AllLeads" the study's analysis leads; a mark between the beats has no class.
    settings.AllLeads = false;
    // The study has a single lead, so taking it out of the analysis leaves nothing to show once
    // AllLeads is off.
    study.Lead1Used = false;
    // The mark lies 100 samples after the third beat and so belongs to no complex. It is a moment
    // without length, and its heart rate comes from the complexes around it through
    // SliceHeartRate, not from ViolateHr as for events.
    study.Journal->Labels = { { "Боль", built.BeatPositions()[2] + 100 } };
    strips.Rebuild(TColorTable());
    const TNavEventReview marks = model.EventReview(settings, NavMarksRow);
    EXPECT_EQ(marks.ShowLeads, (std::array<bool, 3> { false, false, false }));
    ASSERT_EQ(marks.Events.size(), 1u);
    EXPECT_EQ(marks.Events[0].Class, 0);
    EXPECT_EQ(marks.Events[0].Duration, 0);
    EXPECT_EQ(marks.Events[0].HeartRate, SliceHeartRate(study.Results->Complexes, marks.Events[0].Position, rate));

    EXPECT_TRUE(model.EventReviewEnabled(strips, 1));
    EXPECT_FALSE(model.EventReviewEnabled(strips, 2)) << "no couplets";
}

TEST(NavModel, BloodPressureOnlyStudyShowsOnlyThePatientsMarks)
{
    testsupport::BuiltStudy built;
    TResearch& study = *built.Study;
    // Done before the strips are rebuilt, since their counts are taken from the study at that
    // moment.
    navtest::MakeBloodPressureOnly(study);
    const TNavModel model(study);
    EXPECT_EQ(model.HomeRow(), NavMarksRow);
    EXPECT_EQ(model.Info().Lines, std::vector<std::string> { "Мониторирование АД" });
    TNavStrips strips(study);
    strips.SetGeometry(100, 50, 400, 17);
    strips.Rebuild(TColorTable());
    // A row with nothing to count gives an empty text, not "0".
    for (int row = 0; row < NavRowCount; ++row)
        EXPECT_EQ(strips.CountText(row), row == NavMarksRow ? "1" : "") << row;
    EXPECT_FALSE(model.EventReviewEnabled(strips, NavMarksRow)) << "no signal for thumbnails";
    // 10:00 is half an hour after the start.
    EXPECT_EQ(FindNextNavItem(study, NavMarksRow, 0), 30 * 60 * 250);
    // Both searches leave out the position they start from. One sample past the mark, the search
    // back finds it at 450,000; from 450,000 itself the search forward finds nothing more and
    // returns -1.
    EXPECT_EQ(FindPrevNavItem(study, NavMarksRow, 30 * 60 * 250 + 1), 30 * 60 * 250);
    EXPECT_EQ(FindNextNavItem(study, NavMarksRow, 30 * 60 * 250), -1);
}

} // namespace
