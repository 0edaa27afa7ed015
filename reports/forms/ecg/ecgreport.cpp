/*
 * Prints the study's list of ECG fragments, one line of DataBand for each. PreparePass fixes the
 * order and the free page height; DataBandBeforePrint then runs for each line, finds its fragment
 * through m_order, sizes the band and draws the pictures. The fill of the current page is carried
 * from line to line in m_fit, so the lines have to be handled in order and each pass has to start
 * with PreparePass.
 */
#include "reports/forms/ecg/ecgreport.h"

#include <algorithm>
#include <cmath>

#include "gui/qtext.h"
#include "gui/report/reportcomponents.h"
#include "render/strip/stripstudy.h"
#include "reports/forms/ecg/ecgfrgmlayout.h"
#include "reports/pictures/ecgprint.h"
#include "reports/mechanics/pagebands.h"
#include "study/reportitems/reportitems.h"
#include "study/research/research.h"

using gui::FromDesign;

TEcgReport::TEcgReport(const TReportEnvironment& environment)
    : THeadedForm(environment)
{
    TitleBand = &AddBand(gui::BandKind::Title, QStringLiteral("TitleBand"));
    TitleBand->Height = FromDesign(33);
    TitleBand->Frame = { gui::SidesAll, 2, 0 };
    gui::ReportLabel& what = AddBandLabel(*TitleBand, 11, 6, 0);
    what.Text = QStringLiteral("Фрагменты ЭКГ");
    what.Font.Points = 12;
    what.Font.Bold = true;

    DataBand = &AddBand(gui::BandKind::Strings, QStringLiteral("DataBand"));
    DataBand->Frame = { gui::SidesAll, 2, 0 };
    Parts = AddFragmentParts(*DataBand, false);
    DataBand->BeforePrint = [this](gui::ReportBand&, bool&) { DataBandBeforePrint(); };
}

const TEcgReportItems* TEcgReport::Items() const
{
    const TResearch* study = Environment().Study;
    return study != nullptr ? &study->Report->Ecg : nullptr;
}

void TEcgReport::PreparePass()
{
    THeadedForm::PreparePass();
    FreeHeight = UsableHeight(*this, TitleBand);
    m_fit.Start(FreeHeight);
    UsedHeight = 0;
    m_order.clear();
    if (const TEcgReportItems* items = Items())
        m_order = EcgPrintOrder(items->Items());
    // One line per entry of m_order, in the same sequence, which lets DataBandBeforePrint use
    // CurrentLine() as an index into m_order.
    for (std::size_t n = 0; n < m_order.size(); ++n)
        DataBand->Lines.push_back(gui::StringsLine { QStringLiteral("E"), m_order[n] });
}

// The note's height and its gap are added before the fraction is cut off: a sum of 47.8 counts as
// 47.
double TEcgReport::NoteSpace(const QString& note) const
{
    if (note.isEmpty())
        return 0;
    return std::trunc(NoteHeight(*this, *Parts.Note, note) + kReportNoteGap);
}

// Follows the height DataBandBeforePrint gives a strip-only band, before any capping to the page.
// Strip heights come in millimetres and bands use tenths, so 30 mm becomes 300. Four shown
// channels still count as three rows. Items() must not be null here; the caller has checked it.
double TEcgReport::PackedNeed(int item) const
{
    const TEcgFragment& f = Items()->Items()[static_cast<std::size_t>(item)];
    const int rows = std::min(FragmentChannelCount(f), 3);
    return FragmentStripHeightMm(rows, FragmentStdAmplitude(f)) * 10.0 + kReportInset + NoteSpace(gui::Qs(f.Note));
}

