/*
 * Lays out the page shared by the quantum reports: a title band with the scale, one data band per
 * picked pair, and a closing band after the last. The constructor creates the bands and hooks up
 * their callbacks, PreparePass sizes them for the page and queues one line per pair, and the data
 * band's callback then hands each pair to the derived form's FillItem. Derived forms build their
 * table with the Add helpers, which take millimetres and convert them to the 0.1 mm units of the
 * bands.
 */
#include "reports/forms/stqt/quantsamplereport.h"

#include <cmath>

#include "foundation/appsettings.h"
#include "foundation/datapaths.h"
#include "gui/report/reportcomponents.h"
#include "reports/mechanics/itemforms.h"
#include "reports/mechanics/pagebands.h"
#include "reports/pictures/quantprint.h"
#include "reports/forms/stqt/quantreportmodel.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"

using gui::BandKind;
using gui::FromDesign;

namespace {

constexpr double kQuantImageWidth = 902.2; // 90.22 mm
constexpr double kQuantNoteHeight = 166.7; // 16.67 mm
constexpr TColor kQuantFill = 0xE6E6E6; // red, green and blue 230
constexpr int kQuantTablePoints = 10;

} // namespace

TQuantSampleReport::TQuantSampleReport(const TReportEnvironment& environment, const QString& title)
    : THeadedForm(environment)
{
    TitleBand = &AddBand(BandKind::Title, QStringLiteral("TitleBand"));
    TitleBand->Height = 87.3;
    gui::ReportLabel& what = AddBandLabel(*TitleBand, 11, 6, 0);
    what.Text = title;
    what.Font.Bold = true;
    what.Font.Underline = true;
    ScaleLabel = &AddBandLabel(*TitleBand, 0, 6, 0);
    TitleBand->BeforePrint = [this](gui::ReportBand&, bool&) { TitleBandBeforePrint(); };

    DataBand = &AddBand(BandKind::Strings, QStringLiteral("DataBand"));
    DataBand->Height = 825.5;
    // The picture and the frame get zero height here; PreparePass sets it once the usable page
    // height is known.
    Image = &DataBand->Add<gui::ReportImage>();
    Image->SetBounds(kReportInset, 0, kQuantImageWidth, 0);
    TableShape = &DataBand->Add<gui::ReportShape>();
    TableShape->SetBounds(TableLeft * 10, 0, TableWidth * 10, 0);
    TableShape->BrushStyle = Qt::NoBrush;
    DataBand->BeforePrint = [this](gui::ReportBand&, bool&) { DataBandBeforePrint(); };

    // A child of the data band, switched on only for the last line by DataBandBeforePrint.
    DownBand = &AddChildBand(*this, *DataBand, QStringLiteral("DownBand"));
    DownBand->Height = 37;
    DownBand->BeforePrint = [this](gui::ReportBand&, bool& print) { DownBandBeforePrint(print); };
}

gui::ReportLabel& TQuantSampleReport::AddCell(
    double left, double top, double width, const QString& text, Qt::Alignment alignment)
{
    gui::ReportLabel& label = DataBand->Add<gui::ReportLabel>();
    // The text box is a full row high but sits 0.5 mm lower than `top`: 6.61 mm becomes 71.1
    // units.
    label.SetBounds(left * 10, top * 10 + 5, width * 10, RowHeight * 10);
    label.AutoSize = false;
    label.Alignment = alignment;
    label.Transparent = true;
    label.Font.Points = kQuantTablePoints;
    label.Text = text;
    return label;
}

gui::ReportShape& TQuantSampleReport::AddFill(double top, double height)
{
    gui::ReportShape& shape = DataBand->Add<gui::ReportShape>();
    // Inside the table's frame, which is drawn before it.
    shape.SetBounds(TableLeft * 10 + 3, top * 10, TableWidth * 10 - 6, height * 10);
    shape.BrushColor = shape.PenColor = kQuantFill;
    shape.PenWidth = 1;
    return shape;
}

void TQuantSampleReport::AddColumnLine(double x, double top, double bottom)
{
    gui::ReportShape& line = DataBand->Add<gui::ReportShape>();
    line.Kind = gui::ShapeKind::VerticalLine;
    // The box is 10 units wide and centred on x, so x = 100 mm spans 995 to 1005. AddRowLine
    // centres its box on `top` in the same way.
    line.SetBounds(x * 10 - 5, top * 10, 10, (bottom - top) * 10);
}

