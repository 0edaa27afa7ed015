/*
 * Ties the entry pointers of the blood-pressure library to their exported names, in the table the
 * base class walks to bind and clear them.
 */
#include "foundation/loaders/bpmprocessor.h"

TBpmProcessor::TBpmProcessor(const std::string& libraryName)
    : TDllWrapper(libraryName)
{
    BindAll();
}

TDllWrapper::TEntryTable TBpmProcessor::Entries()
{
    return {
        { calculateAdOscMethod, "calculateAdOscMethod" },
        { calculateAdAuscMethod, "calculateAdAuscMethod" },
        { SizeOfResponce, "SizeOfResponce" },
        { correctionAd, "correctionAd" },
        { KorotkoffFiltration, "KorotkoffFiltration" },
    };
}
