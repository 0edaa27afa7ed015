#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/loaders/oximeter.h"
#include "formats/tdvxdesktopinfo.h"
#include "formats/tdvxdeviceinfo.h"
#include "formats/tdvxscreening.h"
#include "recorder/patientfields.h"
#include "widgets/kit/fixeddialog.h"
#include "widgets/kit/wavaudio.h"
#include "widgets/pagepieces/pagecontext.h"

class IDvx;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QStatusBar;
class QTableWidget;
class QToolButton;
class QWidget;
class TDateFrame;
class TDateTimeEdit;
class TDeviceTimer;
class TNumericEdit;
class TPatient;
class TJournal;
class TPatientLookup;
class TPrepare;

// "Прием данных из монитора": receives the study a recorder (or its memory card) holds, with a
// pulse oximeter's recording beside it, into the program's study, which it saves in the data
// folder. It finds the recorder through the background search, reads it once, shows the patient
// and the recording from the preparation data (or from the recorder), and on "Ok" downloads,
// imports and saves. Closes with 1 when an import was attempted (StudySaved tells whether the
// study was saved), with 2 when nothing was received.
class TLoadEcgWnd : public TFixedDialog, public TRecorderPatientFields
{
public:
    TLoadEcgWnd(const TPageContext& context, IDvx& dvx, QWidget* parent = nullptr);
    // With the oximeter library of that name and a sound output of the caller's (tests).
    TLoadEcgWnd(const TPageContext& context, IDvx& dvx, const std::string& oximeterLibrary,
        std::unique_ptr<AudioOutput> audio, QWidget* parent = nullptr);
    ~TLoadEcgWnd() override;

    TdvxDeviceInfo DeviceInfo {};
    TdvxDesktopInfo DesktopInfo {};
    const std::unique_ptr<TPrepare> PrepareData;
    TWavAudio VoicePlayer;
    TdvxScreening ScreeningInfo {};
    std::unique_ptr<TOximeter> Oximeter;
    bool PatientCollapsed = false;
    bool StudySaved = false;
    bool BadStartTime = false;
    std::uint16_t CompletionCode = 0; // the recorder's code of how the recording ended
    // Asked for the study file (".rsh" in the data folder) before anything of the study is received
    // or written: takes that study's lock for the opener; false when another running program holds
    // the study (`why` left empty) or its lock cannot be had (`why` says why, in the lock's words),
    // and then nothing is received. Empty: no other program is watched for.
    std::function<bool(const std::string& studyFile, std::string& why)> ReserveStudy;

    // Patient look-up, study-base menu and the folding patient box, shared with the initialise
    // window.
    TPatientLookup* Lookup = nullptr;
    QComboBox* ComboSearch = nullptr;
    QWidget* ButtonBase = nullptr;
    QStatusBar* StatusBar = nullptr;
    QTableWidget* GridCommon = nullptr;
    QComboBox* EditPace = nullptr;
    QToolButton* ButtonScreening = nullptr;
    QToolButton* ButtonAudio = nullptr;
    QToolButton* ButtonTechno = nullptr;
    QWidget* PanelPatient = nullptr;
    QWidget* BevelPatient = nullptr;
    QWidget* BevelResearch = nullptr;
    QWidget* BevelParams = nullptr;
    QWidget* BevelPlan = nullptr;
    QWidget* BevelDoctors = nullptr;
    TDateTimeEdit* EditBegSleep = nullptr;
    TDateTimeEdit* EditEndSleep = nullptr;
    QComboBox* EditSleepQual = nullptr;
    TDeviceTimer* TimerDevice = nullptr;

    // One tick of the device timer: the search text, or the one reading of the recorder.
    void TimerDeviceTimer();
    void EnableStudyControls();
    // The form laid out for a client height: the patient box takes what the boxes under it leave.
    void LayOut(int height);
    // The receive: download, import, save and clean-up.
    void ButtonOkClick() override;
    // The oximeter's recording into `file`: whole when every segment lies in the study, else the
    // segments the physician picks.
    void LoadOximeterData(const std::string& file);
    void ButtonAudioClick();
    void StopVoiceNote();
    void ButtonScreeningClick();
    void ButtonTechnoClick();
    void EditSleepQualDropDown();
    void EditSleepQualCloseUp();

    // The plain callbacks the recorder library and the oximeter library call during a load; they
    // reach the window's progress and messages through the receive that runs.
    static bool LoadProgressCallback(int kind, int percent);
    static bool OxiLoadProgressCallback(std::int32_t segment, std::int32_t percent);

    // The status bar's text.
    QString StatusText() const;

    void done(int result) override;
    void reject() override { done(2); }

private:
    void FormCreate();
    void FormClose();
    void readRecorder();
    void fillControls(const TPatient& patient, const TJournal& journal);
    void fillGrid();
    void decideOk();
    void takeControls();
    void setStatus(const QString& text);
    QString audioHint() const;

    TPageContext m_context;
    IDvx& m_dvx;
    bool m_read = false;
    bool m_closed = false;
};
