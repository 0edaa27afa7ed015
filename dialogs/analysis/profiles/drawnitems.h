#pragma once

#include <functional>

#include <QComboBox>
#include <QStyledItemDelegate>

class QPainter;

// Owner-drawn items of the profile dialog's lists and drop-down lists: the form draws each item
// (its rectangle, its row, whether it is selected) with one function for the list, the drop-down
// and the closed combo box alike.
using TDrawItem = std::function<void(QPainter& painter, const QRect& rect, int item, bool selected)>;

class TItemPainter : public QStyledItemDelegate
{
public:
    TItemPainter(TDrawItem draw, int itemHeight, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TDrawItem m_draw;
    int m_itemHeight;
};

// A drop-down list whose items and closed face are drawn by DrawItem.
class TDrawnCombo : public QComboBox
{
public:
    TDrawnCombo(TDrawItem draw, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TDrawItem m_draw;
};
