// The set-time window over a fake recorder library, the pulse-oximeter stand-in and a clock of
// the test's own.
#include "recorder/settimewnd.h"

#include <cstring>

#include <QCheckBox>
#include <QPushButton>
#include <QStatusBar>

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "widgets/controls/datetimeedit.h"
#include "recorderwindowtest.h"

namespace {

// The weekday is left at 0, as the date follows from year, month and day. The casts are needed
// because braces do not allow an int to be narrowed to 16 bits.
TDateTime At(int year, int month, int day, int hour, int minute, int second)
{
    return core::SystemTimeToDateTime(SYSTEMTIME { std::uint16_t(year), std::uint16_t(month), 0, std::uint16_t(day),
        std::uint16_t(hour), std::uint16_t(minute), std::uint16_t(second), 0 });
}

// The recorder library and the clock callback write into one log, so a test can compare the order
// of calls made to different parties. Each window made here reads Now, so moving it moves the
// clock of a window that is already open.
class SetTimeWindow : public recordertest::RecorderWindowTest
{
protected:
    SetTimeWindow() { dvx.Log = &Log; }

    std::unique_ptr<TSetTimeWnd> Make()
    {
        auto wnd = std::make_unique<TSetTimeWnd>(kit.Context(study), dvx, oximeter.Name);
        wnd->Clock = [this] { return Now; };
        // Records the request, so the clock of the computer running the test is never touched.
        wnd->SetLocalTime = [this](const SYSTEMTIME& time) {
            Log.push_back("SetLocalTime");
            LocalTimes.push_back(time);
        };
        return wnd;
    }

