/*
 * Writes monitor dumps to files, imports them into a protocol image and checks what the image then
 * holds. The early tests cover the accepted sizes, the header, the schedule and the measurement
 * table with its time and status bytes. The later ones lay out the measurement memory entry by
 * entry, because the memory comes in several layouts whose headers, entry sizes and numbering
 * differ. A dump is built completely before it is read, and results are taken from the image only
 * after the import has succeeded. The last test feeds in random bytes and checks limits instead of
 * values.
 */
#include "abpm/bpmdumpreader.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

#include "abpm/pcpprotocol.h"
#include "pcpbuilders.h"

using namespace pcptest;

namespace {

constexpr size_t M = TBpmDumpFile::HeaderSize; // dump offset of the measurement memory

using Words = std::array<uint16_t, 4>;

// Each test gets its own image, but a loop inside a test imports into the same one again. Those
// cases therefore also check that an import replaces what the previous dump left behind.
class DumpReader : public ::testing::Test
{
protected:
    bool read(const std::vector<uint8_t>& bytes) { return image.ImportMonitorDump(files.Write("dump.bpm", bytes)); }

    // The oscillometric steps present in record i as (amplitude, pressure, second value).
    std::vector<TBpDeviceStep> steps(int i) const
    {
        // PresentSteps sets the length, so the steps end at the first one without pressure, and a
        // block that was not found gives an empty vector.
        const TBpDeviceRecord r = image.Record(i);
        return std::vector<TBpDeviceStep>(r.OscSteps.begin(), r.OscSteps.begin() + r.PresentSteps());
    }
    Words point(int i, int j) { return image.MeasureBlock().PointEntry(i, j); }

    Files files;
    TPcpProtocol image;
};

TEST_F(DumpReader, OnlyTheThreeDumpSizesAreAccepted)
{
    struct Case
    {
        size_t size;
        bool accepted;
    };
    // The two small sizes must match exactly, with 1688 and 1690 refused around 1689. The large
    // one is a minimum: 30723 is refused, while 40000 is accepted and its tail ignored.
    const Case cases[] = { { 0, false }, { 1688, false }, { 1689, true }, { 1690, false }, { 1696, false },
        { 1697, true }, { 1698, false }, { 30723, false }, { 30724, true }, { 40000, true } };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(c.size, 0);
        // The factor 7 makes neighbouring bytes differ and the pattern repeat only after 256
        // bytes, so a copy shifted by a few bytes would not compare equal.
        for (size_t k = 0; k < bytes.size(); ++k)
            bytes[k] = uint8_t(k * 7 + 1);
        EXPECT_EQ(read(bytes), c.accepted) << c.size;
        if (c.size >= TBpmDumpFile::Size) {
            // The dump area holds the file's first 30,724 bytes and nothing more.
            EXPECT_TRUE(std::equal(
                bytes.begin(), bytes.begin() + TBpmDumpFile::Size, image.Bytes().begin() + TPcpProtocol::DumpOffset));
        }
    }
    // A path that does not exist and a path that is a folder both make the import return false.
    EXPECT_FALSE(image.ImportMonitorDump(files.Folder() + "/missing.bpm"));
    EXPECT_FALSE(image.ImportMonitorDump(files.Folder()));
}

