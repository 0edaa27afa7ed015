/*
 * Prints a stretch of an ECG over as many pages as it needs, with one line of a string band
 * standing for one page. PreparePass sizes the image first, since the picture's capacity in
 * samples follows from that size, then queues the centre sample of every page as the object of a
 * band line. DataBandBeforePrint takes the centre back from the current line and draws that page.
 * Both passes configure the picture through setUpPagePicture, so a page is drawn with the settings
 * its capacity was measured with.
 */
#include "reports/forms/ecg/multiecgreport.h"

#include <algorithm>
#include <any>
#include <cmath>

#include "core/progress.h"
#include "gui/report/reportcomponents.h"
#include "render/strip/stripstudy.h"
#include "reports/forms/ecg/ecgfrgmlayout.h"
#include "reports/pictures/ecgprint.h"
#include "study/patient/patient.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"

namespace {

// A page's picture at this pass, all but its centre; `time` and `view` must outlive it.
void setUpPagePicture(TEcgPrint& picture, const TMultiEcgReport& form, const TResearch& study, const TTimeBase& time,
    const render::TStripStudy& view)
{
    SetUpFragmentPicture(picture, form, study, time, view);
    // The image's bounds count tenths of a millimetre, hence the factor of 0.1.
    picture.WidthMm = form.EcgImage->Width * 0.1;
    picture.HeightMm = form.EcgImage->Height * 0.1;
    picture.Amplitude = form.Amplitude;
    picture.Speed = form.Speed;
    picture.Shown = form.Shown;
    picture.ActiveLead = form.DiscLead;
    picture.Disclosure = form.DiscLead >= 0;
}

} // namespace

std::vector<std::int32_t> MultiEcgPageCentres(
    std::int64_t first, std::int64_t last, std::int64_t perPage, std::int64_t lastSample)
{
    // One negative end discards both: 500..-1 becomes 0..lastSample, not 500..lastSample.
    if (first < 0 || last < 0) {
        first = 0;
        last = lastSample;
    }
    // A step of 0 would keep the loop below from ever ending.
    const std::int64_t n = std::max<std::int64_t>(perPage, 1);
    const std::int64_t top = std::max<std::int64_t>(lastSample, 0);
    auto centre = [&](std::int64_t start) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(start + n / 2, 0, top));
    };
    std::vector<std::int32_t> centres;
    // With first 0, last 2499, 1000 samples a page and lastSample 2499, the starts are 0, 1000 and
    // 2000. Their centres are 500, 1500 and 2500, the last one clamped to 2499.
    for (std::int64_t start = first; start <= last; start += n)
        centres.push_back(centre(start));
    // Reached when last lies before first, as for an empty signal whose lastSample is -1. One page
    // centred on sample 0 still comes out.
    if (centres.empty())
        centres.push_back(centre(first));
    return centres;
}

TMultiEcgReport::TMultiEcgReport(const TReportEnvironment& environment)
    : TRootReport(environment)
{
    DataBand = &AddBand(gui::BandKind::Strings, QStringLiteral("DataBand"));
    EcgImage = &DataBand->Add<gui::ReportImage>();
    EcgImage->Left = kReportInset;
    DataBand->BeforePrint = [this](gui::ReportBand&, bool& print) { DataBandBeforePrint(print); };
}

void TMultiEcgReport::PreparePass()
{
    PaperSize = QPageSize(QPageSize::A4);
    DataBand->Lines.clear();
    const TResearch* study = Environment().Study;
    if (study == nullptr)
        return;
    JobTitle = QString::fromStdString(study->Patient->GetShortName());
    // The whole body of a page; a whole number of units, so that the band never overflows it.
    DataBand->Height = std::floor(PageLength - TopMargin - BottomMargin - PageHeader->Height - PageFooter->Height);
    EcgImage->SetBounds(kReportInset, kReportInset, BandWidth() - 2 * kReportInset, DataBand->Height - kReportInset);

    const TTimeBase time = study->TimeBase();
    const render::TStripStudy view = render::StripStudyOf(const_cast<TResearch&>(*study));
    TEcgPrint picture;
    setUpPagePicture(picture, *this, *study, time, view);
    // Needs the image's bounds set above. The centre is still unset here, as the capacity is asked
    // for before any page exists.
    m_perPage = picture.Capacity();
    const render::TSignalFrames frames(study->Signal.get());
    const std::vector<std::int32_t> centres = MultiEcgPageCentres(SelStart, SelEnd, m_perPage, frames.Count - 1);
    for (const std::int32_t centre : centres)
        DataBand->Lines.push_back(gui::StringsLine { QStringLiteral("P"), centre });
}

void TMultiEcgReport::DataBandBeforePrint(bool& print)
{
    TReportRunState& run = *Environment().Run;
    const TResearch* study = Environment().Study;
    if (run.Cancelled || study == nullptr || DataBand->CurrentItem() == nullptr) {
        print = false;
        return;
    }
    const int item = DataBand->CurrentLine();
    const int count = static_cast<int>(DataBand->Lines.size());
    if (IProgress* progress = Environment().Progress; progress != nullptr && progress->Visible()) {
        progress->SetStepProgress(item * 100 / count);
        // The answer is kept in the shared run state, so the check at the top drops the remaining
        // pages without asking the window again.
        run.Cancelled = progress->Cancelled();
        if (run.Cancelled) {
            print = false;
            return;
        }
    }
    const TTimeBase time = study->TimeBase();
    const render::TStripStudy view = render::StripStudyOf(const_cast<TResearch&>(*study));
    TEcgPrint picture;
    setUpPagePicture(picture, *this, *study, time, view);
    // The cast must name exactly the type PreparePass stored, std::int32_t. Any other integer type
    // would throw std::bad_any_cast.
    picture.CenterSample = std::any_cast<std::int32_t>(DataBand->CurrentItem()->Object);
    RenderFragmentPicture(picture, *EcgImage);
}
