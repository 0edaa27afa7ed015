#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "study/signal/timebase.h"

// What the main window needs of the one open study: the facts its commands, status bar and page
// hosting read, and the few operations its save, close and error handling run. The program's
// implementation sits over the study model; tests give a fake. Every call is made on the
// user-interface thread.

// Facts of the open study that enable commands and fill the status bar.
struct TStudyFacts
{
    bool HasScreening = false; // the recorder's screening results are held
    bool HasComplexes = false; // the study has beats
    bool HasBpPart = false; // a blood-pressure part (measurements or not)
    bool HasBpMeasurements = false;
    uint8_t AnalysedLeads = 0; // bit 0..2: lead 1..3 switched on for analysis
    bool FilteredSignal = false; // the filtered signal copy is in use
    bool EasiLeads = false;
    bool RestoredLeads = false;
    bool ConvertedSignal = false; // converted from its source recording file
    bool SourceHas12Leads = false; // that source file holds 12 leads
    bool ConversionReducedLeads = false; // the conversion reduced the leads
};

// One selected interval, sample indexes, both ends included.
struct TSelectedInterval
{
    int32_t Start = 0;
    int32_t End = 0;
};

class IStudyCommands
{
public:
    virtual ~IStudyCommands() = default;

    virtual bool IsLoaded() const = 0;
    // Start, end, kind and sample count; a default record (no kind bits) without a study.
    virtual TTimeBase TimeBase() const = 0;
    virtual std::string Caption() const = 0; // shown after the program's title
    virtual std::string FileName() const = 0; // empty: never saved
    // A study file of the study's default name exists in the data folder already.
    virtual bool DefaultFileExists() const = 0;
    // The name (no extension) under which a save puts a study that has no FileName yet.
    virtual std::string DefaultFileName() const = 0;
    virtual bool HasUndoEdits() const = 0; // the undo edit journal is not empty
    virtual std::vector<TSelectedInterval> Selection() const = 0;
    virtual TStudyFacts Facts() const = 0;
    virtual bool StPending() const = 0; // ST results out of date
    virtual bool QtPending() const = 0; // QT results out of date

    // Saves the study under its own name with progress (bringing pending ST and QT up to date);
    // returns the study's last error code, 0 on success, -4 when the disk is full.
    virtual int Save() = 0;
    // Frees the study's data: no study is loaded afterwards.
    virtual void Clear() = 0;
    // Writes a copy of the study's files as the study file `path` (its companions beside it),
    // leaving the study's own files and name untouched; the last error code, 0 on success.
    virtual int SaveCopy(const std::string& path) = 0;
};

// The stand-in while no study model is attached: never a study loaded, nothing to save.
class TNoStudy final : public IStudyCommands
{
public:
    bool IsLoaded() const override { return false; }
    TTimeBase TimeBase() const override { return {}; }
    std::string Caption() const override { return {}; }
    std::string FileName() const override { return {}; }
    bool DefaultFileExists() const override { return false; }
    std::string DefaultFileName() const override { return {}; }
    bool HasUndoEdits() const override { return false; }
    std::vector<TSelectedInterval> Selection() const override { return {}; }
    TStudyFacts Facts() const override { return {}; }
    bool StPending() const override { return false; }
    bool QtPending() const override { return false; }
    int Save() override { return 0; }
    void Clear() override {}
    int SaveCopy(const std::string&) override { return -3; }
};
