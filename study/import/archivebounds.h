#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// How much a zip archive of a study may bring to the disk, judged before anything is extracted
// from what the archive declares: a crafted archive of a few megabytes must not fill the disk
// with gigabytes (deflate packs zeros a thousandfold).

// One item of a study archive as the archive declares it.
struct TArchiveItem
{
    std::string Name; // as stored
    std::int64_t Size = 0; // declared, uncompressed
    std::int64_t Packed = 0; // compressed bytes in the archive
    std::vector<std::uint8_t> Head; // the item's first bytes (the signal prefix, the study header)
};

// The most bytes a study's signal file may hold: its 1024-byte prefix plus, for the study's
// length (`length250`, samples at 250 per second as the study file's header gives it), the frames
// of the prefix's rate and channels (two bytes a sample), two seconds of frames to spare (the
// part second and one more). Empty when
// the head holds no prefix or the length is not known.
std::optional<std::int64_t> SignalFileBound(std::span<const std::uint8_t> head, std::int64_t length250);

// Whether the declared sizes of the items to extract (the study's own files) are plausible: a
// signal file ".ecg" holds no more than SignalFileBound gives with the length of the study file
// ".rsh" among the items, and all items together no more than kArchiveRatio times their
// compressed bytes (counted at most as the archive's own size `archiveBytes`), or
// kArchiveFloorBytes for a small archive.
bool ArchiveItemsPlausible(const std::vector<TArchiveItem>& items, std::int64_t archiveBytes);

// Far above what real recordings compress by (a few times; a day with hours of a flat line some
// thirty times), far below what deflate makes of zeros (a thousand times).
inline constexpr std::int64_t kArchiveRatio = 64;
inline constexpr std::int64_t kArchiveFloorBytes = std::int64_t { 64 } << 20;
