#pragma once

#include "dvxlink/kit/recorderdesktop.h"
#include "dvxlink/unpack/unpackoptions.h"
#include "formats/tdvxdesktopinfo.h"

namespace DVX {

// The switches of the card unpacker for the card's recording `d` and the set-up record `desktop`
// the driver reads from it: the sign and range of the leads, the channels to invert, the filters
// and depth from the settings, the gains of the recorder's input stage, and (set-up byte 383)
// unfiltered values. The caller adds the progress and event callbacks and the driver.
void CardUnpackOptions(TUnpackOptions& options, const TRecorderDesktop& d, const TdvxDesktopInfo& desktop);

} // namespace DVX
