/*
 * Runs the correlation tab: the codes chosen in the two axis combos go through rebuild(), which
 * recomputes m_view and passes its result to the chart and its cells to the statistics grid. A
 * click on a listed diagram sets the combos and takes the same path, while choosing or swapping
 * axes drops the list selection first. Mouse moves and clicks on the chart look for the nearest
 * quantum in m_view, to show its hint and mark or to hand its position to m_moveTo. The widgets'
 * handlers hold a plain pointer to the tab, so it has to stay alive as long as they can fire.
 */
#include "pages/corrtab.h"

#include <cmath>

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QRect>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolButton>

#include "foundation/appsettings.h"
#include "gui/chartwidget.h"
#include "pages/varreportdialogs.h"
#include "pages/reportpanel.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"
#include "widgets/pagepieces/corrchart.h"
#include "widgets/pagepieces/resizehook.h"

namespace {

// The colour is taken from the parent's palette once, at creation. Without autoFillBackground a
// plain child widget would not paint its Window colour and the line would stay invisible.
QWidget* ctLine(QWidget* parent, QPalette::ColorRole role, const char* name)
{
    auto* line = new QWidget(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setFixedWidth(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, parent->palette().color(role));
    line->setPalette(palette);
    return line;
}

// The mark over a quantum's point reaches this far to each side.
constexpr int kCtMarkReach = 7;

} // namespace

TCorrTab::TCorrTab(const TPageContext& context, TCorrPage page, const TCorrTabWidgets& widgets,
    std::function<void()> modified, std::function<void(std::int32_t)> moveTo)
    : m_context(context)
    , m_page(page)
    , m_w(widgets)
    , m_modified(std::move(modified))
    , m_moveTo(std::move(moveTo))
    , m_view(context.Study, page)
    , m_diagrams(context.Study, page)
{
    // The chart at the left, the statistics at the right.
    delete m_w.CorrPanel->layout();
    ChartPanel = new QWidget(m_w.CorrPanel);
    ChartPanel->setObjectName(QStringLiteral("ChartPanel"));
    CorrChart = new gui::TChartWidget(ChartPanel);
    CorrChart->setObjectName(QStringLiteral("CorrChart"));
    CorrChart->setMouseTracking(true);
    auto* chartLayout = new QHBoxLayout(ChartPanel);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->setSpacing(0);
    chartLayout->addWidget(CorrChart, 1);
    chartLayout->addWidget(ctLine(ChartPanel, QPalette::Dark, "CorrShape1"));
    InfoPanel = new QWidget(m_w.CorrPanel);
    InfoPanel->setObjectName(QStringLiteral("InfoPanel"));
    InfoPanel->setFixedWidth(334);
    QWidget* shape2 = ctLine(InfoPanel, QPalette::Light, "CorrShape2");
    shape2->setGeometry(0, 0, 1, 4000);
    // Changing the parent hides a widget, which is why show() follows below. The panel width of
    // 334 is the grid's 318 plus 8 pixels on each side.
    m_w.CorrGrid->setParent(InfoPanel);
    m_w.CorrGrid->setMinimumWidth(0);
    m_w.CorrGrid->setMaximumWidth(QWIDGETSIZE_MAX);
    m_w.CorrGrid->setFixedWidth(318);
    m_w.CorrGrid->move(8, 8);
    m_w.CorrGrid->show();
    // A widget accepts a layout only when it has none, so this relies on the old one having been
    // deleted above.
    auto* layout = new QHBoxLayout(m_w.CorrPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ChartPanel, 1);
    layout->addWidget(InfoPanel);
    ArrangeOnResize(InfoPanel, [this] { InfoPanelResize(); });

    // Each row outside the sections gets a value item here, because rebuild() only writes into
    // items that exist and passes over rows without one.
    for (int row = 0; row < m_w.CorrGrid->rowCount(); ++row) {
        if (TCorrGridPainter::IsSectionRow(row))
            m_w.CorrGrid->setSpan(row, 0, 1, 2);
        else if (m_w.CorrGrid->item(row, 1) == nullptr)
            m_w.CorrGrid->setItem(row, 1, new QTableWidgetItem());
    }
    // The labels take what they need; the values, equations above all, take the rest.
    m_w.CorrGrid->setColumnWidth(0, 150);
    // The painter gets a callback instead of a fixed flag, since its answer changes with the
    // grid's enabled state and with the value text of row 2, which rebuild() rewrites.
    m_w.CorrGrid->setItemDelegate(new TCorrGridPainter(
        m_w.CorrGrid, m_context.Colors,
        [this] {
            const QTableWidgetItem* r = m_w.CorrGrid->item(2, 1);
            return r != nullptr && !r->text().isEmpty() && m_w.CorrGrid->isEnabled();
        },
        m_context.Settings.PickCategory));
    m_w.CorrGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this point in viewport coordinates, so the viewport does the mapping;
    // mapping from the table itself would be off by any header or frame.
    QObject::connect(m_w.CorrGrid, &QWidget::customContextMenuRequested, m_w.CorrGrid,
        [this](const QPoint& at) { m_w.RegressPopup->exec(m_w.CorrGrid->viewport()->mapToGlobal(at)); });

    SetUpCorrChart(CorrChart->Edit());
    ApplyColors();
    CorrChart->OnMouseMove = [this](const QPoint& at) { MouseMove(at); };
    CorrChart->OnClick = [this](const QPoint& at) { Click(at); };
    CorrChart->OnContextMenu = [this](const QPoint&, const QPoint& global) { m_w.RegressPopup->exec(global); };

    InstallReportLines(m_w.Regress.List, m_diagrams,
        [this] { m_w.Regress.Del->setEnabled(m_w.Regress.List->isEnabled() && m_diagrams.HasSelection()); });
    // itemClicked comes from the mouse, not from selection changes made in code, so refreshing the
    // list does not load a diagram's axes by itself.
    QObject::connect(m_w.Regress.List, &QListWidget::itemClicked, m_w.Regress.List, [this] { RegressListClick(); });
}

// On the QT page the index is the code, so the order of the items matters. On the ST page item
// data that does not convert to a number gives -1, like no selection.
int TCorrTab::CodeOf(const QComboBox* combo) const
{
    if (combo->currentIndex() < 0)
        return -1;
    if (m_page == TCorrPage::Qt)
        return combo->currentIndex();
    bool ok = false;
    const int code = combo->currentData().toInt(&ok);
    return ok ? code : -1;
}

// Signals are blocked so that setting the combo does not set off its change handlers; the caller
// runs rebuild() once, after both axes are in place. An unknown code clears the selection.
void TCorrTab::SelectCode(QComboBox* combo, int code) const
{
    const QSignalBlocker quiet(combo);
    if (m_page == TCorrPage::Qt)
        combo->setCurrentIndex(code >= 0 && code < combo->count() ? code : -1);
    else
        combo->setCurrentIndex(code >= 0 ? combo->findData(code) : -1);
}

void TCorrTab::Rebuild(double unitsPerMv)
{
    m_view.UnitsPerMv = unitsPerMv;
    rebuild();
}

// The mark is removed first, since it sits at the pixel position of a quantum in the previous
// diagram. The scale last given to Rebuild stays in m_view, so axis changes need not pass it
// again.
void TCorrTab::rebuild()
{
    CorrChart->ClearOverlayMark();
    m_view.Rebuild(CodeOf(m_w.AxisX.Combo), CodeOf(m_w.AxisY.Combo));
    FillCorrChart(CorrChart->Edit(), m_view.Result, QString::fromStdString(m_view.RightTitle()));
    for (int row = 0; row < 18; ++row)
        if (QTableWidgetItem* item = m_w.CorrGrid->item(row, 1))
            item->setText(QString::fromStdString(m_view.Cells[static_cast<std::size_t>(row)]));
    m_w.CorrGrid->viewport()->update();
}

void TCorrTab::ApplyColors()
{
    ApplyCorrChartColors(CorrChart->Edit(), m_context.Colors);
    m_w.CorrGrid->viewport()->update();
}

void TCorrTab::InfoPanelResize()
{
    CorrInfoPanelResize(m_w.CorrGrid, InfoPanel->height());
}

// ---- the diagram list ----------------------------------------------------------------------------

void TCorrTab::FillRegressList()
{
    // Each change to m_diagrams in this class, its Selected field included, is followed by
    // ShowReportLines to bring the list widget into step.
    m_diagrams.Refill();
    ShowReportLines(m_w.Regress.List, m_diagrams);
}

// Does nothing until both axes are chosen. The list is refreshed whatever the outcome, but
// m_modified runs only when AddOrEdit reports a change, and only if it is set, because calling an
// empty std::function throws.
void TCorrTab::AddRegress()
{
    const int x = CodeOf(m_w.AxisX.Combo);
    const int y = CodeOf(m_w.AxisY.Combo);
    if (x < 0 || y < 0)
        return;
    // The ST dialog names the axes by their combo texts, the QT dialog by the long texts.
    const auto text = [this](int code) {
        return m_page == TCorrPage::St ? TCorrView::ParamComboText(m_page, code) : TCorrView::ParamName(m_page, code);
    };
    TVarReportDialogs dialogs(m_context.Dialogs, m_context.Study.TimeBase(), m_w.Regress.List->window());
    const bool added = m_diagrams.AddOrEdit(dialogs, x, y, text(x), text(y));
    ShowReportLines(m_w.Regress.List, m_diagrams);
    if (added && m_modified)
        m_modified();
}

void TCorrTab::DeleteRegress()
{
    const bool deleted = m_diagrams.DeleteSelected();
    ShowReportLines(m_w.Regress.List, m_diagrams);
    if (deleted && m_modified)
        m_modified();
}

void TCorrTab::DeleteAllRegress()
{
    TVarReportDialogs dialogs(m_context.Dialogs, m_context.Study.TimeBase(), m_w.Regress.List->window());
    const bool deleted = m_diagrams.DeleteAll(dialogs);
    ShowReportLines(m_w.Regress.List, m_diagrams);
    if (deleted && m_modified)
        m_modified();
}

// Without a selected diagram the combos and the chart stay as they are. The list selection is kept
// here, since the axes now match it.
void TCorrTab::RegressListClick()
{
    const TQtDiagram* diagram = m_diagrams.SelectedDiagram();
    if (diagram == nullptr)
        return;
    SelectCode(m_w.AxisX.Combo, diagram->AxisX);
    SelectCode(m_w.AxisY.Combo, diagram->AxisY);
    rebuild();
}

// ---- the axis menus ------------------------------------------------------------------------------

void TCorrTab::AxisMenuClick(bool axisX, int code)
{
    if (code < 0)
        return;
    SelectCode(axisX ? m_w.AxisX.Combo : m_w.AxisY.Combo, code);
    // The axes were chosen by hand and need no longer match the selected diagram, so the selection
    // is dropped.
    m_diagrams.Selected = -1;
    ShowReportLines(m_w.Regress.List, m_diagrams);
    rebuild();
}

// Swaps positions, not codes, which relies on both combos listing the same items in the same
// order. Both indexes are read before either is set: 2 and 5 become 5 and 2, and an empty axis
// (-1) moves across as well.
void TCorrTab::SwapAxes()
{
    const int x = m_w.AxisX.Combo->currentIndex();
    const int y = m_w.AxisY.Combo->currentIndex();
    {
        const QSignalBlocker quietX(m_w.AxisX.Combo);
        const QSignalBlocker quietY(m_w.AxisY.Combo);
        m_w.AxisX.Combo->setCurrentIndex(y);
        m_w.AxisY.Combo->setCurrentIndex(x);
    }
    m_diagrams.Selected = -1;
    ShowReportLines(m_w.Regress.List, m_diagrams);
    rebuild();
}

// ---- the mouse over the chart --------------------------------------------------------------------

void TCorrTab::toPixel(double x, double y, double& px, double& py) const
{
    const gui::TChart& chart = CorrChart->Chart();
    px = chart.BottomAxis().ValueToPixelF(x);
    py = chart.LeftAxis().ValueToPixelF(y);
}

// The search gets a projection to pixels along with the mouse point, so closeness can be judged as
// seen on the screen although the axes may differ in unit and scale. The result points into
// m_view.Quanta and should not be kept across a rebuild.
const TCorrQuantValue* TCorrTab::nearestAt(const QPoint& at) const
{
    const TCorrView::TNearest nearest
        = m_view.Nearest([this](double x, double y, double& px, double& py) { toPixel(x, y, px, py); }, at.x(), at.y());
    return TCorrView::IsNear(nearest) ? &m_view.Quanta[static_cast<std::size_t>(nearest.Index)] : nullptr;
}

void TCorrTab::MouseMove(const QPoint& at)
{
    if (!m_view.MouseActive())
        return;
    // The hint starts as the axis values under the mouse and is replaced by the quantum's own when
    // one is near. The mark is cleared on each move, so it goes away once the mouse leaves the
    // quantum.
    const gui::TChart& chart = CorrChart->Chart();
    std::string hint = m_view.ValueHint(chart.BottomAxis().PixelToValue(at.x()), chart.LeftAxis().PixelToValue(at.y()));
    CorrChart->ClearOverlayMark();
    if (const TCorrQuantValue* quant = nearestAt(at)) {
        hint = m_view.QuantHint(*quant);
        double px = 0;
        double py = 0;
        toPixel(quant->X, quant->Y, px, py);
        const QPoint centre(static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py)));
        // With a reach of 7 the square is 15 pixels wide: a centre at x 100 covers 93 to 107.
        CorrChart->SetOverlayMark(
            QRect(centre.x() - kCtMarkReach, centre.y() - kCtMarkReach, 2 * kCtMarkReach + 1, 2 * kCtMarkReach + 1));
    }
    CorrChart->SetHint(QString::fromStdString(hint));
}

void TCorrTab::Click(const QPoint& at)
{
    if (!m_view.MouseActive())
        return;
    const TCorrQuantValue* quant = nearestAt(at);
    if (quant == nullptr)
        return;
    // A quantum may have no target, in which case the click has no effect.
    const std::optional<std::int32_t> target = m_view.ClickTarget(*quant);
    if (target && m_moveTo)
        m_moveTo(*target);
}
