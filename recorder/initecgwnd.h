#pragma once

#include <functional>

#include "formats/plugindata.h"
#include "formats/tdvxdesktopinfo.h"
#include "formats/tdvxdeviceinfo.h"
#include "recorder/deviceconnector.h"
#include "recorder/patientfields.h"
#include "widgets/kit/fixeddialog.h"
#include "widgets/pagepieces/pagecontext.h"

class IDvx;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStatusBar;
class QToolButton;
class QWidget;
class TBalloonControl;
class TBevelBox;
class TCustomExWnd;
class TDateFrame;
class TDateTimeEdit;
class TExtraSignalChooser;
class TNumericEdit;
class TPatientLookup;
class TPrepare;
class TPatient;
class TJournal;

// "Инициализация монитора": prepares the connected recorder (or a memory card in a card reader)
// for a new study. While it is open the connector searches; once a recorder is online the form
// reads it once, enables what it offers, and "Ok" writes the study set-up into it, keeps the
// patient's data as the preparation file in the data folder and shows the registration summary.
// Results: 1 after a successful initialisation, 2 on cancel, after a recorder swap or when the
// recorder cannot be prepared.
class TInitEcgWnd : public TFixedDialog, public TRecorderPatientFields
{
public:
    TInitEcgWnd(const TPageContext& context, IDvx& dvx, QWidget* parent = nullptr);
    ~TInitEcgWnd() override;

    // The main window's operations for the summary's diary library.
    const THostInterface* Host = nullptr;
    // Clears a full recorder's memory before the preparation, given copies of both records: by
    // default the clear-memory window in its embedded mode. Any result but 1 cancels this form.
    std::function<int(const TdvxDeviceInfo& device, const TdvxDesktopInfo& setup)> ClearMemory;

    TdvxDeviceInfo DeviceInfo {};
    TdvxDesktopInfo DesktopInfo {};
    bool DeviceRead = false;
    bool HisRequestTaken = false;

    TPatientLookup* Lookup = nullptr;
    TCustomExWnd* CustomEx = nullptr;
    TBalloonControl* Balloon = nullptr;

    QWidget* ToolBar = nullptr;
    QToolButton* ButtonHIS = nullptr;
    QWidget* PanelPatient = nullptr;
    TBevelBox* BevelPatient = nullptr;
    TBevelBox* BevelResearch = nullptr;
    QLabel* EcgLabel = nullptr;
    QLabel* SleepLabel = nullptr;
    QComboBox* ComboEcg = nullptr;
    TDateTimeEdit* EditBegSleep = nullptr;
    TDateTimeEdit* EditEndSleep = nullptr;
    QPushButton* ButtonOptions = nullptr;
    TBevelBox* BevelParams = nullptr;
    QCheckBox* CheckPace = nullptr;
    QComboBox* ComboPace = nullptr;
    QCheckBox* CheckBonus = nullptr;
    TExtraSignalChooser* Bonus = nullptr;
    TBevelBox* BevelDoctors = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;
    TDeviceTimer TimerDevice;

    void TimerDeviceTimer();
    void ApplyDeviceInfo();
    void ButtonOkClick() override;
    void ButtonHISClick();
    void ButtonNewClick();
    void CheckPaceClick();
    void ComboPaceDropDown();
    void ComboPaceCloseUp();
    void CheckBonusClick();
    void ButtonOptionsClick();
    // Copies a patient (from the study base or a hospital request) into the patient controls.
    void FillPatientControls(const TPatient& patient, const TJournal& journal);
    // Lays the form out for a client height (the patient box folds and unfolds), at the width its
    // texts need.
    void LayOut(int height);

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormClose();
    void layOutStudyBoxes();
    void cancelForm();
    bool ecgChosen() const;
    void fillPrepare(TPrepare& prepare) const;
    int message(const QString& text, int kind);

    TPageContext m_context;
    IDvx& m_dvx;
    bool m_closed = false;
    int m_width = 620; // the form's width, grown where its texts need it
};
