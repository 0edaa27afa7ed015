#pragma once

#include "dvxlink/kit/search.h"
#include "dvxlink/links/adapterinfo.h"

// The driver factories of the device search. Each makes its driver, opens it on the candidate and
// returns it; when the open fails it deletes the driver and returns null. The factories of the
// families that are not part of the library yet return null.
namespace DVX {

class TBaseDriver;

TBaseDriver* NewUsbDriver(const TAdapterInfo& adapter); // first-generation recorder over USB
TBaseDriver* NewH12Driver(const TAdapterInfo& adapter); // later-generation recorder over USB
TBaseDriver* NewDmaDriverUsb(const TAdapterInfo& adapter); // bulk-link recorder, FTDI side
TBaseDriver* NewLgcDriverUsb(const TAdapterInfo& adapter); // legacy recorder, FTDI side

// The USB pass: every listed adapter, in the listing's order, offered to the four USB factories in
// the order later generation, first generation, bulk link, legacy, the abort flag checked before
// each call. The adapter list is dropped after the first driver or when the adapters run out.
TBaseDriver* UsbSearchPass(TSearchContext& context);

} // namespace DVX
