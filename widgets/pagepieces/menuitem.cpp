/*
 * Adds hinted commands to popup menus and builds the sorting submenu, whose items report their
 * index.
 */
#include "widgets/pagepieces/menuitem.h"

#include <QAction>
#include <QMenu>
#include <QStringList>

QAction* AddMenuItem(QMenu* menu, const QString& caption, const QString& hint)
{
    QAction* action = menu->addAction(caption);
    action->setStatusTip(hint);
    return action;
}

void TSortMenu::Build(QMenu* popup, const QString& hint, const QStringList& orders, const QString& itemHint,
    const std::function<void(int order)>& chosen)
{
    Menu = popup->addMenu(QStringLiteral("Сортировка"));
    Menu->menuAction()->setStatusTip(hint);
    Items.clear();
    for (int order = 0; order < orders.size(); ++order) {
        QAction* item = AddMenuItem(Menu, orders[order], itemHint);
        // No action group joins the items, so checking one leaves the other marks as they are.
        item->setCheckable(true);
        // Each connection keeps its own copy of `chosen` and ends with the submenu.
        QObject::connect(item, &QAction::triggered, Menu, [chosen, order] { chosen(order); });
        Items.push_back(item);
    }
}
