#pragma once

#include <vector>

#include "widgets/kit/fixeddialog.h"
#include "study/recordingjournal/journal.h"

class TDateTimeEdit;
struct TAppSettings;

// The modal dialog "Дополнительный интервал": one extra analysis interval of the study, a begin
// and an end time of day. The caller sets Intervals (not owned) and shows the dialog; on a
// result of 1 the new interval {begin, end, frequency 0} is the last entry of that list, and the
// two time edits still hold its times. Ok is enabled while the times differ; it refuses, with a
// message, an interval whose begin and end are those of one in the list (compared at whole
// seconds, whatever its frequency). Overlaps and intervals across midnight are accepted. Without
// Intervals Ok just closes with 1.
class TAddIntrvWnd : public TFixedDialog
{
public:
    TAddIntrvWnd(TAppSettings& settings, QWidget* owner);

    std::vector<TInterval>* Intervals = nullptr;

    TDateTimeEdit* EditTimeBeg = nullptr;
    TDateTimeEdit* EditTimeEnd = nullptr;

    void EditTimesChange();
    void ButtonOkClick() override;
};
