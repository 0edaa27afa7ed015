/*
 * Applies the corrections made on the violations page to the marked rhythm events and the
 * complexes under them. A public method first checks that there is a current kind or event, then
 * works on the marked list positions and edits the study's results through the model. Corrections
 * that delete or retype walk the list from its end, because deletions shift the indexes behind
 * them. They finish by restoring the selection and requesting a full re-run, with a quiet re-run
 * before it where the fresh events must be looked at first. Episode changes and the ECG selection
 * skip the re-run and report through closures.
 */
#include "pages/violations/viocorrect.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "pages/violations/viokinds.h"
#include "pages/violations/viomodel.h"
#include "study/recognize/beats/selector.h"
#include "study/recognize/recognize.h"
#include "study/research/research.h"

namespace vio {

namespace {

// Packs a set of kind numbers into one mask, bit n standing for kind n, so that sets can be
// intersected with a single AND. Kinds must stay within 0..31 for the shift to be defined. For
// example, kinds 6 and 12 give 64 + 4096 = 4160.
constexpr std::uint32_t bits(std::initializer_list<int> kinds)
{
    std::uint32_t mask = 0;
    for (const int kind : kinds)
        mask |= 1u << kind;
    return mask;
}

// The kinds that the events of each kind but the undetermined one may become.
constexpr std::array<std::uint32_t, kKindCount - 1> kAllowed {
    bits({ 6, 12, 13, 18 }),
    bits({ 7, 12, 13, 18 }),
    bits({ 8, 14, 16, 18 }),
    bits({ 9, 18 }),
    bits({ 10, 18 }),
    bits({ 11, 18 }),
    bits({ 0, 12, 13, 18 }),
    bits({ 1, 12, 13, 18 }),
    bits({ 2, 14, 16, 18 }),
    bits({ 3, 18 }),
    bits({ 4, 18 }),
    bits({ 5, 18 }),
    bits({ 18 }),
    bits({ 0, 6, 12, 18 }),
    bits({ 2, 8, 14, 18 }),
    bits({ 18 }),
    bits({ 2, 8, 14, 18 }),
    bits({ 13, 18 }),
};

constexpr int kPauses = 12;
// This kind has no row in kAllowed, whose indexes end at 17, so it must be handled before the
// table is indexed.
constexpr int kUndetermined = 18;

// For these kinds takeOut leaves the event in the results and drops just its list entry.
bool isGroupKind(int kind)
{
    return (kind >= 3 && kind <= 5) || (kind >= 9 && kind <= 11);
}

bool isSupraventricularGroup(int kind)
{
    return kind >= 9 && kind <= 11;
}

// The class pattern and single-event type that a group kind imposes.
struct TGroupPattern
{
    std::string_view Pattern;
    std::int16_t Single = 0;
};

// Any other type, including the value used when there is no kind, gives an empty pattern, and
// ChangeSelectedKind takes that to mean the target is not a group.
TGroupPattern groupPattern(int type)
{
    switch (type) {
    case formats::ViolateVentricularBigeminy:
        return { "VN", formats::ViolateVentricularExtrasystole };
    case formats::ViolateVentricularTrigeminy:
        return { "VNN", formats::ViolateVentricularExtrasystole };
    case formats::ViolateVentricularQuadrigeminy:
        return { "VNNN", formats::ViolateVentricularExtrasystole };
    case formats::ViolateSupraventricularBigeminy:
        return { "NN", formats::ViolateSupraventricularExtrasystole };
    case formats::ViolateSupraventricularTrigeminy:
        return { "NNN", formats::ViolateSupraventricularExtrasystole };
    case formats::ViolateSupraventricularQuadrigeminy:
        return { "NNNN", formats::ViolateSupraventricularExtrasystole };
    default:
        return {};
    }
}

std::int32_t middleOf(const TViolate& event)
{
    // The sum is formed in 64 bits because two large sample numbers could overflow 32. A span of
    // 100..201 gives 150, the half being dropped.
    return static_cast<std::int32_t>((std::int64_t { event.Start } + event.End) / 2);
}

std::int16_t offset16(std::int64_t offset)
{
    // A plain cast would wrap a distance beyond 16 bits to the wrong side of the middle; clamping
    // keeps its sign, so 40000 becomes 32767.
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(offset, INT16_MIN, INT16_MAX));
}

// The first complex whose extent holds a sample of from..to met in the direction of `step` (+1
// forward, -1 backward): the samples are visited as one by one, but a gap between extents is
// passed in one step.
std::int32_t scanForComplex(const TComplexList& beats, std::int32_t from, std::int32_t to, int step)
{
    // The running sample is 64-bit so that a step past either end of the 32-bit range cannot
    // overflow; inside the loop it lies between the two ends, so the narrowing cast loses nothing.
    std::int64_t s = from;
    while (step > 0 ? s <= to : s >= to) {
        const auto at = static_cast<std::int32_t>(s);
        const std::int32_t found = beats.FindComplexIndex(at);
        if (found >= 0)
            return found;
        std::int64_t next = s + step;
        if (step > 0) {
            // With no complex at this sample, the scan jumps to the start or the position of the
            // next one, whichever is earlier. Taking the maximum with the next sample guarantees
            // progress of at least one, so the loop ends. If the jump passes the far end, the loop
            // stops and nothing is found.
            const std::int32_t after = beats.UpperBound(at);
            if (after < beats.Count())
                next = std::max<std::int64_t>(
                    next, std::min<std::int64_t>(formats::ComplexStart(*beats[after]), beats[after]->Position));
            else
                return -1;
        } else {
            // Mirror image of the forward case: the jump goes to the later of the end and the
            // position of the preceding complex, and at least one sample back.
            const std::int32_t before = beats.LowerBound(at) - 1;
            if (before >= 0)
                next = std::min<std::int64_t>(
                    next, std::max<std::int64_t>(formats::ComplexEnd(*beats[before]), beats[before]->Position));
            else
                return -1;
        }
        s = next;
    }
    return -1;
}

} // namespace

