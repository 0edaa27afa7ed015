// The recount of a card's recording and the listing of its recorded areas: bisections over the
// sectors, with the read-ahead cache off because their reads jump about.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dvxlink/kit/bits.h"
#include "dvxlink/kit/config.h"
#include "dvxlink/kit/converters.h"
#include "dvxlink/kit/geometry.h"
#include "dvxlink/kit/modeltable.h"
#include "dvxlink/links/card/cardsupport.h"
#include "dvxlink/signal/audio.h"
#include "core/recordfields.h"

namespace DVX {

namespace {

// In sectors; used by auxAreaSize when option bit 23 is clear.
constexpr std::uint64_t BpAreaSize = 0x4000;

using TSector = std::array<std::uint8_t, CardSectorBytes>;

std::uint32_t u24(const TSector& s, std::size_t at)
{
    return core::GetU16(s, at) | static_cast<std::uint32_t>(core::GetU8(s, at + 2)) << 16;
}

// Segment numbers are compared as signed 16-bit values, so the other side has to be cast the same
// way: 0xFFFF is -1 on both.
std::int16_t i16(const TSector& s, std::size_t at)
{
    return core::GetI16(s, at);
}

// Switches the cache off for the life of the object.
class TCacheOff
{
public:
    explicit TCacheOff(TCardCache& cache)
        : m_cache(cache)
    {
        m_cache.Enabled = false;
    }
    // Turns the cache on whatever its state was before, so two of these objects must not overlap
    // on one cache: the end of the inner one would switch it on under the outer.
    ~TCacheOff() { m_cache.Enabled = true; }

private:
    TCardCache& m_cache;
};

} // namespace

// Bisects lo..hi, both included, for the last sector that `hit` accepts; -1 when none does. This
// relies on the accepted sectors forming one run from lo on. An unreadable sector counts as a
// miss. With 100..107 and hits up to 103 it probes 103 (hit), 105 and 104 (misses) and returns
// 103.
template <typename Hit> long long TCardSupport::lastSector(std::uint64_t lo, std::uint64_t hi, Hit hit)
{
    long long found = -1;
    TSector s {};
    // ReadSector takes a 32-bit number; a larger one would be cut and read some other sector.
    hi = std::min<std::uint64_t>(hi, 0xFFFFFFFFu);
    while (lo <= hi) {
        const std::uint64_t probe = lo + (hi - lo) / 2;
        if (ReadSector(static_cast<std::uint32_t>(probe), s.data()) && hit(s)) {
            found = static_cast<long long>(probe);
            lo = probe + 1;
        } else {
            // Sector 0 is the lowest possible probe; hi is unsigned and would wrap to its maximum.
            if (probe == 0)
                break;
            hi = probe - 1;
        }
    }
    return found;
}

// The same bisection over units of two sectors, of which only the second is read and tested; the
// result is that second sector, or -1. With first 100, size 8 and hits up to 105 it probes 103
// (hit), 107 (miss) and 105 (hit).
template <typename Hit> long long TCardSupport::lastPair(std::uint64_t first, std::uint64_t size, Hit hit)
{
    if (size == 0)
        return -1;
    // The second sector of a pair is odd when the area starts on an even sector, and even
    // otherwise.
    const long long p = first % 2 == 0 ? 1 : 0;
    long long lo = static_cast<long long>(first);
    long long hi = static_cast<long long>((first + size - 1) & ~std::uint64_t { 1 }) + p;
    long long found = -1;
    TSector s {};
    while (hi >= lo) {
        // Dividing by 4 and doubling gives an even number, and p then sets the parity of a second
        // sector.
        const long long probe = p + (lo + hi) / 4 * 2;
        if (probe <= 0xFFFFFFFFLL && ReadSector(static_cast<std::uint32_t>(probe), s.data()) && hit(s)) {
            found = probe;
            lo = probe + 2;
        } else {
            // The bounds are signed here, so hi may drop below zero and simply end the loop.
            hi = probe - 2;
        }
    }
    return found;
}

// How many frames one sector holds, with audio counted in for bit 0x10 of `what` and
// blood-pressure data for 0x20. Outside the C0 series the block layout answers, or 0 without one.
// For the C0 series, w gathers the bytes of a further frame, while payload is what the first frame
// leaves of the 498 bytes. With mode 0x08 alone, w is 2 and payload 495, which gives 495 / 2 + 1 =
// 248.
int TCardSupport::FramesPerBlock(int what) const
{
    const TRecorderDesktop& d = m_desktop;
    const TBlockLayout* layout = RecorderBlockLayout(d);
    if (!HwIsC0Series(d.HardwareCode()))
        return layout ? layout->SamplesPerBlock() : 0;
    const std::uint8_t mode = d.Byte(17);
    // At least 1, because it divides below.
    const int rate = std::max(RecorderEcgSampleRate(d), 1);
    int w = 0;
    int payload = 498;
    if ((mode & 0x80) && layout) {
        w = 2 * layout->ChannelCount;
        payload = 498 - layout->StartValueBytes();
    }
    if (mode & 0x08) {
        w += 2;
        payload -= 3;
    }
    if (OptionBit(d.CapabilitySet3(), 15)) {
        w += 2;
        payload -= 3;
    }
    if (what & 0x10) {
        // One and a half bytes per audio sample, multiplied before dividing to keep the fraction:
        // 8000 samples at an ECG rate of 500 give 24 bytes a frame.
        const int a = AudioSampleRate(d.HardwareCode(), d.CapabilitySet2()) * 3 / 2 / rate;
        w += a;
        payload -= a;
    }
    const int m = RecorderBpSignalRate(d) / rate;
    if (what & 0x20) {
        w += 9 * m;
        payload -= 9 * m;
    }
    // The added 1 is the first frame, whose bytes were already taken from payload. With nothing to
    // store, w is 0 and must not divide.
    const int r = w != 0 ? payload / w + 1 : 1;
    // Without ECG (mode bit 0x80 clear) the blood-pressure samples themselves are counted, m to a
    // frame.
    return !(mode & 0x80) && (what & 0x20) ? m * r : r;
}

std::uint32_t TCardSupport::auxAreaSize() const
{
    // In sectors, and even in both cases, as lastPair walks the area in pairs: a capacity of 100
    // gives 202.
    const std::uint64_t a = m_desktop.CapabilitySet1();
    return OptionBit(a, 23) ? static_cast<std::uint32_t>(CardIndexCapacity(m_desktop.HardwareCode(), a) * 2 + 2)
                            : BpAreaSize;
}

long long TCardSupport::auxAreaFirst(std::uint64_t n) const
{
    const bool wide = (m_desktop.Byte(17) & 0x03) && OptionBit(m_desktop.CapabilitySet1(), 23);
    // Counted back from the card's end. Signed, since a card smaller than the distance gives a
    // negative start, which callers must test before using it.
    return static_cast<long long>(n) - (wide ? 0x7FFFE : 0x8000);
}

std::uint32_t TCardSupport::AuxAreaStart()
{
    TCardParameters p;
    if (!GetParameters(p))
        return 0;
    // A result of 0 stands both for unreadable parameters and for a card too small to hold the
    // area.
    const long long first = auxAreaFirst(p.Size);
    return first < 0 ? 0 : static_cast<std::uint32_t>(first);
}

// Completes the four 16-byte segment entries from byte 256 of the desktop, where the block count
// lies at +10 and the copy of the number at +14. The counts are cumulative, measured from the
// first data sector, so each segment starts where the previous count ends. Entries that are
// already consistent stay as they are; the others are measured on the card.
void TCardSupport::scanSegmentEnds(std::uint64_t n)
{
    auto& bytes = m_desktop.Bytes;
    const std::uint8_t mode = m_desktop.Byte(17);
    const bool monthSet = m_desktop.Byte(107) != 0;
    if (!(((mode & 0x80) && monthSet) || ((mode & 0x03) && HwIsC0Series(m_desktop.HardwareCode())))) {
        for (int i = 0; i < 4; ++i)
            core::PutU32(bytes, 256 + 16 * i + 10, 0);
        return;
    }
    // The last sector of the volume; a segment cannot end beyond it.
    const std::uint64_t last = m_volumeStart + n - 1;
    TSegmentEntry previous;
    for (int i = 0; i < 4; ++i) {
        TSegmentEntry entry = RecorderSegmentEntry(m_desktop, i);
        // Entries of one recording share its number; the first that differs ends the list.
        if (i > 0 && entry.Number != previous.Number)
            break;
        const bool complete = entry.Blocks != 0 && entry.NumberCopy == entry.Number;
        // Counts that add up must grow, so a later entry with no more blocks than its predecessor
        // is measured again. The first entry is kept only with mode bit 0x80 set.
        const bool keep = complete && (i == 0 ? (mode & 0x80) != 0 : entry.Blocks > previous.Blocks);
        if (!keep) {
            const std::uint64_t start = std::uint64_t { CardFirstDataSector } + (i == 0 ? 0 : previous.Blocks);
            long long found = -1;
            if (n > 0 && start <= last) {
                const std::int16_t number = static_cast<std::int16_t>(entry.Number);
                found = lastSector(start, last, [number](const TSector& s) { return i16(s, 508) == number; });
            }
            // Nothing found: the start counts as written; a start beyond the card ends at its end.
            const std::uint64_t end = (found >= 0 ? static_cast<std::uint64_t>(found) : std::min(start, last + 1))
                - (CardFirstDataSector - 1);
            // The end is relative to the sector before the first data sector, so a segment ending
            // 99 sectors after the first has 100 blocks.
            entry.Blocks = static_cast<std::uint32_t>(std::min<std::uint64_t>(end, 0xFFFFFFFFu));
            entry.NumberCopy = entry.Number;
            core::PutU32(bytes, 256 + 16 * i + 10, entry.Blocks);
            core::PutU16(bytes, 256 + 16 * i + 14, entry.NumberCopy);
        }
        // Takes the corrected values, because the next entry's start and its check build on them.
        previous = entry;
    }
}

// Steps back from `last` over at most `budget` sectors to one of this segment with the wanted
// flags; 0 when there is none. Unreadable sectors use up the budget too.
std::uint64_t TCardSupport::findLastRecordBlock(
    std::uint64_t last, int budget, std::uint8_t wanted, std::uint16_t segment)
{
    TSector s {};
    TSector before {};
    // The second condition keeps last - k from falling below the first data sector.
    for (int k = 0; k < budget && last >= CardFirstDataSector + k; ++k) {
        const std::uint64_t at = last - k;
        if (!ReadSector(static_cast<std::uint32_t>(at), s.data()))
            continue;
        const std::uint8_t flags = s[504];
        // A wanted value of 0 matches only a block with no flag at all; otherwise one shared bit
        // is enough.
        if (i16(s, 508) != static_cast<std::int16_t>(segment) || !(flags == wanted || (flags & wanted)))
            continue;
        if (flags & CardBlockBpRecord) {
            // A blood-pressure record counts only after a finished one.
            const bool finished = ReadSector(static_cast<std::uint32_t>(at - 1), before.data())
                && (before[504] & CardBlockBpRecord) && core::GetU16(before, 22) < 150;
            // Debug mode accepts the record without a finished one before it.
            if (!finished && !Config().DebugMode())
                continue;
        }
        return at;
    }
    return 0;
}

// The recording's length in minutes. With segments it comes from block counts, time stamps or the
// sample count, depending on series and mode; without any, from the blood-pressure records near
// the card's end. Reads the segment entries, so scanSegmentEnds has to run first.
int TCardSupport::recordedMinutes(std::uint64_t n)
{
    const TRecorderDesktop& d = m_desktop;
    const std::uint8_t mode = d.Byte(17);
    const int rate = std::max(RecorderEcgSampleRate(d), 1);
    const std::uint64_t blocks = RecorderSegmentBlocks(d);
    long long minutes = 0;
    if (RecorderSegmentCount(d) > 0) {
        if (HwIsC0Series(d.HardwareCode())) {
            const std::uint64_t last = CardFirstDataSector + blocks - 1;
            TSector s {};
            const bool read = last <= 0xFFFFFFFFu && ReadSector(static_cast<std::uint32_t>(last), s.data());
            const int bpFrames = std::max(FramesPerBlock(0x20), 1);
            // With ECG and no blood-pressure groups in the last block, a plain block should be
            // near. Otherwise the search spans as many blocks as 180 seconds of blood-pressure
            // signal fill: a rate of 250 at 50 frames a block gives 900.
            const int budget = (mode & 0x80) && read && !(s[504] & CardBlockBpGroups)
                ? 16
                : RecorderBpSignalRate(d) * 180 / bpFrames;
            const std::uint64_t found
                = findLastRecordBlock(last, budget, (mode & 0x80) ? 0 : CardBlockBpRecord, RecorderSegmentNumber(d));
            if (found != 0 && ReadSector(static_cast<std::uint32_t>(found), s.data())) {
                if (mode & 0x80) {
                    // h and o count the blocks with blood-pressure and audio data, which hold
                    // fewer frames than plain ones. Of 10000 blocks with h 1000 and o 0, 9000 are
                    // plain; at 160 and 100 frames that makes 1,540,000 frames, or 51 minutes at a
                    // rate of 500.
                    const long long h = u24(s, 498);
                    const long long o = u24(s, 501);
                    double t = std::max(0LL, static_cast<long long>(blocks) - h - o);
                    const int frames = std::max(FramesPerBlock(0), 1);
                    const long long sum
                        = static_cast<long long>(bpFrames) * h + static_cast<long long>(FramesPerBlock(0x10)) * o;
                    if (mode & 0x10) {
                        // Takes one block in x + 1 out of the plain ones, with the other blocks
                        // converted to plain ones as c. At rate 500 and 160 frames x is 11.2, so t
                        // 9000 and c 625 leave 8211.
                        const double x = rate * 0.064 * 56 / frames;
                        const long long c = sum / frames;
                        t = std::trunc(t - (t + c) / (x + 1));
                    }
                    minutes = static_cast<long long>((t * frames + sum) / (rate * 60.0));
                } else if (ReadSector(static_cast<std::uint32_t>(found - 1), s.data())
                    && (s[504] & CardBlockBpRecord)) {
                    const long long stamp = core::GetU32(s, 8);
                    // Day and month are BCD; the masks keep just the bits a tens digit can need,
                    // so 0x31 reads as 31.
                    const int day = ((d.Byte(106) >> 4) & 3) * 10 + (d.Byte(106) & 15);
                    const int month = ((d.Byte(107) >> 4) & 1) * 10 + (d.Byte(107) & 15);
                    const bool validDate
                        = day >= 1 && day <= 31 && month >= 1 && month <= 12 && BcdToInt(d.Byte(108)) <= 99;
                    TSector firstBlock {};
                    // With a valid start date the stamp counts minutes from midnight of that day:
                    // a start at 10:30 is 630, so a stamp of 2070 means 1440 minutes. Without one,
                    // the stamp of the first data block serves as the start.
                    if (validDate)
                        minutes = stamp - (BcdToInt(d.Byte(105)) * 60 + BcdToInt(d.Byte(104)));
                    else if (ReadSector(CardFirstDataSector, firstBlock.data())
                        && (firstBlock[504] & CardBlockBpRecord))
                        minutes = stamp - core::GetU32(firstBlock, 8);
                }
            }
        } else {
            minutes = static_cast<long long>(RecorderRecordedSamples(d) / (static_cast<std::uint64_t>(rate) * 60));
        }
        // A recording shorter than a minute must not look like an empty card.
        if (minutes == 0 && blocks != 0)
            minutes = 1;
    } else if ((mode & 0x03) && d.Byte(107) != 0) {
        const long long first = auxAreaFirst(n);
        if (first >= 0) {
            const std::int16_t number = core::GetI16(d.Bytes, 180);
            // The match is the second sector of the last pair; the time stamp is in the first,
            // hence found - 1 below.
            const long long found = lastPair(static_cast<std::uint64_t>(first), auxAreaSize(),
                [number](const TSector& s) { return i16(s, 316) == number; });
            TSector a {};
            TSector b {};
            if (found > 0 && ReadSector(static_cast<std::uint32_t>(found - 1), a.data())
                && ReadSector(static_cast<std::uint32_t>(first), b.data()))
                minutes = std::max<long long>(static_cast<long long>(core::GetU32(a, 8)) - core::GetU32(b, 8), 1);
        }
    }
    // Keeps the hours within one byte and turns a negative difference into 0.
    return static_cast<int>(std::clamp<long long>(minutes, 0, 255 * 60 + 59));
}

void TCardSupport::scanRecording()
{
    TCardParameters p;
    if (!GetParameters(p))
        return;
    int minutes = 0;
    {
        // The scope ends before the result is stored, which turns the cache back on. Segment ends
        // come first because the minutes are computed from them.
        TCacheOff off(m_cache);
        scanSegmentEnds(p.Size);
        minutes = recordedMinutes(p.Size);
    }
    auto& bytes = m_desktop.Bytes;
    int hours = minutes / 60;
    // With this option the time is stored in binary, otherwise in BCD, whose two digits limit the
    // hours to 99. 1545 minutes become 25 and 45, or 0x25 and 0x45.
    if (OptionBit(m_desktop.CapabilitySet2(), 15)) {
        bytes[111] = static_cast<std::uint8_t>(hours);
        bytes[110] = static_cast<std::uint8_t>(minutes % 60);
    } else {
        hours = std::min(hours, 99);
        bytes[111] = static_cast<std::uint8_t>(hours / 10 << 4 | hours % 10);
        bytes[110] = static_cast<std::uint8_t>(minutes % 60 / 10 << 4 | minutes % 60 % 10);
    }
}

// Lists at most two areas, sound or motion first and blood pressure second, so `areas` needs room
// for two. Either pointer may be null. An area the recorder's settings call for is listed even
// when nothing is found in it, with Count 0. Without card parameters it returns false and writes
// nothing.
bool TCardSupport::FindRecordedAreas(TCardArea* areas, int* count)
{
    TCardParameters p;
    if (!GetParameters(p))
        return false;
    const TRecorderDesktop& d = m_desktop;
    const std::uint64_t a = d.CapabilitySet1();
    const std::uint64_t b = d.CapabilitySet2();
    const std::uint64_t c = d.CapabilitySet3();
    const bool soundOptions = OptionBit(a, 4) && OptionBit(c, 1);
    // Needs a segment or a recorded time, which scanRecording stores in bytes 110 and 111, as well
    // as a month.
    const bool content = (RecorderSegmentCount(d) > 0 || d.Byte(110) != 0 || d.Byte(111) != 0) && d.Byte(107) != 0
        && ((d.Byte(263) & 0x80) || OptionBit(a, 23));
    const std::uint8_t serialLow = d.Byte(2);
    const long long n = p.Size;

    std::vector<TCardArea> found;
    TCacheOff off(m_cache);
    if (((d.Byte(5) & 0x80) && (d.Byte(17) & 0x10) && !OptionBit(a, 7)) || soundOptions) {
        TCardArea area;
        // Signed, so a card smaller than the area shows as negative; the area is then listed from
        // 0 with no sectors and is not searched.
        const long long first = n - static_cast<long long>(CardMotionAreaSectors);
        area.First = first < 0 ? 0 : static_cast<std::uint32_t>(first);
        TSector s {};
        if (soundOptions && OptionBit(b, 16)) {
            area.Kind = CardAreaSound;
            area.SectorsPerUnit = 1;
            area.Segment = core::GetI16(d.Bytes, 180);
            const std::int16_t number = area.Segment;
            const long long last = first < 0
                ? -1
                : lastSector(first, n - 1, [number](const TSector& x) { return i16(x, 508) == number; });
            // Both ends count: 1000 to 1099 are 100 sectors.
            area.Count = last < 0 ? 0 : static_cast<std::uint32_t>(last - first + 1);
        } else {
            area.SectorsPerUnit = 2;
            if (soundOptions) {
                area.Kind = CardAreaSound;
                // The number comes from the card's own first pair, so the search below finds the
                // end of whatever recording the area starts with. Motion takes it from the desktop
                // instead.
                area.Segment
                    = first >= 0 && ReadSector(static_cast<std::uint32_t>(first + 1), s.data()) ? i16(s, 506) : 0;
            } else {
                area.Kind = CardAreaMotion;
                area.Segment = core::GetI16(d.Bytes, 178);
            }
            if (first >= 0 && (area.Kind == CardAreaSound || content)) {
                const std::int16_t number = area.Segment;
                // The low serial byte must match too, so pairs written by a recorder with a
                // different one are not counted.
                const long long last = lastPair(first, CardMotionAreaSectors,
                    [number, serialLow](const TSector& x) { return i16(x, 506) == number && x[505] == serialLow; });
                // `last` is the second sector of its pair, and the rounding gives whole pairs:
                // 1000 to 1007 make 8.
                area.Count = last < 0 ? 0 : static_cast<std::uint32_t>((last - first + 2) / 2 * 2);
            }
        }
        found.push_back(area);
    }
    if (d.Byte(17) & 0x03) {
        TCardArea area;
        area.Kind = CardAreaBloodPressure;
        area.SectorsPerUnit = 2;
        area.Segment = core::GetI16(d.Bytes, 180);
        const long long first = auxAreaFirst(p.Size);
        area.First = first < 0 ? 0 : static_cast<std::uint32_t>(first);
        // Without content the area stays at Count 0, even if older records with this number are
        // still on the card.
        if (first >= 0 && content) {
            const std::int16_t number = area.Segment;
            const long long last
                = lastPair(first, auxAreaSize(), [number](const TSector& x) { return i16(x, 316) == number; });
            area.Count = last < 0 ? 0 : static_cast<std::uint32_t>((last - first + 2) / 2 * 2);
        }
        found.push_back(area);
    }
    if (areas)
        std::copy(found.begin(), found.end(), areas);
    if (count)
        *count = static_cast<int>(found.size());
    return true;
}

} // namespace DVX
