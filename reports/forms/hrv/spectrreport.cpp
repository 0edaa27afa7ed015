/*
 * Prints short ECG segments, each with two spectrum charts on the left and its details, band table
 * and note on the right. The constructor creates the components once and keeps pointers to the
 * labels that change. PreparePass sets the sizes and queues a line per segment, and the data
 * band's BeforePrint handler has BuildSpectrItem compute the current segment and overwrites the
 * charts and labels with it. Since the same components serve all segments, whatever differs
 * between them has to be set again for each line.
 */
#include "reports/forms/hrv/spectrreport.h"

#include "gui/chartcanvas.h"
#include "gui/paint/colormath.h"
#include "gui/qtext.h"
#include "gui/report/reportcomponents.h"
#include "reports/mechanics/itemforms.h"
#include "reports/forms/hrv/legacyreport.h"
#include "reports/mechanics/pagebands.h"
#include "study/hrv/vrslibrary.h"
#include "study/reportitems/reportitems.h"
#include "study/research/research.h"

using gui::BandKind;
using gui::FromDesign;

namespace {

constexpr double kSpectrLeft = 11; // design pixels
constexpr double kChartGap = 4.85; // 0.485 mm
constexpr double kRightLeft = 372;
constexpr double kRightWidth = 335;
// The widths add up to kRightWidth (131 + 64 + 70 + 70 = 335); change them together, or the
// columns no longer meet the table's frame.
constexpr std::array<double, 4> kSpectrColumns { 131, 64, 70, 70 };
constexpr double kSpectrRow = 16;
constexpr double kSpectrCellPoints = 9;

// Sets what stays the same for all segments. The top of the left axis depends on the segment and
// is set in DataBandBeforePrint.
void setUpSpectrChart(gui::TChart& chart, const QString& title)
{
    chart.Margins = false;
    chart.View3D = false;
    chart.Background = RgbColor(255, 255, 255);
    chart.Title = QStringList { title };
    chart.BottomAxis().SetMinMax(0, 0.41);
    chart.BottomAxis().LabelsFont = gui::TChartFont::OfPoints(QStringLiteral("Arial"), 7);
    chart.LeftAxis().LabelsFont = gui::TChartFont::OfPoints(QStringLiteral("Arial"), 7);
    chart.LeftAxis().Increment = 0.01;
    chart.LeftAxis().LabelsAngle = 90;
    chart.RightAxis().Visible = false;
    chart.TopAxis().Visible = false;
    // Replaces the label at zero with a bare "0"; other labels keep the text they come with.
    chart.OnAxisLabel = [](const gui::TChartAxis&, double value, QString& text) {
        if (value == 0)
            text = QStringLiteral("0");
    };
}

} // namespace

