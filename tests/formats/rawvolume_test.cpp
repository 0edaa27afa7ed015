/*
 * Tests TRawVolume, a container file of numbered sections, both through its own writer and with
 * files put together by hand. The helpers build the expected bytes of a section on their own, so
 * the writer is compared with a layout that does not come from its code. A volume is first given a
 * file with Create or Open; after that, sections are added, listed, read into a buffer or
 * extracted to another file. The remaining tests cover error codes, garbage between sections,
 * repeated numbers and random bytes with planted headers.
 */
#include "formats/rawvolume.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using formats::TRawVolume;

namespace {

// Gives each test an empty directory named after it. Removing the old one first keeps files of an
// earlier run from affecting the result. It must be called from a running test, since
// current_test_info() is null outside one.
std::filesystem::path scratch()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto path = std::filesystem::current_path() / "rawvolume" / info->name();
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

// A file that cannot be opened reads as empty here, so a comparison with non-empty bytes also
// proves that the file exists.
std::vector<std::uint8_t> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// An existing file is truncated. The stream closes on return, so a volume opened afterwards sees
// all the bytes.
void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A section as the writer lays it out.
std::vector<std::uint8_t> section(std::uint32_t number, const std::vector<std::uint8_t>& data)
{
    // The header is 16 bytes: the 8-byte magic, then the number and the data size as 32-bit values
    // with the low byte first. The data follows without padding.
    std::vector<std::uint8_t> out(formats::RawVolumeMagic.begin(), formats::RawVolumeMagic.end());
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(number >> (8 * i)));
    const auto size = static_cast<std::uint32_t>(data.size());
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Counts up from `first` and wraps after 255, so filled(5, 200) is 200 to 204. Different start
// values tell the sections apart.
std::vector<std::uint8_t> filled(std::size_t size, std::uint8_t first)
{
    std::vector<std::uint8_t> v(size);
    for (std::size_t i = 0; i < size; ++i)
        v[i] = static_cast<std::uint8_t>(first + i);
    return v;
}

std::vector<std::uint32_t> keys(const TRawVolume& volume)
{
    std::vector<std::uint32_t> k { 999 }; // cleared by GetKeys
    volume.GetKeys(k);
    return k;
}

} // namespace

TEST(RawVolume, WrittenContainerIsReadBackSectionBySection)
{
    const auto dir = scratch();
    const auto path = (dir / "study.wvс").string();
    const auto a = filled(60, 1), b = filled(300, 7), c = filled(5, 200);
    {
        // The writer lives only in this block, so the file is compared and opened again after the
        // writer is gone.
        TRawVolume writer;
        ASSERT_TRUE(writer.Create(path));
        ASSERT_TRUE(writer.AddSection(15000, a.data(), 60));
        // A second note in the same minute takes the next free number, a third the one after.
        ASSERT_TRUE(writer.AddSection(15000, b.data(), 300));
        ASSERT_TRUE(writer.AddSection(15000, c.data(), 5));
        ASSERT_TRUE(writer.AddSection(0, nullptr, 0));
        EXPECT_EQ(keys(writer), (std::vector<std::uint32_t> { 15000, 15001, 15002, 0 }));
        // The writer's own file reads back at once.
        std::vector<std::uint8_t> back(300);
        // The length goes both ways: the caller passes the room in the buffer and gets back the
        // number of bytes copied.
        std::uint32_t length = 300;
        ASSERT_TRUE(writer.ReadSection(15001, back.data(), length));
        EXPECT_EQ(back, b);
    }
    EXPECT_EQ(readFile(path), [&] {
        auto bytes = section(15000, a);
        for (const auto& s : { section(15001, b), section(15002, c), section(0, {}) })
            bytes.insert(bytes.end(), s.begin(), s.end());
        return bytes;
    }());

    TRawVolume reader;
    ASSERT_TRUE(reader.Open(path));
    EXPECT_EQ(keys(reader), (std::vector<std::uint32_t> { 15000, 15001, 15002, 0 }));
    std::uint32_t length = 0;
    // A null buffer only asks for the length, and the 0 passed in does not limit the answer.
    ASSERT_TRUE(reader.ReadSection(15002, nullptr, length));
    EXPECT_EQ(length, 5u);
    std::vector<std::uint8_t> buffer(100, 0xEE);
    length = 100;
    ASSERT_TRUE(reader.ReadSection(15000, buffer.data(), length));
    EXPECT_EQ(length, 60u); // a larger buffer gets the section's own length
    EXPECT_TRUE(std::equal(a.begin(), a.end(), buffer.begin()));
    // A buffer smaller than the section is no error: the call succeeds and copies the first 3 of
    // the 300 bytes.
    length = 3;
    ASSERT_TRUE(reader.ReadSection(15001, buffer.data(), length));
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(buffer[2], b[2]);

    const auto extracted = (dir / "note.wav").string();
    ASSERT_TRUE(reader.ExtractToFile(15001, extracted));
    EXPECT_EQ(readFile(extracted), b);
    // The temporary file stays after the call, so whoever asks for one has to delete it, as is
    // done below.
    const auto temp = reader.ExtractToTempFile(15000);
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(readFile(temp), a);
    std::filesystem::remove(temp);
}