TEST_F(DumpReader, IdentityFromTheHeader)
{
    struct Case
    {
        size_t size;
        uint16_t serial;
        std::string name; // as stored in the dump
        std::string model, serialText, surname;
        uint8_t type;
    };
    // The serial word holds the number in its low 10 bits and the suffix in the high 6: 699 | 3 <<
    // 10 reads as 699-03. Numbers up to 699 here give the first model with type 1, those from 700
    // the second with type 16. The number is padded to three digits, and the text ends after six
    // characters, so 1023 with 63 becomes 1023-6. The small dump stores the name in code page 866,
    // the large one in 1251.
    const Case cases[] = {
        { 1689, 699 | 3 << 10, Bytes866("Иванов И.И."), "ПРВ-11", "699-03", "Иванов И.И.", 1 },
        { 1689, 700, Bytes866("Петров"), "ПРВ-12", "700-00", "Петров", 16 },
        { 30724, 1023 | 63 << 10, Bytes1251("Сидоров С.С."), "ПРВ-12", "1023-6", "Сидоров С.С.", 16 },
        // The name is 16 characters; a longer one is cut there.
        { 30724, 5, Bytes1251("Константинопольский"), "ПРВ-11", "005-00", "Константинопольс", 1 },
    };
    for (const Case& c : cases) {
        DumpBuilder dump(c.size);
        dump.Serial(c.serial).Name(c.name).Start(2024, 3, 5, 8, 0);
        // 4000000000 exceeds the largest signed 32-bit value, 2147483647, so reading the number as
        // signed would give a negative text.
        dump.Raw().U32(TBpmDumpFile::PatientId, 4000000000u);
        ASSERT_TRUE(read(dump.Bytes()));
        EXPECT_EQ(image.Text(TPcpProtocol::MonitorModel), c.model);
        EXPECT_EQ(image.U8(TPcpProtocol::MonitorTypeOffset), c.type);
        EXPECT_EQ(image.Text(TPcpProtocol::MonitorSerial), c.serialText);
        EXPECT_EQ(image.Text(TPcpProtocol::Surname), c.surname);
        EXPECT_EQ(image.Text(TPcpProtocol::PatientId), "4000000000");
        EXPECT_EQ(image.F64(TPcpProtocol::StartOffset), core::EncodeDateTime(2024, 3, 5, 8, 0, 0, 0));
        EXPECT_EQ(image.U8(TPcpProtocol::MeasurementsPresentOffset), 1);
    }
}

TEST_F(DumpReader, AStartThatIsNoDateIsZero)
{
    DumpBuilder dump;
    // Month 13 cannot be encoded as a date. The import still succeeds and leaves the start at 0.
    dump.Start(2024, 13, 5, 8, 0);
    ASSERT_TRUE(read(dump.Bytes()));
    EXPECT_EQ(image.F64(TPcpProtocol::StartOffset), 0);
}

TEST_F(DumpReader, ScheduleBytes)
{
    DumpBuilder dump;
    // Hours become minutes of the day: 7 * 60 = 420 and 22 * 60 = 1320, and each result fills both
    // the schedule and the sleep field. In the bytes at 14 and 17, bit 3 sets flag A and bit 2
    // sets flag B. Day and night get opposite flags here, so swapped bits or swapped bytes would
    // show.
    dump.Raw().U8(12, 7).U8(13, 15).U8(14, 0x08).U8(15, 22).U8(16, 30).U8(17, 0x04).U8(37, 5);
    ASSERT_TRUE(read(dump.Bytes()));
    EXPECT_EQ(image.U16(TPcpProtocol::DayStartOffset), 420);
    EXPECT_EQ(image.U16(TPcpProtocol::SleepEndOffset), 420);
    EXPECT_EQ(image.U16(TPcpProtocol::DayIntervalOffset), 15);
    EXPECT_EQ(image.U8(TPcpProtocol::DayFlagAOffset), 1);
    EXPECT_EQ(image.U8(TPcpProtocol::DayFlagBOffset), 0);
    EXPECT_EQ(image.U16(TPcpProtocol::NightStartOffset), 1320);
    EXPECT_EQ(image.U16(TPcpProtocol::SleepStartOffset), 1320);
    EXPECT_EQ(image.U16(TPcpProtocol::NightIntervalOffset), 30);
    EXPECT_EQ(image.U8(TPcpProtocol::NightFlagAOffset), 0);
    EXPECT_EQ(image.U8(TPcpProtocol::NightFlagBOffset), 1);
    EXPECT_EQ(image.U8(TPcpProtocol::JournalValueOffset), 5);
}

TEST_F(DumpReader, TimeBytesCountOnFromTheStart)
{
    DumpBuilder dump;
    // A time byte counts minutes modulo 256. The start at 8:00 is minute 480, and 480 + 250 = 730.
    // The next byte, 4, is smaller than 250, so the counter has wrapped: 4 + 256 - 250 = 10
    // minutes on, giving 740. The byte 10 then adds 6 for 746.
    dump.Start(2024, 3, 5, 8, 0).Count(3);
    dump.Measurement(0, 250, 120, 93, 80, 72, 0)
        .Measurement(1, 4, 121, 94, 81, 73, 0)
        .Measurement(2, 10, 122, 95, 82, 74, 86);
    ASSERT_TRUE(read(dump.Bytes()));
    ASSERT_EQ(image.RecordCount(), 3);
    EXPECT_EQ(image.Record(0).Minutes, 730);
    EXPECT_EQ(image.Record(1).Minutes, 740);
    EXPECT_EQ(image.Record(2).Minutes, 746);
    EXPECT_EQ(image.Record(0).Osc, (TBpMethodValues { 120, 93, 80, 72, 0 }));
    EXPECT_EQ(image.Record(2).Osc.Code, 86);
    // Record 2 has code 86 in its oscillometric values, and the import gives its auscultatory
    // values code 100.
    EXPECT_EQ(image.Record(2).Ausc.Code, 100);
    EXPECT_EQ(image.U16(TPcpProtocol::FirstMeasurementOffset), 730);
    EXPECT_TRUE(image.MeasureBlock().RowsBuilt());
}

