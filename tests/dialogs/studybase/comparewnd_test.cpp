/*
 * Checks the comparison window from its cell texts up to the printed page. Records with known
 * figures are built into a table of text cells, where column 0 holds the row captions and each
 * record has a column after it; differences are taken against the reference column. Helper
 * functions for cell texts, merged captions, visible size and the list of periods are tested by
 * themselves. The window tests then run the whole path: model, grid, widget size, print preview.
 * In cell texts a bar marks where the text breaks, and rates follow from beat spacing at 250
 * samples per second.
 */
#include "dialogs/studybase/comparewnd.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <QTableWidget>

#include <gtest/gtest.h>

#include "tests/reports/picturetestkit.h"
#include "tests/reports/printtestkit.h"
#include "compare_fixture.h"
#include "dialogs/studybase/comparegrid.h"
#include "pages/ecg/ecgframe.h"
#include "gui/report/pagestore.h"
#include "reports/engine/previewwnd.h"
#include "study/recordingjournal/journal.h"
#include "study/signal/timebase.h"
#include "support/pagecontextkit.h"
#include "support/studybuilder.h"
#include "support/widgetevents.h"

namespace {

using namespace comparetest;
using Records = std::vector<std::unique_ptr<TCompareResults>>;

// Both halves are marked as filled, and the fields not set here stay equal in all records, so
// differences can come only from the two figures passed in.
std::unique_ptr<TCompareResults> Record(TDateTime date, int ventricular, double sbp, bool current = false)
{
    auto r = std::make_unique<TCompareResults>();
    r->Date = date;
    r->HasEcg = r->HasBp = true;
    r->Ventricular.Beats = ventricular;
    r->MeanHr = 70;
    r->SbpMean = sbp;
    r->IsCurrent = current;
    return r;
}

// Row 0 holds the column captions and row 1 the title of the ECG block, so the first figure is in
// row 2.
constexpr int kVentricularRow = 2;
// EcgRows includes the title row of its block. Row 1 + EcgRows therefore opens the pressure block,
// and one more step skips to its first figure.
constexpr int kSbpMeanRow = 1 + TCompareGrid::EcgRows + 1;

TEST(CompareGrid, TheOpenStudyAmongTheComparedOnesIsTheReferenceColumn)
{
    const TDateTime day = core::EncodeDate(2024, 3, 5);
    Records records;
    records.push_back(Record(day, 5, 120.04));
    records.push_back(Record(day + 1, 3, 120.0, true));
    records.push_back(Record(day + 2, 3, 120.2));
    records.push_back(Record(day + 3, 1, 119.8));
    TCompareGrid grid;
    grid.Build(records, true);
    const TCompareTable& t = grid.Table;
    EXPECT_EQ(t.Columns, 5);
    EXPECT_EQ(t.RowCount(), 1 + TCompareGrid::EcgRows + TCompareGrid::BpRows);
    // Columns count from 1 for records because column 0 is the captions: the second record is
    // column 2.
    EXPECT_EQ(grid.CurrentColumn, 2);
    EXPECT_EQ(t.Cell(0, 0), QStringLiteral("Показатель"));
    EXPECT_EQ(t.Cell(1, 0), QStringLiteral("Выполненные исследования|05.03.2024"));
    EXPECT_EQ(t.Cell(2, 0), QStringLiteral("Выполненные исследования|06.03.2024 (текущее)"));
    EXPECT_TRUE(t.Heading[1]);
    EXPECT_EQ(t.Cell(3, 1), QStringLiteral("Основные результаты регистрации ЭКГ"));
    EXPECT_EQ(t.Cell(0, kVentricularRow), QStringLiteral("Всего желудочковых экстрасистол"));
    EXPECT_EQ(t.Cell(0, kSbpMeanRow), QStringLiteral("Среднеинтегральное САД, мм рт.ст"));
    // Each difference is the column's value minus the reference: 5 - 3 gives +2 and 1 - 3 gives
    // –2. An equal value is shown alone.
    EXPECT_EQ(t.Cell(1, kVentricularRow), QStringLiteral("5| (+2)"));
    EXPECT_EQ(t.Cell(2, kVentricularRow), QStringLiteral("3"));
    EXPECT_EQ(t.Cell(3, kVentricularRow), QStringLiteral("3"));
    EXPECT_EQ(t.Cell(4, kVentricularRow), QStringLiteral("1| (–2)"));
    // 120.04 differs from 120.0 by less than the one decimal shown, so no difference is printed.
    // The decimal sign is a comma, the minus an en dash.
    EXPECT_EQ(t.Cell(1, kSbpMeanRow), QStringLiteral("120,0"));
    EXPECT_EQ(t.Cell(3, kSbpMeanRow), QStringLiteral("120,2| (+0,2)"));
    EXPECT_EQ(t.Cell(4, kSbpMeanRow), QStringLiteral("119,8| (–0,2)"));

    // Without the open study no column is the reference and no difference is shown.
    records[1]->IsCurrent = false;
    grid.Build(records, true);
    EXPECT_EQ(grid.CurrentColumn, -1);
    EXPECT_EQ(grid.Table.Cell(2, 0), QStringLiteral("Выполненные исследования|06.03.2024"));
    // Starts at row 1, since the captions in row 0 contain a bar of their own.
    for (int row = 1; row < grid.Table.RowCount(); ++row)
        for (int column = 1; column < grid.Table.Columns; ++column)
            EXPECT_FALSE(grid.Table.Cell(column, row).contains(QLatin1Char('|'))) << row << " " << column;

    // A reference without ECG figures: no ECG differences, but the pressure ones stay.
    records[1]->IsCurrent = true;
    records[1]->HasEcg = false;
    grid.Build(records, true);
    // The value itself stays; only its difference goes. The reference column shows a dash in this
    // block because its record has no ECG.
    EXPECT_EQ(grid.Table.Cell(1, kVentricularRow), QStringLiteral("5"));
    EXPECT_EQ(grid.Table.Cell(2, kVentricularRow), QStringLiteral("—"));
    EXPECT_EQ(grid.Table.Cell(3, kSbpMeanRow), QStringLiteral("120,2| (+0,2)"));
}

TEST(CompareGrid, CellTexts)
{
    TCompareResults with;
    with.HasEcg = with.HasBp = true;
    const TCompareResults without;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const TCompareResults* record;
        double value;
        double reference;
        const char* text;
    };
    // A value that is not a number gives a dash, while a reference that is not a number only drops
    // the difference. The last case has good numbers but a record without pressure figures, and
    // the record decides.
    for (const Case& c : { Case { &with, 120.04, 120.0, "120,0" }, Case { &with, 120.2, 120.0, "120,2| (+0,2)" },
             Case { &with, 119.8, 120.0, "119,8| (–0,2)" }, Case { &with, nan, 120.0, "—" },
             Case { &with, 120.0, nan, "120,0" }, Case { &without, 120.0, 100.0, "—" } })
        EXPECT_EQ(FormatBpCell(*c.record, c.value, c.reference), QString::fromUtf8(c.text)) << c.text;
    EXPECT_EQ(FormatCountCell(with, 7, 7), QStringLiteral("7"));
    EXPECT_EQ(FormatCountCell(with, 7, 9), QStringLiteral("7| (–2)"));
    EXPECT_EQ(FormatCountCell(without, 7, 9), QStringLiteral("—"));
}

