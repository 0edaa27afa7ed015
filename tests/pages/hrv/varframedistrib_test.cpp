// The distribution and spectral sub-pages of the variability page as widgets: their charts, boxes,
// hints, clicks, the review of a bar's beats, the spectral console and the screenshots.

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include "dialogs/analysis/compviewwnd.h"
#include "dialogs/reports/pairnotewnd.h"
#include "foundation/colortable.h"
#include "gui/chart.h"
#include "gui/chartseries.h"
#include "gui/chartwidget.h"
#include "gui/paint/colormath.h"
#include "render/graph/histobins.h"
#include "study/reportitems/analysisitems.h"
#include "study/reportitems/reportitems.h"
#include "support/widgetevents.h"
#include "tests/pages/hrv/varframekit.h"
#include "tests/widgets/controls/componenttestkit.h"
#include "widgets/controls/numericedit.h"
#include "widgets/controls/slider.h"

namespace {

using hrvtest::LayDay;
using hrvtest::SpanStudy;
using namespace hrvtest;

// The library's answers the boxes of the distribution sub-pages read: the NN extremes and mean of
// the asymmetry box and the NN50, NN100, NN200 counts with their base.
_vrs_responce_struct DistribResponse(std::size_t, const _vrs_init_struct&)
{
    // The braces zero the whole structure first, so a field that is not set below reads as 0 in
    // the boxes.
    _vrs_responce_struct r {};
    r.MinNn = 150;
    r.MaxNn = 260;
    r.MeanNn = 200;
    // With the base of 500 below, 40 gives 40 / 500 = 8 %, the figure the first test expects in
    // the pNN box.
    r.Nn50 = 40;
    r.Nn100 = 4;
    r.Nn200 = 1;
    r.NnCountWord = 500;
    return r;
}

// The helpers turn a data point or a bar into a widget pixel with the chart's current axes, so a
// point taken from them holds only until the chart is laid out again. Take it after the tab is
// shown and after any change of bins.
class VarFrameDistribTest : public hrvtest::VarFrameTest
{
protected:
    // The pixel of a cloud's value i as the chart last laid it out.
    static QPoint cloudPixel(const gui::TChartWidget& widget, int i)
    {
        // The clouds keep their points in series 0, and i indexes the points in the order the
        // chart holds them, which need not be the order of the beats.
        const gui::TChart& chart = widget.Chart();
        return chart.PointPixel(chart.Series(0), i);
    }

    // A point over the middle of bar `bar`.
    static QPoint barPoint(const gui::TChartWidget& widget, int bar)
    {
        const gui::TChart& chart = widget.Chart();
        const gui::TChartSeries& series = chart.Series(0);
        // Half the bar's width and half its height put the point inside the bar. A bar of value 0
        // gives a point on the zero line.
        const int x = chart.BarLeft(series, bar) + chart.BarWidth(series) / 2;
        return QPoint(x, chart.VerticalAxisOf(series).ValueToPixel(series.YValue(bar) / 2));
    }

    static double sumOf(const gui::TChartSeries& series)
    {
        double sum = 0;
        for (int i = 0; i < series.Count(); ++i)
            sum += series.YValue(i);
        return sum;
    }

