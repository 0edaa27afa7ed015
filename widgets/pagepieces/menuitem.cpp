#include "widgets/pagepieces/menuitem.h"

#include <QAction>
#include <QMenu>

QAction* AddMenuItem(QMenu* menu, const QString& caption, const QString& hint)
{
    QAction* action = menu->addAction(caption);
    action->setStatusTip(hint);
    return action;
}
