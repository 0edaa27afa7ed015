/*
 * Opens and closes the card and answers the queries that need only its set-up block, plus the
 * screening record and the collected events. Both ways of opening, and closing, end in one helper
 * that sets the last error and link kind and empties the event list. Queries that read the card
 * first check that it is open and report through LastError, so a caller must look there before
 * using the results. Output pointers may be null.
 */
#include "dvxlink/drivers/card/carddriver.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "dvxlink/kit/converters.h"
#include "dvxlink/kit/geometry.h"
#include "dvxlink/kit/modeltable.h"
#include "dvxlink/unpack/cardunpack.h"
#include "core/recordfields.h"

namespace DVX {

namespace {

constexpr std::uint32_t ScreeningSector = 8450;
constexpr std::size_t ScreeningInBlock = 408; // the record's place in a data block
constexpr std::uint8_t FlagScreeningBlock = 0x08; // block flags (byte 504): the block carries one

} // namespace

bool TCardDriver::Open()
{
    return opened(m_card.FindCard(false));
}

bool TCardDriver::OpenImage(const std::string& path, std::uint32_t firstSector)
{
    return opened(m_card.OpenImage(path, firstSector));
}

bool TCardDriver::opened(bool ok)
{
    m_events.Clear();
    LastError = ok ? DvxOk : DvxNoDevice;
    LinkKind = ok ? LinkCard : LinkNone;
    return ok;
}

// Sets LastError only on failure; after a success the caller has to set its own result.
bool TCardDriver::cardOpen()
{
    if (m_card.IsOpen())
        return true;
    LastError = DvxNoAnswer;
    return false;
}

void TCardDriver::Close()
{
    m_card.Close();
    opened(false);
}

void TCardDriver::GetRamParams(int* kind, int* size)
{
    if (kind)
        *kind = 255;
    if (size)
        *size = 0;
    LastError = DvxOk;
}

void TCardDriver::GetDacParams(double* bp, double* ecg, double* third)
{
    if (!cardOpen())
        return;
    const TRecorderDesktop& d = m_card.Desktop();
    if (bp)
        *bp = 0.0;
    // A 10-bit converter gives 10240 / 1024 = 10.0, a 12-bit one 10240 / 4096 = 2.5.
    if (ecg)
        *ecg = HwHasEcg(d.HardwareCode()) ? 10240.0 / static_cast<double>(1 << RecorderAdcBits(d)) : 0.0;
    if (third)
        *third = 0.0025;
    LastError = DvxOk;
}

int TCardDriver::ResearchCode()
{
    if (!cardOpen())
        return 0;
    LastError = DvxOk;
    const TRecorderDesktop& d = m_card.Desktop();
    const int segments = RecorderSegmentCount(d);
    // Testing for zero segments first keeps the entry index below from going negative. With three
    // segments the code is read from byte 256 + 32 + 7 = 295. A result of 0 here still leaves
    // LastError at DvxOk.
    if (segments == 0 || !(d.Byte(17) & 0x80))
        return 0;
    // Byte 7 of the segment's 16-byte entry; bit 7 belongs to another flag.
    return d.Byte(256 + 16 * (segments - 1) + 7) & 0x7F;
}

void TCardDriver::GetScreening(TdvxScreening* screening)
{
    if (!screening || !cardOpen())
        return;
    const TRecorderDesktop& d = m_card.Desktop();
    if (!RecorderHasScreening(d)) {
        LastError = DvxNotSupported;
        return;
    }
    // Cleared only after the checks above, so a refused call leaves the caller's record as it was.
    std::memset(screening, 0, sizeof *screening);
    using TRecord = std::array<std::uint8_t, DeviceScreeningSize>;
    std::optional<TRecord> found;
    std::array<std::uint8_t, CardSectorBytes> sector {};
    // The 16-bit number right behind the record must match the study's segment, else the record
    // belongs to another study and the data blocks are searched.
    if (m_card.ReadSector(ScreeningSector, sector.data())
        && core::GetU16(sector, DeviceScreeningSize) == RecorderSegmentNumber(d)) {
        found.emplace();
        std::copy_n(sector.begin(), DeviceScreeningSize, found->begin());
    } else {
        const std::uint64_t end = CardFirstDataSector + std::uint64_t { RecorderSegmentBlocks(d) };
        const std::uint64_t last32 = RecorderBlocksPerMinutes(d, 32);
        // The search starts no earlier than the first data sector. With 5000 blocks and 1000 of
        // them in 32 minutes, it covers the last 1000; a study shorter than that is searched
        // whole.
        const std::uint64_t first = std::max<std::uint64_t>(CardFirstDataSector, end > last32 ? end - last32 : 0);
        // Runs forward and overwrites each find, so the last flagged block wins. An unreadable
        // sector ends the search but keeps what was found before it.
        for (std::uint64_t s = first; s < end; ++s) {
            if (!m_card.ReadSector(static_cast<std::uint32_t>(s), sector.data()))
                break;
            if (sector[504] & FlagScreeningBlock) {
                found.emplace();
                std::copy_n(sector.begin() + ScreeningInBlock, DeviceScreeningSize, found->begin());
            }
        }
    }
    if (found)
        ScreeningFromDevice(*found, *screening);
    LastError = DvxOk;
}

void TCardDriver::GetEventTable(TdvxEvent* events)
{
    if (!events)
        return;
    m_events.CopyTo(events);
    LastError = DvxOk;
}

} // namespace DVX
