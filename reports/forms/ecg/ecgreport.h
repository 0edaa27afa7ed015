#pragma once

#include <vector>

#include "reports/forms/ecg/ecgfrgmlayout.h"
#include "reports/mechanics/itemforms.h"
#include "reports/mechanics/headedform.h"

class TEcgReportItems;

// "Фрагменты ЭКГ": the ECG fragments the physician picked on the ECG page, each with its expanded
// view, its standard strip or both, its heart rate and its note. Fragments with an expanded view
// take a page each; the standard-only ones follow, packed as many to a page as fit. A thin form
// over the study's fragment list (TEcgReportItems, sorted by position), which it only reads: the
// print order is built for each pass.
class TEcgReport : public THeadedForm
{
public:
    explicit TEcgReport(const TReportEnvironment& environment);

    TFragmentParts Parts;

    double FreeHeight = 0; // the page body left for the data band (native units)
    double UsedHeight = 0; // taken on the current page by packed bands

    // The study's fragments; null without a study.
    const TEcgReportItems* Items() const;
    // The fragments' indexes in the order of this pass.
    const std::vector<int>& PrintOrder() const { return m_order; }

    void PreparePass() override;
    void DataBandBeforePrint();

private:
    // The height a fragment's band needs at least on a page shared with others: its strip, the
    // inset and its note.
    double PackedNeed(int item) const;
    // The space s a note takes at the bottom of a band (0 without one).
    double NoteSpace(const QString& note) const;

    std::vector<int> m_order;
    TItemPageFit m_fit;
};
