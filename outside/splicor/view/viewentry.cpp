// The exported entry of the 12-lead view; only libsplicor.so holds it.
#include "outside/splicor/splicor.h"
#include "outside/splicor/view/showecgview.h"

extern "C" std::uint8_t _EcgView(
    const THostInterface* /*host*/, TPluginData* data, const char* signalPath, std::int32_t* leadChoice)
{
    try {
        return splicor::ShowEcgView(data, signalPath, leadChoice);
    } catch (...) {
        return 0;
    }
}
