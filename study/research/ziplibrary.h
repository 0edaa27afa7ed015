#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/dllwrapper.h"
#include "outside/packora/packora.h"

// The zip library of study archives ("Packora.dll", libpackora.so in the program's library
// folder) as the study loads it: one object per zip operation, freed when it goes. Test Module()
// before calling an entry; a missing entry leaves every entry null.
class TZipLibrary : public TDllWrapper
{
public:
    TZipLibrary(); // loads "Packora.dll" and binds the entries

    TCreateZip CreateZip = nullptr;
    TEnumerateZipItems EnumerateZipItems = nullptr;
    TExtractZip ExtractZip = nullptr;

protected:
    void BindEntries() override;
    void ResetEntries() override;
};

// The list text of CreateZip: the paths joined with ";", an item that holds a blank, a double
// quote or ";" enclosed in double quotes with inner quotes doubled.
std::string ZipFileListText(const std::vector<std::string>& files);

// The parameter block of CreateZip and ExtractZip: the progress routine, the operation code it
// gets back as its context (6 compress, 7 unpack) and the compression level (0..9).
TPackoraParameters ZipParameters(TPackoraProgress progress, std::uint32_t operation, std::uint32_t compression);