    std::vector<SYSTEMTIME> LocalTimes;
    // Two seconds before midnight on the last day of the year, so that a small step changes day,
    // month and year.
    TDateTime Now = At(2024, 12, 31, 23, 59, 58);
};

TEST_F(SetTimeWindow, AnEditedTimeStaysWhileTheDateFollowsTheClockAcrossMidnight)
{
    dvx.Online = true;
    auto wnd = Make();
    wnd->show();
    // The tick is called directly; the first one finds the recorder, reads it and enables "Ok".
    wnd->TimerTimer();
    EXPECT_TRUE(wnd->DeviceRead);
    EXPECT_TRUE(wnd->ButtonOk->isEnabled());
    EXPECT_EQ(wnd->StatusBar->currentMessage(), QStringLiteral(" Монитор: Recorder       Серийный № 123456"));

    // The user sets the time; the clock goes on past midnight.
    wnd->TimeEdit->SetTime(At(2024, 12, 31, 10, 15, 0));
    // The signal is what marks the time as edited; from then on ticks leave that field alone.
    emit wnd->TimeEdit->OnChange();
    Now = At(2025, 1, 1, 0, 0, 3);
    wnd->TimerTimer();
    EXPECT_TRUE(wnd->TimeEdited);
    EXPECT_FALSE(wnd->DateEdited);
    // Only the time was edited, so the date goes on with the clock to 1 January 2025.
    EXPECT_EQ(wnd->DateEdit->GetDate(), At(2025, 1, 1, 0, 0, 0));

    wnd->PcTimeCheck->setChecked(true);
    wnd->ButtonOk->click();
    EXPECT_EQ(wnd->result(), 1);
    ASSERT_EQ(dvx.TimesSet.size(), 1u);
    const SYSTEMTIME set = dvx.TimesSet[0];
    // The moment sent is put together from two sources: the date from the clock and 10:15:00 from
    // the user.
    EXPECT_EQ(core::SystemTimeToDateTime(set), At(2025, 1, 1, 10, 15, 0));
    // The computer's clock is asked for first, with the same moment.
    ASSERT_EQ(LocalTimes.size(), 1u);
    EXPECT_EQ(core::SystemTimeToDateTime(LocalTimes[0]), At(2025, 1, 1, 10, 15, 0));
    const auto request = std::find(Log.begin(), Log.end(), "SetLocalTime");
    const auto device = std::find(Log.begin(), Log.end(), "DvxSetTime");
    // Both iterators point into the same log, so the smaller one is the earlier call. If the
    // request were missing, find would give the end and the comparison would fail.
    EXPECT_LT(request, device);
}

TEST_F(SetTimeWindow, ARecorderThatCannotTakeTheTimeCancelsTheWindowWithItsReason)
{
    struct Case
    {
        const char* Name;
        std::uint8_t Link;
        std::uint8_t NoClock;
        bool Full;
        int FullError;
        std::uint16_t Duration;
        const char* Message; // none: "Ok" is offered
    };
    // The last three rows show how the memory is judged. A query that succeeds decides by its
    // answer. When it fails with -2, the duration in the setup decides: 5 minutes refuse the time,
    // 0 minutes allow it, even though the flag says full.
    const Case cases[] = {
        { "card reader", 16, 0, false, 0, 0,
            "Предупреждение 0: К компьютеру подключена карта памяти. Извлеките карту из\nкартридера и повторно "
            "запустите установку даты и времени" },
        { "no clock", 1, 1, false, 0, 0,
            "Предупреждение 0: В подключенном мониторе нет возможности установки даты и времени" },
        { "full memory", 1, 0, true, 0, 0,
            "Предупреждение 0: В памяти монитора содержатся результаты исследования.\nПеред установкой времени "
            "очистите память монитора" },
        { "query fails, duration", 1, 0, false, -2, 5,
            "Предупреждение 0: В памяти монитора содержатся результаты исследования.\nПеред установкой времени "
            "очистите память монитора" },
        { "query fails, none", 1, 0, true, -2, 0, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Messages.clear();
        // The fake recorder is shared by all cases, so each one sets every field it depends on;
        // otherwise the card reader of the first row would carry over.
        dvx.Online = true;
        dvx.Device.LinkKind = c.Link;
        dvx.Device.NoClock = c.NoClock;
        dvx.MemoryFull = c.Full;
        dvx.MemoryFullError = c.FullError;
        dvx.Desktop.DurationMinutes = c.Duration;
        auto wnd = Make();
        wnd->show();
        wnd->TimerTimer();
        if (c.Message == nullptr) {
            EXPECT_TRUE(Messages.empty());
            EXPECT_TRUE(wnd->ButtonOk->isEnabled());
            EXPECT_TRUE(wnd->isVisible());
            continue;
        }
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Messages[0], QString::fromUtf8(c.Message));
        EXPECT_FALSE(wnd->isVisible());
        // A window closes with 2 when it was cancelled or failed and with 1 when the time was set.
        EXPECT_EQ(wnd->result(), 2);
        EXPECT_TRUE(dvx.TimesSet.empty());
    }
}

TEST_F(SetTimeWindow, TheOximeterIsReadOnlyWithoutARecorderAndKeepsItsPathOnceRead)
{
    // Has to come first, as the state used below belongs to the oximeter this call checks.
    ASSERT_TRUE(oximeter.Ready());
    TFakeOxiState& oxi = oximeter.State();
    oxi.Connected = true;
    std::strcpy(oxi.Info.ModelName, "Oxi 2");

    // A recorder and an oximeter together: the recorder is read, the oximeter not opened.
    dvx.Online = true;
    {
        auto wnd = Make();
        wnd->show();
        wnd->TimerTimer();
        EXPECT_TRUE(dvx.Called("DvxGetDesktop"));
        // The oximeter is connected and would answer, so an empty list of calls means the recorder
        // was given precedence.
        EXPECT_EQ(oximeter.Calls(), "");
        wnd->reject();
    }

    // The oximeter first, then a recorder: "Ok" sets the oximeter's clock.
    Log.clear();
    dvx.Online = false;
    auto wnd = Make();
    wnd->show();
    wnd->TimerTimer();
    EXPECT_EQ(wnd->StatusBar->currentMessage(), QStringLiteral(" Пульсоксиметр: Oxi 2"));
    EXPECT_TRUE(wnd->ButtonOk->isEnabled());
    dvx.Online = true;
    Now = At(2025, 3, 4, 5, 6, 7);
    wnd->TimerTimer();
    // After the oximeter has been read, a recorder that appears is not even asked who it is, so
    // "Ok" cannot change its target between two ticks.
    EXPECT_FALSE(dvx.Called("DvxDeviceInfo"));
    wnd->ButtonOk->click();
    EXPECT_EQ(wnd->result(), 1);
    EXPECT_EQ(oxi.TimeSets, 1);
    // Neither field was edited, so the clock's present moment is sent whole.
    EXPECT_EQ(core::SystemTimeToDateTime(oxi.TimeSet), At(2025, 3, 4, 5, 6, 7));
    EXPECT_TRUE(dvx.TimesSet.empty());
    // One open and one close enclose two ticks and the "Ok", so the device stays open in between.
    EXPECT_EQ(oximeter.Calls(),
        "OxiOpenDevice OxiGetInfo OxiKeepAlive(1) OxiKeepAlive(0) OxiSetTime OxiKeepAlive(0) OxiCloseDevice ");

    // The oximeter refuses the time.
    oxi.Open = false;
    oxi.SetTimeError = 0x0104;
    dvx.Online = false;
    auto failing = Make();
    failing->show();
    failing->TimerTimer();
    failing->ButtonOk->click();
    EXPECT_EQ(failing->result(), 2);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], QStringLiteral("Ошибка 1: Ошибка установки даты и времени"));
}

TEST_F(SetTimeWindow, ASwappedRecorderOrAFailedSetClosesWithTwo)
{
    dvx.Online = true;
    auto swapped = Make();
    swapped->show();
    swapped->TimerTimer();
    // The serial number changes after the tick has read "123456", so "Ok" has to read the recorder
    // again and compare before it sets anything.
    std::strcpy(dvx.Device.SerialNumber, "777");
    swapped->ButtonOk->click();
    EXPECT_EQ(swapped->result(), 2);
    EXPECT_TRUE(dvx.TimesSet.empty());
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], QStringLiteral("Ошибка 1: Зафиксирована замена монитора. Операция будет отменена"));

    Messages.clear();
    dvx.SetTimeResult = -2;
    // The new window reads "777" as its first serial number, so this is no swap and the set is
    // really tried once before it fails.
    auto failing = Make();
    failing->show();
    failing->TimerTimer();
    failing->ButtonOk->click();
    EXPECT_EQ(failing->result(), 2);
    EXPECT_EQ(dvx.TimesSet.size(), 1u);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], QStringLiteral("Ошибка 1: Ошибка установки даты и времени"));
}

} // namespace
