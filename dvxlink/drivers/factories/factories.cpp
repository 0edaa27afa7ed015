/*
 * Makes the recorder drivers and runs the USB and serial search passes over them. Each factory
 * builds a driver and lets keptIfOpen try its open call, so a caller gets either an open driver
 * that it owns or null. A pass walks the listed devices and offers each to a fixed table of
 * factories, in which the order decides who tries first. It ends at the first driver, at the end
 * of the list or on an abort, and drops the device list before returning.
 */
#include "dvxlink/drivers/factories/factories.h"

#include <memory>

#include "dvxlink/drivers/af3/af3driver.h"
#include "dvxlink/drivers/at104/at104driver.h"
#include "dvxlink/drivers/bth/bthdriver.h"
#include "dvxlink/drivers/card/carddriver.h"
#include "dvxlink/drivers/cm3/cm3driver.h"
#include "dvxlink/drivers/dma/dmadriver.h"
#include "dvxlink/drivers/h12/h12driver.h"
#include "dvxlink/drivers/lgc/lgcdriver.h"
#include "dvxlink/drivers/mdp/mdpdriver.h"
#include "dvxlink/drivers/usb/usbdriver.h"
#include "dvxlink/drivers/valenta/valentadriver.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/links/usb/usbsupport.h"

namespace DVX {

namespace {

// The driver when `open` took a recorder with it; else nothing, the driver freed.
template <class Driver, class Open> TBaseDriver* keptIfOpen(std::unique_ptr<Driver> driver, Open&& open)
{
    // The driver is still owned by the unique_ptr while it opens, so a failed open or an exception
    // frees it; release hands it over only on success.
    return open(*driver) ? driver.release() : nullptr;
}

} // namespace

TBaseDriver* NewUsbDriver(const TAdapterInfo& adapter)
{
    return keptIfOpen(std::make_unique<TUsbDriver>(), [&](auto& driver) { return driver.OpenAdapter(adapter); });
}

TBaseDriver* NewCardDriver()
{
    return keptIfOpen(std::make_unique<TCardDriver>(), [](auto& driver) { return driver.Open(); });
}

TBaseDriver* NewH12Driver(const TAdapterInfo& adapter)
{
    return keptIfOpen(std::make_unique<TH12Driver>(), [&](auto& driver) { return driver.OpenAdapter(adapter); });
}

TBaseDriver* NewDmaDriverUsb(const TAdapterInfo& adapter)
{
    return keptIfOpen(std::make_unique<TDmaDriver>(), [&](auto& driver) { return driver.OpenFtdi(adapter); });
}

TBaseDriver* NewLgcDriverUsb(const TAdapterInfo& adapter)
{
    return keptIfOpen(std::make_unique<TLgcDriver>(), [&](auto& driver) { return driver.OpenFtdi(adapter); });
}

TBaseDriver* NewAf3Driver(const std::string& folder)
{
    return keptIfOpen(std::make_unique<TAf3Driver>(folder), [](auto& driver) { return driver.Open(); });
}

TBaseDriver* NewMdpDriver(const TComInfo& port)
{
    return keptIfOpen(std::make_unique<TMdpDriver>(), [&](auto& driver) { return driver.OpenCom(port); });
}

TBaseDriver* NewDmaDriverCom(const TComInfo& port, bool bulk)
{
    return keptIfOpen(std::make_unique<TDmaDriver>(), [&](auto& driver) { return driver.OpenCom(port, bulk); });
}

TBaseDriver* NewAt104Driver(const TComInfo& port)
{
    return keptIfOpen(std::make_unique<TAt104Driver>(), [&](auto& driver) { return driver.OpenCom(port); });
}

TBaseDriver* NewBthDriver(const TBthDevice& device)
{
    return keptIfOpen(std::make_unique<TBthDriver>(), [&](auto& driver) { return driver.OpenDevice(&device); });
}

TBaseDriver* NewCm3Driver(const TBthDevice& device)
{
    return keptIfOpen(std::make_unique<TCm3Driver>(), [&](auto& driver) { return driver.OpenDevice(device); });
}

TBaseDriver* NewValDriverFromDrive(const std::string& folder)
{
    return keptIfOpen(std::make_unique<TValDriver>(folder), [](auto& driver) { return driver.FindDrive(); });
}

TBaseDriver* NewValDriver(const std::string& folder)
{
    return keptIfOpen(std::make_unique<TValDriver>(folder), [](auto& driver) { return driver.Open(); });
}

TBaseDriver* ComBSearchPass(TSearchContext& context)
{
    using Factory = TBaseDriver* (*)(const TComInfo&);
    // The table holds plain one-argument functions, so a lambda without captures fixes bulk to
    // false for the serial link. The loop below knows the third entry by its index 2: a change of
    // order here must be matched there.
    static constexpr Factory factories[] = {
        NewMdpDriver,
        [](const TComInfo& port) { return NewDmaDriverCom(port, false); },
        NewAt104Driver,
    };
    TComSupport support;
    support.Refresh();
    TBaseDriver* driver = nullptr;
    bool aborted = false;
    // One local object is refilled for every port and is gone when the pass returns, so a driver
    // that needs the port later must hold its own copy.
    TComInfo port;
    while (!driver && !aborted && support.NextPort(&port)) {
        if (port.Kind == 3)
            continue;
        for (std::size_t i = 0; i < std::size(factories) && !driver; ++i) {
            // The other firm's recorder is tried only with AlienSupport on.
            if (i == 2 && !Config().AlienSupport())
                break;
            // The answer is kept in a variable because the outer loop reads it too; a plain break
            // would only go on to the next port.
            if ((aborted = context.Aborted()))
                break;
            driver = factories[i](port);
        }
    }
    support.ClearPorts();
    return driver;
}

TBaseDriver* UsbSearchPass(TSearchContext& context)
{
    using Factory = TBaseDriver* (*)(const TAdapterInfo&);
    static constexpr Factory factories[] = { NewH12Driver, NewUsbDriver, NewDmaDriverUsb, NewLgcDriverUsb };
    TUsbSupport support;
    support.EnumerateDevices();
    TBaseDriver* driver = nullptr;
    TAdapterInfo adapter {};
    while (!driver && support.NextDevice(&adapter)) {
        for (const Factory factory : factories) {
            if (context.Aborted())
                break;
            if ((driver = factory(adapter)) != nullptr)
                break;
        }
        // A driver opened just before the abort is not lost: the loop ends and the driver is still
        // returned, for the caller to use or delete.
        if (context.Aborted())
            break;
    }
    support.ClearDevices();
    return driver;
}

} // namespace DVX
