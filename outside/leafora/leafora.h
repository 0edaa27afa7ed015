#pragma once

// PDF documents of report pages. A run-time library, `libleafora.so` in the program's library
// folder, loaded by the program through TDllWrapper ("Leafora.dll"); this header is its whole
// interface. Each entry is exported as a C symbol under its plain name ("CreatePdf") and under its
// decorated name ("_CreatePdf"). Entries never throw. User-interface thread only (the pages are
// painted with Qt).
//
// CreatePdf(file name, UTF-8) -> a document handle, or null when the file cannot be created. The
// document is written under a temporary name beside the target; nothing appears under the
// target's name before ClosePdf has completed it.
// SetPdfOptions(document, options): the options' creator text becomes the document's Creator, its
// title text the document's Title.
// AddPdfPage(document, page): one page of the page's size, its picture played at the page's
// resolution (the picture is drawn in device pixels at that resolution, top-left corner at the
// page's corner), so that it keeps its size on paper. A null page is skipped.
// ClosePdf(document) -> non-zero when the file was completed and renamed into place; zero when
// not (no file is left, an older file of that name is kept). The handle is freed in either case.

#include <cstdint>

class QPicture;

extern "C" {

struct TPdfDocument;

// The options record: five words, of which the creator and title texts are read.
struct TPdfOptions
{
    std::int32_t Reserved0 = 0;
    const char* Creator = nullptr; // UTF-8, zero-terminated; null: none
    const char* Title = nullptr; // UTF-8, zero-terminated; null: none
    std::int32_t Reserved3 = 0;
    std::int32_t Reserved4 = 0;
};

// A page picture of the report engine with its size.
struct TPdfPage
{
    const QPicture* Picture = nullptr;
    double WidthMm = 210;
    double HeightMm = 297;
    double Dpi = 300; // the resolution the picture was drawn at
};

using TCreatePdf = TPdfDocument* (*)(const char* fileName);
using TSetPdfOptions = void (*)(TPdfDocument* document, const TPdfOptions* options);
using TAddPdfPage = void (*)(TPdfDocument* document, const TPdfPage* page);
using TClosePdf = std::int32_t (*)(TPdfDocument* document);

} // extern "C"
