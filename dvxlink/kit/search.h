#pragma once

#include <functional>

namespace DVX {

class TBaseDriver;

// The object of a running Bluetooth pass that takes the device-change messages the program
// forwards through the dispatch export.
class TDeviceChangeTarget
{
public:
    virtual ~TDeviceChangeTarget() = default;
    virtual void HandleDeviceChange(unsigned msg, unsigned wParam, long lParam) = 0;
};

// What a pass of the device search may ask of the search that runs it.
class TSearchContext
{
public:
    virtual ~TSearchContext() = default;

    // The close export asked the search to stop: a pass checks it before each factory call and
    // returns null at once when it is set.
    virtual bool Aborted() const = 0;

    // The window given through the notification export, or null.
    virtual void* NotificationWindow() const = 0;

    // The Bluetooth pass makes its support object reachable by the dispatch export while it runs,
    // and withdraws it before deleting it; once Detach returns, no message is being handled by the
    // object any more.
    virtual void AttachDeviceChangeTarget(TDeviceChangeTarget* target) = 0;
    virtual void DetachDeviceChangeTarget() = 0;
};

// One pass of the search over one link family: offers every candidate device to the pass's driver
// factories in their fixed order and returns the first driver that opened, or null. A pass never
// throws; a factory that fails frees its driver.
using TSearchPass = std::function<TBaseDriver*(TSearchContext&)>;

// The passes of the search, in the order the search runs them. An empty pass finds nothing.
struct TSearchPasses
{
    TSearchPass Card; // the memory card in a card reader
    TSearchPass ValentaFromDrive; // the Valenta recording on a removable drive (AlienSupport only)
    TSearchPass Usb; // every USB adapter, each offered to the four USB factories
    TSearchPass Af3; // the AF3 recorder's library (not on 64-bit Windows)
    TSearchPass ComA; // plain serial ports with bulk reads (outside the NT family only)
    TSearchPass ComB; // serial ports but Bluetooth ones
    TSearchPass Bluetooth; // the maker's Bluetooth recorders (and the others with AlienSupport)
    TSearchPass ValentaOverBluetooth; // the Valenta recorder over its own connection (AlienSupport only)
};

} // namespace DVX
