/*
 * Prints the base-rhythm totals and then the hourly distribution, starting the second table on the
 * page where the first one ends. PreparePass builds the model and gives the two string bands one
 * line per row; the band handlers fetch the texts as each line prints. RhythmDone is the switch
 * between the tables: it is cleared before each pass, set after the last totals row, and read when
 * pages start and headings print.
 */
#include "reports/forms/rhythm/brstatreport.h"

#include <QPainter>

#include "gui/qtext.h"
#include "gui/report/reportcomponents.h"
#include "render/turnedtitle.h"
#include "study/research/research.h"

using gui::BandKind;
using gui::FromDesign;

namespace {

constexpr double kStatLeft = 11; // design pixels
// The kind's column narrower than its 256 design pixels, so that "Общая продол-" and "Длительность"
// each find one line.
constexpr std::array<double, 5> kFirstHeaderWidths { 226, 120, 50, 90, 209 };
// The last two widths, 100 + 109, split the 209 of the fifth header column. Both lists add up to
// 695, the width of the closing lines, so a change to one has to be carried into the others.
constexpr std::array<double, 6> kFirstRowWidths { 226, 120, 50, 90, 100, 109 };
constexpr double kHourHeaderHeight = 124;

// The time column takes 93 and the other fourteen 43 each: 93 + 14 * 43 = 695, the same width as
// the first table.
std::array<double, 15> hourWidths()
{
    std::array<double, 15> widths {};
    widths.fill(43);
    widths[0] = 93;
    return widths;
}

gui::ReportLabel& statTitle(gui::ReportBand& band, double top, const QString& text)
{
    gui::ReportLabel& title = AddBandLabel(band, kStatLeft, top, 0);
    title.Text = text;
    title.Font.Bold = true;
    title.Font.Underline = true;
    return title;
}

// The hour table's header from `top`: four titled columns, then eleven columns of turned titles.
TBRStatHourHeader hourHeader(gui::ReportBand& band, double top)
{
    const std::array<double, 15> widths = hourWidths();
    TBRStatHourHeader header;
    header.Table = AddTableHeader(band, kStatLeft, top, kHourHeaderHeight, widths,
        { QStringLiteral("Время"), QStringLiteral("ЧСС"), QStringLiteral("Макс ЧСС"), QStringLiteral("Мин ЧСС") });
    // The first four columns carry ordinary titles, so turned title c belongs to table column c +
    // 4. The image is inset by one unit on each side to stay clear of the ruling.
    for (std::size_t c = 0; c < header.Turned.size(); ++c) {
        gui::ReportImage& image = band.Add<gui::ReportImage>();
        image.SetBounds(header.Table.Lefts[c + 4] + FromDesign(1), FromDesign(top + 1), FromDesign(widths[c + 4] - 2),
            FromDesign(kHourHeaderHeight - 2));
        header.Turned[c] = &image;
    }
    return header;
}

} // namespace

