#pragma once

class QAction;
class QMenu;
class QString;

// A command appended to a page's popup menu, its hint on the status line while it is highlighted.
QAction* AddMenuItem(QMenu* menu, const QString& caption, const QString& hint);
