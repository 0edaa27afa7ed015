#pragma once

#include <string>

#include "dvxlink/kit/fileutils.h"
#include "dvxlink/kit/search.h"
#include "dvxlink/links/usb/adapterinfo.h"
#include "dvxlink/links/bluetooth/bthsupport.h"
#include "dvxlink/links/serial/comsupport.h"

// The driver factories of the device search. Each makes its driver, opens it on the candidate and
// returns it; when the open fails it deletes the driver and returns null. The factories of the
// families that are not part of the library yet return null.
namespace DVX {

class TBaseDriver;

TBaseDriver* NewCardDriver(); // the maker's memory card in a card reader
TBaseDriver* NewUsbDriver(const TAdapterInfo& adapter); // first-generation recorder over USB
TBaseDriver* NewH12Driver(const TAdapterInfo& adapter); // later-generation recorder over USB
TBaseDriver* NewDmaDriverUsb(const TAdapterInfo& adapter); // bulk-link recorder, FTDI side
TBaseDriver* NewLgcDriverUsb(const TAdapterInfo& adapter); // legacy recorder, FTDI side

// The AF3 recorder through its plug-in in `folder` (the program's library folder by default).
TBaseDriver* NewAf3Driver(const std::string& folder = LibraryFolder());

TBaseDriver* NewMdpDriver(const TComInfo& port); // blood-pressure monitor on a serial port
TBaseDriver* NewDmaDriverCom(const TComInfo& port, bool bulk); // bulk-link recorder, serial side
TBaseDriver* NewAt104Driver(const TComInfo& port); // the other firm's AT-104 recorder (AlienSupport)

TBaseDriver* NewBthDriver(const TBthDevice& device); // later-generation recorder over Bluetooth
TBaseDriver* NewCm3Driver(const TBthDevice& device); // the other firm's Bluetooth recorder (AlienSupport)

// The Valenta recorder through its plug-in in `folder` (the program's library folder by default),
// AlienSupport only: its recording on a removable drive, or its own Bluetooth connection.
TBaseDriver* NewValDriverFromDrive(const std::string& folder = LibraryFolder());
TBaseDriver* NewValDriver(const std::string& folder = LibraryFolder());

// The USB pass: every listed adapter, in the listing's order, offered to the four USB factories in
// the order later generation, first generation, bulk link, legacy, the abort flag checked before
// each call. The adapter list is dropped after the first driver or when the adapters run out.
TBaseDriver* UsbSearchPass(TSearchContext& context);

// The serial pass on every system: every listed port but the Bluetooth ones, in the listing's
// order, offered to the blood-pressure monitor, the bulk-link recorder without bulk reads and,
// with AlienSupport, the AT-104 recorder, the abort flag checked before each call.
TBaseDriver* ComBSearchPass(TSearchContext& context);

} // namespace DVX
