/*
 * Edits the study's report items and mirrors them as text lines for two lists, quantum items and
 * correlation diagrams. A change goes to the report first; Refill then rebuilds the lines from it
 * and clears the selection, so adding sets the selected line again afterwards. Adding an item that
 * is already listed becomes an edit: its note goes into the dialog, and on Ok the old item is
 * deleted before the new one is added.
 */
#include "pages/streportlist.h"

#include "core/format.h"
#include "widgets/pagepieces/qtvocab.h"
#include "widgets/pagepieces/stvocab.h"
#include "study/recognize/recognize.h"
#include "study/reportitems/reportitems.h"
#include "study/research/research.h"
#include "study/signal/timebase.h"
#include "widgets/pagepieces/quantpages.h"

namespace {

// The note dialog's kinds.
constexpr int kNotePair = 0;
constexpr int kNoteQuantum = 1;
constexpr int kNoteDiagram = 2;

std::string srlTimeOfDay(const TResearch& study, std::int32_t sample)
{
    return core::TimeToStr(SampleToDateTime(study.TimeBase(), sample));
}

} // namespace

// ---- lines ---------------------------------------------------------------------------------------

std::string TReportLines::LineHint(int line, int textWidth, int clientWidth) const
{
    // A text exactly as wide as the list still counts as fitting: 200 in 200 gives no hint, 201 in
    // 200 does.
    if (line < 0 || line >= static_cast<int>(Lines.size()) || textWidth <= clientWidth)
        return {};
    return Lines[static_cast<std::size_t>(line)] + "|";
}

bool TReportLines::ConfirmDeleteAll(IVarReportDialogs& dialogs, std::size_t lines)
{
    // With one line the question is skipped by the short circuit. Zero lines would ask, so both
    // callers rule out an empty list first.
    return lines == 1 || dialogs.Confirm({ DeleteAllQuestion, DeleteAllCaption });
}

// ---- quantum pairs and quanta --------------------------------------------------------------------

TQuantReportList::TQuantReportList(TResearch& study, TKind kind)
    : m_study(study)
    , m_kind(kind)
{
}

const std::vector<TQuantPair>& TQuantReportList::items() const
{
    return m_kind == TKind::Pairs ? m_study.Report->Quant.Items() : m_study.Report->QtQuant.Items();
}

std::string TQuantReportList::LineText(const TQuantPair& item) const
{
    const std::string quantum = srlTimeOfDay(m_study, item.QuantPos);
    if (m_kind == TKind::Quanta)
        return core::Format("%s %s", quantum.c_str(), item.Note.c_str());
    // A negative etalon position means the zero etalon, which has no time of day to show.
    const std::string etalon = item.EtalonPos < 0 ? std::string("Нулевой") : srlTimeOfDay(m_study, item.EtalonPos);
    return core::Format("%s + %s %s", etalon.c_str(), quantum.c_str(), item.Note.c_str());
}

void TQuantReportList::Refill()
{
    Lines.clear();
    for (const TQuantPair& item : items())
        Lines.push_back(LineText(item));
    Selected = -1;
}

bool TQuantReportList::HasQuantAt(std::int32_t position) const
{
    const TRecognize& results = *m_study.Results;
    return m_kind == TKind::Pairs ? results.StQuantAt(position) != nullptr : results.QtQuantAt(position) != nullptr;
}

bool TQuantReportList::AddOrEdit(IVarReportDialogs& dialogs, std::int32_t position)
{
    if (!HasQuantAt(position))
        return false;
    const TRecognize& results = *m_study.Results;
    TQuantPair made;
    TPairNoteFields fields;
    if (m_kind == TKind::Pairs) {
        // The position is normalised to that of the quantum found, so the comparison with listed
        // items below works on quantum positions, not on the place asked for.
        made.QuantPos = results.StQuantAt(position)->Position;
        made.EtalonPos = results.StEtalon.Position;
        made.EtalonMode = results.StEtalonMode;
        fields.Kind = kNotePair;
    } else {
        made.QuantPos = results.QtQuantAt(position)->Position;
        made.EtalonPos = 0;
        made.EtalonMode = 0;
        fields.Kind = kNoteQuantum;
    }
    const std::vector<TQuantPair>& list = items();
    int existing = -1;
    // Quanta are compared by position alone, because their etalon fields are just filled with 0.
    // Pairs need both positions equal: the same quantum against another etalon is a separate item.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].QuantPos == made.QuantPos && (m_kind == TKind::Quanta || list[i].EtalonPos == made.EtalonPos)) {
            existing = static_cast<int>(i);
            break;
        }
    if (existing >= 0) {
        // Selected moves before the dialog opens, so after a cancel the equal item stays selected
        // although nothing was changed.
        Selected = existing;
        // The listed item's mode wins over the study's present one, so editing a note does not
        // alter how the pair was recorded.
        made.EtalonMode = list[static_cast<std::size_t>(existing)].EtalonMode;
        made.Note = list[static_cast<std::size_t>(existing)].Note;
    }
    fields.EtalonPosition = made.EtalonPos;
    fields.EtalonMode = made.EtalonMode;
    fields.QuantPosition = made.QuantPos;
    if (!dialogs.AskNote(fields, made.Note))
        return false;
    int index = 0;
    if (m_kind == TKind::Pairs) {
        // Here existing is still -1 when no equal item was found, and the delete call is made all
        // the same. AddItem answers the new item's index, which need not be the old one.
        m_study.Report->Quant.DeleteItem(existing);
        index = m_study.Report->Quant.AddItem(made);
    } else {
        m_study.Report->QtQuant.DeleteItem(existing);
        index = m_study.Report->QtQuant.AddItem(made);
    }
    // Refill sets Selected to -1, so the new index can only be stored after it.
    Refill();
    Selected = index;
    return true;
}

