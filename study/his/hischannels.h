#pragma once

#include <string>

#include "foundation/appsettings.h"

struct TGdtSettings;

// Which channels to the hospital information system are configured: the GDT files (valid
// settings), HL7 (a server address whose first octet is not 0, so 0.x.y.z is no server) and the
// shared export folder (an existing folder). The dialog of the exchange, the command that sends a
// report and the enabling of that command all ask here.
struct THisChannels
{
    bool Gdt = false;
    bool Hl7 = false;
    bool Share = false;

    bool Any() const { return Gdt || Hl7 || Share; }
};

bool IsHl7ServerSet(const THL7Param& param);

THisChannels ConfiguredHisChannels(const TGdtSettings& gdt, const THL7Param& hl7, const std::string& sharePath);
// Over the program's settings (GdtSettings(), AppSettings()).
THisChannels ConfiguredHisChannels();
