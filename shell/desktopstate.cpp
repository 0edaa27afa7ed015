#include "shell/desktopstate.h"

#include <algorithm>
#include <cmath>

#include "platform/core/bytes.h"

std::array<uint8_t, kWindowStateSize> EncodeWindowState(const TWindowStateRecord& record)
{
    std::vector<uint8_t> out;
    core::ByteWriter w(out);
    w.i32(record.Left);
    w.i32(record.Top);
    w.i32(record.Width);
    w.i32(record.Height);
    w.i32(record.State);
    w.i32(record.UpperHeight);
    w.zeros(8);
    std::array<uint8_t, kWindowStateSize> bytes {};
    std::copy(out.begin(), out.end(), bytes.begin());
    return bytes;
}

std::optional<TWindowStateRecord> DecodeWindowState(std::span<const uint8_t> bytes)
{
    if (bytes.size() != kWindowStateSize)
        return std::nullopt;
    core::ByteReader r(bytes);
    TWindowStateRecord record;
    record.Left = r.i32("left");
    record.Top = r.i32("top");
    record.Width = r.i32("width");
    record.Height = r.i32("height");
    record.State = r.i32("window state");
    record.UpperHeight = r.i32("upper height");
    if (!r.ok())
        return std::nullopt;
    return record;
}

bool IsWindowStateValid(const TWindowStateRecord& r)
{
    return r.Height >= kMainMinHeight && r.Width >= kMainMinWidth && r.UpperHeight >= kUpperMinHeight
        && r.UpperHeight < r.Height && r.State >= 0 && r.State <= 2;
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
