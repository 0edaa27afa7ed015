#pragma once

#include <cstdint>

#include "outside/hevra/hevra.h"
#include "core/progress.h"

class TRecognize;

// The entries of the variability library as the trend fills, the variability periods, the
// criteria of reduced variability, the spectra and the summary tables call them, so that tests can
// put a recording fake in its place. LinkedVrsLibrary() is the linked library itself. The spectrum
// entries drop the library's reserved arguments (always 0).
class IVrsLibrary
{
public:
    virtual ~IVrsLibrary() = default;
    virtual int Init(const _vrs_init_struct& params) = 0; // VRSInit
    virtual int Run() = 0; // VRSRun
    virtual int Continue(const _vrs_init_struct& params) = 0; // ContinueVRSAnal
    virtual int GetResponse(_vrs_responce_struct& response) = 0; // VRSGetResponce
    // Asked right after a run with (range count << 16) | period (1 night, 2 morning, 3 whole).
    virtual int VRSGetCriterium(long code) = 0;
    virtual int VRSPopCriterium(_vrs_criteria_storage& storage, long code) = 0;

    virtual int InitSpectrAnalyzer(const _vrs_spectr_init_struct& setup, const TVrsProgress& progress) = 0;
    virtual int GetStationarity(int first, int last) = 0;
    virtual int GetBergSpectrum(int first, int last) = 0;
    virtual int GetFFTSpectrum(int first, int last) = 0;
    virtual int GetSpectralParams(int kind, _vrs_spectra_report& report) = 0;
    virtual double GetAmpByFreq(int kind, double frequency) = 0;
    virtual void DestroySpectrum(int kind) = 0;
    virtual void DestroyRRs() = 0;
};

IVrsLibrary& LinkedVrsLibrary();

// The progress closure of InitSpectrAnalyzer over the program's progress: each call (done, total,
// cancel) becomes Report(step, done, total), and a report that answers true sets cancel. A null
// progress gives an empty closure, with which the library reports nothing.
TVrsProgress VrsProgress(IProgress* progress, std::int32_t step);

// Hands the study's beats and single rhythm events to the spectra (InitSpectrAnalyzer with the
// grid step 1/1024 Hz); the beat indices of later spectrum calls are indices into that beat list.
// The library copies what it needs, so the event pointer array lives only for this call. Answers
// InitSpectrAnalyzer's result.
int InitStudySpectra(IVrsLibrary& library, const TRecognize& results, const TVrsProgress& progress = {});

// The spectrum of `kind` (VrsBurgKind, VrsFourierKind) over beats first .. last: GetBergSpectrum
// or GetFFTSpectrum. -1 for another kind.
int GetKindSpectrum(IVrsLibrary& library, int kind, int first, int last);
