/*
 * Lays out and prints a table of three period rows followed by the hour rows, under a head
 * repeated by the title band. The constructor creates the bands, shapes and labels once;
 * PreparePass then builds the model, sizes the rows to the page and gives the bands one line per
 * model row. While printing, each band's BeforePrint handler copies the current model row into the
 * same set of labels and switches the dividing or closing band that follows it. The model must
 * therefore be built before a band prints, and the stored part pointers refer to components made
 * by the constructor.
 */
#include "reports/forms/hrv/vkrmreport.h"

#include <cmath>

#include "gui/qtext.h"
#include "gui/report/reportcomponents.h"
#include "reports/mechanics/itemforms.h"
#include "reports/mechanics/pagebands.h"
#include "study/hrv/vrslibrary.h"
#include "study/research/research.h"

using gui::BandKind;
using gui::FromDesign;

namespace {

constexpr double kVkrmLeft = 11; // design pixels
constexpr double kPeriodWidth = 144;
constexpr double kParamWidth = 72;
constexpr double kRangeWidth = 54;
constexpr double kSvvrWidth = 48;
// 144 + 72 + 8 x 54 + 48 = 696 design pixels. Frames, lines and cells are placed from the same
// widths, so a changed width moves them together.
constexpr double kVkrmWidth = kPeriodWidth + kParamWidth + VkrmColumnCount * kRangeWidth + kSvvrWidth;
constexpr double kHeadTop = 30;
constexpr double kHeadHeight = 40;
constexpr double kCellPoints = 9;

// Column 8, one past the last range, is asked for as well: 11 + 144 + 72 + 8 x 54 = 659 is the
// left edge of the СВВР column.
double rangeLeft(int column)
{
    return kVkrmLeft + kPeriodWidth + kParamWidth + column * kRangeWidth;
}

// The label keeps one design pixel free on either side of its column. Its top is only provisional
// until layRow places it.
gui::ReportLabel& vkrmCell(gui::ReportBand& band, double left, double width, Qt::Alignment alignment = Qt::AlignHCenter)
{
    gui::ReportLabel& label = AddBandLabel(band, left + 1, 0, width - 2, alignment);
    label.Font.Points = kCellPoints;
    return label;
}

} // namespace

