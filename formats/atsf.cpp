/*
 * Checks an ATSF header, lays out the blocks inside a frame and hands out block bytes by frame and
 * block index. ReadAtsfHeader turns the descriptors into running offsets and their sum, and the
 * two frame functions rely on both, so they need a header that came back as AtsfOk. A refused
 * header can be partly filled, so the result code must be looked at before its fields are used.
 */
#include "formats/atsf.h"

#include <cstring>

#include "core/bytes.h"

namespace formats {

int ReadAtsfHeader(std::span<const std::uint8_t> file, TAtsfHeader& out)
{
    core::ByteFault unused;
    return ReadAtsfHeader(file, out, unused);
}

int ReadAtsfHeader(std::span<const std::uint8_t> file, TAtsfHeader& out, core::ByteFault& fault)
{
    out = TAtsfHeader {};
    fault = {};
    const auto refuse = [&fault](core::ByteError code, std::size_t offset, const char* field) {
        fault = { code, offset, field };
        return AtsfInvalid;
    };
    if (file.size() < AtsfHeaderSize)
        return refuse(core::ByteError::Truncated, 0, "header");
    core::ByteReader r(file.first(AtsfHeaderSize));
    std::uint8_t signature[4] {};
    r.bytes(signature, "signature");
    r.skip(1, "unused");
    out.FirstFrame = r.u16be("first frame");
    const std::size_t countAt = r.position();
    out.DescriptorCount = r.u8("descriptor count");
    const std::uint32_t frames = r.u32be("frames");
    // Kept so that a later refusal can point at this field after the reader has moved on.
    const std::size_t frameSizeAt = r.position();
    out.FrameSize = r.u16be("frame size");
    out.Year = r.u16be("year");
    out.Month = r.u8("month");
    out.Day = r.u8("day");
    out.Hour = r.u8("hour");
    out.Minute = r.u8("minute");
    out.Second = r.u8("second");
    if (!r.ok()) {
        fault = r.fault();
        return AtsfInvalid;
    }

    const std::size_t n = out.DescriptorCount;
    const std::size_t descriptorsEnd = AtsfHeaderSize + AtsfDescriptorSize * n;
    if (frames == 0) {
        // Signed, because a file shorter than its descriptors leaves a negative rest. With one
        // descriptor and 1000-byte frames, a 10160-byte file has 10000 bytes after offset 160,
        // which gives 10 - 1 = 9 frames.
        const auto spare = static_cast<std::int64_t>(file.size()) - static_cast<std::int64_t>(descriptorsEnd);
        out.Frames = out.FrameSize == 0 ? 0 : spare / out.FrameSize - 1;
    } else {
        out.Frames = static_cast<std::int32_t>(frames);
    }
    if (std::memcmp(signature, "ATSF", 4) != 0)
        return refuse(core::ByteError::Invalid, 0, "signature");
    if (out.FrameSize == 0)
        return refuse(core::ByteError::Invalid, frameSizeAt, "frame size");
    if (n == 0)
        return refuse(core::ByteError::Invalid, countAt, "descriptor count");
    // At least one byte must follow the descriptors. Testing this before the frame count makes a
    // cut-off file AtsfInvalid rather than AtsfNoFrames.
    if (descriptorsEnd >= file.size())
        return refuse(core::ByteError::Truncated, AtsfHeaderSize, "descriptors");
    if (out.Frames <= 0)
        return AtsfNoFrames;

    core::ByteReader d(file.subspan(AtsfHeaderSize, AtsfDescriptorSize * n));
    bool ecgSeen = false;
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = i * AtsfDescriptorSize;
        // Only the first 4 of a descriptor's 32 bytes are read, so each pass has to seek to its
        // own start.
        d.seek(at, "descriptor");
        TAtsfBlock b;
        b.Type = d.u8("block type");
        b.Subtype = d.u8("block subtype");
        b.Bytes = d.u16be("block bytes");
        // This reader starts at the descriptors, so the header size is added to turn its offsets
        // into file offsets.
        if (!d.ok())
            return refuse(d.fault().code, AtsfHeaderSize + d.fault().offset, "descriptor");
        switch (b.Type) {
        case AtsfBlockIgnored:
            break;
        case AtsfBlockAccel2:
            out.AccelAxes = 2;
            break;
        case AtsfBlockAccel3:
            out.AccelAxes = 3;
            break;
        case AtsfBlockEcg:
            if (b.Subtype != 1 && b.Subtype != 2)
                return refuse(core::ByteError::Invalid, AtsfHeaderSize + at + 1, "block subtype");
            out.EcgRate = b.Subtype == 1 ? 150 : 300;
            ++out.EcgChannels;
            ecgSeen = true;
            break;
        default:
            return refuse(core::ByteError::Invalid, AtsfHeaderSize + at, "block type");
        }
        // Ignored blocks take their place too: after an ignored block of 20 bytes the next one
        // starts at 20, and indexes in Blocks match the descriptors. At most 255 blocks of 65535
        // bytes keep the sum within 32 bits.
        b.Offset = offset;
        offset += b.Bytes;
        out.Blocks.push_back(b);
    }
    out.BlockBytes = offset;
    if (!ecgSeen)
        return refuse(core::ByteError::Invalid, AtsfHeaderSize, "descriptors");
    // Larger blocks would reach into the following frame.
    if (out.BlockBytes > out.FrameSize)
        return refuse(core::ByteError::Invalid, frameSizeAt, "frame size");
    return AtsfOk;
}

bool AtsfFrameFits(std::span<const std::uint8_t> file, const TAtsfHeader& header, std::int64_t frame)
{
    if (frame < 0 || header.FrameSize == 0)
        return false;
    // Frames are at most 65535 bytes and a file at most 2^63, so this cannot overflow for any
    // frame that could lie inside a file.
    if (frame > static_cast<std::int64_t>(file.size() / header.FrameSize) + 1)
        return false;
    const auto start
        = static_cast<std::uint64_t>(header.FirstFrame) + static_cast<std::uint64_t>(frame) * header.FrameSize;
    // Only the used part of the frame has to be present. With frames of 1000 bytes from offset 160
    // and 900 used, frame 1 fits a file of 2060 bytes.
    return start + header.BlockBytes <= file.size();
}

std::span<const std::uint8_t> AtsfBlockBytes(
    std::span<const std::uint8_t> file, const TAtsfHeader& header, std::int64_t frame, std::size_t block)
{
    if (block >= header.Blocks.size() || !AtsfFrameFits(file, header, frame))
        return {};
    const TAtsfBlock& b = header.Blocks[block];
    const auto start = static_cast<std::size_t>(header.FirstFrame) + static_cast<std::size_t>(frame) * header.FrameSize;
    // The block ends within BlockBytes, which the fit test has covered, so the subspan stays
    // inside the file.
    return file.subspan(start + b.Offset, b.Bytes);
}

} // namespace formats
