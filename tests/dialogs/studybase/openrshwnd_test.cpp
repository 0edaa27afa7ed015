/*
 * Checks the window that lists the studies of a data folder, and the free functions behind it that
 * build, compare, sort, find and delete its rows. The StudyList tests write study files into a
 * scratch folder, make a window on that folder, show it and then read its rows, labels and
 * buttons. The StudyRows tests need no files: they parse a header from memory into a row and pass
 * rows straight to the functions. Files have to be written before the window is shown, and
 * callbacks such as the file remover are replaced before the action that uses them. Message boxes
 * are answered by scripts that last for one scope.
 */
#include "dialogs/studybase/openrshwnd.h"

#include <clocale>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include "widgets/kit/messagewnd.h"
#include "foundation/appsettings.h"
#include "foundation/checksum.h"
#include "foundation/profile.h"
#include "core/codepage.h"
#include "core/datetime.h"
#include "tests/dialogs/common/settingsdialogkit.h"
#include "studylist_fixture.h"
#include "study/recordingjournal/journal.h"
#include "study/patient/patient.h"
#include "study/research/research.h"
#include "study/research/rsheader.h"
#include "study/research/studysave.h"

namespace {

using settingsdialog::Snapshot;
namespace fs = std::filesystem;

using studylisttest::HeaderBytes;
using studylisttest::kMorning;
using studylisttest::StudyHead;

// Goes through the real header parser, so a row gets its fields in the same way as from a file,
// but without touching the disk. A failed read is reported with EXPECT and the function goes on,
// since ASSERT cannot be used in a function that returns a value.
TStudyRow Row(const StudyHead& head, const std::string& path = "/base/x.rsh")
{
    const std::vector<std::uint8_t> bytes = HeaderBytes(head);
    TRsHeader header;
    core::ByteReader in(bytes);
    EXPECT_TRUE(header.Read(in));
    return MakeStudyRow(header, path);
}

// The settings, the store and the base folder come from the parent fixture. Windows made here
// point back into the fixture, so they must be gone before it is.
class StudyList : public studylisttest::StudyFolderTest
{
protected:
    // The three bytes are no study header. Use it where only the presence of the file counts, and
    // give a name relative to the base folder.
    void touch(const std::string& file) { writeFile("base/" + file, std::vector<std::uint8_t> { 1, 2, 3 }); }

    // The remover notes the bare file name before it tries the removal, so an attempt that fails
    // is noted too. fs::remove returns false when there was no such file.
    std::unique_ptr<TOpenRshWnd> make()
    {
        auto wnd = std::make_unique<TOpenRshWnd>(settings, *m_store);
        wnd->RemoveFile = [this](const std::string& file) {
            removed.push_back(fs::path(file).filename().string());
            return fs::remove(file);
        };
        return wnd;
    }

    // Gives the names in the order of the rows, so one comparison checks both which studies are
    // listed and how they are sorted.
    static std::vector<std::string> names(const TOpenRshWnd& wnd)
    {
        std::vector<std::string> out;
        for (const TStudyRow& row : wnd.Rows())
            out.push_back(row.Name.toStdString());
        return out;
    }