TEST_F(DumpReader, StatusBytesGiveTheHighSbpBitAndTheStartKind)
{
    struct Case
    {
        uint8_t status;
        uint16_t sbp;
        uint16_t flags;
    };
    // Bit 6 adds 256 to the systolic byte: 10 + 256 = 266. The start code sits in the flags from
    // bit 2 up, above a bit 0 that is set in each case: code 2 gives 1 + 2 * 4 = 9. Low bits 1 and
    // 2 stand for codes 1 and 3, while 3 gives code 0.
    const Case cases[] = {
        { 0x00, 10, 1 },
        { 0x40, 266, 1 },
        { 0x81, 10, 9 }, // bit 7 wins over the low bits: start code 2
        { 0x01, 10, 5 }, // start code 1
        { 0x02, 10, 13 }, // start code 3
        { 0x03, 10, 1 },
        { 0xF2, 266, 9 },
    };
    for (const Case& c : cases) {
        DumpBuilder dump;
        dump.Count(1).Measurement(0, 0, 10, 5, 5, 60, 0, c.status);
        ASSERT_TRUE(read(dump.Bytes()));
        EXPECT_EQ(image.Record(0).Osc.Sbp, c.sbp) << int(c.status);
        EXPECT_EQ(image.Record(0).Flags, c.flags) << int(c.status);
    }
}

TEST_F(DumpReader, StatusBytesOfTheLaterMeasurements)
{
    DumpBuilder dump(TBpmDumpFile::Size); // the shared status byte lies past a short dump's end
    dump.Count(152);
    for (int i = 0; i < 152; ++i)
        dump.Measurement(i, uint8_t(i), 100, 80, 60, 60, 0, 0);
    // Written after the loop, because measurements 149 to 151 share a byte and a later status of 0
    // could replace the value set here.
    dump.Raw().U8(DumpBuilder::StatusOffset(145), 0x01).U8(DumpBuilder::StatusOffset(146), 0x02);
    dump.Raw().U8(DumpBuilder::StatusOffset(148), 0x40).U8(DumpBuilder::StatusOffset(149), 0x81);
    ASSERT_EQ(DumpBuilder::StatusOffset(146), 592u);
    ASSERT_EQ(DumpBuilder::StatusOffset(151), 1721u);
    ASSERT_TRUE(read(dump.Bytes()));
    ASSERT_EQ(image.RecordCount(), 152);
    EXPECT_EQ(image.Record(145).Flags, 5);
    EXPECT_EQ(image.Record(146).Flags, 13);
    EXPECT_EQ(image.Record(147).Flags, 1);
    // Bit 6 works at this later offset too: 100 + 256 = 356.
    EXPECT_EQ(image.Record(148).Osc.Sbp, 356);
    // Measurements 149 on share one status byte.
    EXPECT_EQ(image.Record(149).Flags, 9);
    EXPECT_EQ(image.Record(151).Flags, 9);
}