// The environment's library pointer is dereferenced for the model, so it must be set before the
// form is made. Only what does not depend on the study is laid out here.
TVkrmReport::TVkrmReport(const TReportEnvironment& environment)
    : THeadedForm(environment)
    , m_model(*environment.Vrs)
{
    TitleBand = &AddBand(BandKind::Title, QStringLiteral("TitleBand"));
    TitleBand->Height = FromDesign(kHeadTop + kHeadHeight);
    gui::ReportLabel& title = AddBandLabel(*TitleBand, kVkrmLeft, 4, 0);
    title.Text = QStringLiteral("Сводная таблица ВКРМ и СВВР");
    title.Font.Bold = true;
    title.Font.Underline = true;
    gui::ReportShape& frame
        = AddBandShape(*TitleBand, gui::ShapeKind::Rectangle, kVkrmLeft, kHeadTop, kVkrmWidth, kHeadHeight);
    frame.BrushStyle = Qt::NoBrush;
    const double half = kHeadHeight / 2;
    // The separators are 4 design pixels wide and start 2 before the column edge, which centres
    // them on it.
    AddBandShape(*TitleBand, gui::ShapeKind::VerticalLine, kVkrmLeft + kPeriodWidth - 2, kHeadTop, 4, kHeadHeight);
    AddBandShape(*TitleBand, gui::ShapeKind::VerticalLine, rangeLeft(0) - 2, kHeadTop, 4, kHeadHeight);
    AddBandShape(*TitleBand, gui::ShapeKind::VerticalLine, rangeLeft(VkrmColumnCount) - 2, kHeadTop, 4, kHeadHeight);
    AddBandShape(*TitleBand, gui::ShapeKind::HorizontalLine, rangeLeft(0), kHeadTop + half - 2,
        VkrmColumnCount * kRangeWidth, 4);
    // The inner separators cover only the lower half of the head, because the upper half holds one
    // heading that spans the range columns.
    for (int c = 1; c < VkrmColumnCount; ++c)
        AddBandShape(*TitleBand, gui::ShapeKind::VerticalLine, rangeLeft(c) - 2, kHeadTop + half, 4, half);
    const auto headLabel = [&](double left, double top, double width, const QString& text) {
        gui::ReportLabel& label = AddBandLabel(*TitleBand, left + 1, top, width - 2, Qt::AlignHCenter);
        label.Text = text;
        label.Font.Points = kCellPoints;
        return &label;
    };
    headLabel(kVkrmLeft, kHeadTop + 12, kPeriodWidth, QStringLiteral("Период"));
    headLabel(kVkrmLeft + kPeriodWidth, kHeadTop + 12, kParamWidth, QStringLiteral("Параметр"));
    headLabel(rangeLeft(0), kHeadTop + 3, VkrmColumnCount * kRangeWidth,
        QStringLiteral("Диапазон изменения интервала RR, мс"));
    // Made empty and remembered: the captions depend on the profile's ranges, which are known only
    // once the model is built.
    for (int c = 0; c < VkrmColumnCount; ++c)
        RangeLabels[static_cast<std::size_t>(c)] = headLabel(rangeLeft(c), kHeadTop + half + 3, kRangeWidth, QString());
    // On two lines: the column is narrower than the title.
    gui::ReportLabel* svvr
        = headLabel(rangeLeft(VkrmColumnCount), kHeadTop + 4, kSvvrWidth, QStringLiteral("СВВР,\nмс"));
    svvr->WordWrap = true;
    TitleBand->BeforePrint = [this](gui::ReportBand&, bool&) { TitleBandBeforePrint(); };

    DataBand = &AddBand(BandKind::Strings, QStringLiteral("DataBand"));
    m_data = addRow(*DataBand, true);
    DataBand->BeforePrint = [this](gui::ReportBand&, bool&) { DataBandBeforePrint(); };

    // Hangs under the period rows as a child band; DataBandBeforePrint enables it for the last of
    // them, so that the hourly heading appears once, between the two parts of the table.
    DivBand = &AddChildBand(*this, *DataBand, QStringLiteral("DivBand"));
    m_divFrame = &AddBandShape(*DivBand, gui::ShapeKind::Rectangle, kVkrmLeft, 0, kVkrmWidth, 20);
    m_divFrame->BrushStyle = Qt::NoBrush;
    m_divLabel = &AddBandLabel(*DivBand, kVkrmLeft + 1, 2, kVkrmWidth - 2, Qt::AlignHCenter);
    m_divLabel->Text = QStringLiteral("Почасовые оценки ВРС");
    m_divLabel->Font.Bold = true;
    m_divLabel->Font.Points = kCellPoints;

    HourBand = &AddBand(BandKind::Strings, QStringLiteral("HourBand"));
    m_hour = addRow(*HourBand, false);
    HourBand->BeforePrint = [this](gui::ReportBand&, bool&) { HourBandBeforePrint(); };

    DownBand = &AddClosingBand(*this, *HourBand, kVkrmLeft, kVkrmWidth);
    DownBand->BeforePrint = [this](gui::ReportBand&, bool&) { DownBandBeforePrint(); };
}

