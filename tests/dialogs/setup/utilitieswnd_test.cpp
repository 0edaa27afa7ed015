/*
 * Checks the list of external programs in three stages: storing it, editing it in the dialog and
 * starting an entry. WriteUtilities and ReadUtilities carry the records to and from a section of
 * the settings store. The dialog works on its own copy and writes it back on Ok, which refuses an
 * entry without a title. File dialogs and message boxes are answered by the tests, so nothing
 * waits for a user. The start test runs a recorder program and compares the arguments and folder
 * it noted.
 */
#include "dialogs/setup/utilitieswnd.h"

#include <cstdlib>
#include <filesystem>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include "widgets/kit/messagewnd.h"
#include "foundation/appsettings.h"
#include "tests/dialogs/common/settingsdialogkit.h"
#include "support/startedprogram.h"

// Found by the comparisons of the records and their lists, beside the record's own namespace.
bool operator==(const TUtilities& a, const TUtilities& b)
{
    // All four fields count, so a record that lost a single value in the store no longer compares
    // equal.
    return a.Module == b.Module && a.Title == b.Title && a.Params == b.Params && a.Path == b.Path;
}

namespace {

using settingsdialog::Snapshot;

// The records cover a full entry, one with empty parameters and path, and one whose quotes must
// come through the store unchanged.
const std::vector<TUtilities> kThree = {
    { "/usr/bin/first", "Первая", "first -a", "/tmp/" },
    { "/usr/bin/second", "Вторая", "", "" },
    { "/opt/third/run", "Третья", "\"a b\" c", "/opt/third/" },
};

// Offers a scratch store, dialogs bound to it and scripted file dialogs. A test sets chosen before
// it triggers a file dialog, and requests keeps what was asked for.
class UtilitiesWindow : public settingsdialog::FileDialogTest
{
protected:
    // A dialog whose file dialog answers with `chosen` (or is cancelled when it is empty).
    std::unique_ptr<TUtilitiesWnd> make()
    {
        auto wnd = std::make_unique<TUtilitiesWnd>(settings, *m_store);
        // Connected once here, yet the answer is taken from chosen at the time of each request,
        // since the tests change it after make().
        answerFileDialogs(*wnd);
        // Replaces the lookup of a program's description: a path ending in /described has one,
        // another path gives an empty string and so leaves the title empty.
        wnd->FileDescription = [](const std::string& file) {
            return file.ends_with("/described") ? std::string("Описанная программа") : std::string();
        };
        return wnd;
    }

    static QStringList lines(const TUtilitiesWnd& wnd) { return settingsdialog::ListLines(*wnd.ListBox); }

    TAppSettings settings;
};

TEST_F(UtilitiesWindow, TheSectionKeepsTheListInItsOrder)
{
    ASSERT_TRUE(WriteUtilities(*m_store, kThree));
    EXPECT_EQ(ReadUtilities(*m_store), kThree);

    // A gap ends the list; a missing value reads as empty.
    m_store->openSection(kUtilitiesSection, false);
    // The two deletions have different effects. Without Params0 only that field reads as empty,
    // while without Module1 the list ends after one record, although Title1 and the whole third
    // record are still in the section.
    m_store->deleteValue("Params0");
    m_store->deleteValue("Module1");
    m_store->closeSection();
    const std::vector<TUtilities> read = ReadUtilities(*m_store);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].Params, "");
    EXPECT_EQ(read[0].Title, "Первая");

    // Writing an empty list keeps the section but must clear it. Title2 lay beyond the gap, where
    // ReadUtilities no longer saw it, so its absence shows that clearing does not stop at the
    // readable records.
    ASSERT_TRUE(WriteUtilities(*m_store, {}));
    EXPECT_TRUE(sectionExists(kUtilitiesSection));
    EXPECT_TRUE(ReadUtilities(*m_store).empty());
    m_store->openSection(kUtilitiesSection, false);
    EXPECT_FALSE(m_store->valueExists("Title2"));
    m_store->closeSection();
}

