#pragma once

#include "foundation/loaders/dllwrapper.h"
#include "outside/leafora/leafora.h"

// The PDF library of report exports ("Leafora.dll", libleafora.so in the program's library
// folder), loaded for one export. Test Module() before calling an entry; a missing entry leaves
// every entry null.
class TLeaforaLibrary : public TDllWrapper
{
public:
    TLeaforaLibrary(); // loads "Leafora.dll" and binds the entries

    TCreatePdf CreatePdf = nullptr;
    TSetPdfOptions SetPdfOptions = nullptr;
    TAddPdfPage AddPdfPage = nullptr;
    TClosePdf ClosePdf = nullptr;

protected:
    TEntryTable Entries() override;
};
