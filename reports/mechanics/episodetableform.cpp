/*
 * Lays out and prints an episode table that ends in a statistics block. The constructor builds the
 * bands and attaches their handlers, and PreparePass makes one line for each row of the study.
 * During printing each row decides whether the closing band follows it, the closing band decides
 * whether the statistics band follows and measures it, and the statistics band alters the heading
 * when it needs a page of its own. PrintedRows and the saved heading carry state between these
 * handlers, so PreparePass has to run before a pass.
 */
#include "reports/mechanics/episodetableform.h"

#include <vector>

#include "gui/qtext.h"
#include "gui/report/reportcomponents.h"
#include "study/research/research.h"

using gui::BandKind;
using gui::FromDesign;

namespace {

// The form's geometry in design pixels (96 an inch).
constexpr double kEpisodePxPerMm = 96.0 / 25.4;
constexpr double kEpisodeTableLeft = 11; // 2.91 mm
constexpr double kEpisodeHeaderTop = 35; // 9.26 mm
constexpr double kEpisodeHeaderHeight = 44; // 11.64 mm
// The header's top and height together, 35 + 44, so the title band ends at the header's lower
// edge.
constexpr double kEpisodeTitleHeight = 79; // 20.9 mm
constexpr double kEpisodeRowHeight = 20; // 5.29 mm
// From here on the lengths are in native units of 0.1 mm and are used without FromDesign.
constexpr double kEpisodeDown = 29.1; // native: 2.91 mm
constexpr double kEpisodeBevelHeight = 20; // native
constexpr double kEpisodeSummaryGap = 32.01; // native: below the title of the summary page
constexpr double kEpisodeBevelRoom = 100; // native: 10 mm

} // namespace

TEpisodeTableForm::TEpisodeTableForm(const TReportEnvironment& environment, const QString& title,
    std::span<const double> columnsMm, const QStringList& columnTitles)
    : THeadedForm(environment)
{
    std::vector<double> widths;
    for (const double mm : columnsMm)
        widths.push_back(mm * kEpisodePxPerMm);

    TitleBand = &AddBand(BandKind::Title, QStringLiteral("TitleBand"));
    TitleBand->Height = FromDesign(kEpisodeTitleHeight);
    WhatLabel = &AddBandLabel(*TitleBand, kEpisodeTableLeft, 6, 0);
    WhatLabel->Text = title;
    WhatLabel->Font.Bold = true;
    WhatLabel->Font.Underline = true;
    const TTableHeader header
        = AddTableHeader(*TitleBand, kEpisodeTableLeft, kEpisodeHeaderTop, kEpisodeHeaderHeight, widths, columnTitles);
    TitleShape = header.Frame;
    for (gui::ReportLabel* t : header.Titles)
        t->Font.Points = 10;
    // The header is captured by value because the local one ends with the constructor, while the
    // handler runs at print time.
    TitleBand->BeforePrint = [this, header](gui::ReportBand&, bool&) { CentreHeaderTitles(*this, header); };

    DataBand = &AddBand(BandKind::Strings, QStringLiteral("DataBand"));
    DataBand->Height = FromDesign(kEpisodeRowHeight);
    m_row = AddTableRow(*DataBand, kEpisodeTableLeft, kEpisodeRowHeight, widths);
    FillShape = m_row.Background;
    // The number is centred, the type's name follows the column's left edge.
    if (m_row.Cells.size() >= 2) {
        m_row.Cells[0]->Alignment = Qt::AlignHCenter;
        m_row.Cells[1]->Alignment = Qt::AlignLeft;
        // Left grows by as much as Width shrinks, so the column's right edge stays where it was.
        m_row.Cells[1]->Left += FromDesign(4);
        m_row.Cells[1]->Width -= FromDesign(4);
    }
    for (gui::ReportLabel* cell : m_row.Cells)
        cell->Font.Points = 10;
    DataBand->BeforePrint = [this](gui::ReportBand&, bool&) { DataBandBeforePrint(); };

    // TitleShape's width is native; dividing by FromDesign(1) turns it back into design pixels,
    // the unit of the left edge beside it.
    DownBand = &AddClosingBand(*this, *DataBand, kEpisodeTableLeft, TitleShape->Width / FromDesign(1));
    DownBand->Height = kEpisodeDown;
    DownBand->BeforePrint = [this](gui::ReportBand&, bool&) { DownBandBeforePrint(); };

    StatBand = &AddChildBand(*this, *DownBand, QStringLiteral("StatBand"));
    BevelShape = &StatBand->Add<gui::ReportShape>();
    BevelShape->Kind = gui::ShapeKind::HorizontalLine;
    BevelShape->SetBounds(TitleShape->Left, 0, TitleShape->Width, kEpisodeBevelHeight);
    BevelSummary = &StatBand->Add<gui::ReportShape>();
    BevelSummary->Kind = gui::ShapeKind::HorizontalLine;
    BevelSummary->SetBounds(TitleShape->Left, 0, TitleShape->Width, kEpisodeBevelHeight);
    StatBand->BeforePrint = [this](gui::ReportBand&, bool&) { StatBandBeforePrint(); };
    StatBand->AfterPrint = [this](gui::ReportBand&) { StatBandAfterPrint(); };
}

