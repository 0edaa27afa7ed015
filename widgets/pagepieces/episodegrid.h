#pragma once

#include <functional>
#include <vector>

#include <QColor>
#include <QObject>
#include <QRect>
#include <QStringList>

class QEvent;
class QPainter;
class QTableWidget;

// The episode tables of the ST and QT pages ("Значимая динамика ST", "Значимая динамика QT"): a
// raised title row (the table's header), rows of 17 pixels under their grid line, single cells
// selected, texts centred and shortened with an ellipsis, the current row in light blue except its
// focused cell, rows without an episode in grey, and a column of check marks for the report flag.
// The pages fill the texts and flags and handle the selection; this draws and hit-tests.

inline constexpr int EpisodeGridRowHeight = 17;
// The current row of an episode table, and of the ST page's list, while its cell is not focused.
inline const QColor EpisodeCurrentRowColor(200, 230, 255);

// Sets up the table: header, rows, selection, painting. `episodes` tells how many of the first
// rows name an episode; the cells of column `reportColumn` show the check image of their flag.
void SetUpEpisodeGrid(QTableWidget* grid, int reportColumn, std::function<int()> episodes);

struct TEpisodeGridRow
{
    QStringList Texts; // from column 0; the report column's text is not shown
    bool Included = false;
};
// Puts `rowCount` rows into the table without announcing a change of the current cell: the
// given rows, then empty ones. The current cell stays where it still exists (the first row's when
// there was none).
void FillEpisodeGridRows(QTableWidget* grid, int reportColumn, const std::vector<TEpisodeGridRow>& rows, int rowCount);

// How many rows of `rowHeight` pixels and their grid line fill `height`.
int EpisodeRowsInHeight(int height, int rowHeight);

// Where the check image of a cell lies: the image's square centred in the cell, one pixel below
// the exact centre.
QRect EpisodeCheckRect(const QRect& cell);
// The row whose check image in `reportColumn` holds the point (viewport coordinates); -1 when the
// point misses every check image.
int EpisodeCheckRowAt(const QTableWidget* grid, int reportColumn, const QPoint& at);

// Repaints one row of the table (nothing for a row it does not have).
void RepaintEpisodeRow(QTableWidget* grid, int row);

// Hands the events of a watched object to a closure, which returns true to stop an event there.
// The hook belongs to the watched object.
class TEventHook : public QObject
{
public:
    TEventHook(QObject* watched, std::function<bool(QEvent* event)> handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool(QEvent* event)> m_handler;
};
