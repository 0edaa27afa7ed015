#include "pages/qt/qtframe.h"

#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "core/format.h"
#include "dialogs/reports/pairnotewnd.h"
#include "gui/chartwidget.h"
#include "pages/corrtab.h"
#include "study/signal/timebase.h"
#include "support/pagecontextkit.h"
#include "tests/pages/quantpagetest.h"
#include "tests/pages/st/ststudy.h"
#include "tests/widgets/controls/componenttestkit.h"
#include "widgets/controls/tabbedset.h"
#include "widgets/kit/messagewnd.h"
#include "support/showpage.h"

using sttest::StStudy;

namespace {

// QT quanta whose QT interval lengthens with the RR and whose QTc scatters around 420 ms.
void qfcFillCloud(StStudy& s, int count)
{
    s.AddQtQuanta(count);
    TRecognize& r = s.Results();
    for (int k = 0; k < count; ++k) {
        QTQuant& q = *r.QtQuants[k];
        q.Rr = 180 + (k % 10) * 6;
        q.Qt = 90 + (k % 10) * 2 + (k * 7) % 5;
        q.Qtc = 1050 + (k * 13) % 40;
        q.Jt = q.Qt - 25;
        q.QtM = q.Qt - 10;
        q.RtM = q.Qt - 30;
    }
}

class QtCorrTabTest : public QuantPairNoteTest
{
protected:
    // The page over `s` with a cloud of `quanta` QT quanta, turned to `tab`.
    std::unique_ptr<TQtFrame> showCloud(StStudy& s, int quanta, int tab)
    {
        qfcFillCloud(s, quanta);
        auto frame = showPage<TQtFrame>(s, tab);
        QApplication::processEvents();
        return frame;
    }
};

std::string qfcTime(StStudy& s, std::int32_t sample)
{
    return core::TimeToStr(SampleToDateTime(s.Study().TimeBase(), sample));
}

} // namespace

TEST_F(QtCorrTabTest, QuantaOfTheReportByQuantumPosition)
{
    StStudy s(80);
    auto frame = showCloud(s, 10, 2);
    TQtFrame& f = *frame;

    f.SetPosition(StStudy::BeatAt(33));
    m_note = "удлинение QT";
    f.QuantPopupAddReport->trigger();
    ASSERT_EQ(f.QuantumTab().Report.List->count(), 1);
    EXPECT_EQ(m_asked.back().Kind, 1);
    EXPECT_EQ(m_asked.back().QuantPosition, StStudy::BeatAt(32));
    EXPECT_EQ(
        f.QuantumTab().Report.List->item(0)->text().toStdString(), qfcTime(s, StStudy::BeatAt(32)) + " удлинение QT");
    EXPECT_EQ(s.Study().Report->QtQuant.Items()[0], (TQuantPair { 0, 0, StStudy::BeatAt(32), "удлинение QT" }));

    m_note = "";
    f.QuantumTab().Report.Add->click();
    EXPECT_EQ(f.QuantumTab().Report.List->count(), 1);
    f.SetPosition(StStudy::BeatAt(3));
    f.QuantumTab().Report.Add->click();
    EXPECT_EQ(f.QuantumTab().Report.List->count(), 2);
    EXPECT_EQ(f.QuantumTab().Report.List->currentRow(), 0);
    EXPECT_EQ(m_modified, 3);

    // The popup on the quantum tab acts on this list: two lines ask once.
    f.ReportPopup->popup(QPoint(0, 0));
    f.ReportPopup->hide();
    QList<QAction*> items = f.ReportPopup->actions();
    items.removeIf([](QAction* a) { return a->isSeparator(); });
    ASSERT_EQ(items.size(), 3);
    EXPECT_TRUE(items[0]->isEnabled());
    items[2]->trigger();
    EXPECT_EQ(f.QuantumTab().Report.List->count(), 0);
    EXPECT_EQ(m_questions.size(), 1u);
}

