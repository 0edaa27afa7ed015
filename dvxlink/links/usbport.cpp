/*
 * Supplies the default clock and pause of a USB port, the choice of backend and the USB ids. A
 * backend set through SetUsbBackend takes the place of the system one, and null brings the system
 * one back. The ids are looked up in the registry at each call, with fixed fallbacks.
 */
#include "dvxlink/links/usbport.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "dvxlink/api/config.h"
#include "dvxlink/links/usblinux.h"
#include "platform/core/registry.h"

namespace DVX {

void TUsbPort::Pause(int ms)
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
    // The steady clock does not jump when the system time is set, so differences between two
    // readings are sound.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

namespace {

std::atomic<TUsbBackend*> g_backend { nullptr };

std::uint16_t idSetting(std::string_view name, std::uint16_t fallback)
{
    const auto value = core::ProcessRegistry().readValue(DriverConfigKey, name);
    if (!value || value->type != core::REG_DWORD || value->data.size() != 4)
        return fallback;
    // The low 16 bits count: bytes 83 04 00 00 give 0x0483.
    return static_cast<std::uint16_t>(value->data[0] | value->data[1] << 8);
}

} // namespace

TUsbBackend& UsbBackend()
{
    TUsbBackend* backend = g_backend.load();
    return backend ? *backend : SystemUsbBackend();
}

void SetUsbBackend(TUsbBackend* backend)
{
    g_backend = backend;
}

std::uint16_t UsbVendorId()
{
    return idSetting("UsbVendorId", 0x0483);
}

std::uint16_t UsbProductId()
{
    return idSetting("UsbProductId", 0x5740);
}

std::uint16_t UsbBridgeVendorId()
{
    return idSetting("UsbBridgeVendorId", 0);
}

std::uint16_t UsbBridgeProductId()
{
    return idSetting("UsbBridgeProductId", 0);
}

std::string UsbIdText()
{
    char text[32];
    std::snprintf(text, sizeof text, "VID_%04X&PID_%04X", UsbVendorId(), UsbProductId());
    return text;
}

} // namespace DVX
