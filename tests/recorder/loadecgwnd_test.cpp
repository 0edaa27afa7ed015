// The receive window over a fake recorder library, the pulse-oximeter stand-in and a study of the
// test's own: what it shows about the recorder, when it lets the study be received, and the
// receive itself (download, import, save, clean-up).
#include "recorder/loadecgwnd.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "core/bytes.h"
#include "core/codepage.h"
#include "core/recordfields.h"
#include "dialogs/recorder/screeningwnd.h"
#include "dialogs/studybase/tunedatewnd.h"
#include "foundation/fileutils.h"
#include "foundation/profile.h"
#include "recorder/deviceconnector.h"
#include "recorder/loadecgmodel.h"
#include "recorder/oxipickerwnd.h"
#include "recorder/patientlookup.h"
#include "study/recordingjournal/prepare.h"
#include "widgets/controls/datetimeedit.h"
#include "study/research/research.h"
#include "support/fakeoximeter.h"
#include "support/pagecontextkit.h"
#include "support/scratchfolder.h"
#include "support/studyfilekit.h"
#include "support/synthetic_ecg.h"
#include "support/systemtime.h"

namespace {

namespace fs = std::filesystem;
using testsupport::SystemTime;

// Fills a fixed-size text field of the recorder's block. Code page 1251 takes one byte per letter,
// so "Иванов" needs 6 bytes and not the 12 of UTF-8. The rest is zeroed; a text as long as the
// field or longer is cut and leaves no terminating zero.
void PutText(char* field, std::size_t size, const char* utf8)
{
    const std::string bytes = core::FromUtf8(utf8, core::CodePage::Cp1251);
    std::memset(field, 0, size);
    std::memcpy(field, bytes.data(), std::min(bytes.size(), size));
}

// A second of 16-bit mono silence as a WAV file.
void WriteWav(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    core::ByteWriter out(bytes);
    // Copies exactly four characters, the length of a RIFF chunk name, so "fmt " needs its
    // trailing space.
    auto tag = [&](const char* text) { out.bytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text), 4)); };
    const std::uint32_t rate = 8000;
    tag("RIFF");
    // The RIFF size counts what follows its own field: 36 header bytes and 8000 * 2 = 16000 data
    // bytes make 16036, for a file of 16044.
    out.u32(36 + rate * 2);
    tag("WAVE");
    tag("fmt ");
    out.u32(16);
    // Format 1 is uncompressed PCM; the 1 after it is the channel count.
    out.u16(1);
    out.u16(1);
    out.u32(rate);
    // Bytes per second: 8000 samples of 2 bytes. The frame size of 2 and the 16 bits below must
    // agree with it.
    out.u32(rate * 2);
    out.u16(2);
    out.u16(16);
    tag("data");
    out.u32(rate * 2);
    out.zeros(rate * 2);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The recorder library of a receive: one recorder with its records, the answers of its queries,
// and a download that writes the files the test names.
class ReceiveDvx : public IDvx
{
public:
    // Atomic because a connector thread asks for it while the test runs in its own thread.
    std::atomic<bool> Online { true };
    TdvxDeviceInfo Device {};
    TdvxDesktopInfo Desktop {};
    bool PowerLow = false;
    // Hundredths of a volt, so the status line shows 5,12 В.
    int Power = 512;
    // Ends up in the upper half of the journal's RecorderWord, above the recorder type.
    int ResearchCode = 7;
    int ScreeningError = 0;
    bool SwapAfterReading = false; // the next DvxDeviceInfo names another recorder
    bool Unplugged = false; // DvxDeviceInfo fails
    // Gets the study path without an extension and adds ".ecg", ".bpm" and so on itself. Left
    // empty, the download succeeds and writes nothing.
    std::function<void(const std::string& path, TdvxProgressCallback progress)> Download;
    std::function<void(const std::string& path, TdvxProgressCallback progress)> AudioNote;
    TdvxEvent Events[64] {};
    // Sticks until another call sets it. The information and set-up reads clear it; a Download
    // hook can leave an error here for the window to find.
    int LastError = 0; // what DvxLastError answers
    // Records the closing, freezing and loading calls. Plain queries are not logged, so
    // "DvxLoadData" is what tests look for to tell whether a download began.
    std::vector<std::string> Calls;

    ReceiveDvx()
    {
        Device.LinkKind = 1;
        Device.DeviceType = 20;
        Device.AdcBits = 12;
        std::strcpy(Device.ModelName, "Recorder");
        std::strcpy(Device.SerialNumber, "123456");
    }

    bool DvxOpenDevice() override { return Online; }
    bool DvxDeviceOnline() override { return Online; }
    void DvxCloseDevice() override { Calls.push_back("DvxCloseDevice"); }
    int DvxFreezeDevice() override
    {
        Calls.push_back("DvxFreezeDevice");
        return 0;
    }
    int DvxLastError() override { return LastError; }
    void DvxDeviceInfo(TdvxDeviceInfo* info) override
    {
        // A failed read leaves the caller's record untouched, so DvxLastError is the sole sign
        // that nothing was delivered.
        if (Unplugged) {
            LastError = -1;
            return;
        }
        *info = Device;
        // Takes effect at once, so a test switches it on after the window has read the recorder.
        if (SwapAfterReading)
            std::strcpy(info->SerialNumber, "999");
        LastError = 0;
    }
    void DvxGetDesktop(TdvxDesktopInfo* setup) override
    {
        *setup = Desktop;
        LastError = 0;
    }
    bool DvxPowerLow() override { return PowerLow; }
    int DvxGetPower() override
    {
        LastError = 0;
        return Power;
    }
    int DvxResearchCode() override { return ResearchCode; }
    // Sets the last error and returns the same value; the screening record itself is not filled.
    int DvxGetScreening(TdvxScreening*) override { return LastError = ScreeningError; }
    void DvxLoadSignals(bool) override { Calls.push_back("DvxLoadSignals"); }
    void DvxLoadData(char* path, TdvxProgressCallback progress) override
    {
        Calls.push_back("DvxLoadData");
        // Cleared before the hook runs and not after it, so an error set inside Download survives
        // the call.
        LastError = 0;
        if (Download)
            Download(path, progress);
    }
    void DvxLoadAudioNote(char* path, TdvxProgressCallback progress) override
    {
        // The log entry tells whether a progress callback was passed, which is how the test of a
        // card's voice note sees that none was.
        Calls.push_back(progress != nullptr ? "DvxLoadAudioNote progress" : "DvxLoadAudioNote");
        LastError = 0;
        if (AudioNote)
            AudioNote(path, progress);
    }
    int DvxEventTable(TdvxEvent* events) override
    {
        // Copies the full 64 entries, so the caller's buffer must have room for them; entries a
        // test leaves alone are zero.
        std::memcpy(events, Events, sizeof Events);
        return LastError = 0;
    }
};

// The progress window as the receive drives it.
class ReceiveProgress : public testsupport::QuietProgress
{
public:
    std::vector<std::string> Steps; // "caption share"
    std::vector<int> Values;
    bool CancelAt = false; // cancelled once the first value was set
    bool Opened = false;
    bool Finished = false;

