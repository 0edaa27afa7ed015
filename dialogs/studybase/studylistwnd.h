#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dialogs/studybase/studylistparts.h"
#include "widgets/kit/fixeddialog.h"

class QAbstractItemView;
class QComboBox;
class QLabel;
class QListView;
class QTreeView;
class QWidget;
class TBevelBox;
class TDatabaseWnd;
class TSettingsStore;

// What the two windows listing the data folder's studies (the study list and the patient's
// studies) do alike over their parts: the tool bar, the list box with its table and icon views,
// the path and selection labels of its status line, the view style, and the data-folder menu and
// set-up, after which the window scans its folder again.
class TStudyListWnd : public TFixedDialog
{
public:
    ~TStudyListWnd() override;

    int SortOrder; // the sort key; negative: reversed

    // The modal run of the data folders dialog; exec() unless a test puts its own.
    std::function<int(TDatabaseWnd& wnd)> ExecDatabaseWnd;

    int CurrentRow() const;
    std::vector<int> SelectedRows() const;
    int ViewStyle() const { return m_viewStyle; }
    // The view the view style shows.
    QAbstractItemView* ActiveView() const;

    void SetViewStyle(int style);
    void ButtonViewClick();
    void MenuBasePopup();
    void DataFolderClick(const std::string& folder);
    void MenuDbSetupClick();

    QComboBox* ComboSearch = nullptr;
    TStudyListTools Tools;
    TBevelBox* ListBox = nullptr;
    QWidget* HeaderPanel = nullptr;
    QTreeView* ListView = nullptr; // the table view, drawn by the window
    QListView* IconView = nullptr; // icons and list
    QLabel* PathLabel = nullptr;
    QLabel* SelectTitle = nullptr;
    QLabel* SelectLabel = nullptr;
    QPushButton*& ButtonOpen = ButtonOk;

protected:
    TStudyListWnd(TAppSettings& settings, TSettingsStore& store, const QString& name, const QString& title,
        const QSize& client, int sortOrder, QWidget* parent);

    // The folder the list shows.
    virtual std::string dataFolder() const = 0;
    // The folder's studies listed again after the data folder changed.
    virtual void rescan() = 0;
    // After SetViewStyle showed the views of the style; nothing by default.
    virtual void viewStyleShown() { }

    TSettingsStore& m_store;
    TStudyListModel* m_model = nullptr;
    int m_viewStyle = 3;
    TStudyListViews m_views;
};
