#pragma once

#include "core/datetime.h"

// Setting the computer's clock: a request to the system's time service (systemd-timedated over the
// system bus), which asks the user for authorisation itself. The request is sent and not waited
// for; false when it could not be sent (no system bus, a time that is no calendar moment).
bool SetLocalTime(const SYSTEMTIME& local);
