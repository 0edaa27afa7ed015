#include "shell/desktopstate.h"

#include <algorithm>
#include <cmath>

bool IsWindowStateValid(const TWindowStateRecord& r)
{
    return IsWindowStateValid(r, QSize(kMainMinWidth, kMainMinHeight)) && r.Extra1 >= kUpperMinHeight
        && r.Extra1 < r.Height;
}

int FirstCollapsedFlag(int page)
{
    int first = 0;
    for (int i = 0; i < page && i < int(kCollapsiblePerPage.size()); ++i)
        first += kCollapsiblePerPage[i];
    return first;
}

QRect DefaultWindowRect(const QRect& workArea)
{
    return QRect(workArea.left(), workArea.top() - 1, workArea.width(), workArea.height() + 2);
}

int DefaultUpperHeight(int clientHeight, int toolBarHeight, int statusBarHeight, int screenHeight)
{
    int height = (clientHeight - toolBarHeight - statusBarHeight) / 2;
    if (screenHeight == 768)
        height -= 14;
    else if (screenHeight == 1024)
        height -= 26;
    else
        height -= static_cast<int>(std::floor(screenHeight * 0.025 + 0.5)) + 1;
    return height;
}

void TSplitRatio::WindowResizing(int next, int current)
{
    const double r = current == 0 ? 1.0 : double(next) / double(current);
    if (m_stored > kUpperMinHeight || r > 1.0)
        m_stored *= r;
    if (m_stored < kUpperMinHeight)
        m_stored = kUpperMinHeight;
}

TStartArguments ParseStartArguments(const QStringList& arguments)
{
    TStartArguments result;
    if (arguments.isEmpty())
        return result;
    result.FilePath = arguments.at(0);
    result.AskPatientData = arguments.size() > 1 && arguments.at(1).compare(QStringLiteral("-d"), Qt::CaseInsensitive) == 0;
    return result;
}
