// The distribution sub-pages: the RR histogram beside the scatter of each interval against the one
// before it, the dRR histogram beside the cloud of dRR against RR, the boxes over their plots, the
// hints and clicks, and the review of the beats behind a bar. One class serves both kinds.

#include <algorithm>
#include <optional>

#include <QAction>
#include <QEvent>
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
#include "gui/qtext.h"
#include "pages/hrv/varcharts.h"
#include "pages/hrv/vardistribpage.h"
#include "pages/hrv/varframe.h"
#include "study/research/research.h"
#include "widgets/controls/numericedit.h"
#include "widgets/kit/controlutils.h"
#include "widgets/pagepieces/resizehook.h"

namespace {

constexpr int kDistribSideMinimum = 220; // each side of a sub-page's splitter
constexpr int kDistribMarkReach = 7; // the focus mark round a cloud point, each way

gui::TChartWidget* distribChart(QWidget* parent, const char* name)
{
    auto* chart = new gui::TChartWidget(parent);
    chart->setObjectName(QString::fromLatin1(name));
    chart->setMinimumWidth(kDistribSideMinimum);
    return chart;
}

// Gives the chart its single bar series, which the other methods reach as Series(0). The axis
// limits and the title are left to showHistogram, as they depend on the build.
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

// Adds the single point series that showCloud fills. The order given here decides how the points
// follow one another, which matters to the line drawn through the dRR cloud.
void setUpDistribCloud(gui::TChart& chart, const char* title, const char* caption, const char* seriesName,
    gui::TPointOrder order)
{
    SetUpVarChart(chart, QString::fromUtf8(title), QString::fromUtf8(caption));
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
    // The box is laid out from its right edge leftwards. With the plot ending at 500 and a widest
    // line of 120 it spans 370 to 496, and the text starts at 373. Three lines of 15 pixels give a
    // box from 8 to 59 with text tops at 10, 25 and 40. These heights count from the canvas' top,
    // not the plot's.
    const int right = plot.right() - 4;
    const int count = static_cast<int>(lines.size());
    canvas.SetPenColor(colors.Color(color::Divider));
    canvas.SetBrush(QBrush(ToQColor(clInfoBk)));
    canvas.Rectangle(QRect(QPoint(right - widest - 6, 8), QPoint(right, count * lineHeight + 14)));
    canvas.SetBrushStyle(Qt::NoBrush);
    canvas.SetFontColor(colors.Color(color::Marks));
    for (int i = 0; i < count; ++i)
        canvas.TextOut(right - widest - 3, 10 + i * lineHeight, lines[i]);
}

// A text whose columns are marked by "~", aligned on the chart's font and cut into lines.
QStringList distribAlignedLines(gui::TChartCanvas& canvas, const std::string& text)
{
    // The columns line up just when measured in the font that draws them, so the canvas must
    // already have that font set.
    const QFontMetrics metrics(canvas.Font());
    return AlignTextColumns(gui::Qs(text), false, &metrics).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// What tells the two kinds' widgets apart: their names and the cloud's titles.
struct TDistribNames
{
    const char* Panel;
    const char* Splitter;
    const char* ChartPanel;
    const char* Histogram;
    const char* Cloud;
    const char* HistogramSeries;
    const char* CloudSeries;
    const char* CloudTitle;
    const char* CloudCaption;
    // The scatter keeps its points as they come; the dRR cloud is ordered by RR for its line.
    gui::TPointOrder Order;
};

// The two tables are static, so the returned reference stays valid for callers to keep.
const TDistribNames& distribNames(TDistribKind kind)
{
    static const TDistribNames rr { "RaspredPanel", "RaspredSplitter", "RaspChartPanel", "RaspredChart", "ScatterChart",
        "RaspredSeries", "ScatterSeries", "Скатерограмма", "Ось X - RR[n]     Ось Y - RR[n-1]",
        gui::TPointOrder::AsAdded };
    static const TDistribNames diff { "DifferencePanel", "DiffSplitter", "DiffChartPanel", "DiffChart", "HaosChart",
        "DiffSeries", "HaosSeries", "Хаосграмма", "Ось X - RR     Ось Y - dRR", gui::TPointOrder::AscendingX };
    return kind == TDistribKind::RR ? rr : diff;
}

} // namespace

// The model is built from references that the base class has set up, which is why the base comes
// first. The menu's action belongs to the frame and is shared, so RangesClick has to find out
// whether the click was meant for this page.
TVarDistribPage::TVarDistribPage(TVarFrame& frame, TDistribKind kind)
    : TVarSubPage(frame)
    , m_kind(kind)
    , m_distrib(m_study, m_profile, m_context.Vrs, m_periods, m_context.Colors)
{
    buildView(frame.FunctionPanel);
    m_view = Panel;
    connect(frame.Popup.Ranges, &QAction::triggered, this, [this] { RangesClick(); });
}

// Creates the widgets, then the series, then the handlers. The handlers capture this page and the
// chart pointers, so the page must live as long as its charts can call back.
void TVarDistribPage::buildView(QWidget* functions)
{
    const TDistribNames& names = distribNames(m_kind);
    Panel = new QWidget(functions);
    Panel->setObjectName(QString::fromLatin1(names.Panel));
    // The histogram takes half of the panel less the splitter, the cloud the rest.
    ArrangeOnResize(Panel, [this] {
        // A panel narrower than the handle gives 0 instead of a negative size. An odd room leaves
        // its spare pixel to the cloud: 799 is split into 399 and 400.
        const int room = std::max(Panel->width() - Splitter->handleWidth(), 0);
        Splitter->setSizes({ room / 2, room - room / 2 });
    });
    auto* layout = new QHBoxLayout(Panel);
    layout->setContentsMargins(0, 0, 0, 0);
    Splitter = new QSplitter(Qt::Horizontal, Panel);
    Splitter->setObjectName(QString::fromLatin1(names.Splitter));
    Splitter->setChildrenCollapsible(false);
    Splitter->setHandleWidth(1);
    layout->addWidget(Splitter);
    ChartPanel = new QWidget(Splitter);
    ChartPanel->setObjectName(QString::fromLatin1(names.ChartPanel));
    auto* inner = new QVBoxLayout(ChartPanel);
    inner->setContentsMargins(0, 0, 0, 0);
    Histogram = distribChart(ChartPanel, names.Histogram);
    inner->addWidget(Histogram);
    Cloud = distribChart(Splitter, names.Cloud);
    // The order of these two calls puts the histogram on the left at index 0 and the cloud at
    // index 1, the index that the stretch factor below refers to.
    Splitter->addWidget(ChartPanel);
    Splitter->addWidget(Cloud);
    Splitter->setStretchFactor(1, 1);
    Panel->hide();

    setUpDistribHistogram(Histogram->Edit(), names.HistogramSeries);
    setUpDistribCloud(Cloud->Edit(), names.CloudTitle, names.CloudCaption, names.CloudSeries, names.Order);
    // Series(0) exists from the set-up call above, so the hook cannot be set earlier. The scatter
    // gets no connecting line.
    if (m_kind == TDistribKind::Diff)
        Cloud->Edit().Series(0).OnBeforeValues = [this](gui::TChartCanvas& canvas, const QRect&) {
            HaosSeriesBeforeDrawValues(canvas);
        };
    for (gui::TChartWidget* chart : { Histogram, Cloud }) {
        // The chart is captured by value, so that one handler serves both widgets and still knows
        // which one is being drawn.
        chart->Edit().OnBeforeDrawSeries = [this, chart](gui::TChartCanvas& canvas, const QRect& plot) {
            ChartsBeforeDrawSeries(chart, canvas, plot);
        };
        chart->OnContextMenu = [this, chart](const QPoint& at, const QPoint& global) {
            m_frame.ExecPopup(chart, at, global);
        };
    }
    Histogram->Edit().OnAxisLabel = [this](const gui::TChartAxis& axis, double, QString& text) {
        HistogramAxisLabel(axis, text);
    };
    Histogram->OnMouseMove = [this](const QPoint& at) { HistogramMouseMove(at); };
    Histogram->OnDoubleClick = [this](const QPoint& at) { HistogramDblClick(at); };
    Cloud->OnMouseMove = [this](const QPoint& at) { CloudMouseMove(at); };
    Cloud->OnClick = [this](const QPoint& at) { CloudClick(at); };
}

// Sets the chart's common colours and those of the series. Points already in the cloud carry
// colours looked up when they were built, so a changed table reaches them with the next full
// Recompute.
void TVarDistribPage::ApplyColors()
{
    for (gui::TChartWidget* chart : { Histogram, Cloud })
        ApplyVarChartColors(chart->Edit(), m_context.Colors);
    Histogram->Edit().Series(0).Color = m_context.Colors.Color(color::RrDistribution);
    gui::TChartSeries& cloud = Cloud->Edit().Series(0);
    cloud.Color = m_context.Colors.Color(color::ScatterMark);
    cloud.Pointer.OutlineColor = cloud.Color;
}

// Carries the frame's settings into the model, builds, and then copies the results to the charts.
// The settings must go in first, since the build reads them from the model.
void TVarDistribPage::Recompute(bool clear)
{
    m_distrib.HystoEdit = m_frame.Controls().HystoEdit;
    m_distrib.OnlyNN = m_frame.Controls().OnlyNNCheck;
    if (m_kind == TDistribKind::RR)
        m_distrib.BuildRRDistribution(clear);
    else
        m_distrib.BuildDiffDistribution(clear);
    m_frame.AddRepButton->setEnabled(m_distrib.CanAddToReport(m_kind));
    // When just a histogram parameter changed, the model has kept its cloud and the series still
    // matches it, so refilling is skipped.
    if (!m_distrib.HistogramOnly)
        showCloud(Cloud, m_kind);
    showHistogram(Histogram, m_kind);
    m_frame.UnselectReportEntry();
    m_frame.UpdatePeriodHeader();
}

// Without beats there is nothing to lay out, so the two histogram controls are disabled.
void TVarDistribPage::Enter(bool beats)
{
    m_frame.HystoEdit->setEnabled(beats);
    m_frame.OnlyNNCheck->setEnabled(beats);
}

// The focus mark follows the mouse over the cloud, so it is taken away when the page is left.
void TVarDistribPage::Left()
{
    Cloud->ClearOverlayMark();
}

// The flag has to cover the whole of Recompute, which reads it after the build as well. It is
// lowered at the end so that the next ordinary Recompute fills the cloud again.
void TVarDistribPage::HistogramChanged()
{
    m_distrib.HistogramOnly = true;
    Recompute(false);
    m_distrib.HistogramOnly = false;
}

std::optional<bool> TVarDistribPage::Marks() const
{
    return m_frame.Controls().ShowDistribValues;
}

void TVarDistribPage::SetMarks(bool shown)
{
    // The choice is one for both histograms.
    m_frame.Controls().ShowDistribValues = shown;
    // The setting is stored before this loop because ShowDistribMarks reads it from the frame's
    // controls.
    for (TVarSubPageId id : { vsRrDistribution, vsDiffDistribution })
        m_frame.Page<TVarDistribPage>(id).ShowDistribMarks();
}

// Switches the marks on the bars already shown, without a new build. The axis changes with them: a
// highest bar of 25 gives a fixed maximum of 26 while the marks are hidden, and an automatic axis
// when they are shown.
void TVarDistribPage::ShowDistribMarks()
{
    const bool shown = m_frame.Controls().ShowDistribValues;
    const TDistribHistogram& histogram = m_distrib.Histogram(m_kind);
    gui::TChart& chart = Histogram->Edit();
    chart.Series(0).Marks.Visible = shown;
    const double maximum = TVarDistributions::LeftAxisMaximum(histogram.Bars, shown);
    LimitVarChartAxis(chart, maximum > 0 ? std::optional<double>(maximum) : std::nullopt);
}

void TVarDistribPage::PreparePopup(TVarPopup& popup, QWidget* over, const QPoint&)
{
    const bool histogram = over == Histogram;
    popup.Marks->setVisible(histogram);
    popup.Ranges->setVisible(histogram);
    // popupBar reads the widget and point stored in the frame's popup, so those must be set before
    // this runs. The item stays visible but disabled when no bar lies under the pointer.
    popup.Ranges->setEnabled(histogram && popupBar() >= 0);
    popup.OnlyNN->setVisible(histogram);
    popup.Report->setVisible(histogram || over == Cloud);
}

// ---- the boxes over the plots --------------------------------------------------------------------

void TVarDistribPage::ChartsBeforeDrawSeries(gui::TChartWidget* widget, gui::TChartCanvas& canvas, const QRect& plot)
{
    const gui::TChart& chart = widget->Chart();
    // A chart without a title gets no figure box either.
    if (chart.Title.isEmpty() || chart.Title.first().isEmpty())
        return;
    DrawVarChartTitle(chart, canvas, plot, m_context.Colors);
    const bool rr = m_kind == TDistribKind::RR;
    // The dRR histogram gets the NN50 lines, the RR histogram the asymmetry and indices, and the
    // scatter its percentiles. The dRR cloud matches no branch and has its title alone.
    if (widget == Histogram && !rr) {
        QStringList lines;
        // These lines come ready to draw, while the texts of the other two boxes have columns to
        // align first.
        for (const std::string& line : m_distrib.PnnBoxLines())
            lines << gui::Qs(line);
        if (!lines.isEmpty())
            drawDistribBox(canvas, plot, lines, canvas.TextHeight(lines.last()), m_context.Colors);
    } else if (widget == Histogram) {
        const std::string text = m_distrib.BaevskyText();
        if (!text.empty())
            drawDistribBox(
                canvas, plot, distribAlignedLines(canvas, text), canvas.TextHeight(gui::Qs(text)), m_context.Colors);
    } else if (rr) {
        const std::string text = m_distrib.SctText();
        if (!text.empty())
            drawDistribBox(canvas, plot, distribAlignedLines(canvas, text), canvas.TextHeight(QStringLiteral("RR")),
                m_context.Colors);
    }
}

// ---- the bars' hints and review ------------------------------------------------------------------

void TVarDistribPage::HistogramMouseMove(const QPoint& at)
{
    const gui::TChart& chart = Histogram->Chart();
    const int bar = VarChartBarAt(chart, chart.Series(0), at.x());
    const QString hint = QString::fromStdString(m_distrib.BarHint(m_kind, bar));
    if (hint != Histogram->Hint())
        Histogram->SetHint(hint);
}

// Looks for the bar by x alone, so a double click well above a short bar still opens its review.
void TVarDistribPage::HistogramDblClick(const QPoint& at)
{
    const gui::TChart& chart = Histogram->Chart();
    const gui::TChartSeries& bars = chart.Series(0);
    const int bar = VarChartBarAt(chart, bars, at.x());
    // On the bar or above it; below the plot (on the labels) nothing opens.
    if (bar < 0 || at.y() > chart.VerticalAxisOf(bars).ValueToPixel(0))
        return;
    reviewBar(m_kind, bar);
}

// The reach of 50 % asks for a pointer closer than half a bar's width to the centre: under 20
// pixels for a bar 40 wide. Hints and double clicks use the default of a full width, which also
// catches the pointer beside a bar. A menu opened over another widget gives -1.
int TVarDistribPage::popupBar() const
{
    if (m_frame.Popup.Over != Histogram)
        return -1;
    return VarChartBarAt(Histogram->Chart(), Histogram->Chart().Series(0), m_frame.Popup.At.x(), 50);
}

// Both distribution pages receive this signal. popupBar gives -1 on the page whose histogram was
// not under the menu, so one click does not open two reviews.
void TVarDistribPage::RangesClick()
{
    const int bar = popupBar();
    if (bar >= 0)
        reviewBar(m_kind, bar);
}

void TVarDistribPage::CloudMouseMove(const QPoint& at)
{
    cloudMouseMove(Cloud, m_kind, at);
}

void TVarDistribPage::CloudClick(const QPoint& at)
{
    cloudClick(Cloud, m_kind, at);
}

// Replaces the points of the series with those of the model, each with its own colour.
void TVarDistribPage::showCloud(gui::TChartWidget* chart, TDistribKind kind)
{
    const TPointCont& points = m_distrib.Cloud(kind);
    const bool wait = points.Count() > CloudWaitCursorPoints;
    if (wait) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Lets the cursor change show before the long fill. User input is held back, so that no
        // click or key can start another action in the middle of it.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // The mark surrounds a point of the old cloud, which may be gone after the refill.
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
    // Must match the override above under the same condition, because Qt keeps override cursors on
    // a stack.
    if (wait)
        QApplication::restoreOverrideCursor();
}

// Copies the bars, axis limits and titles of the latest build to the chart. Setting the limits
// also decides whether HistogramAxisLabel rewrites the labels, since that method leaves an
// automatic axis alone.
void TVarDistribPage::showHistogram(gui::TChartWidget* widget, TDistribKind kind)
{
    const TDistribHistogram& histogram = m_distrib.Histogram(kind);
    gui::TChart& chart = widget->Edit();
    gui::TChartSeries& bars = chart.Series(0);
    bars.Clear();
    if (histogram.Bars.empty()) {
        chart.BottomAxis().SetAutomatic();
    } else {
        // Bars stand at 0, 1, 2 and so on, so half a unit is added at both ends to show the outer
        // ones whole: ten bins run from -0.5 to 9.5.
        chart.BottomAxis().SetMinMax(-0.5, histogram.Bins - 0.5);
        for (double bar : histogram.Bars)
            bars.Add(bar);
    }
    bars.Marks.Visible = m_frame.Controls().ShowDistribValues;
    const double maximum = TVarDistributions::LeftAxisMaximum(histogram.Bars, m_frame.Controls().ShowDistribValues);
    LimitVarChartAxis(chart, maximum > 0 ? std::optional<double>(maximum) : std::nullopt);
    chart.Title = QStringList { gui::Qs(histogram.Title) };
    chart.RightAxis().Title = gui::Qs(histogram.AxisCaption);
}

// Replaces the bar numbers on the bottom axis with the values the model gives for them. The
// automatic range means that there are no bars, and its text is kept.
void TVarDistribPage::HistogramAxisLabel(const gui::TChartAxis& axis, QString& text) const
{
    if (axis.Id() != gui::TAxisId::Bottom || axis.Range == gui::TAxisRange::Automatic)
        return;
    text = gui::Qs(m_distrib.AxisLabel(m_kind, text.toStdString()));
}

// Opens a modal window over the beats of one bar and moves the page to the beat chosen there. The
// index is checked against the current bars, so a number from outside them opens nothing.
void TVarDistribPage::reviewBar(TDistribKind kind, int bar)
{
    if (bar < 0 || bar >= static_cast<int>(m_distrib.Histogram(kind).Bars.size()))
        return;
    TCompViewWnd wnd(m_context, m_frame.window());
    // Runs while the window is still open, so an edit there renews the page's analysis behind it.
    wnd.OnChange = [this] { m_frame.RerunAfterBeatEdit(false); };
    wnd.setWindowTitle(gui::Qs(m_distrib.ReviewCaption(kind, bar)));
    wnd.Complexes = m_distrib.BarComplexes(kind, bar);
    // With "AllLeads" every recorded lead, otherwise the leads the analysis used.
    const bool all = m_context.Settings.AllLeads;
    const int recorded = m_study.EcgLeadCount();
    // With all leads asked for, a study of two recorded leads shows the first and second and
    // leaves the third off.
    wnd.ShowLead1 = all ? recorded >= 1 : m_study.Lead1Used;
    wnd.ShowLead2 = all ? recorded >= 2 : m_study.Lead2Used;
    wnd.ShowLead3 = all ? recorded >= 3 : m_study.Lead3Used;
    // Goes in as the page's position and is read back after the dialog. The page moves just for a
    // result of 1 with a position that is not negative.
    wnd.TargetPosition = m_frame.Position();
    const int result = m_context.Dialogs.ExecModal(wnd);
    if (result == 1 && wnd.TargetPosition >= 0)
        m_frame.SetPosition(wnd.TargetPosition);
}

// Turns the mouse's pixel into chart values through the series' own axes and asks the model for
// the nearest point. The reach is worked out anew for each call because it follows the axes'
// present scale.
TCloudHit TVarDistribPage::cloudHitAt(gui::TChartWidget* widget, TDistribKind kind, const QPoint& at) const
{
    const gui::TChart& chart = widget->Chart();
    const gui::TChartSeries& points = chart.Series(0);
    const gui::TChartAxis& horizontal = chart.HorizontalAxisOf(points);
    const gui::TChartAxis& vertical = chart.VerticalAxisOf(points);
    const std::int32_t reach
        = TVarDistributions::CloudHitDistance(horizontal.PixelToValue(4), vertical.PixelToValue(4));
    return m_distrib.FindCloudPoint(kind, horizontal.PixelToValue(at.x()), vertical.PixelToValue(at.y()), reach);
}

void TVarDistribPage::cloudMouseMove(gui::TChartWidget* widget, TDistribKind kind, const QPoint& at)
{
    const TCloudHit hit = cloudHitAt(widget, kind, at);
    // The old mark is removed first, so that moving off a point leaves none behind.
    widget->ClearOverlayMark();
    if (hit.Hit) {
        const gui::TChart& chart = widget->Chart();
        const gui::TChartSeries& points = chart.Series(0);
        const QPoint centre(chart.HorizontalAxisOf(points).ValueToPixel(hit.PointX),
            chart.VerticalAxisOf(points).ValueToPixel(hit.PointY));
        // The rectangle is built from two corner pixels that both belong to it, so the mark is 15
        // pixels across: 93 to 107 round a centre of 100.
        widget->SetOverlayMark(QRect(centre - QPoint(kDistribMarkReach, kDistribMarkReach),
            centre + QPoint(kDistribMarkReach, kDistribMarkReach)));
    }
    // Without a hit the text holds the mouse's own values, so it can change with each move even
    // over empty plot.
    const QString hint = gui::Qs(m_distrib.CloudHint(hit));
    if (hint != widget->Hint())
        widget->SetHint(hint);
}

void TVarDistribPage::cloudClick(gui::TChartWidget* widget, TDistribKind kind, const QPoint& at)
{
    const TCloudHit hit = cloudHitAt(widget, kind, at);
    // Position is -1 without a hit, so the page must not be moved then.
    if (hit.Hit)
        m_frame.SetPosition(hit.Position);
}

// Joins the points in the order of the series. It runs before the points are drawn, so they lie on
// top of the line. The ascending order of the dRR cloud makes the line run from left to right
// instead of jumping back and forth. Fewer than two points give no line.
void TVarDistribPage::HaosSeriesBeforeDrawValues(gui::TChartCanvas& canvas)
{
    const gui::TChart& chart = Cloud->Chart();
    const gui::TChartSeries& points = chart.Series(0);
    if (points.Count() <= 1)
        return;
    QPolygon line(points.Count());
    for (int i = 0; i < points.Count(); ++i)
        line[i] = chart.PointPixel(points, i);
    canvas.SetPenColor(m_context.Colors.Color(color::Unmarked));
    canvas.Painter().drawPolyline(line);
}

