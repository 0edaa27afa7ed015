#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "abpm/bpdevicerecord.h"
#include "abpm/pcpmeasureblock.h"
#include "core/datetime.h"

// A text field of the protocol image: CP1251 bytes, zero-terminated when shorter than the field.
struct TPcpTextField
{
    size_t Offset;
    size_t Width;
};

// The in-memory image of one blood-pressure monitor protocol: one flat block of exactly
// 1,070,384 bytes with the patient's and the journal's data, the monitor and its schedule, up to
// 300 measurements with the doctor's choices, the conclusion and the monitor's raw memory. It is
// the body of a ".pcp" protocol file and the common target of the readers of the monitors' text
// reports (".rpt"), text tables (".xla") and memory dumps (".bpm", ".bpa"); the study model turns
// a filled image into a study.
//
// The image is a file layout: every offset below is part of the ".pcp" file (add 47 for the file
// offset). Integers are little-endian, a date-time is an f64 of days since 1899-12-30, a time of
// day is a u16 of minutes after midnight, texts are CP1251 (Text and SetText convert to and from
// UTF-8). Areas no reader fills stay zero in an image built by a reader and come unchanged from a
// ".pcp" file.
//
// The block is allocated once, zero-filled, by the constructor and never copied: the object is
// move-only (a moved-from image may only be assigned to or destroyed). Every reader zero-fills the whole image first,
// so an image never mixes two sources. Readers return false for a file they cannot take; none of them throws or reads
// outside the file's bytes, whatever they hold.
class TPcpProtocol
{
public:
    static constexpr size_t Size = 1070384;
    static constexpr size_t MagicSize = 47;
    static constexpr size_t FileSize = MagicSize + Size; // 1,070,431
    static constexpr std::string_view Magic = "QOR Pressure & Cardio Monitoring Protocol V1.0";

    // ---- Patient
    static constexpr TPcpTextField Surname { 13, 30 }; // the whole name from the ".rpt" and dump readers
    static constexpr TPcpTextField FirstName { 43, 30 };
    static constexpr TPcpTextField Patronymic { 73, 30 };
    static constexpr size_t SexOffset = 133; // u8: 1 male, 2 female, else not given
    static constexpr size_t BirthDateOffset = 134; // f64 date-time
    static constexpr size_t HeightOffset = 142; // u16, cm
    static constexpr size_t WeightOffset = 144; // u16, kg
    static constexpr TPcpTextField Address { 146, 256 };
    static constexpr TPcpTextField Telephone { 402, 30 };
    static constexpr TPcpTextField Note { 462, 256 };
    static constexpr TPcpTextField Department { 718, 128 };
    static constexpr TPcpTextField Ward { 846, 30 };
    static constexpr TPcpTextField MedicalCard { 876, 30 };
    static constexpr TPcpTextField InsuranceCompany { 906, 128 };
    static constexpr TPcpTextField InsurancePolicy { 1636, 30 };
    static constexpr TPcpTextField PatientId { 1666, 30 };
    // ---- Journal
    static constexpr TPcpTextField AttendingDoctor { 1696, 128 };
    static constexpr TPcpTextField Diagnostician { 1824, 128 };
    static constexpr TPcpTextField Assistant { 1952, 128 };
    static constexpr TPcpTextField MonitorModel { 2080, 30 };
    static constexpr size_t MonitorTypeOffset = 2110; // u8: 1 "ПРВ-11", 16 "ПРВ-12", 0 not given
    static constexpr TPcpTextField MonitorSerial { 2111, 30 };
    static constexpr size_t StartOffset = 2279; // f64 start of monitoring
    static constexpr size_t FirstMeasurementOffset = 2287; // u16 minutes of the first stored measurement
    static constexpr size_t MeasurementsPresentOffset = 2290; // u8, 1 when measurements are present
    static constexpr size_t MeasurementsPresent2Offset = 2291; // u8, second such flag
    static constexpr size_t SleepQualityOffset = 2292; // u8: 1..4, 0 not given
    static constexpr size_t CuffArmOffset = 2293; // u8: 1 left, 2 right
    static constexpr size_t CuffArmNumberOffset = 2294; // u16
    static constexpr size_t JournalCodeOffset = 2296; // u8 0..3
    static constexpr size_t JournalValueOffset = 2297; // u8
    static constexpr size_t DayStartOffset = 2298; // u16 minutes
    static constexpr size_t NightStartOffset = 2300; // u16 minutes
    static constexpr size_t DayIntervalOffset = 2302; // u16 minutes between measurements by day
    static constexpr size_t DayFlagAOffset = 2304; // u8 0/1
    static constexpr size_t DayFlagBOffset = 2305; // u8 0/1
    static constexpr size_t SleepStartOffset = 2306; // u16 minutes
    static constexpr size_t SleepEndOffset = 2308; // u16 minutes
    static constexpr size_t NightIntervalOffset = 2310; // u16 minutes between measurements by night
    static constexpr size_t NightFlagAOffset = 2312; // u8 0/1
    static constexpr size_t NightFlagBOffset = 2313; // u8 0/1
    static constexpr size_t AnalysisIntervalsOffset = 2314; // 4 x {u16 from, u16 to, u16 code, u16 -}
    static constexpr size_t AnalysisIntervalSize = 8;
    static constexpr size_t DrugsOffset = 2346; // 8 x {char[30] name, u16 minutes, f64 dose, u8 -}
    static constexpr size_t DrugSize = 41;
    // ---- Measurements, conclusion, the monitor's memory
    static constexpr size_t MeasureBlockOffset = 226278; // TPcpMeasureBlock
    static constexpr TPcpTextField Conclusion { 974124, 65536 };
    static constexpr size_t DumpOffset = 1039660; // the monitor's memory dump, 30,724 bytes
    static constexpr size_t DumpSize = 30724;
    static constexpr size_t MemoryOffset = 1041712; // its measurement memory, the last 28,672 bytes
    static constexpr size_t MemorySize = 28672;

