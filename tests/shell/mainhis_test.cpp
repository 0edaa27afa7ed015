// "Параметры интеграции в ГИС..." and "Передать в ГИС..." of the main window: what reaches the GDT
// folder and the shared export folder, what the user is told, and when the command is enabled.
#include "shell/hissending.h"

#include <filesystem>
#include <fstream>
#include <set>

#include <QAction>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "core/tempfolder.h"
#include "foundation/appsettings.h"
#include "study/his/gdtexchange.h"
#include "study/his/hischannels.h"
#include "study/research/studynames.h"
#include "dialogs/setup/hissetupwnd.h"
#include "fakestudy.h"
#include "savedstudykit.h"
#include "quietwindow.h"

namespace fs = std::filesystem;

namespace {

// The tests compare whole boxes, caption and text in one string, so a changed word or line break
// in the message fails them.
const QString kGdtBox = QStringLiteral("Передача в ГИС: Отчет успешно передан в ГИС по файловому протоколу GDT");
const QString kHl7FailureBox
    = QStringLiteral("Ошибка: Не удалось установить связь с сервером ГИС по сетевому протоколу "
                     "HL7\nПроверьте настройки параметров интеграции в ГИС");
const QString kOverwriteQuestion = QStringLiteral("Предупреждение: В папке интерфейса GDT содержится отчет, еще не "
                                                  "принятый в ГИС. Перезаписать его?");

// The program's settings of the exchange, put back after each test.
class SavedHisGlobals
{
public:
    // The initialisers copy the three settings by value before the body resets them, so a test
    // starts with no channel configured whatever ran earlier in the process.
    SavedHisGlobals()
        : m_gdt(GdtSettings())
        , m_hl7(AppSettings().HL7Param)
        , m_share(AppSettings().SharePath)
    {
        GdtSettings() = TGdtSettings();
        AppSettings().HL7Param = THL7Param();
        AppSettings().SharePath.clear();
    }
    ~SavedHisGlobals()
    {
        GdtSettings() = m_gdt;
        AppSettings().HL7Param = m_hl7;
        AppSettings().SharePath = m_share;
    }

private:
    TGdtSettings m_gdt;
    THL7Param m_hl7;
    std::string m_share;
};

void UseGdtFolder(const std::string& folder)
{
    fs::create_directories(folder);
    TGdtSettings& gdt = GdtSettings();
    gdt.Path = folder;
    gdt.LocalId = "WS01";
    gdt.RemoteName = "KIS";
    gdt.RemoteId = "HIS";
}

// Binary mode keeps the bytes as written. A file that can't be opened gives an empty string, so a
// check of its first five characters fails as a comparison instead of throwing.
std::string ReadText(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The report files waiting in the private temp folder.
std::set<std::string> TempReports()
{
    // The folder belongs to the whole process and may hold reports of earlier sends, so the tests
    // compare the count before and after. A report reusing an existing name would not raise it.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(core::ProcessTempFolder().Path()))
        if (entry.path().extension() == ".hl7")
            names.insert(entry.path().filename().string());
    return names;
}

// Runs the send command over a saved study. SetUp prepares the shared folder but does not put it
// in the settings, so each test switches on just the channels it needs.
class MainHisSendTest : public savedstudy::SavedStudyWindowTest
{
protected:
    void SetUp() override
    {
        SavedStudyWindowTest::SetUp();
        SaveStudy("data", "Иванов И");
        // Built by the program's own naming function from the same patient, kind and start time,
        // so the expected names follow the study. A test that loads another study must compute it
        // again.
        exportName = MakeExportFileName(*study.Patient, study.Kind, study.StartTime);
        share = path("share") + "/";
        fs::create_directories(share);
    }

    // Runs the command; the boxes it showed.
    std::vector<QString> Send()
    {
        auto wnd = Make();
        // Records the wait instead of sleeping. The list is not cleared between calls of Send,
        // unlike boxes.
        wnd->HisWait = [this](int ms) { waits.push_back(ms); };
        boxes.clear();
        // QAction::trigger does nothing on a disabled action, so the command is enabled by hand.
        // Whether the program itself would enable it is tested by MainHisCommandsTest.
        wnd->Menus.MenuSendToHIS->setEnabled(true);
        wnd->Menus.MenuSendToHIS->trigger();
        return boxes;
    }

    // What the message says of a report, and an EDF when `withEcg`, written into the shared folder.
    QString sharedLine(bool withEcg) const
    {
        // The messages name the folder without its final slash: ".../share/" becomes ".../share".
        // This relies on the slash that SetUp appends.
        const std::string folder = share.substr(0, share.size() - 1);
        return QString::fromStdString(withEcg
                ? "Отчет и ЭКГ записаны в общую папку " + folder + ": " + exportName + ".pdf, " + exportName + ".edf"
                : "Отчет записан в общую папку " + folder + ": " + exportName
                    + ".pdf (ЭКГ в исследовании нет, файл EDF не передается)");
    }
    QString sharedBox(bool withEcg) const { return QStringLiteral("Передача в ГИС: ") + sharedLine(withEcg); }

    // The extension is passed with its dot, as ".pdf" or ".edf". Callers compare only the start of
    // the box with this text, so whatever follows it is not checked.
    QString shareFailure(const std::string& extension) const
    {
        return QString::fromStdString("Ошибка при записи файла " + exportName + extension + " в общую папку "
            + share.substr(0, share.size() - 1) + ": проверьте, доступна ли папка для записи и есть ли место на диске");
    }

    // As a fixture member it is built before SetUp and destroyed after TearDown, so the settings
    // are put back even when an ASSERT ends the test early.
    SavedHisGlobals globals;
    std::string exportName;
    std::string share;
    std::vector<int> waits;
};

} // namespace

TEST_F(MainHisSendTest, WithOnlyASharedFolderThePdfAndTheEdfLandUnderTheExportName)
{
    AppSettings().SharePath = share;
    const std::set<std::string> before = TempReports();
    EXPECT_EQ(Send(), std::vector<QString> { sharedBox(true) });
    EXPECT_TRUE(waits.empty()) << "no HL7 server: no wait";
    EXPECT_EQ(ReadText(share + exportName + ".pdf").substr(0, 5), "%PDF-");
    EXPECT_TRUE(fs::is_regular_file(share + exportName + ".edf"));
    EXPECT_GT(fs::file_size(share + exportName + ".edf"), 256u);
    // The temp copy has the extension .hl7, and it remains after the PDF has reached the shared
    // folder.
    EXPECT_EQ(TempReports().size(), before.size() + 1) << "the report is made in the private temp folder";
}

TEST_F(MainHisSendTest, AnHl7ServerIsWaitedForAndReportedAsNotReached)
{
    AppSettings().HL7Param.ServerAddress = { 10, 0, 0, 1 };
    EXPECT_EQ(Send(), std::vector<QString> { kHl7FailureBox });
    // One send makes one wait of 5000 ms, seen through the recording HisWait.
    EXPECT_EQ(waits, std::vector<int> { 5000 });

    // With the GDT result written the failure says so.
    UseGdtFolder(path("gdt"));
    // The HL7 address is still set, so both channels run. There is one box: the failure first,
    // then the GDT success on a new line.
    EXPECT_EQ(Send(),
        std::vector<QString> {
            kHl7FailureBox + QStringLiteral("\nОтчет успешно передан в ГИС по файловому протоколу GDT") });
    EXPECT_EQ(ReadText(path("gdt/WS01HIS.PDF")).substr(0, 5), "%PDF-");
    // The result file must point to the PDF beside it. GdtAddLine builds the expected 6305 line,
    // so the test does not repeat the line format.
    const std::string result = ReadText(path("gdt/WS01HIS.GDT"));
    EXPECT_NE(result.find(GdtAddLine("6305", path("gdt/WS01HIS.PDF"))), std::string::npos) << result;
}

TEST_F(MainHisSendTest, GdtAloneEndsInTheSuccessBox)
{
    UseGdtFolder(path("gdt"));
    EXPECT_EQ(Send(), std::vector<QString> { kGdtBox });
    EXPECT_TRUE(fs::exists(path("gdt/WS01HIS.GDT")));
    EXPECT_TRUE(fs::exists(path("gdt/WS01HIS.PDF")));
}

TEST_F(MainHisSendTest, ADeclinedOverwriteSendsThePdfToTheTempFolder)
{
    UseGdtFolder(path("gdt"));
    // A result file already in the folder counts as not yet collected, and that is what brings up
    // the question.
    std::ofstream(path("gdt/WS01HIS.GDT")) << "unread";
    AppSettings().SharePath = share;
    reply = kMrNo;
    const std::set<std::string> before = TempReports();
    // Answering No drops only the GDT channel. The shared folder still gets its files, and the
    // final box has no GDT line.
    EXPECT_EQ(Send(), (std::vector<QString> { kOverwriteQuestion, sharedBox(true) }));
    EXPECT_EQ(ReadText(path("gdt/WS01HIS.GDT")), "unread") << "the unread result stays";
    EXPECT_FALSE(fs::exists(path("gdt/WS01HIS.PDF")));
    EXPECT_EQ(TempReports().size(), before.size() + 1);
    EXPECT_TRUE(fs::exists(share + exportName + ".pdf"));

    // Да replaces it.
    reply = kMrYes;
    // The "unread" file survived the first send, so the question comes again. After Yes both
    // channels are reported in one box, GDT first.
    EXPECT_EQ(Send(), (std::vector<QString> { kOverwriteQuestion, kGdtBox + QStringLiteral("\n") + sharedLine(true) }));
    EXPECT_NE(ReadText(path("gdt/WS01HIS.GDT")), "unread");
}

TEST_F(MainHisSendTest, ADeclinedOverwriteWithNoOtherChannelShowsNoSuccess)
{
    UseGdtFolder(path("gdt"));
    std::ofstream(path("gdt/WS01HIS.GDT")) << "unread";
    reply = kMrNo;
    EXPECT_EQ(Send(), std::vector<QString> { kOverwriteQuestion }) << "nothing was delivered";
    EXPECT_EQ(ReadText(path("gdt/WS01HIS.GDT")), "unread");
}

TEST_F(MainHisSendTest, AFailingShareCopyOrEdfExportReportsItsErrorNotSuccess)
{
    AppSettings().SharePath = share;
    for (const char* extension : { ".pdf", ".edf" }) {
        SCOPED_TRACE(extension);
        // Clears the obstacle and files of the previous round. The next call recreates the shared
        // folder too, as the parent of the blocking one.
        fs::remove_all(share);
        // A folder where the file should go: the file cannot be written.
        fs::create_directories(share + exportName + extension);
        const QString failure = QStringLiteral("Ошибка: ") + shareFailure(extension);
        const std::vector<QString> shown = Send();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].left(failure.size()), failure);
    }

    // Beside a GDT result that was written the failure is still told, and both are named.
    UseGdtFolder(path("gdt"));
    const std::vector<QString> shown = Send();
    ASSERT_EQ(shown.size(), 1u);
    // The last round of the loop left a folder in place of the .edf file, so this send fails at
    // the EDF. Reordering the extensions would change the expected text.
    const QString failure = QStringLiteral("Ошибка: ") + shareFailure(".edf");
    EXPECT_EQ(shown[0].left(failure.size()), failure);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("\nОтчет успешно передан в ГИС по файловому протоколу GDT")));
    EXPECT_TRUE(fs::exists(path("gdt/WS01HIS.GDT")));
}