TEST(CompareGrid, EqualCaptionsMergeWithoutRegardToCaseAndTheVisiblePartIsLimited)
{
    TCompareTable t;
    t.Columns = 5;
    t.Rows = { { QStringLiteral("Показатель"), QStringLiteral("Все исследование"),
        QStringLiteral("Дополнительный интервал|10:00:00 - 11:00:00"),
        QStringLiteral("ДОПОЛНИТЕЛЬНЫЙ интервал|12:00:00 - 13:00:00"), QStringLiteral("Другое|x") } };
    // The result is the first and last column of the merged group, both included, and is the same
    // from whichever member it is asked. Only the part before the bar has to match, so the two
    // extra intervals merge although their times differ.
    EXPECT_EQ(MergedColumns(t, 2, 0), std::make_pair(2, 3));
    EXPECT_EQ(MergedColumns(t, 3, 0), std::make_pair(2, 3));
    EXPECT_EQ(MergedColumns(t, 1, 0), std::make_pair(1, 1));
    EXPECT_EQ(MergedColumns(t, 4, 0), std::make_pair(4, 4));

    // 33 rows and 6 studies: 18 rows and 4 columns show, the rest scrolls.
    std::vector<int> heights(33, 15);
    heights[0] = 34;
    const std::vector<int> widths = { 200, 120, 120, 120, 120, 120, 120 };
    const TCompareViewSize cut = CompareViewSize(heights, widths, 18, 4);
    EXPECT_EQ(cut.Rows, 18);
    EXPECT_EQ(cut.Columns, 4);
    // Each row takes its height plus one for the grid line, and the last line is taken off: 35 +
    // 17 * 16 - 1 = 306.
    EXPECT_EQ(cut.Height, 35 + 17 * 16 - 1);
    // With columns left to scroll, the line after the last visible one stays: 201 + 3 * 121 = 564.
    // When all columns fit, as below, it is taken off: 201 + 121 - 1 = 321.
    EXPECT_EQ(cut.Width, 201 + 3 * 121);
    const TCompareViewSize whole = CompareViewSize({ 34, 15 }, { 200, 120 }, 18, 5);
    EXPECT_EQ(whole.Width, 201 + 121 - 1);
    EXPECT_EQ(whole.Height, 35 + 16 - 1);
}

