#include "pages/st/stframe.h"

#include <cmath>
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

#include "core/bytes.h"
#include "core/format.h"
#include "dialogs/reports/pairnotewnd.h"
#include "gui/chartwidget.h"
#include "pages/corrtab.h"
#include "pages/reportpanel.h"
#include "study/reportitems/reportitems.h"
#include "support/pagecontextkit.h"
#include "tests/pages/quantpagetest.h"
#include "tests/pages/st/ststudy.h"
#include "tests/widgets/controls/componenttestkit.h"
#include "widgets/controls/tabbedset.h"
#include "widgets/kit/messagewnd.h"
#include "support/showpage.h"

using sttest::StStudy;

namespace {

// A study whose quanta carry a cloud: the mean RR grows with the quantum and the ST displacement
// of lead 1 falls with it, with some scatter; the ST slope of lead 1 follows the displacement.
void sfcFillCloud(StStudy& s)
{
    TRecognize& r = s.Results();
    for (int i = 0; i < r.Complexes.Count(); ++i)
        r.Complexes[i]->Rr = static_cast<std::int16_t>(170 + (i / 8 % 12) * 5);
    s.AddStQuanta();
    for (int k = 0; k < r.StQuants.Count(); ++k) {
        TStQuant& q = *r.StQuants[k];
        const int scatter = (k * 37) % 11 - 5;
        q.Level2[0] = 300;
        q.Level1[0] = 300 + 20 - (k % 12) * 3 + scatter;
        q.Level3[0] = 300 - (q.Level1[0] - 300) / 2 - 4;
    }
}

class StCorrTabTest : public QuantPairNoteTest
{
protected:
    std::unique_ptr<TStFrame> make(StStudy& s) { return shownPage<TStFrame>(s); }
};

} // namespace

TEST_F(StCorrTabTest, PairsAreReplacedSortedAndKeptWithTheStudy)
{
    StStudy s(80); // ten quanta
    s.AddStQuanta();
    TRecognize& r = s.Results();
    r.StEtalon.Position = -1;
    r.StEtalonMode = 0;
    auto frame = make(s);
    TStFrame& f = *frame;
    f.TabSet->SetTabIndex(2);
    const auto time = [&](int beat) { return f.State().SampleText(StStudy::BeatAt(beat)).substr(11); };

    f.SetPosition(StStudy::BeatAt(40));
    m_note = "первая";
    f.QuantumTab().Report.Add->click();
    ASSERT_EQ(f.QuantumTab().Report.List->count(), 1);
    EXPECT_EQ(f.QuantumTab().Report.List->item(0)->text().toStdString(), "Нулевой + " + time(40) + " первая");
    EXPECT_EQ(m_asked.back().Kind, 0);
    EXPECT_EQ(m_asked.back().EtalonPosition, -1);
    EXPECT_EQ(m_asked.back().QuantPosition, StStudy::BeatAt(40));

    // The same pair again shows the stored note and replaces the item.
    m_note = "вторая";
    f.QuantumTab().Report.Add->click();
    EXPECT_EQ(m_askedNotes.back(), "первая");
    ASSERT_EQ(f.QuantumTab().Report.List->count(), 1);
    EXPECT_EQ(f.QuantumTab().Report.List->item(0)->text().toStdString(), "Нулевой + " + time(40) + " вторая");

    // An earlier quantum sorts first and is the one selected.
    f.SetPosition(StStudy::BeatAt(9));
    m_note = "";
    f.QuantumTab().Report.Add->click();
    EXPECT_EQ(f.QuantumTab().Report.List->count(), 2);
    EXPECT_EQ(f.QuantumTab().Report.List->currentRow(), 0);
    EXPECT_TRUE(f.QuantumTab().Report.Del->isEnabled());

    // After the etalon changed the same quantum gives a new pair; Cancel adds nothing.
    r.StEtalon.Position = StStudy::BeatAt(0);
    r.StEtalonMode = 2;
    f.SetPosition(StStudy::BeatAt(40));
    m_noteResult = 2;
    f.QuantumTab().Report.Add->click();
    EXPECT_EQ(f.QuantumTab().Report.List->count(), 2);
    m_noteResult = kMrOk;
    f.QuantumTab().Report.Add->click();
    ASSERT_EQ(f.QuantumTab().Report.List->count(), 3);
    EXPECT_EQ(f.QuantumTab().Report.List->item(2)->text().toStdString(), time(0) + " + " + time(40) + " ");
    EXPECT_EQ(m_modified, 4);

    // Saved with the study and read back.
    std::vector<std::uint8_t> bytes;
    core::ByteWriter out(bytes);
    ASSERT_TRUE(s.Study().Report->SaveItems(out));
    TReportItems reread;
    core::ByteReader in(bytes);
    ASSERT_TRUE(reread.LoadItems(in));
    EXPECT_EQ(reread.Quant.Items(), s.Study().Report->Quant.Items());
    EXPECT_EQ(reread.Quant.Items()[2].EtalonMode, 2);

    // A click on a line moves to the middle of its quantum's eight beats and keeps the line.
    f.QuantumTab().Report.List->setCurrentRow(0);
    f.QuantumTab().Reports().Click();
    EXPECT_EQ(f.Position(), (StStudy::BeatAt(8) - 40 + StStudy::BeatAt(15) + 90) / 2);
    EXPECT_EQ(f.QuantumTab().Report.List->currentRow(), 0);

    // Delete, then delete all: asked once for two lines, and not at all for one.
    f.QuantumTab().Report.Del->click();
    EXPECT_EQ(f.QuantumTab().Report.List->count(), 2);
    EXPECT_FALSE(f.QuantumTab().Report.Del->isEnabled());
    m_answer = 7;
    f.QuantumTab().Reports().DeleteAll();
    EXPECT_EQ(f.QuantumTab().Report.List->count(), 2);
    m_answer = kMrYes;
    f.QuantumTab().Reports().DeleteAll();
    EXPECT_EQ(f.QuantumTab().Report.List->count(), 0);
    EXPECT_EQ(m_questions, (std::vector<std::string>(2, "Удаление: Удалить все элементы из отчета?")));
    f.QuantumTab().Report.Add->click();
    f.QuantumTab().Reports().DeleteAll();
    EXPECT_EQ(f.QuantumTab().Report.List->count(), 0);
    EXPECT_EQ(m_questions.size(), 2u);
    EXPECT_TRUE(s.Study().Report->Quant.Items().empty());
}