// Creates every band once and wires the handlers; the row cells are reused for each line printed.
// The hour heading exists twice, in CloseBand for the page where the totals end and in TableBand
// for pages that start after that.
TBRStatReport::TBRStatReport(const TReportEnvironment& environment)
    : THeadedForm(environment)
{
    TitleBand = &AddBand(BandKind::Title, QStringLiteral("TitleBand"));
    TitleBand->Height = FromDesign(79);
    statTitle(*TitleBand, 6, QStringLiteral("Статистика базового ритма"));
    // The fifth title is left empty because the two-level heading below is drawn into that column
    // by hand.
    m_firstHeader = AddTableHeader(*TitleBand, kStatLeft, 35, 44, kFirstHeaderWidths,
        { QStringLiteral("Тип базового ритма"), QStringLiteral("Общая продол- жительность"), QStringLiteral("%"),
            QStringLiteral("Средняя ЧСС"), QString() });
    // "Наибольший эпизод" spans its two columns, "Начало" and "Длительность" under it.
    const double spanLeft = kStatLeft + 226 + 120 + 50 + 90;
    gui::ReportLabel& span = AddBandLabel(*TitleBand, spanLeft + 1, 37, 207, Qt::AlignHCenter);
    span.Text = QStringLiteral("Наибольший эпизод");
    AddBandShape(*TitleBand, gui::ShapeKind::HorizontalLine, spanLeft, 55, 209, 4);
    // The line is 4 wide and starts at 98, so its middle falls at 100, where the data row divides
    // the two columns.
    AddBandShape(*TitleBand, gui::ShapeKind::VerticalLine, spanLeft + 98, 57, 4, 22);
    gui::ReportLabel& start = AddBandLabel(*TitleBand, spanLeft + 1, 59, 98, Qt::AlignHCenter);
    start.Text = QStringLiteral("Начало");
    gui::ReportLabel& length = AddBandLabel(*TitleBand, spanLeft + 101, 59, 107, Qt::AlignHCenter);
    length.Text = QStringLiteral("Длительность");
    TitleBand->BeforePrint = [this](gui::ReportBand&, bool& print) { TitleBandBeforePrint(print); };

    DataBand = &AddBand(BandKind::Strings, QStringLiteral("DataBand"));
    DataBand->Height = FromDesign(20);
    m_dataRow = AddTableRow(*DataBand, kStatLeft, 20, kFirstRowWidths);
    DataBand->BeforePrint = [this](gui::ReportBand&, bool&) { DataBandBeforePrint(); };
    DataBand->AfterPrint = [this](gui::ReportBand&) { DataBandAfterPrint(); };

    CloseBand = &AddChildBand(*this, *DataBand, QStringLiteral("CloseBand"));
    CloseBand->Height = FromDesign(165);
    AddBandShape(*CloseBand, gui::ShapeKind::HorizontalLine, kStatLeft, -5, 695, 11);
    statTitle(*CloseBand, 14, QStringLiteral("Таблица почасового распределения базового ритма"));
    // Starting at 165 - 124 = 41 puts the header's lower edge on the band's lower edge, so the
    // hour rows join it without a gap. TableBand does the same with 159 - 124 = 35.
    m_closeHeader = hourHeader(*CloseBand, 165 - kHourHeaderHeight);
    CloseBand->BeforePrint = [this](gui::ReportBand&, bool&) { CloseBandBeforePrint(); };

    TableBand = &AddBand(BandKind::Detail, QStringLiteral("TableBand"));
    TableBand->Height = FromDesign(159);
    statTitle(*TableBand, 6, QStringLiteral("Таблица почасового распределения базового ритма"));
    m_tableHeader = hourHeader(*TableBand, 159 - kHourHeaderHeight);
    TableBand->BeforePrint = [this](gui::ReportBand&, bool& print) { TableBandBeforePrint(print); };

    HoursBand = &AddBand(BandKind::Strings, QStringLiteral("HoursBand"));
    HoursBand->Height = FromDesign(20);
    m_hoursRow = AddTableRow(*HoursBand, kStatLeft, 20, hourWidths());
    HoursBand->BeforePrint = [this](gui::ReportBand&, bool&) { HoursBandBeforePrint(); };

    DownBand = &AddClosingBand(*this, *HoursBand, kStatLeft, 695);
    DownBand->BeforePrint = [this](gui::ReportBand&, bool&) { DownBandBeforePrint(); };

    AfterPrint = [this](gui::ReportForm&) { ClearItems(); };
}

// The band lines hold indexes into the model's rows and hours, so both are emptied together.
void TBRStatReport::ClearItems()
{
    m_model.ClearItems();
    DataBand->Lines.clear();
    HoursBand->Lines.clear();
}

// Rebuilds everything for a pass: old items go first, then the model is built, and only then are
// the lines made from its row and hour counts. Without a study both line lists stay empty.
void TBRStatReport::PreparePass()
{
    THeadedForm::PreparePass();
    ClearItems();
    if (const TResearch* study = Environment().Study)
        m_model.Build(*study);
    for (int row = 0; row < static_cast<int>(m_model.Rows().size()); ++row)
        DataBand->Lines.push_back(gui::StringsLine { QString::number(row), row });
    DataBand->Enabled = !DataBand->Lines.empty();
    for (int hour = 0; hour < m_model.HourCount(); ++hour)
        HoursBand->Lines.push_back(gui::StringsLine { QString::number(hour), hour });
    // These flags change while printing, so they must be reset or a second pass would start in the
    // state the previous one ended in.
    CloseBand->Enabled = false;
    DownBand->Enabled = false;
    RhythmDone = false;
    // Depends on the rows just built: three rows in the totals table leave 34 - 3 = 31 hour rows
    // for the first page.
    FirstPageHours = m_model.FirstPageHours();
}

// Chooses the heading of the new page. While totals rows remain, the title band is enabled and the
// hourly heading is off; once RhythmDone is set they change places, so a page started in the
// middle of the hours repeats the hourly heading.
void TBRStatReport::QuickRepStartPage()
{
    THeadedForm::QuickRepStartPage();
    const int page = Environment().Run->CurrentPage;
    if (!RhythmDone) {
        TitleBand->Enabled = true;
        TableBand->Kind = BandKind::Detail;
        TableBand->Enabled = false;
    } else {
        TitleBand->Kind = BandKind::Detail;
        TitleBand->Enabled = false;
        HeadEveryPage(*TableBand, page, 2);
        TableBand->Enabled = true;
    }
}