void TQuantSampleReport::AddRowLine(double top)
{
    gui::ReportShape& line = DataBand->Add<gui::ReportShape>();
    line.Kind = gui::ShapeKind::HorizontalLine;
    line.SetBounds(TableLeft * 10, top * 10 - 5, TableWidth * 10, 10);
}

// Must run before SetNote, which writes through NoteLabel unchecked. The label is inset 1 mm at
// each side and has a fixed height, with long notes wrapped.
void TQuantSampleReport::AddNote(double top)
{
    AddRowLine(top);
    NoteLabel = &DataBand->Add<gui::ReportLabel>();
    NoteLabel->SetBounds(TableLeft * 10 + 10, top * 10 + 5, TableWidth * 10 - 20, kQuantNoteHeight);
    NoteLabel->AutoSize = false;
    NoteLabel->WordWrap = true;
    NoteLabel->Transparent = true;
    NoteLabel->Font.Points = kQuantTablePoints;
}

void TQuantSampleReport::SetNote(const std::string& note)
{
    NoteLabel->Text = QString::fromStdString(note);
}

// Read from the settings at each call and used for both the caption and the pictures, so the two
// state the same scale.
int TQuantSampleReport::Amplitude() const
{
    return AmplitudeCodeToMm(Settings().QuantAmpl);
}

// Needs PreparePass to have run, since that sets the image height and m_time. The picture keeps a
// pointer to m_time, so it must not be used after the form is gone.
void TQuantSampleReport::SetUpPicture(TQuantPaper& picture) const
{
    const TResearch* study = Environment().Study;
    picture.Colored = ColorPrint;
    picture.ScreenMode = Environment().Run->CountingPass;
    picture.Resolution = Dpi();
    picture.Amplitude = Amplitude();
    picture.Speed = Speed();
    picture.WidthMm = Image->Width / 10;
    picture.HeightMm = Image->Height / 10;
    if (study != nullptr) {
        picture.Study.TimeBase = &m_time;
        picture.Study.AdcBits = study->Signal->AdcBits;
        picture.Study.LeadCount = study->EcgLeadCount();
    }
}

void TQuantSampleReport::PreparePass()
{
    THeadedForm::PreparePass();
    const int body = static_cast<int>(std::lround(UsableHeight(*this, TitleBand))); // 0.1 mm
    // Whole-number division rounds down, so the bands of one page never exceed the body: 2476
    // units give 825 each, 2475 in all.
    DataBand->Height = body / PerPage;
    Image->Height = DataBand->Height - kReportInset;
    TableShape->Top = Environment().Run->CountingPass ? 0 : gui::FromDevice(1, Dpi());
    // Depends on the band height set above; half the pen's width is taken off so that the lower
    // edge of the stroke stays inside.
    TableShape->Height = DataBand->Height - kReportInset - gui::FromDevice(PenWidth / 2, Dpi());
    const TResearch* study = Environment().Study;
    if (study == nullptr)
        return;
    // Copied before any band prints, because SetUpPicture hands out the address of this member.
    m_time = study->TimeBase();
    for (std::size_t i = 0; i < Pairs(*study).size(); ++i)
        DataBand->Lines.push_back(gui::StringsLine { QStringLiteral("Q"), static_cast<int>(i) });
}

void TQuantSampleReport::TitleBandBeforePrint()
{
    // The text is set first, so that the alignment works on the label's final content.
    ScaleLabel->Text = QString::fromStdString(QuantScaleText(Amplitude(), Speed()));
    AlignRightInset(*ScaleLabel);
}

void TQuantSampleReport::DataBandBeforePrint()
{
    const int line = DataBand->CurrentLine();
    // With four lines only index 3 enables the closing band. This is set before the checks below,
    // so it holds even when there is no pair to fill.
    DownBand->Enabled = line + 1 == static_cast<int>(DataBand->Lines.size());
    const TResearch* study = Environment().Study;
    if (study == nullptr || line < 0 || line >= static_cast<int>(Pairs(*study).size()))
        return;
    FillItem(*study, Pairs(*study)[static_cast<std::size_t>(line)]);
}

void TQuantSampleReport::DownBandBeforePrint(bool& print)
{
    CloseToFooter(*this, *DownBand, print);
}
