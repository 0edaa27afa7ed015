/*
 * Converts set-up headers to and from their 48-byte records, reads them from a file and finds the
 * stored header that matches a given set-up. The file readers and the lookup all pass through
 * recordCount, which rejects a file that did not open or, unless the caller allows a tail, is
 * misaligned. Matching goes through CompareProfileHeaders, so a name never affects which header is
 * found.
 */
#include "foundation/profileheader.h"
#include "foundation/profileheaderlist.h"

#include <cstring>

#include "core/fileio.h"
#include "foundation/recordtext.h"
#include "core/bytes.h"
#include "core/codepage.h"

namespace {

ProfileHeader makeBuiltIn()
{
    // Fields not set here keep their zero defaults, which leaves F at 0 and flag G clear.
    ProfileHeader h;
    SetFieldText(h.Name, "Стандартный");
    h.SetupA = 3;
    h.SetupB = 4;
    h.SetupC = 180;
    h.SetupD = 8;
    h.SetupE = 300;
    h.Byte47 = 1;
    return h;
}

// Size check of a ".pfm" file: the number of records, or nothing for a misaligned file.
bool recordCount(const core::RegularFile& file, uint64_t& count, ProfileHeaderTail tail = ProfileHeaderTail::Refuse)
{
    if (!file.IsOpen() || (tail == ProfileHeaderTail::Refuse && file.Size() % kProfileHeaderSize != 0))
        return false;
    // Integer division leaves out an incomplete last record: with a tail allowed, 100 bytes count
    // as 2 records and the last 4 bytes are ignored.
    count = file.Size() / kProfileHeaderSize;
    return true;
}

} // namespace

std::string ProfileHeader::NameText() const
{
    return FieldText(Name);
}

void EncodeProfileHeader(const ProfileHeader& h, std::vector<uint8_t>& out)
{
    core::ByteWriter w(out);
    // The write order is the stored layout and must match DecodeProfileHeader: 30 name bytes, 2
    // single bytes, 3 x 4 bytes and 4 single bytes make 48.
    WriteFieldBytes(w, h.Name);
    w.u8(h.SetupA);
    w.u8(h.SetupB);
    w.i32(h.SetupC);
    w.i32(h.SetupD);
    w.i32(h.SetupE);
    w.u8(h.Byte44);
    w.u8(h.SetupF);
    w.u8(h.Byte46);
    w.u8(h.Byte47);
}

bool DecodeProfileHeader(std::span<const uint8_t> bytes, ProfileHeader& h)
{
    return core::DecodeFixedRecord(bytes, kProfileHeaderSize, [&](core::ByteReader& r) {
        ReadFieldBytes(r, h.Name, "name");
        h.SetupA = r.u8("set-up A");
        h.SetupB = r.u8("set-up B");
        h.SetupC = r.i32("set-up C");
        h.SetupD = r.i32("set-up D");
        h.SetupE = r.i32("set-up E");
        h.Byte44 = r.u8("byte 44");
        h.SetupF = r.u8("set-up F");
        // The whole byte is kept, not just bit 7, so bits 0-6 survive decoding and encoding again.
        h.Byte46 = r.u8("set-up G");
        h.Byte47 = r.u8("byte 47");
    });
}

const ProfileHeader& BuiltInProfileHeader()
{
    static const ProfileHeader header = makeBuiltIn();
    return header;
}

bool CompareProfileHeaders(const ProfileHeader& a, const ProfileHeader& b)
{
    // G is compared through its accessor, so Byte46 values 0x80 and 0x81 count as equal.
    return a.SetupD == b.SetupD && a.SetupC == b.SetupC && a.SetupE == b.SetupE && a.SetupA == b.SetupA
        && a.SetupB == b.SetupB && a.SetupG() == b.SetupG() && a.SetupF == b.SetupF;
}

std::vector<ProfileHeader> ReadProfileHeaders(const std::string& pfmPath)
{
    return ReadProfileHeaders(pfmPath, ProfileHeaderTail::Refuse);
}

std::vector<ProfileHeader> ReadProfileHeaders(const std::string& pfmPath, ProfileHeaderTail tail)
{
    std::vector<ProfileHeader> headers;
    const core::RegularFile file(pfmPath);
    uint64_t count = 0;
    if (!recordCount(file, count, tail))
        return headers;
    std::array<uint8_t, kProfileHeaderSize> record {};
    for (uint64_t i = 0; i < count && headers.size() < kMaxProfileHeaderRecords && file.ReadRecord(i, record); ++i) {
        ProfileHeader h;
        DecodeProfileHeader(record, h);
        headers.push_back(h);
    }
    return headers;
}

bool ReadProfileHeaderAt(const std::string& pfmPath, int index, ProfileHeader& out)
{
    if (index < 0)
        return false;
    const core::RegularFile file(pfmPath);
    uint64_t count = 0;
    std::array<uint8_t, kProfileHeaderSize> record {};
    // The index is not compared with `count`; a record beyond the end is refused by ReadRecord.
    if (!recordCount(file, count) || !file.ReadRecord(static_cast<uint64_t>(index), record))
        return false;
    return DecodeProfileHeader(record, out);
}

ProfileHeader* LookupProfileHeader(const ProfileHeader& in, ProfileHeader& out, const std::string& pfmPath)
{
    // Tested before the file is opened, so a file record with the same set-up cannot replace the
    // built-in name.
    if (CompareProfileHeaders(in, BuiltInProfileHeader())) {
        out = BuiltInProfileHeader();
        return &out;
    }
    const core::RegularFile file(pfmPath);
    uint64_t count = 0;
    if (recordCount(file, count)) {
        std::array<uint8_t, kProfileHeaderSize> record {};
        for (uint64_t i = 0; i < count && file.ReadRecord(i, record); ++i) {
            ProfileHeader candidate;
            if (DecodeProfileHeader(record, candidate) && CompareProfileHeaders(in, candidate)) {
                // `out` is written only once the search is over, because it may be the same object
                // as `in`, which each comparison still reads.
                out = candidate;
                return &out;
            }
        }
    }
    const ProfileHeader unknown = in;
    out = unknown;
    // The length must be taken after conversion: these 11 letters take 22 bytes in UTF-8 but 11 in
    // CP1251. Name bytes from index 12 on keep what `in` held.
    const std::string name = core::Utf8ToCp1251("Неизвестный"); // 11 bytes; the 12th is its zero
    std::memset(out.Name.data(), 0, name.size() + 1);
    std::memcpy(out.Name.data(), name.data(), name.size());
    return &out;
}