void TEcgReport::DataBandBeforePrint()
{
    const TEcgReportItems* items = Items();
    const int line = DataBand->CurrentLine();
    if (items == nullptr || line < 0 || line >= static_cast<int>(m_order.size()))
        return;
    const int item = m_order[static_cast<std::size_t>(line)];
    const TEcgFragment& f = items->Items()[static_cast<std::size_t>(item)];

    const double width = BandWidth() - 2 * kReportInset;
    Parts.Strip->Width = Parts.Note->Width = width;
    Parts.Disc->Width = width;

    const QString note = gui::Qs(f.Note);
    Parts.Note->Enabled = !note.isEmpty();
    const double s = NoteSpace(note);
    if (Parts.Note->Enabled) {
        Parts.Note->Lines = note.split(QLatin1Char('\n'));
        Parts.Note->Height = NoteHeight(*this, *Parts.Note, note);
    }
    Parts.Strip->Enabled = FragmentHasStrip(f);
    Parts.Disc->Enabled = FragmentHasDisclosure(f);
    const int rows = std::min(FragmentChannelCount(f), 3);
    const double strip = FragmentStripHeightMm(rows, FragmentStdAmplitude(f)) * 10.0;

    // Format 0 has both views, 1 the expanded view only, and the rest of the values take the
    // strip-only branch. Filling FreeHeight leaves no room for another fragment on the page.
    if (f.Format == 0 || f.Format == 1) {
        // A page of its own.
        DataBand->Height = FreeHeight;
        Parts.Note->Top = FreeHeight - s - kReportNoteGap;
        if (f.Format == 0) {
            // The strip is placed from the bottom and the expanded view gets what remains above.
            // Taking an inset of 20, FreeHeight 2000, s 100 and a strip of 900 give a strip top of
            // 980 and an expanded view 960 high.
            Parts.Strip->Height = std::min(strip, FreeHeight - s - kReportInset);
            Parts.Strip->Top = FreeHeight - Parts.Strip->Height - s - kReportInset;
            Parts.Disc->Top = 0;
            Parts.Disc->Height = Parts.Strip->Top - kReportInset;
            // A tall strip or a long note can use up the page. A capped strip starts at 0, which
            // makes this height negative, and the expanded view is then left out.
            Parts.Disc->Enabled = Parts.Disc->Height >= kLeastDisclosure;
        } else {
            Parts.Disc->Top = 0;
            Parts.Disc->Height = FreeHeight - s - kReportInset;
        }
    } else {
        Parts.Strip->Top = 0;
        Parts.Strip->Height = std::min(strip, FreeHeight - s - kReportInset);
        DataBand->Height = Parts.Strip->Height + s + kReportInset;
        Parts.Note->Top = DataBand->Height - s - kReportNoteGap;
        // Stays empty on the last line, which tells m_fit that nothing follows.
        std::optional<double> next;
        if (line + 1 < static_cast<int>(m_order.size()))
            next = PackedNeed(m_order[static_cast<std::size_t>(line) + 1]);
        const double frame = gui::FromDevice(DataBand->Frame.Width, Dpi());
        // The height Place returns is added after the strip and note have their positions, so the
        // extra space falls below them.
        DataBand->Height += m_fit.Place(frame + DataBand->Height, next);
        // The last band reached the page end: nothing is used on a page of this form any more.
        UsedHeight = next ? m_fit.Used() : 0;
    }

    const TResearch* study = Environment().Study;
    if (study == nullptr)
        return;
    // Uses the state after layout, so an expanded view dropped for lack of room no longer counts.
    const bool expandedOnly = Parts.Disc->Enabled && !Parts.Strip->Enabled;
    const QString rate = FragmentRateText(FragmentRate(*study, f.Position), expandedOnly);
    const TTimeBase time = study->TimeBase();
    const render::TStripStudy view = render::StripStudyOf(const_cast<TResearch&>(*study));
    TEcgPrint picture;
    SetUpFragmentPicture(picture, *this, *study, time, view);
    picture.CenterSample = f.Position;
    for (std::size_t channel = 0; channel < picture.Shown.size(); ++channel)
        picture.Shown[channel] = FragmentChannel(f, static_cast<int>(channel));
    picture.ActiveLead = FragmentDiscLead(f);
    // A null label stands for a view that is not to be drawn.
    RenderFragmentPictures(picture, Parts.Strip->Enabled ? Parts.Strip : nullptr,
        { FragmentStdAmplitude(f), FragmentStdSpeed(f) }, Parts.Disc->Enabled ? Parts.Disc : nullptr,
        { FragmentDiscAmplitude(f), FragmentDiscSpeed(f) }, rate);
}
