/*
 * Copies the hour table of rhythm disturbances into a printed table, row by row. The constructor
 * lays out the header, one reusable row and a closing band from the same column widths.
 * PreparePass queues a line for each grid row after row 0, the before-print handler fills the
 * labels from the grid, and the after-print handler decides whether the closing band follows. Grid
 * is read in every pass and must stay alive while the report prints.
 */
#include "reports/forms/rhythm/tablereport.h"

#include "gui/qtext.h"
#include "gui/report/reportcomponents.h"
#include "study/recognize/events/viohours.h"

using gui::BandKind;
using gui::FromDesign;

namespace tablerows {

std::string TimeLabel(const std::string& cell)
{
    // The length check is needed because substr throws when it starts past the end. "08:00:00 -
    // 09:00:00" gives "08:00 - 09:00", and an empty cell gives just " - ".
    const auto part = [&cell](std::size_t from) { return from < cell.size() ? cell.substr(from, 5) : std::string(); };
    return part(0) + " - " + part(11);
}

bool ClosesAfter(int row, int rows)
{
    return TRowBreaks { RowsPerPage, RowsPerPage }.ClosesAfter(row, rows);
}

} // namespace tablerows

namespace {

constexpr double kTableLeft = 11; // design pixels
constexpr double kTimeWidth = 98;
constexpr double kValueWidth = 43;

std::array<double, 15> tableWidths()
{
    std::array<double, 15> widths {};
    // One time column and fourteen value columns: 98 + 14 * 43 = 700 design pixels in total.
    widths.fill(kValueWidth);
    widths[0] = kTimeWidth;
    return widths;
}

} // namespace

TTableReport::TTableReport(const TReportEnvironment& environment)
    : THeadedForm(environment)
{
    const std::array<double, 15> widths = tableWidths();
    TitleBand = AddTitleBand(*this, QStringLiteral("Таблица нарушений ритма"), 79).Band;
    m_header = AddTableHeader(*TitleBand, kTableLeft, 35, 44, widths,
        { QStringLiteral("Время"), QStringLiteral("ЧСС"), QStringLiteral("Макс ЧСС"), QStringLiteral("Мин ЧСС"),
            QStringLiteral("Ж экстр"), QStringLiteral("Ж купл"), QStringLiteral("Ж тах"), QStringLiteral("Ж бигем"),
            QStringLiteral("Ж триг"), QStringLiteral("НЖ экстр"), QStringLiteral("НЖ купл"), QStringLiteral("НЖ тах"),
            QStringLiteral("НЖ бигем"), QStringLiteral("НЖ триг"), QStringLiteral("Паузы") });
    TitleShape = m_header.Frame;
    for (gui::ReportLabel* t : m_header.Titles)
        t->Font.Points = 10;
    TitleBand->BeforePrint = [this](gui::ReportBand&, bool&) { CentreHeaderTitles(*this, m_header); };

    DataBand = &AddBand(BandKind::Strings, QStringLiteral("DataBand"));
    DataBand->Height = FromDesign(20);
    const TTableRow row = AddTableRow(*DataBand, kTableLeft, 20, widths);
    FillShape = row.Background;
    TimeLabel = row.Cells[0];
    for (std::size_t i = 0; i < ValueLabels.size(); ++i)
        ValueLabels[i] = row.Cells[i + 1];
    DataBand->BeforePrint = [this](gui::ReportBand&, bool& print) { DataBandBeforePrint(print); };
    DataBand->AfterPrint = [this](gui::ReportBand&) { DataBandAfterPrint(); };

    // The frame's width is in native units, so it is divided by the size of one design pixel to
    // match the design-pixel left edge passed beside it.
    DownBand = &AddClosingBand(*this, *DataBand, kTableLeft, TitleShape->Width / FromDesign(1));
    DownBand->BeforePrint = [this](gui::ReportBand&, bool&) { DownBandBeforePrint(); };
}

void TTableReport::PreparePass()
{
    THeadedForm::PreparePass();
    if (Grid != nullptr)
        for (int r = 1; r < Grid->RowCount(); ++r)
            DataBand->Lines.push_back(gui::StringsLine { QString::number(r), r });
    DataBand->Enabled = !DataBand->Lines.empty();
    // Starts off; DataBandAfterPrint switches it on or off after each row.
    DownBand->Enabled = false;
}

void TTableReport::DataBandBeforePrint(bool& print)
{
    if (Grid == nullptr) {
        print = false;
        return;
    }
    const int r = DataBand->CurrentLine() + 1;
    TimeLabel->Text = gui::Qs(tablerows::TimeLabel(Grid->Cell(0, r)));
    // Label i takes the grid column at place i of PrintedColumns, so the two arrays share one
    // order: label 3 shows grid column 6.
    for (std::size_t i = 0; i < ValueLabels.size(); ++i)
        ValueLabels[i]->Text = gui::Qs(Grid->Cell(tablerows::PrintedColumns[i], r));
    ShadeRow(*FillShape, r - 1);
}

void TTableReport::DataBandAfterPrint()
{
    // CurrentLine counts from 0 and ClosesAfter from 1, hence the added one.
    DownBand->Enabled = tablerows::ClosesAfter(DataBand->CurrentLine() + 1, static_cast<int>(DataBand->Lines.size()));
}

void TTableReport::DownBandBeforePrint()
{
    FillRestOfPage(*this, *DownBand);
}