    static double maxOf(const gui::TChartSeries& series)
    {
        // The start value of 0 is also the result for an empty series, and a negative value would
        // not show up. That suits the histograms, whose bars are shares in per cent.
        double most = 0;
        for (int i = 0; i < series.Count(); ++i)
            most = std::max(most, series.YValue(i));
        return most;
    }
};

// Walks through both distribution pages in one frame. Charts are compared with the page's own
// Distributions object, and the overlay mark on the cloud serves as a probe: it survives a change
// that lays only the bars again and is lost when the cloud is rebuilt.
TEST_F(VarFrameDistribTest, TheDistributionTabsFillTheirHistogramsCloudsAndBoxes)
{
    day(2);
    // The script is in place before the frame opens, so no call the frame makes can get another
    // answer.
    m_vrs.Script = DistribResponse;
    TVarFrame& f = open();

    showTab(f, 4);
    const gui::TChart& raspred = RrOf(f).Histogram->Chart();
    // Ten bars is the count before HystoEdit is touched. The sum expected below works out as 100 -
    // 2.06 - 16.67 = 81.27, with 1.0 allowed either way.
    ASSERT_EQ(raspred.Series(0).Count(), 10);
    // The bars are shares of every beat of the period: the ventricular beats' intervals (2 %) and
    // the intervals of the base rhythm's fibrillation (a sixth of the day) are left out of an NN
    // histogram, so they add up to some 81 %.
    EXPECT_NEAR(sumOf(raspred.Series(0)), 100.0 - 200.0 / 97 - 100.0 / 6, 1.0);
    // Bars stand at the whole numbers 0 to 9, so the axis has to end half a step past the last
    // one, at 9.5.
    EXPECT_EQ(raspred.BottomAxis().Range, gui::TAxisRange::Manual);
    EXPECT_DOUBLE_EQ(raspred.BottomAxis().ManualMaximum, 9.5);
    EXPECT_EQ(raspred.Title.first(), QStringLiteral("Гистограмма распределения NN"));
    EXPECT_EQ(raspred.RightAxis().Title, QStringLiteral("Ось X - NN     Ось Y - %"));
    EXPECT_EQ(RrOf(f).Cloud->Chart().Series(0).Count(), RrOf(f).Distributions().Cloud(TDistribKind::RR).Count());
    // The comparison above would also hold for two empty clouds, so this line makes sure there are
    // points at all.
    EXPECT_GT(RrOf(f).Cloud->Chart().Series(0).Count(), 100);
    EXPECT_TRUE(f.AddRepButton->isEnabled());
    EXPECT_FALSE(RrOf(f).Distributions().BaevskyText().empty());
    EXPECT_FALSE(RrOf(f).Distributions().SctText().empty());

    // The bottom labels name the middle of each bar's bin in ms.
    const std::vector<gui::TAxisLabel>& labels = RrOf(f).Histogram->Chart().BottomAxis().Labels();
    // With no labels the loop below would check nothing and still succeed.
    ASSERT_FALSE(labels.empty());
    for (const gui::TAxisLabel& label : labels) {
        std::int32_t low = 0;
        // Adding 0.5 moves from the bar's lower edge to its middle: the label at 3 asks for
        // position 3.5 out of 10 bins. Only the lower bound is needed, hence the null for the
        // upper one, and the factor 4 turns it into ms.
        HistogramBinBounds(RrOf(f).Distributions().RRRange, &low, false, nullptr, label.Value + 0.5, 10);
        EXPECT_EQ(label.Text, QString::number(low * 4)) << label.Value;
    }

    // A bar's hint.
    RrOf(f).HistogramMouseMove(barPoint(*RrOf(f).Histogram, 3));
    // Comparing with the text for bar 3 also proves that the pointer's pixel was mapped back to
    // the same bar that barPoint aimed at.
    EXPECT_EQ(RrOf(f).Histogram->Hint().toStdString(), RrOf(f).Distributions().BarHint(TDistribKind::RR, 3));
    EXPECT_TRUE(RrOf(f).Histogram->Hint().startsWith(QStringLiteral("|Диапазон NN: ")));

    showTab(f, 5);
    const gui::TChart& diff = DiffOf(f).Histogram->Chart();
    ASSERT_EQ(diff.Series(0).Count(), 10);
    EXPECT_EQ(diff.Title.first(), QStringLiteral("Дифференциальное распределение NN"));
    EXPECT_EQ(DiffOf(f).Cloud->Chart().Series(0).Count(), DiffOf(f).Distributions().Cloud(TDistribKind::Diff).Count());
    // The dRR cloud is ordered by RR for the line through it.
    const gui::TChartSeries& haos = DiffOf(f).Cloud->Chart().Series(0);
    // Equal neighbours are allowed, since many beats share one RR value.
    for (int i = 1; i < haos.Count(); ++i)
        ASSERT_LE(haos.XValue(i - 1), haos.XValue(i));
    // The size is asserted first because the next line indexes the vector.
    ASSERT_EQ(DiffOf(f).Distributions().PnnBoxLines().size(), 3u);
    EXPECT_EQ(DiffOf(f).Distributions().PnnBoxLines()[0], "NN50 (pNN50):      40 (8%)");
    DiffOf(f).HistogramMouseMove(barPoint(*DiffOf(f).Histogram, 5));
    EXPECT_TRUE(DiffOf(f).Histogram->Hint().startsWith(QStringLiteral("|Диапазон dNN: ")));

    // More bins lay the bars again and leave the cloud as it was, its mark included.
    const QPoint point = cloudPixel(*DiffOf(f).Cloud, haos.Count() / 2);
    DiffOf(f).CloudMouseMove(point);
    ASSERT_TRUE(DiffOf(f).Cloud->HasOverlayMark());
    // The pending events are run before the chart is read, so that work the edit may have put off
    // is done.
    f.HystoEdit->SetValue(20);
    QApplication::processEvents();
    EXPECT_EQ(DiffOf(f).Histogram->Chart().Series(0).Count(), 20);
    // Twenty bars stand at 0 to 19, so the edge moves from 9.5 to 19.5.
    EXPECT_DOUBLE_EQ(DiffOf(f).Histogram->Chart().BottomAxis().ManualMaximum, 19.5);
    EXPECT_TRUE(DiffOf(f).Cloud->HasOverlayMark());
    // The NN-only option is a histogram parameter too: all intervals now, from the popup.
    f.LegacyPopupPopup(DiffOf(f).Histogram, barPoint(*DiffOf(f).Histogram, 5));
    ASSERT_TRUE(f.Popup.OnlyNN->isVisible());
    ASSERT_TRUE(f.Popup.OnlyNN->isChecked());
    // The popup's item and the page's check box are two views of one option: triggering the item
    // must clear the box, and the title changes from NN to RR with it.
    f.Popup.OnlyNN->trigger();
    EXPECT_FALSE(f.OnlyNNCheck->isChecked());
    EXPECT_EQ(DiffOf(f).Histogram->Chart().Title.first(), QStringLiteral("Дифференциальное распределение RR"));
    EXPECT_TRUE(DiffOf(f).Cloud->HasOverlayMark());
    // A new period builds everything again.
    f.TimesGridClick(0);
    EXPECT_FALSE(DiffOf(f).Cloud->HasOverlayMark());
}

// The two pages share one choice about the values over the bars. The test first fixes which popup
// items go with which chart, then switches the choice on, rebuilds the bars, and switches it off
// again, looking at both histograms each time.
TEST_F(VarFrameDistribTest, TheValuesItemSwitchesTheMarksAndTheHeadroomOfBothHistograms)
{
    day(2);
    TVarFrame& f = open();
    // Tab 5 is visited before tab 4 so that both pages have been shown once and tab 4 is the
    // current one.
    showTab(f, 5);
    showTab(f, 4);
    // Both references are used to the end of the test, across a rebuild with another number of
    // bins, so they depend on each widget keeping the same TChart object.
    const gui::TChart& raspred = RrOf(f).Histogram->Chart();
    const gui::TChart& diff = DiffOf(f).Histogram->Chart();
    ASSERT_FALSE(f.MarkCheck->isChecked());
    EXPECT_FALSE(raspred.Series(0).Marks.Visible);
    EXPECT_EQ(raspred.LeftAxis().Range, gui::TAxisRange::Manual);
    // The fixed maximum leaves 4 % of room over the highest bar: a highest bar of 20 % would give
    // an axis up to 20.8.
    EXPECT_NEAR(raspred.LeftAxis().ManualMaximum, maxOf(raspred.Series(0)) * 1.04, 1e-9);

    // Which items the popup shows depends on the chart it opens over.
    struct TCase
    {
        // Tab is the one being shown, while Page is the owner of the chart handed to the popup.
        // They differ in two of the rows.
        int Tab;
        TVarSubPageId Page;
        // A pointer to member lets one table name either the histogram or the cloud of whichever
        // page the row selects.
        gui::TChartWidget* TVarDistribPage::*Chart;
        // Expected visibility of the popup items. Ranges stands for the NN-only item as well, as
        // both belong to the histogram alone.
        bool Marks, Ranges, Report;
    };
    // The third and sixth rows pass a chart of the page that is not current, and there none of the
    // items may appear.
    const TCase cases[] = {
        { 4, vsRrDistribution, &TVarDistribPage::Histogram, true, true, true },
        { 4, vsRrDistribution, &TVarDistribPage::Cloud, false, false, true },
        { 4, vsDiffDistribution, &TVarDistribPage::Histogram, false, false, false },
        { 5, vsDiffDistribution, &TVarDistribPage::Histogram, true, true, true },
        { 5, vsDiffDistribution, &TVarDistribPage::Cloud, false, false, true },
        { 5, vsRrDistribution, &TVarDistribPage::Histogram, false, false, false },
    };
    for (const TCase& c : cases) {
        showTab(f, c.Tab);
        gui::TChartWidget* chart = f.Page<TVarDistribPage>(c.Page).*c.Chart;
        // The middle of the widget may or may not hit a bar. That doesn't matter here, because the
        // bar under the pointer decides whether an item is enabled, and this loop looks only at
        // visibility.
        f.LegacyPopupPopup(chart, QPoint(chart->width() / 2, chart->height() / 2));
        EXPECT_EQ(f.Popup.Marks->isVisible(), c.Marks) << c.Tab << chart->objectName().toStdString();
        EXPECT_EQ(f.Popup.Ranges->isVisible(), c.Ranges) << c.Tab << chart->objectName().toStdString();
        EXPECT_EQ(f.Popup.OnlyNN->isVisible(), c.Ranges) << c.Tab << chart->objectName().toStdString();
        EXPECT_EQ(f.Popup.Report->isVisible(), c.Report) << c.Tab << chart->objectName().toStdString();
    }
    showTab(f, 2);
    // Without a chart argument the popup goes by the current tab. Tab 2 has values to switch but
    // nothing to add to the report.
    f.LegacyPopupPopup();
    EXPECT_TRUE(f.Popup.Marks->isVisible());
    EXPECT_FALSE(f.Popup.Report->isVisible());

    showTab(f, 4);
    f.LegacyPopupPopup(RrOf(f).Histogram, barPoint(*RrOf(f).Histogram, 2));
    ASSERT_TRUE(f.Popup.Marks->isEnabled());
    f.Popup.Marks->trigger();
    // Both pages are told directly to apply the choice, the hidden one included, because both
    // charts are checked next.
    RrOf(f).ShowDistribMarks();
    DiffOf(f).ShowDistribMarks();
    EXPECT_TRUE(f.MarkCheck->isChecked());
    EXPECT_TRUE(f.Controls().ShowDistribValues);
    // While values are shown the left axis gives up the fixed maximum of 1.04 times the highest
    // bar, so the range mode has to change along with the marks.
    for (const gui::TChart* chart : { &raspred, &diff }) {
        EXPECT_TRUE(chart->Series(0).Marks.Visible);
        EXPECT_EQ(chart->LeftAxis().Range, gui::TAxisRange::ManualMinimum);
    }
    // Another build keeps the choice.
    f.HystoEdit->SetValue(12);
    EXPECT_TRUE(raspred.Series(0).Marks.Visible);
    EXPECT_EQ(raspred.LeftAxis().Range, gui::TAxisRange::ManualMinimum);

    f.LegacyPopupPopup(RrOf(f).Histogram, barPoint(*RrOf(f).Histogram, 2));
    // Opening the popup again has to bring its check mark in line with the choice made before.
    EXPECT_TRUE(f.Popup.Marks->isChecked());
    f.Popup.Marks->trigger();
    RrOf(f).ShowDistribMarks();
    DiffOf(f).ShowDistribMarks();
    // The highest bar is read again for each chart, since twelve bins give other heights than the
    // ten the test began with.
    for (const gui::TChart* chart : { &raspred, &diff }) {
        EXPECT_FALSE(chart->Series(0).Marks.Visible);
        EXPECT_EQ(chart->LeftAxis().Range, gui::TAxisRange::Manual);
        EXPECT_NEAR(chart->LeftAxis().ManualMaximum, maxOf(chart->Series(0)) * 1.04, 1e-9);
    }
}

// The window that lists a bar's beats is checked against a list worked out here from the beats and
// rhythms themselves. The page's code supplies only the range of values and the bin bounds. The
// window is opened in three ways: on a bar, above a bar, and from the popup.
TEST_F(VarFrameDistribTest, TheReviewOfABarListsExactlyTheBeatsOfItsBin)
{
    SpanStudy& s = day(2);
    TVarFrame& f = open();
    const TComplexList& beats = s.Results().Complexes;
    showTab(f, 4);

    // What the page handed to the window, copied at the moment it would have been shown.
    struct TShown
    {
        QString Caption;
        std::vector<std::int32_t> Complexes;
        std::int32_t Target = -1;
    };
    std::vector<TShown> shown;
    // Runs in place of the modal window, so each opening adds one entry to shown before the call
    // that opened it returns. The lambda holds references to locals and must not outlive this
    // test.
    m_kit.Dialogs.Answer = [&](QDialog& dialog) {
        // The cast is to a reference, so any other kind of dialog throws std::bad_cast instead of
        // being taken for the review window.
        auto& wnd = dynamic_cast<TCompViewWnd&>(dialog);
        // The copy is made before TargetPosition is overwritten below, so Target holds what the
        // page passed in.
        shown.push_back({ wnd.windowTitle(), wnd.Complexes, wnd.TargetPosition });
        // An edit in the window re-runs the page's analysis, loudly.
        wnd.OnChange();
        // Plays a user who ends on the first beat of the list. The page is then expected to move
        // there, which the check of m_positions confirms. The list must not be empty.
        wnd.TargetPosition = wnd.Complexes.front();
        return 1;
    };

    // The bins' beats, told apart by the beats themselves: an NN pair with its RR in the bin.
    const auto expected = [&](bool differential, int bar) {
        // The range comes from the page because the bins divide the range of the data on show, and
        // a different range would shift every bound.
        const TIntRange range = differential ? DiffOf(f).Distributions().DiffRange : RrOf(f).Distributions().RRRange;
        std::int32_t low = 0;
        std::int32_t high = 0;
        HistogramBinBounds(range, &low, differential, &high, bar, 10);
        // The day's fibrillation holds no NN interval.
        const std::vector<TViolate>& rhythms = s.Results().Violates.BaseRhythms;
        // The interval of beat n runs from beat n - 1 to beat n. It is refused as soon as it
        // touches a fibrillation, ends included, and not just when it lies wholly inside. It needs
        // n of at least 1.
        const auto sinus = [&](std::int32_t n) {
            return std::none_of(rhythms.begin(), rhythms.end(), [&](const TViolate& r) {
                return r.Type == formats::RhythmAtrialFibrillation && beats[n - 1]->Position <= r.End
                    && beats[n]->Position >= r.Start;
            });
        };
        std::vector<std::int32_t> positions;
        // A difference needs three beats, n - 2 to n, so it starts at 2. A plain interval needs
        // two and starts at 1.
        for (std::int32_t n = differential ? 2 : 1; n < beats.Count(); ++n) {
            // Both ends of the interval must be normal beats. The differential case adds the beat
            // before them, and the sinus check for the earlier interval, since both intervals
            // enter the difference.
            bool nn = beats[n]->Class == 'N' && beats[n - 1]->Class == 'N' && sinus(n);
            if (differential)
                nn = nn && beats[n - 2]->Class == 'N' && sinus(n - 1);
            // The difference keeps its sign: an Rr of 190 followed by 200 gives 10, the reverse
            // gives -10, and the two fall into different bins.
            const std::int32_t value = differential ? beats[n]->Rr - beats[n - 1]->Rr : beats[n]->Rr;
            // The bin is half open, so a value equal to a bound between two bins counts only in
            // the upper one and no beat is listed twice.
            if (nn && low <= value && value < high)
                positions.push_back(beats[n]->Position);
        }
        return positions;
    };

    // A double click on the bar, then one above a lower bar, then the popup's item.
    const std::int32_t before = f.Position();
    RrOf(f).HistogramDblClick(barPoint(*RrOf(f).Histogram, 4));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Complexes, expected(false, 4));
    // Two empty lists would be equal too, so the bar has to hold some beats for the comparison to
    // mean anything.
    EXPECT_FALSE(shown[0].Complexes.empty());
    EXPECT_TRUE(shown[0].Caption.startsWith(QStringLiteral("Комплексы с интервалом NN от ")));
    EXPECT_EQ(shown[0].Target, before);
    // One edit in the window must lead to exactly one recorded re-run.
    EXPECT_EQ(m_reruns, std::vector<int> { 0 });
    ASSERT_FALSE(m_positions.empty());
    EXPECT_EQ(m_positions.back(), shown[0].Complexes.front());

