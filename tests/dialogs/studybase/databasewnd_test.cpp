/*
 * Drives the database settings dialog with its questions and folder picker answered by the
 * fixture. A test fills the fields, presses a button and then looks in three places: the messages
 * asked, the settings object, and the "Preference" section of a scratch store. OK first checks the
 * folders, asking before it creates one, and only when they pass does it store values and close.
 * Result 1 means accepted, 2 cancelled.
 */
#include "dialogs/studybase/databasewnd.h"

#include <filesystem>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include "widgets/controls/numericedit.h"
#include "dialogs/common/folderquestion.h"
#include "widgets/kit/messagewnd.h"
#include "foundation/appsettings.h"
#include "tests/dialogs/common/settingsdialogkit.h"

namespace {

using settingsdialog::Snapshot;

class DatabaseWindow : public settingsdialog::FileDialogTest
{
protected:
    void SetUp() override
    {
        FileDialogTest::SetUp();
        // The data folder is created below but the image folder is not, so a check of the image
        // folder would show up as a question.
        settings.DataPath = path("data") + "/";
        settings.ImagePath = path("images") + "/";
        settings.DeleteAge = 30;
        std::filesystem::create_directories(settings.DataPath);
    }

    std::unique_ptr<TDatabaseWnd> make()
    {
        auto wnd = std::make_unique<TDatabaseWnd>(settings, *m_store);
        answerFileDialogs(*wnd);
        return wnd;
    }

    // Starting from "(none)" tells a value that was not stored from one stored as empty text.
    std::string stored(const char* name)
    {
        std::string value = "(none)";
        m_store->openSection("Preference", false);
        m_store->readString(name, value);
        m_store->closeSection();
        return value;
    }

