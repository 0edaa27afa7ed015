// The main window's menu of external utilities.

#include <QAction>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>

#include "dialogs/messagewnd.h"
#include "dialogs/utilitieswnd.h"
#include "foundation/appsettings.h"
#include "shell/appmainwnd.h"

void TAppMainWnd::BuildUtilitiesMenu()
{
    ClearUtilitiesMenu();
    m_utilities = ReadUtilities(Store());
    QMenu* menu = Menus.MenuUtilities;
    for (std::size_t n = 0; n < m_utilities.size(); ++n) {
        const TUtilities& utility = m_utilities[n];
        auto* item = new QAction(QString::fromStdString(utility.Title), menu);
        TMainMenus::SetHint(item, QStringLiteral("Запуск внешней утилиты"));
        // Linux programs carry no icon of their own; the icon theme may have one by their name.
        const QString iconName = QFileInfo(QString::fromStdString(utility.Module)).baseName();
        if (!iconName.isEmpty() && QIcon::hasThemeIcon(iconName))
            item->setIcon(QIcon::fromTheme(iconName));
        const int index = static_cast<int>(n);
        connect(item, &QAction::triggered, this, [this, index] { UtilityMenuItemClick(index); });
        menu->insertAction(Menus.MenuSeparatorUtils, item);
        m_utilityItems.push_back(item);
    }
}

void TAppMainWnd::ClearUtilitiesMenu()
{
    for (QAction* item : m_utilityItems) {
        Menus.MenuUtilities->removeAction(item);
        delete item;
    }
    m_utilityItems.clear();
    m_utilities.clear();
}

void TAppMainWnd::UtilityMenuItemClick(int index)
{
    if (index < 0 || index >= static_cast<int>(m_utilities.size()))
        return;
    if (!StartUtility(m_utilities[index]))
        ShowMessageWnd(QString::fromUtf8(kUtilityStartError), QStringLiteral("Ошибка"), 1);
}

void TAppMainWnd::MenuUtilsSetupClick()
{
    TUtilitiesWnd dialog(AppSettings(), Store(), this);
    if (ExecModal(dialog) == 1)
        BuildUtilitiesMenu();
}
