/*
 * Turns tool bar and menu commands into a change of view style or data folder. Both style commands
 * end in SetViewStyle, which stores the clamped style before the views are switched. A folder
 * change, from the menu or from the set-up dialog, ends in the derived window's rescan, and only
 * when the helper reports that the folder changed.
 */
#include "dialogs/studybase/studylistwnd.h"

#include <algorithm>

#include <QLabel>

#include "dialogs/studybase/databasewnd.h"
#include "foundation/appsettings.h"

TStudyListWnd::TStudyListWnd(TAppSettings& settings, TSettingsStore& store, const QString& name, const QString& title,
    const QSize& client, int sortOrder, QWidget* parent)
    : TFixedDialog(settings, name, title, client, parent)
    , SortOrder(sortOrder)
    , ExecDatabaseWnd([](TDatabaseWnd& wnd) { return wnd.exec(); })
    , m_store(store)
{
}

TStudyListWnd::~TStudyListWnd() = default;

QAbstractItemView* TStudyListWnd::ActiveView() const
{
    return m_views.Active(m_viewStyle);
}

int TStudyListWnd::CurrentRow() const
{
    return m_views.CurrentRow();
}

std::vector<int> TStudyListWnd::SelectedRows() const
{
    return m_views.SelectedRows();
}

void TStudyListWnd::SetViewStyle(int style)
{
    m_viewStyle = std::clamp(style, 0, 3);
    Tools.ApplyViewStyle(m_viewStyle, HeaderPanel, ListView, IconView);
    viewStyleShown();
}

void TStudyListWnd::ButtonViewClick()
{
    // Steps through 0, 1, 2, 3 and back to 0; without the test, the clamp would hold the style at
    // 3.
    SetViewStyle(m_viewStyle == 3 ? 0 : m_viewStyle + 1);
}

void TStudyListWnd::MenuBasePopup()
{
    Tools.FillDataFolderMenu(dataFolder(), PathLabel->fontMetrics(), std::max(PathLabel->width(), 200),
        [this](const std::string& folder) { DataFolderClick(folder); });
}

void TStudyListWnd::DataFolderClick(const std::string& folder)
{
    if (ChooseDataFolder(m_settings, m_store, dataFolder(), folder))
        rescan();
}

void TStudyListWnd::MenuDbSetupClick()
{
    if (RunDatabaseSetup(this, m_settings, m_store, ExecDatabaseWnd))
        rescan();
}
