/*
 * Checks the window that lists one patient's studies from a study folder, and the rule by which
 * two names count as one patient. The fixture writes small studies into the folder, and make()
 * builds and shows the window with its callbacks replaced by recorders. The tests then change the
 * patient, the selection or the order, call the click handlers directly, and read the rows, the
 * button states and the recorded calls. Study paths are given without the extension for the open
 * study and for comparison, but with it when a study is to be opened.
 */
#include "dialogs/studybase/openpatwnd.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QComboBox>
#include <QPushButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include "tests/study/recognize/recognize_fixture.h"
#include "widgets/controls/bevelbox.h"
#include "dialogs/studybase/comparewnd.h"
#include "foundation/appsettings.h"
#include "tests/dialogs/common/settingsdialogkit.h"
#include "studylist_fixture.h"
#include "support/pagecontextkit.h"
#include "support/startedprogram.h"
#include "support/widgetevents.h"

namespace {

using studylisttest::HeaderBytes;
using studylisttest::kMorning;
using studylisttest::StudyHead;
namespace fs = std::filesystem;

// A name counts up to its first separator; the cases use space, full stop, hyphen, comma and
// colon. Whole words are compared, so "Иванов" differs from "Иванова", while "Петров-Водкин К.С."
// matches "петров". A name that starts with a separator has an empty first word and matches the
// empty name.
TEST(OpenPatRules, SamePatientComparesTheFirstWordsWithoutRegardToCase)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool same;
    };
    for (const Case& c : { Case { "Иванов И.И.", "ИВАНОВ П.П.", true }, Case { "Иванов", "Иванова", false },
             Case { "Петров-Водкин К.С.", "петров", true }, Case { "Сидоров,А", "Сидоров:Б", true },
             Case { "", " Без имени", true }, Case { "", ".Точка", true }, Case { "", "Петров", false },
             Case { "Петров А.А.", "Петров Б.Б.", true } })
        EXPECT_EQ(SamePatient(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.same) << c.a << " / " << c.b;
}

// The callbacks made in make() write into this fixture through `this`, so a window must not
// outlive the test body that made it.
class PatientStudies : public studylisttest::StudyFolderTest
{
protected:
    std::unique_ptr<TOpenPatWnd> make(const std::string& currentFile = {})
    {
        auto wnd = std::make_unique<TOpenPatWnd>(kit.Context(study, settings, *m_store));
        // Set before show(), because the tests read the patient and the rows as soon as make()
        // returns.
        wnd->CurrentFile = currentFile;
        wnd->OpenStudy = [this](const std::string& p) { opened.push_back(p); };
        wnd->ShowError = [this](const QString& text) { errors.append(text); };
        wnd->ExecCompareWnd = [this](TCompareWnd& w) { compared = w.StudyFiles; };
        wnd->show();
        return wnd;
    }

    // File names in row order, with "*" after the study marked as open, so that one comparison
    // covers the contents, the order and the mark.
    static std::vector<std::string> files(const TOpenPatWnd& wnd)
    {
        std::vector<std::string> out;
        for (const TPatientStudyRow& row : wnd.Rows())
            out.push_back(fs::path(row.Study.Path).filename().string() + (row.Current ? "*" : ""));
        return out;
    }

    static QStringList entries(const QComboBox& combo)
    {
        QStringList out;
        for (int i = 0; i < combo.count(); ++i)
            out.append(combo.itemText(i));
        return out;
    }

    // Has to stay above `study`, which is built from its Defaults and Settings; members are
    // initialised in the order of declaration.
    recognizetest::Environment env;
    TResearch study { env.Defaults, env.Settings, nullptr };
    testsupport::PageContextKit kit;
    std::vector<std::string> opened;
    std::vector<std::string> compared;
    QStringList errors;
};

