// The clear-memory window over a fake recorder library and the pulse-oximeter stand-in.
#include "recorder/clearmonwnd.h"

#include <cstring>

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>

#include <gtest/gtest.h>

#include "core/codepage.h"
#include "recorderwindowtest.h"

namespace {

// The progress window as the erase drives it: what was opened, each step and value, the end.
class ClearProgress : public testsupport::QuietProgress
{
public:
    // One list for all calls, so their order is checked too. A bare number is a progress value,
    // the other entries start with the call's name.
    std::vector<std::string> Events;
    // True from the first step until the finish. Opening alone does not make the window count as
    // visible.
    bool Up = false;

    bool Visible() override { return Up; }
    void Open(const std::string& caption, std::uint8_t mode, std::int8_t animation) override
    {
        Events.push_back("open " + caption + " " + std::to_string(mode) + " " + std::to_string(animation));
    }
    void BeginStep(const std::string& text, std::int32_t share, std::int32_t divisor) override
    {
        Up = true;
        Events.push_back("step " + text + " " + std::to_string(share) + " " + std::to_string(divisor));
    }
    void SetStepProgress(std::int32_t value) override { Events.push_back(std::to_string(value)); }
    void Finish() override
    {
        Up = false;
        Events.push_back("finish");
    }
};

// Fills a fixed-size record field as the recorder's text is encoded, one byte to a letter: the 12
// UTF-8 bytes of "Иванов" become 6. The rest of the field is zero. Text that is too long is cut,
// and text that fills the field leaves no terminating zero.
void PutCp1251(char* field, std::size_t size, const char* utf8)
{
    const std::string bytes = core::FromUtf8(utf8, core::CodePage::Cp1251);
    std::memset(field, 0, size);
    std::memcpy(field, bytes.data(), std::min(bytes.size(), size));
}

class ClearMonWindow : public recordertest::RecorderWindowTest
{
protected:
    // Builds a new window over the fixture's shared devices. The tests then show it and call
    // TimerTimer() themselves, so one search runs at a known moment without waiting for the timer.
    std::unique_ptr<TClearMonWnd> Make() { return std::make_unique<TClearMonWnd>(Context(), dvx, oximeter.Name); }
    TPageContext Context() { return kit.Context(study, kit.Settings, kit.Store, progress); }
    // Column 1 holds the values. The rows are the surname, the kinds of study, the date and the
    // duration.
    static QString Value(const TClearMonWnd& wnd, int row) { return wnd.InfoGrid->item(row, 1)->text(); }

