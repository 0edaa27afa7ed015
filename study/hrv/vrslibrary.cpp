#include "study/hrv/vrslibrary.h"

namespace {

class TLinkedVrsLibrary final : public IVrsLibrary
{
public:
    int Init(const _vrs_init_struct& params) override { return VRSInit(&params); }
    int Run() override { return VRSRun(); }
    int Continue(const _vrs_init_struct& params) override { return ContinueVRSAnal(&params); }
    int GetResponse(_vrs_responce_struct& response) override { return VRSGetResponce(&response); }
    int VRSGetCriterium(long code) override { return ::VRSGetCriterium(code); }
    int VRSPopCriterium(_vrs_criteria_storage& storage, long code) override
    {
        return ::VRSPopCriterium(&storage, code);
    }
    int InitSpectrAnalyzer(const _vrs_spectr_init_struct& setup, const TVrsProgress& progress, long reserved) override
    {
        return ::InitSpectrAnalyzer(&setup, progress, reserved);
    }
    int GetStationarity(int first, int last, long reserved) override
    {
        return ::GetStationarity(first, last, reserved);
    }
    int GetFFTSpectrum(int first, int last, long reserved) override { return ::GetFFTSpectrum(first, last, reserved); }
    int GetSpectralParams(int kind, _vrs_spectra_report& report) override { return ::GetSpectralParams(kind, &report); }
    void DestroySpectrum(int kind) override { ::DestroySpectrum(kind); }
};

} // namespace

IVrsLibrary& LinkedVrsLibrary()
{
    static TLinkedVrsLibrary library;
    return library;
}

TVrsProgress VrsProgress(IProgress* progress, std::int32_t step)
{
    if (progress == nullptr)
        return {};
    return [progress, step](int done, int total, bool& cancel) {
        if (progress->Report(step, done, total))
            cancel = true;
    };
}
