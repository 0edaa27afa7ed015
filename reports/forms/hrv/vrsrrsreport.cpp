/*
 * Prints the picked RR distributions, one data-band line per item: two charts side by side and the
 * item's note under them. The constructor builds the band and hooks up the chart handlers, and
 * PreparePass sizes the charts for the page and adds the lines. As a line comes up,
 * DataBandBeforePrint has the model work out that diagram, loads the series and sets the band
 * height through the page fit. The chart handlers run later, while the charts draw, and read the
 * diagram left in m_print and m_kind, so both must stay as filled until then.
 */
#include "reports/forms/hrv/vrsrrsreport.h"

#include <algorithm>
#include <cmath>

#include "gui/chartcanvas.h"
#include "gui/paint/colormath.h"
#include "gui/report/reportcomponents.h"
#include "reports/mechanics/pagebands.h"
#include "study/reportitems/reportitems.h"
#include "study/research/research.h"

using gui::BandKind;
using gui::FromDesign;

namespace {

constexpr double kVrsInset = 23.28; // 2.328 mm, the left chart's left
constexpr double kVrsGap = 29.1; // 2.91 mm
constexpr double kVrsChartShrink = 32.01; // 3.201 mm off a third of the page body
constexpr double kVrsMemoMargin = 58.2; // 5.82 mm
constexpr TColor kVrsInfoBackground = RgbColor(255, 255, 225);
constexpr TColor kVrsCaptionText = RgbColor(0, 0, 255);
constexpr TColor kVrsCaptionFrame = RgbColor(128, 128, 128);
// The three colour bytes are equal, so the value is the same grey whichever end red is stored at.
constexpr TColor kVrsGreyBars = 0x808080;
constexpr int kVrsCaptionPad = 3; // chart pixels round a caption's text

// A band that is absent, disabled or has no framed side takes no frame width off the page.
double vrsFrameWidth(const gui::ReportBand* band, double dpi)
{
    return band != nullptr && band->Enabled && band->Frame.Sides != 0 ? gui::FromDevice(band->Frame.Width, dpi) : 0;
}

void vrsSetUpChart(gui::TChart& chart)
{
    chart.View3D = false;
    chart.Margins = false;
    chart.Frame = true;
    chart.Background = RgbColor(255, 255, 255);
    for (gui::TAxisId id : { gui::TAxisId::Left, gui::TAxisId::Bottom }) {
        gui::TChartAxis& axis = chart.Axis(id);
        axis.LabelsFont = gui::TChartFont::OfPoints(QStringLiteral("Times New Roman"), 8);
        axis.MinorTicksVisible = false;
    }
    chart.LeftAxis().LabelsAngle = 90;
    // The right axis serves as a place for the title set in fillCharts, so its labels, grid and
    // ticks are off.
    gui::TChartAxis& right = chart.RightAxis();
    right.Visible = true;
    right.LabelsVisible = false;
    right.GridVisible = false;
    right.TicksVisible = false;
    right.MinorTicksVisible = false;
    right.TitleAngle = 90;
    right.TitleFont = gui::TChartFont::OfPoints(QStringLiteral("Times New Roman"), 8);
    chart.TopAxis().Visible = false;
}

} // namespace

TVrsRRsReport::TVrsRRsReport(const TReportEnvironment& environment)
    : THeadedForm(environment)
{
    TitleBand = AddTitleBand(*this, QStringLiteral("Примеры распределения интервалов RR")).Band;

    DataBand = &AddBand(BandKind::Strings, QStringLiteral("DataBand"));
    vrsSetUpChart(Raspred.Chart);
    Raspred.Build(*DataBand, gui::TSeriesKind::Bar);
    vrsSetUpChart(Scatter.Chart);
    Scatter.Build(*DataBand, gui::TSeriesKind::Point);
    NoteMemo = &DataBand->Add<gui::ReportMemo>();
    NoteMemo->WordWrap = true;
    // This handler and the chart handlers below capture this, so the form has to stay at the same
    // address while they can be called.
    DataBand->BeforePrint = [this](gui::ReportBand&, bool&) { DataBandBeforePrint(); };

    gui::TChartSeries& histogram = *Raspred.Series;
    // Full width makes neighbouring bars touch, as bins of a histogram should.
    histogram.Bar.WidthPercent = 100;
    histogram.HorizontalAxis = gui::THorizontalAxes::Both;
    histogram.VerticalAxis = gui::TVerticalAxes::Both;
    Raspred.Chart.OnAxisLabel = [this](const gui::TChartAxis& axis, double value, QString& text) {
        RaspredChartGetAxisLabel(axis, value, text);
    };
    // The captions go over the bars and points, which would otherwise run through them.
    Raspred.Chart.OnAfterDraw
        = [this](gui::TChartCanvas& canvas, const QRect& plot) { ChartsBeforeDrawSeries(canvas, plot, true); };

    gui::TChartSeries& points = *Scatter.Series;
    // The chaosgram line joins points by index, so sorting them by X would change its path.
    points.SetOrder(gui::TPointOrder::AsAdded);
    points.Line.Visible = false;
    points.Pointer.Form = gui::TPointerStyle::Shape::Rectangle;
    points.Pointer.Width = 1;
    points.Pointer.Height = 1;
    points.Pointer.Outline = false;
    points.HorizontalAxis = gui::THorizontalAxes::Both;
    points.VerticalAxis = gui::TVerticalAxes::Both;
    // Runs ahead of the points, so the joining line lies beneath them.
    points.OnBeforeValues = [this](gui::TChartCanvas& canvas, const QRect&) { ScatterSeriesBeforeDrawValues(canvas); };
    Scatter.Chart.OnAfterDraw
        = [this](gui::TChartCanvas& canvas, const QRect& plot) { ChartsBeforeDrawSeries(canvas, plot, false); };
}