TEST_F(DumpReader, TheShiftedDumpIsBroughtToTheShortArrangement)
{
    DumpBuilder dump;
    dump.Start(2024, 3, 5, 8, 0).Serial(700 | 2 << 10).Name(Bytes866("Иванов"));
    // The two counts differ on purpose: taking the other one would give nine records instead of
    // two.
    dump.Count(9).ShiftedCount(2); // the count at 44 counts
    dump.ShiftedMeasurement(0, 30, 130, 97, 85, 70, 0).ShiftedMeasurement(1, 40, 140, 104, 90, 75, 88);
    // If this byte were applied, bit 6 would turn the first systolic value from 130 into 386.
    dump.Raw().U8(TBpmDumpFile::Status, 0x40); // status bytes belong to the other sizes
    ASSERT_TRUE(read(dump.Shifted()));
    EXPECT_EQ(image.Text(TPcpProtocol::Surname), "Иванов");
    EXPECT_EQ(image.Text(TPcpProtocol::MonitorSerial), "700-02");
    EXPECT_EQ(image.F64(TPcpProtocol::StartOffset), core::EncodeDateTime(2024, 3, 5, 8, 0, 0, 0));
    ASSERT_EQ(image.RecordCount(), 2);
    EXPECT_EQ(image.Record(0).Osc, (TBpMethodValues { 130, 97, 85, 70, 0 }));
    EXPECT_EQ(image.Record(0).Minutes, 510);
    EXPECT_EQ(image.Record(1).Osc, (TBpMethodValues { 140, 104, 90, 75, 88 }));
    EXPECT_EQ(image.Record(1).Minutes, 520);
    EXPECT_EQ(image.Record(0).Flags, 1);
}

// Measurement memories of each layout kind, built entry by entry.
class DumpMemory : public DumpReader
{
protected:
    DumpMemory()
        : dump(TBpmDumpFile::Size)
    {
        dump.Start(2024, 3, 5, 8, 0).Count(3);
        for (int i = 0; i < 3; ++i)
            dump.Measurement(i, uint8_t(10 * i), 120, 93, 80, 72, 0);
    }

    // Writes an entry's bytes at memory offset `at` and returns the offset after it.
    size_t put(size_t at, std::initializer_list<std::pair<size_t, uint16_t>> words,
        std::initializer_list<std::pair<size_t, uint8_t>> bytes, size_t size)
    {
        for (const auto& [k, w] : words)
            dump.Raw().U16(M + at + k, w);
        for (const auto& [k, b] : bytes)
            dump.Raw().U8(M + at + k, b);
        return at + size;
    }

    DumpBuilder dump;
};

TEST_F(DumpMemory, KindTwoReadsWhileTheNextEntryCarriesItsMark)
{
    // An entry has 13 bytes: pressure at 0, two point values at 6 and 7, amplitude at 8 and the
    // mark 0xFDFD at 10. There is no second value, so the steps read back with 0 in its place.
    auto entry = [&](size_t at, uint16_t b, uint8_t a, uint8_t w0, uint8_t w1) {
        return put(at, { { 0, b }, { 10, 0xFDFD } }, { { 6, w0 }, { 7, w1 }, { 8, a } }, 13);
    };
    // The 6-byte header holds the measurement number, counted from 0, at 2 and the number of
    // entries at 3.
    size_t p = put(0, { { 0, 0xFEFE } }, { { 2, 0 }, { 3, 3 } }, 6);
    p = entry(p, 150, 11, 1, 2);
    p = entry(p, 140, 12, 3, 4);
    p = entry(p, 130, 13, 5, 6);
    // Measurement 1 claims 5 entries, but its second one lacks the mark.
    p = put(p, { { 0, 0xFEFE } }, { { 2, 1 }, { 3, 5 } }, 6);
    p = entry(p, 160, 21, 7, 8);
    // Written without the mark at 10, so reading stops before it although the header claims five
    // entries. Pressure 155 must not appear among the steps.
    put(p, { { 0, 155 } }, { { 8, 22 } }, 13);

    ASSERT_TRUE(read(dump.Bytes()));
    ASSERT_EQ(image.MemoryLayoutKind(), 2);
    EXPECT_EQ(steps(0), (std::vector<TBpDeviceStep> { { 11, 150, 0 }, { 12, 140, 0 }, { 13, 130, 0 } }));
    EXPECT_EQ(point(0, 2), (Words { 5, 6, 0, 0 }));
    EXPECT_EQ(steps(1), (std::vector<TBpDeviceStep> { { 21, 160, 0 } }));
    EXPECT_EQ(point(1, 1), (Words {}));
    // Measurement 2 has no block in memory, which leaves its steps empty without failing the
    // import.
    EXPECT_TRUE(steps(2).empty());
    EXPECT_EQ(image.Row(0).Steps, 3);
}

