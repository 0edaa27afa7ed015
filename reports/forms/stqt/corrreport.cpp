/*
 * Prints the picked correlation items in blocks of half a page, each a scatter chart beside a
 * statistics table and a note. The constructor creates the fixed layout once; PreparePass sizes
 * the item band and gives it one line per item, and DataBandBeforePrint fills the labels and the
 * chart for the current line. The computed item stays in m_item, which CorrChartAfterDraw reads to
 * draw the second regression line, so the band's step has to come before the chart is drawn. The
 * subclasses supply page, title and line text, and the ST one also its ADC scale.
 */
#include "reports/forms/stqt/corrreport.h"

#include <cmath>

#include "gui/chartcanvas.h"
#include "gui/paint/colormath.h"
#include "gui/report/reportcomponents.h"
#include "reports/mechanics/itemforms.h"
#include "reports/mechanics/bandchart.h"
#include "reports/mechanics/pagebands.h"
#include "reports/engine/reportoptions.h"
#include "render/trend/trendkinds.h"
#include "study/recognize/recognize.h"
#include "study/reportitems/reportitems.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"
#include "widgets/pagepieces/corrchart.h"

using gui::BandKind;

namespace {

// Geometry in tenths of a millimetre.
constexpr double kCorrTitleHeight = 87;
// The chart ends at 19 + 1177 = 1196, which leaves 11 units (1.1 mm) before the table at 1207.
constexpr double kCorrChartLeft = 19;
constexpr double kCorrChartWidth = 1177;
constexpr double kCorrChartGap = 29.1;
constexpr double kCorrTableLeft = 1207;
constexpr double kCorrTableWidth = 661;
constexpr double kCorrFillLeft = 1214;
constexpr double kCorrFillWidth = 651;
constexpr double kCorrFillHeight = 153;
constexpr double kCorrFillTops[] = { 156, 458, 759 };
constexpr double kCorrCaptionLeft = 1217;
constexpr double kCorrValueLeft = 1250;
constexpr double kCorrValueRight = 1858;
constexpr double kCorrRowTop = 5;
constexpr double kCorrRowStep = 50.3;
constexpr double kCorrRowHeight = 50;
// Row 18 starts at 860.1 and is 50 high, so the closing line sits right at its bottom edge.
constexpr double kCorrCloseTop = 910;
constexpr double kCorrCloseHeight = 8;
constexpr double kCorrNoteTop = 915;
constexpr double kCorrNoteWidth = 640;
constexpr double kCorrNoteHeight = 206;
constexpr TColor kCorrShade = RgbColor(230, 230, 230);
constexpr int kCorrFrameWidth = 2;
constexpr int kCorrDash = 3;
constexpr int kCorrGap = 4;

// Rows count from 1, so row 1 lies at 5 and row 4 at 155.9.
double corrRowTop(int row)
{
    return kCorrRowTop + (row - 1) * kCorrRowStep;
}

} // namespace

