#include "dvxlink/api/searchpasses.h"

#include "dvxlink/drivers/factories.h"

namespace DVX {

TSearchPasses DefaultSearchPasses()
{
    // The card step comes with the memory-card driver. The serial pass for the bulk-read kernel
    // driver (ComA) never runs on Linux, which has no such driver.
    TSearchPasses passes;
    passes.Usb = UsbSearchPass;
    passes.ComB = ComBSearchPass;
    return passes;
}

} // namespace DVX
