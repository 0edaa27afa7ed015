/*
 * Lays out and fills a one-page variability form: a trend with its scale, a table, two bar charts
 * and a line of criteria. The constructor creates the components once and records, through place,
 * those whose position depends on the table's row height. PreparePass measures that height for the
 * pass, moves the recorded components with layOut and queues a single band line. When the band is
 * about to print, DataBandBeforePrint rebuilds the model and copies its results into labels,
 * pictures and series. The chart captions and axis labels are painted later, from callbacks that
 * read the same model and the profile kept with it, so the model has to be built before the charts
 * are drawn.
 */
#include "reports/forms/hrv/legacyreport.h"

#include <algorithm>

#include <QRegularExpression>
#include <QStringList>

#include "gui/chartcanvas.h"
#include "gui/paint/colormath.h"
#include "gui/qtext.h"
#include "gui/report/reportcomponents.h"
#include "reports/mechanics/bandchart.h"
#include "reports/mechanics/pagebands.h"
#include "render/trend/trendpicture.h"
#include "reports/pictures/trendprint.h"
#include "study/hrv/vrslibrary.h"
#include "study/research/research.h"

using gui::BandKind;
using gui::FromDesign;

namespace {

constexpr double kLegacyLeft = 11; // design pixels
constexpr double kLegacyWidth = 696;
// The parameter column and three period columns. They must add up to kLegacyWidth (198 + 3 * 166 =
// 696), or the last column would miss the frame's right edge.
constexpr std::array<double, 4> kLegacyColumns { 198, 166, 166, 166 };
// The least height of a row; a row is as tall as its font's line and a little room where the
// line is taller at the pass's resolution.
constexpr double kLegacyRow = 17;
// Room over and under a row's line, inside its rules.
constexpr double kRowRoom = 2;
// Two lines of the period titles.
constexpr double kLegacyHead = 40;
constexpr double kTrendTop = 28;
constexpr double kTrendHeight = 120;
constexpr double kScaleHeight = 22;
// The vertical chain of fixed places: 28 + 120 + 22 + 8 puts the table's title at 178 and the
// table itself at 200. Everything below the table's head also depends on the row height, so it is
// given as a TLegacyPlace.
constexpr double kTableTitleTop = kTrendTop + kTrendHeight + kScaleHeight + 8;
constexpr double kTableTop = kTableTitleTop + 22;
constexpr double kVkrHeight = 150;
constexpr double kPrsHeight = 104;
constexpr int kVkrColor = 32;
constexpr int kLimitColor = 34;
constexpr int kPrsColor = 33;

// Where the table's rows put a place on the band: the table's bottom lies `Rows` rows below
// `Fixed` design pixels.
constexpr TLegacyPlace kTableBottom { kTableTop + kLegacyHead, LegacyCellRows + 2 };
// The line between the parameter rows and the two summary rows that close the table.
constexpr TLegacyPlace kDivider { kTableTop + kLegacyHead, LegacyCellRows };
constexpr TLegacyPlace kBarsTitleTop { kTableBottom.Fixed + 10, kTableBottom.Rows };
constexpr TLegacyPlace kVkrTop { kBarsTitleTop.Fixed + 22, kBarsTitleTop.Rows };
// The two charts stand directly on each other, with 8 pixels left under them. The fixed part is
// 240 + 10 + 22 + 150 + 104 + 8 = 534; with 17 table rows of 17 pixels the criteria line stands at
// 534 + 289 = 823.
constexpr TLegacyPlace kCriteriaTop { kVkrTop.Fixed + kVkrHeight + kPrsHeight + 8, kVkrTop.Rows };

// A period column's title on two lines: the period's name, then its hours whole.
QString periodTitle(const std::string& title)
{
    QString text = gui::Qs(title);
    // The hours start at the first digit, so "Ночь 23:00" breaks before "23:00". A title without a
    // digit (-1) or starting with one (0) stays on one line.
    const qsizetype digit = text.indexOf(QRegularExpression(QStringLiteral("\\d")));
    if (digit > 0)
        text = text.left(digit).trimmed() + QLatin1Char('\n') + text.mid(digit);
    return text;
}

// Returns the label so that a caller whose heading lies below the table can hand it to place; the
// top given here is then only provisional.
gui::ReportLabel& legacyHeading(gui::ReportBand& band, double top, const QString& text, bool underline)
{
    gui::ReportLabel& label = AddBandLabel(band, kLegacyLeft, top, 0);
    label.Text = text;
    label.Font.Bold = true;
    label.Font.Underline = underline;
    return label;
}

void setUpBarChart(gui::TChart& chart)
{
    chart.Margins = false;
    chart.View3D = false;
    chart.Background = RgbColor(255, 255, 255);
    chart.BarLayout = gui::TBarLayout::SideBySide;
    // Bars stand at whole numbers, so half a unit on either side gives 26 slots, 0 to 25, their
    // full width. With 8 ranges a period, three groups of 8 bars and the two gaps between them
    // fill exactly these slots.
    chart.BottomAxis().SetMinMax(-0.5, 25.5);
    chart.BottomAxis().GridVisible = false;
    chart.LeftAxis().SetAutomatic();
    chart.LeftAxis().MaximumOnLabel = true;
    chart.LeftAxis().LabelsFont = gui::TChartFont::OfPoints(QStringLiteral("Arial"), 7);
    chart.BottomAxis().LabelsFont = gui::TChartFont::OfPoints(QStringLiteral("Arial"), 7);
    chart.RightAxis().Visible = false;
    chart.TopAxis().Visible = false;
}

gui::TChartSeries& barSeries(gui::TChart& chart, const QString& title, bool gradient)
{
    gui::TChartSeries& series = chart.AddSeries(gui::TSeriesKind::Bar);
    series.Title = title;
    series.Bar.Gradient = gradient;
    series.Bar.WidthPercent = 90;
    return series;
}

// A missing bar is added as a null point, not skipped: skipping it would shift the later bars to
// the left, away from their axis labels and period captions.
void fillSeries(gui::TChartSeries& series, const TLegacyBars& bars)
{
    series.Clear();
    for (const std::optional<double>& bar : bars) {
        if (bar)
            series.Add(*bar);
        else
            series.AddNull();
    }
}

} // namespace

