#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "abpm/bpdevicerecord.h"

// The measurement block of the BP protocol image: up to 300 raw measurement records, the
// two-method comparison statistics, the study-wide method settings, one derived row per record
// (carrying the doctor's choices in a ".pcp" file) and one point block per record.
//
// Layout (747,846 bytes, offsets from the block's start, little-endian):
//        0  4          not used
//        4  300 x 828  record slots (TBpDeviceRecord)
//  248,404  4 x f64    not used; 1.0 after Reset
//  248,436  8 x f64    means of the ratios: auscultatory/oscillometric SBP, MAP, DBP, pulse rate,
//                      then oscillometric/auscultatory of the same; 1.0 after Reset
//  248,500  u16        number of records in the comparison
//  248,502  16         not used
//  248,518  4 x f64    sums of the auscultatory/oscillometric ratios
//  248,550  4 x f64    sums of the oscillometric/auscultatory ratios
//  248,582  2 x f64    sums of the SBP and DBP differences, oscillometric minus auscultatory
//  248,598  2 x f64    means of those differences
//  248,614  2 x f64    not used; 0 after Reset
//  248,630  u8         study method: 1 oscillometric, 2 auscultatory, 3 combined
//  248,631  u8         both methods present in some record: 1
//  248,632  f64        weight of the combined method (1.0 an even split)
//  248,640  u8         automatic switch to the other method: 1
//  248,641  u8         not used
//  248,642  u8         reference correction on: 1
//  248,643  u8         rows built: 1
//  248,644  300 x 80   rows (TPcpMeasureRow)
//  272,644  300 x 1584 point blocks: 198 entries of four u16 (w0..w3) each
//  747,844  u16        number of stored records

// One derived row as stored (80 bytes at 248,644 + 80 i). Fields 42..77 are the doctor's choices,
// which BuildRows leaves as they are.
struct TPcpMeasureRow
{
    uint32_t SignalStart = 0; // byte offset of the measurement's pressure signal
    uint32_t SignalLength = 0; // bytes
    int32_t EcgPosition = 0;
    uint16_t Index = 0;
    uint16_t Time = 0; // low 16 bits of the record's minutes
    uint8_t Method = 0; // method chosen: 1 oscillometric, 2 auscultatory, 3 combined
    uint8_t StartCode = 0;
    double Value = 0; // the record's value in hundredths x 0.01
    uint16_t Sbp = 0; // this and the next five: the oscillometric values
    uint16_t Map = 0;
    uint16_t Dbp = 0;
    uint16_t PulsePressure = 0; // SBP - DBP, 0 when SBP is not above DBP
    uint16_t Pulse = 0;
    uint16_t Code = 0;
    uint8_t Status = 0; // 3 unsuccessful (code not 0), else 0
    uint8_t Excluded = 0;
    std::string Comment; // UTF-8, trimmed (stored as 30 CP1251 bytes)
    uint16_t ReferenceSbp = 0;
    uint16_t ReferenceDbp = 0;
    uint8_t HasReference = 0;
    uint16_t Steps = 0; // present pulse-wave steps, 0..66
};

// The comparison of the two methods over the records in which both succeeded.
struct TPcpComparison
{
    uint16_t Count = 0;
    std::array<double, 8> RatioMeans {}; // ausc/osc SBP, MAP, DBP, pulse; then osc/ausc
    std::array<double, 8> RatioSums {};
    std::array<double, 2> DifferenceSums {}; // osc - ausc of SBP, DBP
    std::array<double, 2> DifferenceMeans {};
};

// A view of the block inside the image that owns it; it owns nothing and must not outlive the
// image.
class TPcpMeasureBlock
{
public:
    static constexpr size_t Size = 747846;
    static constexpr int Capacity = 300;
    static constexpr int PointEntries = 198;

    static constexpr size_t RecordsOffset = 4;
    static constexpr size_t SpareOnesOffset = 248404;
    static constexpr size_t RatioMeansOffset = 248436;
    static constexpr size_t ComparisonCountOffset = 248500;
    static constexpr size_t RatioSumsOffset = 248518;
    static constexpr size_t DifferenceSumsOffset = 248582;
    static constexpr size_t DifferenceMeansOffset = 248598;
    static constexpr size_t SpareZerosOffset = 248614;
    static constexpr size_t StudyMethodOffset = 248630;
    static constexpr size_t BothMethodsOffset = 248631;
    static constexpr size_t WeightOffset = 248632;
    static constexpr size_t AutoSwitchOffset = 248640;
    static constexpr size_t ReferenceCorrectionOffset = 248642;
    static constexpr size_t RowsBuiltOffset = 248643;
    static constexpr size_t RowsOffset = 248644;
    static constexpr size_t RowSize = 80;
    static constexpr size_t PointBlocksOffset = 272644;
    static constexpr size_t PointBlockSize = 1584;
    static constexpr size_t CountOffset = 747844;

    explicit TPcpMeasureBlock(std::span<uint8_t, Size> block) noexcept
        : m_block(block)
    {
    }

    // Record count 0, slots, sums, rows and point blocks zero, the ratio means 1.0, study method 1,
    // weight 1.0, the switch, correction and rows-built bytes 0. The not-used bytes stay as they are.
    void Reset();

    // Stores the record in the next slot: a method the flags do not mark as performed gets result
    // code 100; a record with both methods successful enters the comparison. False, with nothing
    // changed, when all 300 slots are taken.
    bool AddRecord(const TBpDeviceRecord& record);

    // Derives one row per stored record (the doctor's choices in each row are kept), then sets
    // study method 1, automatic switch 0 and the rows-built byte.
    void BuildRows();

    // Number of stored records, 0..300; a larger stored count (a foreign file) reads as 300.
    int Count() const { return CountOf(m_block); }
    TBpDeviceRecord Record(int index) const { return RecordOf(m_block, index); }
    TPcpMeasureRow Row(int index) const { return RowOf(m_block, index); }
    TPcpComparison Comparison() const;
    // Entry j (0..197) of point block i: w0..w3.
    std::array<uint16_t, 4> PointEntry(int block, int entry) const;
    // Sets entry j of point block i; false outside the blocks.
    bool SetPointEntry(int block, int entry, const std::array<uint16_t, 4>& words);

    uint8_t StudyMethod() const;
    bool BothMethods() const;
    double Weight() const;
    uint8_t AutoSwitch() const;
    bool RowsBuilt() const;

    // The same readings over a block that is not to be changed. Out-of-range indexes give zero
    // records and rows.
    static int CountOf(std::span<const uint8_t, Size> block);
    static TBpDeviceRecord RecordOf(std::span<const uint8_t, Size> block, int index);
    static TPcpMeasureRow RowOf(std::span<const uint8_t, Size> block, int index);

private:
    void addToComparison(const TBpDeviceRecord& record);

    std::span<uint8_t, Size> m_block;
};
