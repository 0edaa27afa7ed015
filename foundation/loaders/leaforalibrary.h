#pragma once

#include "foundation/loaders/dllwrapper.h"
#include "outside/leafora/leafora.h"

// The PDF library of report exports ("Leafora.dll", libleafora.so in the program's library
// folder), loaded for one export. Test Module() before calling an entry; a missing entry leaves
// every entry null.
class TLeaforaLibrary : public TDllWrapper
{
public:
    // Loads "Leafora.dll" and binds the entries
    TLeaforaLibrary()
        : TDllWrapper("Leafora.dll")
    {
        BindAll();
    }

    TCreatePdf CreatePdf = Entry(CreatePdf, "_CreatePdf");
    TSetPdfOptions SetPdfOptions = Entry(SetPdfOptions, "_SetPdfOptions");
    TAddPdfPage AddPdfPage = Entry(AddPdfPage, "_AddPdfPage");
    TClosePdf ClosePdf = Entry(ClosePdf, "_ClosePdf");
};
