// The recorder commands of the main window: the exchange windows,
// the completion of a received study and the functional test.
#include "shell/appmainwnd.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>

#include <QProcess>
#include <QPushButton>

#include "widgets/kit/messagewnd.h"
#include "foundation/appsettings.h"
#include "foundation/loaders/dllwrapper.h"
#include "recorder/clearmonwnd.h"
#include "recorder/loadecgwnd.h"
#include "recorder/monlinkwnd.h"
#include "recorder/settimewnd.h"
#include "study/research/research.h"
#include "study/research/studylock.h"
#include "support/widgetevents.h"
#include "pluginfixture.h"
#include "scopeddatapath.h"

namespace {

using namespace plugintest;

// The lines the stand-in libraries of tests/fixtures append to their log.
class FakeLibraryLog
{
public:
    FakeLibraryLog()
        : m_path(fs::current_path() / "fakelibs.log")
    {
        // Lines left by an earlier run would be taken for calls of this test, so the old log goes
        // before the libraries learn its path from the environment variable.
        fs::remove(m_path);
        ::setenv("HOLTER_FAKE_LIB_LOG", m_path.c_str(), 1);
    }
    // The variable belongs to the whole process, so it is withdrawn with the object and does not
    // reach the tests that follow.
    ~FakeLibraryLog() { ::unsetenv("HOLTER_FAKE_LIB_LOG"); }
    std::vector<std::string> Take() { return TakeLines(m_path); }

private:
    fs::path m_path;
};

// Writes the pointer as lower-case hexadecimal without a prefix, so address 0x7f00 gives "7f00",
// the form the log lines are compared with. A 64-bit address takes at most 16 digits and the
// closing zero, which fits the 32 bytes.
std::string HostText(const void* host)
{
    char text[32];
    std::snprintf(text, sizeof text, "%" PRIxPTR, reinterpret_cast<std::uintptr_t>(host));
    return text;
}

class RecorderCommands : public PluginFixture
{
protected:
    RecorderCommands()
    {
        // Every message box is kept as "title: text" and answered at once, so no test waits for a
        // person. Reply is read when the box appears, so a test may change it between commands.
        m_boxes = std::make_unique<ScopedMessageScript>([this](const TMessageWnd& box) {
            Boxes.push_back(box.windowTitle() + QStringLiteral(": ") + box.MessageText());
            return Reply;
        });
    }

    // The window, each dialog answered by `Receive` for the receive window (2 when empty) and 2
    // otherwise.
    std::unique_ptr<TAppMainWnd> MakeRecorderWindow()
    {
        // The dialogs are recorded before they are answered, and Receive is looked up at that
        // moment, so a test can set or replace it after the window is made.
        Answer = [this](QDialog& dialog) {
            Shown.push_back(dialog.windowTitle());
            if (dynamic_cast<TClearMonWnd*>(&dialog) != nullptr || dynamic_cast<TSetTimeWnd*>(&dialog) != nullptr
                || dynamic_cast<TMonLinkWnd*>(&dialog) != nullptr)
                ExchangeWindows.push_back(dialog.windowTitle());
            auto* receive = dynamic_cast<TLoadEcgWnd*>(&dialog);
            if (receive != nullptr)
                ExchangeWindows.push_back(dialog.windowTitle());
            // A result of 1 from Receive means that a study was received; 2 closes the dialog
            // without any effect.
            return receive != nullptr && Receive ? Receive(*receive) : 2;
        };
        return MakeWindow();
    }

    std::vector<QString> Boxes;
    std::vector<QString> Shown;
    // Filled by type, for the four window classes tested in MakeRecorderWindow, whereas Shown
    // takes the title of any dialog.
    std::vector<QString> ExchangeWindows; // those shown by the exchange windows themselves
    int Reply = kMrOk;
    std::function<int(TLoadEcgWnd&)> Receive;
    FakeLibraryLog Log;

private:
    shelltest::ScopedDataPath m_dataPath { shelltest::FreshFolder("received") };
    // Its callback writes to Boxes and reads Reply. Being declared last, it is destroyed first, so
    // the script ends while those members still exist.
    std::unique_ptr<ScopedMessageScript> m_boxes;
};

TEST_F(RecorderCommands, EachExchangeCommandOpensItsWindowAndAResultOtherThanOneChangesNothing)
{
    auto window = MakeRecorderWindow();
    // The position and the cleared flag are the values to be found unchanged at the end; 2000
    // differs from 0, where a received study is shown.
    window->SetPosition(2000);
    window->Modified = false;
    window->MenuTransmitDataClick();
    window->MenuClearMemClick();
    window->MenuSetTimeClick();
    window->MenuLinkSetupClick();
    window->MenuReceiveDataClick();
    EXPECT_EQ(Shown,
        std::vector<QString>({ QStringLiteral("Инициализация монитора"), QStringLiteral("Очистка памяти"),
            QStringLiteral("Установка даты и времени"), QStringLiteral("Обмен с монитором"),
            QStringLiteral("Прием данных из монитора") }));
    // "Инициализация монитора" is missing here although it was shown, because its dialog is none
    // of the four classes that are recorded by type.
    EXPECT_EQ(ExchangeWindows,
        std::vector<QString>({ QStringLiteral("Очистка памяти"), QStringLiteral("Установка даты и времени"),
            QStringLiteral("Обмен с монитором"), QStringLiteral("Прием данных из монитора") }));
    EXPECT_EQ(window->CurrentPosition(), 2000);
    EXPECT_FALSE(window->Modified);
    EXPECT_TRUE(Built.Study->Loaded);
}

TEST_F(RecorderCommands, ReceivingWithAModifiedStudyAnsweredCancelShowsNoRecorderWindow)
{
    auto window = MakeRecorderWindow();
    window->Modified = true;
    Reply = kMrCancel;
    // The question about the unsaved study comes before the receive window. Cancel therefore stops
    // the command with one box, no dialog and the study still loaded and modified.
    window->MenuReceiveDataClick();
    EXPECT_TRUE(Shown.empty());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Built.Study->Loaded);
    EXPECT_TRUE(window->Modified);
    window->Modified = false;
}

