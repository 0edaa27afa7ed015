// The trend tab of the ST page as a user meets it: the graphs of a synthetic study, the averaging
// by the popup, the frozen heart-rate row, the scroll bar, keys, clicks and hints.
#include "pages/st/stframe.h"

#include <cmath>
#include <memory>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "gui/hinttext.h"
#include "pages/quanttrendgrid.h"
#include "widgets/pagepieces/viotrendgrid.h"
#include "render/graph/graphview.h"
#include "render/trend/trendpicture.h"
#include "render/trend/trendview.h"
#include "support/pagecontextkit.h"
#include "tests/pages/quantpagetest.h"
#include "tests/pages/st/ststudy.h"
#include "tests/widgets/controls/componenttestkit.h"
#include "widgets/controls/numericedit.h"
#include "widgets/pagepieces/quantpages.h"
#include "support/showpage.h"

using sttest::StStudy;

namespace {

// A study of 1200 beats whose rate and ST levels wander, so that the graphs show a course.
void wander(StStudy& s)
{
    s.WanderRate();
    s.AddStQuanta();
    TRecognize& r = s.Results();
    r.StElevationThreshold = 10;
    r.StDepressionThreshold = -10;
    for (std::int32_t k = 0; k < r.StQuants.Count(); ++k) {
        TStQuant& q = *r.StQuants[k];
        for (int lead = 0; lead < 3; ++lead) {
            q.Level1[lead] = static_cast<std::int32_t>(std::lround(30 * std::sin(k / (8.0 + 4 * lead))));
            q.Level3[lead] = static_cast<std::int32_t>(std::lround(-8 * std::cos(k / 11.0)));
        }
        q.LongestRun = static_cast<std::uint16_t>(k % 3 == 0 ? 2 : 8);
    }
}

class StTrendTabTest : public QuantPageTest
{
protected:
    std::unique_ptr<TStFrame> make(StStudy& s) { return shownPage<TStFrame>(s); }

    static QAction* meanItem(TStFrame& f, int index)
    {
        f.TrendPopupPopup();
        return f.TrendsTab().PopupMeans->actions().at(index);
    }