// The files are written out of date order: p2 is the earliest, p3 comes one step later and p1 two.
// The purely oscillometric bp.rsh is left out although its name matches, so the total is 3.
TEST_F(PatientStudies, OnePatientsStudiesUnderEitherSpellingWithTheOpenOneTicked)
{
    writeStudy("p1.rsh", { "Петров А.А.", StudyKindChest, kMorning + 2 });
    writeStudy("p2.rsh", { "Петров А.А.", StudyKindChest, kMorning });
    writeStudy("p3.rsh", { "Петров Б.Б.", StudyKindChest, kMorning + 1 });
    writeStudy("s.rsh", { "Сидоров" });
    writeStudy("bp.rsh", { "Петров А.А.", StudyKindOscillometric });
    auto wnd = make(base + "p2");
    EXPECT_EQ(wnd->windowTitle(), QStringLiteral("Все исследования пациента"));
    EXPECT_EQ(entries(*wnd->ComboSearch),
        QStringList({ QStringLiteral("Петров А.А."), QStringLiteral("Петров Б.Б."), QStringLiteral("Сидоров") }));
    EXPECT_EQ(wnd->ComboSearch->currentText(), QStringLiteral("Петров А.А."));
    // By date, oldest first; the open study is the current row.
    EXPECT_EQ(files(*wnd), (std::vector<std::string> { "p2.rsh*", "p3.rsh", "p1.rsh" }));
    EXPECT_EQ(wnd->CurrentRow(), 0);
    EXPECT_EQ(wnd->ListBox->title(), QStringLiteral("Все исследования пациента (Всего: 3)"));
    testsupport::Snapshot(*wnd, "openpatwnd");

    // In Qt setCurrentIndex does not emit activated(), so the test calls the change handler
    // itself. Index 1 is the other spelling of the same surname and must give the same three rows.
    wnd->ComboSearch->setCurrentIndex(1);
    wnd->ComboSearchChange();
    EXPECT_EQ(files(*wnd), (std::vector<std::string> { "p2.rsh*", "p3.rsh", "p1.rsh" }));
    wnd->ComboSearch->setCurrentIndex(2);
    wnd->ComboSearchChange();
    EXPECT_EQ(files(*wnd), (std::vector<std::string> { "s.rsh" }));

    // Switching the order turns the list round to newest first, and the mark stays with p2 in its
    // new place.
    wnd->MenuOrderClick();
    wnd->ComboSearch->setCurrentIndex(0);
    wnd->ComboSearchChange();
    EXPECT_EQ(files(*wnd), (std::vector<std::string> { "p1.rsh", "p3.rsh", "p2.rsh*" }));
}

// With no patient chosen the search name is empty. It matches "" and also "-Аноним", whose first
// word is empty because the hyphen comes first; "Петров" does not match.
TEST_F(PatientStudies, WithoutAnOpenStudyOnlyTheNamelessStudiesAreListed)
{
    writeStudy("a.rsh", { "" });
    writeStudy("b.rsh", { "-Аноним", StudyKindChest, kMorning + 1 });
    writeStudy("c.rsh", { "Петров" });
    auto wnd = make();
    EXPECT_EQ(wnd->ComboSearch->currentIndex(), -1);
    EXPECT_EQ(files(*wnd), (std::vector<std::string> { "a.rsh", "b.rsh" }));
}

// The patient's name comes from the header of the open file itself, so "Козлов К.К." joins the
// choices although no study in the folder bears it. With no rows there is nothing to open, and
// both buttons are off.
TEST_F(PatientStudies, AnOpenStudyOutsideTheFolderBringsItsPatientWithAnEmptyList)
{
    writeStudy("c.rsh", { "Петров" });
    fs::create_directories(path("elsewhere"));
    writeFile("elsewhere/k.rsh", HeaderBytes({ "Козлов К.К." }));
    auto wnd = make(path("elsewhere/k"));
    EXPECT_EQ(entries(*wnd->ComboSearch), QStringList({ QStringLiteral("Козлов К.К."), QStringLiteral("Петров") }));
    EXPECT_EQ(wnd->ComboSearch->currentText(), QStringLiteral("Козлов К.К."));
    EXPECT_TRUE(wnd->Rows().empty());
    EXPECT_FALSE(wnd->ButtonOpen->isEnabled());
    EXPECT_FALSE(wnd->ButtonNew->isEnabled());
}