// The environment must carry a variability library, since it is dereferenced before the body runs.
// The body builds the page from top to bottom; components below the table's head get a top of 0
// here and their real one from layOut.
TLegacyReport::TLegacyReport(const TReportEnvironment& environment)
    : TRootReport(environment)
    , m_vrs(*environment.Vrs)
    , m_model(*environment.Vrs)
{
    DataBand = &AddBand(BandKind::Strings, QStringLiteral("DataBand"));
    legacyHeading(*DataBand, 4, QStringLiteral("Характеристики вариабельности ритма"), true);

    TrendImage = &DataBand->Add<gui::ReportImage>();
    TrendImage->SetBounds(
        FromDesign(kLegacyLeft), FromDesign(kTrendTop), FromDesign(kLegacyWidth), FromDesign(kTrendHeight));
    ScaleImage = &DataBand->Add<gui::ReportImage>();
    ScaleImage->SetBounds(FromDesign(kLegacyLeft), FromDesign(kTrendTop + kTrendHeight), FromDesign(kLegacyWidth),
        FromDesign(kScaleHeight));

    legacyHeading(*DataBand, kTableTitleTop, QStringLiteral("Традиционные параметры вариабельности ритма"), false);
    buildTable(*DataBand, kTableTop);

    // The heading's top of 0 is overwritten by layOut; the same holds for the charts and the
    // criteria labels below.
    place(legacyHeading(*DataBand, 0, QStringLiteral("Вариация коротких участков ритмограммы"), false), kBarsTitleTop);
    setUpBarChart(VkrChart);
    VkrSeries = &barSeries(VkrChart, QStringLiteral("ВКРМ"), false);
    VkrSeries->Color = RgbColor(255, 0, 0);
    LcrSeries = &barSeries(VkrChart, QStringLiteral("Нижняя граница"), true);
    LcrSeries->Color = RgbColor(255, 255, 0);
    HcrSeries = &barSeries(VkrChart, QStringLiteral("Верхняя граница"), true);
    HcrSeries->Color = RgbColor(0, 128, 0);
    VkrChart.BottomAxis().LabelsVisible = false;
    VkrChart.BottomAxis().MinorTicksVisible = false;
    // The captions go over the bars, which would otherwise run through them.
    VkrChart.OnAfterDraw = [this](gui::TChartCanvas& canvas, const QRect& plot) { paintVkrCaptions(canvas, plot); };
    // Has to come before the axis settings that follow, because the title font is copied from the
    // label font set in here.
    setUpBarChart(PrsChart);
    PrsSeries = &barSeries(PrsChart, QStringLiteral("prs"), false);
    // The labels stand between the bars, where the axis puts none: they are drawn after the chart,
    // in the room of a blank axis title.
    PrsChart.BottomAxis().LabelsVisible = false;
    // A single space, not an empty title, makes the axis reserve a line under the plot. Giving it
    // the labels' font makes that line as high as the labels painted into it by paintPrsLabels.
    PrsChart.BottomAxis().Title = QStringLiteral(" ");
    PrsChart.BottomAxis().TitleFont = PrsChart.BottomAxis().LabelsFont;
    PrsChart.OnAfterDraw = [this](gui::TChartCanvas& canvas, const QRect& plot) { paintPrsLabels(canvas, plot); };

    gui::ReportChart& vkr = AddBandChart(*DataBand, VkrChart);
    vkr.SetBounds(FromDesign(kLegacyLeft), 0, FromDesign(kLegacyWidth), FromDesign(kVkrHeight));
    place(vkr, kVkrTop);
    gui::ReportChart& prs = AddBandChart(*DataBand, PrsChart);
    prs.SetBounds(FromDesign(kLegacyLeft), 0, FromDesign(kLegacyWidth), FromDesign(kPrsHeight));
    // The second chart starts where the first one ends, so a change of kVkrHeight moves both it
    // and the criteria line.
    place(prs, kVkrTop + kVkrHeight);

    gui::ReportLabel& criteria = AddBandLabel(*DataBand, kLegacyLeft, 0, 0);
    criteria.Text = QStringLiteral("Выполнено критериев снижения ВРС:");
    place(criteria, kCriteriaTop);
    CriteryLabel = &AddBandLabel(*DataBand, kLegacyLeft + 300, 0, 0);
    CriteryLabel->Font.Bold = true;
    place(*CriteryLabel, kCriteriaTop);
    // A first layout with the least row height. It must follow the last call of place, since
    // layOut moves only what has been recorded; PreparePass repeats it with the measured height.
    layOut(kLegacyRow);
    DataBand->BeforePrint = [this](gui::ReportBand&, bool&) { DataBandBeforePrint(); };
}

