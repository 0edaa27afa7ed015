#pragma once

#include <functional>
#include <string>

#include <QWidget>

class QFontMetrics;
class QPainter;
class TEpisModel;

// The episodes page's statistics table: 3 columns (the kind, "Всего", "Отчет") and 20 rows 12
// pixels high with 1-pixel grid lines; columns 1 and 2 are 34 pixels wide and column 0 takes the
// rest. Row 0 is a raised heading on the button face; rows 1-19 are on the window colour, their
// caption grey while the row's total is no number. Column 0 of rows 1-19 is left-aligned one pixel
// in, every other cell centred; texts that do not fit end in an ellipsis.
void DrawEpisStatGrid(QPainter& painter, const QSize& size, const TEpisModel& model, const QPalette& palette);
// The table row under y (0-19), -1 below the last row.
int EpisStatRowAt(int y);
// The width the table needs to show every kind's caption whole at `metrics`.
int EpisStatGridWidthNeeded(const QFontMetrics& metrics);

// The widget over DrawEpisStatGrid: a press of any button reports its row (the page steps
// through that kind); a mouse move reports the row under the mouse (-1 outside the rows).
class TEpisStatGrid : public QWidget
{
public:
    explicit TEpisStatGrid(const TEpisModel& model, QWidget* parent = nullptr);

    std::function<void(int row)> OnRowPress;
    std::function<void(int row)> OnRowHover;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    const TEpisModel& m_model;
};