    void Open(const std::string&, std::uint8_t, std::int8_t) override { Opened = true; }
    void BeginStep(const std::string& text, std::int32_t share, std::int32_t) override
    {
        // A caption repeated in a row is listed once, with its first share. The added space makes
        // the comparison cover the whole caption: "Загрузка SpO2" does not match "Загрузка SpO2,
        // сегмент 3".
        if (Steps.empty() || Steps.back().rfind(text + " ", 0) != 0)
            Steps.push_back(text + " " + std::to_string(share));
    }
    void SetStepProgress(std::int32_t value) override { Values.push_back(value); }
    // A cancel needs a first value, so the download has begun before the user gives up.
    bool Cancelled() override { return CancelAt && !Values.empty(); }
    void Finish() override { Finished = true; }
};

// A sound output that plays nothing and reports the ends the test asks for.
class SilentOutput : public AudioOutput
{
public:
    // Opens an existing file only, so the voice note has to be written before it can play.
    bool Open(const std::string& path) override { return fs::exists(path); }
    bool Start() override { return true; }
    void Close() override {}
};

class LoadEcgWindow : public ::ScratchFolderTest
{
protected:
    void SetUp() override
    {
        // Runs first, because the folders below are made inside the base class's m_dir.
        ScratchFolderTest::SetUp();
        data = m_dir.string() + "/data/";
        images = m_dir.string() + "/images/";
        fs::create_directories(data);
        fs::create_directories(images);
        kit.Settings.DataPath = data;
        kit.Settings.ImagePath = images;
        // Captured by value, so the journal folder stays the one of SetUp whatever a test does to
        // kit.Settings later.
        const std::string folder = data;
        SetJournalSettingsSource([folder] {
            TJournalSettings s;
            s.DataPath = folder;
            return s;
        });
        // The defaults are filled before the study is built on them.
        InitBuiltInProfile(defaults);
        study = std::make_unique<TResearch>(defaults, kit.Settings, nullptr);
        // Kept as "caption kind: text", for example "Ошибка 1: ...". Reply is read at each call,
        // so a test can change the user's mind between two questions.
        kit.Dialogs.Message = [this](const QString& text, const QString& caption, int kind) {
            Messages.push_back(caption + QStringLiteral(" ") + QString::number(kind) + QStringLiteral(": ") + text);
            return Reply;
        };
        // The title is recorded first; without an Answer of the test's own the dialog is cancelled
        // with 2.
        kit.Dialogs.Answer = [this](QDialog& dialog) {
            Dialogs.push_back(dialog.windowTitle());
            return Answer ? Answer(dialog) : 2;
        };
        // A recorder that holds a study: 24 hours of ECG and BP, set up with patient data.
        TdvxDesktopInfo& d = dvx.Desktop;
        // Marks the patient data as present. With 0 the names below are ignored even though they
        // stay in the block.
        d.Valid = 1;
        PutText(d.Surname, sizeof d.Surname, "Иванов");
        PutText(d.FirstName, sizeof d.FirstName, "Петр");
        PutText(d.Patronymic, sizeof d.Patronymic, "Ильич");
        d.Sex = 204;
        d.EcgRecorded = 1;
        d.OscillometricBp = 1;
        d.ChannelCount = 3;
        // The initialisation at 08:00 and the start at 08:30 differ on purpose, so a test can tell
        // which one a row or a file name was made from.
        d.NameStamp = SystemTime(2026, 3, 9, 8, 0);
        d.StudyStart = SystemTime(2026, 3, 9, 8, 30);
        d.DurationMinutes = 24 * 60;
        // Minutes since midnight: 1380 for 23:00 and 420 for 07:00.
        d.NightStart = 23 * 60;
        d.DayStart = 7 * 60;
    }
    void TearDown() override
    {
        // The window is destroyed before the study it refers to. The connector threads are
        // finished next, while dvx still exists, and the folder goes last.
        window.reset();
        study.reset();
        FinishDeviceConnectors();
        SetJournalSettingsSource({});
        ScratchFolderTest::TearDown();
    }

    TLoadEcgWnd& Open()
    {
        window = std::make_unique<TLoadEcgWnd>(
            kit.Context(*study), dvx, oximeter.Name, std::make_unique<SilentOutput>());
        // Ticked by hand, so the recorder has been read and any message stored when Open returns.
        // A second Open replaces the window, and references to the previous one become invalid.
        window->TimerDeviceTimer();
        return *window;
    }
    // Reads the recorder in a window whose progress is ours.
    TLoadEcgWnd& OpenWithProgress()
    {
        window = std::make_unique<TLoadEcgWnd>(kit.Context(*study, kit.Settings, kit.Store, progress), dvx,
            oximeter.Name, std::make_unique<SilentOutput>());
        window->TimerDeviceTimer();
        return *window;
    }
    // Column 1 holds the values. The rows used here are 0 leads, 2 other studies, 3
    // initialisation, 4 start, 5 duration and 6 way of completion.
    QString Row(int row) const { return window->GridCommon->item(row, 1)->text(); }
    // The surname and the start of the study, 08:30, not the initialisation at 08:00.
    std::string StudyName() const { return "Иванов-{20260309-0830}"; }

    // A minute of three-lead ECG written where the download puts the study.
    static void WriteEcg(const std::string& path)
    {
        testsupport::SyntheticOptions options;
        // ASSERT leaves just this helper: a failed write marks the test as failed but does not
        // stop it.
        ASSERT_TRUE(testsupport::WriteSyntheticRecording(path, testsupport::MakeSyntheticEcg(options)));
    }

    testsupport::PageContextKit kit;
    TDefaults defaults;
    std::unique_ptr<TResearch> study;
    ReceiveDvx dvx;
    ReceiveProgress progress;
    testsupport::FakeOximeter oximeter;
    std::unique_ptr<TLoadEcgWnd> window;
    std::string data;
    std::string images;
    std::vector<QString> Messages;
    std::vector<QString> Dialogs;
    std::function<int(QDialog&)> Answer;
    int Reply = kMrYes;
};

// ---- Detection --------------------------------------------------------------------------------

TEST_F(LoadEcgWindow, ARecorderWithAStudyFillsTheWindowAndEnablesOk)
{
    TLoadEcgWnd& w = Open();
    // The streamed part is evaluated when the check fails, so front() is not called on the empty
    // list.
    EXPECT_TRUE(Messages.empty()) << Messages.front().toStdString();
    EXPECT_TRUE(w.ButtonOk->isEnabled());
    EXPECT_EQ(w.EditPatient->text(), QStringLiteral("Иванов Петр Ильич"));
    EXPECT_EQ(w.EditSex->currentIndex(), 0);
    EXPECT_EQ(Row(0), QStringLiteral("3 грудных отведения")) << "type 20 without a lead-set byte";
    EXPECT_EQ(Row(2), QStringLiteral("Мониторирование АД"));
    EXPECT_EQ(Row(3), QStringLiteral("09.03.2026 08:00:00"));
    EXPECT_EQ(Row(4), QStringLiteral("09.03.2026 08:30:00"));
    // 1440 minutes are shown as 24 hours and not as a day that starts again at 00:00:00.
    EXPECT_EQ(Row(5), QStringLiteral("24:00:00"));
    EXPECT_EQ(Row(6), QStringLiteral("По кнопке или через меню"));
    EXPECT_EQ(w.StatusText(),
        QStringLiteral(" Монитор: Recorder       Серийный № 123456       Напряжение питания: 5,12 В"));
    EXPECT_TRUE(w.ButtonScreening->isEnabled());
    EXPECT_TRUE(w.ButtonTechno->isEnabled());
    EXPECT_FALSE(w.ButtonAudio->isEnabled());
    // Research code 7 in the upper 16 bits and type 20 in the lower ones give 0x70014.
    EXPECT_EQ(w.PrepareData->Journal.RecorderWord, (7u << 16) | 20u);
    EXPECT_EQ(w.PrepareData->Journal.SerialNumber, "123456");
}

