/*
 * Lets one callback draw the rows of a list, the rows of a drop-down and the face of the closed
 * combo box, so an item looks alike in each place. The combo hands the callback to its own
 * delegate and also calls it directly when painting itself.
 */
#include "dialogs/analysis/profiles/drawnitems.h"

#include <utility>

#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

TItemPainter::TItemPainter(TDrawItem draw, int itemHeight, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_draw(std::move(draw))
    , m_itemHeight(itemHeight)
{
}

void TItemPainter::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Saved and restored so that a pen, font or clip set by the callback does not carry over to
    // the next row.
    painter->save();
    m_draw(*painter, option.rect, index.row(), (option.state & QStyle::State_Selected) != 0);
    painter->restore();
}

QSize TItemPainter::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), m_itemHeight);
}

TDrawnCombo::TDrawnCombo(TDrawItem draw, QWidget* parent)
    : QComboBox(parent)
    , m_draw(std::move(draw))
{
    // The view does not take ownership of a delegate; the combo box as parent deletes it.
    view()->setItemDelegate(new TItemPainter(m_draw, 16, this));
}

void TDrawnCombo::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect face = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    painter.save();
    // With nothing selected currentIndex() is -1, so the callback has to accept a negative item.
    m_draw(painter, face, currentIndex(), hasFocus());
    painter.restore();
}
