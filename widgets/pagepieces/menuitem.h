#pragma once

#include <functional>
#include <vector>

#include <QStringList>

class QAction;
class QMenu;

// A command appended to a page's popup menu, its hint on the status line while it is highlighted.
QAction* AddMenuItem(QMenu* menu, const QString& caption, const QString& hint);

// The submenu "Сортировка" of a page's popup menu: a checkable item for each order of the page's
// grid, in the order the page numbers them.
struct TSortMenu
{
    QMenu* Menu = nullptr;
    std::vector<QAction*> Items;

    // Appends the submenu to `popup` with `hint` on the status line over it, and an item for each
    // of `orders` with `itemHint`; an item chosen calls `chosen` with its order's index.
    void Build(QMenu* popup, const QString& hint, const QStringList& orders, const QString& itemHint,
        const std::function<void(int order)>& chosen);
};