void TVrsRRsReport::PreparePass()
{
    THeadedForm::PreparePass();
    // The frames of the page header and footer take height too, and come off before the page is
    // shared out.
    const double usable = UsableHeight(*this, TitleBand) - vrsFrameWidth(PageFooter, Dpi())
        - vrsFrameWidth(FindBand(BandKind::PageHeader), Dpi());
    m_fit.Start(usable);
    // A band without a note is this height plus kVrsGap. With usable at 2700 the chart is 900 -
    // 32.01 = 867.99 and the band 897.09, so three such bands take 2691.27 and fit one page. A
    // very low page gives 0 and not a negative height.
    m_chartHeight = std::max(usable / 3 - kVrsChartShrink, 0.0);
    // The left chart ends half an inset before the middle of the band and the right one starts
    // half an inset after it. That leaves one inset at either edge and one between the charts.
    const double width = BandWidth() / 2 - 1.5 * kVrsInset;
    Raspred.Image->SetBounds(kVrsInset, 0, width, m_chartHeight);
    Scatter.Image->SetBounds((BandWidth() + kVrsInset) / 2, 0, width, m_chartHeight);
    NoteMemo->SetBounds(kVrsGap, m_chartHeight, BandWidth() - kVrsMemoMargin, 0);
    const TResearch* study = Environment().Study;
    if (study == nullptr)
        return;
    // Line numbers serve as item indexes in itemAt, so there must be one line for each item, in
    // the same order.
    for (std::size_t i = 0; i < study->Report->VrsRRs.Items().size(); ++i)
        DataBand->Lines.push_back(gui::StringsLine { QStringLiteral("R"), {} });
}

// Gives null past either end, which lets DataBandBeforePrint ask for line + 1 without knowing
// whether the current line is the last.
const TVrsDiagram* TVrsRRsReport::itemAt(int line) const
{
    const TResearch* study = Environment().Study;
    if (study == nullptr || line < 0)
        return nullptr;
    const std::vector<TVrsDiagram>& items = study->Report->VrsRRs.Items();
    return static_cast<std::size_t>(line) < items.size() ? &items[static_cast<std::size_t>(line)] : nullptr;
}

// Rounded up to a whole unit, and 0 for an empty note. The current and the following band both
// take their height from here, so the fit compares like with like.
double TVrsRRsReport::noteHeight(const TVrsDiagram& item) const
{
    return item.Note.empty() ? 0 : std::ceil(NoteHeight(*this, *NoteMemo, QString::fromStdString(item.Note)));
}

// The charts are filled before the band is measured and placed. Changing the height formula here
// means changing the one for the following item too.
void TVrsRRsReport::DataBandBeforePrint()
{
    const int line = DataBand->CurrentLine();
    const TVrsDiagram* item = itemAt(line);
    if (item == nullptr)
        return;
    fillCharts(*item);

    const double note = noteHeight(*item);
    NoteMemo->Enabled = note > 0;
    NoteMemo->Lines = note > 0 ? QString::fromStdString(item->Note).split(QLatin1Char('\n')) : QStringList();
    NoteMemo->Height = note;
    DataBand->Height = m_chartHeight + note + kVrsGap;
    // Works out to m_chartHeight, right under the charts. It must be set before Place adds to the
    // band height, or the note would slide down with the bottom edge.
    NoteMemo->Top = DataBand->Height - note - kVrsGap;
    // Stays empty when the current item is the last one.
    std::optional<double> next;
    if (const TVrsDiagram* following = itemAt(line + 1))
        next = m_chartHeight + kVrsGap + noteHeight(*following);
    DataBand->Height += m_fit.Place(DataBand->Height, next);
}

