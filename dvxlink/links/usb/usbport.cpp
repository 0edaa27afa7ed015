#include "dvxlink/links/usb/usbport.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "dvxlink/kit/config.h"
#include "dvxlink/links/usb/usblinux.h"

namespace DVX {

void TUsbPort::Pause(int ms)
{
    SleepMs(ms);
}

void SleepMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::int64_t TUsbPort::NowMs()
{
    return SteadyNowMs();
}

std::int64_t SteadyNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

namespace {

std::atomic<TUsbBackend*> g_usbBackend { nullptr };

} // namespace

TUsbBackend& UsbBackend()
{
    TUsbBackend* backend = g_usbBackend.load();
    return backend ? *backend : SystemUsbBackend();
}

void SetUsbBackend(TUsbBackend* backend)
{
    g_usbBackend = backend;
}

std::string UsbIdText()
{
    char text[32];
    std::snprintf(text, sizeof text, "VID_%04X&PID_%04X", UsbVendorId(), UsbProductId());
    return text;
}

} // namespace DVX
