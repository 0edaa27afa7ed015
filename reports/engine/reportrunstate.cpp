/*
 * Holds the shared run state and records its printer once, even when none exists.
 */
#include "reports/engine/reportrunstate.h"

TReportRunState ReportRun;

double DescribeRunPrinter(TReportRunState& run, const gui::PrinterSeam* printers)
{
    run.Printer = printers != nullptr ? printers->CurrentPrinter() : std::nullopt;
    run.PrinterDescribed = true;
    return gui::PassResolution(run.Printer);
}
