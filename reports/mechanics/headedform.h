#pragma once

#include "reports/engine/rootreport.h"

// A report form whose title band heads every page of the form (HeadEveryPage) above its data
// band. The form builds both bands; its own handlers call these first.
class THeadedForm : public TRootReport
{
public:
    using TRootReport::TRootReport;

    gui::ReportBand* TitleBand = nullptr;
    gui::ReportBand* DataBand = nullptr;

    // The base's preparation; then the title band opens the form.
    void QuickRepBeforePrint(bool& printReport) override;
    // The page counted; then the title band heads the page.
    void QuickRepStartPage() override;
};
