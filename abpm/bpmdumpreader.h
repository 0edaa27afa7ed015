#pragma once

#include <cstddef>
#include <string>

class TPcpProtocol;

// The memory dump of one of the maker's BP monitors (".bpm", ".bpa"): a short dump of 1,689 or
// 1,697 bytes, or a 30,724-byte dump (a 2,052-byte header and the monitor's 28,672-byte measurement
// memory) as the recorder library saves it. A 1,697-byte dump is first brought to the 1,689-byte
// arrangement: every byte moves one place toward the start, then the 1,050 bytes at 642 move to
// 634. Offsets below are those of the 1,689-byte arrangement.
struct TBpmDumpFile
{
    static constexpr size_t ShortSize = 1689;
    static constexpr size_t ShiftedSize = 1697;
    static constexpr size_t Size = 30724;
    static constexpr size_t HeaderSize = 2052;
    static constexpr size_t MemorySize = 28672;

    static constexpr size_t DayStartHour = 12; // u8 hour
    static constexpr size_t DayInterval = 13; // u8 minutes
    static constexpr size_t DayFlags = 14; // bits 3 and 2
    static constexpr size_t NightStartHour = 15;
    static constexpr size_t NightInterval = 16;
    static constexpr size_t NightFlags = 17;
    static constexpr size_t JournalValue = 37;
    static constexpr size_t ShiftedCount = 44; // u8 number of measurements of a 1,697-byte dump
    static constexpr size_t Count = 45; // u8 number of measurements of the other sizes
    static constexpr size_t PatientId = 116; // u32
    static constexpr size_t StartMinute = 120;
    static constexpr size_t StartHour = 121;
    static constexpr size_t StartDay = 122;
    static constexpr size_t StartMonth = 123;
    static constexpr size_t StartYear = 124; // u16
    static constexpr size_t Name = 428; // 16 characters: CP866 in the short dumps, CP1251 in the long one
    static constexpr size_t NameSize = 16;
    static constexpr size_t Status = 444; // u8 per measurement 0..145
    static constexpr size_t StatusLater = 446; // + i for measurements 146..148
    static constexpr size_t Records = 634; // 7 bytes per measurement
    static constexpr size_t RecordSize = 7;
    static constexpr size_t SerialWord = 1685; // u16: bits 0..9 serial number, 10..15 its second part
    static constexpr size_t StatusLast = 1721; // u8 shared by measurements 149 and later
};

// Fills the image from a dump read straight into the image's dump area: patient name and
// identifier, the monitor's model, type code and serial text, the start, the schedule, and one
// record per measurement (SBP, MAP, DBP, pulse rate, result code, time, start kind), with the
// oscillometric steps and point entries the measurement memory holds for it (layout kinds 2 to 5,
// TPcpProtocol::MemoryLayoutKind). Point entries that would run past the memory's end are not read.
//
// False, with the image zero apart from what was read, when the file cannot be opened or holds
// neither exactly 1,689 nor exactly 1,697 nor at least 30,724 bytes (only the first 30,724 are read).
namespace abpm {

bool ReadMonitorDump(TPcpProtocol& image, const std::string& fileName);

} // namespace abpm