    const gui::TChart& chart = RrOf(f).Histogram->Chart();
    // Two pixels under the top of the plot lie clear of a bar that is lower than the plot, so this
    // hits the column of bar 0 but not the bar itself. The review must go by the column.
    const QPoint above(barPoint(*RrOf(f).Histogram, 0).x(), chart.PlotRect().top() + 2);
    RrOf(f).HistogramDblClick(above);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].Complexes, expected(false, 0));
    // Below the plot, on the labels, nothing opens.
    RrOf(f).HistogramDblClick(QPoint(above.x(), chart.PlotRect().bottom() + 6));
    EXPECT_EQ(shown.size(), 2u);

    showTab(f, 5);
    f.LegacyPopupPopup(DiffOf(f).Histogram, barPoint(*DiffOf(f).Histogram, 5));
    ASSERT_TRUE(f.Popup.Ranges->isEnabled());
    // The popup has to remember bar 5 from the point it was opened at, as the trigger carries no
    // position.
    f.Popup.Ranges->trigger();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2].Complexes, expected(true, 5));
    EXPECT_TRUE(shown[2].Caption.startsWith(QStringLiteral("Комплексы с показателем dNN от ")));
    // Between two bars the item has no bar to show.
    const gui::TChart& diff = DiffOf(f).Histogram->Chart();
    // One pixel left of bar 6 is the gap between bars 5 and 6. The height stays that of bar 5, so
    // only the horizontal place differs from the popup that worked.
    const int gap = diff.BarLeft(diff.Series(0), 6) - 1;
    f.LegacyPopupPopup(DiffOf(f).Histogram, QPoint(gap, barPoint(*DiffOf(f).Histogram, 5).y()));
    EXPECT_FALSE(f.Popup.Ranges->isEnabled());
}

