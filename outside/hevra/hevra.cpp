#include "outside/hevra/hevra.h"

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
