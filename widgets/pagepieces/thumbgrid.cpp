/*
 * Keeps which items are marked and which is current, and converts between item indexes, cells and
 * pixel sizes. SetCount sizes the mark array, whose length is the item count; selection then
 * changes the marks and m_markedCount together, so the number of marks is read without a scan.
 * Select follows the Shift or Ctrl state that SetShift left, so the state must be set before it.
 * MoveTarget only computes an index and leaves the selection to its caller.
 */
#include "widgets/pagepieces/thumbgrid.h"

#include <algorithm>

namespace thumbs {

TGridShape EpisodesPageShape()
{
    return TGridShape { 1, false, 1, false, true };
}

TGridShape ShortRowsPageShape()
{
    return TGridShape { 1, false, 1, true, true };
}

TGridShape ReviewWindowShape()
{
    return TGridShape { 1, true, 1, false, false };
}

TGridShape SimilarWindowShape()
{
    return TGridShape { 0, true, 0, false, false };
}

TShift ShiftOf(bool shift, bool ctrl)
{
    // Shift wins when both keys are held.
    return shift ? TShift::Shift : ctrl ? TShift::Ctrl : TShift::None;
}

TThumbGrid::TThumbGrid(TGridShape shape)
    : m_shape(shape)
{
}

void TThumbGrid::SetColumns(int columns)
{
    m_columns = std::max(columns, 1);
}

void TThumbGrid::SetCount(int count)
{
    m_marks.assign(static_cast<std::size_t>(std::max(count, 0)), 0);
    m_markedCount = 0;
    // A current item of -1 becomes 0 once there are items, but nothing is marked until Select,
    // SelectAll or ResetTo.
    m_current = Count() == 0 ? -1 : std::clamp(m_current, 0, Count() - 1);
}

int TThumbGrid::RowCount() const
{
    // Both forms count header row 0. With 6 columns, 12 items give 11 / 6 + 2 = 3 rows in a window
    // and 12 / 6 + 2 = 4 otherwise, the last one empty.
    return m_shape.RowsForWindow ? (Count() - 1) / m_columns + 2 : Count() / m_columns + 2;
}

TCell TThumbGrid::CellOf(int index) const
{
    return TCell { index % m_columns + m_shape.FirstColumn, index / m_columns + 1 };
}

int TThumbGrid::IndexAt(TCell cell) const
{
    const int column = cell.Column - m_shape.FirstColumn;
    if (cell.Row < 1 || column < 0 || column >= m_columns)
        return -1;
    const long long index = static_cast<long long>(cell.Row - 1) * m_columns + column;
    return index < Count() ? static_cast<int>(index) : -1;
}

TCellSize TThumbGrid::CellSizeFor(int gridWidth, int scrollBarWidth) const
{
    const int w = gridWidth - scrollBarWidth - m_shape.WidthAllowance;
    TCellSize size;
    size.Width = std::max(w / m_columns, 0);
    // One pixel must stay free beyond the columns: with 6 of them, w = 601 gives 100, and 601 >=
    // 601 cuts it to 99, while w = 602 keeps 100.
    if (m_columns * (w / m_columns) + 1 >= w && size.Width > 0)
        --size.Width;
    size.Height = m_shape.ShortRows ? size.Width * 19 / 30 + 1 : size.Width * 2 / 3;
    size.ThumbWidth = std::max(size.Width - 4, 0);
    size.ThumbHeight = std::max(size.Height - 4, 0);
    return size;
}

bool TThumbGrid::Select(int index)
{
    if (index < 0 || index >= Count())
        return false;
    auto mark = [this](int i, bool on) {
        // Counts only real changes, so marking an item twice leaves m_markedCount right.
        if ((m_marks[i] != 0) != on) {
            m_marks[i] = on ? 1 : 0;
            m_markedCount += on ? 1 : -1;
        }
    };
    switch (m_shift) {
    case TShift::Shift: {
        // The start is read before the marks are cleared. It is the lowest mark, not the last
        // click: with 3 to 5 marked, Shift on 1 marks 1 to 3, and Shift on 6 then marks 1 to 6.
        const int from = std::max(FirstMarked(), 0);
        std::fill(m_marks.begin(), m_marks.end(), 0);
        m_markedCount = 0;
        for (int i = std::min(from, index); i <= std::max(from, index); ++i)
            mark(i, true);
        break;
    }
    case TShift::Ctrl:
        if (m_marks[index] == 0)
            mark(index, true);
        else if (m_markedCount > 1)
            mark(index, false);
        break;
    case TShift::None:
        std::fill(m_marks.begin(), m_marks.end(), 0);
        m_markedCount = 0;
        mark(index, true);
        break;
    }
    // Ctrl may have just unmarked this item, so the current item need not be marked.
    m_current = index;
    return true;
}

void TThumbGrid::SelectAll()
{
    std::fill(m_marks.begin(), m_marks.end(), 1);
    m_markedCount = Count();
}

void TThumbGrid::ResetTo(int index)
{
    std::fill(m_marks.begin(), m_marks.end(), 0);
    m_markedCount = 0;
    if (Count() == 0) {
        m_current = -1;
        return;
    }
    m_current = std::clamp(index, 0, Count() - 1);
    m_marks[m_current] = 1;
    m_markedCount = 1;
}

bool TThumbGrid::IsMarked(int index) const
{
    return index >= 0 && index < Count() && m_marks[index] != 0;
}

int TThumbGrid::FirstMarked() const
{
    if (m_markedCount == 0)
        return -1;
    const auto it = std::find(m_marks.begin(), m_marks.end(), 1);
    return it == m_marks.end() ? -1 : static_cast<int>(it - m_marks.begin());
}

std::vector<int> TThumbGrid::MarkedIndexes() const
{
    std::vector<int> out;
    out.reserve(static_cast<std::size_t>(m_markedCount));
    for (int i = 0; i < Count(); ++i)
        if (m_marks[i] != 0)
            out.push_back(i);
    return out;
}

int TThumbGrid::MoveTarget(TGridMove move, int pageRows) const
{
    if (Count() == 0)
        return -1;
    const int current = m_current < 0 ? 0 : m_current;
    const TCell at = CellOf(current);
    const int first = m_shape.FirstColumn;
    const int last = first + m_columns - 1;
    const int lastRow = RowCount() - 1;
    const int page = std::max(pageRows, 1);
    switch (move) {
    case TGridMove::Left:
        if (at.Column > first)
            return IndexAt({ at.Column - 1, at.Row });
        return m_shape.PageKeys && current > 0 ? current - 1 : -1;
    case TGridMove::Right:
        // IndexAt gives -1 for a cell without an item, so Right after the last item of a
        // part-filled row goes nowhere.
        if (at.Column < last)
            return IndexAt({ at.Column + 1, at.Row });
        return m_shape.PageKeys && current + 1 < Count() ? current + 1 : -1;
    case TGridMove::Up:
        return at.Row > 1 ? IndexAt({ at.Column, at.Row - 1 }) : -1;
    case TGridMove::Down:
        return at.Row < lastRow ? IndexAt({ at.Column, at.Row + 1 }) : -1;
    case TGridMove::PageUp:
        return at.Row > 1 ? IndexAt({ at.Column, std::max(at.Row - page, 1) }) : -1;
    case TGridMove::PageDown:
        // The jump is cut to the last row; if the cell there holds no item, the move gives -1.
        return at.Row < lastRow ? IndexAt({ at.Column, std::min(at.Row + page, lastRow) }) : -1;
    case TGridMove::Home:
        return IndexAt({ first, at.Row });
    case TGridMove::End:
        return IndexAt({ last, at.Row });
    case TGridMove::First:
        return 0;
    case TGridMove::Last:
        return m_shape.PageKeys ? Count() - 1 : IndexAt({ last, lastRow });
    }
    return -1;
}

bool TThumbGrid::DragStarts(bool buttonHeld, int pressIndex, int dx, int dy, int startDistance)
{
    // Squares are compared, so no root is needed: a move of 6 and 8 pixels gives 100, which does
    // not pass a start distance of 10.
    return buttonHeld && pressIndex >= 0
        && static_cast<long long>(dx) * dx + static_cast<long long>(dy) * dy
        > static_cast<long long>(startDistance) * startDistance;
}

} // namespace thumbs