TCorrReport::TCorrReport(const TReportEnvironment& environment, TCorrPage page, const QString& title, double titleWidth,
    const QString& lineText)
    : THeadedForm(environment)
    , m_page(page)
    , m_lineText(lineText)
{
    // The bands have side lines only, so that stacked on the page they read as one box with no
    // rule between them.
    const unsigned sides = gui::SideLeft | gui::SideRight;
    TitleBand = &AddBand(BandKind::Title, QStringLiteral("TitleBand"));
    TitleBand->Height = kCorrTitleHeight;
    TitleBand->Frame = { sides, kCorrFrameWidth, 0 };
    WhatLabel = &TitleBand->Add<gui::ReportLabel>();
    WhatLabel->SetBounds(29, 16, titleWidth, 60);
    WhatLabel->Text = title;
    WhatLabel->Font.Family = QStringLiteral("Times New Roman");
    WhatLabel->Font.Points = 12;
    WhatLabel->Font.Bold = true;
    WhatLabel->Font.Underline = true;
    WhatLabel->Transparent = true;

    DataBand = &AddBand(BandKind::Strings, QStringLiteral("DataBand"));
    DataBand->Frame = { sides, kCorrFrameWidth, 0 };
    CorrChartQr = &AddBandChart(*DataBand, CorrChart);
    SetUpCorrReportChart(CorrChart);
    // The dashed regression line is drawn by this hook, after the chart has drawn itself, so it
    // lies on top of the points.
    CorrChart.OnAfterDraw = [this](gui::TChartCanvas& canvas, const QRect&) { CorrChartAfterDraw(canvas); };

    TableShape = &DataBand->Add<gui::ReportShape>();
    // The height of 0 is a placeholder; DataBandBeforePrint sets it for each item from the chart's
    // plot.
    TableShape->SetBounds(kCorrTableLeft, 0, kCorrTableWidth, 0);
    // With no brush the shape is only an outline and does not paint over the table.
    TableShape->BrushStyle = Qt::NoBrush;
    std::array<gui::ReportShape**, 3> fills { &FillShape1, &FillShape2, &FillShape3 };
    for (std::size_t i = 0; i < fills.size(); ++i) {
        gui::ReportShape& fill = DataBand->Add<gui::ReportShape>();
        fill.SetBounds(kCorrFillLeft, kCorrFillTops[i], kCorrFillWidth, kCorrFillHeight);
        fill.BrushColor = kCorrShade;
        fill.PenColor = kCorrShade; // no outline of its own
        *fills[i] = &fill;
    }
    QRShape4 = &DataBand->Add<gui::ReportShape>();
    QRShape4->Kind = gui::ShapeKind::HorizontalLine;
    QRShape4->SetBounds(kCorrTableLeft, kCorrCloseTop, kCorrTableWidth, kCorrCloseHeight);

    const QString indent = QStringLiteral("     ");
    // One caption per table row, in order. Rows 5 and 6 are left empty because their captions are
    // the line marks added further down.
    const QString rows[] = { QStringLiteral("Ось X"), QStringLiteral("Ось Y"), QStringLiteral("Корреляция"),
        QStringLiteral("Уравнения линейной регрессии"), QString(), QString(),
        QStringLiteral("Среднее математическое ожидание"), indent + QStringLiteral("По оси X"),
        indent + QStringLiteral("По оси Y"), QStringLiteral("Минимальное значение"),
        indent + QStringLiteral("По оси X"), indent + QStringLiteral("По оси Y"),
        QStringLiteral("Максимальное значение"), indent + QStringLiteral("По оси X"),
        indent + QStringLiteral("По оси Y"), QStringLiteral("Среднеквадратичное отклонение"),
        indent + QStringLiteral("По оси X"), indent + QStringLiteral("По оси Y") };
    for (int row = 1; row <= 18; ++row)
        if (!rows[row - 1].isEmpty())
            addLabel(kCorrCaptionLeft, corrRowTop(row), rows[row - 1]);
    // Two copies a layout pixel apart make the marks bold.
    const QString solid = indent + QStringLiteral("––––");
    // The solid mark stands for the line of Y on X and the dashed one for the line of X on Y,
    // matching how the chart shows them.
    const QString dashed = indent + QStringLiteral("– – –");
    AxisXMark1 = &addLabel(kCorrCaptionLeft, corrRowTop(5), solid);
    AxisXMark2 = &addLabel(kCorrCaptionLeft, corrRowTop(5) + gui::FromDesign(1), solid);
    AxisYMark1 = &addLabel(kCorrCaptionLeft, corrRowTop(6), dashed);
    AxisYMark2 = &addLabel(kCorrCaptionLeft, corrRowTop(6) + gui::FromDesign(1), dashed);

    const auto valueLabel = [this](int row) {
        gui::ReportLabel& label = addLabel(kCorrValueLeft, corrRowTop(row), QString());
        // A fixed width is needed for the right alignment: it gives the values a common right edge
        // at 1858.
        label.AutoSize = false;
        label.Width = kCorrValueRight - kCorrValueLeft;
        label.Alignment = Qt::AlignRight;
        return &label;
    };
    AxisXLabel = valueLabel(1);
    AxisYLabel = valueLabel(2);
    // Table row of each value, in the order of TCorrValue; the heading rows 4, 7, 10, 13 and 16
    // are skipped. Value 3, the mean of X, goes to row 8.
    const int valueRows[CorrValueCount] = { 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18 };
    for (int i = 0; i < CorrValueCount; ++i)
        ValueLabels[static_cast<std::size_t>(i)] = valueLabel(valueRows[i]);

    NoteLabel = &addLabel(kCorrCaptionLeft, kCorrNoteTop, QString());
    NoteLabel->AutoSize = false;
    NoteLabel->WordWrap = true;
    NoteLabel->Width = kCorrNoteWidth;
    NoteLabel->Height = kCorrNoteHeight;
    DataBand->BeforePrint = [this](gui::ReportBand&, bool& print) { DataBandBeforePrint(print); };

    // Continues the side lines below the last item; DataBandBeforePrint decides when it is
    // enabled.
    DownBand = &AddChildBand(*this, *DataBand, QStringLiteral("DownBand"));
    DownBand->Frame = { sides, kCorrFrameWidth, 0 };
    DownBand->BeforePrint = [this](gui::ReportBand&, bool& print) { DownBandBeforePrint(print); };
}