    ClearProgress progress;
};

TEST_F(ClearMonWindow, ARecorderWithAStudyIsShownAndErasedWithItsProgress)
{
    dvx.Online = true;
    dvx.MemoryFull = true;
    dvx.Desktop.Valid = 1;
    PutCp1251(dvx.Desktop.Surname, sizeof dvx.Desktop.Surname, "Иванов");
    dvx.Desktop.EcgRecorded = 1;
    dvx.Desktop.ChannelCount = 3;
    // The third field of SYSTEMTIME is the day of the week, left at 0 here. The 5 after it is the
    // day, which gives 05.03.2024.
    dvx.Desktop.StudyStart = SYSTEMTIME { 2024, 3, 0, 5, 9, 7, 30, 0 };
    // 1445 minutes, shown as 24:05:00: the hours run past a day instead of wrapping.
    dvx.Desktop.DurationMinutes = 24 * 60 + 5;
    auto wnd = Make();
    wnd->show();
    // Until a search has found a device there is nothing to erase, so "Ok" waits for the tick
    // below.
    EXPECT_FALSE(wnd->ButtonOk->isEnabled());
    EXPECT_EQ(wnd->height(), 212);
    EXPECT_TRUE(wnd->StatusBar->isVisible());
    wnd->TimerTimer();
    EXPECT_FALSE(wnd->Timer->isActive());
    EXPECT_EQ(wnd->InfoLabel->text(), QStringLiteral("В памяти монитора содержатся результаты исследования"));
    EXPECT_EQ(Value(*wnd, 0), QStringLiteral("Иванов"));
    EXPECT_EQ(Value(*wnd, 1), QStringLiteral("ЭКГ"));
    EXPECT_EQ(Value(*wnd, 2), QStringLiteral("05.03.2024 09:07:30"));
    EXPECT_EQ(Value(*wnd, 3), QStringLiteral("24:05:00"));
    EXPECT_EQ(wnd->StatusBar->currentMessage(), QStringLiteral(" Монитор: Recorder       Серийный № 123456"));
    EXPECT_TRUE(wnd->ButtonOk->isEnabled());

    // The values the fake library reports during the erase. They come back in the event list
    // between the step and the finish.
    dvx.ClearSteps = { 0, 40, 100 };
    wnd->ButtonOk->click();
    // The window closes with 1 after a successful erase, and with 2 when it is cancelled or the
    // erase fails.
    EXPECT_EQ(wnd->result(), 1);
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(progress.Events,
        std::vector<std::string>(
            { "open Очистка памяти 0 4", "step Очистка памяти монитора 100 1", "0", "40", "100", "finish" }));
    // The whole sequence is fixed, so an added or moved library call fails here. The second
    // DvxDeviceInfo comes with "Ok", which compares the serial number with the one read at the
    // search.
    EXPECT_EQ(dvx.Calls(),
        std::vector<std::string>({ "DvxDeviceInfo", "DvxGetDesktop", "DvxMemoryFull", "DvxFreezeDevice",
            "DvxDeviceInfo", "DvxClearInfo", "DvxClearMemory", "DvxFreezeDevice", "DvxCloseDevice" }));
}

TEST_F(ClearMonWindow, WhatTheRecorderHoldsDecidesTheTextsAndWhetherOkIsOffered)
{
    struct Case
    {
        const char* Name;
        // In these cases 16 goes with the texts about a memory card and 1 with those about the
        // recorder's own memory.
        std::uint8_t Link;
        bool Full;
        int FullError; // DvxMemoryFull fails: the set-up's duration decides
        std::uint16_t Duration;
        std::uint8_t Valid;
        std::uint8_t CardAbsent;
        const char* Info;
        const char* Question;
        bool Ok;
        // The text of the duration row: 60 minutes give 1:00:00 and 90 give 1:30:00. A dash stands
        // where no duration is shown, even for the 60 minutes of the recorder without its card.
        const char* Duration3;
    };
    // In the last two cases the full flag contradicts the duration on purpose. With the query
    // failing, 90 minutes count as a study although the flag is false, and 0 minutes as empty
    // memory although it is true.
    const Case cases[] = {
        { "empty memory", 1, false, 0, 0, 0, 0, "В памяти монитора нет результатов исследования",
            "Очистить память монитора?", true, "—" },
        { "set up for a study", 1, false, 0, 0, 1, 0, "Монитор проинициализирован для нового исследования",
            "Очистить память монитора?", true, "—" },
        { "card without its card", 16, true, 0, 60, 1, 1, "В подключенном мониторе отсутствует карта памяти",
            "Очистить карту памяти?", false, "—" },
        { "card with a study", 16, true, 0, 60, 0, 0, "На карте памяти содержатся результаты исследования",
            "Очистить карту памяти?", true, "1:00:00" },
        { "query fails, duration set", 1, false, -2, 90, 0, 0, "В памяти монитора содержатся результаты исследования",
            "Очистить память монитора?", true, "1:30:00" },
        { "query fails, no duration", 1, true, -2, 0, 0, 0, "В памяти монитора нет результатов исследования",
            "Очистить память монитора?", true, "—" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        dvx.Online = true;
        dvx.Device.LinkKind = c.Link;
        dvx.MemoryFull = c.Full;
        dvx.MemoryFullError = c.FullError;
        // The fake is shared by all cases, so the record is cleared before the fields of this case
        // are set.
        dvx.Desktop = {};
        dvx.Desktop.DurationMinutes = c.Duration;
        dvx.Desktop.Valid = c.Valid;
        dvx.Desktop.CardAbsent = c.CardAbsent;
        dvx.Desktop.NameStamp = SYSTEMTIME { 2024, 1, 0, 2, 3, 4, 5, 0 };
        auto wnd = Make();
        wnd->show();
        // Taken before the tick, while the warning icon is still up, to compare with the icon
        // afterwards. The comparison goes through images because pixmaps have no equality
        // operator.
        const QPixmap warning = wnd->IcoImage->pixmap();
        wnd->TimerTimer();
        EXPECT_EQ(wnd->InfoLabel->text(), QString::fromUtf8(c.Info));
        EXPECT_EQ(wnd->QstLabel->text(), QString::fromUtf8(c.Question));
        EXPECT_EQ(wnd->ButtonOk->isEnabled(), c.Ok);
        EXPECT_EQ(Value(*wnd, 3), QString::fromUtf8(c.Duration3));
        // The error icon in place of the warning only for the missing card.
        EXPECT_EQ(wnd->IcoImage->pixmap().toImage() == warning.toImage(), c.CardAbsent == 0);
        // True for the case "set up for a study" alone: the recorder without its card is valid
        // too, but its memory counts as full. The date row then changes its label and shows
        // NameStamp instead of the study's start.
        if (c.Valid != 0 && !c.Full) {
            EXPECT_EQ(wnd->InfoGrid->item(2, 0)->text(), QStringLiteral("Дата инициализации"));
            EXPECT_EQ(Value(*wnd, 2), QStringLiteral("02.01.2024 03:04:05"));
            // Set up without a surname.
            EXPECT_EQ(Value(*wnd, 0), QStringLiteral("Неизвестно"));
        }
        wnd->reject();
        EXPECT_EQ(wnd->result(), 2);
    }
    // An ECG that cannot be received over this link is not offered as the study's.
    dvx.Device.LinkKind = 1;
    dvx.MemoryFull = true;
    dvx.MemoryFullError = 0;
    dvx.Desktop = {};
    // The ECG is marked as recorded, so its absence from the row below can come only from
    // EcgNotReceivable.
    dvx.Desktop.EcgRecorded = 1;
    dvx.Desktop.OscillometricBp = 1;
    dvx.Desktop.EcgNotReceivable = 1;
    // The duration row then asks for clarification instead of showing a time.
    dvx.Desktop.DurationUncertain = 1;
    auto wnd = Make();
    wnd->show();
    wnd->TimerTimer();
    EXPECT_EQ(Value(*wnd, 1).contains(QStringLiteral("ЭКГ")), false) << Value(*wnd, 1).toStdString();
    EXPECT_EQ(Value(*wnd, 3), QStringLiteral("Требуется уточнение"));
}

// Also covers a low battery answered with yes: the warning appears, but the erase goes on and the
// window closes with 1.
TEST_F(ClearMonWindow, FailuresOfOkCloseWithTwoAfterTheirMessage)
{
    struct Case
    {
        const char* Name;
        // The serial number the recorder gives once "Ok" is pressed. Anything but 123456 means
        // another recorder has been connected since the search.
        const char* SerialAtOk;
        bool PowerLow;
        int Reply;
        int ClearResult;
        // Whether DvxClearMemory is called at all, not whether it succeeds: it is true for the
        // results -6 and -2 as well.
        bool Erased;
        const char* Message;
    };
    const Case cases[] = {
        { "recorder swapped", "654321", false, kMrYes, 0, false,
            "Ошибка 1: Зафиксирована замена монитора. Операция будет отменена" },
        { "low battery, no", "123456", true, kMrNo, 0, false,
            "Предупреждение 3: Напряжение питания монитора ниже допустимого. Продолжить?" },
        { "low battery, yes", "123456", true, kMrYes, 0, true,
            "Предупреждение 3: Напряжение питания монитора ниже допустимого. Продолжить?" },
        { "not supported", "123456", false, kMrYes, -6, true,
            "Ошибка 0: Для этого монитора либо при таком подключении\nочистка памяти не поддерживается" },
        { "failed", "123456", false, kMrYes, -2, true, "Ошибка 1: Ошибка при очистке памяти монитора" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Messages.clear();
        // The log and the messages outlive a case, so both are emptied. Otherwise a call from an
        // earlier case would satisfy the checks below.
        dvx.Log->clear();
        dvx.Online = true;
        std::strcpy(dvx.Device.SerialNumber, "123456");
        auto wnd = Make();
        wnd->show();
        wnd->TimerTimer();
        // Changed between the search and the click, so the window has already kept 123456 when it
        // asks again.
        std::strcpy(dvx.Device.SerialNumber, c.SerialAtOk);
        dvx.PowerLow = c.PowerLow;
        Reply = c.Reply;
        dvx.ClearResult = c.ClearResult;
        wnd->ButtonOk->click();
        EXPECT_EQ(dvx.Called("DvxClearMemory"), c.Erased);
        // Of the five cases only "low battery, yes" meets both conditions.
        const bool succeeded = c.Erased && c.ClearResult == 0;
        EXPECT_EQ(wnd->result(), succeeded ? 1 : 2);
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Messages[0], QString::fromUtf8(c.Message));
        // The device is closed on the refused paths too, not just after an erase.
        EXPECT_TRUE(dvx.Called("DvxCloseDevice"));
    }
}

TEST_F(ClearMonWindow, AnOximeterIsReadWhenNoRecorderAnswersAndIsErasedAloneOnOk)
{
    ASSERT_TRUE(oximeter.Ready());
    TFakeOxiState& oxi = oximeter.State();
    oxi.Connected = true;
    std::strcpy(oxi.Info.ModelName, "Oxi 1");
    oxi.Info.SegmentCount = 2;
    oxi.Info.RecordingStart = SYSTEMTIME { 2024, 2, 0, 29, 23, 0, 0, 0 };
    // 10921 seconds, shown as 3:02:01.
    oxi.Info.RecordedSeconds = 3 * 3600 + 2 * 60 + 1;
    auto wnd = Make();
    wnd->show();
    wnd->TimerTimer();
    EXPECT_FALSE(wnd->Timer->isActive());
    EXPECT_EQ(wnd->StatusBar->currentMessage(), QStringLiteral(" Пульсоксиметр: Oxi 1"));
    EXPECT_EQ(wnd->QstLabel->text(), QStringLiteral("Очистить память пульсоксиметра?"));
    EXPECT_EQ(wnd->InfoLabel->text(), QStringLiteral("В памяти пульсоксиметра содержатся результаты исследования"));
    EXPECT_EQ(Value(*wnd, 0), QStringLiteral("—"));
    EXPECT_EQ(Value(*wnd, 1), QStringLiteral("SpO2"));
    EXPECT_EQ(Value(*wnd, 2), QStringLiteral("29.02.2024 23:00:00"));
    EXPECT_EQ(Value(*wnd, 3), QStringLiteral("3:02:01"));
    // The oximeter is kept awake while the window waits for an answer. The call list below shows
    // this switched off before the erase.
    EXPECT_EQ(oxi.KeepAlive, 1);
    EXPECT_TRUE(wnd->ButtonOk->isEnabled());

    // A recorder comes online meanwhile: "Ok" still erases the oximeter only.
    dvx.Online = true;
    // The device found at the search stays the one to erase. Choosing again at the click would
    // wipe a recorder whose contents the user was never shown.
    wnd->ButtonOk->click();
    EXPECT_EQ(wnd->result(), 1);
    EXPECT_EQ(oxi.Clears, 1);
    EXPECT_FALSE(dvx.Called("DvxClearMemory"));
    EXPECT_EQ(oximeter.Calls(),
        "OxiOpenDevice OxiGetInfo OxiKeepAlive(1) OxiKeepAlive(0) OxiClearMemory OxiKeepAlive(0) OxiCloseDevice ");

    // A failed erase of the oximeter.
    oxi.Open = false;
    oxi.ClearError = 2;
    auto again = Make();
    // Offline before the window's first tick, because the oximeter's turn comes when no recorder
    // answers.
    dvx.Online = false;
    again->show();
    again->TimerTimer();
    again->ButtonOk->click();
    EXPECT_EQ(again->result(), 2);
    // The messages were not cleared in between, so a single one also proves that the successful
    // erase above showed none.
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], QStringLiteral("Ошибка 1: Ошибка при очистке памяти пульсоксиметра"));
}

