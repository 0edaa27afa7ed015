#pragma once

#include <functional>

#include "widgets/kit/fixeddialog.h"
#include "core/datetime.h"

class QLabel;
class TDateTimeEdit;
struct TAppSettings;

// The modal dialog "Уточните дату и время начала исследования": the true start of a study being
// received from a recorder whose clock is missing (NoClock) or not trusted. The caller fills
// StartTime and NoClock, shows the dialog and on a result of 1 reads StartTime back; Cancel
// leaves StartTime as the caller filled it. A StartTime that is no valid date and time is shown
// as yesterday at the current time of day.
class TTuneDateWnd : public TFixedDialog
{
public:
    // `now` is the clock read when the dialog is shown (the system's local time when empty).
    TTuneDateWnd(TAppSettings& settings, std::function<TDateTime()> now, QWidget* owner);

    SYSTEMTIME StartTime {};
    bool NoClock = false;

    QLabel* LabelNote = nullptr;
    TDateTimeEdit* EditStartTime = nullptr;

    // The note by NoClock and the start in the edit.
    void FormShow() override;
    void ButtonOkClick() override;

private:
    std::function<TDateTime()> m_now;
};
