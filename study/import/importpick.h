#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/datetime.h"

// One fragment file that an import offers for joining into one study. The import makes the list,
// hands it to the study's pick-fragments routine (TCallbacks::PickFragments), which removes the
// items the user did not choose, and joins what is left in list order.
struct TImportPickItem
{
    bool Selected = false; // proposed for joining (the initial check mark)
    std::string FileName; // without folder
    std::string Patient; // "Surname F. P."
    TDateTime Start = 0; // start of the recording
    std::int32_t Length = 0; // whole seconds
    std::int32_t Rate = 0; // samples per second of the reference signal

    bool operator==(const TImportPickItem&) const = default;
};

// Whole seconds between the two starts (absolute, truncated) minus the earlier item's length: the
// pause between the end of `earlier` and the start of `later` (negative when they overlap).
std::int64_t ImportPickItemGap(const TImportPickItem& later, const TImportPickItem& earlier);

// Orders items by start, earlier first (a strict weak order for std::sort).
bool CompareImportPickItemStart(const TImportPickItem& a, const TImportPickItem& b);

// Fragments further apart than this are not proposed for joining.
inline constexpr std::int64_t ImportPickMaxGapSeconds = 86400;

// Proposes the fragments that continue the picked one (`picked` indexes the start-sorted list):
// walking from it towards the earlier items, an item is selected only when its gap to the last
// selected item on the way is not negative (they do not overlap), below ImportPickMaxGapSeconds,
// and both have the same rate; then the same towards the later items. The picked item itself
// stays as it is. A `picked` outside the list changes nothing.
void SelectJoinableFragments(std::vector<TImportPickItem>& items, std::int32_t picked);
