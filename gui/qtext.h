#pragma once

#include <string>

#include <QString>

namespace gui {

// The program keeps its texts as UTF-8 in std::string; Qt takes them as QString.
inline QString Qs(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace gui
