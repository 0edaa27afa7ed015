#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "dvxlink/kit/recorderdesktop.h"

// Sparse images of the maker's memory cards: the set-up sector 8449 with its segment entries and
// option words, ECG blocks from sector 8452, and the blood-pressure, motion and sound areas counted
// back from the end. Only the sectors written hold data; the rest of the file is a hole.
namespace DVXTEST {

class TCardImage
{
public:
    using TSector = std::array<std::uint8_t, 512>;

    explicit TCardImage(std::uint64_t sectors); // N, the card's length
    std::uint64_t Sectors() const { return m_sectors; }

    DVX::TRecorderDesktop Setup; // sector 8449; carries the maker's text from the start

    // Entry i (0..3): number, end (blocks from 8452), and the copy of the number (equal when
    // complete).
    void SetSegment(int i, std::uint16_t number, std::uint32_t blocks, bool complete = true);
    // `count` ECG blocks of the segment from `first`, each with its number at 508 and `flags` at 504.
    void AddBlocks(std::uint64_t first, std::uint64_t count, std::uint16_t segment, std::uint8_t flags = 0);
    // Record pairs from `first`: the second sector carries the segment at 316 (blood pressure) or
    // at 506 with the serial's low byte at 505 (motion, sound); time stamps from `minute`, one per
    // pair, at byte 8 of both sectors with the BP block flag.
    void AddBpPairs(std::uint64_t first, int pairs, std::int16_t segment, std::uint32_t minute = 0);
    void AddMotionPairs(std::uint64_t first, int pairs, std::int16_t segment, std::uint8_t serialLow);

    // The sector as it will be written (made when missing).
    TSector& Sector(std::uint64_t sector);
    // `bytes` from byte `offset` of sector `first` on, across as many sectors as they take.
    void Put(std::uint64_t first, std::uint64_t offset, std::span<const std::uint8_t> bytes);

    // Writes the image whose byte 0 is sector `firstSector`, as long as the card from there.
    void Write(const std::filesystem::path& path, std::uint64_t firstSector = 0) const;

private:
    std::uint64_t m_sectors;
    std::map<std::uint64_t, TSector> m_written;
};

} // namespace DVXTEST