TEST(StReportLines, OnlyALineWiderThanTheListHasItsTextAsHint)
{
    TReportLines lines;
    lines.Lines = { "Нулевой + 09:30:00 короткая", "Нулевой + 09:31:00 длинная заметка" };
    EXPECT_EQ(lines.LineHint(0, 100, 143), "");
    EXPECT_EQ(lines.LineHint(1, 200, 143), "Нулевой + 09:31:00 длинная заметка|");
    EXPECT_EQ(lines.LineHint(2, 200, 143), "");
}

TEST_F(StCorrTabTest, GridChartHintAndClickOfACloud)
{
    StStudy s(403); // 50 quanta, the last three beats without one
    sfcFillCloud(s);
    // A quantum on the last beats: its eighth beat is past the end of the list.
    auto tail = std::make_unique<TStQuant>(*s.Results().StQuants[0]);
    tail->Position = StStudy::BeatAt(400);
    tail->Level1[0] = 300 - 60;
    s.Results().StQuants.Append(std::move(tail));
    auto frame = make(s);
    TStFrame& f = *frame;
    f.TabSet->SetTabIndex(3);
    QApplication::processEvents();
    chooseAxes(f, 1, 2);

    const TCorrView& view = f.CorrelationTab().Model().View();
    ASSERT_TRUE(view.Result.Stats.Valid);
    EXPECT_EQ(view.Result.Stats.Count, 51);
    EXPECT_EQ(corrCell(f, 1), QStringLiteral("Интервал RR"));
    EXPECT_EQ(corrCell(f, 2), QStringLiteral("Смещение ST в отведении № 1 (канале X)"));
    EXPECT_TRUE(corrCell(f, 3).startsWith(QStringLiteral("–0,")));
    // A slope of mV per ms reads with four decimals.
    EXPECT_TRUE(corrCell(f, 5).startsWith(QStringLiteral("Y = –0,00"))) << corrCell(f, 5).toStdString();
    EXPECT_EQ(corrCell(f, 5).section(QLatin1Char(' '), 2, 2).size(), 7);
    EXPECT_TRUE(corrCell(f, 9).endsWith(QStringLiteral(" мВ")));
    EXPECT_TRUE(corrCell(f, 8).endsWith(QStringLiteral(" мс")));
    EXPECT_EQ(
        f.CorrelationTab().Model().CorrChart->Chart().RightAxis().Title, QStringLiteral("Ось X - мс    Ось Y - мВ"));
    const gui::TChart& chart = f.CorrelationTab().Model().CorrChart->Chart();
    EXPECT_EQ(chart.Series(0).Count(), static_cast<int>(view.Result.Points.size()));
    EXPECT_EQ(chart.Series(1).Count(), 2);
    EXPECT_EQ(chart.Series(2).Count(), 2);

    // The mouse on a quantum's point names it and marks it; a click moves to it.
    const TCorrQuantValue& q = view.Quanta[5];
    const auto pixel = [&](const TCorrQuantValue& v) {
        return QPoint(chart.BottomAxis().ValueToPixel(v.X), chart.LeftAxis().ValueToPixel(v.Y));
    };
    f.CorrelationTab().Model().MouseMove(pixel(q) + QPoint(1, 1));
    const std::string hint = f.CorrelationTab().Model().CorrChart->Hint().toStdString();
    EXPECT_EQ(hint.substr(0, hint.find('|')), f.State().SampleText(q.Position).substr(11));
    EXPECT_NE(hint.find("Позиция кванта: " + f.State().SampleText(q.Position)), std::string::npos) << hint;
    EXPECT_TRUE(f.CorrelationTab().Model().CorrChart->HasOverlayMark());
    componenttest::SaveScreenshot(f, QStringLiteral("st-correlation-tab"));
    f.CorrelationTab().Model().Click(pixel(q) + QPoint(1, 1));
    EXPECT_EQ(f.Position(), (StStudy::BeatAt(40) - 40 + StStudy::BeatAt(47) + 90) / 2);

    // Far from every point: the values under the mouse and no mark.
    f.CorrelationTab().Model().MouseMove(QPoint(chart.Size().width() - 1, chart.Size().height() - 1));
    EXPECT_TRUE(f.CorrelationTab().Model().CorrChart->Hint().startsWith(QStringLiteral("|Значение по оси X: ")))
        << f.CorrelationTab().Model().CorrChart->Hint().toStdString();
    EXPECT_FALSE(f.CorrelationTab().Model().CorrChart->HasOverlayMark());

    // The quantum whose eighth beat is missing is named but a click leaves the position.
    const std::int32_t before = f.Position();
    f.CorrelationTab().Model().Click(pixel(view.Quanta.back()));
    EXPECT_EQ(f.Position(), before);

    // Swapping exchanges the axis rows, the units, the title's halves and the equations.
    const TCorrStats old = view.Result.Stats;
    f.CorrelationTab().RegressPopupChangeClick();
    EXPECT_EQ(corrCell(f, 1), QStringLiteral("Смещение ST в отведении № 1 (канале X)"));
    EXPECT_EQ(corrCell(f, 2), QStringLiteral("Интервал RR"));
    EXPECT_EQ(
        f.CorrelationTab().Model().CorrChart->Chart().RightAxis().Title, QStringLiteral("Ось X - мВ    Ось Y - мс"));
    EXPECT_DOUBLE_EQ(view.Result.Stats.SlopeYX, old.SlopeXY);
    EXPECT_DOUBLE_EQ(view.Result.Stats.InterceptXY, old.InterceptYX);
    EXPECT_TRUE(corrCell(f, 8).endsWith(QStringLiteral(" мВ")));
}

