#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include "core/progress.h"
#include "gui/report/printerseam.h"

namespace gui::testing {

// Print queues whose scheduler does not answer until the test releases it, standing where the
// print system's calls are: what a print asks and hands over, from which thread, and what it
// withdraws. The hand-off is held from the start; listing and describing answer until the test
// stops the scheduler (StopAnswering), and are held from then on as the hand-off is. A call on
// the window's thread is not held (that would hang the test): it is marked.
class SilentScheduler : public PrintQueues
{
public:
    int answer = 7; // the job number the scheduler gives once released (0: refused)

    QStringList Names() const override
    {
        Listen(false);
        return { QStringLiteral("Lab") };
    }
    QString DefaultName() const override
    {
        Listen(false);
        return QStringLiteral("Lab");
    }
    std::optional<QueueDescription> Describe(const QString&) const override
    {
        Listen(false);
        return QueueDescription {};
    }

    int Submit(const QByteArray&, const QString& file, const QByteArray&, const JobOptions&) const override
    {
        {
            const std::lock_guard lock(m_lock);
            ++m_submitted;
            m_spools.push_back(file.toStdString());
        }
        Listen(true);
        return answer;
    }
    void Withdraw(const QByteArray&, int job) const override
    {
        const std::lock_guard lock(m_lock);
        m_withdrawn.push_back(job);
        m_changed.notify_all();
    }

    // From here every question is held until Release.
    void StopAnswering() const
    {
        const std::lock_guard lock(m_lock);
        m_stopped = true;
    }
    bool Blocked() const
    {
        const std::lock_guard lock(m_lock);
        return m_blocked > 0;
    }
    void Release() const
    {
        const std::lock_guard lock(m_lock);
        m_released = true;
        m_changed.notify_all();
    }
    void AwaitWithdrawn() const
    {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [this] { return !m_withdrawn.empty(); });
    }
    // Listings and descriptions asked, held or not.
    int Asked() const
    {
        const std::lock_guard lock(m_lock);
        return m_asked;
    }
    int Submitted() const
    {
        const std::lock_guard lock(m_lock);
        return m_submitted;
    }
    bool OnWindowThread() const
    {
        const std::lock_guard lock(m_lock);
        return m_onWindowThread;
    }
    std::vector<int> Withdrawn() const
    {
        const std::lock_guard lock(m_lock);
        return m_withdrawn;
    }
    std::vector<std::string> Spools() const
    {
        const std::lock_guard lock(m_lock);
        return m_spools;
    }

private:
    // Holds a question while the scheduler is silent: a hand-off always, the others once stopped.
    void Listen(bool handOff) const
    {
        std::unique_lock lock(m_lock);
        if (!handOff)
            ++m_asked;
        if (!handOff && !m_stopped)
            return;
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            m_onWindowThread = true;
            return;
        }
        ++m_blocked;
        m_changed.wait(lock, [this] { return m_released; });
        --m_blocked;
    }

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    mutable int m_blocked = 0; // questions held
    mutable bool m_released = false;
    mutable bool m_stopped = false;
    mutable bool m_onWindowThread = false;
    mutable int m_submitted = 0;
    mutable int m_asked = 0;
    mutable std::vector<int> m_withdrawn;
    mutable std::vector<std::string> m_spools;
};

// Runs on the window's thread at every turn of its event loop while it is alive: what the window
// would serve (a repaint, a click) while a print hands its job over. It notes whether the thread
// came round while the scheduler held the job, and then lets the scheduler answer when told to.
class WindowProbe
{
public:
    WindowProbe(const SilentScheduler& scheduler, bool release)
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this, &scheduler, release] {
            if (!scheduler.Blocked())
                return;
            ServedWhileBlocked = true;
            if (release)
                scheduler.Release();
        });
        m_timer.start();
    }
    bool ServedWhileBlocked = false;

private:
    QTimer m_timer;
};

// A progress window that notes what it was opened with and the steps it showed, is up from a step
// to its finish, and answers a cancel as `cancel` says.
class StepLog : public IProgress
{
public:
    std::vector<std::string> captions;
    std::vector<std::string> steps;
    int finished = 0;
    std::function<bool()> cancel;
    std::function<void()> onOpen;

    bool Report(std::int32_t, std::int64_t, std::int64_t) override { return Cancelled(); }
    bool Visible() override { return m_up; }
    void Open(const std::string& caption, std::uint8_t, std::int8_t) override
    {
        captions.push_back(caption);
        if (onOpen)
            onOpen();
    }
    void BeginStep(const std::string& text, std::int32_t, std::int32_t) override
    {
        steps.push_back(text);
        m_up = true;
    }
    void SetStepProgress(std::int32_t) override { QCoreApplication::processEvents(); }
    bool Cancelled() override { return cancel && cancel(); }
    void Finish() override
    {
        ++finished;
        m_up = false;
    }
    bool Said(const std::string& text) const
    {
        for (const std::string& step : steps)
            if (step.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    bool m_up = false;
};

} // namespace gui::testing