// Checks which beat a point of each cloud stands for. The position a click reports is turned back
// into a beat index, and that beat's intervals are compared with the point's place on the axes.
TEST_F(VarFrameDistribTest, CloudHintsAndClicksNameTheEarlierBeatOnTheScatterAndTheLaterOnTheDrrCloud)
{
    SpanStudy& s = day(2);
    TVarFrame& f = open();
    const TComplexList& beats = s.Results().Complexes;
    const auto beatAt = [&](std::int32_t position) { return beats.FindComplexSlot(position); };

    showTab(f, 4);
    const gui::TChartSeries& scatter = RrOf(f).Cloud->Chart().Series(0);
    const int i = scatter.Count() / 3;
    RrOf(f).CloudMouseMove(cloudPixel(*RrOf(f).Cloud, i));
    const QString hint = RrOf(f).Cloud->Hint();
    EXPECT_TRUE(hint.contains(QStringLiteral("     Позиция: "))) << hint.toStdString();
    ASSERT_TRUE(RrOf(f).Cloud->HasOverlayMark());
    EXPECT_EQ(RrOf(f).Cloud->OverlayMark().width(), 15);
    // Exactly one recorded position after this click also shows that moving the pointer, as done
    // above, does not move the page.
    RrOf(f).CloudClick(cloudPixel(*RrOf(f).Cloud, i));
    ASSERT_EQ(m_positions.size(), 1u);
    // The beat named is the earlier of the pair: its RR is the y, the next beat's RR the x.
    std::int32_t n = beatAt(m_positions.back());
    // Guards the indexing below against a position that belongs to no usable beat.
    ASSERT_GE(n, 1);
    // The centre of the mark is used instead of point i, because points can overlap and the page
    // may pick a neighbour. A mark 15 pixels wide has an exact middle pixel.
    const QRect mark = RrOf(f).Cloud->OverlayMark();
    const gui::TChart& sc = RrOf(f).Cloud->Chart();
    // The 8 ms tolerance is two Rr units and takes up the rounding to whole pixels: an Rr of 200
    // stands at 800 and passes from 792 to 808.
    EXPECT_NEAR(sc.BottomAxis().PixelToValue(mark.center().x()), beats[n + 1]->Rr * 4, 8);
    EXPECT_NEAR(sc.LeftAxis().PixelToValue(mark.center().y()), beats[n]->Rr * 4, 8);

    // Far from every point (a short interval after a long one) the hint names only the pointer's
    // values.
    RrOf(f).CloudMouseMove(QPoint(sc.PlotRect().left() + 1, sc.PlotRect().top() + 1));
    EXPECT_TRUE(RrOf(f).Cloud->Hint().startsWith(QStringLiteral("|Значение по оси X: ")));
    EXPECT_FALSE(RrOf(f).Cloud->HasOverlayMark());

    showTab(f, 5);
    const gui::TChartSeries& haos = DiffOf(f).Cloud->Chart().Series(0);
    const int j = haos.Count() / 2;
    // This click comes without a pointer move before it, so it must find its point on its own.
    DiffOf(f).CloudClick(cloudPixel(*DiffOf(f).Cloud, j));
    ASSERT_EQ(m_positions.size(), 2u);
    n = beatAt(m_positions.back());
    // The point is made of beats n - 2 to n, so an index below 2 could not have produced it.
    ASSERT_GE(n, 2);
    // The later beat of the triple: its own RR is the x.
    EXPECT_NEAR(haos.XValue(j), beats[n]->Rr * 4, 8);
    // Switching tabs forgets the focus mark.
    DiffOf(f).CloudMouseMove(cloudPixel(*DiffOf(f).Cloud, j));
    ASSERT_TRUE(DiffOf(f).Cloud->HasOverlayMark());
    showTab(f, 4);
    EXPECT_FALSE(DiffOf(f).Cloud->HasOverlayMark());
}

