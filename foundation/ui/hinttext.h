#pragma once

#include <QString>

// The short and long parts of a hint text "short|long", split at the first "|": a text without "|"
// gives the whole text for both parts, "|" alone two empty parts. Menus, trees, graph titles and
// export headers all split their texts this one way.
QString ShortHint(const QString& text);
QString LongHint(const QString& text);