TEST_F(QtCorrTabTest, APositionWithoutAQuantumAddsNoItemAndSaysWhy)
{
    StStudy s(80);
    auto frame = showCloud(s, 9, 2); // beats 72 to 79 lie in no quantum
    TQtFrame& f = *frame;
    QStringList messages;
    m_kit.Dialogs.Message = [&messages](const QString& text, const QString&, int) {
        messages.append(text);
        return kMrOk;
    };

    f.SetPosition(StStudy::BeatAt(76));
    f.QuantumTab().Report.Add->click();
    EXPECT_TRUE(m_asked.empty()); // no note asked for an item that would print no quantum
    EXPECT_TRUE(s.Study().Report->QtQuant.Items().empty());
    EXPECT_EQ(f.QuantumTab().Report.List->count(), 0);
    EXPECT_EQ(m_modified, 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("В этом месте исследования нет кванта")))
        << messages[0].toStdString();

    // Inside a quantum the pick is taken.
    f.SetPosition(StStudy::BeatAt(70));
    f.QuantumTab().Report.Add->click();
    EXPECT_EQ(f.QuantumTab().Report.List->count(), 1);
    EXPECT_EQ(s.Study().Report->QtQuant.Items()[0].QuantPos, StStudy::BeatAt(64));
}

TEST_F(QtCorrTabTest, CorrelationOfQtAndItsHintWithoutAnAxis)
{
    StStudy s(400);
    auto frame = showCloud(s, 50, 3);
    TQtFrame& f = *frame;
    chooseAxes(f, 1, 2);

    const TCorrView& view = f.CorrelationTab().Model().View();
    ASSERT_TRUE(view.Result.Stats.Valid);
    EXPECT_EQ(corrCell(f, 1), QStringLiteral("Интервал RR"));
    // Two decimals on the QT page, whatever the slope.
    EXPECT_EQ(corrCell(f, 5).toStdString(),
        CorrEquationText("Y", "X", view.Result.Stats.SlopeYX, view.Result.Stats.InterceptYX, 2));
    EXPECT_TRUE(corrCell(f, 3).startsWith(QStringLiteral("0,")));
    EXPECT_EQ(
        f.CorrelationTab().Model().CorrChart->Chart().RightAxis().Title, QStringLiteral("Ось X - мс    Ось Y - мс"));
    componenttest::SaveScreenshot(f, QStringLiteral("qt-correlation-tab"));

    // The hint names the quantum with the pinned date and time.
    const gui::TChart& chart = f.CorrelationTab().Model().CorrChart->Chart();
    const TCorrQuantValue& q = view.Quanta[7];
    const QPoint at(chart.BottomAxis().ValueToPixel(q.X), chart.LeftAxis().ValueToPixel(q.Y));
    f.CorrelationTab().Model().MouseMove(at);
    const std::string hint = f.CorrelationTab().Model().CorrChart->Hint().toStdString();
    const std::string when
        = core::FormatDateTime("dd.mm.yyyy hh:nn:ss", SampleToDateTime(s.Study().TimeBase(), q.Position));
    EXPECT_NE(hint.find("     Позиция кванта: " + when), std::string::npos) << hint;
    EXPECT_NE(hint.find("Значение по оси X: " + core::FloatToStrFixed(q.X, 2) + " мс"), std::string::npos) << hint;

    // Without a parameter on X the grid is empty and the chart too, but the hint still comes, in
    // ms, over the quanta with 0 for the missing axis.
    chooseAxes(f, -1, 0);
    EXPECT_EQ(corrCell(f, 1), QString());
    EXPECT_EQ(corrCell(f, 3), QString());
    EXPECT_EQ(chart.Series(0).Count(), 0);
    f.CorrelationTab().Model().MouseMove(QPoint(40, 40));
    EXPECT_TRUE(f.CorrelationTab().Model().CorrChart->Hint().contains(QStringLiteral("Значение по оси X: ")))
        << f.CorrelationTab().Model().CorrChart->Hint().toStdString();
    EXPECT_TRUE(f.CorrelationTab().Model().CorrChart->Hint().contains(QStringLiteral(" мс     Значение по оси Y: ")));
    ASSERT_EQ(view.Quanta.size(), 50u);
    EXPECT_EQ(view.Quanta[0].X, 0);

    // The axis menu picks by the item's code; a diagram is saved with the long texts in its dialog.
    f.CorrelationTab().AxisMenuClick(true, 7);
    EXPECT_EQ(f.CorrelationTab().AxisX.Combo->currentIndex(), 7);
    m_note = "QTc";
    f.CorrelationTab().Regress.Add->click();
    EXPECT_EQ(m_asked.back().InfoTitle, "Корригированный интервал QTc");
    EXPECT_EQ(m_asked.back().InfoText, "Частота сердечных сокращений");
    ASSERT_EQ(f.CorrelationTab().Regress.List->count(), 1);
    EXPECT_EQ(f.CorrelationTab().Regress.List->item(0)->text(), QStringLiteral("QTc + ЧСС QTc"));
}