// Folding the patient box shrinks the form to the collapsed height and carries the boxes under it
// and the buttons up with it; unfolding brings all of it back.
TEST_F(LoadEcgWindow, FoldingThePatientBoxCarriesTheFormAndItsBoxes)
{
    TLoadEcgWnd& w = Open();
    const TCollapseHeights heights = RecorderCollapseHeights(TRecorderWindowKind::Receive);
    // Sets the opposite state first, because a click with true flips it, and then plays the
    // animation by calling the timer's handler.
    const auto foldTo = [&](bool collapsed) {
        w.Lookup->PatientCollapsed = !collapsed;
        w.Lookup->ButtonCollapseClick(true);
        // The limit of 20 ticks turns an animation that does not stop into a failure instead of an
        // endless loop.
        for (int tick = 0; tick < 20 && w.Lookup->TimerCollapse->isActive(); ++tick)
            w.Lookup->TimerCollapseTimer();
        ASSERT_FALSE(w.Lookup->TimerCollapse->isActive()) << "the fold never ends";
    };
    // With false the click lays the form out for the state already set, without animation. That
    // gives a known expanded form to measure from.
    w.Lookup->PatientCollapsed = false;
    w.Lookup->ButtonCollapseClick(false);
    ASSERT_EQ(w.height(), heights.Expanded);
    const int doctorsTop = w.BevelDoctors->y();
    const int okTop = w.ButtonOk->y();

    foldTo(true);
    EXPECT_EQ(w.height(), heights.Collapsed);
    // The whole loss of height comes out of the patient box, so what lies below moves up by
    // exactly this amount.
    const int shift = heights.Expanded - heights.Collapsed;
    EXPECT_EQ(w.BevelDoctors->y(), doctorsTop - shift);
    EXPECT_EQ(w.ButtonOk->y(), okTop - shift);
    EXPECT_EQ(w.BevelResearch->y(), w.PanelPatient->y() + w.PanelPatient->height() + 2);
    EXPECT_EQ(w.BevelPlan->y(), w.BevelParams->y() + w.BevelParams->height() + 8);
    // bottom() is the last pixel inside the rectangle, so one is added to get the edge that must
    // fit the form.
    EXPECT_LE(w.StatusBar->geometry().bottom() + 1, w.height());
    // isHidden asks for the widget's own flag; isVisible would be false here anyway, since the
    // test does not show the window.
    EXPECT_TRUE(w.EditNote->isHidden()) << "what no longer fits is hidden";

    foldTo(false);
    EXPECT_EQ(w.height(), heights.Expanded);
    EXPECT_EQ(w.BevelDoctors->y(), doctorsTop);
    EXPECT_FALSE(w.EditNote->isHidden());
}

TEST_F(LoadEcgWindow, ARecorderWithoutAStudyLeavesOkDisabled)
{
    // Both signs of a study are removed, the duration and the start time. The set-up data is still
    // there, yet Ok must stay disabled.
    dvx.Desktop.DurationMinutes = 0;
    dvx.Desktop.StudyStart = SYSTEMTIME {};
    TLoadEcgWnd& w = Open();
    EXPECT_EQ(Row(4), QStringLiteral("Неизвестно"));
    EXPECT_EQ(Row(6), QStringLiteral("Неизвестно"));
    EXPECT_FALSE(w.ButtonScreening->isEnabled());
    EXPECT_FALSE(w.ButtonTechno->isEnabled());
    EXPECT_FALSE(w.ButtonOk->isEnabled());
    EXPECT_EQ(Messages,
        std::vector<QString>({ QStringLiteral("Предупреждение 0: В памяти монитора нет результатов исследования") }));
}

TEST_F(LoadEcgWindow, WithoutPatientDataOnlyTheRecordersOwnValuesAreFilled)
{
    TdvxDesktopInfo& d = dvx.Desktop;
    // The names and the stamp remain in the block, so the empty name and InitTime 0 below show
    // that they are disregarded and not merely absent.
    d.Valid = 0;
    d.DayInterval = 20;
    d.NightInterval = 40;
    d.BpProgram = 3;
    d.HfMark = 1;
    TLoadEcgWnd& w = Open();
    const TPrepare& p = *w.PrepareData;
    EXPECT_TRUE(p.Patient.Name.empty());
    EXPECT_EQ(p.Journal.InitTime, 0);
    EXPECT_EQ(p.Journal.DayFreq, 20);
    EXPECT_EQ(p.Journal.NightFreq, 40);
    EXPECT_EQ(p.Journal.OptionValue, 3);
    EXPECT_EQ(p.Journal.SiteCode, 5);
    EXPECT_EQ(p.Journal.SerialNumber, "123456");
    EXPECT_EQ(Row(3), QStringLiteral("Не выполнялась"));
}

TEST_F(LoadEcgWindow, SleepTimesPassThroughAndEqualOrImpossibleTimesGiveTheDefaults)
{
    // Times go in as minutes since midnight and come out as fractions of a day: 1380 / 1440 =
    // 23/24.
    struct Case
    {
        int begin, end;
        double expectBegin, expectEnd;
    };
    // A local of this name hides the fixture's defaults; these are the journal settings with the
    // standard sleep times.
    const TJournalSettings defaults = CurrentJournalSettings();
    // Equal times describe no night, and 1440 lies past the last minute of a day, 1439. Both cases
    // fall back to the two default times as a pair, even though 07:00 in the last case would be
    // usable.
    for (const Case& c : { Case { 23 * 60, 7 * 60, 23.0 / 24, 7.0 / 24 },
             Case { 0, 0, defaults.BegSleep, defaults.EndSleep },
             Case { 1440, 7 * 60, defaults.BegSleep, defaults.EndSleep } }) {
        TPrepare prepare;
        TdvxDesktopInfo setup = dvx.Desktop;
        setup.NightStart = std::uint16_t(c.begin);
        setup.DayStart = std::uint16_t(c.end);
        PrepareDataFromRecorder(prepare, dvx.Device, setup);
        EXPECT_NEAR(prepare.SleepStart, c.expectBegin, 1e-9) << c.begin << "-" << c.end;
        EXPECT_NEAR(prepare.SleepEnd, c.expectEnd, 1e-9) << c.begin << "-" << c.end;
    }
}

