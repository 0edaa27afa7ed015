#pragma once

#include <array>
#include <functional>

#include "widgets/kit/fixeddialog.h"
#include "dialogs/analysis/profiles/profileeditor.h"
#include "dialogs/analysis/profiles/profilemodel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QToolButton;
class TDateTimeEdit;
class TDrawnCombo;
class TNumericEdit;
class TPercentiles;
class TProfileGridView;
struct TAppSettings;

// The modal dialog "Профили анализа ЭКГ": the built-in profile (read-only) and the user profiles,
// created from an existing one, renamed, edited and deleted; Ok writes the user profiles to the
// profile files. A thin form over TProfileModel (the profiles and files) and TProfileEditor (the
// pages' controls and in-cell editors): every change of a control goes to the editor at once.
//
// The opener calls SetCurrentProfile, shows the dialog, and on 1 reads Model.ProfileIndex,
// Model.Saved and Model.ClusteringChanged.
class TProfileWnd : public TFixedDialog
{
public:
    // Over the program's profile files, percentile tables and settings.
    explicit TProfileWnd(QWidget* parent = nullptr);
    // `readFiles` are read at opening (and list the new-profile dialog's bases); Ok writes
    // `writeFiles`.
    TProfileWnd(const ProfileDataFiles& readFiles, const ProfileDataFiles& writeFiles, const TPercentiles& tables,
        TAppSettings& settings, QWidget* parent = nullptr);
    ~TProfileWnd() override;

    TProfileModel Model;
    TProfileEditor Editor;

    // Runs the nested modal dialogs (new profile, age category); exec() unless a test sets it.
    std::function<int(QDialog& dialog)> ExecModal;

    void SetCurrentProfile(int number);

    // The frame.
    QLineEdit* EditTitle = nullptr;
    QTabWidget* PageControl = nullptr;
    QWidget* TabEcg = nullptr;
    QWidget* TabVar = nullptr;
    QWidget* TabBp = nullptr;
    QListWidget* ListExists = nullptr;
    QToolButton* ButtonNew = nullptr;
    QToolButton* ButtonDelete = nullptr;

    // The in-cell editors.
    QLineEdit* FloatEdit = nullptr;
    TNumericEdit* FloatSpin = nullptr;
    TDrawnCombo* FloatColor = nullptr;
    TDrawnCombo* FloatYesNo = nullptr;
    TDrawnCombo* FloatQtAlg = nullptr;

    // "Анализ ЭКГ".
    TProfileGridView* GridEcg = nullptr;
    TProfileGridView* GridQt = nullptr;
    QListWidget* ListStCorr = nullptr;
    TNumericEdit* EditElev = nullptr;
    TNumericEdit* EditDepr = nullptr;
    TNumericEdit* EditDepth = nullptr;
    TNumericEdit* EditQtMaxLevel = nullptr;
    TNumericEdit* EditQtMinLevel = nullptr;
    TNumericEdit* EditQtDepth = nullptr;

    // "Вариабельность".
    TNumericEdit* EditVrsLen = nullptr;
    TNumericEdit* EditVrsMin = nullptr;
    TProfileGridView* GridSplits = nullptr;
    QCheckBox* CheckStd8 = nullptr;
    QCheckBox* CheckStd3 = nullptr;
    QCheckBox* CheckPersonal = nullptr;
    QLabel* LabelPersonal = nullptr;
    QListWidget* ListAges = nullptr;
    QToolButton* AddAgeButton = nullptr;
    QToolButton* DelAgeButton = nullptr;
    TProfileGridView* GridSvvrs = nullptr;

    // "Анализ АД" (hidden tab).
    TProfileGridView* GridLevels = nullptr;
    QComboBox* ComboPercentile = nullptr;
    TProfileGridView* GridBreak = nullptr;
    TDateTimeEdit* EditBegMorning = nullptr;
    TDateTimeEdit* EditEndMorning = nullptr;
    QListWidget* ListCategory = nullptr;
    QListWidget* ListParams = nullptr;
    QListWidget* ListPeriod = nullptr;
    TProfileGridView* GridNotes = nullptr;

    std::array<TProfileGridView*, 7> Grids() const;
    // The visible in-cell editor, or null.
    QWidget* VisibleCellEditor() const;

    // Handlers.
    void ListExistsClick();
    void ButtonNewClick();
    void ButtonDeleteClick();
    void ButtonOkClick() override;
    void ControlsChange(QObject* sender = nullptr);
    void LoadProfileToControls();
    void EnableEditing(bool editable);
    void HideCellEditors();
    void GridsSelectCell(TProfileGridView* grid, int column, int row);

    void ListExistsDrawItem(QPainter& painter, const QRect& rect, int item, bool selected) const;
    void FloatColorDrawItem(QPainter& painter, const QRect& rect, int item, bool selected) const;
    void FloatChoiceDrawItem(
        const QComboBox& combo, QPainter& painter, const QRect& rect, int item, bool selected) const;
    void ListPeriodDrawItem(QPainter& painter, const QRect& rect, int item, bool selected) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void makeFrame();
    void makeEditors();
    void makeEcgPage();
    void makeVarPage();
    void makeBpPage();
    void prepareGrids();
    // Widens the QT table to show its captions whole beside its values at the font in use, and the
    // boxes, pages and dialog around it with it; the pixels it grew.
    int fitQtGrid();
    TProfileGridView* makeGrid(TProfileGrid& cells, QWidget* parent, const QRect& geometry);

    // Page controls from and to the editor's state.
    void showControls();
    // showControls without change events: after the editor loaded the selected profile.
    void showLoaded();
    void readControls();
    // What a change may have altered besides the control itself: grids, standard-split checks,
    // the profile list's lines, the age buttons.
    void showDerived();
    void showAges();
    void showBpLists();
    void keepEditableCurrents();

    bool FloatsKeyDown(QWidget* editor, QKeyEvent* event);
    void FloatsChange(const QString& text);
    void FloatsExit();
    void EditQtLevelsExit(bool leavingLong);
    void CheckStdClick(bool eightRanges);
    void LabelPersonalClick();
    void ListAgesClick();
    void AddAgeButtonClick();
    void DelAgeButtonClick();
    void ListBpmsClick(QObject* sender);
    TProfileAsk ask() const;

    ProfileDataFiles m_readFiles;
    ProfileDataFiles m_writeFiles;
    TProfileGridView* m_editGrid = nullptr; // the grid the visible editor serves
    bool m_hiding = false;
    bool m_loading = false;
};
