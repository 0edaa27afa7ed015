/*
 * Gives the link its Bluetooth backend, the system's or an installed one, through TBackendSeam,
 * and turns a written device address into a number.
 */
#include "dvxlink/links/bluetooth/bthport.h"

#include "dvxlink/kit/backendseam.h"
#include "dvxlink/links/bluetooth/bthlinux.h"
#include "dvxlink/links/usb/usbport.h"

namespace DVX {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

using TBthSeam = TBackendSeam<TBthBackend, SystemBthBackend>;

TBthBackend& BthBackend()
{
    return TBthSeam::Current();
}

void SetBthBackend(TBthBackend* backend)
{
    TBthSeam::Install(backend);
}

std::optional<std::uint64_t> ParseBthAddress(const std::string& text, char separator)
{
    if (text.size() != 17)
        return std::nullopt;
    std::uint64_t address = 0;
    for (std::size_t group = 0; group < 6; ++group) {
        const std::size_t at = group * 3;
        const int high = hexDigit(text[at]);
        const int low = hexDigit(text[at + 1]);
        // The sixth group starts at 15 and has no separator after it; index 17 would lie past the
        // text.
        if (high < 0 || low < 0 || (group < 5 && text[at + 2] != separator))
            return std::nullopt;
        // Earlier groups move up a byte, so "12:34" has given 0x1234 after two rounds.
        address = address << 8 | static_cast<std::uint64_t>(high << 4 | low);
    }
    return address;
}

} // namespace DVX
