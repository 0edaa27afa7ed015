#pragma once

#include <vector>

#include <QColor>
#include <QStringList>
#include <QTableWidget>

#include "widgets/kit/fixeddialog.h"

// The read-only two-column table of the technical details and screening windows: titles in
// column 0 (drawn one pixel from the cell's left edge), values centred in column 1, texts
// vertically centred and shortened with a trailing ellipsis, grid lines, each row on its own
// background colour, no headers and no scroll bars. It takes no focus and no selection.
class TBevelBox;

class TDetailsGrid : public QTableWidget
{
public:
    TDetailsGrid(int rows, int rowHeight, QWidget* parent);

    // Column 0 is `width` wide; column 1 takes the rest of the client width less `spare`.
    void SetColumn0Width(int width, int spare);
    void SetTitles(const QStringList& titles);
    void SetValues(const QStringList& values);
    void SetRowColor(int row, const QColor& color);
    QString Text(int column, int row) const;
    QColor RowColor(int row) const;

private:
    class TCellPainter;
    std::vector<QColor> m_colors;
};

// The base of the details windows: the box with its caption in bold, the grid in it (in the
// dialog's own font) and the "Закрыть" button (ButtonCancel), the default one, which closes the
// dialog with 2; makeDetailsFrame makes them.
class TDetailsWnd : public TFixedDialog
{
public:
    using TFixedDialog::TFixedDialog;

    TBevelBox* BevelBox = nullptr;
    TDetailsGrid* Grid = nullptr;

protected:
    void makeDetailsFrame(
        const QString& caption, const QRect& box, int rows, int rowHeight, const QRect& grid, const QRect& close);
};
