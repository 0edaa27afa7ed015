#include "outside/hevra/hevra.h"

#include "outside/hevra/spectrum.h"
#include "outside/hevra/variability.h"

namespace {

// The one analysis state of the process (the entries are not re-entrant).
hevra::VariabilityAnalysis& analysis()
{
    static hevra::VariabilityAnalysis state;
    return state;
}

} // namespace

int VRSInit(const _vrs_init_struct* params)
{
    if (params == nullptr) {
        analysis().forget();
        return -1;
    }
    analysis().start(*params);
    return 0;
}

int VRSRun()
{
    return analysis().run() ? 0 : -1;
}

int ContinueVRSAnal(const _vrs_init_struct* params)
{
    if (params == nullptr)
        return -1;
    analysis().add(*params);
    return 0;
}

int VRSGetResponce(_vrs_responce_struct* response)
{
    if (response == nullptr)
        return -1;
    return analysis().response(*response);
}

int VRSGetCriterium(long code)
{
    return analysis().criterion(code);
}

int VRSPopCriterium(_vrs_criteria_storage* storage, long code)
{
    if (storage == nullptr)
        return 0;
    return analysis().popCriterion(*storage, code);
}

namespace {

hevra::SpectrumAnalyzer& spectra()
{
    static hevra::SpectrumAnalyzer state;
    return state;
}

} // namespace

int InitSpectrAnalyzer(const _vrs_spectr_init_struct* setup, const TVrsProgress& progress, long)
{
    if (setup == nullptr) {
        spectra().destroyCopy();
        return -1;
    }
    return spectra().init(*setup, progress) ? 0 : -1;
}

int GetStationarity(int first, int last, long)
{
    return spectra().stationarity(first, last);
}

int GetBergSpectrum(int first, int last, long)
{
    return spectra().spectrum(VrsBurgKind, first, last);
}

int GetFFTSpectrum(int first, int last, long)
{
    return spectra().spectrum(VrsFourierKind, first, last);
}

int GetSpectralParams(int kind, _vrs_spectra_report* report)
{
    if (report == nullptr)
        return -1;
    return spectra().params(kind, *report);
}

double GetAmpByFreq(int kind, double frequency)
{
    return spectra().density(kind, frequency);
}

void DestroySpectrum(int kind)
{
    spectra().destroy(kind);
}

void DestroyRRs()
{
    spectra().destroyCopy();
}
