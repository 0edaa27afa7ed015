#pragma once

#include <string>

#include "dvxlink/api/callbacks.h"
#include "dvxlink/links/card/cardsupport.h"
#include "formats/tdvxdesktopinfo.h"
#include "formats/tdvxdeviceinfo.h"

// The recorded areas at the end of a memory card copied into the study's files beside `path` (its
// extension replaced): motion data into ".acc", sound into ".wav", the blood-pressure
// measurements into ".ad" (older form) or ".bpx". Each file is written under a temporary name and
// put in place (an earlier one backed up) only when it was copied to its end or the progress
// callback stopped the copy; a file that could not be read or written whole is dropped.
//
// The card is outside input: every sector is read through TCardSupport, which refuses sectors
// outside the card, and a position of the blood-pressure memory that leads off the card, or past
// the memory into the motion and sound area at its end, ends the copy as a failed read.
namespace DVX {

enum class TAreaCopy
{
    Done,
    Stopped, // the progress callback answered false; what was copied is kept
    ReadFailed, // a sector of the area could not be read
    WriteFailed, // the file could not be created or written
};

// The last error a copy leaves: 0, -2 for a failed read, -3 for a failed write.
int AreaCopyError(TAreaCopy result);

// Motion data in units of 2 sectors, each checked by its CRC-32 (a bad unit ends the file), as
// signed 16-bit values. The prefix: the desktop with 3 channels, no pace channel and 16 Hz for
// sensor kind 1 (device byte 82), else 31 Hz. Progress kind 7.
TAreaCopy CopyMotionArea(TCardSupport& card, const TCardArea& area, const std::string& path,
    const TdvxDeviceInfo& device, const TdvxDesktopInfo& desktop, TdvxProgressCallback progress);

// Sound in units of 1 or 2 sectors of packed 12-bit samples, as a mono 16-bit ".wav" at the
// recorder's audio rate. Progress kind 7.
TAreaCopy CopySoundArea(
    TCardSupport& card, const TCardArea& area, const std::string& path, TdvxProgressCallback progress);

// The measurement records of the blood-pressure area (those of the area's segment number, at most
// the card's index capacity) with the pressure signal of each, in the layout of the acceptor's
// file: `legacy` gives ".ad" with 8-byte samples and the 0xFF end block, else ".bpx" with 6-byte
// samples. Progress kind 1.
TAreaCopy CopyBpArea(TCardSupport& card, const TCardArea& area, const std::string& path, const TdvxDeviceInfo& device,
    const TdvxDesktopInfo& desktop, bool legacy, TdvxProgressCallback progress);

} // namespace DVX