// Builds the table in layers: grey fills, rules, then texts. Heights that follow the rows are
// created as 0 and recorded with place. The summary rows are positioned from kDivider, which is
// derived from kTableTop, so a different `top` would tear them away from the cells above.
void TLegacyReport::buildTable(gui::ReportBand& band, double top)
{
    const TLegacyPlace height { kLegacyHead, LegacyCellRows + 2 };
    // Every second row on grey, under the lines and texts; with an odd row count the last grey row
    // would lie under the table.
    for (int row = 0; row + 1 < LegacyCellRows + 2; row += 2) {
        // With 15 cell rows and 2 summary rows this gives eight fills, on rows 1, 3 and so on up
        // to 15, counted from 0. They are inset by a pixel on each side to stay clear of the
        // frame.
        gui::ReportShape& fill = AddBandShape(band, gui::ShapeKind::Rectangle, kLegacyLeft + 1, 0, kLegacyWidth - 2, 0);
        place(fill, { top + kLegacyHead, row + 1 }, TLegacyPlace { 0, 1 });
        fill.Tag = 1;
        fill.PenWidth = 0;
        m_fills.push_back(&fill);
    }
    gui::ReportShape& frame = AddBandShape(band, gui::ShapeKind::Rectangle, kLegacyLeft, top, kLegacyWidth, 0);
    place(frame, { top, 0 }, height);
    // The frame is created after the fills, so a brush of its own would cover the grey rows.
    frame.BrushStyle = Qt::NoBrush;
    // Kept for rowHeight, which has to allow for the frame's pen.
    m_frame = &frame;
    // The box of a rule is 4 pixels high and starts 2 above its edge, which centres it on the
    // edge. The vertical rules below do the same sideways.
    AddBandShape(band, gui::ShapeKind::HorizontalLine, kLegacyLeft, top + kLegacyHead - 2, kLegacyWidth, 4);
    place(AddBandShape(band, gui::ShapeKind::HorizontalLine, kLegacyLeft, 0, kLegacyWidth, 4), kDivider + -2);
    double x = kLegacyLeft;
    for (std::size_t c = 0; c < kLegacyColumns.size(); ++c) {
        // The first column needs no line, its left edge being the frame's. The line after the
        // names runs to the table's bottom, while the others stop at the divider, because the
        // summary texts run across the period columns.
        if (c > 0) {
            gui::ReportShape& line = AddBandShape(band, gui::ShapeKind::VerticalLine, x - 2, top, 4, 0);
            place(line, { top, 0 }, c == 1 ? height : TLegacyPlace { kLegacyHead, LegacyCellRows });
        }
        x += kLegacyColumns[c];
    }
    gui::ReportLabel& parameter = AddBandLabel(band, kLegacyLeft + 1, top + 9, kLegacyColumns[0] - 2, Qt::AlignHCenter);
    parameter.Text = QStringLiteral("Параметр");
    parameter.Font.Bold = true;
    x = kLegacyLeft + kLegacyColumns[0];
    for (std::size_t p = 0; p < PeriodTitles.size(); ++p) {
        // Column 0 holds the parameter names, so period p uses column p + 1. The text comes later
        // from the model, and wrapping lets it take the two lines periodTitle makes.
        gui::ReportLabel& title = AddBandLabel(band, x + 1, top + 1, kLegacyColumns[p + 1] - 2, Qt::AlignHCenter);
        title.WordWrap = true;
        title.Font.Bold = true;
        PeriodTitles[p] = &title;
        x += kLegacyColumns[p + 1];
    }
    // A row's texts stand in the middle of the room the row leaves over their line.
    const auto rowText = [&](gui::ReportLabel& label, TLegacyPlace rowTop) { place(label, rowTop + kRowRoom / 2); };
    for (int row = 0; row < LegacyCellRows; ++row) {
        const TLegacyPlace rowTop { top + kLegacyHead, row };
        gui::ReportLabel& name = AddBandLabel(band, kLegacyLeft + 5, 0, kLegacyColumns[0] - 6);
        name.Text = QString::fromUtf8(LegacyRowTitles[static_cast<std::size_t>(row)]);
        rowText(name, rowTop);
        x = kLegacyLeft + kLegacyColumns[0];
        for (std::size_t p = 0; p < LegacyPeriodCount; ++p) {
            gui::ReportLabel& cell = AddBandLabel(band, x + 1, 0, kLegacyColumns[p + 1] - 2, Qt::AlignHCenter);
            // The labels are only created here and remembered by row and period;
            // DataBandBeforePrint gives them their text.
            Cells[static_cast<std::size_t>(row)][p] = &cell;
            rowText(cell, rowTop);
            x += kLegacyColumns[p + 1];
        }
    }
    // The second summary row, one row below the divider.
    const TLegacyPlace indexTop { kDivider.Fixed, kDivider.Rows + 1 };
    const double spanLeft = kLegacyLeft + kLegacyColumns[0];
    gui::ReportLabel& rates = AddBandLabel(band, kLegacyLeft + 5, 0, kLegacyColumns[0] - 6);
    rates.Text = QStringLiteral("Средняя ЧСС днем/ночью");
    rowText(rates, kDivider);
    // The summary values start at the first period column and are not bound to a column's width:
    // the rates 5 pixels in, the sleep time 250 pixels in on the same row.
    HrtDayNightLabel = &AddBandLabel(band, spanLeft + 5, 0, 0);
    rowText(*HrtDayNightLabel, kDivider);
    SleepTimeLabel = &AddBandLabel(band, spanLeft + 250, 0, 0);
    rowText(*SleepTimeLabel, kDivider);
    gui::ReportLabel& index = AddBandLabel(band, kLegacyLeft + 5, 0, kLegacyColumns[0] - 6);
    index.Text = QStringLiteral("Циркадный индекс");
    rowText(index, indexTop);
    CircadeIndexLabel = &AddBandLabel(band, spanLeft + 5, 0, 0);
    rowText(*CircadeIndexLabel, indexTop);
}

