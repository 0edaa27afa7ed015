#pragma once

#include "recorder/regnotemodel.h"
#include "recorder/recorderinfogrid.h"
#include "widgets/kit/fixeddialog.h"

class QLabel;
class QTableWidget;
struct TPageContext;

// "Данные для журнала регистрации": shown right after a set-up was written into a recorder, it
// confirms the initialisation and lists what goes into the registration journal. When the
// patient-diary library is there and agrees, "Дневник пациента..." runs it with the patient's
// and the study's data.
class TRegNoteWnd : public TFixedDialog, public TRecorderInfoPanel
{
public:
    explicit TRegNoteWnd(const TPageContext& context, QWidget* parent = nullptr);

    // Set by the caller before showing; both belong to the caller. Nothing is shown while either
    // is null.
    const TdvxDeviceInfo* DeviceInfo = nullptr;
    const TdvxDesktopInfo* DesktopInfo = nullptr;
    // The main window's operations, handed to the diary library in place of a window.
    const THostInterface* Host = nullptr;
    // The diary library; the program's own by default.
    TDiaryCalls Diary;

    QPushButton* ButtonDiary = nullptr;

    void ButtonDiaryClick();

private:
    void FormShow() override;
    void showTexts(const TRegNoteTexts& texts);
    void centreButtons();
};
