// The distribution sub-pages: the RR histogram beside the scatter of each interval against the one
// before it, the dRR histogram beside the cloud of dRR against RR, the boxes over their plots, the
// hints and clicks, and the review of the beats behind a bar.

#include <algorithm>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPolygon>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "dialogs/analysis/compviewwnd.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "gui/chart.h"
#include "gui/chartcanvas.h"
#include "gui/chartseries.h"
#include "gui/chartwidget.h"
#include "gui/paint/colormath.h"
#include "pages/hrv/varcharts.h"
#include "pages/hrv/varframe.h"
#include "study/research/research.h"
#include "widgets/kit/controlutils.h"

namespace {

constexpr int kDistribSideMinimum = 220; // each side of a sub-page's splitter
// Indices into the colour table, read through TColorTable::Color: the box outline, the box text
// and, below, the line joining the dRR cloud.
constexpr int kDistribBoxLines = 1;
constexpr int kDistribBoxText = 2;
constexpr int kDistribCloudLine = 26;
constexpr int kDistribMarkReach = 7; // the focus mark round a cloud point, each way

QString distribText(const std::string& text)
{
    return QString::fromStdString(text);
}

// The parent owns the chart. The minimum width, together with the splitter's non-collapsible
// children, keeps either side from being dragged out of sight.
gui::TChartWidget* distribChart(QWidget* parent, const char* name)
{
    auto* chart = new gui::TChartWidget(parent);
    chart->setObjectName(QString::fromLatin1(name));
    chart->setMinimumWidth(kDistribSideMinimum);
    return chart;
}

// Gives a histogram chart its fixed looks and its one bar series, which the rest of the code
// reaches as Series(0). Title and right-axis caption start empty; showHistogram fills them at each
// build.
void setUpDistribHistogram(gui::TChart& chart, const char* seriesName)
{
    SetUpVarChart(chart, QString(), QString());
    chart.LeftAxis().LabelsFormat = " ##0.##%  ";
    // One label per bar at most: a bar's label names the middle of its bin.
    chart.BottomAxis().Increment = 1;
    gui::TChartSeries& bars = chart.AddSeries(gui::TSeriesKind::Bar);
    bars.Title = QString::fromLatin1(seriesName);
    bars.Color = RgbColor(255, 0, 0);
    bars.Bar.WidthPercent = 80;
    bars.ValueFormat = "###0.#%";
    bars.Marks.Visible = false;
}

void setUpDistribCloud(gui::TChart& chart, const char* title, const char* caption, const char* seriesName,
    gui::TPointOrder order)
{
    // Title and caption hold Cyrillic text and need fromUtf8; the series names are plain ASCII, so
    // Latin-1 is enough for them.
    SetUpVarChart(chart, QString::fromUtf8(title), QString::fromUtf8(caption));
    // The vertical scale follows the points here, while the histograms get an explicit limit
    // through LimitVarChartAxis.
    chart.LeftAxis().SetAutomatic();
    gui::TChartSeries& points = chart.AddSeries(gui::TSeriesKind::Point);
    points.Title = QString::fromLatin1(seriesName);
    points.Color = RgbColor(255, 0, 0);
    points.Line.Visible = false;
    points.Pointer.Form = gui::TPointerStyle::Shape::Rectangle;
    points.Pointer.Width = 1;
    points.Pointer.Height = 1;
    // A one-pixel point is all outline: each point keeps the colour of its beats.
    points.Pointer.Outline = false;
    points.SetOrder(order);
}

// A box of text lines at the top right of the plot, in the title box's colours.
void drawDistribBox(gui::TChartCanvas& canvas, const QRect& plot, const QStringList& lines, int lineHeight,
    const TColorTable& colors)
{
    if (lines.isEmpty())
        return;
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, canvas.TextWidth(line));
    const int right = plot.right() - 4;
    const int count = static_cast<int>(lines.size());
    canvas.SetPenColor(colors.Color(kDistribBoxLines));
    canvas.SetBrush(QBrush(ToQColor(clInfoBk)));
    // Only the right edge comes from the plot; the vertical offsets are fixed canvas pixels. With
    // plot.right() = 500, a widest line of 100 and two lines of height 15, the frame spans x 390
    // to 496 and y 8 to 44, and the lines start at x 393, y 10 and y 25. A change to one margin
    // needs the matching change in TextOut below.
    canvas.Rectangle(QRect(QPoint(right - widest - 6, 8), QPoint(right, count * lineHeight + 14)));
    canvas.SetBrushStyle(Qt::NoBrush);
    canvas.SetFontColor(colors.Color(kDistribBoxText));
    for (int i = 0; i < count; ++i)
        canvas.TextOut(right - widest - 3, 10 + i * lineHeight, lines[i]);
}

