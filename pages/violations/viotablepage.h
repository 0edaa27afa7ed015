#pragma once

#include <array>

#include <QObject>

class QAction;
class QEvent;
class QMenu;
class QPoint;
class QTableWidget;
class TVioFrame;

// The hourly rhythm table of the violations page ("Таблица нарушений ритма"): a row per hour of
// TVioHourTable with its stored column widths, the moves of a click on an extreme's cell, the
// hints of the cells and the popup that goes to the extremes of the current hour.
// User-interface thread only.
class TVioTablePage : public QObject
{
public:
    explicit TVioTablePage(TVioFrame& frame);

    // ---- the page protocol, passed on ----
    // The headings and the stored column widths.
    void Initialize();
    void SaveState();
    // The rows from the page's hour table; without complexes as many empty rows as the view holds.
    void Fill();
    // The columns to the view's width, none narrower than its title (TblGrid's own width first).
    void Scale();

    QTableWidget* TblGrid = nullptr;
    QMenu* TblMenu = nullptr;
    // The popup's moves to the hour's maximum and minimum heart rate and maximum and minimum RR
    // interval, in the order of their columns.
    std::array<QAction*, 4> TblMenuGoto {};

    // The table's popup at a screen point: the row under it becomes current without moving the
    // position; the items are enabled only when the study has complexes.
    void TblMenuPopup(const QPoint& globalPos);
    // An item of the table's popup: the cell of `column` (2-5) in the current row.
    void TblMenuGotoClick(int column);
    // The long part of the hint last set on the table.
    QString TblHint() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenu();

    TVioFrame& m_frame;
    Qt::MouseButton m_pressButton = Qt::NoButton; // of the last press on the table
};