// A blood-pressure study has no ECG: the hand-over sends the report alone and says so, with no
// error about an EDF that cannot exist.
TEST_F(MainHisSendTest, ABloodPressureStudySendsItsReportWithoutAnEdf)
{
    const std::string base = path("bp") + "/Петров";
    fs::create_directories(path("bp"));
    {
        // The scope ends the writing object before the fixture's own study loads the saved file.
        TResearch s;
        s.Kind = StudyKindOscillometric;
        s.StartTime = studyfilestest::kStart;
        s.Patient->SetName("Петров Петр");
        ASSERT_EQ(s.SaveStudyFile(base, false), 0);
    }
    savedstudy::WriteBpSignal(base + ".ad");
    study.LoadFromFile(base + ".rsh");
    ASSERT_EQ(study.LastError, 0);
    study.Loaded = true;
    ASSERT_EQ(study.Kind & StudyKindEcg, 0u);
    // SetUp made the name for the first patient and an ECG study. Both have changed, so the old
    // name would match no file.
    exportName = MakeExportFileName(*study.Patient, study.Kind, study.StartTime);

    AppSettings().SharePath = share;
    UseGdtFolder(path("gdt"));
    EXPECT_EQ(Send(), std::vector<QString> { kGdtBox + QStringLiteral("\n") + sharedLine(false) });
    EXPECT_EQ(ReadText(share + exportName + ".pdf").substr(0, 5), "%PDF-");
    EXPECT_FALSE(fs::exists(share + exportName + ".edf"));
    EXPECT_TRUE(fs::exists(path("gdt/WS01HIS.GDT")));
}

