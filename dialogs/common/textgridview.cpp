/*
 * Draws two columns of text from stored heights, texts and grey marks. The setters store their
 * values and request a repaint, and paintEvent works out the cells anew each time. The row heights
 * decide how many rows are drawn; texts beyond them are kept but not shown.
 */
#include "dialogs/common/textgridview.h"

#include <QPainter>
#include <QPalette>

TTextGridView::TTextGridView(QWidget* parent)
    : QWidget(parent)
{
    // Qt then does not erase the background, so paintEvent has to fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TTextGridView::SetColumn0Width(int width)
{
    m_column0 = width;
    update();
}

void TTextGridView::SetRowHeights(const std::vector<int>& heights)
{
    m_heights = heights;
    // Rows that remain keep their mark and new ones start unmarked. SetRowGrey ignores rows beyond
    // this size, so the heights have to be set first.
    m_grey.resize(heights.size(), false);
    update();
}

void TTextGridView::SetTexts(const QStringList& column0, const QStringList& column1)
{
    m_texts[0] = column0;
    m_texts[1] = column1;
    update();
}

void TTextGridView::SetRowGrey(int row, bool grey)
{
    if (row >= 0 && row < static_cast<int>(m_grey.size()))
        m_grey[static_cast<std::size_t>(row)] = grey;
    update();
}

void TTextGridView::SetColumn1Centred(bool centred)
{
    m_centred = centred;
    update();
}

// Heights 20, 20 and 15 give 40 for row 2; a row past the end gives the total, 55, and a negative
// row gives 0.
int TTextGridView::RowTop(int row) const
{
    int top = 0;
    for (int r = 0; r < row && r < static_cast<int>(m_heights.size()); ++r)
        top += m_heights[static_cast<std::size_t>(r)];
    return top;
}

int TTextGridView::RowHeight(int row) const
{
    return row >= 0 && row < static_cast<int>(m_heights.size()) ? m_heights[static_cast<std::size_t>(row)] : 0;
}

QString TTextGridView::Text(int column, int row) const
{
    // Lists shorter than the row count are allowed: the missing cells read as empty.
    if (column < 0 || column > 1 || row < 0 || row >= m_texts[column].size())
        return {};
    return m_texts[column][row];
}

bool TTextGridView::RowGrey(int row) const
{
    return row >= 0 && row < static_cast<int>(m_grey.size()) && m_grey[static_cast<std::size_t>(row)];
}

void TTextGridView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& pal = palette();
    // A grid that is disabled only to take no focus keeps the active colours.
    painter.fillRect(rect(), pal.color(QPalette::Active, QPalette::Base));
    const QFontMetrics metrics(font());
    for (int row = 0; row < static_cast<int>(m_heights.size()); ++row) {
        const QColor colour = RowGrey(row) ? pal.color(QPalette::Disabled, QPalette::Text)
                                           : pal.color(QPalette::Active, QPalette::Text);
        painter.setPen(colour);
        const int top = RowTop(row);
        const int height = RowHeight(row);
        const QRect cells[2] = { QRect(0, top, m_column0, height), QRect(m_column0, top, Column1Width(), height) };
        for (int column = 0; column < 2; ++column) {
            // The text is shortened to this narrowed width, so with column 0 at 124 it has 122
            // pixels.
            const QRect cell = cells[column].adjusted(1, 0, -1, 0);
            const QString text = metrics.elidedText(Text(column, row), Qt::ElideRight, cell.width());
            const Qt::Alignment align
                = (column == 1 && m_centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
            painter.drawText(cell, static_cast<int>(align), text);
        }
    }
}