TEST_F(LoadEcgWindow, CompletionCodesAndStartChecksGiveTheRowsTexts)
{
    TdvxDesktopInfo bpOnly = dvx.Desktop;
    bpOnly.EcgRecorded = 0;
    // The same moment as StudyStart, so the start check stays quiet while the completion codes are
    // tried.
    const TDateTime init = core::EncodeDateTime(2026, 3, 9, 8, 30, 0, 0);
    bool bad = false;
    // For blood pressure alone, codes 0 and 255 both mean a normal end. With ECG, 255 is unknown,
    // and code 10, which has no text here, is shown as its number.
    EXPECT_EQ(LoadEcgGridValues(dvx.Device, bpOnly, init, 0, bad)[6], QStringLiteral("Штатное завершение"));
    EXPECT_EQ(LoadEcgGridValues(dvx.Device, bpOnly, init, 255, bad)[6], QStringLiteral("Штатное завершение"));
    EXPECT_EQ(LoadEcgGridValues(dvx.Device, dvx.Desktop, init, 255, bad)[6], QStringLiteral("Неизвестно"));
    EXPECT_EQ(LoadEcgGridValues(dvx.Device, dvx.Desktop, init, 10, bad)[6], QStringLiteral("Код 10"));

    TdvxDesktopInfo early = dvx.Desktop;
    // 30 seconds before the initialisation is tolerated: the row shows the initialisation time and
    // the flag stays clear. At 90 seconds the row asks for a correction and the flag is set.
    early.StudyStart = SystemTime(2026, 3, 9, 8, 29, 30);
    // The flag is handed in by reference, so it is cleared to show that this call does not raise
    // it.
    bad = false;
    EXPECT_EQ(LoadEcgGridValues(dvx.Device, early, init, 0, bad)[4], QStringLiteral("09.03.2026 08:30:00"));
    EXPECT_FALSE(bad);
    early.StudyStart = SystemTime(2026, 3, 9, 8, 28, 30);
    EXPECT_EQ(LoadEcgGridValues(dvx.Device, early, init, 0, bad)[4], QStringLiteral("Требуется уточнение"));
    EXPECT_TRUE(bad);
}

TEST_F(LoadEcgWindow, ABadStartTimeWarnsAfterOkIsEnabled)
{
    // Two minutes before the initialisation at 08:00, beyond what is tolerated.
    dvx.Desktop.StudyStart = SystemTime(2026, 3, 9, 7, 58, 0);
    TLoadEcgWnd& w = Open();
    EXPECT_TRUE(w.BadStartTime);
    // A doubtful start is a warning and no refusal, since the time can still be put right before
    // the download.
    EXPECT_TRUE(w.ButtonOk->isEnabled());
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_TRUE(Messages[0].startsWith(QStringLiteral("Предупреждение 0: С монитора получено некорректное")));
}

TEST_F(LoadEcgWindow, TheLinkAndCardCasesReachTheirMessages)
{
    struct Case
    {
        std::uint8_t link;
        bool card;
        bool bit28;
        const char* start; // of the message; empty: OK enabled without one
    };
    // Link 11 is refused with or without a card. Over link 1 a card recorder is refused unless bit
    // 28 of OptionsB is set, and over link 16 the card is read directly.
    for (const Case& c : { Case { 11, false, false, "Монитор подключен через беспроводное соединение Bluetooth" },
             Case { 11, true, false, "Подключенный монитор хранит результаты" },
             Case { 1, true, false, "Подключенный монитор хранит результаты" }, Case { 1, true, true, "" },
             Case { 16, true, false, "" } }) {
        TdvxDeviceInfo device = dvx.Device;
        device.LinkKind = c.link;
        device.CardRecorder = c.card;
        device.OptionsB = c.bit28 ? std::uint64_t(1) << 28 : 0;
        const TLoadEcgVerdict v = LoadEcgOkDecision(device, dvx.Desktop);
        if (*c.start == '\0')
            EXPECT_TRUE(v.Text.isEmpty()) << int(c.link) << " " << v.Text.toStdString();
        else
            EXPECT_TRUE(v.Text.startsWith(QString::fromUtf8(c.start))) << int(c.link) << " " << v.Text.toStdString();
        // Among these cases a message and an enabled Ok exclude each other.
        EXPECT_EQ(v.EnableOk, *c.start == '\0') << int(c.link);
    }
    // A card that is absent goes through the whole window, because it also has to close the form
    // with 2.
    dvx.Desktop.CardAbsent = 1;
    Open();
    EXPECT_EQ(Messages,
        std::vector<QString>({ QStringLiteral("Ошибка 1: В подключенном мониторе отсутствует карта памяти") }));
    EXPECT_EQ(window->result(), 2);
}

TEST_F(LoadEcgWindow, AnOximeterWithSegmentsAddsSpO2)
{
    ASSERT_TRUE(oximeter.Ready());
    oximeter.State().Connected = true;
    // One held segment is enough: the recorder itself reports no SpO2 channel, so the text in the
    // row comes from the oximeter.
    oximeter.State().Info.SegmentCount = 1;
    TLoadEcgWnd& w = Open();
    EXPECT_EQ(Row(2), QStringLiteral("АД, SpO2"));
    EXPECT_NE(StudyModeFlags(&w.DeviceInfo, w.DesktopInfo) & 0x0800, 0u) << "type 20";
    TdvxDeviceInfo other = w.DeviceInfo;
    other.DeviceType = 6;
    // The same set-up and oximeter without the flag: it depends on the recorder type, 20 having it
    // and 6 not.
    EXPECT_EQ(StudyModeFlags(&other, w.DesktopInfo) & 0x0800, 0u);
    EXPECT_EQ(oximeter.State().KeepAlive, 1);

    TdvxDesktopInfo all {};
    all.OscillometricBp = all.RheogramChannel = all.RespirationChannel = all.MotionChannel = all.Spo2Channel = 1;
    // Bit 1 is what adds "Скрининг" to the row.
    all.FeatureBits = 2;
    // With six studies the rheogram is shortened to "Рео"; the list of three below has room for
    // "Реограмма".
    EXPECT_EQ(OtherStudiesRowText(w.DeviceInfo, all), QStringLiteral("АД, Скрининг, Рео, Дыхание, Движение, SpO2"));
    TdvxDesktopInfo three {};
    three.AuscultatoryBp = three.RheogramChannel = three.RespirationChannel = 1;
    EXPECT_EQ(OtherStudiesRowText(w.DeviceInfo, three), QStringLiteral("АД, Реограмма, Дыхание"));
    // Without blood pressure, rheogram and respiration change the wording once more, to
    // "Реопневмограмма".
    three.AuscultatoryBp = 0;
    EXPECT_EQ(OtherStudiesRowText(w.DeviceInfo, three), QStringLiteral("Реопневмограмма, Дыхание"));
}

