/*
 * Unpacks stored ECG fragments, places their pictures on a page and renders them. In the packed
 * scale words the low half belongs to the standard strip and the high half to the expanded view. A
 * picture is set up once by SetUpFragmentPicture and then reused by RenderFragmentPictures for the
 * strip and the expanded view in turn, so what the first leaves in it carries over to the second
 * unless it is set again.
 */
#include "reports/forms/ecg/ecgfrgmlayout.h"

#include <algorithm>

#include "foundation/appsettings.h"
#include "foundation/textutils.h"
#include "gui/report/reportcomponents.h"
#include "reports/pictures/ecgprint.h"
#include "reports/engine/rootreport.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"

namespace {

// Shifting the unsigned value keeps the sign out of the high half: a word of -1 gives 65535 after
// >> 16, not -1.
std::uint32_t fragmentWord(std::int32_t word)
{
    return static_cast<std::uint32_t>(word);
}

} // namespace

int FragmentStripHeightMm(int rows, int amplitude)
{
    // Two rows at 20 mm/mV take 2 * 60 + 20 = 140 mm.
    return rows * RoundToMultiple(3 * amplitude, 10) + 20;
}

int FragmentStdAmplitude(const TEcgFragment& f)
{
    return static_cast<int>(fragmentWord(f.Amplitudes) & 0xFFFF);
}

int FragmentDiscAmplitude(const TEcgFragment& f)
{
    return static_cast<int>(fragmentWord(f.Amplitudes) >> 16);
}

int FragmentStdSpeed(const TEcgFragment& f)
{
    return static_cast<int>(fragmentWord(f.Speeds) & 0xFFFF);
}

int FragmentDiscSpeed(const TEcgFragment& f)
{
    return static_cast<int>(fragmentWord(f.Speeds) >> 16);
}

int FragmentDiscLead(const TEcgFragment& f)
{
    return static_cast<int>(fragmentWord(f.Flags) & 0xFFFF);
}

bool FragmentChannel(const TEcgFragment& f, int channel)
{
    // Channels 0 to 3 sit in bits 16 to 19, above the expanded view's lead. The range is tested
    // before the shift, so another channel number reads as not shown.
    return channel >= 0 && channel < 4 && (fragmentWord(f.Flags) >> (16 + channel) & 1u) != 0;
}

int FragmentChannelCount(const TEcgFragment& f)
{
    int n = 0;
    for (int k = 0; k < 4; ++k)
        n += FragmentChannel(f, k) ? 1 : 0;
    return n;
}

bool FragmentHasStrip(const TEcgFragment& f)
{
    return f.Format == 0 || f.Format == 2;
}

bool FragmentHasDisclosure(const TEcgFragment& f)
{
    return f.Format == 0 || f.Format == 1;
}