// Drives the spectral page with scripted library answers: from no selection, through a stationary
// fragment with its methods, scale and depth, to the report item and a fragment that is refused.
// The steps build on one another, and the report check depends on the slider values left by those
// before it.
TEST_F(VarFrameDistribTest, TheSpectralTabFollowsTheSelectionTheMethodsTheScaleAndThe3DView)
{
    SpanStudy& s = day(2);
    // An answer of 20 is shown as 100 - 20 = 80 %, while a negative answer, used at the end, means
    // that the fragment is refused.
    m_vrs.Stationarity = [](int, int) { return 20; };
    // A single hump of height 0.5 at frequency 0.1, between the two band edges given below. At
    // 0.15 the exponent is -(0.05 * 20)^2 = -1, which leaves about 0.18.
    m_vrs.Amplitude = [](int, double frequency, int, int) { return 0.5 * std::exp(-std::pow((frequency - 0.1) * 20, 2)); };
    m_vrs.Params = [](int, int, int) {
        _vrs_spectra_report r {};
        r.LfLower = 0.04;
        r.HfLower = 0.15;
        r.Vlf = 10;
        r.Lf = 20;
        r.Hf = 5;
        r.LfHf = 4;
        return r;
    };
    TVarFrame& f = open();
    showTab(f, 6);
    // No selection: empty charts, no stationarity, nothing asked of the library.
    EXPECT_EQ(SpectraOf(f).BergChart->Chart().Series(0).Count(), 0);
    EXPECT_TRUE(SpectraOf(f).Spectra().StationaryText().empty());
    EXPECT_TRUE(m_vrs.SpectrCalls.empty());
    EXPECT_FALSE(f.AddRepButton->isEnabled());

    // The selection is set backwards, end before beginning. The count and the report item below
    // have to come out in order all the same.
    f.Periods().SelBegin = 1200;
    f.Periods().SelEnd = 200;
    f.Rhythm().UpdateSelectionStats();
    QApplication::processEvents();
    EXPECT_EQ(SpectraOf(f).Spectra().StationaryText(), "80%");
    const gui::TChartSeries& berg = SpectraOf(f).BergChart->Chart().Series(0);
    // Must hold before the first and last points are indexed below.
    ASSERT_GT(berg.Count(), 100);
    // One point per pixel of the plot, coloured by band.
    EXPECT_EQ(berg.Count(), SpectraOf(f).BergChart->Chart().PlotRect().width() + 1);
    EXPECT_EQ(SpectraOf(f).FftChart->Chart().Series(0).Count(), SpectraOf(f).FftChart->Chart().PlotRect().width() + 1);
    EXPECT_EQ(berg.ValueColor(0), m_kit.Colors.Color(color::VlfBand));
    EXPECT_EQ(berg.ValueColor(berg.Count() - 1), m_kit.Colors.Color(color::HfBand));
    EXPECT_TRUE(f.AddRepButton->isEnabled());
    // The fragment's figures stand in the console too.
    EXPECT_EQ(f.Rhythm().SelectionRows()[2].Value, "1001");
    // The fragment opens at the scale that shows its highest density whole, with the least room
    // above it (one step of the slider).
    double peak = 0;
    for (int i = 0; i < berg.Count(); ++i)
        peak = std::max(peak, berg.YValue(i));
    const double opened = SpectraOf(f).BergChart->Chart().LeftAxis().ManualMaximum;
    // The two ends of the scale tested further down give (2.02 - 0.02) / 100 = 0.02 per slider
    // step. The opening maximum is therefore the first step at or above the peak, and 1e-9 covers
    // rounding.
    EXPECT_GE(opened, peak);
    EXPECT_LT(opened, peak + 0.02 + 1e-9);
    EXPECT_DOUBLE_EQ(SpectraOf(f).FftChart->Chart().LeftAxis().ManualMaximum, opened);

    // Unchecking one method leaves the other's chart alone in the panel; the last one stays.
    SpectraOf(f).ParamCheck->click();
    EXPECT_FALSE(SpectraOf(f).ParamCheck->isChecked());
    // isHidden looks at the panel's own state, so the result does not depend on whether its
    // parents are on screen.
    EXPECT_TRUE(SpectraOf(f).BergChartPanel->isHidden());
    EXPECT_FALSE(SpectraOf(f).FftChartPanel->isHidden());
    // Clicking the only method left must not clear it, or the page would have no chart to show.
    SpectraOf(f).NonparCheck->click();
    EXPECT_TRUE(SpectraOf(f).NonparCheck->isChecked());
    // Opening the popup copies the state of the check boxes to its items, so the trigger below
    // starts from an unchecked item and turns the method on.
    SpectraOf(f).SpectrPopupPopup();
    EXPECT_FALSE(SpectraOf(f).SpectrPopupParam->isChecked());
    SpectraOf(f).SpectrPopupParam->trigger();
    EXPECT_TRUE(SpectraOf(f).ParamCheck->isChecked());
    EXPECT_FALSE(SpectraOf(f).BergChartPanel->isHidden());

    // Every run ends with both spectra and the intervals freed.
    const std::vector<trendtest::SpectrCall> calls = m_vrs.SpectrCallsWithoutAmplitudes();
    // The indexes below are unsigned and count back from the end, so fewer than three calls would
    // wrap around.
    ASSERT_GE(calls.size(), 3u);
    // The order matters as well: the Burg spectrum, the Fourier spectrum, and the intervals last.
    EXPECT_EQ(calls[calls.size() - 3], (trendtest::SpectrCall { "DestroySpectrum", VrsBurgKind }));
    EXPECT_EQ(calls[calls.size() - 2], (trendtest::SpectrCall { "DestroySpectrum", VrsFourierKind }));
    EXPECT_EQ(calls.back(), (trendtest::SpectrCall { "DestroyRRs" }));

    // The scale.
    SpectraOf(f).ScaleSlider->setValue(100);
    EXPECT_DOUBLE_EQ(SpectraOf(f).BergChart->Chart().LeftAxis().ManualMaximum, 0.02);
    EXPECT_DOUBLE_EQ(SpectraOf(f).FftChart->Chart().LeftAxis().ManualMaximum, 0.02);
    EXPECT_EQ(SpectraOf(f).ScaleSlider->toolTip(), QStringLiteral("100%"));
    SpectraOf(f).ScaleSlider->setValue(0);
    EXPECT_DOUBLE_EQ(SpectraOf(f).BergChart->Chart().LeftAxis().ManualMaximum, 2.02);

    // The 3-D view: depth 10 gives ten back slices behind the front one, 9 % deep each. The same
    // fragment computed again keeps the scale the user chose.
    EXPECT_FALSE(SpectraOf(f).View3DSlider->isEnabled());
    SpectraOf(f).View3DCheck->click();
    // Switching the view computes the spectra again, and 2.02 must survive that instead of going
    // back to the maximum the fragment opened with.
    EXPECT_DOUBLE_EQ(SpectraOf(f).BergChart->Chart().LeftAxis().ManualMaximum, 2.02);
    EXPECT_TRUE(SpectraOf(f).View3DSlider->isEnabled());
    EXPECT_TRUE(SpectraOf(f).View3DLabel->isEnabled());
    const gui::TChart& chart3d = SpectraOf(f).FftChart->Chart();
    EXPECT_TRUE(chart3d.View3D);
    ASSERT_EQ(chart3d.SeriesCount(), 11);
    EXPECT_EQ(chart3d.DepthPercent, 9);
    // Starts at 1 because series 0 is the front curve, and the slices behind it must not be empty.
    for (int k = 1; k < chart3d.SeriesCount(); ++k)
        EXPECT_GT(chart3d.Series(k).Count(), 0) << k;
    SpectraOf(f).View3DSlider->setValue(19);
    EXPECT_EQ(SpectraOf(f).View3DSlider->toolTip(), QStringLiteral("Высокая детализация"));
    // The series count is the slider's value plus the front curve: 19 gives 20, and 3 below gives
    // 4.
    EXPECT_EQ(chart3d.SeriesCount(), 20);
    SpectraOf(f).View3DSlider->setValue(3);
    EXPECT_EQ(SpectraOf(f).View3DSlider->toolTip(), QStringLiteral("Низкая детализация"));
    EXPECT_EQ(chart3d.SeriesCount(), 4);

    // What the report item takes from the controls.
    m_kit.Dialogs.Answer = [](QDialog&) { return kMrOk; };
    SpectraOf(f).ScaleSlider->setValue(30);
    f.AddRepButtonClick();
    ASSERT_EQ(s.Study().Report->Spectr.Items().size(), 1u);
    const TSpectrPair& pair = s.Study().Report->Spectr.Items()[0];
    // The selection ran from 1200 back to 200, and the item stores it in ascending order.
    EXPECT_EQ(pair.First, 200);
    EXPECT_EQ(pair.Last, 1200);
    EXPECT_EQ(pair.Scale, 30);
    // The sum is 19 + 196608 = 196627, taken with both methods checked, the 3-D view on and its
    // slider at 3.
    EXPECT_EQ(pair.Flags, 3 + 16 + 3 * 65536);

    // A fragment that is not stationary: "0%" and no spectra.
    m_vrs.Stationarity = [](int, int) { return -1; };
    // Changing the scripted answer does nothing by itself. This click turns the 3-D view off and
    // so makes the page compute again.
    SpectraOf(f).View3DCheck->click();
    EXPECT_EQ(SpectraOf(f).Spectra().StationaryText(), "0%");
    EXPECT_EQ(SpectraOf(f).BergChart->Chart().Series(0).Count(), 0);
    // Attempted tells a fragment that was tried and refused from one that was not tried at all,
    // although both leave the chart empty.
    EXPECT_EQ(SpectraOf(f).Spectra().Result(VrsBurgKind).Attempted, true);
    EXPECT_FALSE(f.AddRepButton->isEnabled());
}

