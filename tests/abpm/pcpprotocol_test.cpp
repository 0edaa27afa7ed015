/*
 * Checks the fixed-size protocol image held in memory: access to numbers and texts by offset, the
 * measurement block inside it, and loading from a ".pcp" file. The file tests fill a source image
 * with fillSample, turn it into file bytes with PcpFileBytes, in places alter one or the other,
 * and load the result into a second image. A file is taken whole or refused, and a refused load
 * must leave the image all zero. The last test sets single words in the memory area and checks
 * which layout kind they give.
 */
#include "abpm/pcpprotocol.h"

#include <algorithm>
#include <gtest/gtest.h>

#include "pcpbuilders.h"

using namespace pcptest;

namespace {

bool allZero(const TPcpProtocol& image)
{
    return std::all_of(image.Bytes().begin(), image.Bytes().end(), [](uint8_t b) { return b == 0; });
}

// An image with a few fields of every kind set, as a ".pcp" file would hold them.
void fillSample(TPcpProtocol& image)
{
    image.SetText(TPcpProtocol::Surname, "Петров");
    image.SetU8(TPcpProtocol::SexOffset, 2);
    image.SetF64(TPcpProtocol::StartOffset, core::EncodeDateTime(2024, 3, 5, 8, 0, 0, 0));
    image.SetU8(TPcpProtocol::MeasurementsPresent2Offset, 1);
    image.SetText(TPcpProtocol::Conclusion, "Заключение");
    TPcpMeasureBlock block = image.MeasureBlock();
    // Reset comes first so that the record lands in slot 0 of an empty block. BuildRows comes last
    // because the rows follow from the records: the load test reads Row(0).Time back as 510.
    block.Reset();
    TBpDeviceRecord r;
    r.Flags = 1;
    // Minutes from midnight: 8 * 60 + 30 = 510.
    r.Minutes = 510;
    r.Osc = { 120, 93, 80, 72, 0 };
    block.AddRecord(r);
    block.BuildRows();
    // A value in the very last byte exposes a load that stops short of the end of the image.
    image.Bytes()[TPcpProtocol::Size - 1] = 0x5A; // the last byte of the dump area
}

TEST(PcpProtocol, StartsZeroedAndMovesWithoutCopying)
{
    TPcpProtocol image;
    EXPECT_TRUE(allZero(image));
    image.SetU16(TPcpProtocol::HeightOffset, 180);
    // The buffer's address is noted before the move. If it is the same afterwards, the move handed
    // the buffer over and did not copy it.
    const uint8_t* block = image.Bytes().data();
    TPcpProtocol moved(std::move(image));
    EXPECT_EQ(moved.Bytes().data(), block);
    EXPECT_EQ(moved.U16(TPcpProtocol::HeightOffset), 180);
}

// The offsets are written out as numbers, so a shifted constant cannot move both sides of a
// comparison and pass unnoticed. The later lines check that the areas follow each other without
// gap or overlap: measurement block, conclusion, dump area, end of image.
TEST(PcpProtocol, LayoutOffsetsMatchTheFileFormat)
{
    // Absolute image offsets by which the study model reads the measurement block.
    EXPECT_EQ(TPcpProtocol::MeasureBlockOffset + TPcpMeasureBlock::RecordsOffset, 226282u);
    EXPECT_EQ(TPcpProtocol::MeasureBlockOffset + TPcpMeasureBlock::StudyMethodOffset, 474908u);
    EXPECT_EQ(TPcpProtocol::MeasureBlockOffset + TPcpMeasureBlock::WeightOffset, 474910u);
    // This is 16 bytes into the first row, so the rows themselves begin at 474938 - 16 = 474922.
    EXPECT_EQ(TPcpProtocol::MeasureBlockOffset + TPcpMeasureBlock::RowsOffset + 16, 474938u);
    EXPECT_EQ(TPcpProtocol::MeasureBlockOffset + TPcpMeasureBlock::CountOffset, 974122u);
    EXPECT_EQ(TPcpProtocol::MeasureBlockOffset + TPcpMeasureBlock::Size, TPcpProtocol::Conclusion.Offset);
    EXPECT_EQ(TPcpProtocol::Conclusion.Offset + TPcpProtocol::Conclusion.Width, TPcpProtocol::DumpOffset);
    EXPECT_EQ(TPcpProtocol::DumpOffset + TPcpProtocol::DumpSize, TPcpProtocol::Size);
    // The memory area also ends with the image, so its last bytes are those of the dump area too.
    EXPECT_EQ(TPcpProtocol::MemoryOffset + TPcpProtocol::MemorySize, TPcpProtocol::Size);
}

TEST(PcpProtocol, TextFieldsAreCp1251CutToTheirWidth)
{
    TPcpProtocol image;
    // RawText returns the stored bytes with the blanks on both sides, while Text takes those
    // blanks off and converts back to UTF-8.
    image.SetText(TPcpProtocol::Telephone, "  Ёжик-12  ");
    EXPECT_EQ(image.RawText(TPcpProtocol::Telephone), Bytes1251("  Ёжик-12  "));
    EXPECT_EQ(image.Text(TPcpProtocol::Telephone), "Ёжик-12");

    // A text as long as the field has no terminator and is read no further than the field.
    image.SetText(TPcpProtocol::Ward, std::string(40, 'W'));
    EXPECT_EQ(image.RawText(TPcpProtocol::Ward), std::string(30, 'W'));
    // The field is 30 bytes wide, so the byte at Offset + 30 is already outside it. The last ten
    // of the 40 letters are dropped and must not spill over.
    EXPECT_EQ(image.U8(TPcpProtocol::Ward.Offset + 30), 0);
    image.SetText(TPcpProtocol::Ward, "Палата 3");
    EXPECT_EQ(image.Text(TPcpProtocol::Ward), "Палата 3");
    EXPECT_EQ(image.U8(TPcpProtocol::Ward.Offset + 29), 0); // the rest of the old text is cleared

    // Outside the image nothing is read or written.
    image.SetU16(TPcpProtocol::Size - 1, 0xFFFF);
    // Only one byte of this word would lie inside the image. The write is dropped as a whole, so
    // the last byte stays 0 and does not become 0xFF.
    EXPECT_EQ(image.U16(TPcpProtocol::Size - 1), 0);
    EXPECT_EQ(image.U8(TPcpProtocol::Size - 1), 0);
}

class PcpFile : public ::testing::Test
{
protected:
    Files files;
};

TEST_F(PcpFile, AWholeFileWithTheMagicLoadsByteForByte)
{
    TPcpProtocol source;
    fillSample(source);
    const std::string path = files.Write("study.pcp", PcpFileBytes(source));

    TPcpProtocol image;
    ASSERT_TRUE(image.LoadFromFile(path));
    EXPECT_TRUE(std::equal(image.Bytes().begin(), image.Bytes().end(), source.Bytes().begin()));
    EXPECT_EQ(image.Text(TPcpProtocol::Surname), "Петров");
    EXPECT_EQ(image.Text(TPcpProtocol::Conclusion), "Заключение");
    EXPECT_EQ(image.RecordCount(), 1);
    EXPECT_EQ(image.Record(0).Osc.Sbp, 120);
    EXPECT_EQ(image.Row(0).Time, 510);
}

TEST_F(PcpFile, TheMagicIsComparedWithoutLetterCaseUpToItsZeroByte)
{
    struct Case
    {
        std::string head; // the 47 header bytes, zero-padded
        bool accepted;
    };
    // The magic has 46 characters, so its zero byte is the last of the 47 header bytes. "V1."
    // fails because a zero stands where the final 0 digit belongs, and the variant with a trailing
    // blank fails because the blank takes the place of the zero byte.
    const Case cases[] = {
        { std::string(TPcpProtocol::Magic), true },
        { "qor pressure & cardio monitoring protocol v1.0", true },
        { "Qor PRESSURE & cardio Monitoring PROTOCOL V1.0", true },
        { "QOR Pressure & Cardio Monitoring Protocol V1.1", false },
        { "QOR Pressure & Cardio Monitoring Protocol V1.", false },
        { "QOR Pressure & Cardio Monitoring Protocol V1.0 ", false }, // no zero before byte 47
        { "", false },
    };
    TPcpProtocol source;
    fillSample(source);
    for (const Case& c : cases) {
        std::vector<uint8_t> file = PcpFileBytes(source, c.head);
        TPcpProtocol image;
        EXPECT_EQ(image.LoadFromFile(files.Write("magic.pcp", file)), c.accepted) << '"' << c.head << '"';
        if (!c.accepted) {
            EXPECT_TRUE(allZero(image));
        }
    }
}

TEST_F(PcpFile, OnlyTheExactFileSizeIsAccepted)
{
    TPcpProtocol source;
    fillSample(source);
    const std::vector<uint8_t> whole = PcpFileBytes(source);
    const size_t sizes[]
        = { 0, 47, TPcpProtocol::FileSize - 1, TPcpProtocol::FileSize + 1, 2 * TPcpProtocol::FileSize };
    for (size_t size : sizes) {
        std::vector<uint8_t> file = whole;
        // Shrinking cuts the file and growing pads it with 0x77. For each size except 0 the header
        // with the right magic is still there, so it is the size that must cause the refusal.
        file.resize(size, 0x77);
        TPcpProtocol image;
        image.SetU8(5, 1); // a reader clears first
        EXPECT_FALSE(image.LoadFromFile(files.Write("size.pcp", file))) << size;
        EXPECT_TRUE(allZero(image)) << size;
    }
    TPcpProtocol image;
    EXPECT_FALSE(image.LoadFromFile(files.Folder() + "/missing.pcp"));
    EXPECT_FALSE(image.LoadFromFile(files.Folder())); // a folder
}

TEST_F(PcpFile, AStoredCountAboveTheSlotsReadsAsThreeHundred)
{
    TPcpProtocol source;
    fillSample(source);
    // The count word is overwritten directly, since AddRecord stops at 300 and could not produce
    // such a file.
    source.SetU16(TPcpProtocol::MeasureBlockOffset + TPcpMeasureBlock::CountOffset, 1000);
    TPcpProtocol image;
    ASSERT_TRUE(image.LoadFromFile(files.Write("count.pcp", PcpFileBytes(source))));
    EXPECT_EQ(image.RecordCount(), 300);
    EXPECT_EQ(image.MeasureBlock().Count(), 300);
    EXPECT_FALSE(image.MeasureBlock().AddRecord(TBpDeviceRecord {}));
    // The slots are numbered 0 to 299. Index 300 gives a default record.
    EXPECT_EQ(image.Record(300), TBpDeviceRecord {});
}

TEST(PcpMemoryLayout, TheFirstMatchingTestDecidesTheKind)
{
    struct Case
    {
        std::vector<std::pair<size_t, uint16_t>> words; // memory offset, word
        uint8_t kind;
    };
    // Memory that is zero throughout gives 1, and memory that is not but matches no test gives 0.
    // The number at 6 is 32 bits wide, so the words at 6 and 8 together make 0xFEFEFEFE, which
    // counts like zero for kind 3. In the last case 0x0100 has a zero low byte and puts its 1 into
    // the final byte, so a scan that missed that byte would answer 1.
    const Case cases[] = {
        { {}, 1 }, { { { 0, 0xFEFE }, { 16, 0xFDFD }, { 6, 0x1111 } }, 2 },
        { { { 0, 0xFEFE }, { 2, 0xFEFE }, { 16, 0xFEFE }, { 6, 0x1111 } }, 2 }, // 2 before 4
        { { { 0, 0xFEFE }, { 2, 0x0503 } }, 3 }, // u32 at 6 zero
        { { { 0, 0xFEFE }, { 2, 0x0503 }, { 6, 0xFEFE }, { 8, 0xFEFE } }, 3 },
        { { { 0, 0xFEFE }, { 2, 0xFEFE }, { 6, 0x0001 } }, 4 }, { { { 0, 0xFDFD } }, 4 }, { { { 0, 0xFCFC } }, 5 },
        { { { 0, 0xFEFE }, { 2, 0x0001 }, { 6, 0x0001 } }, 0 }, { { { 100, 0x1234 } }, 0 },
        { { { TPcpProtocol::MemorySize - 2, 0x0100 } }, 0 }, // a last non-zero byte counts too
    };
    for (const Case& c : cases) {
        // Each case needs a new image, because words set by an earlier case would otherwise still
        // be there and could match first.
        TPcpProtocol image;
        for (const auto& [at, word] : c.words)
            image.SetU16(TPcpProtocol::MemoryOffset + at, word);
        EXPECT_EQ(image.MemoryLayoutKind(), c.kind) << "case with " << c.words.size() << " words";
    }
}

} // namespace
