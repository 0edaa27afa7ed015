#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/progress.h"

namespace testsupport {

// A progress window that is never up, never cancelled and goes on at every report; the tests'
// own progress windows override what they watch.
class QuietProgress : public IProgress
{
public:
    bool Report(std::int32_t, std::int64_t, std::int64_t) override { return false; }
    bool Visible() override { return false; }
    void Open(const std::string&, std::uint8_t, std::int8_t) override { }
    void BeginStep(const std::string&, std::int32_t, std::int32_t) override { }
    void SetStepProgress(std::int32_t) override { }
    bool Cancelled() override { return false; }
    void Finish() override { }
};

// A progress window for the tests of long loops: it records every report and answers it through
// Answer (none: go on). It shows nothing, so an operation that drives a window meets one that is
// never up and never cancelled.
class ReportRecorder : public QuietProgress
{
public:
    struct Entry
    {
        std::int32_t Step = 0;
        std::int64_t Done = 0;
        std::int64_t Total = 0;
        bool operator==(const Entry&) const = default;
    };

    std::vector<Entry> Reports;
    // Called with each report once it is recorded; true asks the loop to stop.
    std::function<bool(const Entry&)> Answer;

    bool Report(std::int32_t step, std::int64_t done, std::int64_t total) override
    {
        Reports.push_back({ step, done, total });
        return Answer && Answer(Reports.back());
    }

    // The done parts of the reports, in order.
    std::vector<std::int64_t> Done() const
    {
        std::vector<std::int64_t> done;
        for (const Entry& e : Reports)
            done.push_back(e.Done);
        return done;
    }
};

} // namespace testsupport
