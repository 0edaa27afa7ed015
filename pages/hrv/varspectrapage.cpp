// The spectral sub-page: the autoregressive and the Fourier spectrum of the selected fragment side by
// side, flat or as a 3-D stack of slices, each with its value box, and the console with the
// fragment's figures, its stationarity, the scale and the 3-D controls.

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "dialogs/common/drawngrid.h"
#include "foundation/colortable.h"
#include "gui/chart.h"
#include "gui/chartcanvas.h"
#include "gui/chartseries.h"
#include "gui/chartwidget.h"
#include "gui/hinttext.h"
#include "gui/paint/colormath.h"
#include "gui/paint/drawutils.h"
#include "pages/hrv/varcharts.h"
#include "pages/hrv/varcontrols.h"
#include "pages/hrv/varframe.h"
#include "pages/hrv/varrhythmpage.h"
#include "pages/hrv/varspectrapage.h"
#include "widgets/controls/collapsepanel.h"
#include "widgets/controls/slider.h"
#include "widgets/kit/controlutils.h"
#include "widgets/pagepieces/resizehook.h"

namespace {

constexpr int kSpectrSideMinimum = 220; // each side of the splitter
// Row heights in pixels. FragmentGrid's rows may grow later to suit the console's font, while
// SpectrGrid's keep kSpectrGridRow.
constexpr int kSpectrStatRow = 12;
constexpr int kSpectrStationaryRow = 34;
constexpr int kSpectrGridRow = 14;
constexpr int kSpectrFirstColumn = 65;
constexpr int kSpectrValueColumn = 52;
constexpr int kSpectrBoxRightGap = 21; // the value box ends this far left of the chart's right edge
constexpr int kSpectrTitleRoom = 40; // the title box needs this much room left of the value box
// The slider's middle position, used when the charts and the slider are built and again for each
// new study, so that axis and slider start from the same scale.
constexpr int kSpectrDefaultScale = 50;
const TColor kSpectrBackLines = RgbColor(128, 128, 128);
const TColor kSpectrBackOutline = RgbColor(192, 192, 192);

// The box frame takes a pixel on each side, which is the "+ 2" in the heights given to these
// grids. Without a focus policy a click on a grid leaves the keyboard where it was.
QTableWidget* spectrGrid(QWidget* parent, int rows, int columns, int rowHeight, const char* name, TDrawGridCell draw)
{
    QTableWidget* grid = VarDrawnGrid(parent, rows, columns, rowHeight, name, std::move(draw));
    grid->setFrameShape(QFrame::Box);
    grid->setFocusPolicy(Qt::NoFocus);
    return grid;
}

// Creates the chart with a single area series. That series 0 is the front spectrum and stays for
// the chart's whole life; setUpSpectrumCharts appends and removes only the back slices after it.
gui::TChartWidget* spectrChart(QWidget* panel, const char* name, const char* title, const char* seriesName)
{
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* widget = new gui::TChartWidget(panel);
    widget->setObjectName(QString::fromLatin1(name));
    layout->addWidget(widget);
    gui::TChart& chart = widget->Edit();
    SetUpVarChart(chart, QString::fromUtf8(title), QStringLiteral("Ось X - Гц,    Ось Y - с2/Гц"));
    chart.BottomAxis().SetMinMax(0, SpectrumMaxFrequency);
    chart.BottomAxis().LabelsFormat = " ###0.00 ";
    // The same function and position as the scale slider starts with, so the axis agrees with the
    // slider before applyScale has run for the first time.
    chart.LeftAxis().SetMinMax(0, TVarSpectra::ScaleMaximum(kSpectrDefaultScale));
    chart.LeftAxis().Increment = 0.01;
    gui::TChartSeries& front = chart.AddSeries(gui::TSeriesKind::Area);
    front.Title = QString::fromLatin1(seriesName);
    front.Area.LinesVisible = false;
    front.Area.LinesPen.Color = kSpectrBackLines;
    return widget;
}

// Where each cell of SpectrGrid lies in the box, from the grid's column widths and row heights.
QRect spectrCellRect(const QTableWidget* grid, int row, int column)
{
    // The rectangle is relative to the grid's own top left corner; the painting code shifts it to
    // the place of the box on the chart. Each column or row before the cell adds its size and one
    // separating line.
    int x = 0;
    for (int c = 0; c < column; ++c)
        x += grid->columnWidth(c) + kDrawnGridLine;
    int y = 0;
    for (int r = 0; r < row; ++r)
        y += grid->rowHeight(r) + kDrawnGridLine;
    return QRect(x, y, grid->columnWidth(column), grid->rowHeight(row));
}

// Counts only the lines between cells, as the outer border belongs to the box drawn around them.
// Columns of 65, 52, 52 and 52 with three lines give a width of 224; ten rows of 14 with nine
// lines give a height of 149.
QSize spectrGridSize(const QTableWidget* grid)
{
    int width = 0;
    for (int c = 0; c < grid->columnCount(); ++c)
        width += grid->columnWidth(c);
    int height = 0;
    for (int r = 0; r < grid->rowCount(); ++r)
        height += grid->rowHeight(r);
    return QSize(width + grid->columnCount() - 1, height + grid->rowCount() - 1);
}

} // namespace