namespace {

// The command's enabling over a study with beats, with the program's own predicate.
class MainHisCommandsTest : public savedstudy::SavedStudyWindowTest
{
protected:
    // The fake reports beats, so at first only the channel settings decide the enabling. The
    // window works on the fake itself, and a later change to its facts shows at the next update.
    std::unique_ptr<TAppMainWnd> MakeOverFake(std::function<int(QDialog&)> execModal = {})
    {
        fake.LoadEcg(250 * 60);
        fake.facts.HasComplexes = true;
        TAppMainWnd::TOptions options = QuietWindowOptions(m_store.get());
        options.ExecModal = std::move(execModal);
        return std::make_unique<TAppMainWnd>(fake, std::move(options));
    }

    SavedHisGlobals globals;
    FakeStudy fake;
};

} // namespace

TEST_F(MainHisCommandsTest, AnyConfiguredChannelEnablesSendingAndZeroFirstOctetIsNone)
{
    auto wnd = MakeOverFake();
    QAction* send = wnd->Menus.MenuSendToHIS;
    // The settings are plain globals, so the test calls this after each change to have the
    // command's state worked out again.
    wnd->UpdateCaptionAndCommands();
    EXPECT_FALSE(send->isEnabled()) << "nothing configured";

    AppSettings().HL7Param.ServerAddress = { 0, 1, 2, 3 };
    wnd->UpdateCaptionAndCommands();
    EXPECT_FALSE(send->isEnabled()) << "0.x.y.z is no server";

    UseGdtFolder(path("gdt"));
    wnd->UpdateCaptionAndCommands();
    EXPECT_TRUE(send->isEnabled()) << "valid GDT settings alone";

    GdtSettings() = TGdtSettings();
    AppSettings().HL7Param.ServerAddress = { 1, 0, 0, 0 };
    wnd->UpdateCaptionAndCommands();
    EXPECT_TRUE(send->isEnabled());

    // The HL7 address stays valid, so the command can only go off because of the study.
    fake.facts.HasComplexes = false;
    wnd->UpdateCaptionAndCommands();
    EXPECT_FALSE(send->isEnabled()) << "no beats and no blood pressure";
}

