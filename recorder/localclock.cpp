/*
 * Converts a local calendar time to UTC microseconds and hands it to the system's time service
 * over D-Bus, giving up before a message is built if a conversion or the bus connection fails.
 */
#include "recorder/localclock.h"

#include <cstdint>

#include <QDBusConnection>
#include <QDBusMessage>

bool SetLocalTime(const SYSTEMTIME& local)
{
    TDateTime value = 0;
    TDateTime utc = 0;
    std::int64_t seconds = 0;
    // Each conversion feeds the next, so their order is fixed and the first failure ends the
    // chain.
    if (!core::TrySystemTimeToDateTime(local, value) || !core::LocalToUtc(value, utc)
        || !core::DateTimeToUnix(utc, seconds))
        return false;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage request = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.timedate1"),
        QStringLiteral("/org/freedesktop/timedate1"), QStringLiteral("org.freedesktop.timedate1"),
        QStringLiteral("SetTime"));
    // Microseconds since the epoch in UTC, absolute, and the user may be asked to authorise.
    request << qint64(seconds * 1000000) << false << true;
    request.setInteractiveAuthorizationAllowed(true);
    return bus.send(request);
}