void TBRStatReport::TitleBandBeforePrint(bool& print)
{
    print = !RhythmDone;
    if (print)
        CentreHeaderTitles(*this, m_firstHeader);
}

// Fills the shared row for the current line. The values array follows the column order of
// kFirstRowWidths, so a new column has to be added to both. Without a study the texts stay empty.
void TBRStatReport::DataBandBeforePrint()
{
    const TResearch* study = Environment().Study;
    const int index = DataBand->CurrentLine();
    const TRhythmStatTexts texts = study != nullptr ? m_model.RowTexts(*study, index) : TRhythmStatTexts {};
    const std::string* values[]
        = { &texts.Kind, &texts.Duration, &texts.Percent, &texts.Hrate, &texts.Start, &texts.Length };
    for (std::size_t c = 0; c < m_dataRow.Cells.size(); ++c)
        m_dataRow.Cells[c]->Text = gui::Qs(*values[c]);
    ShadeRow(*m_dataRow.Background, index);
}

// Runs after each totals row and acts on the last one, setting RhythmDone for the headings that
// follow and enabling CloseBand. For any earlier row CloseBand is kept disabled, so the hourly
// title does not appear between totals rows.
void TBRStatReport::DataBandAfterPrint()
{
    const bool last = DataBand->CurrentLine() == static_cast<int>(DataBand->Lines.size()) - 1;
    if (last)
        RhythmDone = true;
    CloseBand->Enabled = last;
}

void TBRStatReport::CloseBandBeforePrint()
{
    printHourHeader(m_closeHeader);
}

// The band's handler checks RhythmDone itself, so the hourly heading is refused while totals rows
// remain, matching the opposite test in TitleBandBeforePrint.
void TBRStatReport::TableBandBeforePrint(bool& print)
{
    print = RhythmDone;
    if (!print)
        return;
    printHourHeader(m_tableHeader);
}

void TBRStatReport::printHourHeader(const TBRStatHourHeader& header)
{
    CentreHeaderTitles(*this, header.Table);
    for (std::size_t c = 0; c < header.Turned.size(); ++c)
        DrawColumnTitle(*header.Turned[c], QString::fromUtf8(brstat::ColumnTitles[c]));
}

// Records the title as a picture sized in device pixels at the form's resolution, so it has to be
// drawn at print time, when Dpi is known for the output.
void TBRStatReport::DrawColumnTitle(gui::ReportImage& image, const QString& text)
{
    const QSize size(
        static_cast<int>(gui::ToDevice(image.Width, Dpi())), static_cast<int>(gui::ToDevice(image.Height, Dpi())));
    // The inner block ends the painter before the picture is used. The bounding rectangle is set
    // afterwards, because ending the recording would replace it with the extent of the drawn text,
    // and the picture is meant to fill the whole image.
    QPicture picture;
    {
        QPainter painter(&picture);
        gui::ReportFont font;
        render::PaintTurnedTitle(painter, size, gui::MakeReportFont(font, Dpi()), text);
    }
    picture.setBoundingRect(QRect(QPoint(), size));
    image.Picture = picture;
    image.PictureSize = size;
}

void TBRStatReport::HoursBandBeforePrint()
{
    const int hour = HoursBand->CurrentLine();
    const TResearch* study = Environment().Study;
    const TRhythmHourTexts texts = study != nullptr ? m_model.HourTexts(*study, hour) : TRhythmHourTexts {};
    const std::string* values[] = { &texts.Time, &texts.AveHrt, &texts.MaxHrt, &texts.MinHrt };
    // The first four cells hold the period and the rates; the eleven shares follow from cell 4, in
    // the same order as the turned titles.
    for (std::size_t c = 0; c < 4; ++c)
        m_hoursRow.Cells[c]->Text = gui::Qs(*values[c]);
    for (std::size_t c = 0; c < texts.Shares.size(); ++c)
        m_hoursRow.Cells[c + 4]->Text = gui::Qs(texts.Shares[c]);
    ShadeRow(*m_hoursRow.Background, hour);
    // Hours count from 0 but ClosesAfterHour counts rows from 1. With 31 hour rows on the first
    // page, hour 30 is row 31 and turns the closing band on; the next hour turns it off again
    // unless it also ends the table.
    DownBand->Enabled = m_model.ClosesAfterHour(hour + 1);
}

void TBRStatReport::DownBandBeforePrint()
{
    FillRestOfPage(*this, *DownBand);
}