void TVrsRRsReport::fillCharts(const TVrsDiagram& item)
{
    m_kind = item.Kind;
    // The study can be dereferenced here because itemAt has already returned an item from it.
    m_print = vrsrrs::MakeVrsDiagramPrint(*Environment().Study, item);
    const TColorTable& colors = ColorTable();

    Raspred.Series->Clear();
    Raspred.Series->Color = ColorPrint ? colors.Color(33) : kVrsGreyBars;
    Raspred.Chart.RightAxis().Title = QString::fromStdString(m_print.HistogramAxisTitle);
    const TVrsHistogram& h = m_print.Histogram;
    if (h.Bins > 0) {
        for (const double bar : h.Bars)
            Raspred.Series->Add(bar);
        // Bars stand at 0, 1, 2 and so on, so half a step at either end shows the outer bars
        // whole: 10 bins give -0.5 to 9.5. The series uses both axes of each direction, hence the
        // same limits on the opposite one.
        Raspred.Chart.BottomAxis().SetMinMax(-0.5, h.Bins - 0.5);
        Raspred.Chart.TopAxis().SetMinMax(-0.5, h.Bins - 0.5);
        // With all bars at zero the limits would be 0 to 0, a scale without length.
        if (h.LeftMaximum > 0) {
            Raspred.Chart.LeftAxis().SetMinMax(0, h.LeftMaximum);
            Raspred.Chart.RightAxis().SetMinMax(0, h.LeftMaximum);
        } else {
            Raspred.Chart.LeftAxis().SetAutomatic();
            Raspred.Chart.RightAxis().SetAutomatic();
        }
    } else {
        // Without bins, limits left from the previous diagram must go, and the automatic range
        // also makes RaspredChartGetAxisLabel leave the labels alone.
        for (gui::TAxisId id : { gui::TAxisId::Left, gui::TAxisId::Bottom, gui::TAxisId::Right, gui::TAxisId::Top })
            Raspred.Chart.Axis(id).SetAutomatic();
    }

    Scatter.Series->Clear();
    Scatter.Series->Color = ColorPrint ? colors.Color(29) : RgbColor(0, 0, 0);
    Scatter.Chart.RightAxis().Title = QString::fromStdString(m_print.ScatterAxisTitle);
    for (const TVrsPoint& p : m_print.Points)
        Scatter.Series->AddXY(p.X, p.Y, {}, ColorPrint ? colors.Color(p.ColorEntry) : RgbColor(0, 0, 0));
}

void TVrsRRsReport::RaspredChartGetAxisLabel(const gui::TChartAxis& axis, double value, QString& text) const
{
    if (axis.Id() != gui::TAxisId::Bottom || axis.Range != gui::TAxisRange::Manual || m_print.Histogram.Bins == 0)
        return;
    text = QString::fromStdString(vrsrrs::BinLabel(m_print.Histogram, vrsrrs::IsDifferential(m_kind), value));
}

void TVrsRRsReport::ChartsBeforeDrawSeries(gui::TChartCanvas& canvas, const QRect& plot, bool histogram) const
{
    const QString title = QString::fromStdString(histogram ? m_print.HistogramTitle : m_print.ScatterTitle);
    const QString period = QString::fromStdString(m_print.PeriodText);
    canvas.SetFont(gui::TChartFont::OfPoints(QStringLiteral("Times New Roman"), 8));
    canvas.SetFontColor(ColorPrint ? kVrsCaptionText : RgbColor(0, 0, 0));
    canvas.SetPen(QPen(ToQColor(ColorPrint ? kVrsCaptionFrame : RgbColor(0, 0, 0)), 1));
    canvas.SetBrush(QBrush(ToQColor(kVrsInfoBackground)));
    // The font has to be set before this runs, as the box is sized from the measured text. The
    // text starts 3 pixels in and 3 / 2 = 1 pixel down.
    const auto box = [&canvas](int left, int top, const QString& text) {
        const int w = canvas.TextWidth(text) + 2 * kVrsCaptionPad;
        const int h = canvas.TextHeight(text) + kVrsCaptionPad;
        canvas.Rectangle(QRect(left, top, w, h));
        canvas.TextOut(left + kVrsCaptionPad, top + kVrsCaptionPad / 2, text);
    };
    const int top = plot.top() + 4;
    box(plot.left() + 4, top, title);
    // Placed from its right edge: with plot.right() at 500 and a text 90 wide, the box is 96 wide
    // and starts at 400.
    box(plot.right() - 4 - (canvas.TextWidth(period) + 2 * kVrsCaptionPad), top, period);
}

void TVrsRRsReport::ScatterSeriesBeforeDrawValues(gui::TChartCanvas& canvas) const
{
    // A plain scatter has no joining line, and fewer than two points leave nothing to join.
    if (!vrsrrs::IsDifferential(m_kind) || Scatter.Series->Count() < 2)
        return;
    canvas.SetPen(QPen(ToQColor(ColorTable().Color(26)), 1));
    canvas.MoveTo(Scatter.Chart.PointPixel(*Scatter.Series, 0).x(), Scatter.Chart.PointPixel(*Scatter.Series, 0).y());
    for (int i = 1; i < Scatter.Series->Count(); ++i) {
        const QPoint p = Scatter.Chart.PointPixel(*Scatter.Series, i);
        canvas.LineTo(p.x(), p.y());
    }
}