TEST(RawVolume, MissingNumbersAndFilesFailWithTheirError)
{
    const auto dir = scratch();
    TRawVolume volume;
    // A failed Open leaves the object usable: the same volume opens a good file further down.
    EXPECT_FALSE(volume.Open((dir / "absent.wvс").string()));
    EXPECT_EQ(volume.LastError(), ENOENT);
    EXPECT_FALSE(volume.AddSection(1, "x", 1)); // not open
    EXPECT_FALSE(volume.AddFileSection(1, (dir / "absent.wav").string()));

    writeFile(dir / "one.wvс", section(7, filled(10, 0)));
    ASSERT_TRUE(volume.Open((dir / "one.wvс").string()));
    std::uint32_t length = 10;
    std::uint8_t buffer[10];
    EXPECT_FALSE(volume.ReadSection(8, buffer, length));
    EXPECT_EQ(volume.LastError(), ENOKEY);
    EXPECT_EQ(ENOKEY, 126); // the code the program's callers know for a missing number
    EXPECT_FALSE(volume.ExtractToFile(8, (dir / "x.wav").string()));
    EXPECT_EQ(volume.ExtractToTempFile(8), "");
    // Close clears the error left by the failed calls and empties the list of sections.
    volume.Close();
    EXPECT_EQ(volume.LastError(), 0);
    EXPECT_TRUE(keys(volume).empty());
}

TEST(RawVolume, ScanSkipsGarbageAndStopsAtASizePastTheEnd)
{
    const auto dir = scratch();
    std::vector<std::uint8_t> bytes { 0x12, 0x34 };
    for (const auto& s :
        { section(1, filled(20, 0)), std::vector<std::uint8_t> { 'R', 'A', 'W' }, section(2, filled(3, 9)) })
        bytes.insert(bytes.end(), s.begin(), s.end());
    // The header starts at 2 + 36 + 3 + 19 = 60 and the data at 76. The stored size is still 50,
    // so the section would end at 126 in a file of 125 bytes.
    auto damaged = section(3, filled(50, 0));
    damaged.pop_back(); // its data runs one byte past the end
    bytes.insert(bytes.end(), damaged.begin(), damaged.end());
    writeFile(dir / "v.wvс", bytes);

    TRawVolume volume;
    ASSERT_TRUE(volume.Open((dir / "v.wvс").string()));
    EXPECT_EQ(keys(volume), (std::vector<std::uint32_t> { 1, 2 }));
    // Two stray bytes and the 16-byte header come before the first section's data.
    EXPECT_EQ(volume.Sections()[0].DataOffset, 2u + 16u);
}