TEST_F(DumpMemory, KindThreeHasAShortLastEntry)
{
    // The pressure of a full 13-byte entry lies at 9, behind its other fields, while the 9-byte
    // last entry has it at 0. Reading the last one like the others would take the pressure from
    // the bytes that follow the entry.
    auto entry = [&](size_t at, uint16_t b, uint8_t a, uint8_t c, uint8_t w0, uint8_t w1, bool last) {
        return last ? put(at, { { 0, b } }, { { 2, w0 }, { 3, w1 }, { 4, a }, { 6, c } }, 9)
                    : put(at, { { 9, b } }, { { 2, w0 }, { 3, w1 }, { 4, a }, { 6, c } }, 13);
    };
    // The header starts with 0xFEFE as in kind 2 but is 10 bytes long, so the first word alone
    // does not tell the two kinds apart. It stores the number of entries less one: 1 here means a
    // full entry and then the short one.
    size_t p = put(0, { { 0, 0xFEFE } }, { { 2, 0 }, { 3, 1 } }, 10); // n - 1 = 1
    p = entry(p, 150, 11, 31, 1, 2, false);
    p = entry(p, 140, 12, 32, 3, 4, true);
    // A stored count of 0 means one entry, and that entry is already the short last one.
    p = put(p, { { 0, 0xFEFE } }, { { 2, 1 }, { 3, 0 } }, 10);
    entry(p, 170, 13, 33, 5, 6, true);

    ASSERT_TRUE(read(dump.Bytes()));
    ASSERT_EQ(image.MemoryLayoutKind(), 3);
    EXPECT_EQ(steps(0), (std::vector<TBpDeviceStep> { { 11, 150, 31 }, { 12, 140, 32 } }));
    EXPECT_EQ(point(0, 1), (Words { 3, 4, 0, 0 }));
    EXPECT_EQ(steps(1), (std::vector<TBpDeviceStep> { { 13, 170, 33 } }));
}

TEST_F(DumpMemory, KindFourNumbersItsBlocksFromOne)
{
    // 12-byte entries; a count of 0 stands for one entry when no header follows.
    size_t p = put(0, { { 0, 0xFDFD } }, { { 2, 1 }, { 3, 2 } }, 6);
    p = put(p, { { 0, 150 } }, { { 2, 1 }, { 3, 2 }, { 4, 11 }, { 6, 31 } }, 12);
    p = put(p, { { 0, 140 } }, { { 2, 3 }, { 3, 4 }, { 4, 12 }, { 6, 32 } }, 12);
    p = put(p, { { 0, 0xFDFD } }, { { 2, 2 }, { 3, 0 } }, 6);
    put(p, { { 0, 135 } }, { { 4, 13 }, { 6, 33 } }, 12);
    ASSERT_TRUE(read(dump.Bytes()));
    ASSERT_EQ(image.MemoryLayoutKind(), 4);
    EXPECT_EQ(steps(0), (std::vector<TBpDeviceStep> { { 11, 150, 31 }, { 12, 140, 32 } }));
    EXPECT_EQ(point(0, 1), (Words { 3, 4, 0, 0 }));
    EXPECT_EQ(steps(1), (std::vector<TBpDeviceStep> { { 13, 135, 33 } }));
}

TEST_F(DumpMemory, KindFiveCarriesFourPointWords)
{
    // The header has the form of kind 4 with the mark 0xFCFC. The 10-byte entry holds four point
    // values at 2 to 5, which moves the amplitude to 6 and the second value to 8.
    const size_t p = put(0, { { 0, 0xFCFC } }, { { 2, 1 }, { 3, 1 } }, 6);
    put(p, { { 0, 150 } }, { { 2, 1 }, { 3, 2 }, { 4, 3 }, { 5, 4 }, { 6, 11 }, { 8, 31 } }, 10);
    ASSERT_TRUE(read(dump.Bytes()));
    ASSERT_EQ(image.MemoryLayoutKind(), 5);
    EXPECT_EQ(steps(0), (std::vector<TBpDeviceStep> { { 11, 150, 31 } }));
    EXPECT_EQ(point(0, 0), (Words { 1, 2, 3, 4 }));
}

