#pragma once

#include <string>

#include <QFontMetrics>
#include <QPainter>
#include <QString>

#include "foundation/colortable.h"

// Text and frame placement of the strip painters, as the classic canvas places them.
namespace render::strip {

inline constexpr TColor kWindowText = kSystemColorFlag | 8;
inline constexpr TColor kHighlight = kSystemColorFlag | 13;

inline QString qs(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Text with its top-left corner at (x, top).
inline void textAt(QPainter& p, int x, int top, const QString& text)
{
    p.drawText(x, top + QFontMetrics(p.font()).ascent(), text);
}

// A rectangle given by its edges, the right and bottom edge exclusive.
inline void frameRect(QPainter& p, int left, int top, int right, int bottom)
{
    if (right - left < 1 || bottom - top < 1)
        return;
    p.drawRect(left, top, right - left - 1, bottom - top - 1);
}

} // namespace render::strip