// Only records the component; nothing moves until layOut runs. Without a height the component
// keeps the one it has. The list holds plain pointers, so a recorded component must stay alive as
// long as the form.
void TLegacyReport::place(gui::ReportComponent& item, TLegacyPlace top, std::optional<TLegacyPlace> height)
{
    m_placed.push_back(TPlaced { &item, top, height });
}

// Works in design pixels, while the font is measured in device pixels, hence the factor of
// kDesignDpi / Dpi(). The first cell's font stands for the whole table, so cells with a larger
// font would not fit. For example, at 600 dpi against a design of 96, a line of 100 device pixels
// is 16; with 2 of room and a one-pixel rule of 0.16 the row becomes 18.16, more than the least
// 17.
double TLegacyReport::rowHeight() const
{
    const double line = Measure().LineHeight(gui::MakeReportFont(Cells[0][0]->Font, Dpi()));
    // The frame's bottom rule is drawn inside the last row, a pen of device pixels wide: at a
    // draft printer's resolution it would reach the brackets under the circadian index.
    const double rule = std::max(1, m_frame->PenWidth) * gui::kDesignDpi / Dpi();
    return std::max(kLegacyRow, line * gui::kDesignDpi / Dpi() + kRowRoom + rule);
}

// Each place is computed afresh from its fixed part and row count, never from the current
// position, so repeated calls with different row heights do not add up.
void TLegacyReport::layOut(double row)
{
    for (const TPlaced& placed : m_placed) {
        placed.Item->Top = FromDesign(placed.Top.At(row));
        if (placed.Height)
            placed.Item->Height = FromDesign(placed.Height->At(row));
    }
    // The band ends 30 pixels below the top of the criteria line: at rows of 17 pixels and 17 rows
    // that is 564 + 289 = 853.
    DataBand->Height = FromDesign((kCriteriaTop + 30).At(row));
}

