/*
 * Checks the size limits put on the items an archive declares. The study header's length, with the
 * rate and channel count of the signal prefix, gives the largest signal file that fits them; the
 * compressed sizes limit items without such a bound. The helpers write real headers, so the limits
 * are worked out from bytes in the file formats themselves.
 */
#include "study/import/archivebounds.h"

#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/studyfileprefix.h"
#include "core/bytes.h"
#include "study/research/rsheader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// 64-bit, because 2048 * kMiB below is 2^31, one more than a 32-bit int can hold.
constexpr std::int64_t kMiB = std::int64_t { 1 } << 20;

Bytes signalHead(int rate, int channels)
{
    formats::StudyPrefixContent c;
    c.Rate = rate;
    c.Channels = channels;
    c.LeadsTextCount = channels;
    const formats::TStudyFilePrefix prefix = formats::WriteStudyPrefix(c, formats::SignalWriterPrefixOptions());
    return Bytes(prefix.Bytes().begin(), prefix.Bytes().end());
}

// The length counts samples at 250 per second whatever the signal's own rate, so 250 * 60 is one
// minute for a 500 per second signal too.
Bytes studyHead(std::int32_t length250)
{
    TRsHeader header;
    header.Length = length250;
    Bytes bytes;
    core::ByteWriter out(bytes);
    header.Write(out);
    return bytes;
}

// A minute at 250 per second: the signal of three channels holds 1024 + 2 x 3 x 250 x 62 bytes
// at most (the minute and two seconds to spare); of 500 per second twice the frames.
TEST(ArchiveBounds, TheSignalFileFollowsFromTheStudyLengthAndItsLeads)
{
    EXPECT_EQ(SignalFileBound(signalHead(250, 3), 250 * 60), 1024 + 2 * 3 * 250 * 62);
    EXPECT_EQ(SignalFileBound(signalHead(500, 12), 250 * 60), 1024 + 2 * 12 * 500 * 62);
    // A zero length gives no bound at all, not a bound of the two spare seconds.
    EXPECT_EQ(SignalFileBound(signalHead(250, 3), 0), std::nullopt);
    EXPECT_EQ(SignalFileBound(Bytes(1024, 0), 250 * 60), std::nullopt); // no prefix
    const Bytes head = signalHead(250, 3);
    EXPECT_EQ(SignalFileBound(std::span(head).first(512), 250 * 60), std::nullopt); // a cut prefix
}

TEST(ArchiveBounds, DeclaredSizesAgreeWithTheHeaderAndTheCompressedSize)
{
    const std::int64_t minute = 1024 + 2 * 3 * 250 * 60;
    // 94024 bytes, against 91024 for the exact minute.
    const std::int64_t bound = 1024 + 2 * 3 * 250 * 62;
    const TArchiveItem rsh { "a.rsh", 70, 70, studyHead(250 * 60) };
    const auto ecg = [](std::int64_t size, std::int64_t packed) {
        return TArchiveItem { "a.ecg", size, packed, signalHead(250, 3) };
    };
    struct Case
    {
        const char* What;
        std::vector<TArchiveItem> Items;
        std::int64_t ArchiveBytes;
        bool Plausible;
    };
    // Two items that each claim 1000 MiB packed look uncompressed on their own; only the archive's
    // 1 MiB shows the claim to be impossible. Without a study file, 20 to 1 passes and about 1024
    // to 1 does not.
    const std::vector<Case> cases {
        { "the recording of the header", { rsh, ecg(minute, minute / 3) }, 1 * kMiB, true },
        { "up to the bound", { rsh, ecg(bound, bound / 3) }, 1 * kMiB, true },
        { "a byte past the bound", { rsh, ecg(bound + 1, bound / 3) }, 1 * kMiB, false },
        { "the same in capitals", { { "A.RSH", 70, 70, rsh.Head }, { "A.ECG", bound + 1, 1000, ecg(0, 0).Head } },
            1 * kMiB, false },
        { "no study file: the ratio alone", { ecg(200 * kMiB, 10 * kMiB) }, 10 * kMiB, true },
        { "small archives up to the floor", { ecg(kArchiveFloorBytes, 1000) }, 1000, true },
        { "deflated zeros", { ecg(2048 * kMiB, 2 * kMiB) }, 2 * kMiB + 100, false },
        { "a wave of zeros", { rsh, { "a.wav", 200 * kMiB, 200 * kMiB / 1000, {} } }, 1 * kMiB, false },
        { "items sharing compressed bytes", { ecg(100 * kMiB, 1000 * kMiB), ecg(100 * kMiB, 1000 * kMiB) }, kMiB,
            false },
        { "a negative size", { ecg(-1, 10) }, kMiB, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ArchiveItemsPlausible(c.Items, c.ArchiveBytes), c.Plausible) << c.What;
}

} // namespace