// The environment must carry a variability library, because the reference is bound here and used
// for each segment later.
TSpectrReport::TSpectrReport(const TReportEnvironment& environment)
    : THeadedForm(environment)
    , m_vrs(*environment.Vrs)
{
    TitleBand = AddTitleBand(*this, QStringLiteral("Спектральный анализ коротких участков ЭКГ"), 33, kSpectrLeft).Band;

    DataBand = &AddBand(BandKind::Strings, QStringLiteral("DataBand"));
    const QString titles[] = { QStringLiteral("Авторегрессионный анализ"), QStringLiteral("Преобразование Фурье") };
    for (std::size_t kind = 0; kind < Charts.size(); ++kind) {
        gui::TChart* chart = &Charts[kind].Chart;
        setUpSpectrChart(*chart, titles[kind]);
        // The handler keeps the chart's address, which stays valid because Charts is a member
        // array of the form. ColorPrint is read when the chart is drawn, so the caption follows
        // the colour mode in force then.
        chart->OnBeforeDrawSeries = [this, chart](gui::TChartCanvas& canvas, const QRect& plot) {
            ChartsBeforeDrawSeries(*chart, canvas, plot, ColorPrint);
        };
        Charts[kind].Build(*DataBand, gui::TSeriesKind::Area);
    }

    gui::ReportShape& frame
        = AddBandShape(*DataBand, gui::ShapeKind::Rectangle, kRightLeft, 0, kRightWidth, 3 * kSpectrRow + 6);
    frame.BrushStyle = Qt::NoBrush;
    const QString captions[]
        = { QStringLiteral("Участок ЭКГ"), QStringLiteral("Продолжительность"), QStringLiteral("Стационарность") };
    // Pairs each caption with the member that is to receive its value label, so captions and
    // values must stay in the same order.
    std::array<gui::ReportLabel**, 3> values { &TimeLabel, &DelayLabel, &StateLabel };
    for (std::size_t i = 0; i < 3; ++i) {
        const double top = 3 + static_cast<double>(i) * kSpectrRow;
        gui::ReportLabel& caption = AddBandLabel(*DataBand, kRightLeft + 5, top, 0);
        caption.Text = captions[i];
        caption.Font.Points = kSpectrCellPoints + 1;
        gui::ReportLabel& value = AddBandLabel(*DataBand, kRightLeft + 150, top, 0);
        value.Font.Points = kSpectrCellPoints + 1;
        value.Font.Bold = true;
        *values[i] = &value;
    }
    // The table starts at 3 * 16 + 14 = 62 design pixels, and the note below repeats that sum and
    // adds the 13 rows and 8 pixels, giving 278. A change in the number of rows must be made in
    // both places.
    buildTable(kRightLeft, 3 * kSpectrRow + 14);
    NoteLabel = &AddBandLabel(*DataBand, kRightLeft, 3 * kSpectrRow + 14 + 13 * kSpectrRow + 8, kRightWidth);
    NoteLabel->WordWrap = true;
    NoteLabel->AutoSize = false;
    NoteLabel->Font.Points = kSpectrCellPoints + 1;
    DataBand->BeforePrint = [this](gui::ReportBand&, bool&) { DataBandBeforePrint(); };

    DownBand = &AddClosingBand(*this, *DataBand, kSpectrLeft, 696);
    DownBand->BeforePrint = [this](gui::ReportBand&, bool& print) { DownBandBeforePrint(print); };
}

