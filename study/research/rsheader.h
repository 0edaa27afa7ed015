#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/bytes.h"
#include "core/datetime.h"

// A study file ".rsh" is read whole; this is far above any real one (the beats of a week are some
// 60 MB).
constexpr std::size_t kMaxStudyFileSize = std::size_t { 1 } << 31;

// The 70-byte header at the start of a study file ".rsh". It is enough for the list of studies and
// for the recorder windows' search, which read it without opening the study.
//
// Layout (little-endian, packed):
//    0 char[13] signature "QOR Research" and a zero (never checked on reading)
//   13 u16  Flags: bit 0 = the study's pacing type is not 0 (the channel set shows "ЭКС")
//   15 u32  Screening: nonzero = the study holds screening results
//   19 i32  Length: recorded length in samples at 250 per second
//   23 i32  Version: 3
//   27 char[23] short patient name, CP1251, zero-filled; 23 bytes long it has no terminator
//   50 u32[2] Start: the recording start as a FILETIME of the local wall-clock time; 0 for none
//   58 u32  Kind: the study-kind flags
//   62 u32  HasBeats: 1 when the study has at least one beat
//   66 u32  Checksum: Checksum32 of bytes 0..65
//
// A header whose version is below 3 is accepted when its checksum matches; its flags, screening
// and length then read as 0 (the study should be saved again).
struct TRsHeader
{
    static constexpr std::size_t Size = 70;
    static constexpr std::size_t SignatureSize = 13;
    static constexpr std::size_t NameSize = 23;
    static constexpr std::size_t ChecksummedSize = 66;
    static constexpr std::int32_t CurrentVersion = 3;
    static constexpr char Signature[] = "QOR Research";

    std::array<char, SignatureSize> SignatureBytes {};
    std::uint16_t Flags = 0;
    std::uint32_t Screening = 0;
    std::int32_t Length = 0;
    std::int32_t Version = CurrentVersion;
    std::array<char, NameSize> Name {}; // CP1251 bytes
    std::uint32_t StartLow = 0;
    std::uint32_t StartHigh = 0;
    std::uint32_t Kind = 0;
    std::uint32_t HasBeats = 0;
    std::uint32_t Checksum = 0;

    bool operator==(const TRsHeader&) const = default;

    // The name field up to its first zero (at most 23 bytes), as UTF-8.
    std::string GetName() const;
    // Zero-fills the name field and puts in the longest start of `name` (UTF-8) whose CP1251 form
    // fits 23 bytes.
    void SetName(std::string_view name);
    // 0 when both words of the start are 0 or they do not convert; otherwise the start.
    TDateTime GetTime() const;
    // 0, and a date-time that has no FILETIME (before 1601, not finite), give both words 0.
    void SetTime(TDateTime value);
    // The study's channel set as the list of studies shows it (full form).
    std::string GetChannelsText() const;

    // The 70 bytes as they are now (the checksum field as held, not recomputed).
    std::array<std::uint8_t, Size> Encode() const;
    // Reads 70 bytes at the reader's position. True when all 70 were there and the checksum of
    // bytes 0..65 equals the stored one. Whatever the result, a version below 3 zeroes Flags,
    // Screening and Length. A short header leaves the record zeroed (but for that rule).
    bool Read(core::ByteReader& in);
    // Puts in the signature and version 3, computes the checksum and appends the 70 bytes.
    bool Write(core::ByteWriter& out);
    // Reads the header of the ".rsh" named by `path` with its extension replaced; false when the
    // file cannot be opened or Read fails.
    bool LoadFromFile(const std::string& path);

private:
    void decode(std::span<const std::uint8_t, Size> bytes);
};
