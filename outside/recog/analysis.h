#pragma once

#include <atomic>
#include <cstdint>

#include "outside/recog/recog.h"

namespace recog {

// One run of the analysis over validated sections; the result of RecogRunAnalysis.
std::int32_t Run(const TRecogSignalSection& signal, const TRecogParamSection& params, const TRecogCallback& callback,
    const std::atomic<bool>& abort);

// Reports kind 5 (the run cannot be done) and gives -1.
std::int32_t ReportError(const TRecogCallback& callback);

} // namespace recog