TEST(RawVolume, ANumberNamesItsFirstSectionInTheFileNowOpen)
{
    const auto dir = scratch();
    std::vector<std::uint8_t> bytes;
    for (const auto& s : { section(5, filled(4, 10)), section(7, filled(2, 20)), section(5, filled(6, 30)) })
        bytes.insert(bytes.end(), s.begin(), s.end());
    writeFile(dir / "twice.wvс", bytes);
    writeFile(dir / "other.wvс", section(7, filled(3, 40)));

    TRawVolume volume;
    ASSERT_TRUE(volume.Open((dir / "twice.wvс").string()));
    // The list keeps both sections numbered 5, in file order. Only AddSection moves a taken number
    // on; Open reports what the file holds.
    EXPECT_EQ(keys(volume), (std::vector<std::uint32_t> { 5, 7, 5 }));
    std::vector<std::uint8_t> data(10);
    std::uint32_t length = 10;
    ASSERT_TRUE(volume.ReadSection(5, data.data(), length));
    EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.begin() + length), filled(4, 10));

    // Another file: its own sections only.
    ASSERT_TRUE(volume.Open((dir / "other.wvс").string()));
    // The earlier read set the length to 4, so the buffer's room has to be given again before the
    // next call.
    length = 10;
    EXPECT_FALSE(volume.ReadSection(5, data.data(), length));
    EXPECT_EQ(volume.LastError(), ENOKEY);
    length = 10;
    ASSERT_TRUE(volume.ReadSection(7, data.data(), length));
    EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.begin() + length), filled(3, 40));
}

TEST(RawVolume, AnyBytesListOnlySectionsInsideTheFile)
{
    const auto dir = scratch();
    // The seed is fixed and the standard defines the output of mt19937, so a failing round comes
    // back on the next run.
    std::mt19937 random(22);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint8_t> bytes(random() % 400);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(random());
        // Plant headers with random numbers and sizes.
        for (int k = 0; k < 3 && bytes.size() >= 16; ++k) {
            // The position is at most size - 16, so a whole header always fits. Planted headers
            // may overlap and damage each other, which adds to the variety.
            const auto at = random() % (bytes.size() - 15);
            std::memcpy(bytes.data() + at, formats::RawVolumeMagic.data(), 8);
            // About one size in three is any 32-bit value and mostly far too large; the others are
            // 0 to 63 and often fit in the file.
            const std::uint32_t size = random() % 3 == 0 ? random() : random() % 64;
            std::memcpy(bytes.data() + at + 12, &size, 4);
        }
        writeFile(dir / "fuzz.wvс", bytes);
        TRawVolume volume;
        ASSERT_TRUE(volume.Open((dir / "fuzz.wvс").string()));
        for (const auto& s : volume.Sections()) {
            ASSERT_LE(s.DataOffset + s.Length, bytes.size());
            std::vector<std::uint8_t> data(s.Length);
            std::uint32_t length = s.Length;
            ASSERT_TRUE(volume.ReadSection(s.Number, data.data(), length));
        }
    }
}

TEST(RawVolume, FileSectionsCarryTheWholeFileAndCreateReplaces)
{
    const auto dir = scratch();
    const auto wav = filled(1000, 3);
    writeFile(dir / "note.wav", wav);
    writeFile(dir / "empty.wav", {});
    const auto path = (dir / "c.wvс").string();
    writeFile(path, filled(77, 0)); // an older file is replaced
    TRawVolume volume;
    ASSERT_TRUE(volume.Create(path));
    // The number 5 is taken after the first call, so the empty file becomes section 6. It still
    // gets a header, with a length of 0.
    ASSERT_TRUE(volume.AddFileSection(5, (dir / "note.wav").string()));
    ASSERT_TRUE(volume.AddFileSection(5, (dir / "empty.wav").string()));
    volume.Close();

    ASSERT_TRUE(volume.Open(path));
    EXPECT_EQ(keys(volume), (std::vector<std::uint32_t> { 5, 6 }));
    const auto out = (dir / "out.wav").string();
    ASSERT_TRUE(volume.ExtractToFile(5, out));
    EXPECT_EQ(readFile(out), wav);
    EXPECT_EQ(volume.Sections()[1].Length, 0u);
    // The total is 1032 bytes, two headers and one block of data, so nothing of the 77 older bytes
    // is left.
    EXPECT_EQ(std::filesystem::file_size(path), 16u + 1000u + 16u);
}