// Lays out 13 rows: the heading, then six for each method (its title, three bands, total power and
// ratio). The value cells are created empty and their pointers stored for DataBandBeforePrint to
// fill.
void TSpectrReport::buildTable(double left, double top)
{
    const double width = kRightWidth;
    // Insets the text by 2 pixels at either side and 1 at the top, so that it keeps off the rules
    // drawn on the cell borders.
    const auto cell = [&](double x, double y, double w, Qt::Alignment alignment, const QString& text = {}) {
        gui::ReportLabel& label = AddBandLabel(*DataBand, x + 2, y + 1, w - 4, alignment);
        label.Font.Points = kSpectrCellPoints;
        label.Text = text;
        return &label;
    };
    // Holds the four left edges and the right edge of the last column: 372, 503, 567, 637 and 707
    // for the table at 372.
    std::array<double, 5> lefts {};
    lefts[0] = left;
    for (std::size_t c = 0; c < kSpectrColumns.size(); ++c)
        lefts[c + 1] = lefts[c] + kSpectrColumns[c];
    const QString head[] = { QStringLiteral("Диапазон"), QStringLiteral("Пик, Гц"), QStringLiteral("P, мс2"),
        QStringLiteral("P, норм") };
    for (std::size_t c = 0; c < 4; ++c)
        cell(lefts[c], top, kSpectrColumns[c], c == 0 ? Qt::AlignLeft : Qt::AlignHCenter, head[c])->Font.Bold = true;
    const QString sections[] = { QStringLiteral("Авторегрессионный анализ"), QStringLiteral("Преобразование Фурье") };
    const QString bands[] = { QStringLiteral("ОНЧ (ULF)"), QStringLiteral("НЧ (LF)"), QStringLiteral("ВЧ (HF)") };
    for (std::size_t kind = 0; kind < 2; ++kind) {
        // Skips the heading row and six rows per earlier method: with the table at 62 the sections
        // start at 78 and 174.
        const double sectionTop = top + kSpectrRow * (1 + 6 * static_cast<double>(kind));
        // The shaded strip of the totals, under their texts.
        gui::ReportShape& shade = AddBandShape(
            *DataBand, gui::ShapeKind::Rectangle, left + 1, sectionTop + 4 * kSpectrRow, width - 2, 2 * kSpectrRow);
        shade.PenWidth = 0;
        // Remembered because the colour of the strips is set in PreparePass.
        m_shades.push_back(&shade);
        // The shape is 4 pixels high and starts 2 above the section, which centres it on the
        // border between the rows; the vertical rules below are offset in the same way.
        AddBandShape(*DataBand, gui::ShapeKind::HorizontalLine, left, sectionTop - 2, width, 4);
        gui::ReportLabel* section = cell(left, sectionTop, width, Qt::AlignHCenter, sections[kind]);
        section->Font.Bold = true;
        for (std::size_t band = 0; band < 3; ++band) {
            const double y = sectionTop + kSpectrRow * static_cast<double>(band + 1);
            cell(lefts[0], y, kSpectrColumns[0], Qt::AlignLeft, bands[band]);
            // Value index c belongs to table column c + 1, as column 0 holds the band's name.
            for (std::size_t c = 0; c < 3; ++c)
                BandCells[kind][band][c] = cell(lefts[c + 1], y, kSpectrColumns[c + 1], Qt::AlignHCenter);
        }
        const double totals = sectionTop + 4 * kSpectrRow;
        // The captions of the two total rows run across the first three columns, 265 pixels, and
        // their values stand in the fourth.
        cell(lefts[0], totals, lefts[3] - lefts[0], Qt::AlignLeft, QStringLiteral("Полная мощность (TP), мс2"));
        TotalCells[kind] = cell(lefts[3], totals, kSpectrColumns[3], Qt::AlignHCenter);
        cell(lefts[0], totals + kSpectrRow, lefts[3] - lefts[0], Qt::AlignLeft,
            QStringLiteral("Отношение НЧ/ВЧ (LF/HF)"));
        RatioCells[kind] = cell(lefts[3], totals + kSpectrRow, kSpectrColumns[3], Qt::AlignHCenter);
    }
    // The frame's bottom rule is drawn inside it: a little room under the last row keeps it clear
    // of the ratio's brackets.
    const double height = 13 * kSpectrRow + 3;
    gui::ReportShape& frame = AddBandShape(*DataBand, gui::ShapeKind::Rectangle, left, top, width, height);
    // Left unfilled because it covers the whole area of the cells created above.
    frame.BrushStyle = Qt::NoBrush;
    for (std::size_t c = 1; c < 4; ++c)
        AddBandShape(*DataBand, gui::ShapeKind::VerticalLine, lefts[c] - 2, top, 4, kSpectrRow);
    for (std::size_t kind = 0; kind < 2; ++kind) {
        // Rules are drawn only beside the band rows, leaving the section title, which spans the
        // full width, uncrossed.
        const double bandsTop = top + kSpectrRow * (2 + 6 * static_cast<double>(kind));
        for (std::size_t c = 1; c < 4; ++c)
            AddBandShape(*DataBand, gui::ShapeKind::VerticalLine, lefts[c] - 2, bandsTop, 4, 3 * kSpectrRow);
        // The total rows get just the rule before the last column, since the other two would cut
        // through their captions.
        AddBandShape(
            *DataBand, gui::ShapeKind::VerticalLine, lefts[3] - 2, bandsTop + 3 * kSpectrRow, 4, 2 * kSpectrRow);
    }
}

