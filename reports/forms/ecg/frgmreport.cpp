#include "reports/forms/ecg/frgmreport.h"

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
    const TFragmentParts parts = AddFragmentParts(*WorkSpace, true);
    DiscImage = parts.Disc;
    EcgImage = parts.Strip;
    NoteMemo = parts.Note;
    WorkSpace->BeforePrint = [this](gui::ReportBand&, bool&) { WorkSpaceBeforePrint(); };
    PagesLabel->OnPrint = [this](gui::ReportLabel&, QString& text) { PagesLabelPrint(text); };
}

int TFrgmReport::ChannelCount() const
{
    return (ShowLead1 ? 1 : 0) + (ShowLead2 ? 1 : 0) + (ShowLead3 ? 1 : 0) + (ShowPacer ? 1 : 0);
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

void TFrgmReport::WorkSpaceBeforePrint()
{
    // The whole body of the page: what is left under the header.
    WorkSpace->Height = std::floor(RestOfPage());
    const double band = WorkSpace->Height;
    const double width = BandWidth() - 2 * kReportInset;
    DiscImage->Width = EcgImage->Width = NoteMemo->Width = width;

    double note = 0;
    NoteMemo->Enabled = !Comment.isEmpty();
    if (NoteMemo->Enabled) {
        NoteMemo->Lines = Comment.split(QLatin1Char('\n'));
        NoteMemo->Height = NoteHeight(*this, *NoteMemo, Comment);
        NoteMemo->Top = band - kReportInset - NoteMemo->Height;
        note = NoteMemo->Height + kReportNoteGap;
    }
    const TFrgmPlacement place
        = PlaceFrgmPictures(band, note, ChannelCount(), StdAmplitude, ChannelCount() > 0, DiscLead >= 0);
    EcgImage->Enabled = place.Strip;
    DiscImage->Enabled = place.Disclosure;
    EcgImage->SetBounds(kReportInset, place.StripTop, width, place.StripHeight);
    DiscImage->SetBounds(kReportInset, place.DiscTop, width, place.DiscHeight);

    const TResearch* study = Environment().Study;
    if (study == nullptr)
        return;
    const QString rate = FragmentRateText(FragmentRate(*study, Position), place.Disclosure && !place.Strip);
    const TTimeBase time = study->TimeBase();
    const render::TStripStudy view = render::StripStudyOf(const_cast<TResearch&>(*study));
    TEcgPrint picture;
    SetUpFragmentPicture(picture, *this, *study, time, view);
    picture.CenterSample = Position;
    picture.ShowLead1 = ShowLead1;
    picture.ShowLead2 = ShowLead2;
    picture.ShowLead3 = ShowLead3;
    picture.ShowPacer = ShowPacer;
    picture.ActiveLead = DiscLead;
    RenderFragmentPictures(picture, place.Strip ? EcgImage : nullptr, { StdAmplitude, StdSpeed },
        place.Disclosure ? DiscImage : nullptr, { DiscAmplitude, DiscSpeed }, rate);
}