TEST(ComparePeriodList, FragmentSelectionSleepAndExtraIntervals)
{
    OpenStudy open(kPerHour);
    open.Study.SetSleepStart(core::EncodeTime(23, 0, 0, 0));
    // Sleep that starts and ends at the same time means no night is set, so neither day nor night
    // is listed.
    open.Study.SetSleepEnd(core::EncodeTime(23, 0, 0, 0));
    std::vector<TComparePeriod> periods = ComparePeriods(open.Study, 0, 0);
    ASSERT_EQ(periods.size(), 1u);
    EXPECT_EQ(periods[0].Title, QStringLiteral("Все исследование"));

    // A fragment given backwards runs from the earlier time; the selection stands in for none.
    periods = ComparePeriods(open.Study, 2500, 1250);
    ASSERT_EQ(periods.size(), 2u);
    EXPECT_EQ(periods[0].Title, QStringLiteral("Выделенный участок\n(07:00:05 - 07:00:10)"));
    EXPECT_LT(periods[0].Start, periods[0].End);
    open.Study.Selection->SelectInterval(kPerMinute * 2, kPerMinute);
    periods = ComparePeriods(open.Study, 0, 0);
    EXPECT_EQ(periods[0].Title, QStringLiteral("Выделенный участок\n(07:01:00 - 07:02:00)"));

    open.Study.SetSleepEnd(core::EncodeTime(7, 0, 0, 0));
    open.Study.Journal->Intervals = { { core::EncodeTime(10, 0, 0, 0), core::EncodeTime(11, 0, 0, 0), 15 } };
    periods = ComparePeriods(open.Study, 0, 0);
    // The order is selection, whole study, day, night, extra intervals. The night and the 10:00
    // interval are listed although the recording covers only 07:00 to 08:00.
    ASSERT_EQ(periods.size(), 5u);
    EXPECT_EQ(periods[2].Title, QStringLiteral("День (07:00 - 23:00)"));
    EXPECT_EQ(periods[3].Title, QStringLiteral("Ночь (23:00 - 07:00)"));
    EXPECT_EQ(periods[4].Title, QStringLiteral("Дополнительный интервал|10:00:00 - 11:00:00"));
}

class CompareWindow : public SavedStudiesTest
{
protected:
    // The window takes over the model, while the printers and the message sink stay with the
    // fixture. Those are members, so they outlive a window held in the test body.
    std::unique_ptr<TCompareWnd> window(TResearch& study)
    {
        auto model = std::make_unique<TCompareModel>(study, env.Defaults, env.Settings, rhythm.Bind({}));
        auto w = std::make_unique<TCompareWnd>(kit.Context(study, env.Settings, kit.Store), std::move(model));
        w->Printers = &printers;
        w->Messages = messages.make();
        return w;
    }

    testsupport::PageContextKit kit;
    printtest::Printers printers;
    printtest::Messages messages;
};

