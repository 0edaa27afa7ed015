/*
 * Binds five entry points of a library named by the caller to function pointers, and can set them
 * all back to null.
 */
#include "foundation/bpmprocessor.h"

TBpmProcessor::TBpmProcessor(const std::string& libraryName)
    : TDllWrapper(libraryName)
{
    BindAll();
}

void TBpmProcessor::BindEntries()
{
    BindEntry(calculateAdOscMethod, "calculateAdOscMethod");
    BindEntry(calculateAdAuscMethod, "calculateAdAuscMethod");
    BindEntry(SizeOfResponce, "SizeOfResponce");
    BindEntry(correctionAd, "correctionAd");
    BindEntry(KorotkoffFiltration, "KorotkoffFiltration");
}

// Must clear the same pointers that BindEntries fills; one left out would keep its old address
// after a reset.
void TBpmProcessor::ResetEntries()
{
    calculateAdOscMethod = nullptr;
    calculateAdAuscMethod = nullptr;
    SizeOfResponce = nullptr;
    correctionAd = nullptr;
    KorotkoffFiltration = nullptr;
}
