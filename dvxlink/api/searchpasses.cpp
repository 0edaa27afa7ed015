/*
 * Assembles the search passes from the driver factories and runs the Bluetooth one. Most passes
 * are thin wrappers around a factory. The Bluetooth pass lists devices first and then tries them
 * until one yields a driver or the search is aborted.
 */
#include "dvxlink/api/searchpasses.h"

#include <memory>

#include "dvxlink/drivers/factories/factories.h"
#include "dvxlink/kit/config.h"

namespace DVX {

TSearchPasses DefaultSearchPasses()
{
    // The serial pass for the bulk-read kernel driver (ComA) never runs on Linux, which has no such
    // driver.
    TSearchPasses passes;
    passes.Card = [](TSearchContext&) { return NewCardDriver(); };
    passes.Usb = UsbSearchPass;
    passes.Af3 = [](TSearchContext&) { return NewAf3Driver(); };
    passes.ComB = ComBSearchPass;
    passes.Bluetooth = BluetoothSearchPass;
    passes.ValentaFromDrive = [](TSearchContext&) { return NewValDriverFromDrive(); };
    passes.ValentaOverBluetooth = [](TSearchContext&) { return NewValDriver(); };
    return passes;
}

TBaseDriver* BluetoothSearchPass(TSearchContext& context)
{
    auto support = std::make_unique<TBthSupport>();
    support->SetNotifyWindow(context.NotificationWindow());
    context.AttachDeviceChangeTarget(support.get());
    support->FindDevices(RecorderClasses);
    TBaseDriver* driver = nullptr;
    TBthDevice device;
    // NextDevice is tested last, so no further device is fetched after a success or an abort.
    while (!driver && !context.Aborted() && support->NextDevice(&device)) {
        driver = NewBthDriver(device);
        if (!driver && Config().AlienSupport() && !context.Aborted())
            driver = NewCm3Driver(device);
    }
    support->ClearDevices();
    context.DetachDeviceChangeTarget();
    // The caller takes over the driver, or gets null. A driver made just before an abort is still
    // returned.
    return driver;
}

} // namespace DVX
