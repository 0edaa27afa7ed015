// The initialise window over a recorder library answered in the test: reading the recorder, the
// rules that decide whether it may be prepared, and "Ok" writing the set-up and the preparation
// file.
#include "recorder/initecgwnd.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include "core/codepage.h"
#include "core/tempfolder.h"
#include "recorder/clearmonwnd.h"
#include "recorder/customexwnd.h"
#include "recorder/dvxbinding.h"
#include "recorder/extrasignalchooser.h"
#include "recorder/initecgmodel.h"
#include "recorder/patientlookup.h"
#include "recorder/regnotewnd.h"
#include "study/his/gdtexchange.h"
#include "study/recordingjournal/journalsettings.h"
#include "study/recordingjournal/prepare.h"
#include "study/research/research.h"
#include "support/ecgrecorderinfo.h"
#include "support/pagecontextkit.h"
#include "widgets/controls/balloon.h"

namespace {

namespace fs = std::filesystem;

// A recorder that is online from the start; each call leaves the last error the test gives it.
class InitDvx : public IDvx
{
public:
    // Copied out whole by DvxDeviceInfo, so a test sets it before the window's first tick.
    TdvxDeviceInfo Device {};
    // Answered by the first DvxGetDesktop alone. Later reads get Stored, which starts zeroed, so a
    // test that reads the block again after Ok has to fill that one.
    TdvxDesktopInfo Setup {};
    TdvxDesktopInfo Stored {}; // what a later DvxGetDesktop answers (after the first)
    bool MemoryFull = false;
    // Becomes the last error after DvxMemoryFull. A nonzero value makes the MemoryFull answer
    // unusable to the caller.
    int MemoryError = 0;
    // In hundredths of a volt: 312 is shown as 3,12 В.
    int Power = 0;
    int PutError = 0;
    bool PowerLow = false;
    bool AusLocked = false;
    // Empty means no swap. Set once the window has read the recorder, it changes the serial number
    // of the next read.
    std::string SwappedSerial;
    // One entry for each DvxPutDesktop call, failed ones included, so its size counts attempts and
    // not successes.
    std::vector<TdvxDesktopInfo> Written;
    int DesktopReads = 0;
    int Closed = 0;

    bool DvxDeviceOnline() override { return true; }
    int DvxLastError() override { return m_error; }
    void DvxDeviceInfo(TdvxDeviceInfo* info) override
    {
        *info = Device;
        // The counter is tested before it is raised, so the first read after a reset gives the
        // serial number in Device and later ones give the swapped one.
        if (!SwappedSerial.empty() && m_deviceReads > 0)
            std::strcpy(info->SerialNumber, SwappedSerial.c_str());
        ++m_deviceReads;
        m_error = 0;
    }
    // The post-increment picks the block: read 0 answers Setup, read 1 and later ones answer
    // Stored. DesktopReads is also what a test checks to prove that a tick did not read again.
    void DvxGetDesktop(TdvxDesktopInfo* setup) override
    {
        *setup = DesktopReads++ == 0 ? Setup : Stored;
        m_error = 0;
    }
    int DvxGetPower() override
    {
        m_error = 0;
        return Power;
    }
    bool DvxMemoryFull() override
    {
        m_error = MemoryError;
        return MemoryFull;
    }
    // This query and DvxPowerLow leave the last error as the previous call set it.
    bool DvxAusMethodLocked() override { return AusLocked; }
    bool DvxPowerLow() override { return PowerLow; }
    // The block is copied before the error is reported, so a test can see what was sent even when
    // PutError refuses it.
    int DvxPutDesktop(TdvxDesktopInfo* setup) override
    {
        Written.push_back(*setup);
        m_error = PutError;
        return PutError;
    }
    int DvxFreezeDevice() override { return 0; }
    void DvxCloseDevice() override { ++Closed; }

private:
    int m_error = 0; // the connector thread asks only whether a recorder is online
    int m_deviceReads = 0;
};

// The shared ECG recorder record with piece recording switched on; the tests pass type 21 as the
// ordinary recorder and type 8 for the stamp rules.
TdvxDeviceInfo EcgRecorder(std::uint8_t type)
{
    TdvxDeviceInfo device = testsupport::EcgRecorderInfo(type);
    device.PieceRecording = 1;
    return device;
}

// The window works on dvx itself, so a test can change its fields between two clicks. wnd is
// declared last and therefore destroyed first, before the library, the settings and the study it
// was given.
struct InitWindow : ::testing::Test
{
    testsupport::PageContextKit kit;
    TResearch study;
    core::TempFolder scratch { core::DefaultTempBase() };
    std::string base = scratch.Path() + "/base/";
    InitDvx dvx;
    // GdtSettings() hands out shared settings. The copy is taken when the fixture is constructed,
    // before SetUp overwrites them, and TearDown puts it back.
    TGdtSettings savedGdt = GdtSettings();
    std::vector<QString> messages;
    std::vector<QString> shown;
    std::unique_ptr<TInitEcgWnd> wnd;

