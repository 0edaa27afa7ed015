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
