#pragma once

#include <functional>

#include "pages/beateditanalysis.h"

// Stands for the analysis a page hands its beat edits to: each re-run goes to `Call` with quiet as
// 1 or 0.
class BeatEditRecorder final : public IBeatEditAnalysis
{
public:
    std::function<void(int quiet)> Call;
    void RerunAfterBeatEdit(bool quiet) override
    {
        if (Call)
            Call(quiet ? 1 : 0);
    }
};
