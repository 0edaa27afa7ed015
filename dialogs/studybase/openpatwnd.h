#pragma once

#include <functional>
#include <string>
#include <vector>

#include "widgets/kit/fixeddialog.h"
#include "dialogs/studybase/openpatmodel.h"
#include "dialogs/studybase/studylistparts.h"
#include "widgets/pagepieces/pagecontext.h"

class QAbstractItemView;
class QComboBox;
class QLabel;
class QListView;
class QTreeView;
class TBevelBox;
class TCompareWnd;
class TDatabaseWnd;
class TResearch;
class TSettingsStore;

namespace gui {
class PrinterSeam;
}

// "Все исследования пациента": the saved ECG studies of one patient in the data folder, chosen
// from the names found there (at first the open study's patient), to open one here or in a second
// copy of the program, or to compare several. The view, sort and data-folder controls are the
// study list's; the view style is read from the settings, never written, and the order starts by
// date every time.
class TOpenPatWnd : public TFixedDialog
{
public:
    explicit TOpenPatWnd(const TPageContext& context, QWidget* parent = nullptr);
    ~TOpenPatWnd() override;

    int SortOrder = SortByDate; // key 2..4; negative: reversed
    std::string CurrentFile; // the open study's path without extension; empty: none
    QString PatientName;

    // Asks the main window to open a study (its ".rsh" path); empty: nothing is opened.
    std::function<void(const std::string& path)> OpenStudy;
    // Seams, the program's unless a test puts its own: the program started as a second copy, the
    // error box, the modal runs of the data folders and comparison windows, and the printers the
    // comparison previews with (null: the system's).
    std::function<std::string()> ProgramPath;
    std::function<void(const QString& text)> ShowError;
    std::function<int(TDatabaseWnd& wnd)> ExecDatabaseWnd;
    std::function<void(TCompareWnd& wnd)> ExecCompareWnd;
    gui::PrinterSeam* Printers = nullptr;

    const std::vector<TPatientStudyRow>& Rows() const { return m_rows; }
    int CurrentRow() const;
    std::vector<int> SelectedRows() const;
    void SelectRows(const std::vector<int>& rows);
    int ViewStyle() const { return m_viewStyle; }

    void FillPatients();
    void FillStudies();
    void ComboSearchChange();
    void SetViewStyle(int style);
    void SetSortKey(int key);
    void ButtonViewClick();
    void MenuOrderClick();
    void MenuBasePopup();
    void DataFolderClick(const std::string& folder);
    void MenuDbSetupClick();
    void ButtonOpenClick();
    void ButtonNewClick();
    void ButtonCompareClick();

    QComboBox* ComboSearch = nullptr;
    TStudyListTools Tools;
    TBevelBox* ListBox = nullptr;
    QWidget* HeaderPanel = nullptr;
    QTreeView* ListView = nullptr;
    QListView* IconView = nullptr;
    QLabel* PathLabel = nullptr;
    QLabel* SelectTitle = nullptr;
    QLabel* SelectLabel = nullptr;
    QPushButton*& ButtonOpen = ButtonOk;
    QPushButton* ButtonNew = nullptr;
    QPushButton* ButtonCompare = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QAbstractItemView* activeView() const;
    void selectionChanged();
    void refill();

    TPageContext m_context;
    TResearch& m_study;
    TSettingsStore& m_store;
    std::vector<TStudyRow> m_folder; // the data folder's studies of the last scan
    std::vector<TPatientStudyRow> m_rows;
    TStudyListModel* m_model = nullptr;
    int m_viewStyle = 3;
    TStudyListViews m_views;
};