// Makes the parts of one row, which are reused for every line of the band. An hour row has no
// name, counts or middle line, and those pointers stay null; layRow must be given the same
// `period` value, since it uses them without a check.
TVkrmReport::TVkrmRowParts TVkrmReport::addRow(gui::ReportBand& band, bool period)
{
    TVkrmRowParts row;
    row.Background = &AddBandShape(band, gui::ShapeKind::Rectangle, kVkrmLeft + 1, 0, kVkrmWidth - 2, 20);
    row.Background->PenWidth = 0;
    row.Frame = &AddBandShape(band, gui::ShapeKind::Rectangle, kVkrmLeft, 0, kVkrmWidth, 20);
    row.Frame->BrushStyle = Qt::NoBrush;
    for (const double x : { kVkrmLeft + kPeriodWidth, rangeLeft(0), rangeLeft(VkrmColumnCount) })
        row.Lines.push_back(&AddBandShape(band, gui::ShapeKind::VerticalLine, x - 2, 0, 4, 20));
    for (int c = 1; c < VkrmColumnCount; ++c)
        row.Lines.push_back(&AddBandShape(band, gui::ShapeKind::VerticalLine, rangeLeft(c) - 2, 0, 4, 20));
    if (period) {
        row.Middle = &AddBandShape(band, gui::ShapeKind::HorizontalLine, kVkrmLeft + kPeriodWidth, 0,
            kParamWidth + VkrmColumnCount * kRangeWidth, 4);
        row.Name = &vkrmCell(band, kVkrmLeft, kPeriodWidth, Qt::AlignLeft);
        row.Name->Font.Bold = true;
    }
    row.Time = &vkrmCell(band, kVkrmLeft + 3, kPeriodWidth - 3, Qt::AlignLeft);
    for (int c = 0; c < VkrmColumnCount; ++c) {
        row.Vkrm[static_cast<std::size_t>(c)] = &vkrmCell(band, rangeLeft(c), kRangeWidth);
        if (period)
            row.Count[static_cast<std::size_t>(c)] = &vkrmCell(band, rangeLeft(c), kRangeWidth);
    }
    row.Svvr = &vkrmCell(band, rangeLeft(VkrmColumnCount), kSvvrWidth);
    if (row.Name != nullptr)
        row.Name->Left = FromDesign(kVkrmLeft + 3);
    // The parameter names.
    gui::ReportLabel& vkrm = vkrmCell(band, kVkrmLeft + kPeriodWidth, kParamWidth);
    vkrm.Text = QStringLiteral("ВКРМ, мс");
    // The tag tells layRow which half of a period row the label belongs to: 2 is the lower one,
    // anything else the upper.
    vkrm.Tag = 1;
    if (period) {
        gui::ReportLabel& n = vkrmCell(band, kVkrmLeft + kPeriodWidth, kParamWidth);
        n.Text = QStringLiteral("n");
        n.Tag = 2;
    }
    return row;
}

// Fits an existing row to `height`, which is already in report units and not in design pixels. A
// period row is split into two equal halves: ВКРМ and the name above, the counts and the time
// below.
void TVkrmReport::layRow(TVkrmRowParts& row, double height, bool period)
{
    const double sub = period ? height / 2 : height;
    row.Background->Height = height;
    row.Frame->Height = height;
    for (gui::ReportShape* line : row.Lines)
        line->Height = height;
    // Centres a text taken as 15 design pixels high, and keeps it at the top edge when the row is
    // lower than that.
    const double textTop = std::max(0.0, (sub - FromDesign(15)) / 2);
    gui::ReportBand& band = period ? *DataBand : *HourBand;
    // Sets the labels by tag alone, so it must come first: the time, the counts and СВВР carry no
    // tag and are moved to their own places after it.
    for (const auto& component : band.Components()) {
        if (auto* label = dynamic_cast<gui::ReportLabel*>(component.get()))
            label->Top = textTop + (label->Tag == 2 ? sub : 0);
    }
    if (period) {
        row.Middle->Top = sub - FromDesign(2);
        row.Name->Top = textTop;
        row.Time->Top = textTop + sub;
        for (gui::ReportLabel* count : row.Count)
            count->Top = textTop + sub;
        // СВВР belongs to both halves and is centred on the full height.
        row.Svvr->Top = (height - FromDesign(15)) / 2;
    }
}

