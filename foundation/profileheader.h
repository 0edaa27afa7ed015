#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The named recording set-up header `ProfileHeader` (48 bytes): the records of the ".pfm" file and
// the set-up reference a study's recording journal stores. The set-up values are copied from a
// recorder's set-up or a BP monitor's protocol by the study model and the recorder windows; this
// unit only stores, compares and names them. Nothing in the program writes ".pfm".
//
// Stored layout: 0 name (30 bytes, zero-terminated CP1251), 30 A (u8), 31 B (u8), 32 C (i32),
// 36 D (i32), 40 E (i32), 44 a byte, 45 F (u8), 46 bit 7 the flag G (bits 0-6 not compared),
// 47 a byte.
inline constexpr std::size_t kProfileHeaderSize = 48;

struct ProfileHeader
{
    std::array<char, 30> Name {};
    uint8_t SetupA = 0;
    uint8_t SetupB = 0;
    int32_t SetupC = 0;
    int32_t SetupD = 0;
    int32_t SetupE = 0;
    uint8_t Byte44 = 0;
    uint8_t SetupF = 0;
    uint8_t Byte46 = 0; // bit 7: the set-up flag G
    uint8_t Byte47 = 0;

    bool SetupG() const { return (Byte46 & 0x80) != 0; }
    std::string NameText() const; // UTF-8
};

void EncodeProfileHeader(const ProfileHeader& header, std::vector<uint8_t>& out); // appends 48 bytes
// Decodes exactly 48 bytes; false (the header untouched) for any other size.
bool DecodeProfileHeader(std::span<const uint8_t> bytes, ProfileHeader& header);

// The built-in header "Стандартный": A 3, B 4, C 180, D 8, E 300, F 0, G clear, byte 47 1.
const ProfileHeader& BuiltInProfileHeader();

// Two headers describe the same set-up when A, B, C, D, E, F and G are equal; the name and the
// other bits and bytes are not compared.
bool CompareProfileHeaders(const ProfileHeader& a, const ProfileHeader& b);

// The most records taken from one ".pfm" file.
inline constexpr std::size_t kMaxProfileHeaderRecords = 100000;

// Every record of a ".pfm" file in file order. A file whose size is no multiple of 48 bytes is
// misaligned and gives none, as does a missing or unreadable one.
std::vector<ProfileHeader> ReadProfileHeaders(const std::string& pfmPath);

// Record `index` of a ".pfm" file; false (out untouched) for a negative index, a missing file,
// a size that is no multiple of 48 bytes or a record beyond the end.
bool ReadProfileHeaderAt(const std::string& pfmPath, int index, ProfileHeader& out);

// The stored header for a set-up: the built-in header when `in` describes its set-up, else the
// first record of ".pfm" that does, else a copy of `in` whose first 12 name bytes are replaced by
// "Неизвестный" and its terminating zero. Returns &out; `in` and `out` may be the same header.
ProfileHeader* LookupProfileHeader(const ProfileHeader& in, ProfileHeader& out, const std::string& pfmPath);