    static QPoint inRow(TStFrame& f, int row, int x)
    {
        const QRect cell = f.TrendsTab().TrendGrid->RowRect(row);
        return QPoint(cell.left() + x, cell.center().y());
    }
};

TEST_F(StTrendTabTest, GraphsOfEveryLeadFollowThePopupsAveraging)
{
    StStudy s(1200);
    wander(s);
    auto frame = make(s);
    TStFrame& f = *frame;
    // Automatic averaging: one column a pixel of the plot (whose header is measured by a paint).
    f.TrendsTab().TrendGrid->viewport()->grab();
    f.ComputeTrends();
    ASSERT_EQ(f.TrendsTab().TrendGrid->RowCount(), 8);
    for (int row = 1; row < 8; ++row)
        EXPECT_EQ(f.TrendsTab().TrendGrid->RowObject(row), row - 1);
    EXPECT_EQ(f.TrendsTab().Trend(0)->Count(), f.TrendsTab().Grid().PlotWidth());
    EXPECT_EQ(f.TrendsTab().TrendColumnCount(), f.TrendsTab().Trend(0)->Count());
    EXPECT_FALSE(f.TrendsTab().ScrollBar->isEnabled());
    EXPECT_EQ(f.TrendsTab().MeansLabel->text(),
        QString::number(f.TrendsTab().SamplesPerColumn() / 250) + QStringLiteral(" сек"));
    EXPECT_EQ(f.TrendCounts[6], f.TrendsTab().Trend(0)->Count());
    componenttest::SaveScreenshot(f, QStringLiteral("st-trends-automatic"));

    // "1 минута" from the popup: a column a minute, the edit and the header say so.
    meanItem(f, 1)->trigger();
    EXPECT_EQ(f.TrendsTab().Params.MeanCombo->currentIndex(), qmOneMinute);
    const std::int32_t length = GetStudyLength(f.TrendsTab().TrendView()->Study);
    EXPECT_EQ(f.TrendsTab().Trend(1)->Count(), (length + 14999) / 15000);
    EXPECT_EQ(f.TrendsTab().Trend(1)->Period, 15000);
    EXPECT_EQ(f.TrendsTab().Params.MeanEdit->GetValue(), 60);
    EXPECT_EQ(f.TrendsTab().MeansLabel->text(), QStringLiteral("60 сек"));
    EXPECT_FALSE(f.TrendsTab().Params.MeanEdit->isEnabled());

    // By quanta: the atom painter shows one point a quantum; the edit is empty.
    meanItem(f, 0)->trigger();
    EXPECT_EQ(f.TrendsTab().MeansLabel->text(), QStringLiteral("По квантам"));
    EXPECT_TRUE(f.TrendsTab().Params.MeanEdit->text().isEmpty());
    EXPECT_EQ(f.TrendsTab().AtomView()->Count, s.Results().StQuants.Count());
    f.TrendsTab().TrendGrid->viewport()->grab();
    ASSERT_NE(f.TrendsTab().AtomView()->Data, nullptr);
    const int kind = *static_cast<const int*>(f.TrendsTab().AtomView()->Data);
    const TStQuant& q = *s.Results().StQuants[5];
    if (kind >= 1 && kind <= 3) {
        EXPECT_EQ(f.TrendsTab().AtomView()->Item(5).Value, q.Level1[kind - 1] - q.Level2[kind - 1]);
    }
    EXPECT_EQ(f.TrendsTab().AtomView()->Item(5).Sample, q.Position);
    componenttest::SaveScreenshot(f, QStringLiteral("st-trends-by-quanta"));
}

TEST_F(StTrendTabTest, FrozenHeartRateKeysClicksAndHints)
{
    StStudy s(1200);
    wander(s);
    auto frame = make(s);
    TStFrame& f = *frame;
    TVioTrendGrid& grid = *f.TrendsTab().TrendGrid;
    ASSERT_EQ(grid.CurrentRow(), 1);
    f.TrendsTab().Params.FixHrtCheck->click();
    EXPECT_EQ(grid.FixedRows(), 2);
    EXPECT_EQ(grid.CurrentRow(), 2); // the heart rate is frozen, its row no longer current
    grid.SetCurrentRow(4);
    QApplication::processEvents();
    componenttest::SaveScreenshot(f, QStringLiteral("st-trends-frozen-heart-rate"));

    // A click on a graph moves the position there; the pointer's hint names time and value.
    const QPoint at = inRow(f, 1, grid.ColumnWidth() / 2); // the heart rate
    QMouseEvent press(
        QEvent::MouseButtonPress, at, grid.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &press);
    ASSERT_FALSE(m_positions.empty());
    const std::int32_t clicked = m_positions.back();
    EXPECT_GT(clicked, 0);
    QMouseEvent move(
        QEvent::MouseMove, at, grid.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &move);
    const QString hint = grid.viewport()->statusTip();
    EXPECT_TRUE(hint.startsWith(QStringLiteral("Позиция указателя: "))) << hint.toStdString();
    EXPECT_TRUE(hint.contains(QStringLiteral("Значение: ")) && hint.endsWith(QStringLiteral(" уд/мин")))
        << hint.toStdString();

    // The arrows step a column's samples; by quanta 2000 samples.
    componenttest::SendKey(&grid, Qt::Key_Right);
    EXPECT_EQ(m_positions.back(), clicked + f.TrendsTab().SamplesPerColumn());
    f.TrendPopupPopup();
    f.TrendsTab().PopupMeans->actions().at(0)->trigger();
    const std::int32_t before = m_positions.back();
    componenttest::SendKey(&grid, Qt::Key_Left);
    EXPECT_EQ(m_positions.back(), before - 2000);

    // One graph row left: the check box keeps one fixed row.
    grid.SetRowObjects({ 0 });
    f.TrendsTab().Grid().FixHrtCheckClick();
    EXPECT_EQ(grid.FixedRows(), 1);
}

TEST_F(StTrendTabTest, AGridWithoutWidthNeitherDividesByZeroNorLosesTheScrollPlace)
{
    StStudy s(1200);
    wander(s);
    auto frame = make(s);
    TStFrame& f = *frame;
    f.TrendsTab().TrendGrid->SetColumnWidth(0);
    f.ComputeTrends();
    EXPECT_EQ(f.TrendsTab().Trend(0)->Count(), 1); // automatic over a plot of one column
    f.TrendPopupPopup();
    f.TrendsTab().PopupMeans->actions().at(1)->trigger(); // "1 минута": more columns than the plot
    ASSERT_TRUE(f.TrendsTab().ScrollBar->isEnabled());
    const int columns = f.TrendsTab().Trend(0)->Count();
    EXPECT_EQ(f.TrendsTab().ScrollBar->maximum() + f.TrendsTab().ScrollBar->pageStep(), columns);
    f.TrendsTab().ScrollBar->setValue(3);
    f.ComputeTrends();
    EXPECT_EQ(f.TrendsTab().ScrollBar->value(), 3);
    f.TrendsTab().TrendGrid->viewport()->grab(); // paints without a plot
}

} // namespace
