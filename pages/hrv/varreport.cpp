/*
 * Builds, lists, edits and deletes the report items of the HRV page's current sub-page, working
 * directly on the study's Rhythm, VrsRRs and Spectr lists. Entries is a filtered view of one of
 * those lists: an entry carries the index of its item there, and that index holds only until the
 * list next changes. Each successful operation therefore ends in RefillReportList. The refill also
 * drops the selection, so adding and editing select their item again by its list index. The
 * sub-page is read from the periods object at every call, so after a switch of sub-page the
 * entries must be refilled before Selected is used.
 */
#include "pages/hrv/varreport.h"

#include <algorithm>
#include <cmath>

#include "core/format.h"
#include "study/hrv/analysisspan.h"
#include "study/hrv/hrvperiods.h"
#include "study/recognize/recognize.h"
#include "study/recordingjournal/journal.h"
#include "study/reportitems/reportitems.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"

namespace {

// Note dialog kinds of the items.
constexpr int NoteDistribution = 3;
constexpr int NoteSpectrum = 4;
constexpr int NoteRhythmogram = 5;
constexpr int NoteDifferential = 6;

// Flags added to TVrsDiagram::Kind above its low four bits. Those bits hold the period: 0 to 3 as
// in TVarPeriod, 4 for a journal interval. A differential distribution of the night with NN only
// is 1 + 16 + 32 = 49, and 49 & 15 gives the night back.
constexpr std::int32_t DifferentialBit = 16;
constexpr std::int32_t OnlyNNBit = 32;
constexpr std::int32_t ExtraIntervalPeriod = 4;

constexpr std::int32_t SpectrumFlags = 3;
constexpr std::int32_t SpectrumView3D = 16;
// The slider's value is stored from bit 16 upward. A slider at 2 with the 3-D view on gives 3 + 16
// + 2 * 65536 = 131091, so two spectra that differ only in this detail are different items.
constexpr std::int32_t SpectrumDetailUnit = 65536;

std::string JoinTimes(TDateTime begin, TDateTime end)
{
    return core::TimeToStr(begin) + " - " + core::TimeToStr(end);
}

// Masks the flags off first, so the same title serves plain, differential and NN-only diagrams.
// Periods above 3 are taken for a journal interval.
std::string DiagramTitle(std::int32_t kind)
{
    const int period = kind & 15;
    if (period <= 2)
        return DailyPeriodName(period);
    return period == 3 ? "Ритмограмма" : "Интервал";
}

// Answers the index of the first match or -1, which AddToReport reads as no duplicate in the list.
template <class Item>
int FindEqual(const std::vector<Item>& items, const auto& equal)
{
    const auto at = std::find_if(items.begin(), items.end(), equal);
    return at == items.end() ? -1 : static_cast<int>(at - items.begin());
}

} // namespace

TVarReport::TVarReport(TResearch& study, const TVarPeriods& periods)
    : m_study(study)
    , m_periods(periods)
{
}

int TVarReport::subPage() const
{
    return m_periods.SubPageIndex;
}

bool TVarReport::HasReportList() const
{
    const int page = subPage();
    return page == vsRhythm || page == vsRrDistribution || page == vsDiffDistribution || page == vsSpectra;
}

bool TVarReport::Enabled() const
{
    return m_study.Results->Complexes.Count() > 0;
}

// For the distributions only the sub-page is looked at. A fragment period without a selection
// passes here and is turned down by makeDiagram when the item is built.
bool TVarReport::CanAdd() const
{
    const int page = subPage();
    if (page == vsRhythm || page == vsSpectra)
        return m_periods.HasSelection();
    return page == vsRrDistribution || page == vsDiffDistribution;
}

bool TVarReport::HasSelectedEntry() const
{
    return Selected >= 0 && Selected < static_cast<int>(Entries.size());
}

// Both ends must be beats of the present list. An item that fails is left out of Entries but stays
// in the study's list, so with three items and the second out of range the entries carry the item
// indices 0 and 2.
bool TVarReport::listsComplexes(std::int32_t first, std::int32_t last) const
{
    const std::int32_t count = m_study.Results->Complexes.Count();
    return first >= 0 && first < count && last >= 0 && last < count;
}

