#pragma once

#include <cstdint>
#include <string>

#include "foundation/loaders/dllwrapper.h"

// The blood-pressure post-processing library ("Tonalg.dll", libtonalg.so in the library folder).
// The records it exchanges (parameters, result buffer of SizeOfResponce() bytes, correction
// records) belong to the blood-pressure analysis and pass through here as untyped pointers.
// The library is called on one thread only.
class TBpmProcessor : public TDllWrapper
{
public:
    static constexpr const char* DefaultLibraryName = "Tonalg.dll";

    // Oscillometric method over count samples; fills the result buffer; true on success.
    using TCalculateAdOscMethod = bool (*)(const std::int16_t* oscillation, const std::int16_t* pressure,
        std::int32_t count, const void* parameters, void* result);
    // Auscultatory method over count samples of the Korotkoff channel; true on success.
    using TCalculateAdAuscMethod = bool (*)(const std::int16_t* korotkoff, const std::int16_t* pressure,
        std::int32_t count, const void* parameters, void* result);
    // Size in bytes of one result record.
    using TSizeOfResponce = std::int32_t (*)();
    // Corrects count correction records in place and completes the result each one points to.
    using TCorrectionAd = std::int32_t (*)(void* records, std::int32_t count);

    explicit TBpmProcessor(const std::string& libraryName = DefaultLibraryName)
        : TDllWrapper(libraryName)
    {
        BindAll();
    }

    TCalculateAdOscMethod calculateAdOscMethod = Entry(calculateAdOscMethod, "calculateAdOscMethod");
    TCalculateAdAuscMethod calculateAdAuscMethod = Entry(calculateAdAuscMethod, "calculateAdAuscMethod");
    TSizeOfResponce SizeOfResponce = Entry(SizeOfResponce, "SizeOfResponce");
    TCorrectionAd correctionAd = Entry(correctionAd, "correctionAd");
    TEntry KorotkoffFiltration
        = Entry(KorotkoffFiltration, "KorotkoffFiltration"); // bound for completeness, never called
};
