/*
 * Checks the dialog that offers to join several ECG fragments into one study. Text helpers build
 * the question and the row texts, and the dialog asks the question again whenever a check mark
 * changes. The caller's list carries the answer back: it is cut to the checked rows, emptied or
 * left alone, depending on the button. The last test goes through the routine that runs the dialog
 * modally and returns whether an answer was given.
 */
#include "dialogs/studybase/importpickwnd.h"

#include <cstdlib>
#include <functional>

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "support/widgetevents.h"

namespace {

const TDateTime kDay = core::EncodeDate(2024, 3, 5);

// The start is a day number, so an hour is 1/24 of it. The length is in seconds.
TImportPickItem fragment(const char* name, int hour, std::int32_t length, bool selected)
{
    TImportPickItem i;
    i.Selected = selected;
    i.FileName = name;
    i.Patient = "Иванов И. И.";
    i.Start = kDay + hour / 24.0;
    i.Length = length;
    i.Rate = 250;
    return i;
}

// They run 08:00-09:00, 10:00-10:30 and 12:00-13:00, with gaps between them, and the last is not
// selected.
std::vector<TImportPickItem> threeFragments()
{
    return { fragment("a.edf", 8, 3600, true), fragment("b.edf", 10, 1800, true), fragment("c.edf", 12, 3600, false) };
}

using testsupport::Snapshot;

TEST(ImportPickTexts, EndingsLengthAndQuestion)
{
    struct Case
    {
        std::int32_t Count;
        const char* Adjective;
        const char* Noun;
    };
    // The last digit chooses the Russian ending, except that 11 to 14 take the plural "ов"
    // whatever their last digit. So 21 goes with 1 and 22 with 3, but 111 goes with 11.
    const Case cases[] = { { 1, "й", "" }, { 21, "й", "" }, { 3, "х", "а" }, { 22, "х", "а" }, { 5, "х", "ов" },
        { 11, "х", "ов" }, { 12, "х", "ов" }, { 14, "х", "ов" }, { 111, "х", "ов" }, { 0, "х", "ов" } };
    for (const Case& c : cases) {
        std::string adjective;
        std::string noun;
        GetPluralEndings(c.Count, adjective, noun);
        EXPECT_EQ(adjective, c.Adjective) << c.Count;
        EXPECT_EQ(noun, c.Noun) << c.Count;
    }

    // From the first checked start to the end of the last checked one, however long the first.
    const std::vector<TImportPickItem> items = { fragment("a.edf", 10, 5000, true), fragment("b.edf", 12, 3600, true) };
    // The gap counts: from 10:00 to 12:00 plus 3600 s is three hours, although the two lengths add
    // up to only 8600 s.
    EXPECT_EQ(JoinedLengthSeconds(items, { true, true }), 3 * 3600);
    EXPECT_EQ(JoinedLengthSeconds(items, { false, true }), 3600);
    EXPECT_EQ(JoinedLengthSeconds(items, { false, false }), 0);
    // The two spaces are right: hours are padded to two characters, as in the row text " 1:30:00"
    // below.
    EXPECT_EQ(ImportPickQuestion(2, 3 * 3600),
        "Объединить 2 отмеченных фрагмента ЭКГ в одно исследование продолжительностью  3:00:00?");
    EXPECT_EQ(ImportPickQuestion(1, 59),
        "Объединить 1 отмеченный фрагмент ЭКГ в одно исследование продолжительностью  0:00:59?");

    const TImportPickRow row = ImportPickRowTexts(fragment("a.edf", 9, 5400, true));
    EXPECT_EQ(row.FileName, "a.edf");
    EXPECT_EQ(row.Patient, "Иванов И. И.");
    EXPECT_EQ(row.Start, "05.03.2024 09:00:00");
    EXPECT_EQ(row.Length, " 1:30:00");
}

TEST(ImportPickWnd, RowsChecksAndAnswers)
{
    std::vector<TImportPickItem> items = threeFragments();
    TImportPickWnd wnd(&items, 2);
    ASSERT_EQ(wnd.ListView->topLevelItemCount(), 3);
    EXPECT_EQ(wnd.ListView->topLevelItem(1)->text(3), " 0:30:00");
    // The check marks come from Selected and do not depend on the current row, which is unchecked
    // here.
    EXPECT_EQ(wnd.CheckedRows(), (std::vector<bool> { true, true, false }));
    // The chosen file's row is current and pale blue.
    EXPECT_EQ(wnd.ListView->currentItem(), wnd.ListView->topLevelItem(2));
    EXPECT_EQ(wnd.ListView->topLevelItem(2)->background(0).color(), QColor(200, 230, 255));
    EXPECT_NE(wnd.ListView->topLevelItem(0)->background(0).color(), QColor(200, 230, 255));
    // 08:00 to 10:30; with the third row checked it becomes 08:00 to 13:00.
    EXPECT_EQ(wnd.LabelAsk->text().toStdString(),
        "Объединить 2 отмеченных фрагмента ЭКГ в одно исследование продолжительностью  2:30:00?");
    Snapshot(wnd, "importpickwnd");

    // Checking the third row asks about all three; unchecking everything disables the answers.
    wnd.ListView->topLevelItem(2)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(wnd.LabelAsk->text().toStdString(),
        "Объединить 3 отмеченных фрагмента ЭКГ в одно исследование продолжительностью  5:00:00?");
    for (int i = 0; i < 3; ++i)
        wnd.ListView->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(wnd.ButtonYes->isEnabled());
    EXPECT_FALSE(wnd.ButtonNo->isEnabled());
    EXPECT_TRUE(wnd.ButtonCancel->isEnabled());

    // "Да" keeps the checked rows, each marked selected.
    wnd.ListView->topLevelItem(0)->setCheckState(0, Qt::Checked);
    wnd.ListView->topLevelItem(2)->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(wnd.ButtonYes->isEnabled());
    wnd.ButtonYesClick();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].FileName, "a.edf");
    EXPECT_EQ(items[1].FileName, "c.edf");
    // This item came in unselected; it was the check mark in the window that set it.
    EXPECT_TRUE(items[1].Selected);
}