std::vector<int> EcgPrintOrder(const std::vector<TEcgFragment>& items)
{
    // Formats 2, 0, 2, 1 in the list give the order 1, 3, 0, 2.
    std::vector<int> order(items.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    // The list is sorted by position already: a stable partition keeps that order in each group.
    std::stable_partition(order.begin(), order.end(),
        [&items](int i) { return FragmentHasDisclosure(items[static_cast<std::size_t>(i)]); });
    return order;
}

QString FragmentRateText(int rate, bool expandedOnly)
{
    if (rate <= 0)
        return {};
    return (expandedOnly ? QStringLiteral("Средняя ЧСС: %1 уд/мин") : QStringLiteral("ЧСС: %1 уд/мин")).arg(rate);
}

int FragmentRate(const TResearch& study, std::int32_t position)
{
    // Results is dereferenced unchecked, so the study must have them before a rate is asked for.
    const TRecognize& results = *study.Results;
    return SliceHeartRate(results.Complexes, position, results.HeartRateSettings());
}

TFrgmPlacement PlaceFrgmPictures(double band, double note, int rows, int amplitude, bool strip, bool disclosure)
{
    TFrgmPlacement p;
    p.Strip = strip;
    p.Disclosure = disclosure;
    // The height left for pictures between the top inset and the inset above the note.
    const double whole = band - note - 2 * kReportInset;
    p.DiscTop = p.StripTop = kReportInset;
    if (strip && disclosure) {
        // The strip's height goes from mm to 0.1 mm and is capped at the room there is. The strip
        // then sits at the bottom and the expanded view gets the rest. With an inset of 20, a band
        // of 2500, a note of 100 and three rows at 10 mm/mV, the strip is 1100 high from 1280, and
        // the expanded view 1240 high from 20.
        p.StripHeight = std::min<double>(FragmentStripHeightMm(rows, amplitude) * 10.0, whole);
        p.StripTop = band - p.StripHeight - note - kReportInset;
        p.DiscHeight = p.StripTop - 2 * kReportInset;
        // A strip that fills the room leaves DiscHeight negative, and this test drops the expanded
        // view then too. The strip keeps its place, and DiscHeight keeps its value, so callers
        // must look at Disclosure before using it.
        p.Disclosure = p.DiscHeight >= kLeastDisclosure;
    } else if (disclosure) {
        p.DiscHeight = whole;
    } else if (strip) {
        p.StripHeight = whole;
    }
    return p;
}

TFragmentParts AddFragmentParts(gui::ReportBand& band, bool framed)
{
    TFragmentParts parts;
    // Only the left edge and frame are set here. The caller still has to give the images their
    // tops and sizes before they are rendered.
    for (gui::ReportImage** image : { &parts.Disc, &parts.Strip }) {
        *image = &band.Add<gui::ReportImage>();
        (*image)->Frame = framed;
        (*image)->Left = kReportInset;
    }
    parts.Note = &band.Add<gui::ReportMemo>();
    parts.Note->Left = kReportInset;
    parts.Note->Font.Points = 12;
    parts.Note->WordWrap = true;
    return parts;
}

void SetUpFragmentPicture(TEcgPrint& picture, const TRootReport& form, const TResearch& study, const TTimeBase& time,
    const render::TStripStudy& view)
{
    picture.Colored = form.ColorPrint;
    picture.ScreenMode = form.Environment().Run->CountingPass;
    picture.Resolution = form.Dpi();
    picture.Study.TimeBase = &time;
    picture.Study.LeadCount = study.EcgLeadCount();
    picture.Strip = &view;
    picture.RRAsHrate = form.Settings().RRAsHrate;
}

void RenderFragmentPicture(TEcgPrint& picture, gui::ReportImage& image)
{
    // The image must have its final size by now, as it decides the picture's: a width of 1900
    // units renders 190 mm wide.
    picture.WidthMm = image.Width * 0.1;
    picture.HeightMm = image.Height * 0.1;
    image.Picture = picture.Render();
    image.PictureSize = QSize(picture.WidthPx, picture.HeightPx);
}

void RenderFragmentPictures(TEcgPrint& picture, gui::ReportImage* strip, TFragmentScale stripScale,
    gui::ReportImage* disclosure, TFragmentScale discScale, const QString& rate)
{
    if (strip != nullptr) {
        picture.Disclosure = false;
        picture.Amplitude = stripScale.Amplitude;
        picture.Speed = stripScale.Speed;
        picture.Caption = rate;
        RenderFragmentPicture(picture, *strip);
    }
    if (disclosure != nullptr) {
        picture.Disclosure = true;
        picture.Amplitude = discScale.Amplitude;
        picture.Speed = discScale.Speed;
        // The strip, drawn first from the same picture, may have left the rate here; clearing it
        // keeps the rate from printing twice.
        picture.Caption.clear();
        if (strip == nullptr) {
            picture.Caption = rate;
            // The -1 pair stays in `picture` after the call, so a caller that reuses it for
            // another fragment has to set the stretch again.
            picture.StripFirst = picture.StripLast = -1;
        }
        RenderFragmentPicture(picture, *disclosure);
    }
}
