#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QStyledItemDelegate>

class QPainter;

// The lines of a list drawn by the form's own function, each `height` pixels high and `width`
// wide (the style's width where `width` is negative).
class TListLinePainter : public QStyledItemDelegate
{
public:
    using TPaint = std::function<void(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index)>;

    TListLinePainter(TPaint paint, int height, QObject* parent, int width = -1);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TPaint m_paint;
    int m_height;
    int m_width;
};

// A line of a colour list: `text` 16 pixels in, vertically centred, in `textColor`, after a
// square of `swatch` (none without one) framed by a black pen, 2 pixels in and 11 wide.
void DrawColorListLine(
    QPainter& painter, const QRect& line, std::optional<QColor> swatch, const QString& text, const QColor& textColor);
