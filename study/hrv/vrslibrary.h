#pragma once

#include <cstdint>

#include "outside/hevra/hevra.h"
#include "core/progress.h"

// The entries of the variability library as the trend fills, the variability periods, the
// criteria of reduced variability and the summary tables call them, so that tests can put a
// recording fake in its place. LinkedVrsLibrary() is the linked library itself.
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
    // The spectra of fragments of beats, as the library's header orders the calls.
    virtual int InitSpectrAnalyzer(const _vrs_spectr_init_struct& setup, const TVrsProgress& progress, long reserved)
        = 0;
    virtual int GetStationarity(int first, int last, long reserved) = 0;
    virtual int GetFFTSpectrum(int first, int last, long reserved) = 0;
    virtual int GetSpectralParams(int kind, _vrs_spectra_report& report) = 0;
    virtual void DestroySpectrum(int kind) = 0;
};

IVrsLibrary& LinkedVrsLibrary();

// The progress closure of InitSpectrAnalyzer over the program's progress: each call (done, total,
// cancel) becomes Report(step, done, total), and a report that answers true sets cancel. A null
// progress gives an empty closure, with which the library reports nothing.
TVrsProgress VrsProgress(IProgress* progress, std::int32_t step);
