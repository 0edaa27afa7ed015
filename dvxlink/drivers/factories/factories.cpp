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

TBaseDriver* NewUsbDriver(const TAdapterInfo& adapter)
{
    auto driver = std::make_unique<TUsbDriver>();
    return driver->OpenAdapter(adapter) ? driver.release() : nullptr;
}

TBaseDriver* NewCardDriver()
{
    auto driver = std::make_unique<TCardDriver>();
    return driver->Open() ? driver.release() : nullptr;
}

TBaseDriver* NewH12Driver(const TAdapterInfo& adapter)
{
    auto driver = std::make_unique<TH12Driver>();
    return driver->OpenAdapter(adapter) ? driver.release() : nullptr;
}

TBaseDriver* NewDmaDriverUsb(const TAdapterInfo& adapter)
{
    auto driver = std::make_unique<TDmaDriver>();
    return driver->OpenFtdi(adapter) ? driver.release() : nullptr;
}

TBaseDriver* NewLgcDriverUsb(const TAdapterInfo& adapter)
{
    auto driver = std::make_unique<TLgcDriver>();
    return driver->OpenFtdi(adapter) ? driver.release() : nullptr;
}

TBaseDriver* NewLgcDriverCom(const TComInfo& port)
{
    auto driver = std::make_unique<TLgcDriver>();
    return driver->OpenCom(port) ? driver.release() : nullptr;
}

TBaseDriver* NewAf3Driver(const std::string& folder)
{
    auto driver = std::make_unique<TAf3Driver>(folder);
    return driver->Open() ? driver.release() : nullptr;
}

TBaseDriver* NewMdpDriver(const TComInfo& port)
{
    auto driver = std::make_unique<TMdpDriver>();
    return driver->OpenCom(port) ? driver.release() : nullptr;
}

TBaseDriver* NewDmaDriverCom(const TComInfo& port, bool bulk)
{
    auto driver = std::make_unique<TDmaDriver>();
    return driver->OpenCom(port, bulk) ? driver.release() : nullptr;
}

TBaseDriver* NewAt104Driver(const TComInfo& port)
{
    auto driver = std::make_unique<TAt104Driver>();
    return driver->OpenCom(port) ? driver.release() : nullptr;
}

TBaseDriver* NewBthDriver(const TBthDevice& device)
{
    auto driver = std::make_unique<TBthDriver>();
    return driver->OpenDevice(&device) ? driver.release() : nullptr;
}

TBaseDriver* NewCm3Driver(const TBthDevice& device)
{
    auto driver = std::make_unique<TCm3Driver>();
    return driver->OpenDevice(device) ? driver.release() : nullptr;
}

TBaseDriver* NewValDriverFromDrive(const std::string& folder)
{
    auto driver = std::make_unique<TValDriver>(folder);
    return driver->FindDrive() ? driver.release() : nullptr;
}

TBaseDriver* NewValDriver(const std::string& folder)
{
    auto driver = std::make_unique<TValDriver>(folder);
    return driver->Open() ? driver.release() : nullptr;
}

TBaseDriver* ComBSearchPass(TSearchContext& context)
{
    using Factory = TBaseDriver* (*)(const TComInfo&);
    static constexpr Factory factories[] = {
        NewMdpDriver,
        [](const TComInfo& port) { return NewDmaDriverCom(port, false); },
        NewAt104Driver,
    };
    TComSupport support;
    support.Refresh();
    TBaseDriver* driver = nullptr;
    bool aborted = false;
    TComInfo port;
    while (!driver && !aborted && support.NextPort(&port)) {
        if (port.Kind == 3)
            continue;
        for (std::size_t i = 0; i < std::size(factories) && !driver; ++i) {
            // The other firm's recorder is tried only with AlienSupport on.
            if (i == 2 && !Config().AlienSupport())
                break;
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
        if (context.Aborted())
            break;
    }
    support.ClearDevices();
    return driver;
}

} // namespace DVX