void TVkrmReport::PreparePass()
{
    THeadedForm::PreparePass();
    // Cleared before the study is checked, so that a pass without a study keeps no hour rows from
    // an earlier one.
    HourBand->Lines.clear();
    const TResearch* study = Environment().Study;
    if (study == nullptr)
        return;
    m_model.Build(*study, Profiles().CurrentProfile);
    // Whole units a row, so that 42 of them never exceed a page.
    const double row = std::floor(UsableHeight(*this, TitleBand) / PageRows * 10) / 10;
    // Three period rows of two units and the divider take 7 of the 42 units, which leaves the 35
    // hour rows of VkrmFirstPageHours. A change to one of these heights must be matched there.
    DataBand->Height = 2 * row;
    DivBand->Height = row;
    HourBand->Height = row;
    layRow(m_data, 2 * row, true);
    layRow(m_hour, row, false);
    m_divFrame->Height = row;
    m_divLabel->Top = std::max(0.0, (row - FromDesign(15)) / 2);
    // The middle line is a third as thick as the form's pen but at least 1: a pen of 3 gives 1, a
    // pen of 9 gives 3.
    const int pen = PenWidth < 4 ? 1 : PenWidth / 3;
    m_data.Middle->PenWidth = pen;
    for (int r = 0; r < static_cast<int>(m_model.PeriodRows().size()); ++r)
        DataBand->Lines.push_back(gui::StringsLine { QStringLiteral("D"), r });
    for (int r = 0; r < static_cast<int>(m_model.HourRows().size()); ++r)
        HourBand->Lines.push_back(gui::StringsLine { QStringLiteral("H"), r });
}

void TVkrmReport::TitleBandBeforePrint()
{
    for (std::size_t c = 0; c < RangeLabels.size(); ++c)
        RangeLabels[c]->Text = gui::Qs(m_model.Captions()[c]);
}

// Rows are addressed from 0. When there is no such row the labels keep their old texts, and the
// callers leave the following band as it was.
bool TVkrmReport::fillRow(TVkrmRowParts& parts, const std::vector<TVkrmRow>& rows, int line, TColor fill)
{
    if (line < 0 || line >= static_cast<int>(rows.size()))
        return false;
    const TVkrmRow& row = rows[static_cast<std::size_t>(line)];
    if (parts.Name != nullptr)
        parts.Name->Text = gui::Qs(row.Name);
    parts.Time->Text = gui::Qs(row.Time);
    for (std::size_t c = 0; c < VkrmColumnCount; ++c) {
        parts.Vkrm[c]->Text = gui::Qs(row.Vkrm[c]);
        // Null for the parts of an hour row.
        if (parts.Count[c] != nullptr)
            parts.Count[c]->Text = gui::Qs(row.Count[c]);
    }
    parts.Svvr->Text = gui::Qs(row.Svvr);
    // The pen takes the fill colour too, so that the background shows no outline of its own inside
    // the frame.
    parts.Background->BrushColor = parts.Background->PenColor = fill;
    return true;
}

void TVkrmReport::DataBandBeforePrint()
{
    const int line = DataBand->CurrentLine();
    if (fillRow(m_data, m_model.PeriodRows(), line, kRowWhite))
        DivBand->Enabled = line == static_cast<int>(m_model.PeriodRows().size()) - 1;
}

void TVkrmReport::HourBandBeforePrint()
{
    const int line = HourBand->CurrentLine();
    // The band counts lines from 0, while the fill and the page breaks count hour rows from 1.
    if (fillRow(m_hour, m_model.HourRows(), line, VkrmHourFill(line + 1)))
        DownBand->Enabled = m_model.ClosesAfterHour(line + 1);
}

void TVkrmReport::DownBandBeforePrint()
{
    FillRestOfPage(*this, *DownBand);
}
