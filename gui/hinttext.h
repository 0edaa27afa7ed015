#pragma once

#include <QString>

class QWidget;

// The short and long parts of a hint text "short|long", split at the first "|": a text without "|"
// gives the whole text for both parts, "|" alone two empty parts. Menus, trees, graph titles and
// export headers all split their texts this one way.
QString ShortHint(const QString& text);
QString LongHint(const QString& text);

// Puts a hint on a widget under the mouse: the short part as its tooltip, the long part on the
// status line at once; nothing when neither part changed, so that a hint repeated on every mouse
// move neither flickers the tooltip nor floods the status line.
void ShowWidgetHint(QWidget* widget, const QString& hint);