// The result points into the study and is null without one, so callers have to test it.
const TCorrReportItems* TCorrReport::Items() const
{
    const TResearch* study = Environment().Study;
    if (study == nullptr)
        return nullptr;
    return m_page == TCorrPage::St ? &study->Report->StCorr : &study->Report->QtCorr;
}

// The width of 0 relies on the label sizing itself to its text; labels that need a fixed box turn
// AutoSize off afterwards.
gui::ReportLabel& TCorrReport::addLabel(double left, double top, const QString& text)
{
    gui::ReportLabel& label = DataBand->Add<gui::ReportLabel>();
    label.SetBounds(left, top, 0, kCorrRowHeight);
    label.Text = text;
    label.Font.Family = QStringLiteral("Times New Roman");
    label.Font.Points = 12;
    label.Transparent = true;
    return label;
}

void TCorrReport::PreparePass()
{
    THeadedForm::PreparePass();
    // Comes before any item is computed, because the ST form sets here the ADC scale that the item
    // values are made with.
    PrepareRun();
    for (gui::ReportBand* band : { TitleBand, DataBand, DownBand })
        band->Frame.Width = PenWidth;
    const int usable = static_cast<int>(std::trunc(UsableHeight(*this, TitleBand)));
    // Whole-number division rounds down so that two blocks never exceed the page body: a usable
    // height of 2501 gives 1250 each.
    DataBand->Height = usable / 2;
    CorrChartQr->SetBounds(kCorrChartLeft, 0, kCorrChartWidth, DataBand->Height - kCorrChartGap);
    TableShape->Top = Environment().Run->CountingPass ? 0 : gui::FromDevice(1, Dpi());
    // The lines carry the same text for every item; only their number matters, as
    // DataBandBeforePrint uses it to pick the item. Without a study no line is added.
    if (const TCorrReportItems* items = Items())
        for (std::size_t i = 0; i < items->Items().size(); ++i)
            DataBand->Lines.push_back(gui::StringsLine { m_lineText, {} });
    for (gui::ReportShape* fill : { FillShape1, FillShape2, FillShape3 })
        fill->BrushColor = fill->PenColor = kCorrShade;
}

void TCorrReport::DataBandBeforePrint(bool& print)
{
    const int line = DataBand->CurrentLine();
    DownBand->Enabled = line + 1 == static_cast<int>(DataBand->Lines.size());
    const TCorrReportItems* items = Items();
    const TResearch* study = Environment().Study;
    // A negative line or one past the items must not reach the indexing below.
    if (items == nullptr || study == nullptr || line < 0 || static_cast<std::size_t>(line) >= items->Items().size()) {
        print = false;
        return;
    }
    const TQtDiagram& item = items->Items()[static_cast<std::size_t>(line)];
    // Kept as a member because the chart's after-draw hook needs the same result later.
    m_item = MakeCorrItemPrint(*study->Results, m_page, item, UnitsPerMv());

    const TColorTable& colors = ColorTable();
    ApplyCorrReportColors(CorrChart, colors, ColorPrint);
    for (gui::ReportLabel* mark : { AxisXMark1, AxisXMark2 })
        mark->Font.Color = ColorPrint ? colors.Color(66) : RgbColor(0, 0, 0);
    // Entry 67 also colours the dashed line in CorrChartAfterDraw; the mark and the line have to
    // change together.
    for (gui::ReportLabel* mark : { AxisYMark1, AxisYMark2 })
        mark->Font.Color = ColorPrint ? colors.Color(67) : RgbColor(0, 0, 0);
    // The chart is emptied so that the previous item's points do not stay in it. The labels keep
    // their old texts, which is harmless as the band is not printed.
    if (!m_item.Printed) {
        FillCorrChart(CorrChart, TCorrResult {}, QString());
        print = false;
        return;
    }
    AxisXLabel->Text = QString::fromStdString(m_item.AxisXName);
    AxisYLabel->Text = QString::fromStdString(m_item.AxisYName);
    NoteLabel->Text = QString::fromStdString(item.Note);
    for (int i = 0; i < CorrValueCount; ++i)
        ValueLabels[static_cast<std::size_t>(i)]->Text
            = QString::fromStdString(m_item.Values[static_cast<std::size_t>(i)]);
    FillCorrChart(CorrChart, m_item.Result, QString::fromStdString(m_item.RightTitle));
    // Without valid statistics the ends of an earlier item remain here; CorrChartAfterDraw tests
    // the same flag and so does not draw them.
    if (m_item.Result.Stats.Valid) {
        AxisYLineFrom = m_item.Result.LineXY[0];
        AxisYLineTo = m_item.Result.LineXY[1];
    }
    // The table's frame is as high as the chart's plot as this item lays it out.
    const QSize chartSize(static_cast<int>(std::lround(CorrChartQr->Width * gui::kDesignDpi / gui::kNativePerInch)),
        static_cast<int>(std::lround(CorrChartQr->Height * gui::kDesignDpi / gui::kNativePerInch)));
    // The plot height depends on the data and axes just filled in, so the chart is laid out here,
    // in design pixels, before it is read. FromDesign then turns the height back into report
    // units.
    CorrChart.LayOut(chartSize);
    TableShape->Height = gui::FromDesign(CorrChart.PlotHeight());
}

