#include "dialogs/reports/tmplnamewnd.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "widgets/kit/messagewnd.h"
#include "foundation/appsettings.h"
#include "foundation/settings.h"
#include "support/widgetevents.h"

TEST(TmplNameWnd, OkIsEnabledExactlyWhileTheEditHoldsACharacter)
{
    TTmplNameWnd dialog(AppSettings(), nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Наименование шаблона");
    EXPECT_EQ(dialog.size(), QSize(313, 100));
    EXPECT_FALSE(dialog.ButtonOk->isEnabled());
    dialog.show();
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(dialog.EditTitle, &space);
    EXPECT_EQ(dialog.EditTitle->text(), " ");
    EXPECT_TRUE(dialog.ButtonOk->isEnabled()) << "spaces only enable it: the page trims";
    dialog.EditTitle->clear();
    EXPECT_FALSE(dialog.ButtonOk->isEnabled());
    dialog.EditTitle->setText("  Норма  ");
    EXPECT_TRUE(dialog.ButtonOk->isEnabled());
    EXPECT_EQ(dialog.EditTitle->text(), "  Норма  ") << "not trimmed here";
    testsupport::Snapshot(dialog, "tmplnamewnd");
    dialog.ButtonOk->click();
    EXPECT_EQ(dialog.result(), kMrOk);
}

TEST(TmplNameWnd, TheNameKeepsAtMostThirtyCharacters)
{
    TTmplNameWnd dialog(AppSettings(), nullptr);
    dialog.EditTitle->setText(QString(40, QChar(u'ж')));
    EXPECT_EQ(dialog.EditTitle->text().size(), 30);
}

// The three small dialogs share their frame: the placement is kept under the form's name while
// the setting SavePlace is on, and only then.
TEST(TmplNameWnd, KeepsItsPlacementOnlyWhileSavePlaceIsOn)
{
    TSettingsStore& store = ProcessSettingsStore();
    const auto stored = [&store] {
        const bool open = store.openSection("Desktop", false);
        const bool exists = open && store.valueExists("TmplNameWnd");
        store.closeSection();
        return exists;
    };
    const bool savePlace = AppSettings().SavePlace;
    AppSettings().SavePlace = false;
    {
        TTmplNameWnd dialog(AppSettings(), nullptr);
        dialog.show();
    }
    EXPECT_FALSE(stored());
    AppSettings().SavePlace = true;
    {
        TTmplNameWnd dialog(AppSettings(), nullptr);
        dialog.show();
    }
    EXPECT_TRUE(stored());
    AppSettings().SavePlace = savePlace;
}
