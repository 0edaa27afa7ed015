/*
 * Prints one ECG fragment on a single A4 page. The caller fills the public fields first;
 * PreparePass sets the paper and the job title, and WorkSpaceBeforePrint does the rest when the
 * only content band is about to print: it places the comment, divides the remaining height between
 * the two views and draws them.
 */
#include "reports/forms/ecg/frgmreport.h"

#include <algorithm>
#include <cmath>

#include "gui/report/reportcomponents.h"
#include "render/strip/stripstudy.h"
#include "reports/forms/ecg/ecgfrgmlayout.h"
#include "reports/pictures/ecgprint.h"
#include "reports/mechanics/itemforms.h"
#include "study/patient/patient.h"
#include "study/research/research.h"

TFrgmReport::TFrgmReport(const TReportEnvironment& environment)
    : TRootReport(environment)
{
    WorkSpace = &AddBand(gui::BandKind::Title, QStringLiteral("WorkSpace"));
    WorkSpace->Frame = { gui::SideLeft | gui::SideRight, 2, 0 };
    Parts = AddFragmentParts(*WorkSpace, true);
    WorkSpace->BeforePrint = [this](gui::ReportBand&, bool&) { WorkSpaceBeforePrint(); };
    PagesLabel->OnPrint = [this](gui::ReportLabel&, QString& text) { PagesLabelPrint(text); };
}

int TFrgmReport::ChannelCount() const
{
    return static_cast<int>(std::count(Shown.begin(), Shown.end(), true));
}

void TFrgmReport::PreparePass()
{
    PaperSize = QPageSize(QPageSize::A4);
    if (const TResearch* study = Environment().Study)
        JobTitle = QString::fromStdString(study->Patient->GetShortName());
}

void TFrgmReport::PagesLabelPrint(QString& text)
{
    text = QStringLiteral("Фрагмент ЭКГ");
}

// The height is rounded down, 2500.7 to 2500, so the band cannot exceed what is left of the page.
// The layout is done even without a study; only the drawing is skipped.
void TFrgmReport::WorkSpaceBeforePrint()
{
    // The whole body of the page: what is left under the header.
    WorkSpace->Height = std::floor(RestOfPage());
    const double band = WorkSpace->Height;
    const double width = BandWidth() - 2 * kReportInset;
    Parts.Disc->Width = Parts.Strip->Width = Parts.Note->Width = width;

    double note = 0;
    Parts.Note->Enabled = !Comment.isEmpty();
    if (Parts.Note->Enabled) {
        Parts.Note->Lines = Comment.split(QLatin1Char('\n'));
        Parts.Note->Height = NoteHeight(*this, *Parts.Note, Comment);
        // Measured up from the band's bottom: with a band of 2500, a note of 120 and an inset of
        // 20 the top is 2360. The variable note then holds the height to keep free, and stays 0
        // without a comment.
        Parts.Note->Top = band - kReportInset - Parts.Note->Height;
        note = Parts.Note->Height + kReportNoteGap;
    }
    // The last two arguments say which views are wanted: a strip needs at least one channel, an
    // expanded view a lead of 0 or more. What is printed follows the returned flags, not these
    // wishes.
    const TFrgmPlacement place
        = PlaceFrgmPictures(band, note, ChannelCount(), StdAmplitude, ChannelCount() > 0, DiscLead >= 0);
    Parts.Strip->Enabled = place.Strip;
    Parts.Disc->Enabled = place.Disclosure;
    Parts.Strip->SetBounds(kReportInset, place.StripTop, width, place.StripHeight);
    Parts.Disc->SetBounds(kReportInset, place.DiscTop, width, place.DiscHeight);

    const TResearch* study = Environment().Study;
    if (study == nullptr)
        return;
    // The flag is true only when the expanded view stands on the page alone.
    const QString rate = FragmentRateText(FragmentRate(*study, Position), place.Disclosure && !place.Strip);
    const TTimeBase time = study->TimeBase();
    const render::TStripStudy view = render::StripStudyOf(const_cast<TResearch&>(*study));
    TEcgPrint picture;
    SetUpFragmentPicture(picture, *this, *study, time, view);
    picture.CenterSample = Position;
    picture.Shown = Shown;
    picture.ActiveLead = DiscLead;
    RenderFragmentPictures(picture, place.Strip ? Parts.Strip : nullptr, { StdAmplitude, StdSpeed },
        place.Disclosure ? Parts.Disc : nullptr, { DiscAmplitude, DiscSpeed }, rate);
}
