/*
 * Builds the printed comparison table and shows it in a preview window. The constructor creates
 * the title, data and bottom bands and hooks their print callbacks; PreparePass then reads the
 * grid, places the columns and queues one band item per grid row. As the bands print, the
 * callbacks copy one grid row at a time into the same labels, so a label holds text for the
 * current row only. SourceGrid is borrowed: set it before the pass and keep it alive while the
 * bands print. TFormPrintout wraps a single form in a composite report of its own and hands that
 * to the preview.
 */
#include "reports/forms/compare/comparereport.h"

#include <QAction>
#include <QApplication>

#include "reports/engine/previewwnd.h"

#include "core/format.h"
#include "gui/report/reportcomponents.h"
#include "reports/mechanics/pagebands.h"

using gui::BandKind;
using gui::FromDesign;
using gui::ReportLabel;
using gui::ReportShape;

namespace {

constexpr double kTitleFrameLine = 3; // design pixels

} // namespace

TCompareReport::TCompareReport(const TReportEnvironment& environment)
    : TRootReport(environment)
{
    TitleBand = &AddBand(BandKind::Title, QStringLiteral("TitleBand"));
    TitleBand->Height = FromDesign(79);
    WhatLabel = &AddBandLabel(*TitleBand, 0, 6, 695, Qt::AlignLeft);
    WhatLabel->AutoSize = true;
    WhatLabel->Font.Bold = true;
    WhatLabel->Font.Underline = true;
    TitleShape = &AddBandShape(*TitleBand, gui::ShapeKind::Rectangle, 0, 32, 695, 44);
    TitleShape->BrushStyle = Qt::NoBrush;
    TitleCol0 = &AddBandLabel(*TitleBand, 2, 47, 279, Qt::AlignHCenter);
    TitleCol0->Text = QStringLiteral("Показатель");
    for (std::size_t k = 0; k < 4; ++k) {
        // These are starting places only: with a step of 105 the separators stand at 281, 386, 491
        // and 596, and the labels 5 further right. LayoutColumns moves them once the grid's column
        // count is known.
        Separators[k] = &AddBandShape(*TitleBand, gui::ShapeKind::VerticalLine, 281 + 105 * k, 32, 5, 44);
        TitleCols[k] = &AddBandLabel(*TitleBand, 286 + 105 * k, 47, 100, Qt::AlignHCenter);
        TitleCols[k]->WordWrap = true;
    }
    TitleBand->BeforePrint = [this](gui::ReportBand&, bool&) { TitleBandBeforePrint(); };

    DataBand = &AddBand(BandKind::Strings, QStringLiteral("DataBand"));
    DataBand->Height = FromDesign(20);
    // The row's background, then the table's side borders.
    m_dataRow = &AddBandShape(*DataBand, gui::ShapeKind::Rectangle, 1, 0, 693, 20);
    m_dataRow->PenWidth = 1;
    AddBandShape(*DataBand, gui::ShapeKind::VerticalLine, -1, 0, 3, 20);
    AddBandShape(*DataBand, gui::ShapeKind::VerticalLine, 693, 0, 3, 20);
    // Starts 4 further right than the title label but ends at the same 281 (6 + 275 against 2 +
    // 279), so names stop at the first separator just as the title does.
    LabelCol0 = &AddBandLabel(*DataBand, 6, 2, 275, Qt::AlignLeft);
    for (std::size_t k = 0; k < 4; ++k)
        LabelCols[k] = &AddBandLabel(*DataBand, 286 + 105 * k, 2, 100, Qt::AlignHCenter);
    // Spans the whole row and so overlaps the column labels; DataBandBeforePrint keeps them apart
    // by leaving either this text or theirs empty.
    LabelHead = &AddBandLabel(*DataBand, 0, 2, 695, Qt::AlignHCenter);
    LabelHead->Font.Bold = true;
    LabelHead->Font.Underline = true;
    DataBand->BeforePrint = [this](gui::ReportBand&, bool&) { DataBandBeforePrint(); };
    DataBand->AfterPrint = [this](gui::ReportBand&) { DataBandAfterPrint(); };

    DownBand = &AddChildBand(*this, *DataBand, QStringLiteral("DownBand"));
    AddBandShape(*DownBand, gui::ShapeKind::HorizontalLine, 0, 0, 695, 3);
    DownBand->BeforePrint = [this](gui::ReportBand&, bool&) { DownBandBeforePrint(); };

    // The texts are made as the footer prints, since the page number and time change between
    // pages. They are set after PageFooterBeforePrint, so these are the ones that stay.
    PageFooter->BeforePrint = [this](gui::ReportBand&, bool&) {
        PageFooterBeforePrint();
        const TReportRunState& run = *Environment().Run;
        FooterLabel->Text
            = QStringLiteral("Дата печати: %1").arg(QString::fromStdString(core::DateTimeToStr(Environment().Now())));
        PagesLabel->Text = QStringLiteral("%1     Приложение к отчету     Стр %2 из %3")
                               .arg(ComparesStudies ? QStringLiteral("Сравнительная динамика показателей")
                                                    : QStringLiteral("Сравнение показателей исследования"))
                               .arg(run.CurrentPage)
                               .arg(run.TotalPages);
    };
}

