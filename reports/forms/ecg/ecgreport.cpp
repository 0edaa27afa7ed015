#include "reports/forms/ecg/ecgreport.h"

#include <algorithm>
#include <cmath>

#include "gui/report/reportcomponents.h"
#include "render/strip/stripstudy.h"
#include "reports/forms/ecg/ecgfrgmlayout.h"
#include "reports/pictures/ecgprint.h"
#include "reports/mechanics/pagebands.h"
#include "study/reportitems/reportitems.h"
#include "study/research/research.h"

using gui::FromDesign;

namespace {

QString fragmentNote(const std::string& note)
{
    return QString::fromUtf8(note.data(), static_cast<qsizetype>(note.size()));
}

} // namespace

TEcgReport::TEcgReport(const TReportEnvironment& environment)
    : THeadedForm(environment)
{
    TitleBand = &AddBand(gui::BandKind::Title, QStringLiteral("TitleBand"));
    TitleBand->Height = FromDesign(33);
    TitleBand->Frame = { gui::SidesAll, 2, 0 };
    WhatLabel = &AddBandLabel(*TitleBand, 11, 6, 0);
    WhatLabel->Text = QStringLiteral("Фрагменты ЭКГ");
    WhatLabel->Font.Points = 12;
    WhatLabel->Font.Bold = true;

    DataBand = &AddBand(gui::BandKind::Strings, QStringLiteral("DataBand"));
    DataBand->Frame = { gui::SidesAll, 2, 0 };
    const TFragmentParts parts = AddFragmentParts(*DataBand, false);
    DiscImage = parts.Disc;
    EcgImage = parts.Strip;
    NoteMemo = parts.Note;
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
    for (std::size_t n = 0; n < m_order.size(); ++n)
        DataBand->Lines.push_back(gui::StringsLine { QStringLiteral("E"), m_order[n] });
}

double TEcgReport::NoteSpace(const QString& note) const
{
    if (note.isEmpty())
        return 0;
    return std::trunc(NoteHeight(*this, *NoteMemo, note) + kReportNoteGap);
}

double TEcgReport::PackedNeed(int item) const
{
    const TEcgFragment& f = Items()->Items()[static_cast<std::size_t>(item)];
    const int rows = std::min(FragmentChannelCount(f), 3);
    return FragmentStripHeightMm(rows, FragmentStdAmplitude(f)) * 10.0 + kReportInset + NoteSpace(fragmentNote(f.Note));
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
    EcgImage->Width = NoteMemo->Width = width;
    DiscImage->Width = width;

    const QString note = fragmentNote(f.Note);
    NoteMemo->Enabled = !note.isEmpty();
    const double s = NoteSpace(note);
    if (NoteMemo->Enabled) {
        NoteMemo->Lines = note.split(QLatin1Char('\n'));
        NoteMemo->Height = NoteHeight(*this, *NoteMemo, note);
    }
    EcgImage->Enabled = FragmentHasStrip(f);
    DiscImage->Enabled = FragmentHasDisclosure(f);
    const int rows = std::min(FragmentChannelCount(f), 3);
    const double strip = FragmentStripHeightMm(rows, FragmentStdAmplitude(f)) * 10.0;

    if (f.Format == 0 || f.Format == 1) {
        // A page of its own.
        DataBand->Height = FreeHeight;
        NoteMemo->Top = FreeHeight - s - kReportNoteGap;
        if (f.Format == 0) {
            EcgImage->Height = std::min(strip, FreeHeight - s - kReportInset);
            EcgImage->Top = FreeHeight - EcgImage->Height - s - kReportInset;
            DiscImage->Top = 0;
            DiscImage->Height = EcgImage->Top - kReportInset;
            DiscImage->Enabled = DiscImage->Height >= kLeastDisclosure;
        } else {
            DiscImage->Top = 0;
            DiscImage->Height = FreeHeight - s - kReportInset;
        }
    } else {
        EcgImage->Top = 0;
        EcgImage->Height = std::min(strip, FreeHeight - s - kReportInset);
        DataBand->Height = EcgImage->Height + s + kReportInset;
        NoteMemo->Top = DataBand->Height - s - kReportNoteGap;
        std::optional<double> next;
        if (line + 1 < static_cast<int>(m_order.size()))
            next = PackedNeed(m_order[static_cast<std::size_t>(line) + 1]);
        const double frame = gui::FromDevice(DataBand->Frame.Width, Dpi());
        DataBand->Height += m_fit.Place(frame + DataBand->Height, next);
        // The last band reached the page end: nothing is used on a page of this form any more.
        UsedHeight = next ? m_fit.Used() : 0;
    }

    const TResearch* study = Environment().Study;
    if (study == nullptr)
        return;
    const bool expandedOnly = DiscImage->Enabled && !EcgImage->Enabled;
    const QString rate = FragmentRateText(FragmentRate(*study, f.Position), expandedOnly);
    const TTimeBase time = study->TimeBase();
    const render::TStripStudy view = render::StripStudyOf(const_cast<TResearch&>(*study));
    TEcgPrint picture;
    SetUpFragmentPicture(picture, *this, *study, time, view);
    picture.CenterSample = f.Position;
    picture.ShowLead1 = FragmentChannel(f, 0);
    picture.ShowLead2 = FragmentChannel(f, 1);
    picture.ShowLead3 = FragmentChannel(f, 2);
    picture.ShowPacer = FragmentChannel(f, 3);
    picture.ActiveLead = FragmentDiscLead(f);
    RenderFragmentPictures(picture, EcgImage->Enabled ? EcgImage : nullptr,
        { FragmentStdAmplitude(f), FragmentStdSpeed(f) }, DiscImage->Enabled ? DiscImage : nullptr,
        { FragmentDiscAmplitude(f), FragmentDiscSpeed(f) }, rate);
}
