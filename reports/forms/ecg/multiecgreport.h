#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "reports/engine/rootreport.h"

namespace gui {
class ReportImage;
} // namespace gui

// The centre samples of the pages of a multipage printout of the selection first..last (the
// whole signal 0..lastSample when either is negative), `perPage` samples a page: one page for
// every start first, first + n, ... up to last, centred on start + n / 2. A centre never lies
// past the signal's last sample (nor before its first): the last page of a printout that runs to
// the end of the recording is centred on the last sample instead of reading beyond the signal.
std::vector<std::int32_t> MultiEcgPageCentres(
    std::int64_t first, std::int64_t last, std::int64_t perPage, std::int64_t lastSample);

// A multipage printout of the selected ECG: one page per piece of the selection, each the strip
// of the shown channels or the expanded view of one channel, as many samples as the page's
// picture holds (TEcgPrint::Capacity). Printed from the fragment dialog outside the report set;
// the progress window steps and cancels page by page.
class TMultiEcgReport : public TRootReport
{
public:
    explicit TMultiEcgReport(const TReportEnvironment& environment);

    std::int32_t SelStart = -1; // -1: the whole signal
    std::int32_t SelEnd = -1;
    int Amplitude = 10;
    int Speed = 250;
    std::array<bool, 4> Shown { true, true, true, true }; // leads 1-3, then the pacemaker channel
    int DiscLead = 0; // -1: the standard strip of the channels; else the expanded view of it

    gui::ReportBand* DataBand = nullptr;
    gui::ReportImage* EcgImage = nullptr;

    void PreparePass() override;
    void DataBandBeforePrint(bool& print);

    // The samples a page holds at this pass (after the preparation started).
    std::int64_t SamplesPerPage() const { return m_perPage; }

private:
    std::int64_t m_perPage = 0;
};
