/*
 * Prints rhythmogram fragments as a column of bar pictures, one strip to a line of the data band.
 * PreparePass has the model cut the study's fragments into strips and queues a line for each one.
 * For the current line the band's BeforePrint handler then fills the note, settles the band height
 * with the page fit and renders the picture. The queued lines point into the model's strip vector,
 * so they hold only while that vector stays untouched; both are emptied once printing ends.
 */
#include "reports/forms/hrv/rhythmreport.h"

#include <cmath>

#include "core/format.h"
#include "gui/report/reportcomponents.h"
#include "reports/pictures/atomprint.h"
#include "reports/mechanics/pagebands.h"
#include "study/recognize/recognize.h"
#include "study/reportitems/reportitems.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"

using gui::BandKind;
using gui::FromDesign;

namespace {

constexpr double kRhythmPictureHeight = 450; // 45 mm

QString rhythmTimeText(const TTimeBase& time, std::int32_t sample)
{
    return QString::fromStdString(core::FormatDateTime(core::kLongTimeFormat, SampleToDateTime(time, sample)));
}

} // namespace

TRhythmReport::TRhythmReport(const TReportEnvironment& environment)
    : THeadedForm(environment)
{
    TitleBand = AddTitleBand(*this, QStringLiteral("Фрагменты ритмограммы")).Band;

    DataBand = &AddBand(BandKind::Strings, QStringLiteral("DataBand"));
    AtomImage = &DataBand->Add<gui::ReportImage>();
    // Only the left edge and the height are final here; the widths stay 0 until PreparePass knows
    // the band's width.
    AtomImage->SetBounds(kReportInset, 0, 0, kRhythmPictureHeight);
    NoteMemo = &DataBand->Add<gui::ReportMemo>();
    NoteMemo->SetBounds(kReportInset, 0, 0, 0);
    NoteMemo->WordWrap = true;
    DataBand->BeforePrint = [this](gui::ReportBand&, bool&) { DataBandBeforePrint(); };

    AfterPrint = [this](gui::ReportForm&) { QuickRepAfterPrint(); };
}

void TRhythmReport::PreparePass()
{
    THeadedForm::PreparePass();
    m_fit.Start(UsableHeight(*this, TitleBand));
    // Has to come before the strips are built, since the number of bars in a strip is derived from
    // this width.
    AtomImage->Width = NoteMemo->Width = BandWidth() - 2 * kReportInset;
    m_model.Clear();
    const TResearch* study = Environment().Study;
    if (study == nullptr)
        return;
    m_time = study->TimeBase();
    // Strips are cut at the run's resolution in every pass, so that counting and printing make
    // the same strips and so the same pages.
    TAtomPrint probe;
    probe.Resolution = Dpi();
    probe.ScreenMode = Environment().Run->CountingPass;
    // Widths are in tenths of a millimetre and Capacity takes millimetres, so a width of 1800 is
    // passed as 180.
    const int capacity = probe.Capacity(AtomImage->Width * 0.1);
    m_model.Build(study->Report->Rhythm.Items(), study->Results->Complexes.Count(), capacity);
    for (const RhythmStrip& strip : m_model.Strips())
        DataBand->Lines.push_back(gui::StringsLine { QStringLiteral("R"), &strip });
}

void TRhythmReport::QuickRepAfterPrint()
{
    m_model.Clear();
    DataBand->Lines.clear();
}

// Item indexes the study's list directly, so a study must be present and the strip must have been
// built from the list as it now stands.
const TRhythmSite& TRhythmReport::siteOf(const RhythmStrip& strip) const
{
    return Environment().Study->Report->Rhythm.Items()[static_cast<std::size_t>(strip.Item)];
}

// Rounds the measured text height plus the gap up to a whole unit; DataBandBeforePrint takes the
// gap off again to size the memo. With a text of 37.2 and a gap of 5 the result would be 43 and
// the memo 38 high.
double TRhythmReport::noteSpace(const RhythmStrip& strip)
{
    if (!strip.LastStrip)
        return 0;
    const std::string& note = siteOf(strip).Note;
    if (note.empty())
        return 0;
    const double height = NoteHeight(*this, *NoteMemo, QString::fromStdString(note));
    return std::ceil(height + kReportNoteGap);
}

void TRhythmReport::BarInfo(int index, TAtomBar& bar) const
{
    RhythmBarInfo(Environment().Study->Results->Complexes, index, ColorPrint, ColorTable(), bar);
}

void TRhythmReport::DataBandBeforePrint()
{
    const TResearch* study = Environment().Study;
    const int line = DataBand->CurrentLine();
    if (study == nullptr || line < 0 || static_cast<std::size_t>(line) >= m_model.Strips().size())
        return;
    const std::vector<RhythmStrip>& strips = m_model.Strips();
    const RhythmStrip& strip = strips[static_cast<std::size_t>(line)];

    const double note = noteSpace(strip);
    NoteMemo->Enabled = note > 0;
    NoteMemo->Lines = note > 0 ? QString::fromStdString(siteOf(strip).Note).split(QLatin1Char('\n')) : QStringList();
    NoteMemo->Height = note > 0 ? note - kReportNoteGap : 0;
    DataBand->Height = AtomImage->Height + note + kReportInset;
    // Worked out before the fit adds its share to the band, so the note stays close under the
    // picture. The note's own height cancels out, leaving the picture height plus kReportInset
    // less kReportNoteGap.
    NoteMemo->Top = DataBand->Height - note - kReportNoteGap;
    // The following strip's height must be summed the same way as this band's own, or the fit
    // would reckon with a height that strip won't have. It stays empty on the last strip.
    std::optional<double> next;
    if (static_cast<std::size_t>(line) + 1 < strips.size())
        next = AtomImage->Height + kReportInset + noteSpace(strips[static_cast<std::size_t>(line) + 1]);
    DataBand->Height += m_fit.Place(DataBand->Height, next);

    TAtomPrint picture;
    picture.Resolution = Dpi();
    picture.ScreenMode = Environment().Run->CountingPass;
    picture.Colored = ColorPrint;
    picture.Study.TimeBase = &m_time;
    picture.Study.AdcBits = study->Signal->AdcBits;
    picture.Study.LeadCount = study->EcgLeadCount();
    picture.WidthMm = AtomImage->Width * 0.1;
    picture.HeightMm = AtomImage->Height * 0.1;
    picture.FirstIndex = strip.First;
    picture.LastIndex = strip.Last;
    picture.MaxValue = ScaleTop;
    picture.OnBar = [this](int index, TAtomBar& bar) { BarInfo(index, bar); };
    // The heading gives the span of the whole fragment, not of this strip, so it reads the same on
    // each strip of a fragment.
    picture.SetText(0,
        rhythmTimeText(m_time, study->Results->Complexes[strip.FragmentFirst]->Position) + QStringLiteral(" - ")
            + rhythmTimeText(m_time, study->Results->Complexes[strip.SpanLast]->Position));
    if (strip.Number > 0)
        picture.SetText(1, QStringLiteral("Продолжение"));
    AtomImage->Picture = picture.Render();
    AtomImage->PictureSize = QSize(picture.WidthPx, picture.HeightPx);
}