// A text whose columns are marked by "~", aligned on the chart's font and cut into lines.
QStringList distribAlignedLines(gui::TChartCanvas& canvas, const std::string& text)
{
    const QFontMetrics metrics(canvas.Font());
    // The columns are padded with the metrics of the font that will draw them, so the canvas font
    // must already be set. Empty parts are dropped because the box height is counted from the
    // lines, and a trailing newline would add a blank row.
    return AlignTextColumns(distribText(text), false, &metrics).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// Builds both sub-pages from one recipe, then sets up their series, then attaches the handlers.
// The series must exist before the handlers are attached, since HaosChart's Series(0) is addressed
// directly. All widgets hang on `functions` through their Qt parents, so the frame's pointers do
// not own them.
void TVarFrame::buildDistribViews(QWidget* functions)
{
    // Carries the widgets of one sub-page out of the lambda into the frame's fields; it owns
    // nothing.
    struct TDistribPage
    {
        QWidget* Panel;
        QSplitter* Splitter;
        QWidget* ChartPanel;
        gui::TChartWidget* Histogram;
        gui::TChartWidget* Cloud;
    };
    const auto page = [&](const char* panel, const char* splitter, const char* chartPanel, const char* histogram,
                          const char* cloud) {
        TDistribPage made {};
        made.Panel = new QWidget(functions);
        made.Panel->setObjectName(QString::fromLatin1(panel));
        made.Panel->installEventFilter(this);
        auto* layout = new QHBoxLayout(made.Panel);
        layout->setContentsMargins(0, 0, 0, 0);
        made.Splitter = new QSplitter(Qt::Horizontal, made.Panel);
        made.Splitter->setObjectName(QString::fromLatin1(splitter));
        made.Splitter->setChildrenCollapsible(false);
        made.Splitter->setHandleWidth(1);
        layout->addWidget(made.Splitter);
        made.ChartPanel = new QWidget(made.Splitter);
        made.ChartPanel->setObjectName(QString::fromLatin1(chartPanel));
        auto* inner = new QVBoxLayout(made.ChartPanel);
        inner->setContentsMargins(0, 0, 0, 0);
        made.Histogram = distribChart(made.ChartPanel, histogram);
        inner->addWidget(made.Histogram);
        made.Cloud = distribChart(made.Splitter, cloud);
        // The order of these two calls puts the histogram at splitter index 0 and the cloud at
        // index 1, which the stretch factor below and the sizes in halveDistribPanel count on.
        made.Splitter->addWidget(made.ChartPanel);
        made.Splitter->addWidget(made.Cloud);
        made.Splitter->setStretchFactor(1, 1);
        made.Panel->hide();
        return made;
    };
    const TDistribPage rr = page("RaspredPanel", "RaspredSplitter", "RaspChartPanel", "RaspredChart", "ScatterChart");
    RaspredPanel = rr.Panel;
    RaspredSplitter = rr.Splitter;
    RaspChartPanel = rr.ChartPanel;
    RaspredChart = rr.Histogram;
    ScatterChart = rr.Cloud;
    const TDistribPage diff = page("DifferencePanel", "DiffSplitter", "DiffChartPanel", "DiffChart", "HaosChart");
    DifferencePanel = diff.Panel;
    DiffSplitter = diff.Splitter;
    DiffChartPanel = diff.ChartPanel;
    DiffChart = diff.Histogram;
    HaosChart = diff.Cloud;

    setUpDistribHistogram(RaspredChart->Edit(), "RaspredSeries");
    setUpDistribHistogram(DiffChart->Edit(), "DiffSeries");
    // The scatter keeps its points as they come; the dRR cloud is ordered by RR for its line.
    setUpDistribCloud(ScatterChart->Edit(), "Скатерограмма", "Ось X - RR[n]     Ось Y - RR[n-1]", "ScatterSeries",
        gui::TPointOrder::AsAdded);
    setUpDistribCloud(HaosChart->Edit(), "Хаосграмма", "Ось X - RR     Ось Y - dRR", "HaosSeries",
        gui::TPointOrder::AscendingX);
    // The joining line is drawn ahead of the points, so that the points stay visible on top of it.
    HaosChart->Edit().Series(0).OnBeforeValues = [this](gui::TChartCanvas& canvas, const QRect&) {
        HaosSeriesBeforeDrawValues(canvas);
    };
    // Each lambda captures `chart` by value: the loop variable changes on the next pass, and every
    // handler must keep its own widget.
    for (gui::TChartWidget* chart : { RaspredChart, ScatterChart, DiffChart, HaosChart }) {
        chart->Edit().OnBeforeDrawSeries = [this, chart](gui::TChartCanvas& canvas, const QRect& plot) {
            ChartsBeforeDrawSeries(chart, canvas, plot);
        };
        // LegacyPopupPopup has to run before exec: it fits the menu to the view under the pointer.
        // The ranges item later works from m_chartPopup and m_chartPopupAt, not from the pointer.
        chart->OnContextMenu = [this, chart](const QPoint& at, const QPoint& global) {
            LegacyPopupPopup(chart, at);
            LegacyPopup->exec(global);
        };
    }
    // Only the histograms have bars to label and open, so they take axis labels and double-clicks;
    // the clouds below take single clicks that move the position.
    for (gui::TChartWidget* chart : { RaspredChart, DiffChart }) {
        const TDistribKind kind = chart == RaspredChart ? TDistribKind::RR : TDistribKind::Diff;
        chart->Edit().OnAxisLabel = [this, kind](const gui::TChartAxis& axis, double, QString& text) {
            RaspredChartGetAxisLabel(kind, axis, text);
        };
        chart->OnMouseMove = [this, chart](const QPoint& at) { ChartsMouseMove(chart, at); };
        chart->OnDoubleClick = [this, chart](const QPoint& at) { RaspredChartDblClick(chart, at); };
    }
    ScatterChart->OnMouseMove = [this](const QPoint& at) { ScatterChartMouseMove(at); };
    ScatterChart->OnClick = [this](const QPoint& at) { ScatterChartClick(at); };
    HaosChart->OnMouseMove = [this](const QPoint& at) { HaosChartMouseMove(at); };
    HaosChart->OnClick = [this](const QPoint& at) { HaosChartClick(at); };
}

// LegacyPopup must exist before this runs, because items are added to it. The check boxes and
// buttons behind the items are read only when an item is triggered, so they may be created later.
void TVarFrame::buildDistribMenus()
{
    LegacyPopupRanges = LegacyPopup->addAction(QStringLiteral("Показать попадания в диапазон..."));
    connect(LegacyPopupRanges, &QAction::triggered, this, [this] { LegacyPopupRangesClick(); });
    LegacyPopupOnlyNN = LegacyPopup->addAction(QStringLiteral("Включить только интервалы NN"));
    LegacyPopupOnlyNN->setCheckable(true);
    // Qt emits triggered on activation but not on setChecked, so code may bring the item's check
    // mark in line with the box without clicking the box again.
    connect(LegacyPopupOnlyNN, &QAction::triggered, this, [this] { LegacyPopupOnlyNNClick(); });
    LegacyPopupReport = LegacyPopup->addAction(QStringLiteral("Добавить в отчет..."));
    connect(LegacyPopupReport, &QAction::triggered, this, [this] { AddRepButtonClick(); });
    // The popup also serves views these items do not apply to, so they start hidden.
    for (QAction* item : { LegacyPopupRanges, LegacyPopupOnlyNN, LegacyPopupReport })
        item->setVisible(false);

    SpectrPopup = new QMenu(this);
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
    connect(SpectrPopupReport, &QAction::triggered, this, [this] { AddRepButtonClick(); });
}

void TVarFrame::applyDistribColors()
{
    for (gui::TChartWidget* chart : { RaspredChart, ScatterChart, DiffChart, HaosChart, BergChart, FftChart })
        ApplyVarChartColors(chart->Edit(), m_context.Colors);
    for (gui::TChartWidget* chart : { RaspredChart, DiffChart })
        chart->Edit().Series(0).Color = m_context.Colors.Color(color::RrDistribution);
    // This is the colour of the series as a whole; showCloud also hands over a colour with each
    // point, taken from the model.
    for (gui::TChartWidget* chart : { ScatterChart, HaosChart }) {
        gui::TChartSeries& cloud = chart->Edit().Series(0);
        cloud.Color = m_context.Colors.Color(color::ScatterMark);
        cloud.Pointer.OutlineColor = cloud.Color;
    }
    // A table paints its cells on its viewport, so the repaint is requested there and not on the
    // table itself.
    StationaryGrid->viewport()->update();
}

// ---- building ------------------------------------------------------------------------------------

void TVarFrame::BuildRRDistribution(bool clear)
{
    // The model works from its own copies of the options, so they are refreshed from the controls
    // before each build; a build without this step would use the values of the previous one.
    // BuildDiffDistribution follows the same sequence on the same m_distrib.
    m_distrib.HystoEdit = m_controls.HystoEdit;
    m_distrib.OnlyNN = m_controls.OnlyNNCheck;
    m_distrib.BuildRRDistribution(clear);
    finishDistribution(RaspredChart, ScatterChart, TDistribKind::RR);
}

void TVarFrame::BuildDiffDistribution(bool clear)
{
    m_distrib.HystoEdit = m_controls.HystoEdit;
    m_distrib.OnlyNN = m_controls.OnlyNNCheck;
    m_distrib.BuildDiffDistribution(clear);
    finishDistribution(DiffChart, HaosChart, TDistribKind::Diff);
}

// Brings the page in line with the model and therefore must follow the model's build: the report
// button, the cloud, the histogram, the report selection and the period header all reflect the new
// result.
void TVarFrame::finishDistribution(gui::TChartWidget* histogram, gui::TChartWidget* cloud, TDistribKind kind)
{
    AddRepButton->setEnabled(m_distrib.CanAddToReport(kind));
    // A histogram-only rebuild leaves the cloud as drawn, sparing the refill of what may be a very
    // long series.
    if (!m_distrib.HistogramOnly)
        showCloud(cloud, kind);
    showHistogram(histogram, kind);
    // A newly built distribution is on show, so no report entry may stay chosen. The list row and
    // the report's own index are cleared together to keep them in step.
    ReportList->setCurrentRow(-1);
    m_report.Selected = -1;
    UpdatePeriodHeader();
}

void TVarFrame::showCloud(gui::TChartWidget* chart, TDistribKind kind)
{
    const TPointCont& points = m_distrib.Cloud(kind);
    const bool wait = points.Count() > CloudWaitCursorPoints;
    // Small clouds skip the wait cursor and the event pass, which would only add flicker and
    // delay.
    if (wait) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Lets pending events run before the long fill. User input is left in the queue, so a
        // click or key cannot start another rebuild while `points` is held by reference.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // The mark frames a point of the former cloud and would point at nothing once the series is
    // refilled.
    chart->ClearOverlayMark();
    gui::TChartSeries& series = chart->Edit().Series(0);
    series.Clear();
    for (int i = 0; i < points.Count(); ++i) {
        std::int32_t x = 0;
        std::int32_t y = 0;
        TColor color = 0;
        points.GetPointAndColor(i, x, y, color);
        series.AddXY(x, y, QString(), color);
    }
    // Override cursors form a stack in Qt, so the restore must run exactly when the matching set
    // did. A return added between the two would leave the wait cursor on.
    if (wait)
        QApplication::restoreOverrideCursor();
}

void TVarFrame::showHistogram(gui::TChartWidget* widget, TDistribKind kind)
{
    const TDistribHistogram& histogram = m_distrib.Histogram(kind);
    gui::TChart& chart = widget->Edit();
    gui::TChartSeries& bars = chart.Series(0);
    bars.Clear();
    if (histogram.Bars.empty()) {
        // An automatic range also tells RaspredChartGetAxisLabel that there are no bins to name.
        chart.BottomAxis().SetAutomatic();
    } else {
        // Half a bin of room on each side keeps the outer bars whole: with 10 bins the bars stand
        // at 0 to 9 and the axis runs from -0.5 to 9.5.
        chart.BottomAxis().SetMinMax(-0.5, histogram.Bins - 0.5);
        for (double bar : histogram.Bars)
            bars.Add(bar);
    }
    bars.Marks.Visible = m_controls.ShowDistribValues;
    // The limit depends on whether values are written at the bars, so it is worked out together
    // with Marks.Visible. A maximum of zero, as there is nothing to scale to, is passed on as no
    // limit instead of an axis of no height.
    const double maximum = TVarDistributions::LeftAxisMaximum(histogram.Bars, m_controls.ShowDistribValues);
    LimitVarChartAxis(chart, maximum > 0 ? std::optional<double>(maximum) : std::nullopt);
    chart.Title = QStringList { distribText(histogram.Title) };
    chart.RightAxis().Title = distribText(histogram.AxisCaption);
}

void TVarFrame::HystoEditChange()
{
    // On other sub-pages nothing is recomputed; the new option is picked up at the next build,
    // which copies it from m_controls.
    if (SubPageIndex != 4 && SubPageIndex != 5)
        return;
    // The flag is up only for this one synchronous call, where finishDistribution reads it. If it
    // stayed set, later full builds would leave an outdated cloud on show.
    m_distrib.HistogramOnly = true;
    RecomputeSubPage(SubPageIndex, false);
    m_distrib.HistogramOnly = false;
}

// Switches the values at the bars without a rebuild: both charts are updated from the histograms
// the model already holds, whichever is on show. The axis limit is renewed too, since it depends
// on the same switch.
void TVarFrame::ShowDistribMarks()
{
    const bool shown = m_controls.ShowDistribValues;
    for (gui::TChartWidget* widget : { RaspredChart, DiffChart }) {
        const TDistribHistogram& histogram
            = m_distrib.Histogram(widget == RaspredChart ? TDistribKind::RR : TDistribKind::Diff);
        gui::TChart& chart = widget->Edit();
        chart.Series(0).Marks.Visible = shown;
        const double maximum = TVarDistributions::LeftAxisMaximum(histogram.Bars, shown);
        LimitVarChartAxis(chart, maximum > 0 ? std::optional<double>(maximum) : std::nullopt);
    }
}

// ---- the boxes over the plots --------------------------------------------------------------------

void TVarFrame::ChartsBeforeDrawSeries(gui::TChartWidget* widget, gui::TChartCanvas& canvas, const QRect& plot)
{
    const gui::TChart& chart = widget->Chart();
    // showHistogram stores a one-entry list even when the model's title is empty, so an empty
    // first entry counts as no title as well. Without a title the text box is left out too.
    if (chart.Title.isEmpty() || chart.Title.first().isEmpty())
        return;
    DrawVarChartTitle(chart, canvas, plot, m_context.Colors);
    if (widget == DiffChart) {
        QStringList lines;
        for (const std::string& line : m_distrib.PnnBoxLines())
            lines << distribText(line);
        // lines.last() needs at least one line, so this check must come before the call and not be
        // left to drawDistribBox.
        if (!lines.isEmpty())
            drawDistribBox(canvas, plot, lines, canvas.TextHeight(lines.last()), m_context.Colors);
    } else if (widget == RaspredChart) {
        const std::string text = m_distrib.BaevskyText();
        if (!text.empty())
            drawDistribBox(canvas, plot, distribAlignedLines(canvas, text), canvas.TextHeight(distribText(text)),
                m_context.Colors);
    } else if (widget == ScatterChart) {
        const std::string text = m_distrib.SctText();
        if (!text.empty())
            drawDistribBox(canvas, plot, distribAlignedLines(canvas, text), canvas.TextHeight(QStringLiteral("RR")),
                m_context.Colors);
    }
}

// Rewrites the bin label the axis has prepared into the model's text for that bin. The model gets
// the label as text, not the axis value, so the axis must keep writing labels the model can read.
void TVarFrame::RaspredChartGetAxisLabel(TDistribKind kind, const gui::TChartAxis& axis, QString& text) const
{
    // Other axes keep their own labels, and so does a bottom axis on automatic range, which
    // showHistogram sets when there are no bars.
    if (axis.Id() != gui::TAxisId::Bottom || axis.Range == gui::TAxisRange::Automatic)
        return;
    text = distribText(m_distrib.AxisLabel(kind, text.toStdString()));
}

// ---- the bars' review ----------------------------------------------------------------------------

void TVarFrame::RaspredChartDblClick(gui::TChartWidget* widget, const QPoint& at)
{
    const gui::TChart& chart = widget->Chart();
    const gui::TChartSeries& bars = chart.Series(0);
    // The bar is found by x alone, so a low bar can be opened from the space above it. Pixel y
    // grows downwards: with the zero line at y = 300, a double-click at y = 120 opens the bar and
    // one at y = 310 does not.
    const int bar = VarChartBarAt(chart, bars, at.x());
    // On the bar or above it; below the plot (on the labels) nothing opens.
    if (bar < 0 || at.y() > chart.VerticalAxisOf(bars).ValueToPixel(0))
        return;
    if (widget == RaspredChart)
        RaspredSeriesDblClick(bar);
    else
        DiffSeriesDblClick(bar);
}

// The double-click and the popup's ranges item both come through here, so they open the same
// review.
void TVarFrame::RaspredSeriesDblClick(int bar)
{
    reviewBar(TDistribKind::RR, bar);
}

void TVarFrame::DiffSeriesDblClick(int bar)
{
    reviewBar(TDistribKind::Diff, bar);
}

// Shows the beats counted in one bar in a modal window and then goes to the beat chosen there. The
// bar is checked against the model's histogram, because it indexes the model's data and not just
// the drawn series.
void TVarFrame::reviewBar(TDistribKind kind, int bar)
{
    if (bar < 0 || bar >= static_cast<int>(m_distrib.Histogram(kind).Bars.size()))
        return;
    TCompViewWnd wnd(m_context, window());
    // The handler reruns the analysis and can replace the histogram this bar came from. Caption
    // and beats are therefore fetched before the window opens, and `bar` is not used after it
    // closes.
    wnd.OnChange = [this] { RerunAfterBeatEdit(false); };
    wnd.setWindowTitle(distribText(m_distrib.ReviewCaption(kind, bar)));
    wnd.Complexes = m_distrib.BarComplexes(kind, bar);
    // With "AllLeads" every recorded lead, otherwise the leads the analysis used.
    const bool all = m_context.Settings.AllLeads;
    // With AllLeads and two recorded leads, leads 1 and 2 are shown and lead 3 is not, whatever
    // the analysis used.
    const int recorded = m_study.EcgLeadCount();
    wnd.ShowLead1 = all ? recorded >= 1 : m_study.Lead1Used;
    wnd.ShowLead2 = all ? recorded >= 2 : m_study.Lead2Used;
    wnd.ShowLead3 = all ? recorded >= 3 : m_study.Lead3Used;
    wnd.TargetPosition = Position();
    const int result = m_context.Dialogs.ExecModal(wnd);
    // The position moves only on result 1 with a non-negative target; closing the window in
    // another way leaves it where it was.
    if (result == 1 && wnd.TargetPosition >= 0)
        SetPosition(wnd.TargetPosition);
}

int TVarFrame::popupBar() const
{
    // qobject_cast accepts a null pointer, so a popup opened over no view ends here with -1, as
    // does one over a cloud or another widget.
    auto* widget = qobject_cast<gui::TChartWidget*>(m_chartPopup);
    if (widget == nullptr || (widget != RaspredChart && widget != DiffChart))
        return -1;
    // Uses the point where the popup was opened: by the time an item is chosen the pointer is over
    // the menu.
    return VarChartBarAt(widget->Chart(), widget->Chart().Series(0), m_chartPopupAt.x(), 50);
}

void TVarFrame::LegacyPopupRangesClick()
{
    const int bar = popupBar();
    if (bar < 0)
        return;
    // popupBar gives a bar only for the two histograms, so what is not RaspredChart here is
    // DiffChart.
    if (m_chartPopup == RaspredChart)
        RaspredSeriesDblClick(bar);
    else
        DiffSeriesDblClick(bar);
}

void TVarFrame::LegacyPopupOnlyNNClick()
{
    // The box's own handler takes the change.
    OnlyNNCheck->click();
}

// ---- the clouds ----------------------------------------------------------------------------------

TCloudHit TVarFrame::cloudHitAt(gui::TChartWidget* widget, TDistribKind kind, const QPoint& at) const
{
    const gui::TChart& chart = widget->Chart();
    const gui::TChartSeries& points = chart.Series(0);
    const gui::TChartAxis& horizontal = chart.HorizontalAxisOf(points);
    const gui::TChartAxis& vertical = chart.VerticalAxisOf(points);
    const std::int32_t reach
        = TVarDistributions::CloudHitDistance(horizontal.PixelToValue(4), vertical.PixelToValue(4));
    // The search runs over the model's cloud in axis units, so the pointer is converted from
    // pixels first; cloudMouseMove converts the found point back to place its mark.
    return m_distrib.FindCloudPoint(kind, horizontal.PixelToValue(at.x()), vertical.PixelToValue(at.y()), reach);
}

void TVarFrame::cloudMouseMove(gui::TChartWidget* widget, TDistribKind kind, const QPoint& at)
{
    // The old mark goes first, so that moving off a point leaves none behind.
    const TCloudHit hit = cloudHitAt(widget, kind, at);
    widget->ClearOverlayMark();
    if (hit.Hit) {
        const gui::TChart& chart = widget->Chart();
        const gui::TChartSeries& points = chart.Series(0);
        const QPoint centre(chart.HorizontalAxisOf(points).ValueToPixel(hit.PointX),
            chart.VerticalAxisOf(points).ValueToPixel(hit.PointY));
        // QRect built from two corners includes both: a point at (100, 50) gets the corners (93,
        // 43) and (107, 57), a square of 15 pixels with the point in the middle.
        widget->SetOverlayMark(QRect(centre - QPoint(kDistribMarkReach, kDistribMarkReach),
            centre + QPoint(kDistribMarkReach, kDistribMarkReach)));
    }
    // Asked for on a miss as well, so the hint of a point the pointer has left does not linger.
    // The comparison below avoids setting the same hint again on every small move.
    const QString hint = distribText(m_distrib.CloudHint(hit));
    if (hint != widget->Hint())
        widget->SetHint(hint);
}

void TVarFrame::cloudClick(gui::TChartWidget* widget, TDistribKind kind, const QPoint& at)
{
    // The point is looked up afresh instead of being kept from the last mouse move, so a click
    // does not depend on a move before it. A click beside the points changes nothing.
    const TCloudHit hit = cloudHitAt(widget, kind, at);
    if (hit.Hit)
        SetPosition(hit.Position);
}

void TVarFrame::ScatterChartMouseMove(const QPoint& at)
{
    cloudMouseMove(ScatterChart, TDistribKind::RR, at);
}

void TVarFrame::ScatterChartClick(const QPoint& at)
{
    cloudClick(ScatterChart, TDistribKind::RR, at);
}

void TVarFrame::HaosChartMouseMove(const QPoint& at)
{
    cloudMouseMove(HaosChart, TDistribKind::Diff, at);
}

void TVarFrame::HaosChartClick(const QPoint& at)
{
    cloudClick(HaosChart, TDistribKind::Diff, at);
}

// Each cloud keeps its own mark, so both are cleared whichever sub-page is on show.
void TVarFrame::clearCloudMarks()
{
    ScatterChart->ClearOverlayMark();
    HaosChart->ClearOverlayMark();
}

void TVarFrame::HaosSeriesBeforeDrawValues(gui::TChartCanvas& canvas)
{
    const gui::TChart& chart = HaosChart->Chart();
    const gui::TChartSeries& points = chart.Series(0);
    // One point makes no line.
    if (points.Count() <= 1)
        return;
    // The points are joined in series order. That order is ascending RR, set when the chart was
    // built, so the line runs from left to right instead of jumping back and forth in beat order.
    QPolygon line(points.Count());
    for (int i = 0; i < points.Count(); ++i)
        line[i] = chart.PointPixel(points, i);
    canvas.SetPenColor(m_context.Colors.Color(kDistribCloudLine));
    canvas.Painter().drawPolyline(line);
}

// ---- layout --------------------------------------------------------------------------------------

namespace {

// The histogram takes half of the panel less the splitter, the cloud the rest.
void halveDistribPanel(QWidget* panel, QSplitter* splitter)
{
    // A panel narrower than the handle counts as having no room. The odd pixel goes to the cloud:
    // width 802 with a handle of 1 leaves 801, split into 400 and 401.
    const int room = std::max(panel->width() - splitter->handleWidth(), 0);
    // Each call replaces the division the user may have dragged. QSplitter still honours the
    // minimum width of both sides, so a narrow panel need not end up in equal halves.
    splitter->setSizes({ room / 2, room - room / 2 });
}

} // namespace

void TVarFrame::RaspredPanelResize()
{
    halveDistribPanel(RaspredPanel, RaspredSplitter);
}

void TVarFrame::DifferencePanelResize()
{
    halveDistribPanel(DifferencePanel, DiffSplitter);
}
