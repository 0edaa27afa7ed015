#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The voice container (".wvс"): the voice notes of a study, one numbered section each. The recorder
// library writes it; the program lists and plays its sections. The file is a plain sequence of
// sections, each a 16-byte header followed directly by its data; there is no file header and no
// index:
//
//     offset 0   8 bytes  "RAW_VOL" and its terminating zero
//     offset 8   uint32   section number (the note's position on the study's time line)
//     offset 12  uint32   data length L
//     offset 16  L bytes  data (one complete ".wav" file)
//
// TRawVolume offers both sides on one open file:
//  - Reading (Open): the file is scanned for headers byte by byte, so headers need no alignment
//    and garbage between sections is skipped. A section whose data would run past the end of the
//    file ends the scan and is not listed: every listed section lies wholly inside the file.
//  - Writing (Create, AddSection, AddFileSection): sections are appended at the end of the file;
//    each gets the smallest free number at or above the one asked for, so two notes in the same
//    minute get consecutive numbers.
//
// Failures return false (ExtractToTempFile an empty path) and leave an errno value in LastError();
// a missing number gives ENOKEY. Nothing throws. Not for use from several threads at once.
namespace formats {

inline constexpr std::string_view RawVolumeMagic { "RAW_VOL\0", 8 };
inline constexpr std::size_t RawSectionHeaderSize = 16;

// One listed section.
struct TRawSection
{
    char Marker[8] = {}; // "RAW_VOL" and its zero
    std::uint32_t Number = 0;
    std::uint32_t Length = 0; // data bytes
    std::uint64_t DataOffset = 0; // file offset of the data, just after the header
};

class TRawVolume
{
public:
    TRawVolume() noexcept = default;
    ~TRawVolume(); // closes an open file
    TRawVolume(const TRawVolume&) = delete;
    TRawVolume& operator=(const TRawVolume&) = delete;

    // ---- Reading ----

    // Closes an open file, opens an existing container read-only and lists its sections.
    bool Open(const std::string& path);

    // Clears `numbers` and fills it with every listed section's number, in file order.
    void GetKeys(std::vector<std::uint32_t>& numbers) const;

    // The first section with this number. With a buffer, reads min(length, section length) bytes
    // into it and sets `length` to that count; true when all of them were read. Without a buffer,
    // sets `length` to the section's length. False (ENOKEY) when there is no such section.
    bool ReadSection(std::uint32_t number, void* buffer, std::uint32_t& length);

    // Writes the whole section as a new file (an existing one is replaced); true when all of it
    // was written.
    bool ExtractToFile(std::uint32_t number, const std::string& path);

    // The section in a new file of the process's private temporary folder ("tmp<n>.wav"); its
    // path, or empty on failure (no file is left behind then). The caller deletes the file.
    std::string ExtractToTempFile(std::uint32_t number);

    // ---- Writing ----

    // Closes an open file and creates an empty container (an existing file is replaced).
    bool Create(const std::string& path);

    // Appends one section numbered with the smallest number >= firstNumber that no section of
    // this file has. True when the header and all data were written; otherwise the section is not
    // listed (bytes already written stay in the file).
    bool AddSection(std::uint32_t firstNumber, const void* data, std::uint32_t length);

    // Adds the whole content of the named file as one section; false when the file cannot be
    // opened or read, or is larger than a section can hold.
    bool AddFileSection(std::uint32_t firstNumber, const std::string& path);

    // ---- Both ----

    // Forgets the sections, closes the file and resets LastError() to 0.
    void Close() noexcept;

    bool IsOpen() const noexcept { return m_fd >= 0; }
    int LastError() const noexcept { return m_lastError; }
    const std::vector<TRawSection>& Sections() const noexcept { return m_sections; }

private:
    bool scan();
    const TRawSection* find(std::uint32_t number) const;
    bool readAt(std::uint64_t offset, void* buffer, std::size_t count);

    // Lists a section (the file's order) and, when its number is new, indexes it as that
    // number's first section.
    void list(const TRawSection& section);

    int m_fd = -1;
    int m_lastError = 0;
    std::vector<TRawSection> m_sections;
    // Number -> index in m_sections of the first section with it: a container may list tens of
    // thousands of sections, and each is looked up by number.
    std::unordered_map<std::uint32_t, std::size_t> m_first;
};

} // namespace formats
