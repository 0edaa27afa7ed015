#pragma once

#include <optional>

#include "gui/report/printerseam.h"

// The flags and counters of one preparation of a composite report, read by every report form and
// picture. User-interface thread only.
struct TReportRunState
{
    bool CountingPass = false; // pages are counted before printing, or prepared for the preview
    bool ExportPass = false; // the passes of a file export
    bool Cancelled = false; // the user cancelled in the progress window
    int FormCount = 0; // forms in the composite: the divisor of the progress
    int PreparedCount = 0; // forms whose preparation has started in this run
    int TotalPages = 0; // the composite's page total, from the counting pass
    int CurrentPage = 0; // the composite's page counter, 0 before every pass
    // The resolution every pass of the run lays out at (dots per inch): the printer's, or 300
    // without a printer. Counting and printing at one resolution give one pagination.
    double Resolution = 300;
    // The current printer as described when the run started (none: no printer installed): the
    // forms of the run read it rather than ask the print system again, form after form.
    // PrinterDescribed is false until a run has described it.
    std::optional<gui::PrinterInfo> Printer;
    bool PrinterDescribed = false;
};

// Describes the current printer once for a run (no printers: none) and answers the resolution
// its passes lay out at.
double DescribeRunPrinter(TReportRunState& run, const gui::PrinterSeam* printers);

// The run state of the program's reports; forms take the object they are given, this is the one
// the program gives them.
extern TReportRunState ReportRun;
