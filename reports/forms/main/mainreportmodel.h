#pragma once

#include <array>
#include <string>

class TResearch;

// Every text and band decision of the main results page for one study, computed at print time
// from the study (never the current-study global); the page's form only places them. Qt-free.
// "—" stands for a missing or zero value, as the page prints it.
struct TMainReportTexts
{
    // Bands.
    bool EcgBand = true; // a study with ECG (kind bits 0xF00F), off with "DisableFirstPageInReport"
    bool PaceBand = false; // with the ECG band and a pacing type above 0
    bool BpBand = false; // a study with blood pressure (kind bits 0xF0), off with that preference too
    bool NoteTopLine = true; // the conclusion's top line under the results
    bool BorderShape = false; // the line under the ECG results when pacing follows

    // Patient.
    std::string Type, Age, Sex, Height, Weight, Duration, Department, Palate, MedCard;

    // ECG results.
    std::string Complexes, Artefacts;
    struct Column
    {
        std::string Total, Singles, Couplets, Runs, RunComplexes, LongestRun, LongestRunDetail, Bigeminy, Trigeminy;
    };
    Column Ventricular;
    Column Supraventricular;
    std::string Pauses, MaxPause;
    bool SleepSplit = false; // distinct sleep times: whole/day/night and the circadian index
    std::string HrateTitle, Hrate, Circadian, MaxHr, MinHr;
    bool ShiftRows = false; // a longest run's detail line needs the rows below moved down

    // Pacing.
    std::string PaceType, PaceCount, PaceAtrial, PaceVentricular, PaceDual;
    bool PaceDetails = false; // a dual-chamber pacemaker with paced beats

    // Blood pressure (TBpSummary): the measurements and, per period (0 day, 1 night), its hours
    // and the means of the systolic, diastolic and mean pressure and of the pulse.
    std::string BpPerformed, BpValid;
    std::array<std::string, 2> BpPeriodTitle;
    std::array<std::array<std::string, 4>, 2> BpMeans;
};

// A study without ECG gets no ECG texts: its ECG band is off and its type line names its blood
// pressure monitoring.
TMainReportTexts MainReportTexts(const TResearch& study, bool disableFirstPage);
