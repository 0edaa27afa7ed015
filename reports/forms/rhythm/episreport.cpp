/*
 * Prints the study's rhythm-disturbance episodes as pairs of ECG strips with captions. The
 * constructor creates the bands, labels and images once; PreparePass then sizes them for the page,
 * rebuilds the model and queues one string line per row. The data band's handler turns its current
 * line back into a row number, asks the model for the left and right strip, and refills the same
 * two sets of components. The time base is taken from the study in PreparePass, so that has to run
 * before any row is drawn.
 */
#include "reports/forms/rhythm/episreport.h"

#include "foundation/appsettings.h"
#include "foundation/datapaths.h"
#include "gui/qtext.h"
#include "gui/report/reportcomponents.h"
#include "render/strip/stripstudy.h"
#include "reports/pictures/ecgprint.h"
#include "reports/mechanics/pagebands.h"
#include "study/research/research.h"

using gui::BandKind;
using gui::FromDesign;

namespace {

// In native units, tenths of a millimetre, unlike the caption height below. It is taken off both
// the width and the height of a strip, so changing it moves both.
constexpr double kStripGap = 43.65;
constexpr double kCaptionHeight = 20; // design pixels

} // namespace

TEpisReport::TEpisReport(const TReportEnvironment& environment)
    : THeadedForm(environment)
{
    TitleBand = AddTitleBand(*this, QStringLiteral("Эпизоды нарушений ритма")).Band;
    ScaleLabel = &AddBandLabel(*TitleBand, 0, 6, 0, Qt::AlignRight);
    TitleBand->BeforePrint = [this](gui::ReportBand&, bool&) { TitleBandBeforePrint(); };

    DataBand = &AddBand(BandKind::Strings, QStringLiteral("DataBand"));
    for (Side& side : m_sides) {
        side.Image = &DataBand->Add<gui::ReportImage>();
        side.Image->SetBounds(kReportInset, 0, 0, 0);
    }
    m_sides[0].Kind = &AddBandLabel(*DataBand, 11, 0, 0);
    m_sides[1].Kind = &AddBandLabel(*DataBand, 0, 0, 0);
    for (Side& side : m_sides)
        side.Hrate = &AddBandLabel(*DataBand, 0, 0, 0, Qt::AlignRight);
    // Both captions get one height here because PreparePass derives the strip height and the
    // caption top from it.
    for (const Side& side : m_sides)
        side.Kind->Height = side.Hrate->Height = FromDesign(kCaptionHeight);
    DataBand->BeforePrint = [this](gui::ReportBand&, bool&) { DataBandBeforePrint(); };
}

void TEpisReport::PreparePass()
{
    THeadedForm::PreparePass();
    FreeHeight = PageLength - TitleBand->Height - PageFooter->Height - PageHeader->Height - TopMargin - BottomMargin;
    // A quarter of the free height makes four rows fill a page. This has to agree with RowsPerPage
    // in the model, which pads the last page to a multiple of four.
    DataBand->Height = FreeHeight * 0.25;
    const double width = BandWidth();
    const double captionTop = DataBand->Height - m_sides[0].Kind->Height - kReportInset;
    for (const Side& side : m_sides) {
        side.Image->Height = DataBand->Height - side.Kind->Height - kStripGap;
        side.Image->Width = width * 0.5 - kStripGap;
        side.Kind->Top = side.Hrate->Top = captionTop;
    }
    const Side& right = m_sides[1];
    right.Image->Left = width - right.Image->Width - kReportInset;
    right.Kind->Left = right.Image->Left;

    const TResearch* study = Environment().Study;
    // Without a study the model is emptied, so nothing from an earlier pass stays in it, and no
    // lines are queued.
    if (study == nullptr) {
        m_model = TEpisReportModel {};
        return;
    }
    m_model.Build(*study);
    // Kept in a member because the picture in DataBandBeforePrint takes a pointer to it.
    m_time = study->TimeBase();
    for (int row = 0; row < m_model.RowCount(); ++row)
        DataBand->Lines.push_back(gui::StringsLine { QString::number(row), row });
}

void TEpisReport::TitleBandBeforePrint()
{
    const TAppSettings& settings = Settings();
    ScaleLabel->Text = TEcgPrint::ScaleText(AmplitudeCodeToMm(settings.VioAmpl), SpeedCodeToTenthMm(settings.VioSpeed));
    AlignRightInset(*ScaleLabel);
}

void TEpisReport::DataBandBeforePrint()
{
    const TResearch* study = Environment().Study;
    if (study == nullptr)
        return;
    const TAppSettings& settings = Settings();
    const render::TStripStudy view = render::StripStudyOf(const_cast<TResearch&>(*study));
    TEcgPrint picture;
    picture.Colored = ColorPrint;
    picture.ScreenMode = Environment().Run->CountingPass;
    picture.Resolution = Dpi();
    picture.Study.TimeBase = &m_time;
    picture.Study.LeadCount = study->EcgLeadCount();
    picture.Strip = &view;
    picture.Compact = true;
    picture.Disclosure = false;
    picture.ActiveLead = 0;
    picture.Amplitude = AmplitudeCodeToMm(settings.VioAmpl);
    picture.Speed = SpeedCodeToTenthMm(settings.VioSpeed);
    const TEpisodeLeads leads = EpisodeLeads(*study, settings.AllLeads);
    picture.Shown = { leads.Lead1, leads.Lead2, leads.Lead3, leads.Pacer };

    const int row = DataBand->CurrentLine();
    const double middle = BandWidth() * 0.5;
    for (int s = 0; s < 2; ++s) {
        const Side& side = m_sides[static_cast<std::size_t>(s)];
        const TEpisodeStrip strip = m_model.Strip(*study, row, s);
        // Set for shown and empty places alike: the same components serve every row, so a place
        // switched off on one row must be switched on again on the next.
        for (gui::ReportComponent* c : { static_cast<gui::ReportComponent*>(side.Image),
                 static_cast<gui::ReportComponent*>(side.Kind), static_cast<gui::ReportComponent*>(side.Hrate) })
            c->Enabled = strip.Shown;
        if (!strip.Shown)
            continue;
        side.Kind->Text = gui::Qs(strip.Name);
        side.Hrate->Text = gui::Qs(strip.Hrate);
        // Measured after the text is set, since the left edge is the wanted right end less this
        // width: with the middle at 950 and a width of 200, the left rate starts at 735.4.
        const double hrateWidth = side.Hrate->PrintedWidth(Measure());
        // The left rate ends 14.55 units left of the middle, the right one 29.1 units from the edge.
        side.Hrate->Left = s == 0 ? middle - 14.55 - hrateWidth : BandWidth() - kReportInset - hrateWidth;
        // Component sizes are in tenths of a millimetre and the picture takes millimetres: a width
        // of 900 becomes 90.
        picture.WidthMm = side.Image->Width * 0.1;
        picture.HeightMm = side.Image->Height * 0.1;
        picture.CenterSample = strip.Position;
        side.Image->Picture = picture.Render();
        side.Image->PictureSize = QSize(picture.WidthPx, picture.HeightPx);
    }
}
