/*
 * Checks the texts that describe a study's analysis, the window that shows them and the dialog
 * that starts an analysis. Each test builds a study with StudyOnSignal and sets the fields it
 * needs; the wording is tested without a window first, and the window tests then read the
 * controls. In the start dialog data goes both ways: the Model filled before show() decides the
 * state of the controls, clicks change the Model, and Choice() gives the outcome. One shared
 * function measures the start dialog's layout with the fonts in use, with and without the warning.
 */
#include "dialogs/analysis/analinfomodel.h"
#include "dialogs/analysis/analinfownd.h"
#include "dialogs/analysis/analparamwnd.h"

#include <array>
#include <cstdlib>
#include <string>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "tests/study/analysis/analysisfakes.h"
#include "widgets/controls/bevelbox.h"
#include "widgets/controls/justcombo.h"
#include "dialogs/common/textgridview.h"
#include "core/datetime.h"
#include "core/format.h"
#include "study/research/studytexts.h"
#include "support/widgetevents.h"

namespace {

using analysistest::StudyOnSignal;

// A fixed present, so that the check for dates in the future does not depend on the clock.
const TDateTime kNow = core::EncodeDateTime(2026, 6, 1, 12, 0, 0, 0);

using testsupport::Snapshot;

// Names a widget in failure messages by its visible text, or by its class when it is none of these
// kinds.
std::string nameOf(const QWidget* w)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text().toStdString();
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return label->text().toStdString();
    if (const auto* box = qobject_cast<const QGroupBox*>(w))
        return box->title().toStdString();
    return w->metaObject()->className();
}

// Every text of the dialog shows whole at the font it is drawn with: buttons, labels and lists
// are as wide as their texts need, captions fit their bevels, the lead names fit the grid's first
// column, the word-wrapped warning fits its height, texts on one row do not run into each other,
// and every control lies inside the box that holds it. The form is at least as wide as designed
// and its two buttons stand as a pair about the middle.
void ExpectEveryTextWhole(const TAnalParamWnd& wnd)
{
    EXPECT_GE(wnd.width(), 409);
    // If the pair is centred, the gap's two edges add up to the form's width: in a form 409 wide,
    // edges at 200 and 208 give 408, within the 4 allowed.
    EXPECT_NEAR(wnd.ButtonOk->geometry().right() + wnd.ButtonCancel->geometry().left(), wnd.width(), 4);
    for (const QWidget* w : wnd.findChildren<QWidget*>()) {
        // Asks about visibility within the form, so controls hidden on purpose, such as an
        // unneeded warning, are not measured.
        if (!w->isVisibleTo(&wnd))
            continue;
        SCOPED_TRACE(nameOf(w));
        // geometry() is given in the parent's coordinates, so the parent's own area starts at (0,
        // 0).
        const QRect inParent(QPoint(0, 0), w->parentWidget()->size());
        EXPECT_TRUE(inParent.contains(w->geometry())) << "outside its box";
        const auto* label = qobject_cast<const QLabel*>(w);
        if (label != nullptr && label->wordWrap()) {
            // A wrapped label can always be made narrower, so its height at the present width is
            // what tells whether the text fits.
            EXPECT_LE(label->heightForWidth(label->width()), label->height());
        } else if (const auto* push = qobject_cast<const QPushButton*>(w)) {
            // Its size hint holds the style's least button width; the text needs less.
            EXPECT_LE(QFontMetrics(push->font()).horizontalAdvance(push->text()) + 12, push->width());
        } else if (label != nullptr || qobject_cast<const QAbstractButton*>(w) != nullptr
            || qobject_cast<const QComboBox*>(w) != nullptr) {
            EXPECT_LE(w->sizeHint().width(), w->width());
        }
        if (const auto* box = qobject_cast<const TBevelBox*>(w)) {
            EXPECT_LT(8 + QFontMetrics(box->font()).horizontalAdvance(box->title()), box->width());
        }
    }
    const QFontMetrics grid(wnd.GridQuality->font());
    for (int row = 0; row < 3; ++row)
        EXPECT_LE(1 + grid.horizontalAdvance(wnd.GridQuality->Text(0, row)), wnd.GridQuality->Column0Width()) << row;

    for (const QWidget* a : wnd.findChildren<QWidget*>()) {
        const bool text
            = qobject_cast<const QLabel*>(a) != nullptr || qobject_cast<const QAbstractButton*>(a) != nullptr;
        if (!text || !a->isVisibleTo(&wnd))
            continue;
        // Only siblings are compared, since positions under different parents have different
        // origins.
        for (const QWidget* b : a->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Centres less than 4 pixels apart make one row: 100 and 103 do, 100 and 104 do not.
            const bool sameRow = std::abs(a->geometry().center().y() - b->geometry().center().y()) < 4;
            if (b == a || !sameRow
                || (qobject_cast<const QLabel*>(b) == nullptr && qobject_cast<const QAbstractButton*>(b) == nullptr))
                continue;
            EXPECT_FALSE(a->geometry().intersects(b->geometry())) << nameOf(a) << " runs into " << nameOf(b);
        }
    }
}

