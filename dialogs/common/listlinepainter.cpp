/*
 * Lets a list draw its lines through a function given by the form, with a fixed line height, and
 * offers a ready drawing of a colour swatch followed by text.
 */
#include "dialogs/common/listlinepainter.h"

#include <utility>

#include <QPainter>

TListLinePainter::TListLinePainter(TPaint paint, int height, QObject* parent, int width)
    : QStyledItemDelegate(parent)
    , m_paint(std::move(paint))
    , m_height(height)
    , m_width(width)
{
}

void TListLinePainter::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    m_paint(*painter, option, index);
}

QSize TListLinePainter::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QSize(m_width < 0 ? QStyledItemDelegate::sizeHint(option, index).width() : m_width, m_height);
}

void DrawColorListLine(
    QPainter& painter, const QRect& line, std::optional<QColor> swatch, const QString& text, const QColor& textColor)
{
    if (swatch) {
        painter.setPen(Qt::black);
        painter.setBrush(*swatch);
        // A one-pixel outline reaches one pixel past the rectangle, hence the -1: from left 0 the
        // frame covers x 2 to 12, 11 pixels.
        painter.drawRect(QRect(line.left() + 2, line.top() + 1, 11, line.height() - 2).adjusted(0, 0, -1, -1));
    }
    painter.setPen(textColor);
    painter.drawText(line.adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
}