std::string TVarReport::complexTimes(std::int32_t first, std::int32_t last) const
{
    const TComplexList& beats = m_study.Results->Complexes;
    // Settled before the clamp below, which needs a range of at least one beat. With beats
    // present, an index past the end gives the last beat's time.
    if (beats.Count() == 0)
        return {};
    const TTimeBase base = m_study.TimeBase();
    const auto time = [&](std::int32_t index) {
        return SampleToDateTime(base, beats[std::clamp(index, 0, beats.Count() - 1)]->Position);
    };
    return JoinTimes(time(first), time(last));
}

std::string TVarReport::diagramText(const TVrsDiagram& item) const
{
    const std::int32_t period = item.Kind & 15;
    // The daily periods are listed by name. Fragments and journal intervals go by their times,
    // since a common name would not tell several of them apart.
    std::string text = period <= 2 ? DiagramTitle(item.Kind) : JoinTimes(item.Begin, item.End);
    if (!item.Note.empty())
        text += " " + item.Note;
    return text;
}

void TVarReport::RefillReportList()
{
    Entries.clear();
    Selected = -1;
    const TReportItems& report = *m_study.Report;
    const int page = subPage();
    const auto addSites = [&](const auto& items) {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (listsComplexes(items[i].First, items[i].Last))
                Entries.push_back(
                    { complexTimes(items[i].First, items[i].Last) + " " + items[i].Note, static_cast<int>(i) });
    };
    if (page == vsRhythm) {
        addSites(report.Rhythm.Items());
    } else if (page == vsSpectra) {
        addSites(report.Spectr.Items());
    } else if (page == vsRrDistribution || page == vsDiffDistribution) {
        // Plain and differential distributions share the VrsRRs list; DifferentialBit alone
        // decides which of the two sub-pages shows an item.
        const bool differential = page == vsDiffDistribution;
        const std::vector<TVrsDiagram>& items = report.VrsRRs.Items();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (((items[i].Kind & DifferentialBit) != 0) == differential)
                Entries.push_back({ diagramText(items[i]), static_cast<int>(i) });
    }
}

// Searches by list index, not by entry number, and leaves nothing selected when the item is not
// among the entries.
void TVarReport::selectItem(int item)
{
    Selected = -1;
    for (std::size_t i = 0; i < Entries.size(); ++i)
        if (Entries[i].Item == item)
            Selected = static_cast<int>(i);
}

int TVarReport::selectedItem() const
{
    return HasSelectedEntry() ? Entries[static_cast<std::size_t>(Selected)].Item : -1;
}

TPairNoteFields TVarReport::noteFields(int kind) const
{
    TPairNoteFields fields;
    fields.Kind = kind;
    fields.OnlyNN = Controls.OnlyNNCheck;
    const std::string period = m_periods.PeriodText(1);
    // PeriodText(1) puts a bar between the name and the times. Without a bar the position is npos,
    // so substr takes the whole text as the title and the info text stays empty.
    const std::size_t bar = period.find('|');
    fields.InfoTitle = period.substr(0, bar);
    fields.InfoText = bar == std::string::npos ? std::string {} : period.substr(bar + 1);
    return fields;
}

// Fills in everything but the note from the page's present state. Night and morning take the
// common limits rather than dates of this recording, so the same period gives the same Begin and
// End each time and AddToReport can find the equal item.
bool TVarReport::makeDiagram(TVrsDiagram& item) const
{
    const bool extra = m_periods.ExtraIntervalChosen();
    const std::int32_t period = extra ? ExtraIntervalPeriod : static_cast<std::int32_t>(m_periods.Period);
    item.Kind = period;
    if (subPage() == vsDiffDistribution)
        item.Kind += DifferentialBit;
    if (Controls.OnlyNNCheck)
        item.Kind += OnlyNNBit;
    item.BinCount = Controls.HystoEdit;
    // Only the fragment ties a diagram to beats; for the other periods both indices stay -1.
    item.First = -1;
    item.Last = -1;
    switch (period) {
    case vpWholeStudy:
        item.Begin = m_study.StartTime;
        item.End = m_study.GetEndTime();
        return true;
    case vpNight:
        item.Begin = NightBegin;
        item.End = NightEnd;
        return true;
    case vpMorning:
        item.Begin = MorningBegin;
        item.End = MorningEnd;
        return true;
    case vpFragment: {
        // A fragment period without a selection has no distribution to print.
        if (!m_periods.HasSelection())
            return false;
        const TComplexList& beats = m_study.Results->Complexes;
        const TTimeBase base = m_study.TimeBase();
        // The selection may have been dragged from right to left, so its ends are put in order
        // before they serve as indices. Begin comes from ComplexStart of the first beat and End
        // from ComplexEndSample of the last, not from Position as in complexTimes.
        item.First = std::min(m_periods.SelBegin, m_periods.SelEnd);
        item.Last = std::max(m_periods.SelBegin, m_periods.SelEnd);
        item.Begin = SampleToDateTime(base, formats::ComplexStart(*beats[item.First]));
        item.End = SampleToDateTime(base, ComplexEndSample(*beats[item.Last]));
        return true;
    }
    // Reached with ExtraIntervalPeriod, which is set only after ExtraIntervalChosen has answered
    // true; the index into the journal relies on that answer.
    default: {
        const TInterval& interval = m_study.Journal->Intervals[static_cast<std::size_t>(m_periods.ExtraIntervalIndex)];
        item.Begin = interval.Begin;
        item.End = interval.End;
        return true;
    }
    }
}

