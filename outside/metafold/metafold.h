#pragma once

// Word-processor documents of report pages: RTF, or ODT for OpenOffice.org. A run-time library,
// `libmetafold.so` in the program's library folder, loaded by the program through TDllWrapper
// ("Metafold.dll"); this header is its whole interface. Each entry is exported as a C symbol under
// its plain name ("MFP_doWordExport") and under its decorated name ("_MFP_doWordExport"). Entries
// never throw. User-interface thread only (the report renders its pages on it).
//
// CreateMFPInstance(reserved, 0) -> an instance (null only when out of memory).
// MFP_setOOCompatibleFlag(instance, flag): 1 writes ODT, 0 RTF (the default).
// MFP_doWordExport(instance, report, file name UTF-8) -> non-zero when the file was written whole.
// The library renders the report itself: it asks the report to prepare once more, then for each
// page from 1 its size and its picture as PNG at 300 dpi. Each page becomes one picture on a page
// of that size without margins. The file is written under a temporary name beside the target and
// renamed into place when complete; on failure nothing is left (an older file is kept).
// DeleteMFPInstance(instance) frees it (null is ignored).
//
// ODT: a zip whose first item is "mimetype", stored, then META-INF/manifest.xml, content.xml,
// styles.xml and one picture per page under Pictures/.

#include <cstdint>
#include <vector>

// The report the library renders; the program's report engine implements it.
class IMetafoldReport
{
public:
    virtual ~IMetafoldReport() = default;
    // Prepares the report once more; false when that failed or was cancelled.
    virtual bool Prepare() = 0;
    virtual int PageCount() const = 0;
    // The size on paper of page `page` (from 1), in millimetres.
    virtual void PageSize(int page, double& widthMm, double& heightMm) const = 0;
    // Page `page` (from 1) as PNG bytes at `dpi`; false when it cannot be rendered.
    virtual bool PagePng(int page, double dpi, std::vector<std::uint8_t>& png) const = 0;
};

inline constexpr double MetafoldPictureDpi = 300;

extern "C" {

struct TMetafoldInstance;

using TCreateMFPInstance = TMetafoldInstance* (*)(std::int32_t reserved);
using TMFPSetOOCompatibleFlag = void (*)(TMetafoldInstance* instance, std::int32_t flag);
using TMFPDoWordExport = std::uint8_t (*)(TMetafoldInstance* instance, IMetafoldReport* report, const char* fileName);
using TDeleteMFPInstance = void (*)(TMetafoldInstance* instance);

} // extern "C"