    TAppSettings settings;
};

TEST_F(DatabaseWindow, OkStoresTheFiveValuesWithFoldersEndingInASlash)
{
    auto wnd = make();
    Snapshot(*wnd, "databasewnd");
    EXPECT_EQ(wnd->EditDataPath->currentText().toStdString(), settings.DataPath);
    EXPECT_FALSE(wnd->EditImagePath->isEnabled()) << "image saving is off";

    const std::string typed = path("data");
    wnd->EditDataPath->setEditText(QString::fromStdString(typed));
    wnd->EditImagePath->setEditText(QStringLiteral("/nowhere/at/all"));
    // The click flips the default, which is why the stored value is compared with the opposite of
    // a fresh TAppSettings.
    wnd->CheckAutoDelete->click();
    wnd->EditDeleteAge->SetValue(12);
    // The second argument answers whatever question comes up. "No" would keep the dialog open, so
    // closing with 1 also shows that nothing was asked.
    pressOk(*wnd, kMrNo);

    EXPECT_TRUE(asked.empty()) << "with image saving off the image folder is neither checked nor created";
    EXPECT_EQ(wnd->result(), 1);
    EXPECT_EQ(settings.DataPath, typed + "/");
    EXPECT_EQ(stored("DataPath"), typed + "/");
    // The path is stored with its slash even though the folder is neither used nor present.
    EXPECT_EQ(stored("ImagePath"), "/nowhere/at/all/");
    EXPECT_FALSE(std::filesystem::exists("/nowhere/at/all"));
    // Both flags start at the opposite of the values the test expects, so a read that leaves them
    // untouched fails.
    bool imageSave = true;
    bool autoDelete = false;
    int age = 0;
    m_store->openSection("Preference", false);
    EXPECT_TRUE(m_store->readBool("ImageSave", imageSave));
    EXPECT_TRUE(m_store->readBool("AutoDelete", autoDelete));
    EXPECT_TRUE(m_store->readInt("DeleteAge", age, 0, 0));
    m_store->closeSection();
    EXPECT_FALSE(imageSave);
    EXPECT_EQ(autoDelete, !TAppSettings().AutoDelete);
    EXPECT_EQ(age, 12);
}

TEST_F(DatabaseWindow, AMissingFolderIsCreatedOnlyOnTheUsersWord)
{
    const std::string missing = path("new/deep/folder");
    auto wnd = make();
    wnd->EditDataPath->setEditText(QString::fromStdString(missing));

    pressOk(*wnd, kMrNo);
    ASSERT_EQ(asked, std::vector<std::string>({ "Папка " + missing + " не существует. Создать?" }));
    EXPECT_NE(wnd->result(), 1) << "the dialog stays open";
    EXPECT_FALSE(sectionExists("Preference")) << "nothing is stored";
    EXPECT_FALSE(std::filesystem::exists(missing));

    // The same dialog is used again: a refusal must leave it ready for a second OK.
    asked.clear();
    pressOk(*wnd, kMrYes);
    EXPECT_TRUE(std::filesystem::is_directory(missing)) << "created with its parents";
    EXPECT_EQ(wnd->result(), 1);
    EXPECT_EQ(stored("DataPath"), missing + "/");
}

TEST_F(DatabaseWindow, TheFourRefusalsKeepTheDialogOpenAndStoreNothing)
{
    struct Case
    {
        std::string Data;
        bool ImageSave;
        std::string Image;
        std::vector<std::string> Asked;
    };
    // A plain file stands where a parent folder is needed, so creation fails even after a "yes".
    // That gives the question followed by the error.
    const std::string blocked = path("file");
    settingsdialog::ScratchStoreTest::writeFile("file", std::vector<uint8_t> { 1 });
    // The last two cases use the existing data folder to get past the first check. An empty image
    // path is refused only because image saving is on there.
    const std::vector<Case> cases = {
        { "", false, "", { "Укажите папку для хранения файлов базы данных" } },
        { blocked + "/sub", false, "",
            { "Папка " + blocked + "/sub не существует. Создать?", "Ошибка создания папки " + blocked + "/sub" } },
        { settings.DataPath, true, "", { "Укажите папку для сохранения файлов образа памяти монитора" } },
        { settings.DataPath, true, blocked + "/img",
            { "Папка " + blocked + "/img не существует. Создать?", "Ошибка создания папки " + blocked + "/img" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Asked.front());
        auto wnd = make();
        // Shown first, since a dialog that was not shown would be invisible whether or not OK
        // closed it.
        wnd->show();
        wnd->EditDataPath->setEditText(QString::fromStdString(c.Data));
        wnd->CheckImageSave->setChecked(c.ImageSave);
        wnd->EditImagePath->setEditText(QString::fromStdString(c.Image));
        asked.clear();
        pressOk(*wnd, kMrYes);
        EXPECT_EQ(asked, c.Asked);
        EXPECT_TRUE(wnd->isVisible());
        EXPECT_FALSE(sectionExists("Preference"));
    }
}

TEST_F(DatabaseWindow, CancelWritesNothingAndTheAgeStaysWithinItsRange)
{
    auto wnd = make();
    wnd->EditDataPath->setEditText(QString::fromStdString(path("other")));
    wnd->EditDeleteAge->SetValue(500);
    // The field itself limits the age to 1 to 365 days: 500 becomes 365 and 0 becomes 1.
    EXPECT_EQ(wnd->EditDeleteAge->GetValue(), 365);
    wnd->EditDeleteAge->SetValue(0);
    EXPECT_EQ(wnd->EditDeleteAge->GetValue(), 1);
    wnd->ButtonCancel->click();
    EXPECT_EQ(wnd->result(), 2);
    EXPECT_FALSE(sectionExists("Preference"));
    // The settings object must stay as it was too, not just the store.
    EXPECT_EQ(settings.DataPath, path("data") + "/");
    EXPECT_EQ(settings.DeleteAge, 30);
}

TEST_F(DatabaseWindow, BrowsingStartsInTheTypedFolderAndAddsTheSlash)
{
    auto wnd = make();
    wnd->EditDataPath->setEditText(QStringLiteral("/srv/holter/base/"));
    chosen = "/srv/chosen";
    testsupport::Child<QToolButton>(*wnd, "ButtonDataPath")->click();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Kind, FileDialogKind::Folder);
    EXPECT_EQ(requests[0].Title.toStdString(), "Папка для хранения файлов базы данных");
    EXPECT_EQ(requests[0].Folder.toStdString(), "/srv/holter/base/");
    EXPECT_EQ(wnd->EditDataPath->currentText().toStdString(), "/srv/chosen/");

    // An empty choice stands for a cancelled picker.
    chosen.clear();
    // The image field is disabled while image saving is off, and Qt's click() does nothing on a
    // disabled button.
    wnd->CheckImageSave->click();
    wnd->EditImagePath->setEditText(QStringLiteral("/srv/img/part"));
    wnd->ButtonImagePath->click();
    EXPECT_EQ(requests.back().Title.toStdString(), "Папка для сохранения файлов образа памяти монитора");
    // Text after the last slash is taken as unfinished and dropped: "/srv/img/part" starts the
    // picker in "/srv/img/".
    EXPECT_EQ(requests.back().Folder.toStdString(), "/srv/img/");
    EXPECT_EQ(wnd->EditImagePath->currentText().toStdString(), "/srv/img/part") << "cancelled: unchanged";
}

} // namespace