TEST_F(UtilitiesWindow, EditsMovesAndOkGoThroughTheList)
{
    WriteUtilities(*m_store, kThree);
    auto wnd = make();
    wnd->show();
    EXPECT_EQ(wnd->windowTitle(), QStringLiteral("Внешние утилиты"));
    EXPECT_EQ(wnd->size(), QSize(491, 248));
    EXPECT_EQ(lines(*wnd), (QStringList { "Первая", "Вторая", "Третья" }));
    // With no line selected the editors have no record to write to.
    EXPECT_FALSE(wnd->EditTitle->isEnabled());
    EXPECT_FALSE(wnd->ButtonDelete->isEnabled());

    wnd->ListBox->setCurrentRow(1);
    EXPECT_EQ(wnd->EditModule->text(), QStringLiteral("/usr/bin/second"));
    // The middle line has a neighbour on either side, so it can move both ways.
    EXPECT_TRUE(wnd->ButtonUp->isEnabled());
    EXPECT_TRUE(wnd->ButtonDn->isEnabled());
    // The title edit writes through to the list line at once. The parameters do not appear in the
    // line, so editing them leaves it alone.
    wnd->EditTitle->setText(QStringLiteral("Вторая утилита"));
    EXPECT_EQ(wnd->ListBox->item(1)->text(), QStringLiteral("Вторая утилита"));
    wnd->EditParams->setText(QStringLiteral("second -q"));
    EXPECT_EQ(lines(*wnd)[1], QStringLiteral("Вторая утилита"));
    Snapshot(*wnd, "utilitieswnd");

    // The record moves; the selection stays on its line.
    wnd->ButtonUp->click();
    EXPECT_EQ(lines(*wnd), (QStringList { "Вторая утилита", "Первая", "Третья" }));
    EXPECT_EQ(wnd->ListBox->currentRow(), 1);
    EXPECT_EQ(wnd->EditTitle->text(), QStringLiteral("Первая"));

    // Nothing is stored before Ok.
    EXPECT_EQ(ReadUtilities(*m_store), kThree);
    wnd->ButtonOk->click();
    EXPECT_EQ(wnd->result(), 1);
    const std::vector<TUtilities> stored = ReadUtilities(*m_store);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].Title, "Вторая утилита");
    EXPECT_EQ(stored[0].Params, "second -q");
    // The records not edited come back equal in all four fields, so the move carried whole records
    // and not just their titles.
    EXPECT_EQ(stored[1], kThree[0]);
    EXPECT_EQ(stored[2], kThree[2]);
}

TEST_F(UtilitiesWindow, AnUntitledUtilityIsShownAsSuchAndRefused)
{
    WriteUtilities(*m_store, { kThree[0] });
    auto wnd = make();
    wnd->show();
    // This path does not end in /described, so the new entry gets no title. Its folder still
    // becomes the working path, with the closing slash.
    chosen = "/opt/tools/plain";
    wnd->ButtonAppendClick();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Kind, FileDialogKind::Executables);
    EXPECT_EQ(requests[0].Title, QStringLiteral("Имя файла приложения"));
    EXPECT_TRUE(requests[0].NameFilters.isEmpty());
    EXPECT_EQ(wnd->ListBox->currentRow(), 1);
    EXPECT_EQ(wnd->EditTitle->text(), QString());
    EXPECT_EQ(wnd->EditPath->text(), QStringLiteral("/opt/tools/"));
    Snapshot(*wnd, "utilitieswnd-untitled");

    // Leaving the untitled entry first makes it visible that the refused Ok selects it again.
    wnd->ListBox->setCurrentRow(0);
    std::vector<std::string> asked;
    {
        // The script must be in place before the click, because the message box opens and is
        // answered inside it. The braces limit it to this one click.
        ScopedMessageScript script([&](const TMessageWnd& box) {
            asked.push_back(box.MessageText().toStdString() + " | " + box.windowTitle().toStdString());
            EXPECT_EQ(box.Kind(), 1);
            return kMrOk;
        });
        wnd->ButtonOk->click();
    }
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Укажите наименование внешней утилиты | Ошибка");
    EXPECT_EQ(wnd->ListBox->currentRow(), 1);
    // A refused Ok keeps the window open and leaves the store with its one old record.
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_EQ(ReadUtilities(*m_store).size(), 1u);

    // A program with a description names the entry; the browse buttons fill the edits.
    chosen = "/usr/local/bin/described";
    wnd->ButtonModuleClick();
    EXPECT_EQ(wnd->EditTitle->text(), QStringLiteral("Описанная программа"));
    EXPECT_EQ(wnd->EditModule->text(), QString::fromStdString(chosen));
    // Browsing starts in the folder of the program chosen before, /opt/tools/. The folder request
    // below starts in /usr/local/bin/ in the same way, after the program just picked.
    EXPECT_EQ(requests.back().Folder, QStringLiteral("/opt/tools/"));
    chosen = "/srv/work";
    wnd->ButtonPathClick();
    EXPECT_EQ(requests.back().Kind, FileDialogKind::Folder);
    EXPECT_EQ(requests.back().Title, QStringLiteral("Рабочая папка приложения"));
    EXPECT_EQ(requests.back().Folder, QStringLiteral("/usr/local/bin/"));
    // A picked folder goes in as given, without the closing slash of a folder taken from a
    // program's path.
    EXPECT_EQ(wnd->EditPath->text(), QStringLiteral("/srv/work"));
    wnd->ButtonOk->click();
    EXPECT_EQ(wnd->result(), 1);
    const std::vector<TUtilities> stored = ReadUtilities(*m_store);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].Title, "Описанная программа");
    EXPECT_EQ(stored[1].Path, "/srv/work");
}