    void SetUp() override
    {
        fs::create_directories(base);
        kit.Settings.DataPath = base;
        kit.Settings.FastBtInquiry = false;
        // The folder is read from kit.Settings at the time of the call, so a test that changes
        // DataPath after opening the window also changes where journal files go. The lambda holds
        // this, which is why TearDown has to remove it.
        SetJournalSettingsSource([this] {
            TJournalSettings s;
            s.DataPath = kit.Settings.DataPath;
            return s;
        });
        GdtSettings() = TGdtSettings {};
        GdtSettings().Path = scratch.Path() + "/gdt";
        GdtSettings().LocalName = "HOLTER1";
        GdtSettings().LocalId = "ws01";
        GdtSettings().RemoteName = "KIS";
        GdtSettings().RemoteId = "his";
        // Messages are kept as "caption: text", the form the expectations use, and answered at
        // once so that no test waits for a user.
        kit.Dialogs.Message = [this](const QString& text, const QString& caption, int) {
            messages.push_back(caption + ": " + text);
            return 6;
        };
        // Dialogs do not run: the title is recorded and the result is 1. Tests that look inside a
        // dialog replace this function.
        kit.Dialogs.Answer = [this](QDialog& dialog) {
            shown.push_back(dialog.windowTitle());
            return 1;
        };
        dvx.Device = EcgRecorder(21);
    }
    void TearDown() override
    {
        // The window goes first, then the connector threads are finished while dvx still exists,
        // because they ask it whether a recorder is online. The journal source and the GDT
        // settings are restored last.
        wnd.reset();
        FinishDeviceConnectors();
        SetJournalSettingsSource({});
        GdtSettings() = savedGdt;
    }

