#include "widgets/controls/dropdowncombo.h"

#include <memory>

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>

namespace {

const QString kUndefined = QStringLiteral("Не определено");

// A list that offers an extra item only while it is open, as the sleep-quality lists do: the
// close-up must see the item the user chose, or choosing the extra item is lost.
struct ExtraItemCombo
{
    TDropDownCombo combo;
    int closeUps = 0;
    int seen = -2;

    ExtraItemCombo()
    {
        combo.addItems({ QStringLiteral("Полноценный сон"), QStringLiteral("Беспокойный сон") });
        combo.setCurrentIndex(0);
        combo.OnDropDown = [this] { combo.addItem(kUndefined); };
        combo.OnCloseUp = [this] {
            ++closeUps;
            seen = combo.currentIndex();
            const int extra = combo.findText(kUndefined);
            if (combo.currentIndex() == extra)
                combo.setCurrentIndex(-1);
            combo.removeItem(extra);
        };
        combo.show();
    }

    // The user picks `row` in the open list with the Return key.
    void choose(int row)
    {
        combo.showPopup();
        combo.view()->setCurrentIndex(combo.model()->index(row, 0));
        QKeyEvent enter(QEvent::ShortcutOverride, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(combo.view(), &enter);
    }
};

} // namespace

TEST(DropDownCombo, TheCloseUpComesAfterTheChoiceHasLanded)
{
    for (const int row : { 2, 1 }) {
        ExtraItemCombo f;
        f.choose(row);
        EXPECT_EQ(f.closeUps, 0) << "not while the toolkit is still closing the list";
        QCoreApplication::processEvents();
        EXPECT_EQ(f.closeUps, 1);
        EXPECT_EQ(f.seen, row);
        EXPECT_EQ(f.combo.currentIndex(), row == 2 ? -1 : 1);
        EXPECT_EQ(f.combo.count(), 2);
    }
}

TEST(DropDownCombo, OnlyAListThatWasOpenClosesUpAndAGoneBoxGetsNone)
{
    ExtraItemCombo f;
    f.combo.hidePopup();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.closeUps, 0);

    int calls = 0;
    auto gone = std::make_unique<TDropDownCombo>();
    gone->addItem(QStringLiteral("a"));
    gone->OnCloseUp = [&calls] { ++calls; };
    gone->show();
    gone->showPopup();
    gone->hidePopup();
    gone.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
}