gui::ReportLabel& TEpisodeTableForm::AddStatTitle(double left, double top, bool underline)
{
    gui::ReportLabel& label = StatBand->Add<gui::ReportLabel>();
    label.SetBounds(left, top, 0, StatRowHeight);
    label.AutoSize = true;
    label.Transparent = true;
    label.Font.Underline = underline;
    return label;
}

// The right-aligned box is placed back from its end: a valueRight of 900 gives a box from 500 to
// 900.
TEpisodeTableForm::TStatLine TEpisodeTableForm::AddStatLine(double left, double valueRight, double valueLeft)
{
    constexpr double valueWidth = 400; // 40 mm
    TStatLine line;
    line.Title = &AddStatTitle(left, 0, false);
    line.Value = &StatBand->Add<gui::ReportLabel>();
    line.Value->Transparent = true;
    line.Value->AutoSize = false;
    if (valueLeft >= 0) {
        line.Value->SetBounds(valueLeft, 0, valueWidth, StatRowHeight);
        line.Value->Alignment = Qt::AlignLeft;
    } else {
        line.Value->SetBounds(valueRight - valueWidth, 0, valueWidth, StatRowHeight);
        line.Value->Alignment = Qt::AlignRight;
    }
    return line;
}

void TEpisodeTableForm::AddThresholds(
    double left, double valueRight, const QString& title, const QString& first, const QString& second)
{
    AddStatTitle(left, 0, true).Text = title;
    const QString* titles[] = { &first, &second };
    // Rows 1 and 2 put the values at tops 50 and 100, so ThresholdsBottom gives 150.
    // ShowThresholds and ThresholdsBottom use the labels kept here and need this call first.
    for (std::size_t i = 0; i < m_thresholds.size(); ++i) {
        TStatLine line = AddStatLine(left, valueRight);
        line.Title->Text = *titles[i];
        line.Place(static_cast<double>(i + 1) * StatRowHeight, true);
        m_thresholds[i] = line.Value;
    }
}

void TEpisodeTableForm::ShowThresholds(const std::string& first, const std::string& second)
{
    m_thresholds[0]->Text = gui::Qs(first);
    m_thresholds[1]->Text = gui::Qs(second);
}

void TEpisodeTableForm::FillCells(std::span<const std::string* const> texts)
{
    // Cell 0 holds the row number written by DataBandBeforePrint. The texts must not outnumber the
    // cells after it.
    std::size_t cell = 1;
    for (const std::string* text : texts)
        m_row.Cells[cell++]->Text = gui::Qs(*text);
}

void TEpisodeTableForm::TStatLine::Place(double top, bool shown)
{
    for (gui::ReportLabel* label : { Title, Value }) {
        label->Top = top;
        label->Enabled = shown;
    }
}

void TEpisodeTableForm::TStatLine::Show(const TEpisodeStatRow& row, double top)
{
    Place(top, true);
    Title->Text = gui::Qs(row.Title);
    Value->Text = gui::Qs(row.Value);
}

// Lines left over are disabled without moving `top`. With four lines, two rows and a top of 0, the
// rows stand at 0 and 50 and the answer is 100.
double TEpisodeTableForm::PlaceStatRows(std::span<TStatLine> lines, std::span<const TEpisodeStatRow> rows, double top)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i >= rows.size()) {
            lines[i].Place(top, false);
            continue;
        }
        lines[i].Show(rows[i], top);
        top += StatRowHeight;
    }
    return top;
}

