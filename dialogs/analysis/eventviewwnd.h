#pragma once

#include <cstdint>
#include <vector>

#include "dialogs/analysis/eventviewmodel.h"
#include "widgets/pagepieces/reviewform.h"

class QComboBox;

// The modal event review window, the read-only sister of the complex review window: the records
// the caller filled (one per occurrence of an event kind) as thumbnails, sortable by onset, heart
// rate or duration, and "Перейти". The caller sets the caption, the lead flags, Events and
// TargetPosition, runs the window, and on modal result 1 with TargetPosition not negative moves
// there. The window changes nothing in the study.
class TEventViewWnd : public TReviewForm
{
public:
    explicit TEventViewWnd(const TPageContext& context, QWidget* owner = nullptr, const TReviewPlace& place = {});

    TEventViewModel& Model;
    std::vector<TEventViewItem>& Events;
    std::int32_t& TargetPosition;
    std::int32_t& CurrentIndex;

    QLabel* Label1 = nullptr;
    QComboBox* SortCombo = nullptr;

    // The chosen order; the current record stays current.
    void SortComboChange();

protected:
    void ArrangeButtons() override;
};
