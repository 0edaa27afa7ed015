// The trend tab of the QT page: the measures VisualCombo and the popup choose, the averaging from
// the popup, and the per-quantum values the atom painter asks for the row it draws.
#include "pages/qt/qtframe.h"

#include <cmath>
#include <memory>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>

#include <gtest/gtest.h>

#include "pages/qt/qttrends.h"
#include "widgets/pagepieces/viotrendgrid.h"
#include "render/graph/graphview.h"
#include "render/trend/trendpicture.h"
#include "support/pagecontextkit.h"
#include "tests/pages/quantpagetest.h"
#include "tests/pages/st/ststudy.h"
#include "tests/widgets/controls/componenttestkit.h"
#include "widgets/pagepieces/quantpages.h"
#include "support/showpage.h"

using sttest::StStudy;

namespace {

// 1200 beats with QT quanta whose intervals wander with the rate.
void wander(StStudy& s)
{
    // The rate has to vary first; the quanta are added on top, 1200 / 8 = 150 of them.
    s.WanderRate();
    const TComplexList& beats = s.Results().Complexes;
    s.AddQtQuanta(beats.Count() / 8);
    TRecognize& r = s.Results();
    for (std::int32_t k = 0; k < r.QtQuants.Count(); ++k) {
        QTQuant& q = *r.QtQuants[k];
        // The swing runs between -1 and 1 with a period of about 71 quanta, so QT moves between 89
        // and 101 samples over roughly two cycles.
        const double swing = std::sin(8 * k / 90.0);
        q.Qt = 95 + static_cast<std::int32_t>(std::lround(6 * swing));
        q.Jt = q.Qt - 22;
        q.QtM = q.Qt - 18;
        q.RtM = q.QtM - 6;
        // Corrected values are in tenths of a sample, hence the factor of ten. The added constants
        // keep them apart from the plain ones: QT 95 is 380 ms, while its QTc of 990 is 396 ms.
        q.Qtc = 10 * q.Qt + 40;
        q.Jtc = 10 * q.Jt + 30;
        q.QtMc = 10 * q.QtM + 35;
        q.RtMc = 10 * q.RtM + 35;
        // Quanta 0, 4, 8 and so on get a longest run of 3, the others 8.
        q.LongestRun = static_cast<std::uint16_t>(k % 4 == 0 ? 3 : 8);
    }
}

class QtTrendTabTest : public QuantPageTest
{
protected:
    std::unique_ptr<TQtFrame> make(StStudy& s) { return shownPage<TQtFrame>(s); }

    // Lists the kinds of measure in the grid from top to bottom, leaving out row 0.
    static std::vector<int> rows(const TQtFrame& f)
    {
        std::vector<int> kinds;
        for (int row = 1; row < f.TrendsTab().TrendGrid->RowCount(); ++row)
            kinds.push_back(f.TrendsTab().TrendGrid->RowObject(row));
        return kinds;
    }
};

TEST_F(QtTrendTabTest, VisualChoiceKeepsTheHeartRateWithTheCorrectedOrThePlainMeasures)
{
    StStudy s(1200);
    wander(s);
    auto frame = make(s);
    TQtFrame& f = *frame;
    f.VisualCombo->setCurrentIndex(0);
    // Kind 0 is the heart rate, and the other ten are five measures, odd when plain and even when
    // corrected: 1 + 5 + 5 = 11.
    EXPECT_EQ(rows(f).size(), 11U);
    f.VisualCombo->setCurrentIndex(1); // "Корригированные хар-ки QT"
    EXPECT_EQ(rows(f), (std::vector<int> { 0, 2, 4, 6, 8, 10 }));
    // The popup's handler has to set the combo as well, so that both show the same choice.
    f.TrendPopupVisualClick(2); // "Некорригированные характеристики QT"
    EXPECT_EQ(f.VisualCombo->currentIndex(), 2);
    EXPECT_EQ(rows(f), (std::vector<int> { 0, 1, 3, 5, 7, 9 }));
    // rfind() with position 0 can only match at the very beginning, which makes this a test for
    // the prefix.
    EXPECT_EQ(f.TrendsTab().Trend(1)->Name.rfind("Среднее QT: ", 0), 0U) << f.TrendsTab().Trend(1)->Name;
    componenttest::SaveScreenshot(f, QStringLiteral("qt-trends-plain"));
}

TEST_F(QtTrendTabTest, PerQuantumRowsAskTheValueOfTheirOwnKind)
{
    StStudy s(1200);
    wander(s);
    auto frame = make(s);
    TQtFrame& f = *frame;
    f.TrendPopupVisualClick(1);
    f.TrendsTab().Params.FixHrtCheck->click();
    f.TrendsTab().PopupMeansClick(qmByQuanta);
    EXPECT_EQ(f.TrendsTab().Params.MeanCombo->currentIndex(), qmByQuanta);
    EXPECT_EQ(f.TrendsTab().MeansLabel->text(), QStringLiteral("По квантам"));
    EXPECT_EQ(f.TrendsTab().AtomView()->Count, s.Results().QtQuants.Count());
    // Drawing the grid is what sets the atom view's Data, so the viewport is grabbed before it is
    // read. Data is then left at the kind of the row drawn last.
    f.TrendsTab().TrendGrid->viewport()->grab();
    ASSERT_NE(f.TrendsTab().AtomView()->Data, nullptr);
    const int kind = *static_cast<const int*>(f.TrendsTab().AtomView()->Data);
    EXPECT_EQ(kind % 2, 0); // the last row drawn shows a corrected measure
    TAtomItem expected;
    // The value is computed apart from the view for the same quantum and kind. A view that asked
    // for another row's kind would give a different number.
    ASSERT_TRUE(TQtTrends::QuantTrendValue(s.Study(), m_kit.Colors, 7, kind, expected));
    EXPECT_EQ(f.TrendsTab().AtomView()->Item(7).Value, expected.Value);
    EXPECT_GT(expected.Value, 0);
    componenttest::SaveScreenshot(f, QStringLiteral("qt-trends-by-quanta"));

    f.TrendsTab().PopupMeansClick(qmTwoMinutes);
    EXPECT_EQ(f.TrendsTab().MeansLabel->text(), QStringLiteral("120 сек"));
    // The period is in samples of 4 ms: 120 s is 120000 / 4 = 30000.
    EXPECT_EQ(f.TrendsTab().Trend(2)->Period, 30000);
}

} // namespace