TEST_F(DumpMemory, AMissingBlockRestartsTheSearchAtTheBeginning)
{
    // Blocks stored as 2, 1, 0: after 0 the search for 1 fails and starts over, so 2 is found.
    size_t p = 0;
    // Each block takes 6 + 12 = 18 bytes, so they start at 0, 18 and 36. Record 0 finds number 1
    // at 36; record 1 searches on from there for number 2, reaches the end and stays empty; record
    // 2 finds number 3 at 0. Amplitude and pressure are derived from the number to show which
    // block was read.
    for (const uint8_t number : { 3, 2, 1 }) {
        p = put(p, { { 0, 0xFDFD } }, { { 2, number }, { 3, 1 } }, 6);
        p = put(p, { { 0, uint16_t(100 + number) } }, { { 4, number } }, 12);
    }
    ASSERT_TRUE(read(dump.Bytes()));
    EXPECT_EQ(steps(0), (std::vector<TBpDeviceStep> { { 1, 101, 0 } }));
    EXPECT_TRUE(steps(1).empty());
    EXPECT_EQ(steps(2), (std::vector<TBpDeviceStep> { { 3, 103, 0 } }));
}

TEST_F(DumpMemory, ABlockRunningPastTheMemoryIsCutAtItsEnd)
{
    put(0, { { 0, 0xFDFD } }, {}, 2); // kind 4, no block of ours here
    // Leaves room for the header, two 12-byte entries and 5 spare bytes, too few for a third
    // entry. The header claims 66 entries, or 792 bytes, so the count has to be limited by the
    // space that is left.
    const size_t at = TBpmDumpFile::MemorySize - 6 - 2 * 12 - 5;
    size_t p = put(at, { { 0, 0xFDFD } }, { { 2, 1 }, { 3, 66 } }, 6);
    p = put(p, { { 0, 150 } }, { { 4, 11 } }, 12);
    put(p, { { 0, 140 } }, { { 4, 12 } }, 12);
    ASSERT_TRUE(read(dump.Bytes()));
    EXPECT_EQ(steps(0), (std::vector<TBpDeviceStep> { { 11, 150, 0 }, { 12, 140, 0 } }));
}

TEST_F(DumpReader, AShortDumpNeverYieldsSteps)
{
    DumpBuilder dump;
    dump.Count(1).Measurement(0, 0, 120, 93, 80, 72, 0);
    ASSERT_TRUE(read(dump.Bytes()));
    // A dump of this size is given kind 1, for which the record has no steps.
    EXPECT_EQ(image.MemoryLayoutKind(), 1);
    EXPECT_TRUE(steps(0).empty());
}

// Whatever a dump holds, the reader stays inside it and the image stays consistent.
TEST_F(DumpReader, ArbitraryDumpsAreReadSafely)
{
    // The fixed seed repeats the same dumps on each run, so a failing round can be reproduced from
    // its number.
    std::mt19937 random(20240305);
    std::uniform_int_distribution<int> byte(0, 255);
    const uint16_t marks[] = { 0xFEFE, 0xFDFD, 0xFCFC, 0x0000 };
    for (int round = 0; round < 24; ++round) {
        // The sizes take turns by threes and the marks by fours. The full size falls on rounds 2,
        // 5, 8 and so on up to 23, eight in total, and so meets each of the four marks twice.
        const size_t size = round % 3 == 0 ? TBpmDumpFile::ShortSize
            : round % 3 == 1               ? TBpmDumpFile::ShiftedSize
                                           : TBpmDumpFile::Size;
        std::vector<uint8_t> bytes(size);
        for (uint8_t& b : bytes)
            b = uint8_t(byte(random));
        if (size == TBpmDumpFile::Size) {
            // Sprinkle headers so that every kind's scan runs over random entries.
            const uint16_t mark = marks[round % 4];
            // The gap between headers is 1 to 256 bytes, so blocks can overlap or be cut off by
            // the next header. The condition keeps both bytes of the mark inside the dump.
            for (size_t at = M; at + 2 <= size; at += 1 + size_t(byte(random))) {
                bytes[at] = uint8_t(mark);
                bytes[at + 1] = uint8_t(mark >> 8);
            }
            bytes[M] = uint8_t(mark);
            bytes[M + 1] = uint8_t(mark >> 8);
        }
        ASSERT_TRUE(read(bytes)) << round;
        EXPECT_LE(image.RecordCount(), 255);
        // 66 is the capacity of a record's step arrays, which a random count byte of up to 255 can
        // exceed.
        for (int i = 0; i < image.RecordCount(); ++i)
            EXPECT_LE(image.Row(i).Steps, 66);
    }
}

} // namespace