// Each branch builds the item for its sub-page, looks for an equal one in the same list and hands
// both to ask. Equality leaves the note out. For a spectrum it includes the scale and the flags,
// so moving the 3-D slider leads to a second item and not to a replacement.
bool TVarReport::AddToReport(IVarReportDialogs& dialogs)
{
    TReportItems& report = *m_study.Report;
    const int page = subPage();
    const std::int32_t first = std::min(m_periods.SelBegin, m_periods.SelEnd);
    const std::int32_t last = std::max(m_periods.SelBegin, m_periods.SelEnd);

    // The equal item already listed gives its note as the preset and makes way for the new one.
    const auto ask = [&](auto& list, auto item, int equal, const TPairNoteFields& fields) {
        std::string note;
        if (equal >= 0) {
            selectItem(equal);
            note = list.Items()[static_cast<std::size_t>(equal)].Note;
        }
        // Cancelling leaves the report as it was, but an equal item found before the question
        // stays selected.
        if (!dialogs.AskNote(fields, note))
            return false;
        if (equal >= 0)
            list.DeleteItem(equal);
        item.Note = note;
        // AddItem answers the index at which the item now stands. The refill has to come before
        // selectItem, which searches the new entries.
        const int added = list.AddItem(item);
        RefillReportList();
        selectItem(added);
        return true;
    };

    if (page == vsRhythm) {
        if (!m_periods.HasSelection())
            return false;
        const TRhythmSite site { first, last, {} };
        TPairNoteFields fields = noteFields(NoteRhythmogram);
        fields.InfoTitle = "Ритмограмма";
        fields.InfoText = complexTimes(first, last);
        const int equal = FindEqual(
            report.Rhythm.Items(), [&](const TRhythmSite& s) { return s.First == site.First && s.Last == site.Last; });
        return ask(report.Rhythm, site, equal, fields);
    }
    if (page == vsRrDistribution || page == vsDiffDistribution) {
        TVrsDiagram diagram;
        if (!makeDiagram(diagram))
            return false;
        // First and Last are not compared, because a fragment is already told apart by its times.
        // Kind brings the period, the differential flag and the NN-only flag into the comparison.
        const int equal = FindEqual(report.VrsRRs.Items(), [&](const TVrsDiagram& d) {
            return d.Kind == diagram.Kind && d.BinCount == diagram.BinCount && d.Begin == diagram.Begin
                && d.End == diagram.End;
        });
        return ask(report.VrsRRs, diagram, equal,
            noteFields(page == vsRrDistribution ? NoteDistribution : NoteDifferential));
    }
    if (page == vsSpectra) {
        if (!m_periods.HasSelection())
            return false;
        TSpectrPair pair { first, last, Scale, SpectrumFlags, {} };
        if (Controls.View3DCheck)
            pair.Flags += SpectrumView3D + Controls.View3DSlider * SpectrumDetailUnit;
        const int equal = FindEqual(report.Spectr.Items(), [&](const TSpectrPair& p) {
            return p.First == pair.First && p.Last == pair.Last && p.Scale == pair.Scale && p.Flags == pair.Flags;
        });
        return ask(report.Spectr, pair, equal, noteFields(NoteSpectrum));
    }
    return false;
}

