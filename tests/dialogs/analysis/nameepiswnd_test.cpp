/*
 * Checks the dialog that renames episodes, using its methods directly for most steps. The caller
 * fills the list and EpisodeName, FormShow() carries them into the controls, and only OK writes
 * the edited text back to EpisodeName.
 */
#include "dialogs/analysis/nameepiswnd.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include "widgets/kit/messagewnd.h"
#include "foundation/appsettings.h"
#include "support/widgetevents.h"

TEST(NameEpisWnd, ShowsTheNameWithoutItsBulletAndTheCount)
{
    TNameEpisWnd dialog(AppSettings(), nullptr);
    dialog.ListBox->addItems({ "09:30:20  Жел экстр", "09:30:28  Пауза" });
    dialog.ListBox->setCurrentRow(1);
    dialog.EpisodeName = "•Пауза ночью";
    // The dialog is not shown at this point, so its show handler is called by hand, after the list
    // and the name it reads are set.
    dialog.FormShow();
    EXPECT_EQ(dialog.EditName->currentText(), "Пауза ночью");
    EXPECT_EQ(dialog.LabelCount->text(), "Всего: 2");
    EXPECT_EQ(dialog.EditName->lineEdit()->maxLength(), 30);
    EXPECT_EQ(dialog.windowTitle(), "Переименование эпизодов");
    dialog.EditName->setEditText("Новая");
    dialog.ButtonOkClick();
    EXPECT_EQ(dialog.result(), kMrOk);
    // The new name comes back without a bullet, as it was typed.
    EXPECT_EQ(dialog.EpisodeName, "Новая");
    testsupport::Snapshot(dialog, "episnamewnd");
}

TEST(NameEpisWnd, ThreeEpisodesStartWithAnEmptyNameAndNoSelection)
{
    TNameEpisWnd dialog(AppSettings(), nullptr);
    dialog.ListBox->addItems({ "09:30:20  Жел экстр", "09:31:20  Жел экстр", "09:32:20  Пауза" });
    dialog.ListBox->setCurrentRow(0);
    // Selected on purpose: the check below then proves that FormShow() clears a selection.
    dialog.ListBox->item(0)->setSelected(true);
    dialog.EpisodeName = "";
    dialog.FormShow();
    EXPECT_EQ(dialog.EditName->currentText(), "");
    EXPECT_EQ(dialog.LabelCount->text(), "Всего: 3");
    EXPECT_TRUE(dialog.ListBox->selectedItems().isEmpty());
    testsupport::Snapshot(dialog, "nameepiswnd");
    dialog.ButtonCancel->click();
    EXPECT_EQ(dialog.result(), kMrCancel);
    EXPECT_EQ(dialog.EpisodeName, "");
}