TComplexRange ComplexesInside(const TRecognize& results, const TViolate& event)
{
    TComplexRange range;
    range.First = scanForComplex(results.Complexes, event.Start, event.End, 1);
    // The backward scan is skipped when the forward one fails, and First is reset when the
    // backward one fails, so the two indexes are either both set or both -1. An event whose end
    // lies before its start gives -1 as well.
    range.Last = range.First >= 0 ? scanForComplex(results.Complexes, event.End, event.Start, -1) : -1;
    if (range.Last < 0)
        range.First = -1;
    return range;
}

TComplex PauseArtefact(const TViolate& pause)
{
    TComplex artefact;
    const std::int32_t middle = middleOf(pause);
    artefact.Class = formats::ComplexClassArtefact;
    artefact.Position = middle;
    artefact.QrsOnset = offset16(std::int64_t { pause.Start } - middle);
    artefact.TEnd = offset16(std::int64_t { pause.End } - middle);
    return artefact;
}

} // namespace vio

TVioCorrections::TVioCorrections(TVioModel& model)
    : m_model(model)
{
}

TRecognize& TVioCorrections::results() const
{
    // Dereferenced without a test, so the study must have its results here; the public methods
    // check the current kind or resolve an event before they get this far.
    return *m_model.Study().Results;
}

bool TVioCorrections::IsTargetAllowed(int kind) const
{
    const int current = m_model.CurrentKind();
    // The range is tested before any shift by the kind, since shifting by a negative count is
    // undefined. The negative targets for normal complexes and artefacts are therefore refused
    // here and have to be offered separately.
    if (kind < 0 || kind >= vio::kKindCount || current < 0)
        return false;
    if (current != vio::kUndetermined)
        return (vio::kAllowed[static_cast<std::size_t>(current)] & (1u << kind)) != 0;
    std::uint32_t allowed = 0;
    bool any = false;
    for (const int index : m_model.Grid.MarkedIndexes()) {
        const TViolate* event = m_model.EventAt(index);
        if (event == nullptr)
            continue;
        // The starting set is the union of the four sets below, so it excludes nothing by itself.
        // If no marked event resolves, the mask stays 0 and no kind is allowed.
        if (!any)
            allowed = vio::bits({ 0, 1, 2, 6, 7, 8, 12, 13, 14, 16, 17 });
        any = true;
        // Each event narrows the mask further. One event with one complex and another with two
        // leave 12, 13 and 14; adding an event without complexes leaves 12 alone. An event without
        // complexes together with one of three or more leaves nothing.
        const std::int32_t e = vio::ComplexesInside(results(), *event).Count();
        if (e == 0)
            allowed &= vio::bits({ 12 });
        else if (e == 1)
            allowed &= vio::bits({ 0, 6, 12, 13, 14 });
        else if (e == 2)
            allowed &= vio::bits({ 1, 7, 12, 13, 14 });
        else
            allowed &= vio::bits({ 2, 8, 13, 14, 16, 17 });
    }
    return (allowed & (1u << kind)) != 0;
}