TVarSpectraPage::TVarSpectraPage(TVarFrame& frame)
    : TVarSubPage(frame)
    , m_spectra(m_study, m_context.Vrs, m_periods, m_context.Colors)
{
    // Creates SpectrPanel and the console's controls, so it has to run before m_view takes the
    // panel.
    buildView(frame.FunctionPanel);
    m_view = SpectrPanel;
    buildMenu();
}

// Puts the stored 3-D settings into the controls silently: a firing slider would run
// View3DSliderChange, which shows a hint and recomputes the spectra.
void TVarSpectraPage::Initialize()
{
    SetControlValueSilently(View3DCheck, m_frame.Controls().View3DCheck ? 1 : 0);
    SetControlValueSilently(View3DSlider, m_frame.Controls().View3DSlider);
}

void TVarSpectraPage::ApplyColors()
{
    for (gui::TChartWidget* chart : { BergChart, FftChart })
        ApplyVarChartColors(chart->Edit(), m_context.Colors);
    // The bar in this cell is painted from the same colour table as the charts, so it needs a
    // repaint of its own.
    StationaryGrid->viewport()->update();
}

void TVarSpectraPage::ConsoleResized(TCollapsePanel* console)
{
    if (console == m_frame.SpectrConsole)
        SpectrConsoleResize();
}

// The two method items only pass the click on to the check boxes, so the rule that one method
// stays checked lives in one place. Triggering an item also flips its own mark, which may then
// differ from the box; SpectrPopupPopup copies the boxes' state again before the menu opens.
void TVarSpectraPage::buildMenu()
{
    SpectrPopup = new QMenu(&m_frame);
    SpectrPopup->setObjectName(QStringLiteral("SpectrPopup"));
    SpectrPopupParam = SpectrPopup->addAction(QStringLiteral("Авторегрессионный анализ"));
    SpectrPopupNonpar = SpectrPopup->addAction(QStringLiteral("Преобразование Фурье"));
    for (QAction* method : { SpectrPopupParam, SpectrPopupNonpar })
        method->setCheckable(true);
    SpectrPopup->addSeparator();
    SpectrPopupReport = SpectrPopup->addAction(QStringLiteral("Добавить в отчет..."));
    // The boxes' own handlers take the change.
    connect(SpectrPopupParam, &QAction::triggered, this, [this] { ParamCheck->click(); });
    connect(SpectrPopupNonpar, &QAction::triggered, this, [this] { NonparCheck->click(); });
    connect(SpectrPopupReport, &QAction::triggered, this, [this] { m_frame.AddRepButtonClick(); });
}

