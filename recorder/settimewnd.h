#pragma once

#include <functional>
#include <string>

#include "core/datetime.h"
#include "recorder/devicepollwnd.h"

class QCheckBox;
class TDateTimeEdit;

// "Установка даты и времени": sets the clock of the connected recorder, or of a pulse oximeter
// when no recorder answers, to a date and time the user may adjust, and on request the computer's
// clock to the same moment. The editors follow the clock until the user edits them. Closes with 1
// when the clock was set, 2 otherwise. The recorder search starts when the window is made.
class TSetTimeWnd : public TDevicePollWnd
{
public:
    TSetTimeWnd(const TPageContext& context, IDvx& dvx, QWidget* parent = nullptr);
    // With the oximeter library of that name in place of the program's (tests).
    TSetTimeWnd(const TPageContext& context, IDvx& dvx, const std::string& oximeterLibrary, QWidget* parent = nullptr);
    ~TSetTimeWnd() override;

    bool DeviceRead = false; // a recorder or an oximeter has been read
    bool DateEdited = false;
    bool TimeEdited = false;

    // The clock the editors follow (the computer's local time by default).
    std::function<TDateTime()> Clock;
    // Sets the computer's clock when "Скорректировать время компьютера" is checked; the request
    // to the system's time service by default.
    std::function<void(const SYSTEMTIME& time)> SetLocalTime;

    TDateTimeEdit* DateEdit = nullptr;
    TDateTimeEdit* TimeEdit = nullptr;
    QCheckBox* PcTimeCheck = nullptr;

    void TimerTimer() override;
    void ButtonOkClick() override;

private:
    void readRecorder();
    void readOximeter();
    // The editors' date and time as one moment; the computer's clock is set to it first when asked.
    SYSTEMTIME composeTime();
};
