#include "gui/report/schedulerwait.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QCoreApplication>

#include "core/progress.h"
#include "core/termsignal.h"

namespace gui {
namespace {

// What the asking thread and the waiting one share.
struct Question
{
    std::function<void(const std::atomic<bool>&)> Ask;
    std::function<void(bool)> Settle;
    std::atomic<bool> Abandoned { false }; // GivenUp, read without the lock by Ask

    std::mutex Lock;
    std::condition_variable Changed;
    bool Answered = false; // from here the question is no longer given up
    bool Done = false;
    bool GivenUp = false;
};

void Answer(const std::shared_ptr<Question>& question)
{
    question->Ask(question->Abandoned);
    bool givenUp = false;
    {
        const std::lock_guard lock(question->Lock);
        question->Answered = true;
        givenUp = question->GivenUp;
    }
    if (question->Settle)
        question->Settle(givenUp);
    const std::lock_guard lock(question->Lock);
    question->Done = true;
    question->Changed.notify_all();
}

} // namespace

SchedulerAnswer AskScheduler(std::function<void(const std::atomic<bool>& givenUp)> ask, const SchedulerWait& wait,
    std::function<void(bool givenUp)> settle)
{
    auto question = std::make_shared<Question>();
    question->Ask = std::move(ask);
    question->Settle = std::move(settle);
    std::thread([question] { Answer(question); }).detach();

    // The window is asked often enough to hear a cancel within a second.
    constexpr std::chrono::milliseconds Poll { 100 };
    IProgress* progress = wait.Progress;
    const auto started = std::chrono::steady_clock::now();
    bool told = false;
    bool opened = false;
    SchedulerAnswer answer = SchedulerAnswer::Answered;
    std::unique_lock lock(question->Lock);
    while (!question->Done) {
        question->Changed.wait_for(lock, told ? Poll : std::min(Poll, wait.Bound));
        if (question->Done)
            break;
        lock.unlock();
        const bool silent = std::chrono::steady_clock::now() - started >= wait.Bound;
        bool stop = false;
        if (!told && silent && progress != nullptr) {
            told = true;
            opened = !progress->Visible();
            if (opened)
                progress->Open("Печать отчета", 0, 3);
            progress->BeginStep("Принтер не отвечает", 100, 1);
        }
        if (progress != nullptr && progress->Visible()) {
            // A window up for other work keeps its bar until it says the printer does not answer.
            if (told)
                progress->SetStepProgress(100);
            else
                QCoreApplication::processEvents();
            stop = progress->Cancelled();
        } else {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            stop = core::TerminationStopsWork() || (silent && progress == nullptr && wait.GiveUpAtBound);
        }
        lock.lock();
        if (stop && !question->Answered) {
            question->GivenUp = true;
            question->Abandoned = true;
            answer = SchedulerAnswer::GivenUp;
            break;
        }
    }
    lock.unlock();
    if (opened)
        progress->Finish();
    return answer;
}

} // namespace gui