TEST_F(StCorrTabTest, DiagramsOfAOneLeadStudy)
{
    StStudy s(80, 1);
    sfcFillCloud(s);
    s.Study().Report->StCorr.AddItem({ 3, 0, "из трехканального" });
    auto frame = make(s);
    TStFrame& f = *frame;
    f.TabSet->SetTabIndex(3);
    QApplication::processEvents();

    ASSERT_EQ(f.CorrelationTab().AxisX.Combo->count(), 4);
    EXPECT_EQ(f.CorrelationTab().AxisX.Combo->itemText(3), QStringLiteral("Наклон ST отв. 1"));
    ASSERT_EQ(f.CorrelationTab().AxisY.Menu->actions().size(), 4);
    chooseAxes(f, 0, 5);
    f.CorrelationTab().RegressPopupPopup();
    const QList<QAction*> items = f.CorrelationTab().AxisY.Menu->actions();
    EXPECT_EQ(items[3]->text(), QStringLiteral("Наклон ST в отведении № 1 (канале X)"));
    EXPECT_TRUE(items[3]->isChecked());
    EXPECT_FALSE(items[2]->isChecked());

    // The stored diagram of a lead the study lacks: its line shows, a click leaves X unselected.
    ASSERT_EQ(f.CorrelationTab().Regress.List->count(), 1);
    EXPECT_EQ(
        f.CorrelationTab().Regress.List->item(0)->text(), QStringLiteral("Смещ ST отв 2 + ЧСС из трехканального"));
    f.CorrelationTab().Regress.List->setCurrentRow(0);
    f.CorrelationTab().Model().RegressListClick();
    EXPECT_EQ(f.CorrelationTab().AxisX.Combo->currentIndex(), -1);
    EXPECT_EQ(f.CorrelationTab().AxisY.Combo->currentData().toInt(), 0);
    EXPECT_EQ(corrCell(f, 3), QString());
    EXPECT_EQ(f.CorrelationTab().Model().CorrChart->Chart().Series(0).Count(), 0);

    // A new diagram goes to the end; the same axes again replace it and move it to the end.
    chooseAxes(f, 1, 2);
    m_note = "нагрузка";
    f.CorrelationTab().Regress.Add->click();
    EXPECT_EQ(m_asked.back().Kind, 2);
    EXPECT_EQ(m_asked.back().InfoTitle, "Интервал RR");
    EXPECT_EQ(m_asked.back().InfoText, "Смещение ST отв. 1");
    chooseAxes(f, 0, 5);
    f.CorrelationTab().Regress.Add->click();
    ASSERT_EQ(f.CorrelationTab().Regress.List->count(), 3);
    chooseAxes(f, 1, 2);
    m_noteResult = 2;
    f.CorrelationTab().Regress.Add->click();
    EXPECT_EQ(f.CorrelationTab().Regress.List->currentRow(), 1); // Cancel: the diagram stays selected
    m_noteResult = kMrOk;
    m_note = "покой";
    f.CorrelationTab().Regress.Add->click();
    EXPECT_EQ(m_askedNotes.back(), "нагрузка");
    ASSERT_EQ(f.CorrelationTab().Regress.List->count(), 3);
    EXPECT_EQ(f.CorrelationTab().Regress.List->item(2)->text(), QStringLiteral("RR + Смещ ST отв 1 покой"));
    EXPECT_EQ(f.CorrelationTab().Regress.List->currentRow(), 2);
    EXPECT_EQ(s.Study().Report->StCorr.Items()[2], (TQtDiagram { 1, 2, "покой" }));

    // Nothing is added without both axes.
    chooseAxes(f, -1, 2);
    f.CorrelationTab().Regress.Add->click();
    EXPECT_EQ(f.CorrelationTab().Regress.List->count(), 3);

    // "Удалить все" with one diagram asks nothing.
    f.CorrelationTab().Regress.Del->click();
    EXPECT_EQ(f.CorrelationTab().Regress.List->count(), 3);
    for (int left : { 2, 1 }) {
        f.CorrelationTab().Regress.List->setCurrentRow(0);
        f.CorrelationTab().Regress.Del->click();
        EXPECT_EQ(f.CorrelationTab().Regress.List->count(), left);
    }
    f.CorrelationTab().Model().DeleteAllRegress();
    EXPECT_EQ(f.CorrelationTab().Regress.List->count(), 0);
    EXPECT_TRUE(m_questions.empty());
}
