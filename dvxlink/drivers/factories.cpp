/*
 * Opens a recorder on a USB adapter and hands the driver to the caller, who owns it. UsbSearchPass
 * offers each listed adapter to the factories in table order until one returns a driver, the list
 * ends or the search is aborted; a null only moves it on to the next factory.
 */
#include "dvxlink/drivers/factories.h"

#include <memory>

#include "dvxlink/drivers/usb/usbdriver.h"
#include "dvxlink/links/usbsupport.h"

namespace DVX {

TBaseDriver* NewUsbDriver(const TAdapterInfo& adapter)
{
    auto driver = std::make_unique<TUsbDriver>();
    return driver->OpenAdapter(adapter) ? driver.release() : nullptr;
}

TBaseDriver* NewH12Driver(const TAdapterInfo&)
{
    return nullptr;
}

TBaseDriver* NewDmaDriverUsb(const TAdapterInfo&)
{
    return nullptr;
}

TBaseDriver* NewLgcDriverUsb(const TAdapterInfo&)
{
    return nullptr;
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
        // The inner break leaves only the factory loop, so the flag is asked again here.
        if (context.Aborted())
            break;
    }
    support.ClearDevices();
    return driver;
}

} // namespace DVX
