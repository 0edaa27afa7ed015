/*
 * Connects the program to the variability library behind the IVrsLibrary interface. The linked
 * implementation passes each call straight to the library's function, turning references into
 * pointers and filling the reserved arguments with 0. The helpers take any IVrsLibrary, so they
 * work alike on the linked library and on a substitute. InitStudySpectra has to run before
 * GetKindSpectrum, whose beat indices refer to the list it handed over.
 */
#include "study/hrv/vrslibrary.h"

#include <vector>

#include "study/recognize/recognize.h"

namespace {

class TLinkedVrsLibrary final : public IVrsLibrary
{
public:
    int Init(const _vrs_init_struct& params) override { return VRSInit(&params); }
    int Run() override { return VRSRun(); }
    int Continue(const _vrs_init_struct& params) override { return ContinueVRSAnal(&params); }
    int GetResponse(_vrs_responce_struct& response) override { return VRSGetResponce(&response); }
    // The leading :: picks the library's function; without it the method would call itself without
    // end.
    int VRSGetCriterium(long code) override { return ::VRSGetCriterium(code); }
    int VRSPopCriterium(_vrs_criteria_storage& storage, long code) override
    {
        return ::VRSPopCriterium(&storage, code);
    }

    int InitSpectrAnalyzer(const _vrs_spectr_init_struct& setup, const TVrsProgress& progress) override
    {
        return ::InitSpectrAnalyzer(&setup, progress, 0);
    }
    int GetStationarity(int first, int last) override { return ::GetStationarity(first, last, 0); }
    int GetBergSpectrum(int first, int last) override { return ::GetBergSpectrum(first, last, 0); }
    int GetFFTSpectrum(int first, int last) override { return ::GetFFTSpectrum(first, last, 0); }
    int GetSpectralParams(int kind, _vrs_spectra_report& report) override { return ::GetSpectralParams(kind, &report); }
    double GetAmpByFreq(int kind, double frequency) override { return ::GetAmpByFreq(kind, frequency); }
    void DestroySpectrum(int kind) override { ::DestroySpectrum(kind); }
    void DestroyRRs() override { ::DestroyRRs(); }
};

} // namespace

IVrsLibrary& LinkedVrsLibrary()
{
    // One object, built on the first call and shared by all callers; it has no fields, so sharing
    // it adds no state.
    static TLinkedVrsLibrary library;
    return library;
}

TVrsProgress VrsProgress(IProgress* progress, std::int32_t step)
{
    if (progress == nullptr)
        return {};
    // The closure keeps the bare pointer, so the progress object has to outlive every use of it.
    // `cancel` is only ever raised here: a report that answers false leaves an earlier true in
    // place.
    return [progress, step](int done, int total, bool& cancel) {
        if (progress->Report(step, done, total))
            cancel = true;
    };
}

int InitStudySpectra(IVrsLibrary& library, const TRecognize& results, const TVrsProgress& progress)
{
    std::vector<const TViolate*> singles;
    singles.reserve(results.Violates.Single.size());
    for (const TViolate& event : results.Violates.Single)
        singles.push_back(&event);
    _vrs_spectr_init_struct setup;
    setup.Step = VrsDefaultStep;
    setup.Complexes = results.Complexes.Items();
    setup.ComplexCount = results.Complexes.Count();
    setup.Events = singles.data();
    setup.EventCount = static_cast<std::int32_t>(singles.size());
    setup.Rhythms = results.Violates.BaseRhythms.data();
    setup.RhythmCount = static_cast<std::int32_t>(results.Violates.BaseRhythms.size());
    return library.InitSpectrAnalyzer(setup, progress);
}

int GetKindSpectrum(IVrsLibrary& library, int kind, int first, int last)
{
    if (kind == VrsBurgKind)
        return library.GetBergSpectrum(first, last);
    if (kind == VrsFourierKind)
        return library.GetFFTSpectrum(first, last);
    return -1;
}
