/*
 * Prints examples of QRS-T shape changes, each comparing a reference (etalon) with a chosen
 * quantum. The constructor draws a fixed table of eleven rows under a header and keeps pointers to
 * its value cells. For every pair from the study's report list, FillItem rewrites those cells and
 * the note, then renders both shapes into one picture. The cells are shared by all pairs, so each
 * has to be written again for every item.
 */
#include "reports/forms/st/quantreport.h"

#include <algorithm>

#include "foundation/appsettings.h"
#include "foundation/datapaths.h"
#include "gui/qtext.h"
#include "gui/report/reportcomponents.h"
#include "reports/pictures/quantprint.h"
#include "study/reportitems/reportitems.h"
#include "study/research/research.h"

namespace {

// Left edges of the columns, not widths; a column's width is the next edge less its own, so the
// etalon column is 156.9 - 128.59 = 28.31 mm wide.
constexpr double kStLeadColumn = 119.33; // mm
constexpr double kStEtalonColumn = 128.59;
constexpr double kStQuantColumn = 156.9;

} // namespace

TQuantReport::TQuantReport(const TReportEnvironment& environment)
    : TQuantSampleReport(environment, QStringLiteral("Примеры динамики формы QRS-T"))
{
    const double right = TableLeft + TableWidth;
    // The fills cover rows 2-4 (shift) and 8-10 (dynamics), leaving the slope rows 5-7 between
    // them plain.
    FillShape1 = &AddFill(RowTop(2), 3 * RowHeight);
    FillShape2 = &AddFill(RowTop(8), 3 * RowHeight);
    const double bottom = RowTop(11);
    AddRowLine(HeaderHeight);
    // The quantum's position and heart rate have no lead: their names take the lead column too,
    // which starts under them.
    AddColumnLine(kStLeadColumn, 0, HeaderHeight);
    AddColumnLine(kStLeadColumn, RowTop(2), bottom);
    // This line and the next stop at row 8 because a dynamics value belongs to the pair and spans
    // both the etalon and quantum columns.
    AddColumnLine(kStEtalonColumn, 0, RowTop(8));
    AddColumnLine(kStQuantColumn, 0, RowTop(8));
    AddCell(TableLeft, 0, kStLeadColumn - TableLeft, QStringLiteral("Параметр"));
    AddCell(kStLeadColumn, 0, kStEtalonColumn - kStLeadColumn, QStringLiteral("Отв"));
    AddCell(kStEtalonColumn, 0, kStQuantColumn - kStEtalonColumn, QStringLiteral("Эталон"));
    AddCell(kStQuantColumn, 0, right - kStQuantColumn, QStringLiteral("Квант"));

    const double etalonWidth = kStQuantColumn - kStEtalonColumn;
    const double quantWidth = right - kStQuantColumn;
    // Takes the label pointers by reference and stores the new cells in them, so each call both
    // draws a row and binds the members FillItem writes to.
    const auto row = [&](int r, const QString& name, gui::ReportLabel*& etalon, gui::ReportLabel*& quant) {
        const double nameRight = r < 2 ? kStEtalonColumn : kStLeadColumn;
        AddCell(TableLeft + 1, RowTop(r), nameRight - TableLeft - 1, name, Qt::AlignLeft);
        etalon = &AddCell(kStEtalonColumn, RowTop(r), etalonWidth);
        quant = &AddCell(kStQuantColumn, RowTop(r), quantWidth);
    };
    row(0, QStringLiteral("Позиция кванта"), EPosLabel, QPosLabel);
    row(1, QStringLiteral("Средняя ЧСС"), EHrtLabel, QHrtLabel);
    // Each lead takes one row in each of the three groups: index 1 uses rows 3, 6 and 9 and is
    // numbered 2. The group's name is printed only beside its first lead.
    for (int lead = 0; lead < 3; ++lead) {
        const QString number = QString::number(lead + 1);
        row(2 + lead, lead == 0 ? QStringLiteral("Смещение ST") : QString(), EOffsLabels[lead], QOffsLabels[lead]);
        AddCell(kStLeadColumn, RowTop(2 + lead), kStEtalonColumn - kStLeadColumn, number);
        row(5 + lead, lead == 0 ? QStringLiteral("Наклон ST") : QString(), EAngleLabels[lead], QAngleLabels[lead]);
        AddCell(kStLeadColumn, RowTop(5 + lead), kStEtalonColumn - kStLeadColumn, number);
        AddCell(TableLeft + 1, RowTop(8 + lead), kStLeadColumn - TableLeft - 1,
            lead == 0 ? QStringLiteral("Динамика ST") : QString(), Qt::AlignLeft);
        AddCell(kStLeadColumn, RowTop(8 + lead), kStEtalonColumn - kStLeadColumn, number);
        DynLabels[lead] = &AddCell(kStEtalonColumn, RowTop(8 + lead), right - kStEtalonColumn);
    }
    AddNote(bottom);
}

int TQuantReport::Speed() const
{
    // The preference is converted to tenths of a millimetre first, then capped at SpeedLimit, so a
    // faster setting prints at the limit.
    return std::min(SpeedCodeToTenthMm(Settings().QuantSpeed), SpeedLimit);
}

const std::vector<TQuantPair>& TQuantReport::Pairs(const TResearch& study) const
{
    return study.Report->Quant.Items();
}

void TQuantReport::FillItem(const TResearch& study, const TQuantPair& pair)
{
    // Receives the two picture members that the print object below points to, so it has to come
    // before the drawing. The texts and the picture both come from this one result and cannot
    // disagree.
    const TQuantPairPrint p = MakeQuantPairPrint(study, pair, Settings().ShowDynST, EtalonPicture, QuantPicture);
    EPosLabel->Text = gui::Qs(p.Etalon.Time);
    QPosLabel->Text = gui::Qs(p.Quant.Time);
    EHrtLabel->Text = gui::Qs(p.Etalon.HeartRate);
    QHrtLabel->Text = gui::Qs(p.Quant.HeartRate);
    for (std::size_t d = 0; d < 3; ++d) {
        EOffsLabels[d]->Text = gui::Qs(p.Etalon.Shift[d]);
        QOffsLabels[d]->Text = gui::Qs(p.Quant.Shift[d]);
        EAngleLabels[d]->Text = gui::Qs(p.Etalon.Slope[d]);
        QAngleLabels[d]->Text = gui::Qs(p.Quant.Slope[d]);
        DynLabels[d]->Text = gui::Qs(p.Dynamics[d]);
    }
    SetNote(pair.Note);

    TPairPrint picture;
    SetUpPicture(picture);
    // A side that is not present is passed as null instead of its picture member, which is reused
    // from pair to pair.
    picture.Etalon = p.Etalon.Present ? &EtalonPicture : nullptr;
    picture.EtalonPosition = p.Etalon.Position;
    picture.EtalonColor = p.Etalon.Color;
    picture.Current = p.Quant.Present ? &QuantPicture : nullptr;
    picture.CurrentPosition = p.Quant.Position;
    picture.CurrentColor = p.Quant.Color;
    Image->Picture = picture.Render();
    Image->PictureSize = QSize(picture.WidthPx, picture.HeightPx);
}
