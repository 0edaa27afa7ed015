#include "core/fileio.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/scratchfolder.h"

class FileIoTest : public ScratchFolderTest
{
};

TEST_F(FileIoTest, ReadsReportWhatTheyGot)
{
    const std::string p = writeFile("r.bin", PatternBytes(100, 1));
    const core::RegularFile file(p);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Size(), 100u);
    std::vector<uint8_t> buffer(30);
    EXPECT_TRUE(file.ReadRecord(2, buffer));
    EXPECT_EQ(buffer[0], PatternBytes(100, 1)[60]);
    EXPECT_FALSE(file.ReadRecord(3, buffer)); // 10 bytes remain
    EXPECT_EQ(file.ReadAt(90, buffer), 10u);
    EXPECT_EQ(file.ReadAt(100, buffer), 0u);
    EXPECT_EQ(file.ReadAt(~0ull, buffer), 0u);
    EXPECT_FALSE(file.ReadRecord(~0ull / 2, buffer)); // the offset would overflow

    EXPECT_FALSE(core::RegularFile(path("missing")).IsOpen());
    const core::RegularFile folder(m_dir.string());
    EXPECT_FALSE(folder.IsOpen());
    EXPECT_EQ(folder.ReadAt(0, buffer), 0u);
}

// A file named in a folder open as a descriptor is read from that folder, wherever it has been
// moved; a FIFO at the name is refused without waiting for a writer, and a link only when asked.
TEST_F(FileIoTest, OpensAFileInAFolderOpenAsADescriptor)
{
    std::filesystem::create_directories(path("held"));
    writeFile("held/r.bin", PatternBytes(20, 5));
    ASSERT_EQ(::mkfifo(path("held/fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("r.bin", path("held/link"));
    const int folder = ::open(path("held").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    std::filesystem::rename(path("held"), path("moved"));

    core::RegularFile file;
    ASSERT_TRUE(file.OpenAt(folder, "r.bin"));
    std::string text;
    ASSERT_TRUE(core::ReadWholeFile(file, 100, text));
    EXPECT_EQ(std::vector<uint8_t>(text.begin(), text.end()), PatternBytes(20, 5));
    EXPECT_FALSE(core::ReadWholeFile(file, 19, text)); // larger than allowed
    EXPECT_TRUE(text.empty());

    EXPECT_FALSE(file.OpenAt(folder, "fifo"));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.OpenAt(folder, "link"));
    EXPECT_EQ(file.Size(), 20u);
    EXPECT_FALSE(file.OpenAt(folder, "link", false));
    EXPECT_FALSE(file.OpenAt(folder, "missing"));
    ::close(folder);
}

// Rewriting a header in place: the bytes at an offset, the file position left alone, a read past
// the end refused.
TEST_F(FileIoTest, TransfersAtAnOffset)
{
    const std::string p = writeFile("h.bin", PatternBytes(40, 3));
    const int fd = ::open(p.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::vector<uint8_t> patch { 9, 8, 7 };
    EXPECT_TRUE(core::WriteAllAt(fd, patch, 10));
    std::vector<uint8_t> back(3);
    EXPECT_TRUE(core::ReadAllAt(fd, back, 10));
    EXPECT_EQ(back, patch);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0);
    EXPECT_FALSE(core::ReadAllAt(fd, back, 38)); // two bytes remain
    EXPECT_TRUE(core::ReadAllAt(fd, std::span<uint8_t>(back.data(), 2), 38));
    ::close(fd);
    std::vector<uint8_t> expected = PatternBytes(40, 3);
    std::copy(patch.begin(), patch.end(), expected.begin() + 10);
    std::vector<uint8_t> whole;
    ASSERT_TRUE(core::ReadWholeFile(p, 100, whole));
    EXPECT_EQ(whole, expected);
}

TEST_F(FileIoTest, AtomicReplacement)
{
    const std::string p = writeFile("data.pfa", std::vector<uint8_t>(10, 1));
    ::chmod(p.c_str(), 0600);
    const std::vector<uint8_t> bytes = PatternBytes(5000, 2);
    ASSERT_TRUE(core::WriteFileAtomically(p, bytes));
    EXPECT_EQ(readFile(p), bytes);
    struct stat st = {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ASSERT_TRUE(core::WriteFileAtomically(path("empty.pfx"), {}));
    EXPECT_EQ(std::filesystem::file_size(path("empty.pfx")), 0u);

    EXPECT_FALSE(core::WriteFileAtomically(path("no/such/folder.pfa"), bytes));
    // A failed rename leaves no temporary file behind: the target is a folder.
    std::filesystem::create_directory(path("taken"));
    EXPECT_FALSE(core::WriteFileAtomically(path("taken"), bytes));
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2);
}

// A part file whose folder is moved away, and a copy of that folder put at its name, between its
// creation and its end is placed or removed in the folder it was made in: the copy, with the half
// of the part file it was made with, is left as it was.
TEST_F(FileIoTest, APartFileEndsInTheFolderItWasMadeIn)
{
    namespace fs = std::filesystem;
    const std::vector<uint8_t> old = PatternBytes(10, 1);
    const std::vector<uint8_t> bytes = PatternBytes(4000, 2);
    const struct
    {
        const char* what;
        bool commit;
    } cases[] = { { "committed", true }, { "discarded", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(path("held"));
        fs::remove_all(path("moved"));
        fs::create_directories(path("held"));
        writeFile("held/t.bin", old);
        core::PartFile part(path("held/t.bin"));
        const int fd = part.Create();
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(core::WriteAll(fd, std::span(bytes).first(1000)));
        fs::rename(path("held"), path("moved"));
        fs::copy(path("moved"), path("held"), fs::copy_options::recursive);
        std::vector<std::string> copied;
        for (const auto& entry : fs::directory_iterator(path("held")))
            copied.push_back(entry.path().filename().string());
        ASSERT_EQ(copied.size(), 2u) << "the target and the part file as it was then";
        ASSERT_TRUE(core::WriteAll(fd, std::span(bytes).subspan(1000)));
        if (c.commit)
            EXPECT_TRUE(part.Commit(true));
        else
            part.Discard();

        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(path("held")))
            left.push_back(entry.path().filename().string());
        std::sort(copied.begin(), copied.end());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, copied) << "the copy keeps its files";
        EXPECT_EQ(readFile(path("held/t.bin")), old) << "the copy's target is not replaced";
        EXPECT_EQ(readFile(path("moved/t.bin")), c.commit ? bytes : old);
        int inMoved = 0;
        for (const auto& entry : fs::directory_iterator(path("moved")))
            inMoved += entry.is_regular_file() ? 1 : 0;
        EXPECT_EQ(inMoved, 1) << "no part file is left in the folder it was made in";
    }
}
