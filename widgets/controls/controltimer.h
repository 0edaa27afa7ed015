#pragma once

#include <functional>
#include <memory>

// A repeating timer seen through a small interface, so that the animations and the auto-hiding
// of the components can be driven by a fake clock in tests. The handler runs on the thread that
// owns the timer (the user-interface thread), once per interval, until Stop.
class ControlTimer
{
public:
    virtual ~ControlTimer() = default;

    // (Re)starts with the interval in milliseconds (negative values count as 0).
    virtual void Start(int intervalMs) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
    virtual int Interval() const = 0;

    void SetHandler(std::function<void()> handler) { m_handler = std::move(handler); }

protected:
    // Runs the handler; the handler may stop or restart the timer, or replace itself.
    void Fire()
    {
        if (m_handler) {
            auto handler = m_handler; // survives a replacement from inside the call
            handler();
        }
    }

private:
    std::function<void()> m_handler;
};

// The real timer: a QTimer owned by the returned object, living on the calling thread.
std::unique_ptr<ControlTimer> MakeControlTimer();