bool TQuantReportList::DeleteSelected()
{
    if (!HasSelection())
        return false;
    if (m_kind == TKind::Pairs)
        m_study.Report->Quant.DeleteItem(Selected);
    else
        m_study.Report->QtQuant.DeleteItem(Selected);
    Refill();
    return true;
}

bool TQuantReportList::DeleteAll(IVarReportDialogs& dialogs)
{
    if (Lines.empty() || !ConfirmDeleteAll(dialogs, Lines.size()))
        return false;
    if (m_kind == TKind::Pairs)
        m_study.Report->Quant.ClearItems();
    else
        m_study.Report->QtQuant.ClearItems();
    Refill();
    return true;
}

std::optional<std::int32_t> TQuantReportList::SelectedQuantCentre() const
{
    // HasSelection checks against Lines alone. The second test covers a report whose items became
    // fewer since the last Refill.
    if (!HasSelection() || Selected >= static_cast<int>(items().size()))
        return std::nullopt;
    const std::int32_t position = items()[static_cast<std::size_t>(Selected)].QuantPos;
    const TRecognize& results = *m_study.Results;
    std::int32_t first = 0;
    if (m_kind == TKind::Pairs) {
        // The item keeps only a position, so the quantum is looked up again and may be gone from
        // the present results.
        const TStQuant* quant = results.StQuantAt(position);
        if (quant == nullptr)
            return std::nullopt;
        first = quant->Position;
    } else {
        const QTQuant* quant = results.QtQuantAt(position);
        if (quant == nullptr)
            return std::nullopt;
        first = quant->Position;
    }
    const std::optional<TQuantSpan> span = QuantShowSpan(results.Complexes, first);
    if (!span)
        return std::nullopt;
    return span->Centre;
}

// ---- correlation diagrams ------------------------------------------------------------------------

TCorrDiagramList::TCorrDiagramList(TResearch& study, TCorrPage page)
    : m_study(study)
    , m_page(page)
{
}

const std::vector<TQtDiagram>& TCorrDiagramList::items() const
{
    return m_page == TCorrPage::St ? m_study.Report->StCorr.Items() : m_study.Report->QtCorr.Items();
}

std::string TCorrDiagramList::ShortName(TCorrPage page, int code)
{
    if (page == TCorrPage::St)
        return code >= 0 && code < StCorrParamCount ? StCorrParams()[static_cast<std::size_t>(code)].Compact : "";
    return code >= 0 && code < QtCorrParamCount ? QtCorrParams()[static_cast<std::size_t>(code)].Compact : "";
}

void TCorrDiagramList::Refill()
{
    Lines.clear();
    for (const TQtDiagram& item : items())
        Lines.push_back(core::Format(
            "%s + %s %s", ShortName(m_page, item.AxisX).c_str(), ShortName(m_page, item.AxisY).c_str(), item.Note.c_str()));
    Selected = -1;
}

bool TCorrDiagramList::AddOrEdit(
    IVarReportDialogs& dialogs, int x, int y, const std::string& xText, const std::string& yText)
{
    if (x < 0 || y < 0)
        return false;
    TCorrReportItems& form = m_page == TCorrPage::St ? m_study.Report->StCorr : m_study.Report->QtCorr;
    // This refers to the report's own vector, not to a copy, so the loop must be done with it
    // before DeleteItem and AddItem change the list.
    const std::vector<TQtDiagram>& list = form.Items();
    TQtDiagram made;
    made.AxisX = x;
    made.AxisY = y;
    int existing = -1;
    // The order of the axes counts: a diagram of 2 over 5 is not equal to one of 5 over 2, and
    // both can be listed.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].AxisX == x && list[i].AxisY == y) {
            existing = static_cast<int>(i);
            Selected = existing;
            made.Note = list[i].Note;
            break;
        }
    TPairNoteFields fields;
    fields.Kind = kNoteDiagram;
    fields.InfoTitle = xText;
    fields.InfoText = yText;
    if (!dialogs.AskNote(fields, made.Note))
        return false;
    form.DeleteItem(existing);
    // The index is kept aside because Refill clears the selection.
    const int index = form.AddItem(made);
    Refill();
    Selected = index;
    return true;
}

bool TCorrDiagramList::DeleteSelected()
{
    if (!HasSelection())
        return false;
    (m_page == TCorrPage::St ? m_study.Report->StCorr : m_study.Report->QtCorr).DeleteItem(Selected);
    Refill();
    return true;
}

bool TCorrDiagramList::DeleteAll(IVarReportDialogs& dialogs)
{
    if (Lines.empty() || !ConfirmDeleteAll(dialogs, Lines.size()))
        return false;
    (m_page == TCorrPage::St ? m_study.Report->StCorr : m_study.Report->QtCorr).ClearItems();
    Refill();
    return true;
}

const TQtDiagram* TCorrDiagramList::SelectedDiagram() const
{
    if (!HasSelection() || Selected >= static_cast<int>(items().size()))
        return nullptr;
    // The pointer leads into the report's vector, so it must not be kept across a change of the
    // list.
    return &items()[static_cast<std::size_t>(Selected)];
}