TEST_F(CompareWindow, StudiesWithTheOpenOneShowItsPaleColumnAndPrintTheirCells)
{
    rhythm.Script = { event(0, 1000, 1040, 256) };
    // Beat spacings of 200, 180 and 220 samples give 75, 83 and 68 beats per minute.
    const std::string a = save("a", {}, 200);
    const std::string b = save("b", {}, 180);
    const std::string c = save("c", {}, 220);
    open.FileName = b;
    auto w = window(open);
    w->StudyFiles = { a, b, c, path("missing") };
    w->FormShow();
    EXPECT_EQ(w->CurrentColumn(), 2);
    // No record has pressure figures, so the pressure block is left out of the grid.
    EXPECT_EQ(w->GridView->rowCount(), 1 + TCompareGrid::EcgRows);
    EXPECT_EQ(w->GridView->columnCount(), 5);
    // Row 15 is the mean rate: caption row, block title and 13 event counts come before it. 75 -
    // 83 gives –8.
    EXPECT_EQ(w->Grid.Table.Cell(1, 15), QStringLiteral("75| (–8)"));
    // A file that cannot be read keeps its column, filled with dashes.
    EXPECT_EQ(w->Grid.Table.Cell(4, 15), QStringLiteral("—"));
    // Four columns show; the fifth scrolls. The client is the grid plus 34 by 74.
    EXPECT_EQ(w->width(), w->GridView->width() + 34);
    EXPECT_EQ(w->height(), w->GridView->height() + 74);
    w->show();
    testsupport::Snapshot(*w, "comparewnd-studies");

    int shown = 0;
    // Takes the place of the modal loop. A failed ASSERT leaves only this lambda, so the counter
    // goes up first and is checked outside, which also proves that the preview was opened.
    w->PreviewContext.ShowModal = [&](TPreviewWnd& preview) {
        ++shown;
        preview.show();
        preview.TimerTimer();
        const gui::PageStore& pages = preview.Report->Pages();
        ASSERT_GT(pages.PageCount(), 0);
        const QString text = picturetest::Texts(pages.Page(0).Picture).join(QStringLiteral(" | "));
        EXPECT_TRUE(text.contains(QStringLiteral("Всего желудочковых экстрасистол")));
        EXPECT_TRUE(text.contains(QStringLiteral("(–8)")));
        preview.close();
    };
    w->ButtonPrintClick();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(messages.errors.isEmpty());
}

TEST_F(CompareWindow, PeriodsOfTheOpenStudyTakeTheFirstColumnAsTheReference)
{
    OpenStudy study(kPerHour);
    study.AddBeats(30 * kPerMinute, 200);
    study.AddBeats(kPerHour - 100, 150);
    // Sleep from 07:30 to 07:10 leaves a day of only 20 minutes, 07:10 to 07:30.
    study.Study.SetSleepStart(core::EncodeTime(7, 30, 0, 0));
    study.Study.SetSleepEnd(core::EncodeTime(7, 10, 0, 0));
    study.Study.Journal->Intervals = { { core::EncodeTime(7, 40, 0, 0), core::EncodeTime(7, 45, 0, 0), 15 },
        { core::EncodeTime(7, 50, 0, 0), core::EncodeTime(7, 55, 0, 0), 15 } };
    auto w = window(study.Study);
    w->FragmentStart = 0;
    // The zero start still counts as a fragment because the end is not zero.
    w->FragmentEnd = 10 * kPerMinute;
    w->FormShow();
    // Fragment, whole study, day, night and the two extra intervals.
    ASSERT_EQ(w->Results.size(), 6u);
    EXPECT_EQ(w->CurrentColumn(), 1);
    EXPECT_EQ(w->GridView->columnCount(), 7);
    EXPECT_EQ(w->Grid.Table.Cell(1, 15), QStringLiteral("75"));
    // The whole study also holds the second half hour, at 60 * 250 / 150 = 100 per minute, so its
    // mean is above the fragment's 75. Only the sign is checked.
    EXPECT_TRUE(w->Grid.Table.Cell(2, 15).contains(QStringLiteral("| (+"))) << w->Grid.Table.Cell(2, 15).toStdString();
    EXPECT_TRUE(w->Grid.Table.Cell(1, 0).startsWith(QStringLiteral("Выделенный участок\n(07:00:00 - 07:10:00)")));
    w->show();
    testsupport::Snapshot(*w, "comparewnd-periods");
}

TEST(CompareWindowOpener, TheEcgPagesComparisonCommandOpensTheComparisonWindow)
{
    testsupport::BuiltStudy built;
    testsupport::PageContextKit kit;
    TEcgFrame frame(kit.Context(*built.Study));
    EXPECT_EQ(frame.Edit().Compare, nullptr);
    // The frame starts without a comparison command target; this call supplies one.
    frame.UseCompareWindow();
    EXPECT_NE(dynamic_cast<TCompareWindowOpener*>(frame.Edit().Compare), nullptr);
}

} // namespace