// Reached for the last item only, since the band is disabled on the other lines.
void TCorrReport::DownBandBeforePrint(bool& print)
{
    CloseToFooter(*this, *DownBand, print);
}

void TCorrReport::CorrChartAfterDraw(gui::TChartCanvas& canvas)
{
    // Both tests are needed: an item that is not printed has no line, and without valid statistics
    // the stored ends may belong to an earlier item.
    if (!m_item.Printed || !m_item.Result.Stats.Valid)
        return;
    const gui::TChartSeries& line = CorrChart.Series(CorrAxisXSeries);
    // Using the axes of the solid line's series puts both regression lines on one scale.
    const gui::TChartAxis& horizontal = CorrChart.HorizontalAxisOf(line);
    const gui::TChartAxis& vertical = CorrChart.VerticalAxisOf(line);
    QPen pen(ToQColor(ColorPrint ? ColorTable().Color(67) : RgbColor(0, 0, 0)), 2);
    canvas.SetPen(pen);
    // The ends are axis values and are converted on every draw, so the line fits whatever size the
    // chart is drawn at.
    DrawDashedLine(canvas, horizontal.ValueToPixel(AxisYLineFrom.X), vertical.ValueToPixel(AxisYLineFrom.Y),
        horizontal.ValueToPixel(AxisYLineTo.X), vertical.ValueToPixel(AxisYLineTo.Y), kCorrDash, kCorrGap);
    // Keeps the width of 2 from carrying over to whatever is drawn next on this canvas.
    canvas.SetPenWidth(1);
}

TStCorrReport::TStCorrReport(const TReportEnvironment& environment)
    : TCorrReport(environment, TCorrPage::St, QStringLiteral("Корреляция и регрессия параметров динамики сегмента ST"),
        1300, QStringLiteral("S"))
{
}

void TStCorrReport::PrepareRun()
{
    const TResearch* study = Environment().Study;
    // Without a study 10 bits are assumed, which gives the same 100 units as the member's default;
    // 12 bits give 400.
    AdcPerMv = TrendValueScale(study != nullptr ? study->Signal->AdcBits : 10);
}

// Depends on AdcPerMv, so before PrepareRun has run the value is scaled with the default 100.
// Without a study the result is 0.
double TStCorrReport::ParamValue(std::int32_t quantIndex, int param) const
{
    const TResearch* study = Environment().Study;
    return study != nullptr ? StCorrValue(*study->Results, quantIndex, param, AdcPerMv) : 0.0;
}

std::int32_t TStCorrReport::QuantRR(std::int32_t quantIndex) const
{
    const TResearch* study = Environment().Study;
    if (study == nullptr)
        return 0;
    const TStQuant* quant = study->Results->StQuants.At(quantIndex);
    // An index with no quantum gives 0, the same as having no study. The quantum's mask tells
    // which of its beats enter the mean.
    return quant != nullptr ? QuantMeanRR(study->Results->Complexes, quantIndex, quant->ComplexMask) : 0;
}

TQtCorrReport::TQtCorrReport(const TReportEnvironment& environment)
    : TCorrReport(environment, TCorrPage::Qt, QStringLiteral("Корреляция и регрессия характеристик интервалов QT"),
        1069, QStringLiteral("Q"))
{
}

// Takes the quantum itself rather than an index and needs no ADC scale, unlike the ST form;
// without a study it returns 0.
std::int32_t TQtCorrReport::ParamValue(const QTQuant& quant, int param) const
{
    const TResearch* study = Environment().Study;
    return study != nullptr ? QtCorrValue(*study->Results, quant, param) : 0;
}