bool TVioCorrections::NormalOffered() const
{
    const int current = m_model.CurrentKind();
    if (current < 0 || current == vio::kPauses)
        return false;
    if (current != vio::kUndetermined)
        return true;
    for (const int index : m_model.Grid.MarkedIndexes()) {
        const TViolate* event = m_model.EventAt(index);
        // One event without complexes is enough to withdraw the offer, as there would be nothing
        // in it to retype.
        if (event != nullptr && vio::ComplexesInside(results(), *event).First < 0)
            return false;
    }
    return true;
}

void TVioCorrections::fire(int quiet)
{
    if (BeatEdits != nullptr)
        BeatEdits->RerunAfterBeatEdit(quiet != 0);
}

void TVioCorrections::reselect(int index)
{
    // Corrections can shorten the list, so the remembered position may now lie past its end; then,
    // as with -1 for nothing visited, the selection is left as it is.
    if (index >= 0 && index < m_model.Count())
        m_model.Grid.ResetTo(index);
}

void TVioCorrections::retypeInside(const TViolate& event, char letter, char only, std::vector<std::int32_t>* changed)
{
    TRecognize& r = results();
    const vio::TComplexRange range = vio::ComplexesInside(r, event);
    // Found() has to be part of the condition: for an empty range both indexes are -1, and -1 <=
    // -1 would let the loop run once with an invalid index.
    for (std::int32_t i = range.First; range.Found() && i <= range.Last; ++i) {
        const TComplex* beat = r.Complexes.At(i);
        if (beat == nullptr || beat->Class == letter || (only != 0 && beat->Class != only))
            continue;
        // The change is made on a copy and handed to ReplaceComplex, so that it passes through the
        // results, which journal it. The position is untouched, which lets DeleteSelected use it
        // later to find the event there.
        TComplex copy = *beat;
        copy.Class = letter;
        r.ReplaceComplex(i, copy);
        if (changed != nullptr)
            changed->push_back(copy.Position);
    }
}

void TVioCorrections::markExtrasystoles(const TViolate& event, std::vector<bool>& marks) const
{
    const std::vector<TViolate>& single = results().Violates.Single;
    // Growing the vector keeps the marks set for earlier events. Their indexes stay right because
    // takeOut calls this for group kinds alone, and those events are not deleted during the walk.
    marks.resize(single.size());
    // The binary search needs the single events in order of their ends, and the loop after it
    // relies on ordered starts to stop early. For an event at 100..200, one ending at 90 is
    // skipped, one at 95..110 is marked and one starting at 201 ends the loop.
    const auto first = std::partition_point(
        single.begin(), single.end(), [&event](const TViolate& v) { return v.End < event.Start; });
    for (auto it = first; it != single.end() && it->Start <= event.End; ++it)
        if (it->Type == formats::ViolateSupraventricularExtrasystole && it->End >= event.Start)
            marks[static_cast<std::size_t>(it - single.begin())] = true;
}

int TVioCorrections::forMarkedDescending(const std::function<void(int index, const TViolate& event)>& act)
{
    // The positions are copied before the first call, so an action may remove list entries, and
    // with them marks, without disturbing the walk.
    const std::vector<int> marked = m_model.Grid.MarkedIndexes();
    int last = -1;
    for (auto it = marked.rbegin(); it != marked.rend(); ++it) {
        const TViolate* found = m_model.EventAt(*it);
        if (found == nullptr)
            continue;
        const TViolate event = *found; // the record outlives the event's deletion
        act(*it, event);
        last = *it;
    }
    return last;
}

void TVioCorrections::takeOut(int index, const TViolate& event, std::vector<bool>& marks)
{
    const int kind = m_model.CurrentKind();
    // The extrasystoles are just marked here and deleted by deleteMarked after the walk, since
    // deleting them now would shift the indexes already marked.
    if (vio::isSupraventricularGroup(kind))
        markExtrasystoles(event, marks);
    // The combined index is looked up through the list position, so the event has to be deleted
    // before its list entry is removed.
    if (!vio::isGroupKind(kind))
        results().Violates.DeleteViolate(m_model.CombinedAt(index));
    m_model.RemoveListEntry(index);
}

void TVioCorrections::deleteMarked(const std::vector<bool>& marks)
{
    TViolateLists& violates = results().Violates;
    // Counting down keeps the lower marks valid: with 2 and 5 marked, 5 is deleted first and 2
    // still names the same event. An empty vector deletes nothing.
    for (std::size_t i = marks.size(); i-- > 0;)
        if (marks[i])
            violates.DeleteViolate(violates.CombinedViolateIndex(
                formats::ViolateSupraventricularExtrasystole, static_cast<std::int32_t>(i)));
}