TEST_F(LoadEcgWindow, APreparationFileOfAnotherRecorderOrCorruptIsIgnored)
{
    const std::string name = MakeRecorderStudyName(dvx.Device, dvx.Desktop);
    TPrepare other;
    other.Patient.SetName("Сидоров Иван");
    // The file has the right name but the serial number of another recorder, so its patient must
    // not replace the one in the set-up.
    other.Journal.SerialNumber = "777";
    ASSERT_TRUE(other.SaveToFile(name));
    Open();
    EXPECT_EQ(window->EditPatient->text(), QStringLiteral("Иванов Петр Ильич")) << "another recorder's file";

    // With the matching serial number the file wins over the recorder's block and also supplies
    // the doctor, whom the block lacks.
    other.Journal.SerialNumber = "123456";
    other.Journal.Doctor = "Врачев";
    ASSERT_TRUE(other.SaveToFile(name));
    Open();
    EXPECT_EQ(window->EditPatient->text(), QStringLiteral("Сидоров Иван"));
    EXPECT_EQ(window->EditDoctor->currentText(), QStringLiteral("Врачев"));

    const std::string path = PreparationFilePath(name);
    // Cuts the file to its first 40 bytes. The window falls back to the recorder's own data and
    // still allows the receive.
    fs::resize_file(path, 40);
    Open();
    EXPECT_EQ(window->EditPatient->text(), QStringLiteral("Иванов Петр Ильич")) << "a file cut short";
    EXPECT_TRUE(window->ButtonOk->isEnabled());
}

// ---- Download ---------------------------------------------------------------------------------

TEST_F(LoadEcgWindow, AReceivedStudyIsImportedSavedAndItsDownloadRemoved)
{
    dvx.Desktop.FeatureBits = 1;
    // These settings have to arrive in the study's Thresholds: FeatureBits in [0], EventInterval
    // in [2] and TachyThreshold in [3].
    dvx.Desktop.TachyThreshold = 150;
    dvx.Desktop.EventInterval = 10;
    // Pairs of kind and position. Kinds 1 and 101 become patient labels at 2500 and 7500; 2 and 50
    // are dropped.
    dvx.Events[0] = { 1, 2500 };
    dvx.Events[1] = { 2, 5000 };
    dvx.Events[2] = { 50, 6000 };
    dvx.Events[3] = { 101, 7500 };
    dvx.Download = [](const std::string& path, TdvxProgressCallback progress) {
        // The first argument names the part being loaded: 2 is ECG and 1 blood pressure. It
        // selects the caption of the step.
        progress(2, 50);
        WriteEcg(path + ".ecg");
        std::ofstream(path + ".pak") << "raw";
        progress(2, 100);
    };
    // Begins like the study's name but belongs to another one, so the clean-up must compare whole
    // names and not prefixes.
    std::ofstream(images + StudyName() + "x.ecg") << "another study";
    TLoadEcgWnd& w = OpenWithProgress();
    // Typed in after the recorder was read, so finding it in the journal proves that Ok takes the
    // fields as they stand.
    w.EditDoctor->setEditText(QStringLiteral("Петров"));
    w.ButtonOkClick();

    EXPECT_EQ(w.result(), 1);
    EXPECT_TRUE(w.StudySaved);
    EXPECT_TRUE(Messages.empty()) << Messages.front().toStdString();
    EXPECT_EQ(study->LastError, 0);
    EXPECT_EQ(study->Patient->Name, "Иванов Петр Ильич");
    EXPECT_EQ(study->Journal->Doctor, "Петров");
    EXPECT_EQ(study->StartTime, core::EncodeDateTime(2026, 3, 9, 8, 30, 0, 0));
    // The study is saved in the data folder, while the raw download went to the image folder and
    // is removed from there.
    EXPECT_TRUE(fs::exists(data + StudyName() + ".rsh"));
    ASSERT_EQ(study->Journal->Labels.size(), 2u) << "kinds 2..99 add none";
    EXPECT_EQ(study->Journal->Labels[0], (TPatientLabel { "", 2500 }));
    EXPECT_EQ(study->Journal->Labels[1].Position, 7500);
    EXPECT_EQ(study->Thresholds[0], 0x01);
    EXPECT_EQ(study->Thresholds[2], 10);
    EXPECT_EQ(study->Thresholds[3], 150);
    EXPECT_EQ(progress.Steps, std::vector<std::string>({ "Загрузка ЭКГ 80", "Сохранение файлов исследования 10" }));
    EXPECT_FALSE(fs::exists(images + StudyName() + ".ecg"));
    EXPECT_FALSE(fs::exists(images + StudyName() + ".pak"));
    EXPECT_TRUE(fs::exists(images + StudyName() + "x.ecg")) << "a name that only begins like the study's";
}

TEST_F(LoadEcgWindow, ABpOnlyRecorderImportsTheAdThenTheBpmWithTheBpStepAtNinetyFive)
{
    dvx.Desktop.EcgRecorded = 0;
    std::vector<std::string> seen;
    dvx.Download = [&](const std::string& path, TdvxProgressCallback progress) {
        progress(1, 100);
        // No valid dump, so the import fails and nothing is saved. The result is 1 all the same,
        // because the download itself went through.
        std::ofstream(path + ".bpm") << "not a dump";
        seen.push_back(path);
    };
    TLoadEcgWnd& w = OpenWithProgress();
    w.ButtonOkClick();
    // Without ECG the blood pressure step takes 95 of the progress; the ECG step above took 80.
    EXPECT_EQ(progress.Steps.front(), "Загрузка АД 95");
    EXPECT_EQ(w.result(), 1) << "an import was attempted";
    EXPECT_FALSE(w.StudySaved);
    EXPECT_NE(study->LastError, -3) << "the .bpm was reached";
    ASSERT_EQ(seen.size(), 1u);
    // The download gets the image folder and the study name without an extension.
    EXPECT_EQ(seen[0], images + StudyName());
}

TEST_F(LoadEcgWindow, AnEcgThatCannotBeReceivedIsDeletedBeforeTheImport)
{
    // The recorder still delivers an .ecg file in this case; the window has to remove it so that
    // the import does not pick it up.
    dvx.Desktop.EcgNotReceivable = 1;
    dvx.Download = [](const std::string& path, TdvxProgressCallback) { WriteEcg(path + ".ecg"); };
    TLoadEcgWnd& w = OpenWithProgress();
    w.ButtonOkClick();
    EXPECT_EQ(w.result(), 1);
    EXPECT_FALSE(w.StudySaved) << "nothing but the deleted ECG was downloaded";
    EXPECT_FALSE(study->Loaded);
}

