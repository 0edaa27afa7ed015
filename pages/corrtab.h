#pragma once

#include <cstdint>
#include <functional>

#include <QPoint>
#include <QString>

#include "pages/corrview.h"
#include "pages/streportlist.h"
#include "widgets/pagepieces/quantpageparts.h"
#include "widgets/pagepieces/pagecontext.h"

class QComboBox;
class QMenu;
class QTableWidget;
class QWidget;

namespace gui {
class TChartWidget;
}

// The page's widgets of the correlation tab; the page made them (the chart is made here).
struct TCorrTabWidgets
{
    QWidget* CorrPanel = nullptr;
    QTableWidget* CorrGrid = nullptr;
    TQuantCorrAxis AxisX; // the combos choose the diagram's axes
    TQuantCorrAxis AxisY;
    TQuantReportControls Regress; // the diagrams in the report
    QMenu* RegressPopup = nullptr;
};

// The correlation tab of the ST and QT pages over its widgets: the chart beside the statistics
// grid, the recomputation, the mouse over the chart, the axis menus and the diagram list. The ST
// combos hold their codes as item data, the QT combos by index.
class TCorrTab
{
public:
    TCorrTab(const TPageContext& context, TCorrPage page, const TCorrTabWidgets& widgets,
        std::function<void()> modified, std::function<void(std::int32_t)> moveTo);

    QWidget* InfoPanel = nullptr;
    QWidget* ChartPanel = nullptr;
    gui::TChartWidget* CorrChart = nullptr;

    TCorrView& View() { return m_view; }

    // The code of a combo's selection (-1 none), and the selection of a code (none when absent).
    int CodeOf(const QComboBox* combo) const;
    void SelectCode(QComboBox* combo, int code) const;

    void Rebuild(double unitsPerMv);
    void ApplyColors();
    void InfoPanelResize();

    void FillRegressList();
    void AddRegress();
    void DeleteRegress();
    void DeleteAllRegress();
    // Shows the selected diagram's axes.
    void RegressListClick();
    // The axis menus' items carry their code in their data; a negative code does nothing.
    void AxisMenuClick(bool axisX, int code);
    void SwapAxes();
    void MouseMove(const QPoint& at);
    void Click(const QPoint& at);

private:
    void rebuild();
    void toPixel(double x, double y, double& px, double& py) const;
    const TCorrQuantValue* nearestAt(const QPoint& at) const;

    TPageContext m_context;
    TCorrPage m_page;
    TCorrTabWidgets m_w;
    std::function<void()> m_modified;
    std::function<void(std::int32_t)> m_moveTo;
    TCorrView m_view;
    TCorrDiagramList m_diagrams;
};