TEST(AnalInfoTexts, RowsFromTheStudy)
{
    StudyOnSignal s(5000, 3, false);
    TResearch& study = *s.Study;
    study.AnalysisTime = core::EncodeDateTime(2024, 3, 5, 9, 15, 0, 0);
    study.SetLead2Used(false);
    // Leads are counted from 0 here and from 1 in the texts, so 2 becomes "№ 3 (канал Z)".
    study.LeadingLead = 2;
    study.PartialAnalysis = true;
    study.PacingType = 2;
    study.SkipPacing = 1;
    study.SignalFlags = 1;
    study.Lead1Quality = 0;
    study.EcgQuality = 2;
    study.Lead3Quality = 2;
    const TAnalInfoTexts t = AnalysisInfoTexts(study, kNow);
    EXPECT_EQ(t.Info,
        (std::array<std::string, 6> { core::DateTimeToStr(study.AnalysisTime), "№№ 1, 3 (каналы X, Z)", "№ 3 (канал Z)",
            "Выделенный участок ЭКГ", "Есть, не анализировался", "Включен" }));
    EXPECT_EQ(t.Qual,
        (std::array<std::string, 3> { "Низкая амплитуда сигнала", "—", "Шумы или резкие перепады базовой линии" }));
}

TEST(AnalInfoTexts, UnknownDatesMainLeadAndLeadLists)
{
    StudyOnSignal s(5000, 2, false);
    TResearch& study = *s.Study;
    // One date too early, one a day after the given present and one of zero: each counts as
    // unknown. A time equal to the present is still accepted below.
    for (const TDateTime t : { core::EncodeDateTime(2004, 12, 31, 23, 59, 0, 0), kNow + 1.0, 0.0 }) {
        study.AnalysisTime = t;
        EXPECT_EQ(AnalysisInfoTexts(study, kNow).Info[0], "Неизвестно");
    }
    study.AnalysisTime = kNow;
    EXPECT_NE(AnalysisInfoTexts(study, kNow).Info[0], "Неизвестно");
    for (const std::int32_t main : { 255, 2, -1 }) { // 2 lies beyond a two-lead recording
        study.LeadingLead = main;
        EXPECT_EQ(AnalysisInfoTexts(study, kNow).Info[2], "Не задано") << main;
    }
    // The last argument matches the number of leads switched on; 1 selects the singular wording
    // and 3 the plural.
    EXPECT_EQ(AnalysedLeadsText(false, true, false, 1), "№ 2 (канал Y)");
    EXPECT_EQ(AnalysedLeadsText(true, true, true, 3), "№№ 1, 2, 3 (каналы X, Y, Z)");
    // With pacing type 0 the skip flag adds nothing to the text, whereas with type 2 in the test
    // above it did.
    study.PacingType = 0;
    study.SkipPacing = 1;
    EXPECT_EQ(AnalysisInfoTexts(study, kNow).Info[4], PacingTypeName(0));
    // Quality 3 is worded the same as quality 0.
    study.Lead1Quality = 3;
    EXPECT_EQ(AnalysisInfoTexts(study, kNow).Qual[0], "Низкая амплитуда сигнала");
}