TEST_F(ClearMonWindow, WithoutARecorderOrAnOximeterTheStatusShowsTheSearch)
{
    auto wnd = Make();
    wnd->show();
    // The first search comes 100 ms after showing. When it finds nothing, the timer slows to one
    // search a second and keeps running.
    EXPECT_EQ(wnd->Timer->interval(), 100);
    wnd->TimerTimer();
    EXPECT_EQ(wnd->Timer->interval(), 1000);
    EXPECT_TRUE(wnd->Timer->isActive());
    EXPECT_EQ(wnd->StatusBar->currentMessage(), QStringLiteral(" Поиск монитора"));
    EXPECT_FALSE(wnd->ButtonOk->isEnabled());
    // While it searches by itself the window has a device connector in place. The embedded window
    // below has none.
    EXPECT_NE(CurrentDeviceConnector(), nullptr);
    wnd->reject();
    EXPECT_EQ(wnd->result(), 2);
    EXPECT_TRUE(dvx.Called("DvxCloseDevice"));
}

TEST_F(ClearMonWindow, EmbeddedTheWindowTakesItsOpenersRecordsAndLeavesTheDevicesOpen)
{
    ASSERT_TRUE(oximeter.Ready());
    dvx.Online = true;
    auto wnd = Make();
    // Set before showing, since show() already depends on it: the status bar is hidden and the
    // height is 193 instead of 212.
    wnd->EmbeddedMode = true;
    wnd->DeviceInfo = dvx.Device;
    wnd->DesktopInfo.DurationMinutes = 30;
    wnd->DesktopInfo.StudyStart = SYSTEMTIME { 2024, 5, 0, 6, 7, 8, 9, 0 };
    // What the library would answer is not asked for.
    dvx.Desktop.DurationMinutes = 0;
    wnd->show();
    EXPECT_EQ(wnd->height(), 193);
    EXPECT_FALSE(wnd->StatusBar->isVisible());
    EXPECT_EQ(CurrentDeviceConnector(), nullptr);
    wnd->TimerTimer();
    EXPECT_EQ(wnd->InfoLabel->text(), QStringLiteral("В памяти монитора содержатся результаты исследования"));
    // The 30 minutes come from the opener's record. The library's own record says 0, which would
    // have read as empty memory.
    EXPECT_EQ(Value(*wnd, 3), QStringLiteral("0:30:00"));
    EXPECT_FALSE(dvx.Called("DvxGetDesktop"));
    EXPECT_FALSE(dvx.Called("DvxMemoryFull"));
    wnd->ButtonOk->click();
    EXPECT_EQ(wnd->result(), 1);
    EXPECT_TRUE(dvx.Called("DvxClearMemory"));
    // The devices belong to the opener here, so the window erases but does not close them.
    EXPECT_FALSE(dvx.Called("DvxCloseDevice"));
    EXPECT_TRUE(oximeter.Calls().empty());
}

} // namespace