TEST_F(LoadEcgWindow, SwapsRefusalsAndCancelsCloseWithTwo)
{
    // A swapped recorder.
    TLoadEcgWnd& w = OpenWithProgress();
    // Set after the window has read 123456, so the check made on Ok meets 999.
    dvx.SwapAfterReading = true;
    w.ButtonOkClick();
    EXPECT_EQ(w.result(), 2);
    EXPECT_EQ(Messages.back(), QStringLiteral("Ошибка 1: Зафиксирована замена монитора. Операция будет отменена"));

    // An unplugged recorder skips the check; an existing study refused.
    dvx.SwapAfterReading = false;
    std::ofstream(data + StudyName() + ".rsh") << "saved before";
    OpenWithProgress();
    // The read on Ok now fails with -1. That is not taken for a swap, so the receive goes on to
    // the overwrite question, which is answered "No".
    dvx.Unplugged = true;
    Reply = kMrNo;
    window->ButtonOkClick();
    EXPECT_EQ(window->result(), 2);
    EXPECT_TRUE(Messages.back().contains(QStringLiteral("уже существует")));
    EXPECT_FALSE(std::count(dvx.Calls.begin(), dvx.Calls.end(), "DvxLoadData"));

    // A cancelled download: nothing imported, the files gone.
    fs::remove(data + StudyName() + ".rsh");
    dvx.Unplugged = false;
    dvx.Download = [](const std::string& path, TdvxProgressCallback progress) {
        WriteEcg(path + ".ecg");
        std::ofstream(path + ".~ecg") << "backup";
        progress(2, 10);
    };
    // The cancel takes effect after the first progress value, when both files have already been
    // written.
    progress.CancelAt = true;
    // With backups switched off the .~ecg file has to go as well, so the folder ends up empty.
    kit.Settings.BackupCopy = false;
    OpenWithProgress();
    window->ButtonOkClick();
    EXPECT_EQ(window->result(), 2);
    EXPECT_FALSE(study->Loaded);
    EXPECT_TRUE(fs::is_empty(images));
}

// A study that another running program has open is not received over: the recorder keeps its
// recording, nothing is downloaded or written, and the user hears why before any question.
TEST_F(LoadEcgWindow, AStudyAnotherProgramHoldsIsNotReceivedOver)
{
    // This file would normally bring up the overwrite question. The single message expected below
    // shows that the reservation is tried before it.
    std::ofstream(data + StudyName() + ".rsh") << "saved before";
    std::vector<std::string> reserved;
    bool held = true;
    std::string refusal;
    dvx.Download = [](const std::string& path, TdvxProgressCallback) { WriteEcg(path + ".ecg"); };
    TLoadEcgWnd& w = OpenWithProgress();
    // Returns whether the study could be reserved. An empty reason on refusal means that another
    // program has it open; otherwise the reason is shown to the user as given.
    w.ReserveStudy = [&](const std::string& file, std::string& why) {
        reserved.push_back(file);
        why = refusal;
        return !held;
    };
    w.ButtonOkClick();
    EXPECT_EQ(w.result(), 2);
    // Asked once, with the full path of the .rsh file.
    EXPECT_EQ(reserved, std::vector<std::string> { data + StudyName() + ".rsh" });
    EXPECT_EQ(Messages,
        std::vector<QString>({ QStringLiteral("Ошибка 1: Исследование ") + QString::fromStdString(StudyName())
            + QStringLiteral(" открыто в другой копии программы. Закройте его там и повторите прием данных.") }));
    EXPECT_FALSE(std::count(dvx.Calls.begin(), dvx.Calls.end(), "DvxLoadData"));
    EXPECT_FALSE(study->Loaded);
    const std::vector<uint8_t> kept = readFile(data + StudyName() + ".rsh");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "saved before");

    // A lock refused for another reason (a planted link, no access) is told as it is: no other
    // program is to be closed.
    refusal = "нет доступа к файлу блокировки .lock";
    Messages.clear();
    // Replaces the window, so w is no longer valid and the test goes on with window. Setting the
    // hook after the first tick is early enough, as the reservation is made on Ok.
    OpenWithProgress().ReserveStudy = [&](const std::string&, std::string& why) {
        why = refusal;
        return false;
    };
    window->ButtonOkClick();
    EXPECT_EQ(window->result(), 2);
    EXPECT_EQ(Messages,
        std::vector<QString>({ QStringLiteral("Ошибка 1: Исследование ") + QString::fromStdString(StudyName())
            + QStringLiteral(" не может быть принято: нет доступа к файлу блокировки .lock. Данные остаются в "
                             "регистраторе; устраните причину и повторите прием данных.") }));
    EXPECT_FALSE(std::count(dvx.Calls.begin(), dvx.Calls.end(), "DvxLoadData"));

    // Free, the study is reserved first and the overwrite question follows.
    held = false;
    Messages.clear();
    Reply = kMrNo;
    OpenWithProgress().ReserveStudy = [&](const std::string&, std::string&) { return !held; };
    window->ButtonOkClick();
    EXPECT_EQ(window->result(), 2);
    // One message, the overwrite question: a reservation that succeeds is silent, and "No" then
    // ends the receive with 2.
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_TRUE(Messages[0].contains(QStringLiteral("уже существует")));
}

TEST_F(LoadEcgWindow, EveryProgressCallAsksAgainWhileTheErrorStays)
{
    int answers = 0;
    dvx.Download = [&](const std::string&, TdvxProgressCallback progress) {
        // Stays set for all three progress calls, so each of them has to ask again; an earlier
        // "Yes" is not remembered.
        dvx.LastError = -2;
        EXPECT_TRUE(progress(2, 10));
        EXPECT_TRUE(progress(2, 20));
        Reply = kMrNo;
        // "No" makes the callback return false, the sign to stop. The first argument is now 1, so
        // the question speaks of blood pressure.
        EXPECT_FALSE(progress(1, 30));
        // Counted inside the download, so messages that follow it are left out.
        answers = int(Messages.size());
    };
    TLoadEcgWnd& w = OpenWithProgress();
    w.ButtonOkClick();
    EXPECT_EQ(answers, 3);
    EXPECT_EQ(Messages[0], QStringLiteral("Ошибка 3: Ошибка связи при загрузке результатов ЭКГ. Продолжить?"));
    EXPECT_EQ(Messages[2], QStringLiteral("Ошибка 3: Ошибка связи при загрузке результатов АД. Продолжить?"));
}

TEST_F(LoadEcgWindow, ImportFailuresSelectTheirMessages)
{
    // The first argument is the result of the import and the second the recorder library's last
    // error. For -4 the text is checked together with error -2, a broken link.
    EXPECT_EQ(ReceiveResultMessage(-7, 0), QStringLiteral("Исследование не содержит ни одного измерения АД"));
    EXPECT_EQ(ReceiveResultMessage(-4, -2), QStringLiteral("Сбой связи при обмене с монитором"));
    EXPECT_EQ(ReceiveResultMessage(-2, 0), QStringLiteral("Ошибка записи файлов исследования"));
    EXPECT_EQ(ReceiveResultMessage(-1, 0), QStringLiteral("Недостаточно памяти для загрузки исследования"));
    // These codes give no text even with a link error in the second argument.
    for (int code : { 0, -6, -11, -99 })
        EXPECT_TRUE(ReceiveResultMessage(code, -2).isEmpty()) << code;
}