TEST(AnalDialogs, StartDialogMirrorsItsModelAndReturnsTheChoice)
{
    StudyOnSignal s(250 * 3600, 2, false);
    s.Study->PacingType = 2;
    TAnalParamWnd wnd(*s.Study);
    wnd.Model.HasAnalysis = true;
    // Both ends belong to the selection: 900999 - 1000 + 1 = 900000 samples, which at 250 a second
    // is 3600 seconds, shown as 1:00:00.
    wnd.Model.SelectionStart = 1000;
    wnd.Model.SelectionEnd = 1000 + 900000 - 1;
    wnd.Model.AnalyseFragment = true;
    wnd.Model.MainLead = 1;
    wnd.Model.Lead2Quality = 2;
    wnd.show();
    EXPECT_EQ(wnd.height(), 347);
    EXPECT_TRUE(wnd.BevelWarn->isVisible());
    // The recording has two leads, so the third one's box is disabled and clear and its list has
    // nothing selected.
    EXPECT_FALSE(wnd.CheckLead[2]->isEnabled());
    EXPECT_FALSE(wnd.CheckLead[2]->isChecked());
    EXPECT_EQ(wnd.ComboLead[2]->currentIndex(), -1);
    EXPECT_EQ(wnd.ComboMain->currentText(), QStringLiteral("Отведение № 2 (канал Y)"));
    EXPECT_EQ(wnd.LabelDelay->text(), QStringLiteral(" 1:00:00"));
    EXPECT_TRUE(wnd.RadioFragment->isChecked());
    EXPECT_TRUE(wnd.CheckPartial->isEnabled());
    EXPECT_TRUE(wnd.CheckPace->isEnabled());
    EXPECT_TRUE(wnd.GridQuality->RowGrey(2));
    Snapshot(wnd, "analparamwnd");
    ExpectEveryTextWhole(wnd);

    // Clicks go through the model: unticking both leads keeps the last one.
    wnd.CheckLead[0]->click();
    wnd.CheckLead[1]->click();
    // The first click switches lead 1 off; the second would leave no lead at all, so the model
    // refuses it and the box is ticked again.
    EXPECT_TRUE(wnd.CheckLead[1]->isChecked());
    EXPECT_FALSE(wnd.Model.Lead1Used);
    wnd.CheckPace->click();
    wnd.ButtonOk->click();
    // OK closes the dialog with 1; Cancel gives 2 in the test below.
    EXPECT_EQ(wnd.result(), 1);
    const TAnalysisChoice c = wnd.Model.Choice();
    EXPECT_FALSE(c.Lead1Used);
    EXPECT_TRUE(c.Lead2Used);
    EXPECT_FALSE(c.Lead3Used);
    // The main lead keeps its value, since lead 2 is still in use after the clicks.
    EXPECT_EQ(c.MainLead, 1);
    EXPECT_TRUE(c.AnalyseFragment);
    EXPECT_TRUE(c.Supplement);
    EXPECT_EQ(c.Lead2Quality, 2);
    EXPECT_EQ(c.Lead3Quality, 0);
    EXPECT_TRUE(c.SkipPacemaker);
}

TEST(AnalDialogs, StartDialogWithoutAnalysisHasNoWarning)
{
    StudyOnSignal s(250 * 60, 3, false);
    TAnalParamWnd wnd(*s.Study);
    wnd.show();
    // Without the warning the form is 59 pixels lower than the 347 of the test above.
    EXPECT_EQ(wnd.height(), 288);
    EXPECT_FALSE(wnd.BevelWarn->isVisible());
    // Nothing is selected in this study, so the fragment cannot be chosen and the whole recording
    // is the choice.
    EXPECT_EQ(wnd.LabelBegin->text(), QStringLiteral("Нет"));
    EXPECT_FALSE(wnd.RadioFragment->isEnabled());
    EXPECT_TRUE(wnd.RadioAll->isChecked());
    Snapshot(wnd, "analparamwnd-plain");
    ExpectEveryTextWhole(wnd);
    wnd.ButtonCancel->click();
    EXPECT_EQ(wnd.result(), 2);
}

TEST(AnalDialogs, InformationWindowShowsTheTexts)
{
    StudyOnSignal s(250 * 60, 3, false);
    TResearch& study = *s.Study;
    study.AnalysisTime = core::EncodeDateTime(2024, 3, 5, 9, 15, 0, 0);
    study.SetLead3Used(false);
    study.LeadingLead = 0;
    study.Lead1Quality = 2;
    TAnalInfoWnd wnd(study, kNow);
    wnd.show();
    EXPECT_EQ(wnd.height(), 238);
    // The column comes first and the row second: column 1 holds the values, and row 1 is the list
    // of analysed leads.
    EXPECT_EQ(testsupport::Child<TTextGridView>(wnd, "GridInfo")->Text(1, 1), QStringLiteral("№№ 1, 2 (каналы X, Y)"));
    EXPECT_EQ(testsupport::Child<TTextGridView>(wnd, "GridQual")->Text(1, 0),
        QStringLiteral("Шумы или резкие перепады базовой линии"));
    // Lead 3 was switched off, so its row is grey, while the row of lead 1, still in use, is not.
    EXPECT_TRUE(testsupport::Child<TTextGridView>(wnd, "GridQual")->RowGrey(2));
    EXPECT_FALSE(testsupport::Child<TTextGridView>(wnd, "GridQual")->RowGrey(0));
    Snapshot(wnd, "analinfownd");
}

} // namespace
