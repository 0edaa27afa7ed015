#pragma once

#include <cstdint>
#include <string>

// The one progress channel of every long operation, for the program, its outside libraries and
// the recorder library alike. Each layer that runs long loops names its own step codes (the
// program's in foundation/progress.h, the CD writer's stages in xorriso.h); the interface only
// carries them.
//
// Two kinds of callers use it:
// - A long loop only reports where it stands: Report(step, done, total). It paces its reports
//   itself (core::ProgressPacer) and stops when Report answers true. How a report shows is the
//   implementer's business.
// - An operation that lays out its own steps drives a window: Open, then per step BeginStep and
//   SetStepProgress, reading Cancelled() after its reports and before the next step, and Finish.
//   An implementer without a window (an adapter to a callback) takes these as no-ops, is never
//   Visible, and answers Cancelled() as its reports were answered.
//
// Cancellation: once the user confirmed a cancel the mark stays set, and a BeginStep neither shows
// the window again nor clears it, until the operation has read it through Cancelled() (a Report
// reads it where its rule answers the mark); the first BeginStep after that read starts afresh.
//
// Called on the thread that runs the operation, from inside it; an implementer is not shared
// between threads.
class IProgress
{
public:
    virtual ~IProgress() = default;

    // `step` has done `done` of `total` (total 100: a percentage). True when the user asked to
    // stop.
    virtual bool Report(std::int32_t step, std::int64_t done, std::int64_t total) = 0;

    // The window is up (an operation shows its progress).
    virtual bool Visible() = 0;
    // Sets the window up for an operation: its caption (UTF-8), mode 1 several steps with the
    // all-steps bar, any other the step bar alone, and the kind of animation.
    virtual void Open(const std::string& caption, std::uint8_t mode, std::int8_t animation) = 0;
    // A new step that covers `share` percent of the operation (negative: the rest); the values of
    // SetStepProgress are divided by `divisor`. Shows the window when it is not up.
    virtual void BeginStep(const std::string& text, std::int32_t share, std::int32_t divisor) = 0;
    virtual void SetStepProgress(std::int32_t value) = 0;
    virtual bool Cancelled() = 0;
    // Closes the window without asking (the operation is over).
    virtual void Finish() = 0;
};

namespace core {

// Passes every call on to another progress; without one (null) nothing shows and nothing cancels.
// The base of a decorator, which overrides what it changes.
class ForwardingProgress : public IProgress
{
public:
    explicit ForwardingProgress(IProgress* inner)
        : m_inner(inner)
    {
    }

    bool Report(std::int32_t step, std::int64_t done, std::int64_t total) override;
    bool Visible() override;
    void Open(const std::string& caption, std::uint8_t mode, std::int8_t animation) override;
    void BeginStep(const std::string& text, std::int32_t share, std::int32_t divisor) override;
    void SetStepProgress(std::int32_t value) override;
    bool Cancelled() override;
    void Finish() override;

protected:
    IProgress* Inner() const { return m_inner; }

private:
    IProgress* m_inner;
};

// Another progress (may be null) with a memory of whether one of its reports asked to stop, for a
// caller that must tell a cancelled operation from a failed one when the operation answers only
// whether it succeeded.
class WatchedProgress final : public ForwardingProgress
{
public:
    using ForwardingProgress::ForwardingProgress;

    // What to hand to the operation: null when there is no progress to watch, so that the
    // operation sees exactly what it would have seen without the watch.
    IProgress* Sink() { return Inner() != nullptr ? this : nullptr; }
    // A report answered true since the watch began.
    bool Stopped() const { return m_stopped; }

    bool Report(std::int32_t step, std::int64_t done, std::int64_t total) override;

private:
    bool m_stopped = false;
};

} // namespace core