TEST_F(LoadEcgWindow, AStartBeforeTheInitialisationStartsTheStudyThere)
{
    // 30 seconds before the initialisation at 08:00, which is tolerated, so the saved study starts
    // at 08:00:00 and not at 07:59:30.
    dvx.Desktop.StudyStart = SystemTime(2026, 3, 9, 7, 59, 30);
    dvx.Download = [](const std::string& path, TdvxProgressCallback) { WriteEcg(path + ".ecg"); };
    TLoadEcgWnd& w = OpenWithProgress();
    ASSERT_FALSE(w.BadStartTime);
    w.ButtonOkClick();
    EXPECT_TRUE(w.StudySaved);
    EXPECT_EQ(study->StartTime, core::EncodeDateTime(2026, 3, 9, 8, 0, 0, 0));
}

TEST_F(LoadEcgWindow, TheStartTimeQuestionOpensTheTuneWindowAndItsCancelKeepsTheWindowOpen)
{
    dvx.Desktop.StartTimeUnknown = 1;
    TLoadEcgWnd& w = OpenWithProgress();
    // 2 cancels the window for the date; a dialog of another type would be answered 0.
    Answer = [](QDialog& dialog) { return dynamic_cast<TTuneDateWnd*>(&dialog) != nullptr ? 2 : 0; };
    w.ButtonOkClick();
    EXPECT_EQ(Dialogs, std::vector<QString>({ QStringLiteral("Уточните дату и время начала исследования") }));
    EXPECT_FALSE(std::count(dvx.Calls.begin(), dvx.Calls.end(), "DvxLoadData"));
    // Result 0: the form stays open, unlike a cancelled download, which closes it with 2.
    EXPECT_EQ(w.result(), 0);
}

TEST_F(LoadEcgWindow, TheScreeningWindowGetsTheSetupsRateAndTheRecordersAdcBits)
{
    dvx.Desktop.EcgRate = 500;
    dvx.Device.AdcBits = 16;
    TLoadEcgWnd& w = Open();
    int rate = 0, bits = 0;
    Answer = [&](QDialog& dialog) {
        // Read while the dialog is being answered, since its pointer should not be used after the
        // click returns.
        if (auto* screening = dynamic_cast<TScreeningWnd*>(&dialog)) {
            rate = screening->SampleRate;
            bits = screening->AdcBits;
        }
        return 2;
    };
    w.ButtonScreeningClick();
    EXPECT_EQ(rate, 500);
    EXPECT_EQ(bits, 16);
}

TEST_F(LoadEcgWindow, ACardsVoiceNoteLoadsWithoutProgressAndPlays)
{
    // Link 16 is a card. Its note is loaded without a progress window and without a callback, so
    // the log entry has no "progress" suffix.
    dvx.Device.LinkKind = 16;
    dvx.Desktop.VoiceNote = 1;
    std::string note;
    dvx.AudioNote = [&](const std::string& path, TdvxProgressCallback) {
        note = path;
        WriteWav(path);
    };
    TLoadEcgWnd& w = OpenWithProgress();
    EXPECT_TRUE(w.ButtonAudio->isEnabled());
    w.ButtonAudioClick();
    EXPECT_FALSE(progress.Opened);
    EXPECT_EQ(dvx.Calls.back(), "DvxLoadAudioNote");
    EXPECT_EQ(fs::path(note).extension(), ".wav");
    // rfind with position 0 tests for a prefix.
    EXPECT_EQ(note.rfind(GetTempFolder(), 0), 0u) << "the program's private temporary folder";
    EXPECT_TRUE(w.VoicePlayer.Playing());
    w.StopVoiceNote();
    EXPECT_FALSE(fs::exists(note)) << "the note goes with its playback";
}

TEST_F(LoadEcgWindow, TheCleanUpNeverTouchesTheDataFolder)
{
    // An image path that names the data folder counts as none.
    const std::string temp = m_dir.string() + "/temp/";
    // Downloads are cleaned up by deleting files, so the folder must not be the one with the saved
    // studies; the temporary folder is used instead.
    EXPECT_EQ(LoadEcgDownloadFolder(data, data, temp), temp);
    // The same folder spelled through "..": the paths have to be compared by where they lead and
    // not as text.
    EXPECT_EQ(LoadEcgDownloadFolder(m_dir.string() + "/data/../data", data, temp), temp);
    EXPECT_EQ(LoadEcgDownloadFolder("", data, temp), temp);
    EXPECT_EQ(LoadEcgDownloadFolder(images, data, temp), images);

    // Literal names: a surname holding pattern characters deletes only its own files.
    const std::string name = "Ив*н?в-{20260309-0830}";
    // Read as a pattern, "Ив*н?в" would also match "Иванов". The other names differ from the
    // study's by a digit or have no extension.
    for (const char* file : { "Ив*н?в-{20260309-0830}.ecg", "Ив*н?в-{20260309-0830}.~ecg",
             "Иванов-{20260309-0830}.ecg", "Ив*н?в-{20260309-0830}1.ecg", "Ив*н?в-{20260309-0830}" })
        std::ofstream(images + file) << "x";
    // With these arguments the .ecg file alone goes and the backup .~ecg is kept.
    CleanDownloadFolder(images, name, false, true);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(images))
        left.push_back(entry.path().filename().string());
    // The directory listing has no fixed order, so the names are sorted before they are compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left,
        std::vector<std::string>({ "Ив*н?в-{20260309-0830}", "Ив*н?в-{20260309-0830}.~ecg", "Ив*н?в-{20260309-0830}1.ecg",
            "Иванов-{20260309-0830}.ecg" }));
}

// ---- Oximeter ---------------------------------------------------------------------------------

class OxiLoad : public LoadEcgWindow
{
protected:
    void SetUp() override
    {
        LoadEcgWindow::SetUp();
        ASSERT_TRUE(oximeter.Ready());
        // Set before a test opens its window, which looks for the oximeter when it reads the
        // recorder.
        oximeter.State().Connected = true;
    }
    void Segments(std::initializer_list<SYSTEMTIME> starts)
    {
        int i = 0;
        for (const SYSTEMTIME& start : starts) {
            oximeter.State().Segments[i].Start = start;
            oximeter.State().Segments[i].LengthSeconds = 3600;
            ++i;
        }
        oximeter.State().SegmentsHeld = i;
        oximeter.State().Info.SegmentCount = i;
    }
    std::string File() const { return images + "oxi.oxi"; }
};

TEST_F(OxiLoad, ASegmentInsideTheStudyLoadsWithoutThePicker)
{
    // 11:30 to 12:30 lies within the study, which runs from 08:30 to 08:30 the next day, so there
    // is nothing to ask.
    Segments({ SystemTime(2026, 3, 9, 11, 30) });
    TLoadEcgWnd& w = Open();
    // Drops the calls made while the window opened, so the log holds just those of the load.
    oximeter.ClearCalls();
    w.LoadOximeterData(File());
    EXPECT_TRUE(Dialogs.empty());
    EXPECT_NE(oximeter.Calls().find("OxiLoadData"), std::string::npos);
}

