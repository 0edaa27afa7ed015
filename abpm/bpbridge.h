#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "abpm/bpanalysis.h"
#include "outside/tonalg/tonalg.h"

class TBpmProcessor;

// What the BP library is told about the patient; the study fills it from its patient and journal.
struct TBpLibraryPatient
{
    int32_t Category = 0; // the journal's 0..5 code
    int32_t Age = 0; // whole years
    std::array<uint8_t, 48> Setup {}; // the journal's recording set-up reference, as stored
};

// The blood-pressure part's way to the BP algorithm library: post-processing of each measurement's
// raw cuff signal and the study-wide auto-correction, with the library's records built from and
// landing in the measurements (TPostProcessData, TAutoCorrectData). Without a usable library every
// step does nothing beyond clearing the results it owns, and the selection works from the
// recorder's values.
//
// A library is usable when all four called entries are there and its SizeOfResponce() equals the
// record size of tonalg.h; anything else is treated as an absent library. Calls are made on the
// caller's thread; what a library entry throws is caught.
class TBpLibraryBridge
{
public:
    TBpLibraryBridge(); // no library
    // Entries from a table (a loaded library, or a test's stand-in).
    explicit TBpLibraryBridge(const tonalg::TTonalgApi& api);
    ~TBpLibraryBridge();
    TBpLibraryBridge(const TBpLibraryBridge&) = delete;
    TBpLibraryBridge& operator=(const TBpLibraryBridge&) = delete;

    // Loads the library by its historical name ("Tonalg.dll": libtonalg.so of the program's
    // library folder) and keeps it loaded for the bridge's life. A missing library gives a bridge
    // without one.
    static std::unique_ptr<TBpLibraryBridge> Load(const std::string& libraryName = "Tonalg.dll");

    // Where the patient's category, age and set-up come from; empty: all zero.
    void SetPatient(std::function<TBpLibraryPatient()> patient) { m_patient = std::move(patient); }

    bool Usable() const { return m_usable; }

    // The library is usable, the part has measurements and its BP signal file holds samples.
    bool CanPostProcess(const TBpAnalysis& bp) const;
    // CanPostProcess, the measurement has a signal, and its oscillometric code (low byte) does not
    // say patient cancel, cuff missing, air leak or kinked tube (80, 82, 83, 84).
    bool IsPostProcessable(const TBpAnalysis& bp, const TBpMeasure& m) const;

    // Post-processes every measurement when CanPostProcess.
    void PostProcessAll(TBpAnalysis& bp);
    // Clears both post-processed results, then, when the measurement is post-processable, passes
    // at most 180 s of its samples to the oscillometric and then the auscultatory calculation.
    void PostProcess(const TBpAnalysis& bp, TBpMeasure& m);
    // Clears every measurement's auto-correction result and sources, then corrects all the
    // post-processable ones in one library call and keeps what it returns.
    void AutoCorrect(TBpAnalysis& bp);
    // After the selection: gives the library one measurement's sources and values so that it
    // completes the measurement's auto-correction result. Only for a valid result.
    void UpdateCorrectionData(const TBpAnalysis& bp, TBpMeasure& m);

private:
    TBpLibraryPatient Patient() const;
    tonalg::TBpPostProcessParams MakeParams(const TBpAnalysis& bp, const TBpMeasure& m) const;

    std::unique_ptr<TBpmProcessor> m_processor;
    tonalg::TTonalgApi m_api;
    bool m_usable = false;
    std::function<TBpLibraryPatient()> m_patient;
};

// Sets the library steps of `link` (PostProcessAll, AutoCorrect, UpdateCorrectionData,
// CanPostProcess) to those of `bridge` for `bp`; the caller then hands the link to bp.SetLink.
// The bridge and the part must outlive every use of the link.
void LinkBpLibrary(TBpStudyLink& link, TBpLibraryBridge& bridge, const TBpAnalysis& bp);
