/*
 * Turns the 70-byte study header into a record and back, and converts its name and start time
 * between stored and program form. Encode and decode walk the fields in the same order, so a
 * change to one needs the same change in the other. Write and Read add the checksum on top of
 * them, and LoadFromFile feeds Read from the head of a file.
 */
#include "study/research/rsheader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/checksum.h"
#include "foundation/fileutils.h"
#include "core/codepage.h"
#include "core/fileio.h"
#include "study/research/studytexts.h"

std::string TRsHeader::GetName() const
{
    // A name that fills all 23 bytes has no zero; the search then gives the end of the array, and
    // the length is 23.
    const auto end = std::find(Name.begin(), Name.end(), '\0');
    return core::Cp1251ToUtf8(std::string_view(Name.data(), static_cast<std::size_t>(end - Name.begin())));
}

void TRsHeader::SetName(std::string_view name)
{
    // Clearing first keeps the tail of a longer old name out of the file and the checksum.
    Name.fill('\0');
    const std::string bytes = core::Utf8ToCp1251(core::CutToCp1251Bytes(name, NameSize));
    std::memcpy(Name.data(), bytes.data(), std::min(bytes.size(), NameSize));
}

TDateTime TRsHeader::GetTime() const
{
    // Two zero words are also a valid FILETIME, the start of 1601, so they are caught before
    // converting.
    if (StartLow == 0 && StartHigh == 0)
        return 0;
    FILETIME ft;
    ft.dwLowDateTime = StartLow;
    ft.dwHighDateTime = StartHigh;
    TDateTime value = 0;
    return core::TryFileTimeToDateTime(ft, value) ? value : 0;
}

void TRsHeader::SetTime(TDateTime value)
{
    StartLow = StartHigh = 0;
    FILETIME ft;
    if (value == 0 || !core::TryDateTimeToFileTime(value, ft))
        return;
    StartLow = ft.dwLowDateTime;
    StartHigh = ft.dwHighDateTime;
}

std::string TRsHeader::GetChannelsText() const
{
    return ChannelSetText(Kind, true, Flags);
}

std::array<std::uint8_t, TRsHeader::Size> TRsHeader::Encode() const
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(Size);
    core::ByteWriter w(bytes);
    w.bytes(std::span(reinterpret_cast<const std::uint8_t*>(SignatureBytes.data()), SignatureSize));
    w.u16(Flags);
    w.u32(Screening);
    w.i32(Length);
    w.i32(Version);
    w.bytes(std::span(reinterpret_cast<const std::uint8_t*>(Name.data()), NameSize));
    w.u32(StartLow);
    w.u32(StartHigh);
    w.u32(Kind);
    w.u32(HasBeats);
    w.u32(Checksum);
    std::array<std::uint8_t, Size> out {};
    // Relies on the writes above adding up to Size: 13 + 2 + 3*4 + 23 + 5*4 = 70.
    std::copy_n(bytes.begin(), Size, out.begin());
    return out;
}

void TRsHeader::decode(std::span<const std::uint8_t, Size> bytes)
{
    core::ByteReader r(bytes);
    r.bytes(std::span(reinterpret_cast<std::uint8_t*>(SignatureBytes.data()), SignatureSize), "signature");
    Flags = r.u16("flags");
    Screening = r.u32("screening");
    Length = r.i32("length");
    Version = r.i32("version");
    r.bytes(std::span(reinterpret_cast<std::uint8_t*>(Name.data()), NameSize), "name");
    StartLow = r.u32("start");
    StartHigh = r.u32("start");
    Kind = r.u32("kind");
    HasBeats = r.u32("has beats");
    Checksum = r.u32("checksum");
}

bool TRsHeader::Read(core::ByteReader& in)
{
    std::array<std::uint8_t, Size> bytes {};
    const std::size_t start = in.position();
    const bool whole = in.bytes(bytes, "study file header");
    decode(bytes);
    // Compares against the bytes as read, so the zeroing below for old versions cannot upset the
    // result.
    bool ok = whole && Checksum32(bytes.data(), static_cast<int>(ChecksummedSize)) == Checksum;
    if (Version < CurrentVersion) {
        Flags = 0;
        Screening = 0;
        Length = 0;
    }
    // The checksum is blamed where it is stored.
    if (whole && !ok && in.seek(start + ChecksummedSize, "study file header checksum"))
        in.fail(core::ByteError::Invalid, "study file header checksum");
    return ok;
}

bool TRsHeader::Write(core::ByteWriter& out)
{
    SignatureBytes.fill('\0');
    std::memcpy(SignatureBytes.data(), Signature, sizeof(Signature) - 1);
    Version = CurrentVersion;
    // The first encoding still carries the old checksum, but in bytes 66..69, outside the summed
    // range; the second Encode below carries the new one.
    const std::array<std::uint8_t, Size> bytes = Encode();
    Checksum = Checksum32(bytes.data(), static_cast<int>(ChecksummedSize));
    out.bytes(Encode());
    return true;
}

bool TRsHeader::LoadFromFile(const std::string& path)
{
    std::array<std::uint8_t, Size> bytes {};
    const std::size_t got = core::ReadFileHead(ChangeFileExt(path, ".rsh"), bytes);
    // The reader sees only the bytes obtained, so a file shorter than 70 bytes fails in Read.
    core::ByteReader r(std::span<const std::uint8_t>(bytes.data(), got));
    return Read(r);
}
