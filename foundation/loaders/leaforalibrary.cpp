/*
 * Loads the PDF library and looks up the entries of an export in table order; one missing entry
 * gives the whole library up.
 */
#include "foundation/loaders/leaforalibrary.h"

TLeaforaLibrary::TLeaforaLibrary()
    : TDllWrapper("Leafora.dll")
{
    BindAll();
}

TDllWrapper::TEntryTable TLeaforaLibrary::Entries()
{
    return {
        { CreatePdf, "_CreatePdf" },
        { SetPdfOptions, "_SetPdfOptions" },
        { AddPdfPage, "_AddPdfPage" },
        { ClosePdf, "_ClosePdf" },
    };
}
