#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/signalview.h"
#include "foundation/loaders/pwavelibrary.h"
#include "outside/pwavix/pwavix.h"
#include "study/recognize/beats/complexlist.h"
#include "study/recognize/measures/pwave.h"

class IProgress;

// The P-wave analysis over the run-time library "Pwavix.dll" (TPWaveLibrary), with the
// distribution statistics it keeps across calls.
//
// Contract:
// - Module() null (library or entry missing): Analyze does nothing and the beats keep their
//   fields; otherwise Analyze clears the P fields of the beats first..last and writes at most one
//   description into each of them.
// - A single beat (first = last) before the distribution is built is analysed with every beat,
//   so that the library can build it; only that beat gets a result, and only when its class is
//   'N', 'P' or 'U'.
// - Progress (may be null) gets 100 x (position + 1) / sample count of 100 as AnalysisStepPWave on
//   the library's progress events; a report that answers true stops the library, and the
//   descriptions delivered so far are applied.
// - User-interface thread only.
class TPWaveAnalyzer
{
public:
    explicit TPWaveAnalyzer(const std::string& libraryName = TPWaveLibrary::DefaultLibraryName);

    TPWaveDistribution Distribution;
    IProgress* Progress = nullptr; // not owned
    // The entry Analyze calls: the library's, or a fake a test put in.
    RecognizePFunc recognizeP = nullptr;

    // Analyses beats first..last with the leads whose bit is set in `mask`.
    void Analyze(TComplexList& complexes, const TSignalView& signal, std::int32_t first, std::int32_t last,
        std::uint16_t mask);
    // Whether an entry is there to call (the library, or a fake a test put in).
    bool Usable() const { return recognizeP != nullptr; }
    // The loaded library; null when it or its entry is missing.
    void* Module() const noexcept { return m_library.Module(); }

private:
    struct Found
    {
        std::int32_t Position = 0;
        PWaveInfo Info {};
        std::vector<std::int16_t> Amplitudes;
    };
    static std::int32_t onEvent(void* context, const PWaveEvent* event);

    TPWaveLibrary m_library;
    std::vector<Found> m_results;
    std::int64_t m_sampleCount = 0;
};
