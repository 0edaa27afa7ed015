#include "pages/qt/qtframe.h"

#include <memory>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QTableWidget>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QListWidget>

#include <gtest/gtest.h>

#include "foundation/settings.h"
#include "widgets/pagepieces/viotrendgrid.h"
#include "render/graph/graphview.h"
#include "support/pagecontextkit.h"
#include "tests/pages/quantpagetest.h"
#include "tests/pages/st/ststudy.h"
#include "tests/widgets/controls/componenttestkit.h"
#include "widgets/controls/collapsepanel.h"
#include "widgets/controls/numericedit.h"
#include "widgets/controls/tabbedset.h"
#include "support/showpage.h"

using sttest::StStudy;

namespace {

// A QT library that measures nothing but notes the cursor its quanta were filled under.
int g_qtFrameFills = 0;
// The library is a table of plain functions, which cannot carry any state of a test; hence the
// globals. The test that uses them resets the fill counter itself.
Qt::CursorShape g_qtFrameCursor = Qt::ArrowCursor;

void qtFrameInitialize(const TQtInitialize*) { }
void qtFrameEcgMap(const TSignalView*) { }
void qtFrameFill(QTQuant* quant, TComplex* const*, std::int32_t, std::uint8_t)
{
    // Called once for each quantum analysed. The beat count of 8 marks the quantum as measured;
    // its intervals are left as they were.
    ++g_qtFrameFills;
    quant->ComplexCount = 8;
    // The override cursor is null when none is set, and that case is recorded as the arrow.
    const QCursor* cursor = QApplication::overrideCursor();
    g_qtFrameCursor = cursor != nullptr ? cursor->shape() : Qt::ArrowCursor;
}

const TIntervoApi& qtFrameLibrary()
{
    // Static because the study's results keep only a pointer to the table, which has to stay valid
    // after this function returns.
    static const TIntervoApi api {
        .QTInitialize = qtFrameInitialize, .SetEcgMap = qtFrameEcgMap, .FillQuant = qtFrameFill
    };
    return api;
}

class QtFrameTest : public QuantPageTest
{
protected:
    std::unique_ptr<TQtFrame> make(StStudy& s) { return shownPage<TQtFrame>(s); }
};

TEST_F(QtFrameTest, CharacteristicsFirstWithOnePanelUnderItPerTab)
{
    StStudy s(33);
    s.AddQtQuanta(4);
    auto frame = make(s);
    TQtFrame& f = *frame;
    // Asks whether the widget would be visible if the page were, so hidden parents inside the page
    // count but the state of the page's own window does not.
    const auto shown = [&](QWidget* widget) { return widget->isVisibleTo(&f); };
    const struct
    {
        int tab;
        TCollapsePanel* under;
        QWidget* view;
    } cases[] { { 0, f.TrendsTab().TrendsPanel, f.TrendsTab().TrendGrid }, { 1, f.DetailsPanel, f.EpisodeGrid },
        { 2, f.QuantumTab().Report.Panel, f.QuantumTab().QuantPanel },
        { 3, f.CorrelationTab().Regress.Panel, f.CorrelationTab().CorrPanel } };
    for (const auto& c : cases) {
        showTab(f, c.tab);
        EXPECT_TRUE(shown(f.QtPanel)) << c.tab;
        // Checks all four panels on every tab, so a panel left over from the tab shown before is
        // caught as well as a missing one.
        for (TCollapsePanel* panel : { f.TrendsTab().TrendsPanel, f.DetailsPanel, f.QuantumTab().Report.Panel,
                 f.CorrelationTab().Regress.Panel })
            EXPECT_EQ(shown(panel), panel == c.under) << c.tab << " " << panel->objectName().toStdString();
        EXPECT_TRUE(shown(c.view)) << c.tab;
        // The last tab swaps the thresholds for the axis choices. Hidden controls must also be
        // disabled, so both states are checked.
        const bool axes = c.tab == 3;
        EXPECT_EQ(shown(f.CorrelationTab().AxisX.Combo), axes) << c.tab;
        EXPECT_EQ(shown(f.CorrelationTab().AxisY.Combo), axes) << c.tab;
        EXPECT_EQ(shown(f.QtMaxEdit), !axes) << c.tab;
        EXPECT_EQ(shown(f.QtMinLabel), !axes) << c.tab;
        EXPECT_EQ(f.QtMaxEdit->isEnabled(), !axes) << c.tab;
        EXPECT_EQ(f.CorrelationTab().AxisX.Combo->isEnabled(), axes) << c.tab;
        EXPECT_EQ(f.CorrelationTab().CorrGrid->isEnabled(), axes) << c.tab;
        componenttest::SaveScreenshot(*f.ControlPanel, QStringLiteral("qtframe-controls-tab%1").arg(c.tab));
    }
    showTab(f, 0);
    componenttest::SaveScreenshot(f, QStringLiteral("qtframe-trends"));
}

TEST_F(QtFrameTest, ThresholdCaptionsLoseTheirUnitInANarrowColumn)
{
    StStudy s(16);
    auto frame = make(s);
    ASSERT_GT(frame->QtPanel->width(), 194);
    EXPECT_EQ(frame->QtMaxLabel->text(), QStringLiteral("Порог длинного QT (мс)"));
    EXPECT_EQ(frame->QtMinLabel->text(), QStringLiteral("Порог короткого QT (мс)"));
    // A column of 190 pixels brings the panel to 194 or less, the width at which the captions drop
    // their unit. The new layout arrives through events, so they have to be processed before
    // anything is read.
    frame->ControlPanel->setFixedWidth(190);
    QApplication::processEvents();
    ASSERT_LE(frame->QtPanel->width(), 194);
    EXPECT_EQ(frame->QtMaxLabel->text(), QStringLiteral("Порог длинного QT"));
    EXPECT_EQ(frame->QtMinLabel->text(), QStringLiteral("Порог короткого QT"));
    // The edit keeps its distance of 58 pixels from the panel's right edge when the column
    // narrows.
    EXPECT_EQ(frame->QtMaxEdit->x(), frame->QtPanel->width() - 58);
}

TEST_F(QtFrameTest, StoredIndexesOutsideTheirListsAreIgnored)
{
    TQtControls stored;
    stored.MeanCombo = 0;
    // Valid indexes run from 0 to 11, so 12 leaves the X box without a choice while 11 still
    // selects the last entry on Y.
    stored.AxisX = 12; // one past the twelve parameters
    stored.AxisY = 11;
    stored.VisualCombo = 3;
    stored.ShowMarkCheck = true;
    ASSERT_TRUE(stored.Write(m_kit.Store));
    StStudy s(16);
    auto frame = make(s);
    EXPECT_EQ(frame->TrendsTab().Params.MeanCombo->currentIndex(), 0);
    EXPECT_EQ(frame->CorrelationTab().AxisX.Combo->currentIndex(), -1);
    EXPECT_EQ(frame->CorrelationTab().AxisY.Combo->currentText(), QStringLiteral("Корриг. интервал RTmc"));
    // The stored 3 is out of range, and the box stays at 1.
    EXPECT_EQ(frame->VisualCombo->currentIndex(), 1);
    EXPECT_TRUE(frame->ShowMarkCheck->isChecked());
    frame->SaveState();
    TQtControls written;
    ASSERT_TRUE(written.Read(m_kit.Store));
    // Saving writes what the controls show, so the invalid 12 and 3 are replaced by -1 and 1 in
    // the store.
    EXPECT_EQ(written.AxisX, -1);
    EXPECT_EQ(written.VisualCombo, 1);
}

TEST_F(QtFrameTest, OneLeadAndALongThresholdSwitchedOff)
{
    StStudy s(16, 1);
    s.Results().QtLongThreshold = -1;
    s.Results().QtShortThreshold = 340;
    auto frame = make(s);
    // The list keeps three entries whatever the study has; with one lead the other two are there
    // but disabled.
    ASSERT_EQ(frame->LeadsCheck->count(), 3);
    EXPECT_TRUE(frame->LeadsCheck->item(0)->flags().testFlag(Qt::ItemIsEnabled));
    EXPECT_FALSE(frame->LeadsCheck->item(1)->flags().testFlag(Qt::ItemIsEnabled));
    EXPECT_FALSE(frame->LeadsCheck->item(2)->flags().testFlag(Qt::ItemIsEnabled));
    EXPECT_EQ(frame->LeadsCheck->item(0)->checkState(), Qt::Checked);
    // A threshold of -1 means off and is shown as an empty edit, not as a number.
    EXPECT_EQ(frame->QtMaxEdit->text(), QString());
    EXPECT_EQ(frame->QtMinEdit->text(), QStringLiteral("340"));
}

TEST_F(QtFrameTest, PerQuantumIndexStaysInTheQtListAndRebuildRunsTheAnalysisWhenAsked)
{
    StStudy s(32);
    s.AddStQuanta();
    // Three quanta of 8 beats cover beats 0 to 23 of the 32, so the end of the study has no QT
    // quantum.
    s.AddQtQuanta(3);
    auto frame = make(s);
    frame->TrendsTab().Params.MeanCombo->setCurrentIndex(0);
    // Beat 29 would fall into a fourth quantum, index 3, which the QT list does not have. The
    // index stops at the last one, 2.
    frame->SetPosition(StStudy::BeatAt(29));
    EXPECT_EQ(frame->TrendsTab().AtomView()->CurrentIndex, 2);
    frame->SetPosition(0);
    EXPECT_EQ(frame->TrendsTab().AtomView()->CurrentIndex, 0);

    s.Results().QtLibrary = &qtFrameLibrary();
    g_qtFrameFills = 0;
    // With the results not marked as dirty a rebuild runs no analysis and reports no change.
    frame->Rebuild();
    EXPECT_EQ(g_qtFrameFills, 0);
    EXPECT_EQ(m_qtChanged, 0);
    // Setting the flag makes the next rebuild fill each of the three quanta under the wait cursor,
    // report one change and clear the flag, so a further rebuild would not repeat the work.
    s.Results().QtDirty = 1;
    frame->Rebuild();
    EXPECT_EQ(g_qtFrameFills, 3);
    EXPECT_EQ(g_qtFrameCursor, Qt::WaitCursor);
    EXPECT_EQ(m_qtChanged, 1);
    EXPECT_EQ(s.Results().QtDirty, 0);
}

} // namespace
