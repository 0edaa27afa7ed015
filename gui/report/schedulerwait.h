#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class IProgress;

namespace gui {

// How a question to the print scheduler is waited for: libcups waits for a silent scheduler
// without end, so every question is asked on a thread of its own while the window's thread goes
// on answering.
struct SchedulerWait
{
    // The progress window that says the printer does not answer and hears the cancel: it is
    // opened for that when it is not up. None: the window's thread processes what is pending but
    // the user's input.
    IProgress* Progress = nullptr;
    // How long the scheduler may stay silent before the window says so.
    std::chrono::milliseconds Bound { 10000 };
    // Without a progress window nobody can give the question up: true gives it up once the bound
    // has passed, without a word (a question the program can do without); false waits for the
    // answer or the end of the session.
    bool GiveUpAtBound = false;
};

enum class SchedulerAnswer : std::uint8_t
{
    Answered,
    // The cancel in the progress window, the end of the session or the bound gave the question
    // up before the scheduler answered.
    GivenUp,
};

// Runs `ask` on a thread of its own and waits for it under `wait`: after the bound of silence
// the progress window says "Принтер не отвечает", and its cancel, or the end of the session,
// gives the question up. Only a question not yet answered is given up: once `ask` has returned,
// the wait runs to the end of `settle`, which runs after `ask` on the same thread and is told
// whether the question was given up (a job the scheduler took then is withdrawn). A question
// given up runs on to its end alone: what `ask` and `settle` share with the caller must be owned
// by them. `ask` is told (`givenUp`) when nobody waits for it any more, so that a question of
// several calls asks no more once the scheduler answers again, perhaps as the program ends.
SchedulerAnswer AskScheduler(std::function<void(const std::atomic<bool>& givenUp)> ask, const SchedulerWait& wait,
    std::function<void(bool givenUp)> settle = {});

// The answer of `ask` asked as above; none when the question was given up.
template <typename Answer>
std::optional<Answer> AskSchedulerFor(
    std::function<Answer(const std::atomic<bool>& givenUp)> ask, const SchedulerWait& wait)
{
    auto answer = std::make_shared<std::optional<Answer>>();
    const auto asked = [answer, ask = std::move(ask)](const std::atomic<bool>& givenUp) { *answer = ask(givenUp); };
    if (AskScheduler(asked, wait) == SchedulerAnswer::GivenUp)
        return std::nullopt;
    return std::move(*answer);
}

} // namespace gui
