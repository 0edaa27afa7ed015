/*
 * Prints each QT quantum as a picture beside a table of eleven parameters. The constructor builds
 * the table once and keeps pointers to its value labels, and FillItem then overwrites those
 * labels, the note and the picture for every pair that Pairs supplies. Picture is shared working
 * storage, so one item has to be finished before the next is filled.
 */
#include "reports/forms/qt/qtquantreport.h"

#include "foundation/appsettings.h"
#include "foundation/datapaths.h"
#include "gui/report/reportcomponents.h"
#include "reports/pictures/quantprint.h"
#include "study/reportitems/reportitems.h"
#include "study/research/research.h"

namespace {

constexpr double kQtValueColumn = 157.96; // mm

} // namespace

TQtQuantReport::TQtQuantReport(const TReportEnvironment& environment)
    : TQuantSampleReport(environment, QStringLiteral("Примеры интервалов QT"))
{
    // The shaded rows are 1, 3, 5, 7 and 9: i = 0 gives row 1, and i = 4 gives 1 + 2 * 4 = 9.
    const double right = TableLeft + TableWidth;
    // Shaded: "Средняя ЧСС", "Интервал QT", "Интервал JT", "Интервал QTm", "Интервал RTm".
    for (int i = 0; i < 5; ++i)
        FillShapes[static_cast<std::size_t>(i)] = &AddFill(RowTop(i == 0 ? 1 : 1 + 2 * i), RowHeight);
    // The parameters take rows 0 to 10, so the top of row 11 is the bottom edge of the table.
    const double bottom = RowTop(11);
    AddRowLine(HeaderHeight);
    AddColumnLine(kQtValueColumn, 0, bottom);
    AddCell(TableLeft, 0, kQtValueColumn - TableLeft, QStringLiteral("Параметр"));
    AddCell(kQtValueColumn, 0, right - kQtValueColumn, QStringLiteral("Значение"));
    static const char* const names[] = { "Позиция кванта", "Средняя ЧСС", "Средний RR", "Интервал QT",
        "Корригированный интервал QT", "Интервал JT", "Корригированный интервал JT", "Интервал QTm",
        "Корригированный интервал QTm", "Интервал RTm", "Корригированный интервал RTm" };
    // Row 0 goes to PosLabel, so row r maps to ValueLabels[r - 1]; the order of names must match
    // the order of the printed values.
    for (int r = 0; r < 11; ++r) {
        AddCell(TableLeft + 1, RowTop(r), kQtValueColumn - TableLeft - 1, QString::fromUtf8(names[r]), Qt::AlignLeft);
        gui::ReportLabel& value = AddCell(kQtValueColumn, RowTop(r), right - kQtValueColumn);
        if (r == 0)
            PosLabel = &value;
        else
            ValueLabels[static_cast<std::size_t>(r - 1)] = &value;
    }
    AddNote(bottom);
}

int TQtQuantReport::Speed() const
{
    return SpeedCodeToTenthMm(Settings().QuantSpeed);
}

const std::vector<TQuantPair>& TQtQuantReport::Pairs(const TResearch& study) const
{
    return study.Report->QtQuant.Items();
}

void TQtQuantReport::FillItem(const TResearch& study, const TQuantPair& pair)
{
    // This call also fills Picture, so it has to come before the image and marks are read below.
    const TQtQuantPrint p = MakeQtQuantPrint(study, pair, Picture);
    PosLabel->Text = QString::fromStdString(p.Time);
    for (std::size_t i = 0; i < p.Values.size(); ++i)
        ValueLabels[i]->Text = QString::fromStdString(p.Values[i]);
    SetNote(pair.Note);

    TQuantPrint picture;
    SetUpPicture(picture);
    picture.Image = p.HasQuant ? &Picture.Picture : nullptr;
    picture.Position = p.Position;
    picture.ImageColor = p.Color;
    if (p.Marked)
        for (std::size_t m = 0; m < QtMarkNames.size(); ++m)
            picture.AddMark(Picture.Marks[m], QtMarkNames[m].Text, QtMarkNames[m].Align);
    // Render runs while Picture still holds this quantum, since picture.Image only points into it.
    Image->Picture = picture.Render();
    Image->PictureSize = QSize(picture.WidthPx, picture.HeightPx);
}