// Splits the band between the two charts, keeping one and a quarter kReportInset free. kChartGap
// is already in report units and so is added as it is, while the design-pixel constants go through
// FromDesign.
void TSpectrReport::layOut(double bandHeight)
{
    const double chartHeight = (bandHeight - kReportInset - kReportInset / 4) / 2;
    const double width = FromDesign(kRightLeft - kSpectrLeft - 6);
    Charts[0].Image->SetBounds(FromDesign(kSpectrLeft), 0, width, chartHeight);
    Charts[1].Image->SetBounds(FromDesign(kSpectrLeft), chartHeight + kChartGap, width, chartHeight);
}

void TSpectrReport::PreparePass()
{
    THeadedForm::PreparePass();
    const double usable = UsableHeight(*this, TitleBand);
    // Half of the height free under the title is what puts two segments on a page.
    DataBand->Height = usable / 2;
    layOut(DataBand->Height);
    for (gui::ReportShape* shade : m_shades)
        shade->BrushColor = shade->PenColor = kRowGrey;
    const TResearch* study = Environment().Study;
    if (study == nullptr)
        return;
    const auto& items = study->Report->Spectr.Items();
    for (std::size_t i = 0; i < items.size(); ++i)
        DataBand->Lines.push_back(gui::StringsLine { QStringLiteral("S"), static_cast<int>(i) });
}

void TSpectrReport::DataBandBeforePrint()
{
    const TResearch* study = Environment().Study;
    if (study == nullptr)
        return;
    const int line = DataBand->CurrentLine();
    const auto& items = study->Report->Spectr.Items();
    // Also guards the item lookup below, which uses the line number as an index into the study's
    // list.
    if (line < 0 || line >= static_cast<int>(items.size()))
        return;
    // Enables the closing band only while the last segment is being printed.
    DownBand->Enabled = line == static_cast<int>(items.size()) - 1;
    m_view = BuildSpectrItem(*study, items[static_cast<std::size_t>(line)], m_vrs, ColorPrint, ColorTable());
    TimeLabel->Text = gui::Qs(m_view.Time);
    DelayLabel->Text = gui::Qs(m_view.Delay);
    StateLabel->Text = gui::Qs(m_view.State);
    NoteLabel->Text = gui::Qs(m_view.Note);
    for (std::size_t kind = 0; kind < Charts.size(); ++kind) {
        // Both methods share one maximum, so the heights of the two spectra can be compared
        // directly.
        Charts[kind].Chart.LeftAxis().SetMinMax(0, m_view.AxisMaximum);
        gui::TChartSeries& series = *Charts[kind].Series;
        // Without this the points of the previous segment would remain in the chart.
        series.Clear();
        series.Color = ColorPrint ? RgbColor(0, 0, 255) : RgbColor(0, 0, 0);
        // Each point brings its own colour from the view, besides the series colour set above.
        for (const TSpectrPoint& point : m_view.Points[kind])
            series.AddXY(point.Frequency, point.Amplitude, {}, point.Color);
        const TSpectrCells& cells = m_view.Cells[kind];
        for (std::size_t band = 0; band < 3; ++band)
            for (std::size_t c = 0; c < 3; ++c)
                BandCells[kind][band][c]->Text = gui::Qs(cells.Bands[band][c]);
        TotalCells[kind]->Text = gui::Qs(cells.Total);
        RatioCells[kind]->Text = gui::Qs(cells.Ratio);
    }
}

void TSpectrReport::DownBandBeforePrint(bool& print)
{
    CloseToFooter(*this, *DownBand, print);
}

void TSpectrReport::ChartsBeforeDrawSeries(
    const gui::TChart& chart, gui::TChartCanvas& canvas, const QRect& plot, bool colored)
{
    // first() must not be called on an empty list, so a chart without a title is left without a
    // caption.
    if (chart.Title.isEmpty())
        return;
    PaintChartCaption(canvas, chart.Title.first(), QPoint(plot.right() - 3, plot.top() + 3), Qt::AlignRight, colored);
}
