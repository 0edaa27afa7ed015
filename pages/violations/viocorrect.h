#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "formats/complex.h"
#include "formats/violate.h"
#include "pages/beateditanalysis.h"

class TRecognize;
class TVioModel;

namespace vio {

// Correction targets besides the kinds 0..18.
inline constexpr int TargetNormal = -3; // "Нормальные комплексы"
inline constexpr int TargetArtefact = -2; // "Артефакты"

// The complexes inside an event: from the first complex whose extent holds a sample met scanning
// from the event's start towards its end, to the last met scanning from its end towards its start.
// First and Last are -1 when either scan meets none.
struct TComplexRange
{
    std::int32_t First = -1;
    std::int32_t Last = -1;

    bool Found() const { return First >= 0 && Last >= 0; }
    // Complexes from the first to the last, 0 when none was found.
    std::int32_t Count() const { return Found() && Last >= First ? Last - First + 1 : 0; }
};
TComplexRange ComplexesInside(const TRecognize& results, const TViolate& event);

// The complex that an artefact spanning a whole pause is inserted as: a zeroed record with class
// 'A' at the pause's middle, its QRS onset at the pause's start and its T end at the pause's end,
// both offsets held to the 16-bit range.
TComplex PauseArtefact(const TViolate& pause);

} // namespace vio

// The corrections of the violations page on the selected (marked) thumbnails of the current kind:
// retyping their complexes, changing their kind, deleting them, episode membership and selecting
// one in the ECG window. Every change goes through the study's results (TRecognize), which journal
// it; the page is told through the closures, which the page forwards to the main window:
//   BeatEdits->RerunAfterBeatEdit(true)   complexes changed: re-run the rhythm analysis now, rebuild
//                                         no page; the re-run has finished when the call returns
//   BeatEdits->RerunAfterBeatEdit(false)  the correction is complete: re-run and rebuild the pages
//   OnModified, OnEpisodesChanged   after each episode change, in this order
//   OnSelectionChanged     after the ECG selection was set
// Selected events are processed from the last list position to the first, so the combined indexes
// of those still to come stay valid while earlier ones are deleted. An entry that no longer
// resolves to an event is skipped. Nothing happens without a current kind.
class TVioCorrections
{
public:
    explicit TVioCorrections(TVioModel& model);

    IBeatEditAnalysis* BeatEdits = nullptr; // the page's; not owned
    std::function<void()> OnModified;
    std::function<void()> OnEpisodesChanged;
    std::function<void()> OnSelectionChanged;
    // Asked before more than one event is deleted; true goes on.
    std::function<bool()> ConfirmDelete;

    // Whether the selected events of the current kind may become events of `kind` (0..18 only):
    // a fixed table per kind; for the undetermined kind the intersection of the sets allowed by the
    // number of complexes inside each selected event.
    bool IsTargetAllowed(int kind) const;
    // "Нормальные комплексы" is offered unless the current kind is pauses, and for the undetermined
    // kind only when every selected event holds a complex.
    bool NormalOffered() const;

    // Changes the selected events to a kind, to normal complexes (-3) or to artefacts (-2).
    void ChangeSelectedKind(int target);
    // Gives the complexes inside the selected events the letter ('N' or 'A') and deletes the events
    // (group events stay; the re-run decides them); for a supraventricular group its overlapping
    // supraventricular extrasystoles are deleted.
    void RetypeSelectedComplexes(char letter);
    // Deletes the selected events: the ventricular kinds turn their 'V' complexes into 'U' and, after
    // a quiet re-run, delete the ventricular events left there. False when the question was declined.
    bool DeleteSelected();

    // The episode check box was set to 0 unchecked, 1 grey or 2 checked: each selected event's
    // episode is removed, left or added, and the closures fire per event.
    void SetSelectedEpisodes(int state);
    // Toggles the episode of one event; its new state.
    bool ToggleEpisode(int index);

    // Selects the current thumbnail's event in the ECG window: the span of the complexes covering
    // its ends when that is longer than the event, else the event.
    void SelectInEcg();

private:
    TRecognize& results() const;
    // Marks the supraventricular extrasystoles overlapping an event (single-list indexes).
    void markExtrasystoles(const TViolate& event, std::vector<bool>& marks) const;
    void deleteMarked(const std::vector<bool>& marks);
    // Runs `act` on each marked event that resolves, from the last list position to the first, with
    // a copy of its record; the last position visited (the lowest), -1 for none.
    int forMarkedDescending(const std::function<void(int index, const TViolate& event)>& act);
    // A retyped or deleted event leaves: its overlapping supraventricular extrasystoles marked for a
    // supraventricular group, the event deleted unless it is a group event, its list entry removed.
    void takeOut(int index, const TViolate& event, std::vector<bool>& marks);
    // Gives every complex inside the event the letter; the positions of those changed go to
    // `changed` when given, and only complexes of class `only` are changed when it is not 0.
    void retypeInside(const TViolate& event, char letter, char only, std::vector<std::int32_t>* changed);
    void reselect(int index);
    void fire(int quiet);

    TVioModel& m_model;
};
