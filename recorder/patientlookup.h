#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "study/recordingjournal/prepare.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;
class QWidget;
class TDatabaseWnd;
class TSettingsStore;
struct TAppSettings;

// The tool-bar block that the initialise and the receive window share: the patient look-up over
// the studies of the data folder, the menu of recently used data folders, the label naming the
// data folder, and the patient box that folds and unfolds with a short animation, its state kept
// in the one setting "CollapsedPatient" of section "Desktop" for both windows.

// The window the block serves; it decides the client heights and whether "ButtonNew" exists.
enum class TRecorderWindowKind
{
    Init, // the initialise window
    Receive, // the receive window
};

// Client heights of the whole form with the patient box unfolded and folded.
struct TCollapseHeights
{
    int Expanded = 0;
    int Collapsed = 0;
};
TCollapseHeights RecorderCollapseHeights(TRecorderWindowKind kind);

inline const char* const kLookupPromptText = "Выберите пациента из базы данных...";
inline const char* const kReceivePacePromptText = "Есть, уточните тип стимуляции...";

// ---- The studies of the data folder (no user interface) ---------------------------------------------

// The ".rsh" files of the folder in the order the file system lists them; hidden files (a leading
// dot) are skipped.
std::vector<std::string> RecorderStudyFiles(const std::string& dataPath);
// The patient names of the headers that read with a valid checksum, one per name without regard to
// letter case, spelt as first found, in file-system order.
std::vector<std::string> RecorderPatientNames(const std::string& dataPath);
// The first study file (file-system order) whose header reads and whose patient name equals
// `name` without regard to letter case; empty when none does.
std::string FindRecorderPatientStudy(const std::string& dataPath, const std::string& name);
// Reads the header, then the patient and journal sections that follow it; false (and `patient`
// and `journal` unspecified) when any of the three does not read.
bool ReadRecorderPatient(const std::string& studyPath, TPatient& patient, TJournal& journal);

// ---- The block --------------------------------------------------------------------------------------

class TPatientLookup : public QObject
{
public:
    // Makes the controls as children of `toolBar` (look-up, folder menu, path label, and for the
    // initialise window "ButtonNew") and of `patientBox` (the collapse button in its top right
    // corner). `form` is the window: its width shortens the texts, its place places the data
    // folders dialog, its client height is what the animation moves.
    TPatientLookup(TRecorderWindowKind kind, QWidget* form, QWidget* toolBar, QWidget* patientBox,
        TAppSettings& settings, TSettingsStore& store);

    const TRecorderWindowKind Kind;
    const TCollapseHeights Heights;

    QComboBox* ComboSearch = nullptr;
    QToolButton* ButtonNew = nullptr; // initialise window only
    QToolButton* ButtonBase = nullptr;
    QMenu* MenuBase = nullptr;
    QAction* MenuDbSetup = nullptr;
    QLabel* LabelPath = nullptr;
    QToolButton* ButtonCollapse = nullptr;
    QTimer* TimerCollapse = nullptr;
    int CollapseDirection = 0; // the timer's tag: -1 folding, +1 unfolding

    bool PatientCollapsed = false;

    // Where a chosen patient goes. The receive window gives its own preparation data, whose patient
    // and journal the look-up then replaces; without it a temporary one is read and dropped.
    TPrepare* PrepareData = nullptr;
    // Copies a patient read from a study into the window's controls.
    std::function<void(const TPatient& patient, const TJournal& journal)> FillPatient;
    // Lays the window out for a client height (the window's own boxes below the patient box).
    std::function<void(int height)> LayOut;
    // Runs the data folders dialog modally; shown with exec() when empty.
    std::function<int(TDatabaseWnd& wnd)> ExecDatabase;

    // The patient list anew from the data folder, the prompt selected, and the path label.
    void FillPatientList();
    // The label's text: the data folder shortened to the label's width, in brackets; nothing
    // without a data folder or where the label has no room for any of it.
    void UpdatePathLabel();

    void ComboSearchChange();
    void ComboSearchDropDown();
    void ComboSearchCloseUp();
    // Puts the prompt back when it is missing and selects it (the initialise window's clearing).
    void SelectPrompt();
    void ButtonBaseClick();
    void MenuBasePopup();
    void MenuDatabaseClick(const std::string& folder);
    void MenuDbSetupClick();

    // With `animated` (a click) the state toggles and the timer moves the height; without (the
    // window's creation) the form is laid out at once for the current state.
    void ButtonCollapseClick(bool animated);
    void TimerCollapseTimer();
    // Shows exactly the children of the patient box whose bottom lies above `limit`.
    void ShowFittingChildren(int limit);

    // "CollapsedPatient" of section "Desktop": read (unchanged when missing) and written.
    void ReadCollapsed();
    void WriteCollapsed();

    // Removes the folder items of the menu (all but "Настройка базы данных...").
    void ClearFolderItems();

private:
    void setCollapseGlyph();
    int clientHeight() const;

    QWidget* m_form;
    QWidget* m_patientBox;
    TAppSettings& m_settings;
    TSettingsStore& m_store;
};

// The receive window's pacemaker list: the prompt of an unspecified type leaves while the list is
// open and comes back, numbered -1, when nothing is chosen.
void ReceivePaceDropDown(QComboBox* combo);
void ReceivePaceCloseUp(QComboBox* combo);

// A combo box that tells when its list opens and closes.
QComboBox* MakeDropDownCombo(QWidget* parent, std::function<void()> dropDown, std::function<void()> closeUp);
