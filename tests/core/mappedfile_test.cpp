/*
 * Drives MappedFile against real files in a scratch folder and compares what it exposes with the
 * bytes put on disk. The usual path is to write a file, open it through the mapping, then check
 * the returned errno, the open state, the size and the bytes. Further cases cover a failed open on
 * an object that is already open, moves between objects, and a size that does not fit in 32 bits.
 */
#include "core/mappedfile.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/scratchfolder.h"
#include "support/unprivileged.h"

namespace {

namespace fs = std::filesystem;

class MappedFileTest : public ScratchFolderTest
{
protected:
    // The stream closes when it goes out of scope, so the bytes have left its buffer before a
    // caller opens the returned path.
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        const fs::path path = m_dir / name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
};

TEST_F(MappedFileTest, MapsTheWholeFileByteForByte)
{
    // 70000 is no multiple of a 4096-byte page (17 pages and 368 bytes), so a size rounded up to
    // whole pages would show.
    std::vector<std::uint8_t> bytes(70000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
    const std::string path = write("signal.dat", bytes);

    core::MappedFile file;
    ASSERT_EQ(file.Open(path), 0);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Path(), path);
    ASSERT_EQ(file.Size(), bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), file.Data().begin(), file.Data().end()));

    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.Data().empty());
}

TEST_F(MappedFileTest, EmptyFileOpensWithNoBytes)
{
    // mmap refuses a length of zero, so the open state cannot rest on there being a mapping.
    const std::string path = write("empty.dat", {});
    core::MappedFile file;
    ASSERT_EQ(file.Open(path), 0);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Size(), 0u);
    EXPECT_TRUE(file.Data().empty());
}

TEST_F(MappedFileTest, FailuresReportErrnoAndLeaveItClosed)
{
    const std::string good = write("good.dat", { 1, 2, 3 });
    // Opening a FIFO for reading normally blocks until a writer comes, so a plain open would hang
    // here.
    const std::string fifo = (m_dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    struct Case
    {
        std::string path;
        int error;
    };
    const std::vector<Case> cases = {
        { (m_dir / "missing.dat").string(), ENOENT },
        { m_dir.string(), EISDIR },
        { fifo, ENODEV },
        { "", ENOENT },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        core::MappedFile file;
        // Starting from an open file shows that a failed Open also drops the earlier mapping.
        ASSERT_EQ(file.Open(good), 0);
        EXPECT_EQ(file.Open(c.path), c.error);
        EXPECT_EQ(file.LastError(), c.error);
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(file.Size(), 0u);
        EXPECT_TRUE(file.Data().empty());
    }
}

// Run by a user without the superuser's rights, whoever runs the test, so that the permission
// binds and the refusal is seen everywhere.
TEST_F(MappedFileTest, UnreadableFileIsRefused)
{
    const std::string path = write("locked.dat", { 1 });
    fs::permissions(path, fs::perms::none);
    const int result = testsupport::RunWithoutPrivileges([&] {
        core::MappedFile file;
        const int error = file.Open(path);
        return file.IsOpen() ? 0 : error;
    });
    EXPECT_EQ(result, EACCES);
}

TEST_F(MappedFileTest, MoveHandsTheMappingOver)
{
    const std::string first = write("first.dat", { 10, 11 });
    const std::string second = write("second.dat", { 20, 21, 22 });

    core::MappedFile a;
    ASSERT_EQ(a.Open(first), 0);
    // Kept to show that the move passes the same address on instead of mapping again.
    const std::uint8_t* data = a.Data().data();

    core::MappedFile b(std::move(a));
    EXPECT_FALSE(a.IsOpen());
    EXPECT_TRUE(a.Data().empty());
    ASSERT_TRUE(b.IsOpen());
    EXPECT_EQ(b.Data().data(), data);
    EXPECT_EQ(b.Size(), 2u);

    core::MappedFile c;
    ASSERT_EQ(c.Open(second), 0);
    // c already holds three bytes; afterwards it must show 10, 11 and the path of the first file.
    c = std::move(b);
    EXPECT_FALSE(b.IsOpen());
    ASSERT_EQ(c.Size(), 2u);
    EXPECT_EQ(c.Data()[1], 11);
    EXPECT_EQ(c.Path(), first);
}

// Offsets beyond 4 GiB must survive the size arithmetic; a sparse file costs no disk.
TEST_F(MappedFileTest, FileLargerThanFourGibibytes)
{
    const std::string path = (m_dir / "sparse.dat").string();
    // 5 GiB + 3 is 5368709123; cut to 32 bits it would be 1073741827. The cast comes before the
    // shift because 5 << 30 overflows int.
    const off_t size = (off_t(5) << 30) + 3;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const char mark = 0x5A;
    // ftruncate leaves a hole that reads as zeros; pwrite then marks just the last byte.
    const bool made = ::ftruncate(fd, size) == 0 && ::pwrite(fd, &mark, 1, size - 1) == 1;
    ::close(fd);
    if (!made)
        GTEST_SKIP() << "no sparse files here";

    core::MappedFile file;
    ASSERT_EQ(file.Open(path), 0);
    ASSERT_EQ(file.Size(), static_cast<std::size_t>(size));
    EXPECT_EQ(file.Data()[file.Size() - 1], 0x5A);
    EXPECT_EQ(file.Data()[0], 0);
}

} // namespace