void TVioCorrections::RetypeSelectedComplexes(char letter)
{
    const int kind = m_model.CurrentKind();
    if (kind < 0)
        return;
    std::vector<bool> marks;
    const int remembered = forMarkedDescending([&](int index, const TViolate& event) {
        retypeInside(event, letter, 0, nullptr);
        takeOut(index, event, marks);
    });
    deleteMarked(marks);
    reselect(remembered);
    fire(0);
}

void TVioCorrections::ChangeSelectedKind(int target)
{
    const int kind = m_model.CurrentKind();
    if (kind < 0 || target == kind)
        return;
    if (target == vio::TargetNormal) {
        RetypeSelectedComplexes(formats::ComplexClassNormal);
        return;
    }
    // A pause is left to the code below, which inserts a new artefact complex over its span as
    // well as retyping any complexes found inside.
    if (target == vio::TargetArtefact && kind != vio::kPauses) {
        RetypeSelectedComplexes(formats::ComplexClassArtefact);
        return;
    }
    const int w = target >= 0 ? vio::KindToType(target) : vio::kNoKindType;
    // After the early returns, the remaining documented negative target is a pause becoming
    // artefacts. Targets outside these cases leave the complex letters alone at this step.
    const bool retype = target < 0 || (w >= 256 && w <= 258) || (w >= 261 && w <= 263);
    const char letter = target == vio::TargetArtefact ? formats::ComplexClassArtefact
        : w >= 256 && w <= 258                        ? formats::ComplexClassVentricular
                                                      : formats::ComplexClassNormal;
    const bool toPause = w == formats::ViolatePause;
    const bool pauseToArtefact = kind == vio::kPauses && target == vio::TargetArtefact;
    const vio::TGroupPattern group = vio::groupPattern(w);
    const bool toGroup = !group.Pattern.empty();

    TRecognize& r = results();
    std::vector<TViolate> copies;
    // The first pass deletes all selected events and keeps copies. Setting or deleting events in
    // the second pass would shift the combined indexes of those still to be visited, so the two
    // must not be merged.
    const int remembered = forMarkedDescending([&](int index, TViolate copy) {
        r.Violates.DeleteViolate(m_model.CombinedAt(index));
        if (!pauseToArtefact && !toGroup) {
            const vio::TComplexRange range = vio::ComplexesInside(r, copy);
            if (range.Found()) {
                const std::int64_t s = std::int64_t { formats::ComplexStart(*r.Complexes[range.First]) } + 1;
                const std::int64_t e = std::int64_t { formats::ComplexEnd(*r.Complexes[range.Last]) } - 1;
                // The copy is widened to the span of its complexes, less one sample at either
                // side, when that is longer. For an event at 100..200 with complexes from 90 to
                // 220 it becomes 91..219; with complexes from 105 to 195 it stays 100..200.
                if (e > 0 && std::abs(s - e) + 1 > std::int64_t { copy.End } - copy.Start + 1) {
                    copy.Start = static_cast<std::int32_t>(s);
                    copy.End = static_cast<std::int32_t>(e);
                }
            }
        }
        copies.push_back(copy);
    });

    for (const TViolate& copy : copies) {
        if (retype)
            retypeInside(copy, letter, 0, nullptr);
        if (toPause) {
            const vio::TComplexRange range = vio::ComplexesInside(r, copy);
            // Deleted from last to first so that the indexes still to come keep pointing at the
            // same complexes.
            for (std::int32_t i = range.Last; range.Found() && i >= range.First; --i)
                r.DeleteComplex(i);
        }
        if (pauseToArtefact)
            r.InsertComplex(vio::PauseArtefact(copy));
        if (toGroup) {
            const vio::TComplexRange range = vio::ComplexesInside(r, copy);
            // The counter advances even over complexes that are skipped, so the pattern stays tied
            // to the place in the event. A VNN pattern over five complexes asks for V, N, N, V, N.
            std::size_t at = 0;
            for (std::int32_t i = range.First; range.Found() && i <= range.Last; ++i, ++at) {
                const char wanted = group.Pattern[at % group.Pattern.size()];
                const TComplex* beat = r.Complexes.At(i);
                if (beat == nullptr || beat->Class == wanted)
                    continue;
                TComplex changed = *beat;
                changed.Class = wanted;
                r.ReplaceComplex(i, changed);
                const TViolate single { formats::ComplexStart(changed), formats::ComplexEnd(changed), group.Single };
                r.Violates.DeleteViolatesInRange(single);
                r.Violates.SetViolate(single);
            }
        }
    }

    // The quiet re-run has to finish before the target type is enforced, because the analysis may
    // already have produced the wanted event from the changed complexes. The loop after it then
    // writes just those copies whose middle does not already lie in an event of that type.
    fire(1);
    if (target >= 0) {
        for (TViolate copy : copies) {
            const TViolate* there = r.Violates.FindViolate(vio::middleOf(copy));
            if (there != nullptr && there->Type == w)
                continue;
            copy.Type = static_cast<std::int16_t>(w);
            r.Violates.DeleteViolatesInRange(copy);
            r.Violates.SetViolate(copy);
        }
    }
    reselect(remembered);
    fire(0);
}