TEST_F(MainHisCommandsTest, OkInTheSetUpDialogRefreshesTheCommands)
{
    std::vector<QString> typed = { QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") };
    // The handler stands in for the modal loop: it fills the four fields, presses Ok and returns
    // the dialog's result. It holds typed by reference, so a later edit of the list reaches the
    // next opening.
    auto wnd = MakeOverFake([&typed](QDialog& dialog) {
        auto& setup = dynamic_cast<THISSetupWnd&>(dialog);
        for (int i = 0; i < 4; ++i)
            setup.EditIP[i]->setText(typed[i]);
        setup.ButtonOkClick();
        return setup.result();
    });
    QAction* send = wnd->Menus.MenuSendToHIS;
    wnd->UpdateCaptionAndCommands();
    ASSERT_FALSE(send->isEnabled());
    ASSERT_NE(wnd->Menus.MenuHIS, nullptr);
    EXPECT_EQ(wnd->Menus.MenuHIS->text(), QStringLiteral("Параметры интеграции в ГИС..."));

    wnd->Menus.MenuHIS->trigger();
    EXPECT_EQ(AppSettings().HL7Param.ServerAddress, (std::array<uint8_t, 4> { 0, 1, 2, 3 }));
    EXPECT_FALSE(send->isEnabled()) << "the dialog's 0.1.2.3 is no server either";

    typed[0] = QStringLiteral("300");
    wnd->Menus.MenuHIS->trigger();
    EXPECT_EQ(AppSettings().HL7Param.ServerAddress[0], 255);
    EXPECT_TRUE(send->isEnabled()) << "refreshed after Ok";
}
