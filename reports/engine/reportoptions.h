#pragma once

#include <string>

class TSettingsStore;

// Which pages the report holds, what the page header says, colour and the signature lines of
// the main results page; two values of the JSON export. Loaded once at start-up from the
// settings section "Report"; user-interface thread only. The page switches and the QT trend kind
// belong to the report forms (ReportForms, reportforms.h), which give their value names and
// defaults: a new options object holds those defaults.
struct TReportOptions
{
    TReportOptions();

    std::string Hospital;
    bool ColorReport = true;
    bool DoctorSign = false;
    bool DiagnostSign = true;
    bool AssistantSign = false;
    bool MainRepPage;
    bool VioTablePage;
    bool VioTrendPage;
    bool EpisodesPage;
    bool EcgSamplePage;
    bool BaseStatPage;
    bool VrsLegacyPage;
    bool VrsVkrPage;
    bool RhythmSitePage;
    bool VrsScatterPage;
    bool VrsSpectrPage;
    bool StTrendPage;
    bool StTablePage;
    bool StSamplePage;
    bool StRegressPage;
    bool QtTrendPage;
    int QtTrendKind; // 0 every QT trend, 1 corrected only, 2 uncorrected only
    bool QtTablePage;
    bool QtSamplePage;
    bool QtRegressPage;
    bool SummaryPage;
    bool JsonSupressTitle = true;
    std::string JsonGraphFont = "Arial Narrow";
};

extern TReportOptions ReportOptions;

// Reads the options from the settings section "Report" (not created): a missing value keeps what
// `options` holds, `QtTrendKind` is taken only from 0 to 2, and with no signature line switched
// on the diagnostician's is.
void LoadReportOptions(TReportOptions& options);

// Writes every value of section "Report" but the two JSON values into `store` (the section
// created when missing) in the order Hospital, ColorReport, DoctorSign, DiagnostSign,
// AssistantSign, then each form's switch followed by its choice (QtTrendKind after QtTrendPage).
// False when a value could not be saved.
bool SaveReportOptions(TSettingsStore& store, const TReportOptions& options);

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
