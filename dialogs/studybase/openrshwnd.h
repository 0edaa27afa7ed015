#pragma once

#include <functional>
#include <string>
#include <vector>

#include "widgets/kit/fixeddialog.h"
#include "dialogs/studybase/openrshmodel.h"
#include "dialogs/studybase/studylistparts.h"

class QAbstractItemView;
class QComboBox;
class QLabel;
class QListView;
class QTreeView;
class QWidget;
class TBevelBox;
class TDatabaseWnd;
class TSettingsStore;

// The study browser of the data folder, one instance for the program's run: the studies whose
// header holds ECG data, one row each, with a quick search by surname, five sort keys and their
// reversal, four view styles, a menu of recent data folders and the "i" tooltip of a study's
// recorder and doctors. The folder is scanned again at every showing.
//
// Open mode: one row is chosen; the window closes with 1 and FileName holds the study's ".rsh".
// Delete mode: the selected studies lose all their files (to the desktop trash) after a question;
// OnDeleteCurrent, when set, is called once before any file goes when the open study (CurrentFile)
// is among them; the window stays open until "Закрыть" (result 2).
class TOpenRshWnd : public TFixedDialog
{
public:
    explicit TOpenRshWnd(QWidget* parent = nullptr); // over the program's settings
    TOpenRshWnd(TAppSettings& settings, TSettingsStore& store, QWidget* parent = nullptr);
    ~TOpenRshWnd() override;

    int SortOrder = SortByName; // key 1..5; negative: reversed
    std::string FileName; // open mode: preselected, then the chosen study's ".rsh"
    std::string CurrentFile; // delete mode: the open study's path, without extension
    bool DeleteMode = false;
    std::function<void(TOpenRshWnd* sender)> OnDeleteCurrent;

    // Seams, the program's unless a test puts its own: a study file's way out (the desktop trash),
    // whether the health-service library is loaded, and the modal run of the data folders dialog.
    std::function<bool(const std::string& file)> RemoveFile;
    std::function<bool()> EmiasLoaded;
    std::function<int(TDatabaseWnd& wnd)> ExecDatabaseWnd;

    // The rows in list order.
    const std::vector<TStudyRow>& Rows() const { return m_rows; }
    int CurrentRow() const;
    std::vector<int> SelectedRows() const;
    void SelectRow(int row);
    int ViewStyle() const { return m_viewStyle; }
    QAbstractItemView* ActiveView() const;

    void ScanStudies();
    void SetViewStyle(int style);
    void SetSortKey(int key);
    void ButtonViewClick();
    void MenuOrderClick();
    void ComboSearchChange();
    void MenuBasePopup();
    void DataFolderClick(const std::string& folder);
    void MenuDbSetupClick();
    void ButtonOpenClick();

    QComboBox* ComboSearch = nullptr;
    TStudyListTools Tools; // sort items with tags 1..5
    TBevelBox* ListBox = nullptr;
    QWidget* HeaderPanel = nullptr;
    QTreeView* ListView = nullptr; // the table view, drawn by the window
    QListView* IconView = nullptr; // icons and list
    QLabel* PathLabel = nullptr;
    QLabel* CountTitle = nullptr;
    QLabel* CountLabel = nullptr;
    QLabel* SelectTitle = nullptr;
    QLabel* SelectLabel = nullptr;
    QLabel* ScanLabel = nullptr;
    QPushButton*& ButtonOpen = ButtonOk;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openStudy();
    void deleteStudies();
    void sortRows();
    void refreshSortChecks();
    void updateStatus();
    void layoutStatus();
    void updateHint(const QPoint& at);

    TSettingsStore& m_store;
    std::vector<TStudyRow> m_rows;
    TStudyListModel* m_model = nullptr;
    int m_viewStyle = 3;
    TStudyListViews m_views;
    int m_hintRow = -1;
};