// A round trip through the store: controls written before the frame opens must show in the
// widgets, and later changes must be read back from the store after SaveState.
TEST_F(VarFrameDistribTest, TheStored3DChoiceComesBackAndIsStoredAgain)
{
    TVrsControls stored;
    stored.View3DCheck = true;
    stored.View3DSlider = 4;
    ASSERT_TRUE(stored.Write(m_kit.Store));
    day(2);
    TVarFrame& f = open();
    EXPECT_TRUE(SpectraOf(f).View3DCheck->isChecked());
    EXPECT_EQ(SpectraOf(f).View3DSlider->value(), 4);
    EXPECT_TRUE(SpectraOf(f).View3DSlider->isEnabled());
    // The depth is changed while the slider is still enabled. Its 7 must be stored even though the
    // view is off by the time the state is saved.
    SpectraOf(f).View3DSlider->setValue(7);
    SpectraOf(f).View3DCheck->click();
    EXPECT_FALSE(SpectraOf(f).View3DSlider->isEnabled());
    f.SaveState();
    // A fresh object is read so that the values can come only from the store and not from the
    // frame or from stored.
    TVrsControls read;
    ASSERT_TRUE(read.Read(m_kit.Store));
    EXPECT_FALSE(read.View3DCheck);
    EXPECT_EQ(read.View3DSlider, 7);
}