TEST_F(OxiLoad, ASegmentAfterTheEndOpensThePickerWithThatRowUnticked)
{
    // The study ends on 10 March at 08:30:00; the second segment starts one second later and is
    // left unticked.
    Segments({ SystemTime(2026, 3, 9, 9, 0), SystemTime(2026, 3, 10, 8, 30, 1) });
    TLoadEcgWnd& w = Open();
    std::vector<bool> ticks;
    // Starts as true, so the check below also fails if the picker was not opened.
    bool warning = true;
    Answer = [&](QDialog& dialog) {
        auto& picker = dynamic_cast<TOxiPickerWnd&>(dialog);
        // The dialog is not really shown here, so the handler that fills the list is called by
        // hand.
        picker.FormShow();
        ticks = { picker.IsSegmentChecked(0), picker.IsSegmentChecked(1) };
        warning = picker.WarningShown();
        return 1;
    };
    oximeter.ClearCalls();
    w.LoadOximeterData(File());
    EXPECT_EQ(ticks, std::vector<bool>({ true, false }));
    EXPECT_FALSE(warning);
    // One OxiLoadSegment for the one ticked row; the keep-alive is switched on and off again
    // before the load.
    EXPECT_EQ(oximeter.Calls(), "OxiGetInfo OxiGetSegments OxiKeepAlive(1) OxiKeepAlive(0) OxiLoadSegment ");
    EXPECT_FALSE(fs::exists(File())) << "not patched: the time was not edited";
}

TEST_F(OxiLoad, NoSegmentInsideGivesTheWarningAndTheFirstTickedRowInRowOrder)
{
    // All three lie days before the study, so the picker ticks none and Ok waits for a choice.
    Segments({ SystemTime(2026, 3, 1, 9, 0), SystemTime(2026, 3, 2, 9, 0), SystemTime(2026, 3, 3, 9, 0) });
    TLoadEcgWnd& w = Open();
    bool checked = false;
    Answer = [&](QDialog& dialog) {
        auto& picker = dynamic_cast<TOxiPickerWnd&>(dialog);
        picker.FormShow();
        EXPECT_TRUE(picker.WarningShown());
        EXPECT_FALSE(picker.ButtonOk->isEnabled());
        EXPECT_FALSE(picker.EditSegTime->isEnabled());
        // With no row ticked the field shows the start of the study.
        EXPECT_EQ(picker.EditSegTime->GetTime(), core::EncodeDateTime(2026, 3, 9, 8, 30, 0, 0));
        // Row 2 is ticked before row 1, yet the time shown is that of row 1, 2 March: the order of
        // the rows counts and not that of the clicks.
        picker.ListView->topLevelItem(2)->setCheckState(0, Qt::Checked);
        picker.ListView->topLevelItem(1)->setCheckState(0, Qt::Checked);
        EXPECT_TRUE(picker.ButtonOk->isEnabled());
        EXPECT_EQ(picker.EditSegTime->GetTime(), core::EncodeDateTime(2026, 3, 2, 9, 0, 0, 0));
        // The time edited, then another row ticked: the edit is taken back.
        picker.SegmentTimeEdited = true;
        picker.ListView->topLevelItem(0)->setCheckState(0, Qt::Checked);
        EXPECT_FALSE(picker.SegmentTimeEdited);
        checked = true;
        return 1;
    };
    w.LoadOximeterData(File());
    // Proves that the picker was opened and the checks inside the lambda ran.
    EXPECT_TRUE(checked);
    EXPECT_FALSE(fs::exists(File()));

    // Edited and kept: the six numbers at 1056.
    Answer = [](QDialog& dialog) {
        auto& picker = dynamic_cast<TOxiPickerWnd&>(dialog);
        picker.FormShow();
        // Ticked before the time is set, because ticking a row takes an edited time back.
        picker.ListView->topLevelItem(0)->setCheckState(0, Qt::Checked);
        picker.EditSegTime->SetTime(core::EncodeDateTime(2026, 3, 9, 8, 31, 5, 0));
        // Stands for the user's own edit; this flag is what makes the load write the time into the
        // file.
        picker.SegmentTimeEdited = true;
        return 1;
    };
    w.LoadOximeterData(File());
    std::ifstream in(File(), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The six 4-byte numbers fill bytes 1056 to 1079, and the file ends four bytes after them.
    ASSERT_EQ(bytes.size(), 1084u);
    const int expected[6] = { 2026, 3, 9, 8, 31, 5 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(core::GetI32(bytes, 1056 + std::size_t(i) * 4), expected[i]) << i;
}

TEST_F(OxiLoad, ACancelledPickerLoadsNothingAndSaysNothing)
{
    Segments({ SystemTime(2026, 3, 1, 9, 0) });
    // No error is pending, so a message here could only come from the cancel itself.
    oximeter.State().LastError = 0;
    TLoadEcgWnd& w = Open();
    Answer = [](QDialog&) { return 2; };
    oximeter.ClearCalls();
    w.LoadOximeterData(File());
    // The shortened name covers both OxiLoadData and OxiLoadSegment.
    EXPECT_EQ(oximeter.Calls().find("OxiLoad"), std::string::npos);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(OxiLoad, ThePatchKeepsTheRestOfTheHeaderAndTheErrorsHaveTheirTexts)
{
    {
        // The inner block closes the stream, so the 2000 bytes are on disk before the patch opens
        // the file.
        std::ofstream out(File(), std::ios::binary);
        out << std::string(2000, 'a');
    }
    ASSERT_TRUE(PatchOximeterStart(File(), SystemTime(2025, 12, 31, 23, 59, 58)));
    std::ifstream in(File(), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 2000u);
    // Bytes 1055 and 1080 are the neighbours of the patched range. Both must keep their filler,
    // and the size must stay 2000.
    EXPECT_EQ(bytes[1055], 'a');
    EXPECT_EQ(core::GetI32(bytes, 1056), 2025);
    // The seconds are the sixth number: 1056 + 5 * 4 = 1076.
    EXPECT_EQ(core::GetI32(bytes, 1076), 58);
    EXPECT_EQ(bytes[1080], 'a');
    EXPECT_FALSE(PatchOximeterStart(m_dir.string() + "/none/x.oxi", SystemTime(2025, 1, 1)));
    // A link is not written through: the file it leads to stays as it was.
    const std::string link = m_dir.string() + "/link.oxi";
    std::filesystem::create_symlink(File(), link);
    // The file behind the link is read again below and must still hold the 2025 stamp.
    EXPECT_FALSE(PatchOximeterStart(link, SystemTime(2020, 1, 1)));
    std::ifstream again(File(), std::ios::binary);
    const std::vector<std::uint8_t> after((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, bytes);

    EXPECT_EQ(OxiLoadErrorText(2), QStringLiteral("Ошибка связи с пульсоксиметром"));
    EXPECT_EQ(OxiLoadErrorText(3), QStringLiteral("Ошибка записи файла пульсоксиметрии"));
    // A code without a text gives an empty string instead of a general message.
    EXPECT_TRUE(OxiLoadErrorText(5).isEmpty());
    EXPECT_EQ(OxiLoadStepCaption(0), QStringLiteral("Загрузка SpO2"));
    // The index counts from zero, so 2 is shown as segment 3; index 0 gets the caption without a
    // number.
    EXPECT_EQ(OxiLoadStepCaption(2), QStringLiteral("Загрузка SpO2, сегмент 3"));
}

} // namespace