bool TVioCorrections::DeleteSelected()
{
    const int kind = m_model.CurrentKind();
    if (kind < 0)
        return false;
    // The question is put for two or more marked events; without a ConfirmDelete closure the
    // deletion goes ahead unasked.
    if (m_model.Grid.MarkedCount() > 1 && ConfirmDelete && !ConfirmDelete())
        return false;
    const bool ventricular = (kind >= 0 && kind <= 5) || kind == 13;
    std::vector<std::int32_t> retyped;
    std::vector<bool> marks;
    const int remembered = forMarkedDescending([&](int index, const TViolate& event) {
        if (ventricular)
            retypeInside(event, formats::ComplexClassUndefined, formats::ComplexClassVentricular, &retyped);
        else
            takeOut(index, event, marks);
    });
    deleteMarked(marks);
    if (!retyped.empty()) {
        fire(1);
        TViolateLists& violates = results().Violates;
        for (const std::int32_t position : retyped) {
            // The index is looked up afresh for each position because a deletion shifts later
            // indexes, and several retyped complexes may have shared one event that is already
            // gone.
            const std::int32_t at = violates.FindViolateIndex(position);
            const TViolate* there = at >= 0 ? violates.ViolateAt(at) : nullptr;
            if (there != nullptr
                && ((there->Type >= 256 && there->Type <= 260) || there->Type == formats::ViolateEscape
                    || there->Type == formats::ViolateVentricularQuadrigeminy))
                violates.DeleteViolate(at);
        }
    }
    reselect(remembered);
    fire(0);
    return true;
}

void TVioCorrections::SetSelectedEpisodes(int state)
{
    if (m_model.CurrentKind() < 0)
        return;
    TEpisodeList& episodes = results().Episodes;
    for (const int index : m_model.Grid.MarkedIndexes()) {
        const TViolate* event = m_model.EventAt(index);
        if (event == nullptr)
            continue;
        // State 1 matches neither branch and leaves the episode as it was, yet the closures below
        // still run for the event.
        if (state == 0)
            episodes.RemoveEpisode(*event);
        else if (state == 2)
            episodes.AddEpisode(*event);
        if (OnModified)
            OnModified();
        if (OnEpisodesChanged)
            OnEpisodesChanged();
    }
}

bool TVioCorrections::ToggleEpisode(int index)
{
    const TViolate* event = m_model.EventAt(index);
    if (event == nullptr)
        return false;
    TEpisodeList& episodes = results().Episodes;
    // Membership is read before the change, as it decides both the action and the returned state.
    // An index that does not resolve also gives false, so a caller that must tell the two apart
    // has to check the event first.
    const bool had = episodes.HasEpisode(*event);
    if (had)
        episodes.RemoveEpisode(*event);
    else
        episodes.AddEpisode(*event);
    if (OnModified)
        OnModified();
    if (OnEpisodesChanged)
        OnEpisodesChanged();
    return !had;
}

void TVioCorrections::SelectInEcg()
{
    if (m_model.CurrentKind() < 0)
        return;
    TSelector& selection = *m_model.Study().Selection;
    // Cleared before the event is looked up: if it does not resolve, the selection stays empty and
    // the closure still reports the change.
    selection.Clear();
    if (const TViolate* event = m_model.EventAt(m_model.Grid.Current())) {
        const TComplex* first = results().FindComplex(event->Start);
        const TComplex* last = results().FindComplex(event->End);
        // Both ends must lie in a complex for the wider span to be used. An event at 500..700
        // whose end complexes span 480..520 and 690..730 selects 480..730, 251 samples against
        // 201.
        if (first != nullptr && last != nullptr
            && std::int64_t { formats::ComplexEnd(*last) } - formats::ComplexStart(*first) + 1
                > std::int64_t { event->End } - event->Start + 1)
            selection.SelectInterval(formats::ComplexStart(*first), formats::ComplexEnd(*last));
        else
            selection.SelectInterval(event->Start, event->End);
    }
    if (OnSelectionChanged)
        OnSelectionChanged();
}
