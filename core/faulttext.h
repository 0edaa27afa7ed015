#pragma once

#include <string>

#include "core/bytes.h"

// The one place where a reader's fault becomes the words the program shows and logs.
namespace core {

// Where the fault lies: "байт 1234, поле conclusion" (the offset where the failing field starts and
// the field as the reader named it); empty for no fault.
std::string ByteFaultText(const ByteFault& fault);

// The message followed by the fault's place, as "<message>, байт N, поле F"; the message as it is
// for no fault.
std::string WithFaultPlace(std::string message, const ByteFault& fault);

} // namespace core
