// The rhythm-analysis members of TRecognize that join the event lists, the journals and the
// derived events with the current profile.
#include "foundation/profile.h"
#include "study/recognize/events/derivedevents.h"
#include "study/recognize/recognize.h"

// MinPause is copied from the profile as it stands, while a MaxPause of 0 counts as not set and
// gives MaxRr 2500; a profile value of 1800 would be kept.
void TRecognize::ClearViolates(std::int32_t rhythmVersion)
{
    Violates.ClearViolates();
    Violates.RhythmVersion = rhythmVersion;
    Violates.MinPause = m_defaults.CurrentProfile.MinPause;
    Violates.MaxRr = m_defaults.CurrentProfile.MaxPause != 0 ? m_defaults.CurrentProfile.MaxPause : 2500;
}

void TRecognize::FinishRhythmAnalysis(bool replayOnly)
{
    // Sorted first because both Find steps below are handed Complexes.
    Complexes.EnsureSorted();
    const TTachyBradySettings tachyBrady = TTachyBradySettings::FromProfile(m_defaults.CurrentProfile);
    const std::vector<TViolateEdit> undo = Journal.UndoEventEdits();
    TViolateLists::TFinishSteps steps;
    // The lambda holds a reference to the local tachyBrady, so the steps must not be kept or run
    // after this method returns.
    steps.FindTachyBrady = [this, &tachyBrady] { FindTachyBrady(Violates, Complexes, tachyBrady); };
    steps.FindGroupPatterns = [this] { FindGroupPatterns(Violates, Complexes); };
    steps.Stored = Journal.Stored;
    steps.Undo = undo;
    Violates.FinishRhythmAnalysis(replayOnly, steps);
}

THeartRateSettings TRecognize::HeartRateSettings() const
{
    return THeartRateSettings::FromProfile(m_defaults.CurrentProfile);
}
