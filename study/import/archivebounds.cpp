#include "study/import/archivebounds.h"

#include <algorithm>
#include <limits>

#include "formats/studyfileprefix.h"
#include "foundation/fileutils.h"
#include "core/bytes.h"
#include "core/codepage.h"
#include "study/research/rsheader.h"

namespace {

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
{
    return a > kInt64Max - b ? kInt64Max : a + b;
}

std::int64_t saturatingMultiply(std::int64_t a, std::int64_t b)
{
    return a != 0 && b > kInt64Max / a ? kInt64Max : a * b;
}

bool hasExtension(const TArchiveItem& item, std::string_view extension)
{
    return core::EqualsNoCase(ExtractFileExt(item.Name), extension);
}

// The study's length in samples at 250 per second from the header of its study file; 0 when the
// items hold no study file with a whole header of the current version.
std::int64_t studyLength(const std::vector<TArchiveItem>& items)
{
    for (const TArchiveItem& item : items) {
        if (!hasExtension(item, ".rsh"))
            continue;
        core::ByteReader in(item.Head);
        TRsHeader header;
        if (header.Read(in) && header.Version >= TRsHeader::CurrentVersion && header.Length > 0)
            return header.Length;
    }
    return 0;
}

} // namespace

std::optional<std::int64_t> SignalFileBound(std::span<const std::uint8_t> head, std::int64_t length250)
{
    if (length250 <= 0 || head.size() < formats::StudyFilePrefixSize)
        return std::nullopt;
    const formats::TStudyFilePrefix prefix = formats::TStudyFilePrefix::FromBytes(head);
    if (!prefix.HasMagic())
        return std::nullopt;
    const std::int64_t channels = prefix.SignalChannels();
    const std::int64_t rate = prefix.SignalRate();
    if (channels <= 0 || rate <= 0)
        return std::nullopt;
    const std::int64_t seconds = length250 / 250 + 2; // the part second, and one to spare
    const std::int64_t frames = saturatingMultiply(rate, seconds);
    return saturatingAdd(static_cast<std::int64_t>(formats::StudyFilePrefixSize),
        saturatingMultiply(saturatingMultiply(frames, channels), 2));
}

bool ArchiveItemsPlausible(const std::vector<TArchiveItem>& items, std::int64_t archiveBytes)
{
    const std::int64_t length = studyLength(items);
    std::int64_t total = 0;
    std::int64_t packed = 0;
    for (const TArchiveItem& item : items) {
        if (item.Size < 0 || item.Packed < 0)
            return false;
        if (hasExtension(item, ".ecg")) {
            const std::optional<std::int64_t> bound = SignalFileBound(item.Head, length);
            if (bound && item.Size > *bound)
                return false;
        }
        total = saturatingAdd(total, item.Size);
        packed = saturatingAdd(packed, item.Packed);
    }
    // Items may share compressed bytes in a crafted archive; together they have no more than it.
    packed = std::min(packed, std::max<std::int64_t>(archiveBytes, 0));
    return total <= std::max(kArchiveFloorBytes, saturatingMultiply(packed, kArchiveRatio));
}
