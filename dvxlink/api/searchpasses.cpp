#include "dvxlink/api/searchpasses.h"

#include "dvxlink/drivers/factories.h"

namespace DVX {

TSearchPasses DefaultSearchPasses()
{
    // Only the USB pass is built so far; the other families find nothing yet.
    TSearchPasses passes;
    passes.Usb = UsbSearchPass;
    return passes;
}

} // namespace DVX