// The receive window reserves its study through the main window's study lock: refused while
// another program holds it, held while the receive runs, let go when nothing was received.
TEST_F(RecorderCommands, TheReceiveReservesItsStudyThroughTheMainWindowsLock)
{
    auto window = MakeRecorderWindow();
    const std::string held = AppSettings().DataPath + "held.rsh";
    const std::string free = AppSettings().DataPath + "free.rsh";
    const std::string planted = AppSettings().DataPath + "planted.rsh";
    // This second lock object plays the other program. A lock held by one object is refused to
    // another even within the same process, so no second process is needed.
    TStudyLock other;
    ASSERT_EQ(other.Take(held), TStudyLock::State::Held);
    // A lock file that is a link leads elsewhere: the lock refuses it, and the window hears why.
    std::filesystem::create_symlink("/nonexistent/elsewhere", TStudyLock::LockFileName(planted));
    // The flags start at the opposite of what is expected, so a callback that never ran would fail
    // the checks. The "-" in two of the reasons must likewise be replaced by an empty text.
    bool heldReserved = true;
    bool freeReserved = false;
    bool plantedReserved = true;
    std::string heldWhy = "-", freeWhy = "-", plantedWhy;
    Receive = [&](TLoadEcgWnd& wnd) {
        EXPECT_TRUE(wnd.ReserveStudy);
        // Calling an empty std::function throws, so the callback leaves early after the failed
        // expectation.
        if (!wnd.ReserveStudy)
            return 2;
        heldReserved = wnd.ReserveStudy(held, heldWhy);
        plantedReserved = wnd.ReserveStudy(planted, plantedWhy);
        freeReserved = wnd.ReserveStudy(free, freeWhy);
        // A fresh object tries the same file while the receive window is still open and must find
        // it taken, which shows that the reservation is a real lock and not just an answer.
        TStudyLock probe;
        EXPECT_EQ(probe.Take(free), TStudyLock::State::HeldElsewhere) << "reserved while the receive runs";
        return 2;
    };
    window->MenuReceiveDataClick();
    EXPECT_FALSE(heldReserved);
    EXPECT_EQ(heldWhy, "") << "held by another program: no other reason";
    EXPECT_FALSE(plantedReserved);
    EXPECT_NE(plantedWhy.find("символической ссылкой"), std::string::npos) << plantedWhy;
    EXPECT_TRUE(freeReserved);
    EXPECT_EQ(freeWhy, "");
    // Receive returned 2, so the main window has to give the reservation up; taking the same file
    // now succeeds.
    TStudyLock probe;
    EXPECT_EQ(probe.Take(free), TStudyLock::State::Held) << "nothing received: let go";
}

TEST_F(RecorderCommands, AStudyWithoutTheRecordersAnalysisIsShownAtZeroWithoutAnalysis)
{
    auto window = MakeRecorderWindow();
    TResearch& study = *Built.Study;
    TRecognize& results = *study.Results;
    window->SetPosition(4000);
    // Both outcomes of the receive window are tried: with StudySaved false the window ends up
    // modified, with true it does not. The rest must be the same in both passes.
    for (const bool saved : { false, true }) {
        Receive = [&](TLoadEcgWnd& wnd) {
            wnd.StudySaved = saved;
            return 1;
        };
        window->MenuReceiveDataClick();
        EXPECT_EQ(window->CurrentPosition(), 0);
        EXPECT_EQ(window->Modified, !saved) << "unsaved files ask to be saved";
        EXPECT_TRUE(results.Violates.BaseRhythms.empty()) << "no analysis runs";
        EXPECT_TRUE(results.Episodes.Items.empty());
        EXPECT_EQ(study.EcgQuality, 0);
        // The first pass left the position at 0, so it is moved away again; otherwise the second
        // pass would find 0 without anything having been done.
        window->SetPosition(4000);
        window->Modified = false;
    }
    EXPECT_TRUE(Boxes.empty());
    window->Modified = false;
}

