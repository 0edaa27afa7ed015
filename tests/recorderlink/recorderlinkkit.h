#pragma once

#include <string>
#include <vector>

#include "dvxlink/api/dvxlink.h"
#include "dvxlink/links/card/blockdevice.h"
#include "recorder/dvxbinding.h"

namespace recorderlinktest {

// The recorder library's exports compiled into this test program, in the binding the windows
// take: the windows talk to the emulated recorders through the library's own code.
inline TDvxEntries CompiledExports()
{
    TDvxEntries entries;
#define HOLTER_DVX_COMPILED(name) entries.name = &::name;
    HOLTER_DVX_EXPORTS(HOLTER_DVX_COMPILED)
#undef HOLTER_DVX_COMPILED
    return entries;
}

// No memory cards on this machine, whatever the test machine has.
class NoBlockDevices final : public DVX::TBlockDevices
{
public:
    std::vector<std::string> Names() override { return {}; }
};

} // namespace recorderlinktest