void TLegacyReport::PreparePass()
{
    // Done at each pass because the font's line height in design pixels changes with the
    // resolution.
    layOut(rowHeight());
    for (gui::ReportShape* fill : m_fills) {
        fill->BrushColor = kRowGrey;
        fill->PenColor = kRowGrey;
    }
    // The band prints once per line, so the line of an earlier pass has to go before the single
    // new one is added.
    DataBand->Lines.clear();
    DataBand->Lines.push_back(gui::StringsLine { QStringLiteral("V"), 0 });
    VkrChart.BottomAxis().LabelsVisible = false;
    VkrChart.BottomAxis().MinorTicksVisible = false;
    VkrChart.BottomAxis().TicksColor = RgbColor(255, 255, 255);
    VkrChart.LeftAxis().SetAutomatic();
    PrsChart.LeftAxis().SetAutomatic();
}

void TLegacyReport::DataBandBeforePrint()
{
    // Without a study the labels, pictures and series keep what they had, and the band itself
    // still prints.
    const TResearch* study = Environment().Study;
    if (study == nullptr)
        return;
    // Kept as a member because ChartsGetAxisLabel needs the profile again when the chart is
    // painted, after this method has returned.
    m_profile = Profiles().CurrentProfile;
    m_model.Build(*study, m_profile);
    // A member, since the trend picture takes its address.
    m_time = study->TimeBase();

    TTrendPrint picture;
    picture.Colored = ColorPrint;
    picture.ScreenMode = Environment().Run->CountingPass;
    picture.Resolution = Dpi();
    picture.Study.TimeBase = &m_time;
    picture.Series = &m_model.Trend();
    // Set after Build, which clears and refills the trend, and before the first Render, which
    // draws it.
    m_model.Trend().Color = ColorTable().Color(LegacyTrendColor);
    picture.SetText(0, QStringLiteral("Интервал NN (среднее значение и размах)"));
    picture.WidthMm = TrendImage->Width * 0.1;
    picture.HeightMm = TrendImage->Height * 0.1;
    TrendImage->Picture = picture.Render();
    TrendImage->PictureSize = QSize(picture.WidthPx, picture.HeightPx);
    // The same picture object draws the scale strip, so it keeps the series, width and resolution
    // of the trend above it. Just the mode and the height change. The pixel size is read after
    // each Render, before the next one can alter it.
    picture.ScaleOnly = true;
    picture.HeightMm = ScaleImage->Height * 0.1;
    ScaleImage->Picture = picture.Render();
    ScaleImage->PictureSize = QSize(picture.WidthPx, picture.HeightPx);

    for (std::size_t p = 0; p < LegacyPeriodCount; ++p)
        PeriodTitles[p]->Text = periodTitle(m_model.PeriodTitles()[p]);
    // The two tables are indexed the other way round: the form by row and then period, the model
    // by period and then row.
    for (std::size_t row = 0; row < LegacyCellRows; ++row)
        for (std::size_t p = 0; p < LegacyPeriodCount; ++p)
            Cells[row][p]->Text = gui::Qs(m_model.Cells()[p][row]);
    HrtDayNightLabel->Text = gui::Qs(m_model.HrtDayNightLabel());
    SleepTimeLabel->Text = gui::Qs(m_model.SleepTimeLabel());
    CircadeIndexLabel->Text = gui::Qs(m_model.CircadeIndexLabel());
    CriteryLabel->Text = gui::Qs(m_model.CriteryLabel());
    fillCharts();
}