    TPcpProtocol();
    TPcpProtocol(TPcpProtocol&&) noexcept = default;
    TPcpProtocol& operator=(TPcpProtocol&&) noexcept = default;
    TPcpProtocol(const TPcpProtocol&) = delete;
    TPcpProtocol& operator=(const TPcpProtocol&) = delete;

    // Zero-fills the whole image.
    void Clear();

    // Reads a ".pcp" file: exactly FileSize bytes beginning with the magic text (letter case
    // aside; bytes after its zero byte up to byte 47 are ignored), then the image. False when the
    // file cannot be opened, has another size or magic (the image is then all zero), or yields
    // fewer bytes than its size (the image then holds what was read). No field is validated.
    bool LoadFromFile(const std::string& fileName);

    // A monitor's text report ".rpt" (OEM code page). See abpm/rptreader.h.
    bool ImportReportText(const std::string& fileName);
    // A text table ".xla". See abpm/xlareader.h.
    bool ImportTableText(const std::string& fileName);
    // A monitor's memory dump ".bpm"/".bpa" of 1,689, 1,697 or 30,724 bytes. See abpm/bpmdumpreader.h.
    bool ImportMonitorDump(const std::string& fileName);

    // The layout of the measurement memory at MemoryOffset, 16-bit words little-endian; the first
    // test that holds decides: all zero 1; word 0 0xFEFE and word at 16 0xFDFD or 0xFEFE 2;
    // word 0 0xFEFE and u32 at 6 0 or 0xFEFEFEFE 3; word 0 0xFDFD, or words 0 and 2 both 0xFEFE 4;
    // word 0 0xFCFC 5; else 0.
    uint8_t MemoryLayoutKind() const;

    // The measurement block (a view into this image).
    TPcpMeasureBlock MeasureBlock();
    int RecordCount() const; // 0..300
    TBpDeviceRecord Record(int index) const;
    TPcpMeasureRow Row(int index) const;

    // Field access. Offsets are image offsets; a field outside the image reads 0 and is not written.
    uint8_t U8(size_t offset) const;
    uint16_t U16(size_t offset) const;
    double F64(size_t offset) const;
    void SetU8(size_t offset, uint8_t value);
    void SetU16(size_t offset, uint16_t value);
    void SetF64(size_t offset, double value);
    // The field's CP1251 bytes up to its first zero byte, at most its width.
    std::string RawText(TPcpTextField field) const;
    // The field as UTF-8, trimmed of blanks and control characters at both ends.
    std::string Text(TPcpTextField field) const;
    // Stores CP1251 bytes: cut to the width, zero-padded; a text as long as the field has no terminator.
    void SetRawText(TPcpTextField field, std::string_view cp1251);
    // Stores a UTF-8 text in CP1251, cut to the width on whole characters.
    void SetText(TPcpTextField field, std::string_view utf8);

    std::span<const uint8_t, Size> Bytes() const { return std::span<const uint8_t, Size>(m_image.get(), Size); }
    std::span<uint8_t, Size> Bytes() { return std::span<uint8_t, Size>(m_image.get(), Size); }
    std::span<const uint8_t, MemorySize> Memory() const
    {
        return std::span<const uint8_t, MemorySize>(m_image.get() + MemoryOffset, MemorySize);
    }

    // The clock behind "now" in the readers (a start that does not decode becomes now - 1 day;
    // ages become birth dates). Local time by default; tests set a fixed one.
    using TClock = std::function<TDateTime()>;
    void SetClock(TClock clock);
    TDateTime CurrentTime() const;

private:
    std::unique_ptr<uint8_t[]> m_image;
    TClock m_clock;
};