void TVarSpectraPage::buildView(QWidget* functions)
{
    SpectrPanel = new QWidget(functions);
    SpectrPanel->setObjectName(QStringLiteral("SpectrPanel"));
    ArrangeOnResize(SpectrPanel, [this] { SpectrPanelResize(); });
    auto* layout = new QHBoxLayout(SpectrPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    SpectrSplitter = new QSplitter(Qt::Horizontal, SpectrPanel);
    SpectrSplitter->setObjectName(QStringLiteral("SpectrSplitter"));
    // Keeps either side from being dragged shut; hiding a side is left to the method boxes through
    // Recompute.
    SpectrSplitter->setChildrenCollapsible(false);
    SpectrSplitter->setHandleWidth(1);
    layout->addWidget(SpectrSplitter);
    BergChartPanel = new QWidget(SpectrSplitter);
    BergChartPanel->setObjectName(QStringLiteral("BergChartPanel"));
    BergChartPanel->setMinimumWidth(kSpectrSideMinimum);
    FftChartPanel = new QWidget(SpectrSplitter);
    FftChartPanel->setObjectName(QStringLiteral("FftChartPanel"));
    FftChartPanel->setMinimumWidth(kSpectrSideMinimum);
    SpectrSplitter->addWidget(BergChartPanel);
    SpectrSplitter->addWidget(FftChartPanel);
    BergChart = spectrChart(BergChartPanel, "BergChart", "Авторегрессионный анализ", "BergSeries");
    FftChart = spectrChart(FftChartPanel, "FftChart", "Преобразование Фурье", "FftSeries");
    // Both charts share the same handlers; the captured pointer tells them which chart is meant.
    for (gui::TChartWidget* chart : { BergChart, FftChart }) {
        // Runs before the series are painted, so the spectrum is drawn over the value box and the
        // title where they overlap.
        chart->Edit().OnBeforeDrawSeries = [this, chart](gui::TChartCanvas& canvas, const QRect& plot) {
            SpectrChartBeforeDrawSeries(chart, canvas, plot);
        };
        chart->OnMouseMove = [this, chart](const QPoint& at) { BergChartMouseMove(chart, at); };
        chart->OnContextMenu = [this](const QPoint&, const QPoint& global) {
            // The marks and enabled states must be current before exec, which blocks until the
            // menu closes.
            SpectrPopupPopup();
            SpectrPopup->exec(global);
        };
    }
    SpectrPanel->hide();
    buildSpectrConsole();
}

void TVarSpectraPage::buildSpectrConsole()
{
    TCollapsePanel* console = m_frame.SpectrConsole;
    const auto check = [&](const char* text, const char* name, int y) {
        auto* box = new QCheckBox(QString::fromUtf8(text), console);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(8, y, 180, 17);
        return box;
    };
    const auto label = [&](const char* text, const char* name, int y) {
        auto* made = new QLabel(QString::fromUtf8(text), console);
        made->setObjectName(QString::fromLatin1(name));
        made->move(8, y);
        return made;
    };
    const auto slider = [&](const char* name, int maximum, int position, int y) {
        auto* made = new TSlider(Qt::Horizontal, console);
        made->setObjectName(QString::fromLatin1(name));
        // The range comes before the value, because setValue clamps to the range in force.
        made->setRange(0, maximum);
        made->setValue(position);
        // Clear of the longer caption, "Глубина 3D"; ConsoleResize keeps the right edge.
        made->setGeometry(64, y, 121, 20);
        return made;
    };
    ParamCheck = check("Авторегрессионный анализ", "ParamCheck", 22);
    NonparCheck = check("Преобразование Фурье", "NonparCheck", 40);
    ParamCheck->setChecked(true);
    NonparCheck->setChecked(true);
    connect(ParamCheck, &QCheckBox::clicked, this, [this] { ParamCheckClick(); });
    connect(NonparCheck, &QCheckBox::clicked, this, [this] { NonparCheckClick(); });
    label("Выделенный участок", "FragmentLabel", 62);
    // The rhythmogram page paints these cells, so both consoles show the selection's figures
    // alike. The lambda reads the FragmentGrid member only when a cell is painted, after the
    // assignment here is done.
    FragmentGrid = spectrGrid(console, static_cast<int>(SelectionRowCount), 2, kSpectrStatRow, "FragmentGrid",
        [this](QPainter& painter, const QRect& cell, int row, int column) {
            m_frame.Rhythm().DrawStatCell(FragmentGrid, painter, cell, row, column);
        });
    // One row height and one line per row, plus two pixels for the frame.
    FragmentGrid->setGeometry(8, 78, 180, static_cast<int>(SelectionRowCount) * (kSpectrStatRow + 1) + 2);
    StationaryGrid = spectrGrid(console, 1, 1, kSpectrStationaryRow, "StationaryGrid",
        [this](QPainter& painter, const QRect& cell, int, int) { StationaryGridDrawCell(painter, cell); });
    StationaryGrid->setGeometry(8, 176, 180, kSpectrStationaryRow + 1 + 2);
    ScaleLabel = label("Масштаб", "ScaleLabel", 222);
    ScaleSlider = slider("ScaleSlider", 100, kSpectrDefaultScale, 219);
    // Connected after the slider has got its starting value, so building the console does not run
    // ScaleSliderChange.
    connect(ScaleSlider, &QSlider::valueChanged, this, [this] { ScaleSliderChange(); });
    View3DCheck = check("Показать спектр в 3D-виде", "View3DCheck", 244);
    // The clicked signal comes from the user only, not from setChecked, hence the true for a real
    // click.
    connect(View3DCheck, &QCheckBox::clicked, this, [this] { View3DCheckClick(true); });
    View3DLabel = label("Глубина 3D", "View3DLabel", 268);
    View3DSlider = slider("View3DSlider", TVrsControls::View3DMax, 10, 265);
    connect(View3DSlider, &QSlider::valueChanged, this, [this] { View3DSliderChange(); });
    // The lowest control, the depth slider, ends at 265 + 20 = 285, which leaves 7 pixels below
    // it.
    console->SetExpandedHeight(292);
    VarPlainConsoleControls(console, m_frame.ControlPanel->font());
    // The selection's rows as tall as the console's font needs, as in the rhythmogram's console.
    FitDrawnGridRowsInConsole(console, FragmentGrid, kSpectrStatRow);

    // The value table the charts paint into their boxes; never shown itself.
    SpectrGrid = new QTableWidget(SpectrumGridRows, SpectrumGridColumns, &m_frame);
    SpectrGrid->setObjectName(QStringLiteral("SpectrGrid"));
    SpectrGrid->hide();
    // Only these column widths and row heights are used, through spectrCellRect and
    // spectrGridSize; the texts come from SpectrGridTexts at each painting and are not stored in
    // the table.
    SpectrGrid->setColumnWidth(0, kSpectrFirstColumn);
    for (int c = 1; c < SpectrumGridColumns; ++c)
        SpectrGrid->setColumnWidth(c, kSpectrValueColumn);
    for (int r = 0; r < SpectrumGridRows; ++r)
        SpectrGrid->setRowHeight(r, kSpectrGridRow);
}

// ---- computing -----------------------------------------------------------------------------------

void TVarSpectraPage::Recompute(bool clearOnly)
{
    // The order here matters: the controls' state goes to the model, the panels and series are
    // arranged for it, the plots are measured, the spectra are computed with those widths, and
    // only then are the scale and the points set. With clearOnly the same path runs and leaves the
    // series empty.
    m_spectra.ParamCheck = ParamCheck->isChecked();
    m_spectra.NonparCheck = NonparCheck->isChecked();
    m_spectra.View3DCheck = View3DCheck->isChecked();
    m_spectra.View3DSlider = View3DSlider->value();
    BergChartPanel->setVisible(m_spectra.ParamCheck);
    FftChartPanel->setVisible(m_spectra.NonparCheck);
    // Follows the change of visibility, since the room is halved only when both sides are shown.
    SpectrPanelResize();
    // Precedes the measuring, because the 3-D view and its depth have to be set before the chart
    // is laid out.
    setUpSpectrumCharts();
    // The points are spaced by the plots' widths as the charts now lie.
    for (gui::TChartWidget* widget : { BergChart, FftChart }) {
        gui::TChart& chart = widget->Edit();
        // The chart fills its panel without margins, so the panel's size serves as the chart's,
        // whether or not the widget itself has been resized yet.
        chart.LayOut(widget->parentWidget()->size());
        (widget == BergChart ? m_spectra.BergPlotWidth : m_spectra.FftPlotWidth) = chart.PlotRect().width();
    }
    m_spectra.UpdateSpectra(clearOnly);
    const std::pair<std::int32_t, std::int32_t> fragment { m_frame.Periods().SelBegin, m_frame.Periods().SelEnd };
    // The scale is fitted once for each fragment. Switching a method or the 3-D view over the same
    // selection therefore keeps the scale the user has chosen. When there is no density to show,
    // FittingScale gives -1 and the fragment is not marked as scaled, so a later spectrum of it is
    // still fitted.
    if (const int fitting = m_spectra.FittingScale(ScaleSlider->maximum());
        fitting >= 0 && fragment != m_scaledFragment) {
        m_scaledFragment = fragment;
        // Set silently, because ScaleSliderChange would also move the focus; applyScale then does
        // the part that is needed here.
        SetControlValueSilently(ScaleSlider, fitting);
        applyScale();
    }
    showSpectrumSeries(BergChart, VrsBurgKind);
    showSpectrumSeries(FftChart, VrsFourierKind);
    m_frame.UnselectReportEntry();
    m_frame.AddRepButton->setEnabled(m_spectra.CanAddToReport());
    m_frame.UpdatePeriodHeader();
    // The cell is painted straight from the model's text and percentage, which UpdateSpectra has
    // just changed.
    StationaryGrid->viewport()->update();
}

void TVarSpectraPage::setUpSpectrumCharts()
{
    const bool view3D = m_spectra.View3DCheck;
    // The clamped slider position is the number of back slices: position 10 gives ten slices
    // behind the front series, so eleven series in each chart. The flat view has none.
    const int slices = view3D ? std::clamp(m_spectra.View3DSlider, TVrsControls::View3DMin, TVrsControls::View3DMax) : 0;
    for (gui::TChartWidget* widget : { BergChart, FftChart }) {
        gui::TChart& chart = widget->Edit();
        // Removes from the end and stops at series 0, so the front series and its settings
        // survive. The slices are made anew each time and hence start empty.
        while (chart.SeriesCount() > 1)
            chart.RemoveSeries(chart.SeriesCount() - 1);
        chart.View3D = view3D;
        chart.Series(0).Area.LinesVisible = view3D;
        if (!view3D)
            continue;
        chart.DepthPercent = m_spectra.DepthPercent();
        for (int k = 0; k < slices; ++k) {
            gui::TChartSeries& back = chart.AddSeries(gui::TSeriesKind::Area);
            back.Area.LinesVisible = true;
            back.Area.LinesPen.Color = kSpectrBackLines;
            back.Area.Outline.Color = kSpectrBackOutline;
            back.Area.Outline.Visible = false;
        }
    }
}

void TVarSpectraPage::showSpectrumSeries(gui::TChartWidget* widget, int kind)
{
    gui::TChart& chart = widget->Edit();
    // Clearing first means that an empty model series empties the chart, which is how clearOnly or
    // a lost selection reaches the screen.
    const auto fill = [](gui::TChartSeries& series, const TSpectrumSeries& points) {
        series.Clear();
        for (const TSpectrumPoint& point : points)
            series.AddXY(point.Frequency, point.Amplitude, QString(), point.Color);
    };
    fill(chart.Series(0), m_spectra.FrontSeries(kind));
    const std::vector<TSpectrumSeries>& back = m_spectra.BackSeries(kind);
    // Series 0 is the front, so chart series k takes slice k - 1. Both counts bound the loop: when
    // the model holds fewer slices than the chart, the rest stay empty.
    for (int k = 1; k < chart.SeriesCount() && k <= static_cast<int>(back.size()); ++k)
        fill(chart.Series(k), back[static_cast<std::size_t>(k - 1)]);
}

// Qt has already toggled the box when this runs. The model may refuse to uncheck the last method,
// and its answer must be back in the box before Recompute, which reads the boxes into the model
// again.
void TVarSpectraPage::ParamCheckClick()
{
    m_spectra.CheckMethod(VrsBurgKind, ParamCheck->isChecked());
    SetControlValueSilently(ParamCheck, m_spectra.ParamCheck ? 1 : 0);
    Recompute(false);
}

// The same steps for the Fourier box: unchecking it while it is the only checked method checks it
// again, so at least one chart remains visible.
void TVarSpectraPage::NonparCheckClick()
{
    m_spectra.CheckMethod(VrsFourierKind, NonparCheck->isChecked());
    SetControlValueSilently(NonparCheck, m_spectra.NonparCheck ? 1 : 0);
    Recompute(false);
}

void TVarSpectraPage::SpectrPanelResize()
{
    // isHidden tells whether a side itself was hidden. isVisible would also be false while the
    // whole sub-page is hidden, and the halves would then not be set.
    if (!BergChartPanel->isHidden() && !FftChartPanel->isHidden()) {
        const int room = std::max(SpectrPanel->width() - SpectrSplitter->handleWidth(), 0);
        // The second side takes the odd pixel: a panel 802 wide with a handle of 1 leaves 801,
        // split into 400 and 401.
        SpectrSplitter->setSizes({ room / 2, room - room / 2 });
    }
    // Recompute reads the panels' sizes right after this call, so a side just shown or hidden has
    // to be accounted for by now.
    SpectrSplitter->refresh();
}

void TVarSpectraPage::SpectrConsoleResize()
{
    // The grids keep 8 pixels on both sides; the sliders start at 64 and end 3 pixels before the
    // edge. In a console 200 wide the grids run from 8 to 192 and the sliders from 64 to 197. The
    // lower bound of 0 covers a console narrower than these margins.
    const int width = m_frame.SpectrConsole->width();
    for (QTableWidget* grid : { FragmentGrid, StationaryGrid })
        grid->resize(std::max(width - 16, 0), grid->height());
    // The values take " 000 00/000 " of the grid's font, as in the rhythmogram's console.
    FragmentGrid->setColumnWidth(1, FragmentGrid->fontMetrics().horizontalAdvance(QStringLiteral(" 000 00/000 ")));
    // Comes after the value column has its width, as column 0 takes what is left.
    StretchGridColumn(FragmentGrid, 0);
    StretchGridColumn(StationaryGrid, 0);
    for (TSlider* slider : { ScaleSlider, View3DSlider })
        slider->resize(std::max(width - 67, 0), slider->height());
}

// ---- painting ------------------------------------------------------------------------------------

void TVarSpectraPage::StationaryGridDrawCell(QPainter& painter, const QRect& cell)
{
    const QPalette& colors = StationaryGrid->palette();
    painter.fillRect(cell, colors.color(QPalette::Base));
    painter.setFont(StationaryGrid->font());
    const QString text = QString::fromStdString(m_spectra.StationaryText());
    // Without an analysed fragment the text is empty, and the caption is drawn in the disabled
    // colour.
    painter.setPen(colors.color(text.isEmpty() ? QPalette::Disabled : QPalette::Active, QPalette::Text));
    const int textHeight = painter.fontMetrics().height();
    const QRect line(cell.left() + 4, cell.top() + 2, std::max(cell.width() - 8, 0), textHeight);
    DrawTextInRect(painter, line.adjusted(-1, 0, 0, 0), QStringLiteral("Стационарность участка"), kAlignLeft);
    DrawTextInRect(painter, line.adjusted(0, 0, 1, 0), text, kAlignRight);
    // The bar takes what the text line leaves, from 4 pixels under it. In a cell 34 high with text
    // 13 high it covers rows 18 to 27, ten pixels; from a text height of 23 on nothing is left and
    // the bar is dropped.
    const QRect bar(QPoint(cell.left() + 4, line.bottom() + 1 + 3), QPoint(cell.right() - 4, cell.bottom() - 6));
    if (bar.height() <= 0)
        return;
    painter.setPen(ToQColor(m_context.Colors.Color(color::Marks)));
    painter.setBrush(ToQColor(m_context.Colors.Color(color::Divider)));
    // A rectangle outlined with a one-pixel pen comes out a pixel wider and higher than given,
    // hence the reduction.
    painter.drawRect(bar.adjusted(0, 0, -1, -1));
    const int percent = m_spectra.StationaryBar();
    // Zero stands both for no analysis and for a fragment that is not stationary: the frame stays
    // empty, and only the text tells the two apart.
    if (percent != 0) {
        const QRect inner = bar.adjusted(1, 1, -1, -1);
        painter.fillRect(QRect(inner.left(), inner.top(), inner.width() * percent / 100, inner.height()),
            ToQColor(TVarSpectra::StationaryBarColor(percent)));
    }
}

void TVarSpectraPage::SpectrChartBeforeDrawSeries(gui::TChartWidget* widget, gui::TChartCanvas& canvas, const QRect& plot)
{
    // Paints the value box at the top right and then the chart's title if there is room beside it.
    // The variable left ends as the box's left edge and decides about the title.
    const gui::TChart& chart = widget->Chart();
    const int kind = widget == FftChart ? VrsFourierKind : VrsBurgKind;
    const TSpectrumResult& result = m_spectra.Result(kind);
    const TSpectrumBoxKind box = TVarSpectra::BoxKind(result);
    const int right = chart.Size().width() - kSpectrBoxRightGap;
    int left = right;
    if (box != TSpectrumBoxKind::None) {
        // The pen and brush are put back after the box, so that the drawing that follows does not
        // inherit its colours.
        const QPen pen = canvas.Pen();
        const QBrush brush = canvas.Brush();
        gui::TChartFont font;
        font.Color = m_context.Colors.Color(color::Marks);
        canvas.SetFont(font);
        canvas.SetPenColor(m_context.Colors.Color(color::Divider));
        canvas.SetBrush(QBrush(ToQColor(clInfoBk)));
        if (box == TSpectrumBoxKind::Values) {
            const QSize grid = spectrGridSize(SpectrGrid);
            // In a chart 500 wide the right edge is 479 and, with a grid 224 wide, the left edge
            // is 253; the cells then start one pixel inside, at 254.
            left = right - grid.width() - 2;
            canvas.Rectangle(QRect(QPoint(left, 8), QPoint(right, grid.height() + 10)));
            // The grid's lines are the box's lines showing between the cells.
            QPainter& painter = canvas.Painter();
            painter.fillRect(
                QRect(left + 1, 9, grid.width(), grid.height()), ToQColor(m_context.Colors.Color(color::Divider)));
            painter.setFont(canvas.Font());
            const TSpectrGridTexts texts = TVarSpectra::SpectrGridTexts(result, kind);
            for (int row = 0; row < SpectrumGridRows; ++row)
                for (int column = 0; column < SpectrumGridColumns; ++column)
                    SpectrGridDrawCell(painter, spectrCellRect(SpectrGrid, row, column).translated(left + 1, 9), row,
                        column, texts);
        } else {
            // The box is sized by the text in the font set above: 3 pixels on each side, and 2
            // above and below.
            const QString text = QString::fromUtf8(SpectrumNotStationary);
            left = right - canvas.TextWidth(text) - 6;
            canvas.Rectangle(QRect(QPoint(left, 8), QPoint(right, 8 + canvas.TextHeight(text) + 4)));
            canvas.SetBrushStyle(Qt::NoBrush);
            canvas.TextOut(left + 3, 10, text);
        }
        canvas.SetPen(pen);
        canvas.SetBrush(brush);
    }
    // Also guards the call of first() below, which needs a list that is not empty.
    if (chart.Title.isEmpty())
        return;
    const int titleLeft = chart.View3D ? 20 : plot.left() + 5;
    // Without a box the title is always drawn. With the box's left edge at 253 and the title
    // starting at 50, the title may be at most 253 - 40 - 50 = 163 pixels wide; a longer one is
    // left out rather than run into the box.
    if (box == TSpectrumBoxKind::None || titleLeft + canvas.TextWidth(chart.Title.first()) + kSpectrTitleRoom <= left)
        DrawVarChartTitle(chart, canvas, plot, m_context.Colors);
}

void TVarSpectraPage::SpectrGridDrawCell(
    QPainter& painter, const QRect& cell, int row, int column, const TSpectrGridTexts& texts) const
{
    // Rows 5 to 9 name their figure across the first three columns.
    const bool joined = row >= 5;
    // These cells lie under the widened cell of column 0 and would paint over its text.
    if (joined && (column == 1 || column == 2))
        return;
    QRect rect = cell;
    if (joined && column == 0)
        rect.setRight(spectrCellRect(SpectrGrid, row, 2).right() + cell.left());
    painter.fillRect(rect, ToQColor(m_context.Colors.Color(color::NavigatorBackground)));
    painter.setPen(ToQColor(m_context.Colors.Color(color::Marks)));
    const QString text = QString::fromStdString(texts[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]);
    if (column == 0)
        DrawTextInRect(painter, rect.adjusted(1, 0, 0, 0), text, kAlignLeft);
    else
        DrawTextInRect(painter, rect, text, kAlignCenter);
}

// ---- hints, scale, popup and the 3-D controls ------------------------------------------------------

void TVarSpectraPage::BergChartMouseMove(gui::TChartWidget* widget, const QPoint& at)
{
    // Turns the mouse position into frequency and amplitude by the axes of the chart under the
    // mouse, so one handler serves both.
    const gui::TChart& chart = widget->Chart();
    const QString hint = QString::fromStdString(TVarSpectra::SpectrumHint(
        chart.SeriesCount() > 0, chart.BottomAxis().PixelToValue(at.x()), chart.LeftAxis().PixelToValue(at.y())));
    // Moves that leave the text unchanged do not touch the widget's hint.
    if (hint != widget->Hint())
        widget->SetHint(hint);
}

void TVarSpectraPage::applyScale()
{
    // Gives both charts the same amplitude axis, so that their heights can be compared, and
    // records the position for the report. Code that moves the slider silently has to call this
    // itself.
    const double maximum = TVarSpectra::ScaleMaximum(ScaleSlider->value(), ScaleSlider->maximum());
    for (gui::TChartWidget* chart : { BergChart, FftChart })
        chart->Edit().LeftAxis().SetMinMax(0, maximum);
    ShowWidgetHint(ScaleSlider,
        QString::fromStdString(TVarSpectra::ScaleHint(ScaleSlider->value(), ScaleSlider->minimum(), ScaleSlider->maximum())));
    m_frame.Report().Scale = ScaleSlider->value();
}

void TVarSpectraPage::ScaleSliderChange()
{
    const double maximum = TVarSpectra::ScaleMaximum(ScaleSlider->value(), ScaleSlider->maximum());
    // Compared before applyScale overwrites the axis. Both values come from ScaleMaximum, so the
    // exact comparison holds, and the report entry stays selected when the slider lands on the
    // scale already shown.
    if (maximum != BergChart->Chart().LeftAxis().ManualMaximum)
        m_frame.UnselectReportEntry();
    applyScale();
    m_frame.FocusCurrent();
}

void TVarSpectraPage::SpectrPopupPopup()
{
    // Copies the state of the boxes and of the report button into the menu.
    SpectrPopupParam->setEnabled(ParamCheck->isEnabled());
    SpectrPopupParam->setChecked(ParamCheck->isChecked());
    SpectrPopupNonpar->setEnabled(NonparCheck->isEnabled());
    SpectrPopupNonpar->setChecked(NonparCheck->isChecked());
    SpectrPopupReport->setEnabled(m_frame.AddRepButton->isEnabled());
}

void TVarSpectraPage::View3DCheckClick(bool real)
{
    // The depth can be changed only while the 3-D box is both checked and enabled. The stored
    // setting below takes the check alone, so a study without beats does not erase the user's
    // choice.
    const bool on = View3DCheck->isChecked() && View3DCheck->isEnabled();
    View3DSlider->setEnabled(on);
    View3DLabel->setEnabled(on);
    m_frame.Controls().View3DCheck = View3DCheck->isChecked();
    // StudyChanged passes false to bring the depth controls in line without computing the spectra.
    if (real)
        Recompute(false);
}

void TVarSpectraPage::View3DSliderChange()
{
    // With a maximum of 19 a third is 6 in whole numbers: positions 0 to 6 are low detail, 7 to 11
    // optimal, and 12 to 19 high.
    const int third = View3DSlider->maximum() / 3;
    const int position = View3DSlider->value();
    const QString hint = position <= third   ? QStringLiteral("Низкая детализация")
                         : position < 2 * third ? QStringLiteral("Оптимальная детализация")
                                                : QStringLiteral("Высокая детализация");
    ShowWidgetHint(View3DSlider, hint);
    m_frame.Controls().View3DSlider = position;
    Recompute(false);
}

void TVarSpectraPage::StudyChanged(bool beats)
{
    // The depth slider is not in this list, because its state depends on the 3-D box as well;
    // View3DCheckClick sets it at the end.
    for (QWidget* control : { static_cast<QWidget*>(ParamCheck), static_cast<QWidget*>(NonparCheck),
             static_cast<QWidget*>(ScaleSlider), static_cast<QWidget*>(View3DCheck) })
        control->setEnabled(beats);
    // Both methods are checked again for a new study, silently, so that nothing is recomputed from
    // here.
    SetControlValueSilently(ParamCheck, 1);
    SetControlValueSilently(NonparCheck, 1);
    SetControlValueSilently(ScaleSlider, kSpectrDefaultScale);
    // Forgets the last fitted fragment. Otherwise a selection with the same bounds in the new
    // study would count as already fitted and keep the default scale.
    m_scaledFragment = { -1, -1 };
    // The silent change of the slider did not reach the axes and the report's scale, so they are
    // brought up to date here.
    applyScale();
    // Last, since it reads whether the 3-D box is enabled, which the loop above has set.
    View3DCheckClick(false);
}