void TEpisodeTableForm::PreparePass()
{
    THeadedForm::PreparePass();
    // Does nothing unless a heading is still saved, as when a pass stopped before
    // StatBandAfterPrint.
    RestoreHeading();
    const TResearch* study = Environment().Study;
    const int rows = study != nullptr ? BuildRows(*study) : 0;
    // The row index travels as an int in the line's Object, and DataBandBeforePrint casts it back
    // to exactly that type.
    for (int r = 0; r < rows; ++r)
        DataBand->Lines.push_back(gui::StringsLine { QString::number(r), r });
    DataBand->Enabled = rows > 0;
    // Both bands start disabled and are switched on by the handlers before them, so a study
    // without rows, or no study, prints neither.
    DownBand->Enabled = false;
    StatBand->Enabled = false;
    PrintedRows = 0;
}

void TEpisodeTableForm::DataBandBeforePrint()
{
    const int line = DataBand->CurrentLine();
    ++PrintedRows;
    m_row.Cells[0]->Text = QString::number(PrintedRows);
    FillRow(std::any_cast<int>(DataBand->CurrentItem()->Object));
    const int lines = static_cast<int>(DataBand->Lines.size());
    // The last line closes the table even on a page that is not full: with 50 rows, row 50 does so
    // through the second condition.
    DownBand->Enabled = TRowBreaks { RowsPerPage, RowsPerPage }.ClosesAfter(PrintedRows, lines) || line + 1 >= lines;
    ShadeRow(*FillShape, line);
}

void TEpisodeTableForm::DownBandBeforePrint()
{
    // Only the closing band after the last row brings the statistics; those of earlier pages leave
    // them disabled.
    StatBand->Enabled = PrintedRows == static_cast<int>(DataBand->Lines.size());
    bool stretch = true;
    if (StatBand->Enabled) {
        // Back to the plain height before the space below this band is measured, as an earlier
        // page may have gone through FillRestOfPage.
        DownBand->Height = kEpisodeDown;
        double y = FillStatistics();
        // The closing line of the block only where the page has room under it.
        BevelSummary->Enabled = SpaceBelowBand(*DownBand) - y - kEpisodeDown > kEpisodeBevelRoom;
        BevelSummary->Top = y;
        if (BevelSummary->Enabled)
            y += BevelSummary->Height;
        StatBand->Height = y + kEpisodeDown;
        stretch = SpaceBelowBand(*DownBand) < StatBand->Height;
    }
    if (stretch)
        FillRestOfPage(*this, *DownBand);
    else
        DownBand->Height = kEpisodeDown;
}

void TEpisodeTableForm::StatBandBeforePrint()
{
    // When the block follows on the same page it takes all the room left there; zero or less means
    // that the closing band used the page up.
    StatBand->Height = RestOfPage();
    if (StatBand->Height > 0)
        return;
    // The page is full: the block takes a page of its own under the title alone.
    m_savedCaption = WhatLabel->Text;
    // A saved height above 0 also marks the heading as changed, which is what RestoreHeading
    // tests.
    m_savedHeight = TitleBand->Height;
    const QFont font = gui::MakeReportFont(WhatLabel->Font, Dpi());
    const double titleHeight = gui::FromDevice(Measure().LineHeight(font), Dpi());
    // Must be set before the block's height below, which subtracts the shortened title band from
    // the page.
    TitleBand->Height = WhatLabel->Top + titleHeight + kEpisodeSummaryGap;
    for (const auto& component : TitleBand->Components())
        if (component.get() != WhatLabel)
            component->Visible = false;
    WhatLabel->Text = m_savedCaption + QStringLiteral(" (Итоговые сведения)");
    StatBand->Height
        = PageLength - BottomMargin - TopMargin - TitleBand->Height - PageHeader->Height - PageFooter->Height;
    // DownBandBeforePrint may have hidden this line for want of room on the previous page; the new
    // page has room for it.
    BevelSummary->Enabled = true;
}

void TEpisodeTableForm::StatBandAfterPrint()
{
    RestoreHeading();
}

void TEpisodeTableForm::RestoreHeading()
{
    // The height of -1 set at the end makes a second call harmless: it would otherwise put back an
    // empty caption.
    if (m_savedHeight <= 0)
        return;
    WhatLabel->Text = m_savedCaption;
    TitleBand->Height = m_savedHeight;
    for (const auto& component : TitleBand->Components())
        component->Visible = true;
    m_savedCaption.clear();
    m_savedHeight = -1;
}
