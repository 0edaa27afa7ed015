/*
 * Backs ControlTimer with a repeating QTimer whose timeouts run the handler through Fire.
 */
#include "widgets/controls/controltimer.h"

#include <algorithm>

#include <QObject>
#include <QTimer>

namespace {

class QtControlTimer final : public ControlTimer
{
public:
    QtControlTimer()
    {
        // The lambda captures this without a context object; m_timer is a member, so the
        // connection ends together with the object.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Fire(); });
    }

    void Start(int intervalMs) override { m_timer.start(std::max(0, intervalMs)); }
    void Stop() override { m_timer.stop(); }
    bool IsActive() const override { return m_timer.isActive(); }
    int Interval() const override { return m_timer.interval(); }

private:
    QTimer m_timer;
};

} // namespace

std::unique_ptr<ControlTimer> MakeControlTimer()
{
    return std::make_unique<QtControlTimer>();
}