TEST_F(RecorderCommands, TheRecordersOwnAnalysisIsCompletedSavedAndLeftUnmodified)
{
    auto window = MakeRecorderWindow();
    TResearch& study = *Built.Study;
    TRecognize& results = *study.Results;
    // This setting separates the case from the test above, which leaves it alone: here the
    // received study has its results completed and is then saved.
    study.Screening = 1;
    // Index 1 of QtLeads belongs to lead 2. The lead is switched off while its QT switch is still
    // 1, as asserted below, so a later 0 can only come from the completion.
    study.SetLead2Used(false);
    ASSERT_TRUE(results.Episodes.Items.empty());
    ASSERT_EQ(results.QtLeads[1], 1);
    Receive = [](TLoadEcgWnd& wnd) {
        // The receive window reports unsaved files, which by itself would leave the study
        // modified. A cleared flag at the end therefore comes from the save made by the command
        // itself.
        wnd.StudySaved = false;
        return 1;
    };
    window->SetPosition(4000);
    window->MenuReceiveDataClick();
    EXPECT_FALSE(results.Episodes.Items.empty()) << "episodes made from the recorder's events";
    EXPECT_EQ(results.QtLeads[1], 0) << "the QT switches follow the study's leads";
    EXPECT_EQ(study.LastError, 0);
    EXPECT_FALSE(study.FileName.empty());
    EXPECT_TRUE(fs::exists(study.FileName + ".rsh"));
    EXPECT_FALSE(window->Modified) << "the save succeeded";
    EXPECT_EQ(window->CurrentPosition(), 0);
}

TEST_F(RecorderCommands, AReceivedTwelveLeadStudyGetsQualityOneAndTheTwelveLeadView)
{
    const fs::path ecg = fs::current_path() / "received" / "eight.ecg";
    // The generator is looked for beside the running test program, found through /proc/self/exe,
    // so the working directory does not matter.
    const fs::path tool = fs::read_symlink("/proc/self/exe").parent_path() / "ecgsynth";
    QProcess process;
    process.start(QString::fromStdString(tool.string()),
        { QStringLiteral("--duration"), QStringLiteral("1m"), QStringLiteral("--leads"), QStringLiteral("8"),
            QString::fromStdString(ecg.string()) });
    // The -1 waits without a time limit. A program that could not be started gives false, and the
    // exit code is read only after a finished run.
    ASSERT_TRUE(process.waitForFinished(-1) && process.exitCode() == 0);

    auto window = MakeRecorderWindow();
    window->TwelveLeadLibrary = "FakeReceiveView.dll";
    TResearch& study = *Built.Study;
    Receive = [&](TLoadEcgWnd& wnd) {
        // What the receive window leaves: the recording as the open study, its files saved.
        study.Clear();
        // The kind is set after Clear() and before the recording is opened, and StudySaved tells
        // the main window that there is nothing left to save.
        study.Kind = StudyKindChest;
        EXPECT_TRUE(study.Signal->Open(ecg.string()));
        study.Loaded = true;
        wnd.StudySaved = true;
        return 1;
    };
    Log.Take();
    window->MenuReceiveDataClick();
    ASSERT_TRUE(study.Signal->IsTwelveLeadSource());
    EXPECT_EQ(study.EcgQuality, 1);
    const std::vector<std::string> calls = Log.Take();
    ASSERT_EQ(calls.size(), 1u);
    // A search from position 0 checks the start of the line: the viewer gets this window's host
    // table and position 0. The blank after the 0 closes the number, so a longer one beginning
    // with 0 would not pass.
    EXPECT_EQ(calls[0].rfind("ecgview host=" + HostText(window->HostTable()) + " position=0 ", 0), 0u) << calls[0];
    EXPECT_NE(calls[0].find("path=" + ecg.string()), std::string::npos) << "the source recording";
}

TEST_F(RecorderCommands, TheFunctionalTestLibraryIsCalledOnceWithTheHostTable)
{
    auto window = MakeRecorderWindow();
    // The first click needs the default library to be absent, so that it takes the error path: one
    // message box and no line in the log.
    ASSERT_FALSE(fs::exists(TDllWrapper::LibraryPath("Tessar.dll"))) << "no functional test ships";
    window->MenuFuncProbeClick();
    EXPECT_EQ(Boxes, std::vector<QString>({ QStringLiteral("Ошибка: Ошибка запуска функциональной пробы") }));
    EXPECT_TRUE(Log.Take().empty());

    // Boxes collects over the whole test, so the error from the first click is dropped before
    // checking that the second one raises none.
    Boxes.clear();
    window->FuncProbeLibrary = "FakeTessar.dll";
    window->MenuFuncProbeClick();
    EXPECT_TRUE(Boxes.empty());
    // Comparing the whole list proves both points at once: there is exactly one call, and its
    // pointer is the host table of this window.
    EXPECT_EQ(Log.Take(), std::vector<std::string>({ "funcprobe host=" + HostText(window->HostTable()) }));
}

} // namespace