    // File names without their folder, in the order the window asked for their removal. It stays
    // empty until the first request, which the deletion test relies on.
    std::vector<std::string> removed;
};

TEST_F(StudyList, ListsOnlyTheReadableEcgStudiesFromTheirHeadersAlone)
{
    // The fourth value is the length, with 250 units to a second: 900'000 / 250 = 3600 s, shown
    // below as one hour.
    writeStudy("ecg.rsh", { "Иванов И. И.", StudyKindChest, kMorning, 900'000, 3, 1, 0 });
    writeStudy(
        "ecgbp.rsh", { "Петров П. П.", StudyKindChest | StudyKindOscillometric, kMorning + 1, 22'500'000, 3, 0, 1 });
    // Only a blood pressure kind and no ECG bit, so the study must stay out of the list although
    // its header is sound.
    writeStudy("bp.rsh", { "Сидоров", StudyKindOscillometric });
    writeStudy("old.rsh", { "Старый", StudyKindChest, kMorning, 900'000, 2 });
    // Other tests list a study with such a default header, so the one inverted byte is what keeps
    // this one out.
    std::vector<std::uint8_t> damaged = HeaderBytes({ "Испорченный" });
    damaged[30] ^= 0xFF;
    writeFile("base/damaged.rsh", damaged);
    // A file that ends after 69 bytes must be passed over without stopping the reading of the
    // others.
    std::vector<std::uint8_t> cut = HeaderBytes({ "Обрезанный" });
    cut.resize(69);
    writeFile("base/cut.rsh", cut);
    // The header is good here; the leading dot of the file name alone hides the study.
    writeStudy(".hidden.rsh", { "Скрытый" });
    // A folder can carry the extension too and must not be taken for a study.
    fs::create_directories(base + "folder.rsh");
    touch("notes.txt");
    // No study has a signal file: the list never needs one.

    auto wnd = make();
    wnd->show();
    // Three of the nine entries written above remain, sorted by name.
    EXPECT_EQ(names(*wnd), std::vector<std::string>({ "Иванов И. И.", "Петров П. П.", "Старый" }));
    // The size is asserted because the lines below index rows 0 to 2 and would read past the end
    // of a shorter list.
    ASSERT_EQ(wnd->Rows().size(), 3u);
    const TStudyRow& ecg = wnd->Rows()[0];
    EXPECT_EQ(ecg.DateText.toStdString(), "05.03.2024 09:30:00");
    // The hour is padded with a blank to two places, hence the leading space.
    EXPECT_EQ(ecg.LengthText.toStdString(), " 1:00:00");
    EXPECT_EQ(ecg.KindText.toStdString(), TRsHeader { .Kind = StudyKindChest }.GetChannelsText());
    EXPECT_EQ(ecg.AnalysisText.toStdString(), "Y");
    EXPECT_EQ(ecg.KindIcon, IconEcg);
    EXPECT_EQ(ecg.AnalysisIcon, IconAnalysed);
    EXPECT_EQ(ecg.Path, base + "ecg.rsh");
    const TStudyRow& both = wnd->Rows()[1];
    // Hours run on past a day: 22'500'000 / 250 = 90'000 s, which is 25 hours and not one day and
    // an hour.
    EXPECT_EQ(both.LengthText.toStdString(), "25:00:00");
    EXPECT_EQ(both.AnalysisText.toStdString(), "N");
    EXPECT_EQ(both.KindIcon, IconEcgBp);
    EXPECT_EQ(both.AnalysisIcon, IconScreening);
    // A version 2 header yields no length even though 900'000 was written: the text is a dash and
    // the value used for sorting is 0.
    EXPECT_EQ(wnd->Rows()[2].LengthText.toStdString(), "—");
    EXPECT_EQ(wnd->Rows()[2].LengthSeconds, 0);
    EXPECT_EQ(wnd->CountLabel->text().toStdString(), "3");
    EXPECT_TRUE(wnd->ButtonOpen->isEnabled());
    Snapshot(*wnd, "openrshwnd-table");
    wnd->SetViewStyle(0);
    Snapshot(*wnd, "openrshwnd-icons");
    wnd->SetViewStyle(2);
    Snapshot(*wnd, "openrshwnd-list");
}

// The folder does hold a file, but one without ECG, so the window must judge by the rows it lists
// and not by the files present.
TEST_F(StudyList, AnEmptyFolderShowsNoRowsAndCannotOpen)
{
    writeStudy("bp.rsh", { "Сидоров", StudyKindOscillometric });
    auto wnd = make();
    wnd->show();
    EXPECT_TRUE(wnd->Rows().empty());
    EXPECT_EQ(wnd->CountLabel->text().toStdString(), "0");
    EXPECT_FALSE(wnd->ButtonOpen->isEnabled());
    // Calls the handler directly, since a click on a disabled button would not reach it. With no
    // row to open, the handler itself has to leave the window up.
    wnd->ButtonOpenClick();
    EXPECT_TRUE(wnd->isVisible());
}

// On a fresh install no data folder is set: the list shows the folder a save puts studies in.
TEST_F(StudyList, WithoutADataFolderTheListShowsWhereSavesGo)
{
    settings.DataPath.clear();
    const std::string folder = StudyDataFolder(settings);
    // Stops here on an empty folder; the paths built below would otherwise be relative to the
    // working directory.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder, DefaultDataFolder());
    // Saving and listing work out the folder separately, so the two results are compared: if they
    // drifted apart, a new study would be saved where the list does not look.
    EXPECT_EQ(MakeStudySaveEnv(settings, TDefaults()).DataPath, folder);
    fs::create_directories(folder);
    const std::vector<std::uint8_t> head = HeaderBytes({ "Петров" });
    // The temporary stream is closed at the end of this statement, so the whole header is on disk
    // before the window reads the folder.
    std::ofstream(folder + "saved.rsh", std::ios::binary)
        .write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    auto wnd = make();
    wnd->show();
    EXPECT_EQ(names(*wnd).size(), 1u);
    EXPECT_NE(wnd->PathLabel->text().toStdString().find(folder), std::string::npos);
    fs::remove_all(folder);
}

// The sign of the order gives the direction and its absolute value the key: 1 name, 2 date, 3
// kind, 4 length, 5 analysis.
TEST(StudyRows, TheSortKeysTheirTieBreaksAndTheReversal)
{
    // Copied into a string because the pointer setlocale returns may be overwritten by the next
    // call.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // Under the plain C locale the Cyrillic cases below show that the comparison does not lean on
    // the locale for its alphabet or its case folding.
    std::setlocale(LC_ALL, "C");
    struct Case
    {
        StudyHead A;
        StudyHead B;
        int Order;
        int Expected; // sign of the comparison of A with B
        const char* What;
    };
    // Date-times count in days, so 1.0 / 24 is one hour.
    const TDateTime later = kMorning + 1.0 / 24;
    // Name ties fall to the date, older first, then to the length, longer first, and a negative
    // order turns the tie-breaks round as well. As a key of its own, length puts the shorter
    // first. Lengths compare in whole seconds: 1000 / 250 = 4 and 1249 / 250 = 4.996 both count as
    // 4, so that pair is equal. The kind key has no tie-break by name, so the last pair compares
    // as 0 despite different names.
    const Case cases[] = {
        { { "Иванов" }, { "Иванов", StudyKindChest, later }, 1, -1, "same name: older first" },
        { { "Иванов" }, { "Иванов", StudyKindChest, later }, -1, 1, "reversed: newer first" },
        { { "Иванов", StudyKindChest, kMorning, 1000 }, { "Иванов", StudyKindChest, kMorning, 999'000 }, 1, 1,
            "same date-time: longer first" },
        { { "Иванов", StudyKindChest, kMorning, 1000 }, { "Иванов", StudyKindChest, kMorning, 999'000 }, -1, -1,
            "reversed: shorter first" },
        { { "Иванов", StudyKindChest, kMorning, 1000 }, { "Иванов", StudyKindChest, kMorning, 1249 }, 1, 0,
            "lengths equal in whole seconds" },
        { { "Ёлкин" }, { "Егоров" }, 1, 1, "Ё sorts with Е" },
        { { "ежов" }, { "Егоров" }, 1, 1, "case ignored" },
        { { "ежов" }, { "Ёлкин" }, 1, -1, "ежов before Ёлкин" },
        { { "Б", StudyKindChest, kMorning }, { "А", StudyKindChest, later }, 2, -1, "date key" },
        { { "Б", StudyKindChest, kMorning, 1000 }, { "А", StudyKindChest, kMorning, 9000 }, 2, 1,
            "date key: longer first" },
        { { "А", StudyKindChest, kMorning, 9000 }, { "Б", StudyKindChest, kMorning, 1000 }, 4, 1, "length key" },
        { { "А", StudyKindChest, kMorning, 900, 2 }, { "Б", StudyKindChest, kMorning, 1000 }, 4, -1,
            "version 2 counts as length 0" },
        { { "А", StudyKindChest, kMorning, 0, 3, 1 }, { "Б" }, 5, 1, "N before Y" },
        { { "А", StudyKindChest, kMorning, 0, 3, 1 }, { "Б" }, -5, -1, "reversed: Y before N" },
        { { "А", StudyKindChest }, { "Б", StudyKindChest }, 3, 0, "same kind" },
    };
    for (const Case& c : cases) {
        const int result = CompareStudyRows(Row(c.A), Row(c.B), c.Order);
        // Reduces the result to -1, 0 or 1, because only its sign matters and not its size.
        EXPECT_EQ((result > 0) - (result < 0), c.Expected) << c.What;
    }

    // Starts in exactly the reverse of the expected order. With Ё taken as Е and case ignored, the
    // second letters decide: г, ж, л.
    std::vector<TStudyRow> rows = { Row({ "Ёлкин" }), Row({ "ежов" }), Row({ "Егоров" }) };
    SortStudyRows(rows, 1);
    EXPECT_EQ(rows[0].Name.toStdString(), "Егоров");
    EXPECT_EQ(rows[1].Name.toStdString(), "ежов");
    EXPECT_EQ(rows[2].Name.toStdString(), "Ёлкин");
    std::setlocale(LC_ALL, saved.c_str());
}

// The lookups return row indexes, and what they return on a miss differs: FindRow falls back to a
// row that can be selected, while QuickSearchRow reports -1.
TEST(StudyRows, LookUpsSearchAndDeletionTexts)
{
    const std::vector<TStudyRow> rows
        = { Row({ "Абрамов" }, "/base/a.rsh"), Row({ "иванова" }, "/base/B.rsh"), Row({ "Иванов" }, "/base/c.rsh") };
    EXPECT_EQ(FindRow(rows, "/base/b"), 1) << "extension dropped, case ignored";
    EXPECT_EQ(FindRow(rows, "/BASE/C.RSH"), 2);
    // An unknown path gives the first row, so a filled list still has something to preselect; -1
    // is left for the empty list.
    EXPECT_EQ(FindRow(rows, "/base/none.rsh"), 0);
    EXPECT_EQ(FindRow({}, "/base/a.rsh"), -1);
    // The open study's path comes without extension; a dot in the name is no extension.
    const std::vector<TStudyRow> dotted
        = { Row({ "Петров И" }, "/base/Петров И.rsh"), Row({ "Петров И.И" }, "/base/Петров И.И.rsh") };
    EXPECT_EQ(FindRow(dotted, "/base/Петров И.И"), 1);
    EXPECT_EQ(FindRow(dotted, "/base/Петров И"), 0);
    // Cutting at the last dot would turn "Петров И.И" into "Петров И" and make two patients'
    // studies one. Only the study extension may be dropped.
    EXPECT_FALSE(SameStudy("/base/Петров И.rsh", "/base/Петров И.И"));
    EXPECT_EQ(QuickSearchRow(rows, QStringLiteral("ив")), 1);
    // The search takes the first row that starts with the text. "иванова" at index 1 begins with
    // it, so the exact match at index 2 is not reached.
    EXPECT_EQ(QuickSearchRow(rows, QStringLiteral("ИВАНОВ")), 1);
    EXPECT_EQ(QuickSearchRow(rows, QStringLiteral("Яш")), -1);

    // The last letter of "исследование" follows the Russian plural: 21 goes with 1 and 22 with 2,
    // but 11 goes with 5 although it ends in 1.
    const std::pair<int, const char*> endings[]
        = { { 1, "е" }, { 2, "я" }, { 5, "й" }, { 11, "й" }, { 21, "е" }, { 22, "я" } };
    for (const auto& [count, ending] : endings)
        EXPECT_EQ(StudyWordEnding(count).toStdString(), ending) << count;
    const TStudyRow one = Row({ "Абрамов" });
    EXPECT_EQ(DeleteQuestion({ &one }).toStdString(),
        "Удалить исследование «Абрамов» от 05.03.2024 09:30:00 из базы данных?");
    // The same row is pointed to 21 times: with more than one row the question gives just the
    // count, so the names do not matter.
    std::vector<const TStudyRow*> many(21, &one);
    EXPECT_EQ(DeleteQuestion(many).toStdString(), "Удалить 21 исследование из базы данных?");
    many.resize(5);
    EXPECT_EQ(DeleteQuestion(many).toStdString(), "Удалить 5 исследований из базы данных?");
}

TEST_F(StudyList, TheQuickSearchPicksTheFirstMatchingRowAndEnterOpensIt)
{
    writeStudy("a.rsh", { "Абрамов" });
    writeStudy("b.rsh", { "ивлев" });
    writeStudy("c.rsh", { "Иванов" });
    auto wnd = make();
    wnd->show();
    // Setting the text is enough to run the search. The rows stand as Абрамов, Иванов, ивлев, so
    // the first match is the study from c.rsh, although b.rsh comes earlier by file name.
    wnd->ComboSearch->setEditText(QStringLiteral("ив"));
    ASSERT_EQ(wnd->CurrentRow(), 1);
    EXPECT_EQ(wnd->Rows()[1].Name.toStdString(), "Иванов");
    testsupport::PressKey(wnd->ListView, Qt::Key_Return);
    EXPECT_EQ(wnd->result(), 1);
    EXPECT_EQ(wnd->FileName, base + "c.rsh");
    // The history keeps the full name of the study opened, not the two letters typed.
    EXPECT_EQ(wnd->ComboSearch->itemText(0).toStdString(), "Иванов");

    // The next showing preselects the study opened last.
    wnd->show();
    EXPECT_EQ(wnd->CurrentRow(), 1);
}

TEST_F(StudyList, TheReversedOrderIsStoredButNotTakenBackAtTheNextStart)
{
    writeStudy("a.rsh", { "Абрамов" });
    writeStudy("b.rsh", { "Борисов" });
    {
        // The inner block ends this window's life before the store is read and a second window
        // made, so whatever it saves on the way out is included.
        auto wnd = make();
        wnd->show();
        wnd->SetSortKey(SortByDate);
        wnd->MenuOrderClick();
        // The menu keeps the key and flips its sign, so direction and key share one number.
        EXPECT_EQ(wnd->SortOrder, -SortByDate);
        EXPECT_TRUE(wnd->Tools.MenuOrder->isChecked());
        wnd->SetViewStyle(1);
    }
    int stored = 0;
    m_store->openSection("Preference", false);
    m_store->readInt("SortOrder", stored, 0, 0);
    m_store->closeSection();
    EXPECT_EQ(stored, -SortByDate);
    auto next = make();
    // The view style comes back from the store but the reversed date order does not: the new
    // window starts by name, ascending.
    EXPECT_EQ(next->SortOrder, SortByName);
    EXPECT_EQ(next->ViewStyle(), 1);
    next->show();
    EXPECT_EQ(names(*next), std::vector<std::string>({ "Абрамов", "Борисов" }));
}

TEST_F(StudyList, DeletingClosesTheOpenStudyFirstAndTakesOnlyItsOwnFiles)
{
    const std::string petrov = "Петров И";
    writeStudy(petrov + ".rsh", { petrov });
    touch(petrov + ".ecg");
    touch(petrov + ".ecg.flt");
    touch(petrov + ".scr");
    touch(core::Utf8ToCp1251(petrov) + ".wv" + core::Utf8ToCp1251("с")); // the voice container, CP1251 name
    // This name is the first study's name plus a dot and more, so a deletion of everything that
    // starts with "Петров И." would take these files too.
    writeStudy("Петров И.И.rsh", { "Петров И.И" });
    touch("Петров И.И.ecg");
    writeStudy("Сидоров.rsh", { "Сидоров" });
    touch("Сидоров.ecg");
    writeStudy("Абрамов.rsh", { "Абрамов" });

    auto wnd = make();
    wnd->DeleteMode = true;
    // The path of the open study has no extension here, and the window must still match it to its
    // row.
    wnd->CurrentFile = base + petrov;
    int calls = 0;
    // Runs while the deletion is under way; the empty record proves that the owner can let go of
    // the study before its files are removed.
    wnd->OnDeleteCurrent = [&](TOpenRshWnd* sender) {
        ++calls;
        EXPECT_EQ(sender, wnd.get());
        EXPECT_TRUE(removed.empty()) << "called before any file goes";
    };
    wnd->show();
    EXPECT_EQ(wnd->ButtonOpen->text().toStdString(), "Удалить");
    ASSERT_EQ(names(*wnd), std::vector<std::string>({ "Абрамов", "Петров И", "Петров И.И", "Сидоров" }));
    EXPECT_EQ(wnd->CurrentRow(), 1) << "the open study is preselected";

    std::vector<std::string> asked;
    // Builds a script that notes the question and gives one fixed answer. The result is captured
    // by value because the script outlives this call, while the notes go by reference to the
    // shared list.
    const auto answer = [&](int result) {
        return ScopedMessageScript([&asked, result](const TMessageWnd& box) {
            asked.push_back(box.MessageText().toStdString());
            return result;
        });
    };
    // Selects rows 1 and 3 over all columns from 0 to 5, leaving out the study between them, whose
    // name is the easiest to confuse.
    QItemSelection selection;
    for (const int row : { 1, 3 })
        selection.select(wnd->ListView->model()->index(row, 0), wnd->ListView->model()->index(row, 5));
    wnd->ListView->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // Counts rows, not cells: two rows of six columns give 2.
    EXPECT_EQ(wnd->SelectLabel->text().toStdString(), "2");
    Snapshot(*wnd, "openrshwnd-delete");
    {
        // The script answers for as long as this object lives, so each answer gets its own block.
        const auto no = answer(kMrNo);
        wnd->ButtonOpen->click();
    }
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(wnd->SelectedRows(), std::vector<int>({ 1, 3 })) << "No keeps the selection";
    {
        const auto yes = answer(kMrYes);
        wnd->ButtonOpen->click();
    }
    EXPECT_EQ(asked, std::vector<std::string>(2, "Удалить 2 исследования из базы данных?"));
    // Two studies went but only one was open, so the callback ran once; answering No had not
    // called it at all.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(fs::exists(base + petrov + ".rsh"));
    EXPECT_FALSE(fs::exists(base + petrov + ".ecg.flt"));
    EXPECT_FALSE(fs::exists(base + core::Utf8ToCp1251(petrov) + ".wv" + core::Utf8ToCp1251("с")));
    EXPECT_FALSE(fs::exists(base + "Сидоров.ecg"));
    EXPECT_TRUE(fs::exists(base + "Петров И.И.rsh")) << "another study whose name goes on after a dot";
    EXPECT_TRUE(fs::exists(base + "Петров И.И.ecg"));
    EXPECT_EQ(names(*wnd), std::vector<std::string>({ "Абрамов", "Петров И.И" }));
    EXPECT_EQ(wnd->CountLabel->text().toStdString(), "2");
    EXPECT_TRUE(wnd->isVisible()) << "the window stays open";
}

TEST_F(StudyList, AFailedDeletionIsReportedAndTheRowsStillLeave)
{
    writeStudy("a.rsh", { "Абрамов" });
    auto wnd = make();
    // Replaces the recording remover from make() with one that fails on each file and leaves the
    // disk as it is.
    wnd->RemoveFile = [](const std::string&) { return false; };
    wnd->DeleteMode = true;
    wnd->show();
    wnd->SelectRow(0);
    std::vector<std::string> asked;
    const ScopedMessageScript script([&](const TMessageWnd& box) {
        asked.push_back(box.MessageText().toStdString());
        return kMrYes;
    });
    wnd->ButtonOpen->click();
    // Two boxes are expected, the question and then the error report, and both get Yes. The count
    // is asserted because the next line reads the second text.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], "Ошибка при удалении файлов исследований");
    // The row is gone although its file is still on disk, and with no rows left the button goes
    // grey.
    EXPECT_TRUE(wnd->Rows().empty());
    EXPECT_FALSE(wnd->ButtonOpen->isEnabled());
}

// Saves a real study and reads its details back through the tooltip, first with the health service
// library reported absent and then present.
TEST_F(StudyList, TheDetailsTooltipShowsTheSessionOnlyWithTheHealthServiceLibrary)
{
    TDefaults defaults;
    InitBuiltInProfile(defaults);
    TResearch study(defaults, settings, nullptr);
    study.Patient->SetName("Кузнецов Иван Петрович");
    study.Kind = StudyKindChest;
    study.SetStartTime(kMorning);
    study.Journal->SerialNumber = "A-1234";
    study.Journal->Doctor = "Смирнов";
    // Two days on from 05.03.2024 09:30:00; the tooltip has to show 07.03.2024, so this save must
    // not put the current time in its place.
    study.ModifiedTime = kMorning + 2;
    study.EmiasSession = 987654321;
    ASSERT_EQ(study.SaveStudyFile(base + "kuz", false), 0);

    bool emias = false;
    auto wnd = make();
    // Captures the flag by reference, so the test can switch the library on while the same window
    // stays open.
    wnd->EmiasLoaded = [&] { return emias; };
    wnd->show();
    ASSERT_EQ(wnd->Rows().size(), 1u);
    QWidget* viewport = wnd->ListView->viewport();
    const QRect info = wnd->ListView->visualRect(wnd->ListView->model()->index(0, 5));
    testsupport::MoveMouseTo(viewport, info.center());
    const std::string hint = viewport->toolTip().toStdString();
    EXPECT_NE(hint.find("Монитор:"), std::string::npos) << hint;
    EXPECT_NE(hint.find("A-1234"), std::string::npos);
    EXPECT_NE(hint.find("Инициализация:"), std::string::npos);
    EXPECT_NE(hint.find("Нет"), std::string::npos) << "never prepared";
    EXPECT_NE(hint.find("07.03.2024 09:30:00"), std::string::npos) << "the last change";
    EXPECT_NE(hint.find("Смирнов"), std::string::npos);
    EXPECT_NE(hint.find("Не указан"), std::string::npos) << "no diagnostician";
    EXPECT_EQ(hint.find("ЕМИАС"), std::string::npos);

    const QRect name = wnd->ListView->visualRect(wnd->ListView->model()->index(0, 0));
    // Leaving the last column must clear the tooltip, or the old text would hang over the other
    // cells.
    testsupport::MoveMouseTo(viewport, name.center());
    EXPECT_TRUE(viewport->toolTip().isEmpty()) << "only the last column has a tooltip";

    emias = true;
    testsupport::MoveMouseTo(viewport, info.center());
    // rfind with position 0 tests for a prefix: the session has to be the first line of the
    // tooltip, not just be somewhere in it.
    EXPECT_EQ(viewport->toolTip().toStdString().rfind("Сессия ЕМИАС:", 0), 0u) << viewport->toolTip().toStdString();
    EXPECT_NE(viewport->toolTip().toStdString().find("987654321"), std::string::npos);
}

TEST_F(StudyList, TheDataFolderMenuOffersTheHistorysFoldersThatExist)
{
    // Folders are compared with their closing slash. The first history entry below lacks it and
    // must come back with it added.
    const std::string other = path("other") + "/";
    fs::create_directories(other);
    const auto exists = [](const std::string& folder) { return fs::is_directory(folder); };
    std::vector<TDataFolderItem> items = DataFolderItems(
        { QString::fromStdString(path("other")), QStringLiteral("/no/such/folder"), QString::fromStdString(base) },
        base, exists);
    // Of three history entries the one that does not exist is dropped, and the other two keep
    // their order; the check mark follows the current data folder.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Folder, other);
    EXPECT_FALSE(items[0].Checked);
    EXPECT_EQ(items[1].Folder, base);
    EXPECT_TRUE(items[1].Checked);

    items = DataFolderItems({ QString::fromStdString(other) }, base, exists);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Folder, base) << "the data folder itself, first, when the history lacks it";
    EXPECT_TRUE(items[0].Checked);

    // Choosing another folder stores it and lists its studies.
    writeFile("other/x.rsh", HeaderBytes({ "Другой" }));
    auto wnd = make();
    wnd->show();
    EXPECT_TRUE(wnd->Rows().empty());
    wnd->DataFolderClick(other);
    // One click changes the live settings, the list and the store together, so the choice does not
    // depend on the window being closed properly.
    EXPECT_EQ(settings.DataPath, other);
    EXPECT_EQ(names(*wnd), std::vector<std::string>({ "Другой" }));
    std::string stored;
    m_store->openSection("Preference", false);
    m_store->readString("DataPath", stored);
    m_store->closeSection();
    EXPECT_EQ(stored, other);
}

} // namespace
