#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "study/analysis/analysisrun.h"

// The state and rules of the automatic analysis start dialog, without widgets: the public fields
// the caller fills and reads back, the facts of the study it reads (lead count, pacing type,
// screening results), and the state of every control. The window (TAnalParamWnd) only mirrors
// this state and forwards the user's clicks.
//
// Contract:
// - After Show(): lead box i enabled when the recording has more than i leads, checked when its
//   field is set and it is enabled; at least one lead box stays checked after any click on one;
//   the main-lead list is "Не задано" and the used leads, a main lead that is not used falls back
//   to 255; the fragment is offered only with a selection 0 <= start < end; supplementing only
//   with a previous analysis and the fragment chosen; the pacemaker box only with the fragment and
//   a paced study.
// - Ok() writes back the fields as the dialog's Ok does; Choice() hands them to the run.
//
// The public fields of the dialog are the choice the run takes (the base), and HasAnalysis.
class TAnalParamModel : public TAnalysisChoice
{
public:
    // The four quality texts and the three lead names.
    static const std::array<const char*, 4> QualityTexts;
    static const std::array<const char*, 3> LeadNames;
    static const std::array<const char*, 3> LeadBoxCaptions;

    bool HasAnalysis = false;

    // Facts of the study.
    std::int32_t LeadCount = 3; // ECG leads of the recording
    std::int32_t PacingType = 0;
    bool Screening = false;
    TDateTime SelectionStartTime = 0; // date and time of SelectionStart

    // Control state.
    std::array<bool, 3> LeadChecked {};
    std::array<bool, 3> LeadEnabled {};
    std::array<int, 3> QualityIndex { -1, -1, -1 };
    std::array<bool, 3> QualityEnabled {};
    std::array<bool, 3> RowAbsent {};
    std::vector<std::string> MainItems;
    int MainIndex = 0;
    bool FragmentChecked = false; // RadioFragment; RadioAll otherwise
    bool FragmentEnabled = false;
    bool PartialChecked = false;
    bool PartialEnabled = false;
    bool PaceChecked = false;
    bool PaceEnabled = false;
    bool WarnVisible = false;
    std::string WarnText;
    std::string BeginText;
    std::string DelayText;
    int ButtonTop = 257;
    int ClientHeight = 288;

    // FormShow.
    void Show();
    // The user's clicks.
    void ClickLead(int lead, bool checked);
    void ChooseMain(int index);
    void ChooseFragment(bool fragment);
    void ClickPartial(bool checked);
    void ClickPace(bool checked);
    void ChooseQuality(int lead, int index);
    // ButtonOkClick.
    void Ok();
    // The fields as the run takes them.
    TAnalysisChoice Choice() const;

    bool SelectionValid() const { return SelectionStart >= 0 && SelectionStart < SelectionEnd; }
    // "%2d:%2.2d:%2.2d" of the samples start..end inclusive at 250 per second.
    static std::string DurationText(std::int32_t start, std::int32_t end);

private:
    void leadsChanged(int sender);
    void partialChanged();
};
