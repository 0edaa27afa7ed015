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

    // The title band opens the form, and the data band starts the pass without lines: the form
    // adds the lines of this pass.
    void PreparePass() override;
    // The page counted; then the title band heads the page.
    void QuickRepStartPage() override;
};