// Changes nothing but the note. The range shown in the dialog is the stored item's own, not the
// page's present selection.
bool TVarReport::EditSelected(IVarReportDialogs& dialogs)
{
    TReportItems& report = *m_study.Report;
    const int page = subPage();
    const int item = selectedItem();
    if (item < 0)
        return false;

    const auto edit = [&](auto& list, const TPairNoteFields& fields) {
        std::string note = list.Items()[static_cast<std::size_t>(item)].Note;
        if (!dialogs.AskNote(fields, note))
            return false;
        list.SetNote(item, note);
        RefillReportList();
        selectItem(item);
        return true;
    };

    TPairNoteFields fields;
    fields.InfoTitle = "Ритмограмма";
    if (page == vsRhythm || page == vsSpectra) {
        const bool sites = page == vsRhythm;
        const std::vector<TRhythmSite>& rhythm = report.Rhythm.Items();
        const std::vector<TSpectrPair>& spectr = report.Spectr.Items();
        const int size = static_cast<int>(sites ? rhythm.size() : spectr.size());
        // The index dates from the last refill, so it is checked against the list as it is now
        // before it is used.
        if (item >= size)
            return false;
        const auto index = static_cast<std::size_t>(item);
        fields.Kind = sites ? NoteRhythmogram : NoteSpectrum;
        fields.OnlyNN = Controls.OnlyNNCheck;
        fields.InfoText = sites ? complexTimes(rhythm[index].First, rhythm[index].Last)
                                : complexTimes(spectr[index].First, spectr[index].Last);
        return sites ? edit(report.Rhythm, fields) : edit(report.Spectr, fields);
    }
    if (page == vsRrDistribution || page == vsDiffDistribution) {
        const std::vector<TVrsDiagram>& items = report.VrsRRs.Items();
        if (item >= static_cast<int>(items.size()))
            return false;
        const TVrsDiagram& diagram = items[static_cast<std::size_t>(item)];
        fields.Kind = page == vsRrDistribution ? NoteDistribution : NoteDifferential;
        // The item's own intervals, which may differ from what the check box says now.
        fields.OnlyNN = (diagram.Kind & OnlyNNBit) != 0;
        fields.InfoTitle = DiagramTitle(diagram.Kind);
        fields.InfoText = JoinTimes(diagram.Begin, diagram.End);
        return edit(report.VrsRRs, fields);
    }
    return false;
}

// Once an item is deleted, the entries behind it carry outdated indices until the refill at the
// end.
bool TVarReport::DeleteSelected()
{
    TReportItems& report = *m_study.Report;
    const int item = selectedItem();
    if (item < 0)
        return false;
    switch (subPage()) {
    case vsRhythm:
        report.Rhythm.DeleteItem(item);
        break;
    case vsRrDistribution:
    case vsDiffDistribution:
        report.VrsRRs.DeleteItem(item);
        break;
    case vsSpectra:
        report.Spectr.DeleteItem(item);
        break;
    default:
        return false;
    }
    RefillReportList();
    return true;
}

bool TVarReport::DeleteAll(IVarReportDialogs& dialogs)
{
    if (Entries.empty() || !HasReportList())
        return false;
    if (Entries.size() > 1 && !dialogs.Confirm({ "Удалить все элементы из отчета?", "Удаление" }))
        return false;
    TReportItems& report = *m_study.Report;
    switch (subPage()) {
    case vsRhythm:
        report.Rhythm.ClearItems();
        break;
    case vsSpectra:
        report.Spectr.ClearItems();
        break;
    // HasReportList has ruled out the sub-pages without items, so this branch serves the two
    // distribution pages. They share one list, and clearing it would also delete the items of the
    // other page.
    default:
        // Entries follow the list's order, so deleting from the last keeps the earlier indices.
        for (auto entry = Entries.rbegin(); entry != Entries.rend(); ++entry)
            report.VrsRRs.DeleteItem(entry->Item);
        break;
    }
    RefillReportList();
    return true;
}

std::string TVarReport::EntryHint(int entry, int textWidth, int clientWidth) const
{
    if (entry < 0 || entry >= static_cast<int>(Entries.size()) || textWidth <= clientWidth)
        return {};
    return Entries[static_cast<std::size_t>(entry)].Text + "|";
}
