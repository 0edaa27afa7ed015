/*
 * Words a byte reader's fault as its offset and field name, and appends that to a message only
 * when a fault exists.
 */
#include "core/faulttext.h"

namespace core {

std::string ByteFaultText(const ByteFault& fault)
{
    if (fault.code == ByteError::None)
        return {};
    return "байт " + std::to_string(fault.offset) + ", поле " + fault.field;
}

std::string WithFaultPlace(std::string message, const ByteFault& fault)
{
    if (fault.code != ByteError::None)
        message += ", " + ByteFaultText(fault);
    return message;
}

} // namespace core