TEST_F(UtilitiesWindow, DeletingAsksAndEmptiesTheEditors)
{
    WriteUtilities(*m_store, kThree);
    auto wnd = make();
    wnd->show();
    // No comes first, so the entry survives for the second pass, where the question names it
    // again. Since asked starts empty in each pass, a question that fails to appear is noticed.
    for (const int answer : { kMrNo, kMrYes }) {
        wnd->ListBox->setCurrentRow(2);
        std::string asked;
        ScopedMessageScript script([&](const TMessageWnd& box) {
            asked = box.MessageText().toStdString();
            EXPECT_EQ(box.windowTitle(), QStringLiteral("Удаление"));
            EXPECT_EQ(box.Kind(), 3);
            return answer;
        });
        wnd->ButtonDelete->click();
        EXPECT_EQ(asked, "Удалить утилиту «Третья»?");
    }
    EXPECT_EQ(lines(*wnd), (QStringList { "Первая", "Вторая" }));
    // No neighbour is selected after the deletion, so the delete button goes off and another click
    // cannot take a second entry.
    EXPECT_EQ(wnd->ListBox->currentRow(), -1);
    EXPECT_TRUE(wnd->EditTitle->text().isEmpty());
    EXPECT_FALSE(wnd->EditTitle->isEnabled());
    EXPECT_FALSE(wnd->ButtonDelete->isEnabled());
}

using StartingUtilities = testsupport::StartedProgramTest;

TEST_F(StartingUtilities, TheCommandLineIsTheWholeArgumentVector)
{
    const std::string work = path("work");
    // The folder has to exist before a program can start in it, and canonical() below fails on a
    // missing path.
    std::filesystem::create_directories(work);
    // The parameters hold the whole argument vector and the module alone names the file to run, so
    // a lone -x arrives as argument 0. Double quotes group words and are dropped, making a b one
    // argument, while single quotes, $HOME and * arrive unchanged. An empty path means the current
    // folder of the test.
    const struct
    {
        std::string params;
        std::string path;
        std::vector<std::string> arguments;
        std::string folder;
    } cases[] = {
        { "prog -x", work, { "prog", "-x" }, work },
        { "-x", work, { "-x" }, work }, // the option stands where the name is expected
        { "\"a b\" -y", "", { "a b", "-y" }, std::filesystem::current_path().string() },
        { "prog $HOME 'q' *", work, { "prog", "$HOME", "'q'", "*" }, work }, // no shell
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        // A record left by the previous case would end the wait at once and be compared with this
        // case's arguments.
        std::filesystem::remove(m_record);
        EXPECT_EQ(UtilityArguments(c.params), c.arguments);
        ASSERT_TRUE(StartUtility({ testsupport::ArgvRecorderPath(), "Т", c.params, c.path }));
        // The started program runs on its own, so its record has to be waited for before it is
        // read.
        ASSERT_TRUE(testsupport::WaitForRecord(m_record));
        const testsupport::StartRecord record = testsupport::ReadStartRecord(m_record);
        EXPECT_EQ(record.Arguments, c.arguments);
        // canonical() follows symbolic links, as the folder a process reports for itself may
        // already have them resolved.
        EXPECT_EQ(std::filesystem::path(record.Folder), std::filesystem::canonical(c.folder));
    }
    EXPECT_TRUE(UtilityArguments("").empty());
    // A program file that does not exist is reported through the return value.
    EXPECT_FALSE(StartUtility({ path("missing"), "Т", "missing", "" }));
}

} // namespace
