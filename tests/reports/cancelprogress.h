#pragma once

#include "foundation/progress.h"

// A progress window that is up and answers "cancelled" from the `cancelAt`-th step progress on,
// as a user pressing Cancel while that form is prepared.
struct CancelProgress : IProgress
{
    explicit CancelProgress(int cancelAt)
        : cancelAt(cancelAt)
    {
    }
    int cancelAt;
    int steps = 0;
    bool Report(std::int32_t, std::int64_t, std::int64_t) override { return false; }
    bool Visible() override { return true; }
    void Open(const std::string&, std::uint8_t, std::int8_t) override { }
    void BeginStep(const std::string&, std::int32_t, std::int32_t) override { }
    void SetStepProgress(std::int32_t) override { ++steps; }
    bool Cancelled() override { return steps >= cancelAt; }
    void Finish() override { }
};
