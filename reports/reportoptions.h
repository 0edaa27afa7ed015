#pragma once

#include <string>

// Which pages the report holds, what the page header says, colour and the signature lines of
// the main results page; two values of the JSON export. Loaded once at start-up from the
// settings section "Report"; user-interface thread only.
struct TReportOptions
{
    std::string Hospital;
    bool ColorReport = true;
    bool DoctorSign = false;
    bool DiagnostSign = true;
    bool AssistantSign = false;
    bool MainRepPage = true;
    bool VioTablePage = true;
    bool VioTrendPage = true;
    bool EpisodesPage = true;
    bool EcgSamplePage = true;
    bool BaseStatPage = true;
    bool VrsLegacyPage = true;
    bool VrsVkrPage = true;
    bool RhythmSitePage = true;
    bool VrsScatterPage = true;
    bool VrsSpectrPage = true;
    bool StTrendPage = true;
    bool StTablePage = true;
    bool StSamplePage = true;
    bool StRegressPage = true;
    bool QtTrendPage = true;
    int QtTrendKind = 1; // 0 every QT trend, 1 corrected only, 2 uncorrected only
    bool QtTablePage = true;
    bool QtSamplePage = true;
    bool QtRegressPage = true;
    bool SummaryPage = true;
    bool JsonSupressTitle = true;
    std::string JsonGraphFont = "Arial Narrow";
};

extern TReportOptions ReportOptions;

// Reads the options from the settings section "Report" (not created): a missing value keeps what
// `options` holds, `QtTrendKind` is taken only from 0 to 2, and with no signature line switched
// on the diagnostician's is.
void LoadReportOptions(TReportOptions& options);

// The start-up object of the report options: loads ReportOptions when it is made (the program
// makes it once the settings are loaded).
class TInitRepGlob
{
public:
    TInitRepGlob();
};

namespace gui {
class TChartCanvas;
}

// A dashed line on a chart's canvas from (x1, y1) to (x2, y2), stepped point by point from
// (x1, y1) up to but excluding (x2, y2): dashes of `dash` steps drawn from their start point,
// gaps of `gap` steps; a dash the line ends inside is not drawn.
void DrawDashedLine(gui::TChartCanvas& canvas, int x1, int y1, int x2, int y2, int dash, int gap);