// The report item must take the page's current bin count and NN choice even when the popup is
// opened over the cloud, which does not use the bins.
TEST_F(VarFrameDistribTest, TheDistributionItemTakesTheHistogramControls)
{
    SpanStudy& s = day(2);
    TVarFrame& f = open();
    showTab(f, 5);
    // NN only is on to begin with, so the click turns it off.
    f.OnlyNNCheck->click();
    f.HystoEdit->SetValue(14);
    m_kit.Dialogs.Answer = [](QDialog&) { return kMrOk; };
    f.LegacyPopupPopup(DiffOf(f).Cloud, QPoint(50, 50));
    ASSERT_TRUE(f.Popup.Report->isEnabled());
    f.Popup.Report->trigger();
    ASSERT_EQ(s.Study().Report->VrsRRs.Items().size(), 1u);
    const TVrsDiagram& item = s.Study().Report->VrsRRs.Items()[0];
    EXPECT_EQ(item.Kind, 16); // the whole study, differential, all intervals
    EXPECT_EQ(item.BinCount, 14);
    EXPECT_EQ(f.ReportList->count(), 1);
}

// Two kinds of emptiness: a study without any beats, and one whose beats lie outside the chosen
// period. The second is filled first, so old charts have to be cleared.
TEST_F(VarFrameDistribTest, WithoutBeatsOrWithoutBeatsInThePeriodTheSubPagesStayEmpty)
{
    {
        SpanStudy s(2, 8);
        // The study is declared before the frame, so the frame is destroyed first and the study
        // outlives it. The second block keeps the same order.
        auto frame = make(s);
        TVarFrame& f = *frame;
        for (int tab : { 4, 5, 6 }) {
            showTab(f, tab);
            EXPECT_FALSE(f.AddRepButton->isEnabled()) << tab;
        }
        EXPECT_EQ(RrOf(f).Histogram->Chart().Series(0).Count(), 0);
        EXPECT_EQ(RrOf(f).Cloud->Chart().Series(0).Count(), 0);
        EXPECT_EQ(DiffOf(f).Histogram->Chart().Series(0).Count(), 0);
        EXPECT_EQ(DiffOf(f).Cloud->Chart().Series(0).Count(), 0);
        EXPECT_EQ(SpectraOf(f).BergChart->Chart().Series(0).Count(), 0);
        EXPECT_FALSE(SpectraOf(f).ParamCheck->isEnabled());
        EXPECT_FALSE(SpectraOf(f).ScaleSlider->isEnabled());
        EXPECT_FALSE(SpectraOf(f).View3DCheck->isEnabled());
        EXPECT_FALSE(f.HystoEdit->isEnabled());
        // Without beats the library must not be called at all, neither for the statistics nor for
        // the spectra.
        EXPECT_TRUE(m_vrs.Calls.empty());
        EXPECT_TRUE(m_vrs.SpectrCalls.empty());
    }
    {
        // Two hours from 08:00 hold no night.
        SpanStudy s(2, 8);
        LayDay(s, 2);
        auto frame = make(s);
        TVarFrame& f = *frame;
        showTab(f, 4);
        // Proves the histogram had bars before the period changed, so the empty chart below is the
        // work of the click.
        ASSERT_GT(RrOf(f).Histogram->Chart().Series(0).Count(), 0);
        f.TimesGridClick(1);
        EXPECT_EQ(RrOf(f).Histogram->Chart().Series(0).Count(), 0);
        // The fixed range made for ten bars has to be dropped together with the bars.
        EXPECT_EQ(RrOf(f).Histogram->Chart().BottomAxis().Range, gui::TAxisRange::Automatic);
        EXPECT_EQ(RrOf(f).Cloud->Chart().Series(0).Count(), 0);
        EXPECT_FALSE(f.AddRepButton->isEnabled());
        showTab(f, 5);
        EXPECT_EQ(DiffOf(f).Histogram->Chart().Series(0).Count(), 0);
        EXPECT_EQ(DiffOf(f).Cloud->Chart().Series(0).Count(), 0);
        EXPECT_FALSE(f.AddRepButton->isEnabled());
    }
}