void TLegacyReport::fillCharts()
{
    const TLegacyBarSeries& bars = m_model.Bars();
    fillSeries(*VkrSeries, bars.Vkr);
    fillSeries(*LcrSeries, bars.Lower);
    fillSeries(*HcrSeries, bars.Upper);
    fillSeries(*PrsSeries, bars.Prs);
    const TColorTable& colors = ColorTable();
    VkrSeries->Color = ColorPrint ? colors.Color(kVkrColor) : kVrsBarGrey;
    // Both limits share one colour. On a black-and-white print they get a pale fill, so the pen
    // below outlines them in grey; in colour the pen takes the colour of the fill.
    LcrSeries->Color = HcrSeries->Color = ColorPrint ? colors.Color(kLimitColor) : kPaperInfoBack;
    PrsSeries->Color = ColorPrint ? colors.Color(kPrsColor) : kVrsBarGrey;
    for (gui::TChartSeries* series : { LcrSeries, HcrSeries })
        series->Bar.Pen.Color = ColorPrint ? series->Color : kVrsBarGrey;
}

QString TLegacyReport::ChartsGetAxisLabel(double value) const
{
    return gui::Qs(LegacyAxisLabel(value, m_model.RangeCount(), m_profile));
}

void TLegacyReport::paintPrsLabels(gui::TChartCanvas& canvas, const QRect& plot)
{
    const gui::TChartAxis& axis = PrsChart.BottomAxis();
    canvas.SetFont(axis.LabelsFont);
    canvas.SetBrushStyle(Qt::NoBrush);
    // The 26 slots have 27 bounds, from -0.5 to 25.5, and each is asked for its label. Bounds with
    // an empty label are passed over.
    for (int k = 0; k <= 26; ++k) {
        const double value = k - 0.5;
        const QString text = ChartsGetAxisLabel(value);
        if (text.isEmpty())
            continue;
        // Centred under its bound, but inside the chart: the last one would be cut at its edge.
        const int width = canvas.TextWidth(text);
        const int x = std::clamp(axis.ValueToPixel(value) - width / 2, plot.left(), plot.right() - width);
        canvas.TextOut(x, plot.bottom() + gui::TChart::kTickLength, text);
    }
}

// The font has to be set before the text is measured, as the box is sized from it. A text 40
// pixels wide gives a box of 46; with a right-hand corner at x = 200 it starts at 154. The canvas
// font and its colour are left changed, so code that writes text afterwards has to set its own.
void PaintChartCaption(gui::TChartCanvas& canvas, const QString& text, QPoint corner, Qt::Alignment side, bool colored)
{
    const QPen pen = canvas.Pen();
    const QBrush brush = canvas.Brush();
    canvas.SetFont(gui::TChartFont::OfPoints(QStringLiteral("Arial"), 8));
    canvas.SetFontColor(colored ? RgbColor(0, 0, 255) : RgbColor(0, 0, 0));
    const int width = canvas.TextWidth(text) + 6;
    const int left = side.testFlag(Qt::AlignRight) ? corner.x() - width : corner.x();
    const QRect box(left, corner.y(), width, canvas.TextHeight(text) + 4);
    canvas.SetPenColor(colored ? RgbColor(128, 128, 128) : RgbColor(0, 0, 0));
    canvas.SetPenWidth(1);
    canvas.SetBrush(QBrush(ToQColor(kPaperInfoBack)));
    canvas.Rectangle(box);
    canvas.SetBrushStyle(Qt::NoBrush);
    canvas.TextOut(box.left() + 3, box.top() + 2, text);
    canvas.SetPen(pen);
    canvas.SetBrush(brush);
}

void TLegacyReport::paintVkrCaptions(gui::TChartCanvas& canvas, const QRect& plot)
{
    static const QString kCaptions[] = { QStringLiteral("Сутки"), QStringLiteral("Ночь"), QStringLiteral("Утро") };
    const int n = m_model.RangeCount();
    for (int group = 0; group < LegacyPeriodCount; ++group) {
        // Each group takes one place for every range and one for the gap after it, as the model's
        // addBars lays them out. With 8 ranges the groups start at bars 0, 9 and 18.
        const int bar = group * (n + 1);
        // BarLeft needs an existing bar, and the series is empty until fillCharts has run.
        if (bar >= VkrSeries->Count())
            break;
        const QPoint corner(VkrChart.BarLeft(*VkrSeries, bar), plot.top() + 3);
        PaintChartCaption(canvas, kCaptions[group], corner, Qt::AlignLeft, ColorPrint);
    }
}