TEST(ImportPickWnd, RoutineAnswersAsTheButtons)
{
    struct Case
    {
        const char* Name;
        std::function<void(TImportPickWnd&)> Press;
        bool Result;
        std::size_t Left;
    };
    // "No" also returns true but empties the list, while cancelling returns false and keeps all
    // three items. A caller must therefore look at the result before the list.
    const Case cases[] = {
        { "Да", [](TImportPickWnd& w) { w.ButtonYes->click(); }, true, 2 },
        { "Нет", [](TImportPickWnd& w) { w.ButtonNo->click(); }, true, 0 },
        { "Отмена", [](TImportPickWnd& w) { w.ButtonCancel->click(); }, false, 3 },
        { "close box", [](TImportPickWnd& w) { w.reject(); }, false, 3 },
    };
    for (const Case& c : cases) {
        std::vector<TImportPickItem> items = threeFragments();
        bool pressed = false;
        // PickImportFragments blocks in its own event loop. The timer is set beforehand so that it
        // fires inside that loop, when the dialog is the active modal window.
        QTimer::singleShot(0, [&] {
            if (auto* w = dynamic_cast<TImportPickWnd*>(QApplication::activeModalWidget())) {
                pressed = true;
                c.Press(*w);
            }
        });
        EXPECT_EQ(PickImportFragments(items, 1), c.Result) << c.Name;
        // Shows that the result came from the button and not from a dialog that did not open.
        EXPECT_TRUE(pressed) << c.Name;
        EXPECT_EQ(items.size(), c.Left) << c.Name;
    }
}

} // namespace
