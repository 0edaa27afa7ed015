#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/loaders/ziplibrary.h"
#include "outside/packora/packora.h"

class IProgress;

// What the zip library of study archives (TZipLibrary) takes besides file names: the list text,
// the parameter block and the progress routine.

// The list text of CreateZip: the paths joined with ";", an item that holds a blank, a double
// quote or ";" enclosed in double quotes with inner quotes doubled.
std::string ZipFileListText(const std::vector<std::string>& files);

// The parameter block of CreateZip and ExtractZip: the progress routine, the operation code it
// gets back as its context (FileOperationCompress, FileOperationUnpack) and the compression level
// (0..9).
TPackoraParameters ZipParameters(TPackoraProgress progress, std::uint32_t operation, std::uint32_t compression);

// The library's progress routine bound to a progress window while this object lives. The routine
// hands the library's reports (bytes done of the total, the operation code as its context) to the
// window's Report under that code and answers 1, which cancels, when the report answers true,
// else 0; without a window bound it answers 0. The library's routine has no room for the window
// itself, hence the binding: one per thread at a time, an inner binding hiding an outer one until
// it ends.
class TZipProgress
{
public:
    explicit TZipProgress(IProgress* progress);
    ~TZipProgress();
    TZipProgress(const TZipProgress&) = delete;
    TZipProgress& operator=(const TZipProgress&) = delete;

    // The routine for ZipParameters; null when no window is bound.
    TPackoraProgress Routine() const;

private:
    IProgress* m_bound;
    IProgress* m_outer;
};