// One selected row, here the open study, allows opening but not comparing; two rows turn that
// round.
TEST_F(PatientStudies, TheButtonsFollowTheSelectionAndCompareTakesTheSelectedStudies)
{
    writeStudy("p1.rsh", { "Петров", StudyKindChest, kMorning });
    writeStudy("p2.rsh", { "Петров", StudyKindChest, kMorning + 1 });
    writeStudy("p3.rsh", { "Петров", StudyKindChest, kMorning + 2 });
    auto wnd = make(base + "p1");
    EXPECT_TRUE(wnd->ButtonOpen->isEnabled());
    EXPECT_TRUE(wnd->ButtonNew->isEnabled());
    EXPECT_FALSE(wnd->ButtonCompare->isEnabled());
    // Chosen in reverse on purpose: the paths handed to the comparison follow the list, p1 before
    // p3, and not the order of selection. The window stays open afterwards.
    wnd->SelectRows({ 2, 0 });
    EXPECT_FALSE(wnd->ButtonOpen->isEnabled());
    EXPECT_FALSE(wnd->ButtonNew->isEnabled());
    EXPECT_TRUE(wnd->ButtonCompare->isEnabled());
    wnd->ButtonCompareClick();
    EXPECT_EQ(compared, (std::vector<std::string> { base + "p1", base + "p3" }));
    EXPECT_TRUE(wnd->isVisible());
}

// Opening the study that is already open asks for nothing, yet the window closes with the same
// result 1 as for another study. Both windows record into the same `opened`, so it has to be empty
// before the second one is used.
TEST_F(PatientStudies, OpenAsksForAnotherStudyOnlyAndClosesEitherWay)
{
    writeStudy("p1.rsh", { "Петров", StudyKindChest, kMorning });
    writeStudy("p2.rsh", { "Петров", StudyKindChest, kMorning + 1 });
    auto wnd = make(base + "p1");
    wnd->ButtonOpenClick();
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(wnd->result(), 1);

    auto other = make(base + "p1");
    other->SelectRows({ 1 });
    other->ButtonOpenClick();
    EXPECT_EQ(opened, (std::vector<std::string> { base + "p2.rsh" }));
    EXPECT_EQ(other->result(), 1);
}

TEST_F(PatientStudies, ANewCopyGetsThePathAsItsOneArgumentOrTheFailureIsShown)
{
    // Spaces and quotes in the name would break a command line pasted together as text; the path
    // must reach the new process as a single argument.
    const std::string odd = writeStudy("a \"b\" c.rsh", { "Петров" });
    // The recorder learns its output file from the environment, so the variable has to be set
    // before the click that starts the process.
    const std::string record = path("record");
    ::setenv("HOLTER_ARGV_RECORD", record.c_str(), 1);
    auto wnd = make();
    // Without an open study no patient is chosen at first; index 0 is "Петров" and brings the one
    // study into the list.
    wnd->ComboSearch->setCurrentIndex(0);
    wnd->ComboSearchChange();
    wnd->ProgramPath = [] { return testsupport::ArgvRecorderPath(); };
    wnd->ButtonNewClick();
    EXPECT_EQ(wnd->result(), 1);
    // The new process runs on its own, so its record has to be waited for before it is read. The
    // first recorded argument is the program's path, the second the study's.
    ASSERT_TRUE(testsupport::WaitForRecord(record));
    const testsupport::StartRecord started = testsupport::ReadStartRecord(record);
    ::unsetenv("HOLTER_ARGV_RECORD");
    EXPECT_EQ(started.Arguments, (std::vector<std::string> { testsupport::ArgvRecorderPath(), odd }));

    auto failing = make();
    failing->ComboSearch->setCurrentIndex(0);
    failing->ComboSearchChange();
    // A path where no program exists makes the start fail. The error is shown once and the window
    // stays open, whereas a successful start closes it with result 1.
    failing->ProgramPath = [this] { return path("no-such-program"); };
    failing->ButtonNewClick();
    EXPECT_EQ(errors, QStringList { QStringLiteral("Ошибка запуска новой копии приложения") });
    EXPECT_TRUE(failing->isVisible());
}

} // namespace
