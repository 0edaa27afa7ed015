#pragma once

// A variability library that answers at once, so that the benchmarks of the HRV page measure the
// page's own work: a fixed time-domain response, stationary fragments, spectra obtained and flat
// densities.

#include "study/hrv/vrslibrary.h"

namespace benchday {

class TInstantVrsLibrary final : public IVrsLibrary
{
public:
    int Init(const _vrs_init_struct&) override { return 0; }
    int Run() override { return 0; }
    int Continue(const _vrs_init_struct&) override { return 0; }
    int GetResponse(_vrs_responce_struct& response) override
    {
        response.NnCountWord = 99;
        response.MeanNn = 200;
        response.MinNn = 150;
        response.MaxNn = 250;
        response.Sdnn = 20;
        return 100;
    }
    int VRSGetCriterium(long) override { return 0; }
    int VRSPopCriterium(_vrs_criteria_storage&, long) override { return 0; }

    int InitSpectrAnalyzer(const _vrs_spectr_init_struct&, const TVrsProgress&) override { return 0; }
    int GetStationarity(int, int) override { return 10; }
    int GetBergSpectrum(int, int) override { return 0; }
    int GetFFTSpectrum(int, int) override { return 0; }
    int GetSpectralParams(int, _vrs_spectra_report& report) override
    {
        report = {};
        report.LfLower = VrsLfLower;
        report.HfLower = VrsHfLower;
        return 0;
    }
    double GetAmpByFreq(int, double) override { return 0.01; }
    void DestroySpectrum(int) override { }
    void DestroyRRs() override { }
};

} // namespace benchday