void TCompareReport::PreparePass()
{
    // Without a grid the pass changes nothing: titles, queued items and Enabled flags stay as they
    // were.
    if (SourceGrid == nullptr)
        return;
    WhatLabel->Text = ComparesStudies
        ? QStringLiteral("Динамика показателей по результатам выполненных исследований")
        : QStringLiteral("Сравнение показателей, полученных в разные периоды исследования");
    // Grid column 0 holds the index names, so value column k reads grid column k + 1. Columns past
    // the grid get an empty title.
    for (std::size_t k = 0; k < 4; ++k)
        TitleCols[k]->Text = ColumnTitle(*SourceGrid, static_cast<int>(k) + 1);
    LayoutColumns(SourceGrid->Columns);
    // The band keeps its items between passes; without the clear a second pass would add the same
    // rows again.
    DataBand->Lines.clear();
    for (const QString& item : CompareItems(*SourceGrid))
        DataBand->Lines.push_back(gui::StringsLine { item, {} });
    // A grid with nothing but its title row gives no items, and the data band is switched off. The
    // bottom band starts off in any case and waits for DataBandAfterPrint to turn it on at the
    // last row.
    DataBand->Enabled = !DataBand->Lines.empty();
    DownBand->Enabled = false;
}

void TCompareReport::LayoutColumns(int columns)
{
    const double separator = Separators[0]->Width;
    // The title label's left and width fix where the value columns begin, so the data rows follow
    // the title band's geometry.
    const TCompareColumns layout = LayoutCompareColumns(
        columns, TitleShape->Width, FromDesign(kTitleFrameLine), TitleCol0->Left, TitleCol0->Width, separator);
    for (std::size_t k = 0; k < 4; ++k) {
        // A grid of 3 columns gives Count 2: places 0 and 1 are shown, 2 and 3 are hidden in both
        // the title and the data band.
        const bool shown = static_cast<int>(k) < layout.Count;
        for (ReportLabel* l : { TitleCols[k], LabelCols[k] }) {
            l->Left = layout.Lefts[k];
            l->Width = layout.Width;
            l->Enabled = shown;
        }
        Separators[k]->Left = layout.SeparatorLefts[k];
        Separators[k]->Enabled = k == 0 || shown;
    }
}

void TCompareReport::TitleBandBeforePrint()
{
    // Widths are measured in a default ReportFont, not in the label's own Font; a title font
    // changed elsewhere has to be changed here too.
    gui::ReportFont font;
    const QFont measured = gui::MakeReportFont(font, Dpi());
    for (ReportLabel* title : TitleCols) {
        // Both sides are in device units. A title wider than its column is taken to wrap and
        // starts at 37 instead of 47, which makes room for the second line inside the frame.
        const bool twoLines = Measure().Width(measured, title->Text) > gui::ToDevice(title->Width, Dpi());
        title->Top = FromDesign(twoLines ? 37 : 47);
    }
}

void TCompareReport::DataBandBeforePrint()
{
    const int item = DataBand->CurrentLine();
    // Items count from 0 while grid row 0 is the titles, so item 0 prints grid row 1.
    const int row = item + 1;
    const bool heading = DataBand->CurrentItem() != nullptr && DataBand->CurrentItem()->Text == QStringLiteral("H");
    LabelHead->Text = heading ? SourceGrid->Cell(0, row) : QString();
    LabelCol0->Text = heading ? QString() : SourceGrid->Cell(0, row);
    for (std::size_t k = 0; k < 4; ++k)
        LabelCols[k]->Text = heading ? QString() : CellText(*SourceGrid, static_cast<int>(k) + 1, row);
    // Shading goes by the item index, in which heading rows count as well.
    ShadeRow(*m_dataRow, item);
}

void TCompareReport::DataBandAfterPrint()
{
    // With 12 items the bottom band turns on only after item 11. The size is cast before the
    // subtraction, so an empty list would give -1 and not a huge unsigned number.
    DownBand->Enabled = DataBand->CurrentLine() == static_cast<int>(DataBand->Lines.size()) - 1;
}

void TCompareReport::DownBandBeforePrint()
{
    FillRestOfPage(*this, *DownBand);
}

TFormPrintout::TFormPrintout(TRootReport& form)
    : m_form(form)
{
    // The callback captures `this`; a copied composite would still call into the first object,
    // hence the deleted copy operations.
    Composite.AddReports = [this](gui::CompositeReport& composite) { AddReports(composite); };
}

void TFormPrintout::AddReports(gui::CompositeReport& composite)
{
    // The run state belongs to the environment, not to this printout, so a cancel left from an
    // earlier run has to be cleared before the form is added.
    m_form.Environment().Run->Cancelled = false;
    composite.Add(m_form);
}

void TFormPrintout::Preview(gui::PrinterSeam& printers, const TReportMessages& messages, QWidget* owner,
    const TPreviewContext& context, const TPrintoutPreview& options)
{
    // The wait cursor covers just the creation and set-up of the window. It is restored before
    // ShowModal, or it would stay on while the user works in the preview.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TPreviewWnd window(m_form.Environment(), printers, messages, owner, context);
    window.CastButton->setEnabled(false);
    window.Report = &Composite;
    window.NoProgress = options.NoProgress;
    window.PageWarnLimit = options.PageWarnLimit;
    window.OnPageCount = options.OnPageCount;
    QApplication::restoreOverrideCursor();
    window.ShowModal();
}

// The form is a member of the derived class: the holder only keeps its address until it prints.
TCompareReportPrinter::TCompareReportPrinter(const TReportEnvironment& environment)
    : TFormPrintout(Form)
    , Form(environment)
{
}