    // The window, its first tick read the recorder.
    void open()
    {
        // On a second open() the new window is built before the assignment destroys the old one,
        // so both exist for a moment over the same dvx.
        wnd = std::make_unique<TInitEcgWnd>(kit.Context(study), dvx);
        // The tick is called by hand, so the recorder has been read when open() returns and no
        // event loop is needed.
        wnd->TimerDeviceTimer();
    }
    void typePatient(const QString& name) { wnd->EditPatient->setText(name); }
    // Returns the first .pre file the directory listing gives, or an empty string when there is
    // none. The order of the listing is unspecified, so the answer is definite only while base
    // holds at most one.
    std::string preparationFile() const
    {
        for (const auto& entry : fs::directory_iterator(base))
            if (entry.path().extension() == ".pre")
                return entry.path().filename().string();
        return {};
    }
};

TEST_F(InitWindow, AnUnboundCardIsTakenAsAnEcgRecorderWithItsTypesLeads)
{
    // The record starts from zeros instead of EcgRecorder(), so EcgFlags is 0. For an ordinary
    // recorder that means refusal; here the unbound card has to get past that rule.
    dvx.Device = TdvxDeviceInfo {};
    dvx.Device.LinkKind = 16;
    dvx.Device.UnboundCard = 1;
    dvx.Device.DeviceType = 8;
    std::strcpy(dvx.Device.SerialNumber, "1");
    open();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Предупреждение: Карта памяти не привязана к монитору.")));
    EXPECT_TRUE(wnd->ButtonOk->isEnabled());
    EXPECT_TRUE(wnd->ComboEcg->isEnabled());
    ASSERT_EQ(wnd->ComboEcg->count(), 3);
    EXPECT_EQ(wnd->ComboEcg->currentText(), QStringLiteral("3 грудных отведения"));
    EXPECT_TRUE(wnd->StatusPanel0->text().contains(QStringLiteral("Инициализация карты памяти")));
    // Result 0 means that the form is still open: after the warning the user can go on.
    EXPECT_EQ(wnd->result(), 0);

    // Read once: a later tick changes nothing.
    wnd->TimerDeviceTimer();
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(dvx.DesktopReads, 1);
}

TEST_F(InitWindow, TheStatusNamesTheRecorderAndItsVoltage)
{
    dvx.Power = 312;
    dvx.AusLocked = true;
    // Bits 0, 1 and 2 are set; the lock clears bits 1 and 2, so 0x0007 becomes 0x0001.
    dvx.Device.BpFlags = 0x0007;
    open();
    EXPECT_EQ(wnd->StatusPanel0->text(),
        QStringLiteral(" Монитор: Recorder       Серийный № 4711       Напряжение питания: 3,12 В"));
    EXPECT_EQ(int(wnd->DeviceInfo.BpFlags), 0x0001) << "a locked auscultatory method clears bits 1 and 2";
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(wnd->ButtonOk->isEnabled());
    // The pacemaker list offers "Нет" until the box is ticked.
    EXPECT_TRUE(wnd->CheckPace->isEnabled());
    EXPECT_FALSE(wnd->ComboPace->isEnabled());
    EXPECT_EQ(wnd->ComboPace->currentText(), QStringLiteral("Нет"));
}

// What the status line says must be readable: the panel is as wide as its text.
void ExpectStatusReadable(const TInitEcgWnd& wnd, const QString& expected)
{
    const QLabel& panel = *wnd.StatusPanel0;
    EXPECT_TRUE(panel.text().startsWith(expected)) << panel.text().toStdString();
    EXPECT_TRUE(panel.isVisible());
    // contentsRect leaves out the frame and margins, so it is the width left for drawing. If it
    // were smaller than the advance of the text, the end of the line would be cut off.
    EXPECT_GE(panel.contentsRect().width(), panel.fontMetrics().horizontalAdvance(panel.text()))
        << panel.text().toStdString();
}

TEST_F(InitWindow, TheStatusLineTellsOfTheSearchAndNamesTheRecorderFound)
{
    // Declared outside the inner block so that it outlives the window and still exists when
    // FinishDeviceConnectors ends the search.
    IDvx absent; // no recorder library, as without a recorder: never online
    {
        TInitEcgWnd searching(kit.Context(study), absent);
        // The window has to be shown here, since isVisible is false for a child of a hidden
        // window; processEvents then lets the pending layout run before widths are measured.
        searching.show();
        searching.TimerDeviceTimer();
        QCoreApplication::processEvents();
        ExpectStatusReadable(searching, QStringLiteral(" Поиск монитора"));
        // Puts the counter where the next tick gives up and changes the text, so the test need not
        // wait for the search to run out.
        searching.TimerDevice.Tag = 60;
        searching.TimerDeviceTimer();
        ExpectStatusReadable(searching, QStringLiteral(" Нет связи с монитором"));
        EXPECT_LE(searching.StatusPanel0->geometry().right(), searching.StatusPanel1->geometry().left());
        searching.reject();
    }
    FinishDeviceConnectors(); // the search ends before the library it asks does

    dvx.Power = 312;
    open();
    wnd->show();
    QCoreApplication::processEvents();
    ExpectStatusReadable(*wnd, QStringLiteral(" Монитор: Recorder       Серийный № 4711       Напряжение питания"));
}

TEST_F(InitWindow, AFullMemoryIsClearedFirstAndCancellingTheClearCancelsTheForm)
{
    // 2 stands for a cancelled clear and 1 for a finished one. With 2 the form ends with result 2
    // and Ok stays disabled; with 1 the form stays open (result 0) and Ok is enabled.
    for (const int clearResult : { 2, 1 }) {
        SCOPED_TRACE(clearResult);
        // Assigning a fresh InitDvx also zeroes the read counters, so the next DvxGetDesktop
        // answers Setup again.
        dvx = InitDvx {};
        dvx.Device = EcgRecorder(21);
        dvx.MemoryFull = true;
        dvx.Setup.DurationMinutes = 10;
        std::vector<std::string> serials;
        // open() cannot be used here: it ticks at once, and ClearMemory must be in place before
        // the tick that checks the memory.
        wnd = std::make_unique<TInitEcgWnd>(kit.Context(study), dvx);
        wnd->ClearMemory = [&](const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup) {
            serials.push_back(device.SerialNumber);
            EXPECT_EQ(int(setup.DurationMinutes), 10);
            return clearResult;
        };
        wnd->TimerDeviceTimer();
        EXPECT_EQ(serials, std::vector<std::string>({ "4711" }));
        EXPECT_EQ(wnd->ButtonOk->isEnabled(), clearResult == 1);
        EXPECT_EQ(wnd->result(), clearResult == 1 ? 0 : 2);
    }

    // By default the clear-memory window opens in its embedded mode over copies of the records.
    dvx = InitDvx {};
    dvx.Device = EcgRecorder(21);
    dvx.MemoryFull = true;
    std::vector<bool> embedded;
    kit.Dialogs.Answer = [&](QDialog& dialog) {
        auto* clear = dynamic_cast<TClearMonWnd*>(&dialog);
        // One entry is added for each dialog shown, so comparing with a single true also proves
        // that no second dialog opened.
        embedded.push_back(
            clear != nullptr && clear->EmbeddedMode && std::string(clear->DeviceInfo.SerialNumber) == "4711");
        return 2;
    };
    open();
    EXPECT_EQ(embedded, std::vector<bool>({ true }));
    EXPECT_EQ(wnd->result(), 2);

    // The library cannot tell: the stored duration decides.
    dvx = InitDvx {};
    dvx.Device = EcgRecorder(21);
    // MemoryFull stays false, but the error makes that answer worthless. One stored minute is then
    // enough to ask for the clear.
    dvx.MemoryError = 5;
    dvx.Setup.DurationMinutes = 1;
    int clears = 0;
    wnd = std::make_unique<TInitEcgWnd>(kit.Context(study), dvx);
    // Returns 1 on the first call, which counts as a finished clear, and counts the calls at the
    // same time.
    wnd->ClearMemory = [&](const TdvxDeviceInfo&, const TdvxDesktopInfo&) { return ++clears; };
    wnd->TimerDeviceTimer();
    EXPECT_EQ(clears, 1);
}

TEST_F(InitWindow, RecordersThatCannotBePreparedAreRefused)
{
    struct Case
    {
        const char* Name;
        // Applied to a type 21 recorder that would be accepted, so the field it changes is the
        // sole reason for the refusal.
        std::function<void(InitDvx&)> Make;
        const char* Message;
    };
    const Case cases[] = {
        { "no initialisation", [](InitDvx& d) { d.Device.NoInitialisation = 1; },
            "Предупреждение: Подключенному монитору не требуется инициализация от ПК. Подготовьте\nмонитор к "
            "исследованию в соответствии с Руководством по эксплуатации" },
        // Hardware 208 keeps no card, yet its empty set-up block reads as the missing card.
        { "empty set-up of a 208",
            [](InitDvx& d) {
                d.Device.Model200Or208 = 1;
                d.Setup.CardAbsent = 1;
            },
            "Ошибка: В подключенном мониторе отсутствует карта памяти" },
        { "not an ECG recorder", [](InitDvx& d) { d.Device.EcgFlags = 0; },
            "Ошибка: Подключенный монитор не является регистратором ЭКГ" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        dvx = InitDvx {};
        dvx.Device = EcgRecorder(21);
        c.Make(dvx);
        messages.clear();
        open();
        // The whole list is compared: one refusal and no further message after it.
        EXPECT_EQ(messages, std::vector<QString>({ QString::fromUtf8(c.Message) }));
        EXPECT_EQ(wnd->result(), 2);
    }
}

TEST_F(InitWindow, TheOptionsWindowUnticksExtraSignalsOnlyAt1000HzOrPieceRecording)
{
    open();
    ASSERT_TRUE(wnd->CheckBonus->isEnabled());
    EXPECT_TRUE(wnd->ButtonOptions->isEnabled());
    struct Case
    {
        int Rate;
        bool Piece;
        bool Combined;
        bool StaysTicked;
    };
    // 1000 Hz or piece recording unticks the box, while 2000 and 4000 Hz leave it. The last case
    // has 1000 Hz and piece recording together, yet the tick stays because ExtraWithPieces is set.
    const Case cases[] = { { 2000, false, false, true }, { 4000, false, false, true }, { 1000, false, false, false },
        { 0, true, false, false }, { 1000, false, true, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Rate);
        // Changed in the window's own copy, because the recorder is read once and a new value in
        // dvx.Device would not arrive.
        wnd->DeviceInfo.ExtraWithPieces = c.Combined ? 1 : 0;
        // setChecked emits toggled but not clicked, so the click handler is called separately.
        wnd->CheckBonus->setChecked(true);
        wnd->CheckBonusClick();
        kit.Dialogs.Answer = [&](QDialog& dialog) {
            auto* options = dynamic_cast<TCustomExWnd*>(&dialog);
            EXPECT_NE(options, nullptr);
            options->Model.AdcRate = c.Rate;
            options->Model.PieceRecording = c.Piece;
            return 1;
        };
        wnd->ButtonOptionsClick();
        EXPECT_EQ(wnd->CheckBonus->isChecked(), c.StaysTicked);
    }
}

TEST_F(InitWindow, APendingHospitalRequestEnablesItsButtonAndIsDeletedOnceTaken)
{
    // SetUp only names this folder; without it the request could not be written.
    fs::create_directories(GdtSettings().Path);
    const std::string request = GdtRequestFileName(GdtSettings());
    {
        // Binary mode keeps the "\r\n" written below as it is on every platform, and the text is
        // turned into code page 1251 line by line.
        std::ofstream out(request, std::ios::binary);
        for (const auto& [field, value] : std::vector<std::pair<std::string, std::string>> { { "8000", "6302" },
                 { "8315", "HOLTER1" }, { "8402", "EKG00" }, { "3101", "Петров" }, { "3102", "Петр" } })
            out << core::Utf8ToCp1251(GdtAddLine(field, value)) << "\r\n";
    }
    // Checks that the request is recognised on its own, so a failure further down points to the
    // window and not to the file.
    ASSERT_EQ(GdtReadRequest(GdtSettings()), GdtRequestEcg);
    open();
    EXPECT_TRUE(wnd->ButtonHIS->isEnabled());
    EXPECT_TRUE(wnd->Balloon->GetVisible());
    EXPECT_EQ(wnd->Balloon->Text.join(""),
        QStringLiteral("Поступил запрос от ГИС на проведение холтеровского мониторирования ЭКГ"));
    wnd->ButtonHISClick();
    EXPECT_FALSE(wnd->Balloon->GetVisible());
    EXPECT_TRUE(wnd->HisRequestTaken);
    EXPECT_TRUE(wnd->EditPatient->text().startsWith(QStringLiteral("Петров")));
    // No patient is typed in: the name came with the request, and without one Ok would stop at the
    // surname message.
    wnd->ButtonOkClick();
    EXPECT_EQ(wnd->result(), 1);
    EXPECT_FALSE(fs::exists(request));

    // Without a request the button stays off.
    open();
    // Ok deleted the request file above, so the second window finds nothing to offer.
    EXPECT_FALSE(wnd->ButtonHIS->isEnabled());
}

TEST_F(InitWindow, OkWritesTheSetUpThePreparationFileAndShowsTheSummary)
{
    dvx.Device.PaceChannelChoice = 1;
    open();
    typePatient(QStringLiteral("Смирнова Ольга Петровна"));
    // Index 1 is stored in two forms, checked below: 0xC6 in the recorder's block and 2 in the
    // preparation file.
    wnd->EditSex->setCurrentIndex(1);
    wnd->ComboEcg->setCurrentIndex(wnd->ComboEcg->findText(QStringLiteral("3 грудных отведения")));
    wnd->CheckPace->setChecked(true);
    wnd->CheckPaceClick();
    EXPECT_EQ(wnd->ComboPace->currentData().toInt(), -1) << "the prompt of an unspecified type";
    wnd->CustomEx->Model.PaceRate = 32000;
    kit.Dialogs.Answer = [this](QDialog& dialog) {
        shown.push_back(dialog.windowTitle());
        auto* summary = dynamic_cast<TRegNoteWnd*>(&dialog);
        EXPECT_NE(summary, nullptr);
        if (summary != nullptr) {
            // Compares addresses: the summary must refer to the window's own record and not to a
            // copy.
            EXPECT_EQ(summary->DeviceInfo, &wnd->DeviceInfo);
        }
        return 1;
    };
    wnd->ButtonOkClick();
    EXPECT_EQ(messages, std::vector<QString>());
    EXPECT_EQ(wnd->result(), 1);
    ASSERT_EQ(dvx.Written.size(), 1u);
    const TdvxDesktopInfo& written = dvx.Written[0];
    // A byte-for-byte comparison: the window must not alter its block after sending it, since the
    // study name is made from the same data.
    EXPECT_EQ(std::memcmp(&written, &wnd->DesktopInfo, sizeof written), 0);
    EXPECT_EQ(written.ChannelCount, 3);
    EXPECT_EQ(written.PacemakerChannel, 1);
    // The unspecified type is -1 in the list. As one byte it becomes 255 here, while the
    // preparation file keeps -1.
    EXPECT_EQ(written.PaceSelector1, 255);
    EXPECT_EQ(int(written.PaceRate), 32000);
    EXPECT_EQ(written.Sex, 0xC6);
    EXPECT_EQ(shown, std::vector<QString>({ QStringLiteral("Данные для журнала регистрации") }));

    const std::string name = MakeRecorderStudyName(wnd->DeviceInfo, written);
    EXPECT_EQ(preparationFile(), name + ".pre");
    TPrepare prepare;
    ASSERT_TRUE(prepare.LoadFromFile(name));
    EXPECT_EQ(prepare.PacingType, -1);
    EXPECT_EQ(prepare.Patient.Name, "Смирнова Ольга Петровна");
    EXPECT_EQ(prepare.Patient.Sex, 2);
    EXPECT_EQ(prepare.Journal.SerialNumber, "4711");
    // The low 16 bits hold the recorder type, 21 from SetUp.
    EXPECT_EQ(prepare.Journal.RecorderWord & 0xFFFF, 21u);
}

TEST_F(InitWindow, FailuresKeepTheFormOpenOrEndItAsTheyShould)
{
    open();
    wnd->ButtonOkClick();
    EXPECT_EQ(messages, std::vector<QString>({ QStringLiteral("Ошибка: Введите фамилию пациента") }));
    messages.clear();
    typePatient(QStringLiteral("Кузнецов"));

    dvx.PutError = 3;
    wnd->ButtonOkClick();
    EXPECT_EQ(messages, std::vector<QString>({ QStringLiteral("Ошибка: Ошибка передачи данных в монитор") }));
    EXPECT_EQ(wnd->result(), 0);
    EXPECT_TRUE(wnd->ButtonOk->isEnabled());
    // After a failed transfer the timer runs again and Ok is enabled, so the user can retry in the
    // same window.
    EXPECT_TRUE(wnd->TimerDevice.isActive());
    EXPECT_TRUE(preparationFile().empty());
    EXPECT_TRUE(shown.empty());

    // A power question answered "No" ends the handler before anything is written.
    messages.clear();
    dvx.PutError = 0;
    dvx.PowerLow = true;
    kit.Dialogs.Message = [this](const QString& text, const QString&, int kind) {
        messages.push_back(text);
        return kind == 3 ? 7 : 1;
    };
    wnd->ButtonOkClick();
    // Still the one entry of the failed transfer above; the refused power question added none.
    EXPECT_EQ(dvx.Written.size(), 1u);
    EXPECT_EQ(wnd->result(), 0);

    // A recorder swapped since it was read ends the form with 2.
    dvx.PowerLow = false;
    // The recorder has already been read by now, so the next DvxDeviceInfo names 9999 instead of
    // 4711.
    dvx.SwappedSerial = "9999";
    messages.clear();
    wnd->ButtonOkClick();
    EXPECT_EQ(
        messages, std::vector<QString>({ QStringLiteral("Зафиксирована замена монитора. Операция будет отменена") }));
    EXPECT_EQ(wnd->result(), 2);
    EXPECT_EQ(dvx.Written.size(), 1u);
}

TEST_F(InitWindow, APreparationFileThatCannotBeWrittenIsReported)
{
    open();
    typePatient(QStringLiteral("Кузнецов"));
    // Changed after open(), so the window starts normally and only the write fails. The journal
    // source reads this setting when asked and follows the change.
    kit.Settings.DataPath = scratch.Path() + "/missing/folder/";
    wnd->ButtonOkClick();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Ошибка: Не удалось сохранить данные пациента")));
    // The recorder is written although the file is not, so the failure cannot take the set-up
    // back.
    EXPECT_EQ(dvx.Written.size(), 1u);
    EXPECT_EQ(wnd->result(), 1) << "the recorder is prepared all the same";
}

TEST_F(InitWindow, AType8RecorderKeepsItsOwnStampWhenItIsAValidDate)
{
    dvx.Device = EcgRecorder(8);
    // The fields run year, month, day of week, day, hour, minute: 31 December 2024, 23:59. The
    // stamp sits in Stored, so the window meets it on a read after the first, and the file name
    // gets {20241231-2359}.
    dvx.Stored.NameStamp = SYSTEMTIME { 2024, 12, 0, 31, 23, 59, 0, 0 };
    open();
    typePatient(QStringLiteral("Кузнецов"));
    wnd->ButtonOkClick();
    EXPECT_EQ(int(wnd->DesktopInfo.NameStamp.wYear), 2024);
    EXPECT_EQ(int(wnd->DesktopInfo.NameStamp.wMinute), 59);
    EXPECT_EQ(preparationFile(), "8-{20241231-2359}.pre");

    dvx = InitDvx {};
    dvx.Device = EcgRecorder(8);
    // Month 13 makes the stamp invalid. The .pre file of the first half is still in base, so this
    // half looks at the window's block instead of preparationFile().
    dvx.Stored.NameStamp = SYSTEMTIME { 2024, 13, 0, 31, 23, 59, 0, 0 };
    open();
    typePatient(QStringLiteral("Кузнецов"));
    wnd->ButtonOkClick();
    EXPECT_NE(int(wnd->DesktopInfo.NameStamp.wYear), 2024) << "an invalid stamp is ignored";
}

TEST_F(InitWindow, TheLookUpFillsThePatientAndClearingLeavesTheStaffFields)
{
    open();
    EXPECT_TRUE(wnd->Lookup->ComboSearch->isEnabled());
    EXPECT_EQ(wnd->Lookup->ComboSearch->currentText(), QString::fromUtf8(kLookupPromptText));
    TPatient patient;
    patient.SetName("Орлов Олег");
    patient.SetSex(1);
    TJournal journal;
    journal.Palate = "12";
    // Set by hand to show that choosing a patient from the look-up drops the mark of a taken
    // hospital request.
    wnd->HisRequestTaken = true;
    wnd->Lookup->FillPatient(patient, journal);
    EXPECT_FALSE(wnd->HisRequestTaken);
    EXPECT_EQ(wnd->EditPatient->text(), QStringLiteral("Орлов Олег"));
    EXPECT_EQ(wnd->EditSex->currentText(), QStringLiteral("Муж"));
    EXPECT_EQ(wnd->EditPalate->currentText(), QStringLiteral("12"));
    wnd->EditDoctor->setEditText(QStringLiteral("Врач"));
    wnd->ButtonNewClick();
    EXPECT_TRUE(wnd->EditPatient->text().isEmpty());
    // -1 is no selection at all, which differs from the first entry of the list.
    EXPECT_EQ(wnd->EditSex->currentIndex(), -1);
    EXPECT_EQ(wnd->EditDoctor->currentText(), QStringLiteral("Врач"));
}

} // namespace