// Draws the three pages for a full day, saves pictures of them and counts pixels of the expected
// colours. The thresholds are loose lower limits that tell a drawn chart from a blank one.
TEST_F(VarFrameDistribTest, ADaysDistributionsAndSpectraAreDrawn)
{
    day(24);
    TVarFrame& f = open(false);
    // rgb() gives full opacity, as pixel() does for an opaque image, so the two values can be
    // compared directly.
    const QRgb bar = QColor(ToQColor(m_kit.Colors.Color(color::RrDistribution))).rgb();
    const auto count = [](const QImage& image, QRgb colour) {
        int found = 0;
        // Only exact matches count, so pixels blended at an edge are left out and the result is a
        // lower estimate of the painted area.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                found += image.pixel(x, y) == colour ? 1 : 0;
        return found;
    };

    showTab(f, 4);
    // Lets pending layout and paint events run before the picture is taken.
    QApplication::processEvents();
    componenttest::SaveScreenshot(f, QStringLiteral("varframe-distribution"));
    EXPECT_GT(count(RrOf(f).Histogram->grab().toImage(), bar), 1000);
    EXPECT_GT(count(RrOf(f).Cloud->grab().toImage(), QColor(ToQColor(m_kit.Colors.Color(color::NnInterval))).rgb()),
        100);

    showTab(f, 5);
    QApplication::processEvents();
    componenttest::SaveScreenshot(f, QStringLiteral("varframe-differential"));
    EXPECT_GT(count(DiffOf(f).Histogram->grab().toImage(), bar), 1000);

    showTab(f, 6);
    // Sinus rhythm: the fibrillation of the eighth to the twelfth hour holds no NN interval.
    f.Periods().SelBegin = 20000;
    f.Periods().SelEnd = 21500;
    f.Rhythm().UpdateSelectionStats();
    QApplication::processEvents();
    componenttest::SaveScreenshot(f, QStringLiteral("varframe-spectra"));
    // This test scripts no library answers of its own, so the message prints the stationarity text
    // to show why the fragment was refused if it was.
    ASSERT_TRUE(SpectraOf(f).Spectra().CanAddToReport()) << SpectraOf(f).Spectra().StationaryText();
    EXPECT_GT(count(SpectraOf(f).BergChart->grab().toImage(), QColor(ToQColor(m_kit.Colors.Color(color::LfBand))).rgb()), 200);

    SpectraOf(f).View3DCheck->click();
    QApplication::processEvents();
    componenttest::SaveScreenshot(f, QStringLiteral("varframe-spectra-3d"));
    // The front curve and ten slices, which matches the depth of 10 the slider starts with.
    EXPECT_EQ(SpectraOf(f).BergChart->Chart().SeriesCount(), 11);
}

} // namespace
