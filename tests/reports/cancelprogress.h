#pragma once

#include "foundation/progress.h"
#include "support/reportrecorder.h"

// A progress window that is up and answers "cancelled" from the `cancelAt`-th step progress on,
// as a user pressing Cancel while that form is prepared.
struct CancelProgress : testsupport::QuietProgress
{
    explicit CancelProgress(int cancelAt)
        : cancelAt(cancelAt)
    {
    }
    int cancelAt;
    int steps = 0;
    bool Visible() override { return true; }
    void SetStepProgress(std::int32_t) override { ++steps; }
    bool Cancelled() override { return steps >= cancelAt; }
};
