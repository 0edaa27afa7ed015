#include "recorder/recorderinfogrid.h"

#include <QApplication>
#include <QPainter>

#include "gui/paint/drawutils.h"

void TRecorderInfoCellPainter::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QPalette palette = QApplication::palette();
    painter->save();
    painter->fillRect(option.rect, palette.color(QPalette::Active, QPalette::Window));
    painter->setPen(palette.color(QPalette::Active, QPalette::WindowText));
    painter->setFont(option.font);
    DrawTextInRect(*painter, option.rect.adjusted(2, 0, -2, 0), index.data().toString(),
        index.column() == 0 ? kAlignLeft : kAlignCenter);
    painter->restore();
}
