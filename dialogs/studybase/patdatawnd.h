#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QTimer>

#include "widgets/kit/fixeddialog.h"
#include "dialogs/common/patientformfields.h"
#include "dialogs/studybase/patdatamodel.h"
#include "widgets/kit/wavaudio.h"

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStatusBar;
class QTableWidget;
class QToolButton;
class TBevelBox;
class TDateFrame;
class TDateTimeEdit;
class TNumericEdit;
class TResearch;
class TSettingsStore;
struct TAppSettings;

// The modal dialog of the patient's and the study's data (TPatDataModel): the patient, the
// hospital and the staff, the lead system, pacemaker and ECG quality, the start and sleep times,
// the sleep quality and the extra analysis intervals, beside a read-only summary of the recording;
// buttons open the diary marks, the recorder's screening summary and the technical details, and
// play the study's voice note (never deleting it).
//
// Mode 0 edits the open study ("Информация о пациенте и исследовании"); mode 1 follows an import
// ("Уточните информацию о пациенте и исследовании") and shows a status bar that the caller fills
// with SetImportFile before showing the dialog. Ok checks the name, warns once when a re-analysis
// is due, stores everything into the study and ends with 1; Отмена stores nothing (marks stored by
// the marks window stay). The caller reads Changed after a result of 1 (after any close for marks).
//
// The patient box folds to a shorter form and back (client heights 531 and 414, plus the status
// bar's height in mode 1), animated; the state is kept as "CollapsedPatient" in "Desktop".
class TPatDataWnd : public TFixedDialog, public TPatientFormFields
{
public:
    // Over the program's settings, settings store and sound device.
    TPatDataWnd(TResearch& study, int mode, QWidget* owner = nullptr);
    // `audio` is the voice player's device (null: the system's).
    TPatDataWnd(TResearch& study, int mode, TAppSettings& settings, TSettingsStore& store,
        std::unique_ptr<AudioOutput> audio, QWidget* owner);
    ~TPatDataWnd() override;

    const std::uint8_t Mode;
    bool Changed = false;
    bool Collapsed = false;
    TPatDataModel Model;
    TWavAudio VoicePlayer;
    // Shows a window the dialog opens modally and returns its result; exec() unless set.
    std::function<int(QDialog& dialog)> ExecModal;

    // The dialog's working copy of the study's extra intervals.
    std::vector<TInterval>& Intervals() { return Model.Values.Intervals; }

    void SetImportFile(const QString& fileName);

    // The client heights of the two states in this mode.
    int ExpandedHeight() const;
    int CollapsedHeight() const;

    // Handlers.
    void GridIntervalEnter();
    void GridIntervalExit();
    // Whether the row may become current; sets the delete button for it.
    bool GridIntervalSelectCell(int row);
    void AddIntvButtonClick();
    void DelIntvButtonClick();
    void EditEcgTypeDropDown();
    void EditEcgTypeCloseUp();
    void EditPaceDropDown();
    void EditPaceCloseUp();
    void EditSleepQualDropDown();
    void EditSleepQualCloseUp();
    void EditsChange();
    void ButtonOkClick() override;
    void ButtonAudioClick();
    void VoiceNoteDone();
    // `animated` is a click; without it the state is applied at once (loading).
    void ButtonCollapseClick(bool animated = true);
    void TimerCollapseTimer();
    void ButtonLabelsClick();
    void ButtonScreeningClick();
    void ButtonTechnoClick();
    void FillIntervalGrid();
    void ArrangeBoxes(int height);
    void ShowFittingControls();

    // The form.
    QWidget* PanelPatient = nullptr;
    TBevelBox* BevelPatient = nullptr;
    QToolButton* ButtonCollapse = nullptr;
    TBevelBox* BevelResearch = nullptr;
    QTableWidget* GridCommon = nullptr;
    QComboBox* EditEcgType = nullptr;
    QComboBox* EditPace = nullptr;
    QComboBox* EditEcgQuality = nullptr;
    TBevelBox* BevelParams = nullptr;
    TDateTimeEdit* EditStartTime = nullptr;
    QToolButton* ButtonLabels = nullptr;
    QToolButton* ButtonScreening = nullptr;
    QToolButton* ButtonAudio = nullptr;
    TBevelBox* BevelPlan = nullptr;
    TDateTimeEdit* EditBegSleep = nullptr;
    TDateTimeEdit* EditEndSleep = nullptr;
    QComboBox* EditSleepQual = nullptr;
    QTableWidget* GridInterval = nullptr;
    QToolButton* DelIntvButton = nullptr;
    TBevelBox* BevelDoctors = nullptr;
    QStatusBar* StatusBar = nullptr;
    QTimer TimerCollapse;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildForm();
    void FormCreate();
    void FormDestroy();
    void connectEdits();
    void readBack();
    void showList(QComboBox* box, const TChoiceList& list);
    // A list with a placeholder line: opened, the placeholder gives way to the real choices;
    // closed, it stands again for no choice.
    void placeholderDropDown(QComboBox* box, TChoiceList& list, std::int32_t placeholder);
    void placeholderCloseUp(QComboBox* box, TChoiceList& list, std::int32_t placeholder, const std::string& text);
    void setAudioState(bool playing);
    void setCollapseGlyph();
    int statusBarHeight() const;
    int execModal(QDialog& dialog);

    TSettingsStore& m_store;
    int m_direction = 0;
    bool m_destroyed = false;
};
