/*
 * Exercises the helpers for paths, folders, backups, copies, reserved words, deletion by mask and
 * libraries, largely on real files in a scratch folder that is inspected after the call. A copy
 * takes its source, target and clock from a CopyFileAccess: one kind here uses real files with a
 * driven clock, the other makes up its data so that huge sizes need no disk. Reports go to a
 * ProgressLog, often through a WatchedProgress that remembers whether a stop was asked for, which
 * tells a cancel from a failure. Comparing all the names in the folder also reveals leftover
 * temporary files.
 */
#include "foundation/fileutils.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "foundation/progress.h"
#include "core/tempfolder.h"
#include "support/reportrecorder.h"
#include "support/scopedenv.h"
#include "support/scratchfolder.h"

namespace {

namespace fs = std::filesystem;

// The operation the copies of these tests report as.
constexpr int32_t kCopyOperation = FileOperationExport;

// The stream closes on return, so the content is in the file before the next step. An existing
// file is emptied and rewritten in place and stays the same file.
void writeText(const fs::path& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// A file that cannot be opened reads as an empty text, so where that matters a test must check
// separately that the file exists.
std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lists files, folders and links alike, without descending. A set has no order of arrival, so the
// result can be compared directly.
std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The first term repeats every 256 bytes, so alone it would make all 64 KiB blocks alike. The
// second term shifts it: byte 0 is 0 while byte 65536 is 67, and a lost or swapped block shows.
std::string pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
    return bytes;
}

class FileUtilsTest : public ScratchFolderTest
{
protected:
    // The iterator hands out a folder before it enters it, so a folder has its rights back by the
    // time its content is listed. Links are passed over because a change of rights would reach the
    // folder they point to. The base class removes the tree, so it must come last.
    void TearDown() override
    {
        // Read-only folders made by a test would stop the removal.
        for (const auto& entry : fs::recursive_directory_iterator(m_dir))
            if (entry.is_directory() && !entry.is_symlink())
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        ScratchFolderTest::TearDown();
    }

};

// ---- Path texts ---------------------------------------------------------------------------------

TEST(FileUtilsPaths, TrailingDelimiter)
{
    EXPECT_EQ(WithTrailingDelimiter("/data"), "/data/");
    EXPECT_EQ(WithTrailingDelimiter("/data/"), "/data/");
    // An empty path stays empty; a delimiter would turn "no folder" into the root.
    EXPECT_EQ(WithTrailingDelimiter(""), "");
    EXPECT_EQ(WithTrailingDelimiter("/"), "/");

    std::string p = "rel/dir";
    AddTrailingDelimiter(p);
    EXPECT_EQ(p, "rel/dir/");
    // A second call must not add a second delimiter.
    AddTrailingDelimiter(p);
    EXPECT_EQ(p, "rel/dir/");
    std::string empty;
    AddTrailingDelimiter(empty);
    EXPECT_EQ(empty, "");
}

TEST(FileUtilsPaths, ExtensionsAndBackupNames)
{
    struct Case
    {
        const char* path;
        const char* ext;
        const char* backupExt;
        const char* backupName;
    };
    // The backup extension puts "~" right after the dot, so ".rsh" becomes ".~rsh". A name without
    // an extension, or with only a dot, gets ".~".
    const Case cases[] = {
        { "/d/study.rsh", ".rsh", ".~rsh", "/d/study.~rsh" },
        { "/d/study", "", ".~", "/d/study.~" },
        { "/d.v2/study", "", ".~", "/d.v2/study.~" }, // a dot in a folder is no extension
        { "/d/a.tar.gz", ".gz", ".~gz", "/d/a.tar.~gz" },
        { "/d/x.", ".", ".~", "/d/x.~" },
        { "study.ecg", ".ecg", ".~ecg", "study.~ecg" },
        { "/d/Иванов.wvс", ".wvс", ".~wvс", "/d/Иванов.~wvс" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ExtractFileExt(c.path), c.ext);
        EXPECT_EQ(BackupFileExt(c.path), c.backupExt);
        EXPECT_EQ(BackupFileName(c.path), c.backupName);
    }
    EXPECT_EQ(ChangeFileExt("/d/study.rsh", ".ecg"), "/d/study.ecg");
    EXPECT_EQ(ChangeFileExt("/d.x/study", ".ecg"), "/d.x/study.ecg");
    // An empty new extension removes the old one together with its dot.
    EXPECT_EQ(ChangeFileExt("/d/study.rsh", ""), "/d/study");
    EXPECT_EQ(ExtractFileName("/d.x/Иванов.rsh"), "Иванов.rsh");
    EXPECT_EQ(ExtractFileName("study.rsh"), "study.rsh");
    // A path that ends in a delimiter names a folder, so no file name is left.
    EXPECT_EQ(ExtractFileName("/d/"), "");
    EXPECT_EQ(ExtractFilePath("/d.x/Иванов.rsh"), "/d.x/");
    EXPECT_EQ(ExtractFilePath("study.rsh"), "");
}

TEST(FileUtilsPaths, PathWithoutDrive)
{
    // All leading delimiters go, so the rest can be appended to another root folder. A relative
    // path comes back unchanged.
    EXPECT_EQ(PathWithoutDrive("/Data/a.rsh"), "Data/a.rsh");
    EXPECT_EQ(PathWithoutDrive("///srv/share/f.ecg"), "srv/share/f.ecg");
    EXPECT_EQ(PathWithoutDrive("Data/a.rsh"), "Data/a.rsh");
    EXPECT_EQ(PathWithoutDrive("/"), "");
    EXPECT_EQ(PathWithoutDrive(""), "");
}

// ---- Folders ------------------------------------------------------------------------------------

TEST_F(FileUtilsTest, EnsureFolderReportsAndCreates)
{
    std::string out = "untouched";
    EXPECT_TRUE(EnsureFolder(m_dir.string(), out, false));
    EXPECT_EQ(out, m_dir.string() + "/");

    out = "untouched";
    const std::string nested = path("a/b/c");
    // Without the create flag a missing folder is only reported. The output keeps its old value on
    // failure, so a caller can go on using what it had.
    EXPECT_FALSE(EnsureFolder(nested, out, false));
    EXPECT_EQ(out, "untouched");
    EXPECT_FALSE(fs::exists(nested));

    EXPECT_TRUE(EnsureFolder(nested, out, true));
    EXPECT_EQ(out, nested + "/");
    EXPECT_TRUE(fs::is_directory(nested));

    // A folder that cannot be created: below a regular file.
    writeText(path("file"), "x");
    out = "untouched";
    EXPECT_FALSE(EnsureFolder(path("file/sub"), out, true));
    EXPECT_EQ(out, "untouched");
    // A regular file under that name does not count as a folder, and the create flag does not
    // replace it.
    EXPECT_FALSE(EnsureFolder(path("file"), out, true));
    EXPECT_FALSE(EnsureFolder("", out, true));
    EXPECT_EQ(out, "untouched");

    std::string inPlace = path("x/y");
    // Here one string is both input and output, and it gains the trailing delimiter just as the
    // separate output does.
    EXPECT_TRUE(EnsureFolderInPlace(inPlace, true));
    EXPECT_EQ(inPlace, path("x/y") + "/");
}

TEST(FileUtilsFolders, CommonAppDataFolderFollowsXdg)
{
    {
        ScopedEnv data("XDG_DATA_HOME", "/srv/data");
        EXPECT_EQ(GetCommonAppDataFolder(), "/srv/data/");
        EXPECT_EQ(GetSpecialFolder(kCsidlCommonAppData), "/srv/data/");
        // Folder numbers other than the common data folder give an empty text.
        EXPECT_EQ(GetSpecialFolder(26), "");
    }
    {
        // A relative XDG_DATA_HOME is not valid and falls back on the home folder.
        ScopedEnv data("XDG_DATA_HOME", "relative/data");
        ScopedEnv home("HOME", "/home/doctor");
        EXPECT_EQ(GetCommonAppDataFolder(), "/home/doctor/.local/share/");
    }
    {
        ScopedEnv data("XDG_DATA_HOME", nullptr);
        ScopedEnv home("HOME", nullptr);
        // With neither variable set the result is empty. A path built on an empty home would point
        // to /.local/share.
        EXPECT_EQ(GetCommonAppDataFolder(), "");
    }
}

TEST(FileUtilsFolders, TempNamesAreReservedInThePrivateFolder)
{
    const std::string folder = GetTempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder, core::ProcessTempFolder().Path() + "/");

    const std::string zip = MakeTempFileName("", ".zip");
    ASSERT_FALSE(zip.empty());
    const std::string name = zip.substr(folder.size());
    EXPECT_EQ(zip.substr(0, folder.size()), folder);
    // An empty prefix is replaced by "tmp".
    EXPECT_EQ(name.substr(0, 3), "tmp");
    EXPECT_EQ(name.substr(name.size() - 4), ".zip");
    // The name stays reserved by an empty file until the caller writes it.
    EXPECT_TRUE(fs::is_regular_file(zip));
    EXPECT_EQ(fs::file_size(zip), 0u);
    // Because the first name is taken by its empty file, the same request must give another one.
    EXPECT_NE(MakeTempFileName("", ".zip"), zip);

    const std::string rep = MakeTempFileName("REPORT", ".pdf");
    const std::string repName = fs::path(rep).filename().string();
    EXPECT_EQ(repName.substr(0, 3), "REP");
    // The prefix is cut to three characters, so the fourth one of "REPORT" must not appear.
    EXPECT_NE(repName[3], 'O');

    // Three characters, not three bytes.
    const std::string cyr = fs::path(MakeTempFileName("Отчёт", ".rtf")).filename().string();
    // Each of these letters takes two bytes in UTF-8. A cut after three bytes would end in the
    // middle of the second letter and leave an invalid name.
    EXPECT_EQ(cyr.rfind("Отч", 0), 0u);
    EXPECT_NE(cyr.rfind("Отчё", 0), 0u);

    EXPECT_EQ(fs::path(MakeTempFileName("tmp", "")).extension(), ".tmp");
    // A delimiter in the prefix or the extension would lead out of the private folder, so no name
    // is given at all.
    EXPECT_EQ(MakeTempFileName("a/b", ".x"), "");
    EXPECT_EQ(MakeTempFileName("abc", "/x"), "");
}

// ---- Files --------------------------------------------------------------------------------------

TEST_F(FileUtilsTest, ClearReadOnlyGivesTheOwnerWriteOnly)
{
    const std::string file = path("ro.ecg");
    writeText(file, "x");
    // Readable by all and writable by nobody, 0444. Only the owner's write bit may be added, which
    // gives 0644; group and others must not gain it.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ClearReadOnly(file);
    EXPECT_EQ(fs::status(file).permissions(),
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    ClearReadOnly(file);
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // A missing file must be passed over without an exception, which would fail the test here.
    ClearReadOnly(path("missing"));
}

TEST_F(FileUtilsTest, FileWriteTimeIsUtc)
{
    const std::string file = path("s.rsh");
    writeText(file, "x");
    // 2024-03-05 09:07:03.250 UTC
    const timespec times[2] = { { 1709629623, 250000000 }, { 1709629623, 250000000 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    FILETIME ft { 1, 1 };
    ASSERT_TRUE(GetFileWriteTime(file, ft));
    // FILETIME counts steps of 100 ns from 1601, which is 11644473600 s before the Unix epoch.
    // 1709629623 + 11644473600 is 13354103223 s; times 10,000,000, plus 2,500,000 for the 250 ms,
    // gives this number.
    EXPECT_EQ(core::FileTimeToUInt64(ft), 133541032232500000ull);
    EXPECT_DOUBLE_EQ(FileTimeToDateTime(ft), core::EncodeDateTime(2024, 3, 5, 9, 7, 3, 250));

    // Filled with ones again so that the zeros below prove the failed call cleared it.
    ft = { 1, 1 };
    EXPECT_FALSE(GetFileWriteTime(path("missing"), ft));
    EXPECT_EQ(ft.dwLowDateTime, 0u);
    EXPECT_EQ(ft.dwHighDateTime, 0u);

    EXPECT_EQ(FileTimeToDateTime(FILETIME { 0, 0 }), 0.0);
    // With the top bit set the value would be negative as a signed 64-bit number. It gives 0.0,
    // the same as an empty time.
    EXPECT_EQ(FileTimeToDateTime(FILETIME { 0, 0x80000000u }), 0.0);
}

// ---- Backups ------------------------------------------------------------------------------------

TEST_F(FileUtilsTest, BackupThenRestoreLeavesTheFileAsItWas)
{
    const std::string file = path("study.rsh");
    writeText(file, "version 1");
    MakeBackupCopy(file);
    // The file keeps its name while the backup exists beside it.
    EXPECT_EQ(readText(file), "version 1");
    EXPECT_EQ(readText(path("study.~rsh")), "version 1");

    // Imitates a save that broke off. The file is emptied in place, so a backup that merely shared
    // its data, as a hard link does, would be lost with it.
    writeText(file, "half-writ");
    RestoreBackupCopy(file);
    EXPECT_EQ(readText(file), "version 1");
    EXPECT_FALSE(fs::exists(path("study.~rsh")));
    // Restoring uses the backup up: only the file's own name remains.
    EXPECT_EQ(namesIn(m_dir), (std::set<std::string> { "study.rsh" }));

    // Without a backup nothing happens.
    RestoreBackupCopy(file);
    EXPECT_EQ(readText(file), "version 1");
}

TEST_F(FileUtilsTest, BackupReplacesAnOlderOne)
{
    const std::string file = path("study");
    writeText(file, "new");
    writeText(path("study.~"), "older");
    MakeBackupCopy(file);
    EXPECT_EQ(readText(path("study.~")), "new");
    EXPECT_EQ(readText(file), "new");

    // A missing file still loses its stale backup: restoring it later would bring back an older
    // version than the one the caller replaced.
    fs::remove(file);
    MakeBackupCopy(file);
    EXPECT_FALSE(fs::exists(path("study.~")));
    EXPECT_TRUE(namesIn(m_dir).empty());
}

TEST_F(FileUtilsTest, BackupSurvivesTheReplacementOfTheFile)
{
    const std::string ecg = path("s.ecg");
    const std::string source = path("incoming.ecg");
    writeText(ecg, "old signal");
    writeText(source, "new signal");
    MakeBackupCopy(ecg);
    // The usual order for replacing a file: back it up, then copy the new one over it. The copy
    // must leave the backup's content alone.
    ASSERT_TRUE(CopyFileWithProgress(source, ecg, nullptr, kCopyOperation));
    EXPECT_EQ(readText(ecg), "new signal");
    EXPECT_EQ(readText(path("s.~ecg")), "old signal");
}

// ---- Copy with progress -------------------------------------------------------------------------

// Real files, with a clock that the test drives: every tick is 150 ms later than the one before,
// so the progress routine is due after every block.
class SteppingClockAccess : public CopyFileAccess
{
public:
    std::unique_ptr<CopySource> openSource(const std::string& path) override
    {
        return SystemCopyFileAccess().openSource(path);
    }
    std::unique_ptr<CopyTarget> createTarget(const std::string& path) override
    {
        return SystemCopyFileAccess().createTarget(path);
    }
    // The first call gives 150, the second 300. No real time passes, so the number of reports does
    // not depend on the speed of the machine.
    uint64_t tickMs() override { return m_now += 150; }

private:
    uint64_t m_now = 0;
};

// Keeps the arguments of each report and answers with true to stop the copy or false to go on.
struct ProgressLog : testsupport::ReportRecorder
{
    std::vector<int64_t> transferred;
    int64_t total = -1;
    bool countsConsistent = true; // every report came as the copy's operation
    bool answer = false;
    int cancelAtCall = 0; // 1-based; 0 never

    bool Report(int32_t step, int64_t done, int64_t all) override
    {
        total = all;
        transferred.push_back(done);
        if (step != kCopyOperation)
            countsConsistent = false;
        // The amount is stored before this check, so the cancelled report is counted too:
        // cancelling at call 1 leaves one entry.
        if (cancelAtCall != 0 && static_cast<int>(transferred.size()) == cancelAtCall)
            return true;
        return answer;
    }
};

TEST_F(FileUtilsTest, CopyCopiesEveryByte)
{
    // Three full blocks and a rest of 1234 bytes, 197842 in all, so the short last block is
    // covered as well.
    const std::string data = pattern(3 * 65536 + 1234);
    writeText(path("src.ecg"), data);
    ProgressLog log;
    core::WatchedProgress watched(&log);
    SteppingClockAccess clock;
    ASSERT_TRUE(CopyFileWithProgress(path("src.ecg"), path("dst.ecg"), watched.Sink(), kCopyOperation, clock));
    EXPECT_FALSE(watched.Stopped());
    EXPECT_EQ(readText(path("dst.ecg")), data);
    EXPECT_EQ(log.total, static_cast<int64_t>(data.size()));
    // One report per block, with the running sum and not the size of the block. The last one
    // equals the total.
    EXPECT_EQ(log.transferred, (std::vector<int64_t> { 65536, 131072, 196608, static_cast<int64_t>(data.size()) }));
    EXPECT_TRUE(log.countsConsistent);
    EXPECT_EQ(namesIn(m_dir), (std::set<std::string> { "src.ecg", "dst.ecg" }));

    // Onto an existing target, without a routine or flag, on the system clock.
    writeText(path("old.ecg"), std::string(500000, 'z'));
    // The old target is longer than the source, 500000 bytes against 197842, so a tail left over
    // from it would show.
    ASSERT_TRUE(CopyFileWithProgress(path("src.ecg"), path("old.ecg"), nullptr, kCopyOperation));
    EXPECT_EQ(readText(path("old.ecg")), data);
}

TEST_F(FileUtilsTest, CopyOfAnEmptyFileCallsNoRoutine)
{
    writeText(path("empty"), "");
    ProgressLog log;
    SteppingClockAccess clock;
    // With no block to copy there is no report, but the target must still appear as an empty file.
    EXPECT_TRUE(CopyFileWithProgress(path("empty"), path("copy"), &log, kCopyOperation, clock));
    EXPECT_TRUE(fs::is_regular_file(path("copy")));
    EXPECT_EQ(fs::file_size(path("copy")), 0u);
    EXPECT_TRUE(log.transferred.empty());
}

TEST_F(FileUtilsTest, CancelLeavesNothingUnderTheTargetName)
{
    writeText(path("src"), pattern(5 * 65536));
    for (const bool targetExisted : { false, true }) {
        SCOPED_TRACE(targetExisted);
        if (targetExisted)
            writeText(path("dst"), "previous content");
        ProgressLog log;
        // Stops after the first of five blocks, when part of the data has already been copied.
        log.cancelAtCall = 1;
        core::WatchedProgress watched(&log);
        SteppingClockAccess clock;
        EXPECT_FALSE(CopyFileWithProgress(path("src"), path("dst"), watched.Sink(), kCopyOperation, clock));
        EXPECT_TRUE(watched.Stopped());
        EXPECT_EQ(log.transferred.size(), 1u);
        if (targetExisted) {
            // The old content survives, so the new data must not go under the target's name before
            // the copy is complete. The list of names shows that the partial data is gone as well.
            EXPECT_EQ(readText(path("dst")), "previous content");
            EXPECT_EQ(namesIn(m_dir), (std::set<std::string> { "src", "dst" }));
        } else {
            EXPECT_EQ(namesIn(m_dir), (std::set<std::string> { "src" }));
        }
    }
}

TEST_F(FileUtilsTest, ReportsThatGoOnNeverCancelTheCopy)
{
    writeText(path("src"), pattern(3 * 65536));
    ProgressLog log;
    log.answer = false;
    core::WatchedProgress watched(&log);
    SteppingClockAccess clock;
    EXPECT_TRUE(CopyFileWithProgress(path("src"), path("dst"), watched.Sink(), kCopyOperation, clock));
    EXPECT_FALSE(watched.Stopped());
    // Three blocks give three reports, so the answer "go on" was really asked for after each of
    // them.
    EXPECT_EQ(log.transferred.size(), 3u);
    EXPECT_EQ(fs::file_size(path("dst")), 3u * 65536);
}

TEST_F(FileUtilsTest, CopyFailuresLeaveTargetsAlone)
{
    writeText(path("src"), "data");
    EXPECT_FALSE(CopyFileWithProgress(path("missing"), path("dst"), nullptr, kCopyOperation));
    EXPECT_FALSE(fs::exists(path("dst")));
    EXPECT_FALSE(CopyFileWithProgress(path("src"), path("no/such/folder/dst"), nullptr, kCopyOperation));
    // A folder can be opened for reading on Linux but yields no file data, so it has to be refused
    // as a source.
    EXPECT_FALSE(CopyFileWithProgress(m_dir.string(), path("dst"), nullptr, kCopyOperation));
    fs::create_directory(path("dir"));
    EXPECT_FALSE(CopyFileWithProgress(path("src"), path("dir"), nullptr, kCopyOperation));
    EXPECT_TRUE(fs::is_directory(path("dir")));

    // A read-only target is not replaced, as writing into it would fail.
    writeText(path("ro"), "keep");
    // Renaming a finished copy over a file needs rights on the folder only, so the read-only mark
    // would not stop it by itself.
    fs::permissions(path("ro"), fs::perms::owner_read);
    if (::access(path("ro").c_str(), W_OK) != 0) { // root may write anything
        EXPECT_FALSE(CopyFileWithProgress(path("src"), path("ro"), nullptr, kCopyOperation));
        EXPECT_EQ(readText(path("ro")), "keep");
    }
    // None of the failed copies may leave a temporary file behind.
    EXPECT_EQ(namesIn(m_dir), (std::set<std::string> { "src", "dir", "ro" }));
}

// A source and a target that hold no data: the source produces blocks stamped with their offset,
// the target checks each stamp and counts. So a 5 GiB copy runs without 5 GiB anywhere.
class FakeAccess : public CopyFileAccess
{
public:
    uint64_t sourceSize = 0;
    // A smaller value than sourceSize makes the source end early although size() still states the
    // full amount. The default lets it deliver everything.
    uint64_t sourceEndsAt = UINT64_MAX; // bytes the source really yields
    int64_t failWriteAt = -1; // offset where a write comes up short
    // The clock moves only while the source is read. At 0 it stands still and no report falls due.
    uint64_t msPerRead = 0;

    // Nothing resets this count or the flags below, so each copy needs a new FakeAccess.
    uint64_t written = 0;
    bool stampsInOrder = true;
    bool committed = false;
    bool discarded = false;

    class Source : public CopySource
    {
    public:
        explicit Source(FakeAccess& owner)
            : m_owner(owner)
        {
        }
        bool size(uint64_t& bytes) override
        {
            bytes = m_owner.sourceSize;
            return true;
        }
        int64_t read(void* buffer, std::size_t count) override
        {
            // Time passes before the end is checked, so the read that finds the end costs time
            // too.
            m_owner.m_now += m_owner.msPerRead;
            const uint64_t end = std::min(m_owner.sourceSize, m_owner.sourceEndsAt);
            if (m_pos >= end)
                return 0;
            const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(count, end - m_pos));
            // Only the stamp, the offset of the block, is written; the rest of the buffer keeps
            // what it held. A block under 8 bytes gets just the first part of the stamp.
            std::memcpy(buffer, &m_pos, std::min(n, sizeof m_pos));
            m_pos += n;
            return static_cast<int64_t>(n);
        }

    private:
        FakeAccess& m_owner;
        uint64_t m_pos = 0;
    };

    class Target : public CopyTarget
    {
    public:
        explicit Target(FakeAccess& owner)
            : m_owner(owner)
        {
        }
        // Destroying the target without a commit counts as throwing the copy away, which is how a
        // failed copy is recognised.
        ~Target() override
        {
            if (!m_owner.committed)
                m_owner.discarded = true;
        }
        int64_t write(const void* data, std::size_t count) override
        {
            uint64_t stamp = 0;
            std::memcpy(&stamp, data, std::min(count, sizeof stamp));
            // A block too short for a whole stamp is not checked, such as the 3-byte end of the 5
            // GiB copy.
            if (count >= sizeof stamp && stamp != m_owner.written)
                m_owner.stampsInOrder = false;
            // Takes only the bytes up to the failing offset. With failWriteAt at 131172 and 131072
            // bytes written, a block of 65536 returns 100.
            if (m_owner.failWriteAt >= 0 && m_owner.written + count > static_cast<uint64_t>(m_owner.failWriteAt)) {
                const uint64_t part = static_cast<uint64_t>(m_owner.failWriteAt) - m_owner.written;
                m_owner.written += part;
                return static_cast<int64_t>(part);
            }
            m_owner.written += count;
            return static_cast<int64_t>(count);
        }
        bool commit() override
        {
            m_owner.committed = true;
            return true;
        }

    private:
        FakeAccess& m_owner;
    };

    // Source and target refer back to this object, so it must outlive them. The path is ignored:
    // "a" and "b" name no real files.
    std::unique_ptr<CopySource> openSource(const std::string&) override { return std::make_unique<Source>(*this); }
    std::unique_ptr<CopyTarget> createTarget(const std::string&) override { return std::make_unique<Target>(*this); }
    uint64_t tickMs() override { return m_now; }

private:
    uint64_t m_now = 0;
};

TEST(FileUtilsCopy, FilesOverFourGigabytesAreCopiedWhole)
{
    FakeAccess files;
    // Past the 32-bit limit, with 3 extra bytes so that the last block is not a full one.
    files.sourceSize = 5ull * 1024 * 1024 * 1024 + 3;
    files.msPerRead = 1;
    ProgressLog log;
    core::WatchedProgress watched(&log);
    ASSERT_TRUE(CopyFileWithProgress("big.ecg", "copy.ecg", watched.Sink(), kCopyOperation, files));
    EXPECT_FALSE(watched.Stopped());
    EXPECT_TRUE(files.committed);
    EXPECT_EQ(files.written, files.sourceSize);
    EXPECT_TRUE(files.stampsInOrder);
    EXPECT_EQ(log.total, static_cast<int64_t>(files.sourceSize));
    ASSERT_FALSE(log.transferred.empty());
    // At 1 ms per block a report comes only about every hundred blocks, so the last one need not
    // be at the very end. A count cut to 32 bits could never pass 4 GiB.
    EXPECT_GT(log.transferred.back(), int64_t { 4 } * 1024 * 1024 * 1024);
    EXPECT_TRUE(log.countsConsistent);
}

TEST(FileUtilsCopy, ProgressIsReportedAtMostEveryHundredMilliseconds)
{
    FakeAccess files;
    files.sourceSize = 30 * 65536;
    files.msPerRead = 40; // due after every third block (120 ms > 100 ms)
    ProgressLog log;
    ASSERT_TRUE(CopyFileWithProgress("a", "b", &log, kCopyOperation, files));
    // 30 blocks with one report for every three give 10. The time is measured from the previous
    // report, so the next is due another three blocks later.
    ASSERT_EQ(log.transferred.size(), 10u);
    for (std::size_t i = 0; i < log.transferred.size(); ++i)
        EXPECT_EQ(log.transferred[i], static_cast<int64_t>((i + 1) * 3 * 65536));
}

TEST(FileUtilsCopy, ShortSourcesAndShortWritesFail)
{
    {
        // The source shrank while it was copied: it ends before its stated size.
        FakeAccess files;
        files.sourceSize = 10 * 65536;
        files.sourceEndsAt = 4 * 65536 + 7;
        EXPECT_FALSE(CopyFileWithProgress("a", "b", nullptr, kCopyOperation, files));
        EXPECT_FALSE(files.committed);
        EXPECT_TRUE(files.discarded);
        // The 7 bytes after the fourth block are still written. Only then does the source end
        // short of its stated 655360 bytes, and the commit must not follow.
        EXPECT_EQ(files.written, 4u * 65536 + 7);
    }
    {
        FakeAccess files;
        files.sourceSize = 10 * 65536;
        // The third block is cut short after 100 bytes, and a write that takes less than it was
        // given must fail the copy.
        files.failWriteAt = 2 * 65536 + 100;
        EXPECT_FALSE(CopyFileWithProgress("a", "b", nullptr, kCopyOperation, files));
        EXPECT_FALSE(files.committed);
        EXPECT_TRUE(files.discarded);
    }
}

TEST_F(FileUtilsTest, SourceTruncatedDuringTheCopyFails)
{
    const std::string src = path("src");
    writeText(src, pattern(8 * 65536));
    testsupport::ReportRecorder shrink;
    // Cuts the source to one block during the first report, so the next read finds its end. The
    // answer is false, so nothing asks for a stop.
    shrink.Answer = [&src](const testsupport::ReportRecorder::Entry&) {
        ::truncate(src.c_str(), 65536);
        return false;
    };
    SteppingClockAccess clock;
    core::WatchedProgress watched(&shrink);
    EXPECT_FALSE(CopyFileWithProgress(src, path("dst"), watched.Sink(), kCopyOperation, clock));
    EXPECT_FALSE(watched.Stopped()) << "a failure, not a cancel";
    EXPECT_EQ(namesIn(m_dir), (std::set<std::string> { "src" }));
}

// ---- Reserved words -----------------------------------------------------------------------------

TEST_F(FileUtilsTest, ReservedWordsOnFiles)
{
    const std::string file = path("words");
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "AB", 2), 2);
    // Three words are 12 zero bytes. A count of zero or less writes nothing and still succeeds, so
    // the file ends up with 2 + 12 + 2 = 16 bytes.
    EXPECT_TRUE(WriteZeroDwords(fd, 3));
    EXPECT_TRUE(WriteZeroDwords(fd, 0));
    EXPECT_TRUE(WriteZeroDwords(fd, -5));
    ASSERT_EQ(::write(fd, "CD", 2), 2);
    EXPECT_EQ(readText(file), std::string("AB") + std::string(12, '\0') + "CD");

    // 16 bytes; from offset 8, eight are left.
    ASSERT_EQ(::lseek(fd, 8, SEEK_SET), 8);
    // Three words need 12 bytes and only 8 are left. The position is set again afterwards, so the
    // test does not depend on where a failed skip leaves it.
    EXPECT_FALSE(SkipDwords(fd, 3));
    ASSERT_EQ(::lseek(fd, 8, SEEK_SET), 8);
    EXPECT_TRUE(SkipDwords(fd, 0));
    EXPECT_TRUE(SkipDwords(fd, -1));
    EXPECT_TRUE(SkipDwords(fd, 2));
    // From 8, two words lead to 16. The skips by 0 and -1 have not moved the position.
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 16);
    ::close(fd);

    const int readOnly = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(readOnly, 0);
    // The descriptor does not allow writing, and the failed write has to come back as false.
    EXPECT_FALSE(WriteZeroDwords(readOnly, 1));
    ::close(readOnly);
}

TEST(FileUtilsWords, ReservedWordsInRecords)
{
    std::vector<uint8_t> bytes { 1 };
    core::ByteWriter writer(bytes);
    WriteZeroDwords(writer, 2);
    WriteZeroDwords(writer, -1);
    EXPECT_EQ(bytes, (std::vector<uint8_t> { 1, 0, 0, 0, 0, 0, 0, 0, 0 }));

    core::ByteReader reader(bytes);
    EXPECT_TRUE(SkipDwords(reader, 0));
    // Two words move the reader from 0 to 8 of the 9 bytes. The single byte left is too little for
    // another word, and that attempt marks the reader as failed.
    EXPECT_TRUE(SkipDwords(reader, 2));
    EXPECT_EQ(reader.position(), 8u);
    EXPECT_FALSE(SkipDwords(reader, 1));
    EXPECT_FALSE(reader.ok());
}

// ---- Deletion by mask ---------------------------------------------------------------------------

TEST(FileUtilsMask, NamePatterns)
{
    struct Case
    {
        const char* name;
        const char* pattern;
        bool matches;
    };
    // "*" also matches an empty run and "?" stands for one character, not one byte: two of them
    // cover the last two Cyrillic letters. Case counts, brackets are ordinary characters, and the
    // dot in "ABC.*" must be present.
    const Case cases[] = {
        { "ABC.rsh", "ABC.*", true },
        { "ABC.rsh.bak", "ABC.*", true },
        { "ABC", "ABC.*", false },
        { "ABCD.rsh", "ABC.*", false },
        { "abc.rsh", "ABC.*", false },
        { "QRP12.tmp", "QRP*.tmp", true },
        { "QRP.tmp", "QRP*.tmp", true },
        { "QRP1.tmpl", "QRP*.tmp", false },
        { "xQRP1.tmp", "QRP*.tmp", false },
        { "s.~rsh", "s.~*", true },
        { "s.rsh", "s.~*", false },
        { "Иванов.ecg", "Иван??.ecg", true },
        { "Иванов.ecg", "Иван?.ecg", false },
        { "a[1].ecg", "a[1].*", true },
        { "a1.ecg", "a[1].*", false },
        { "aaab", "*a*b", true },
        { "", "*", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " ~ " + c.pattern);
        EXPECT_EQ(MatchesFileMask(c.name, c.pattern), c.matches);
    }
}

TEST_F(FileUtilsTest, DeleteByMaskTakesExactlyTheMatches)
{
    // Around the files to be deleted stand near misses: a longer name, another case, no extension,
    // a leading dot, a folder and a link.
    const std::set<std::string> all { "ABC.rsh", "ABC.ecg", "ABC.~rsh", "ABC.acc", "ABCD.rsh", "abc.rsh", "ABC",
        ".ABC.rsh", "ABC.dir", "ABC.lnk", "other.dat", "QRP1.tmp", "QRP22.tmp", "REP1.rtf", "REP1.pdf" };
    struct Case
    {
        const char* mask;
        const char* exclusion;
        std::set<std::string> deleted;
    };
    // A mask without an extension means any extension, so "ABC" works like "ABC.*" and the file
    // named just ABC stays. The exclusion is a plain piece of text: ".~" spares ABC.~rsh.
    const std::vector<Case> cases = {
        { "ABC", "", { "ABC.rsh", "ABC.ecg", "ABC.~rsh", "ABC.acc" } },
        { "ABC", ".rsh", { "ABC.ecg", "ABC.~rsh", "ABC.acc" } },
        { "ABC.*", ".~", { "ABC.rsh", "ABC.ecg", "ABC.acc" } },
        { "ABC.~*", "", { "ABC.~rsh" } },
        { "QRP*.tmp", "", { "QRP1.tmp", "QRP22.tmp" } },
        { "REP*.rtf", "", { "REP1.rtf" } },
        { "ABC", "FileUtilsTest", {} }, // the exclusion is looked for in the full path (the scratch folder)
        { "XYZ", "", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " / " + c.exclusion);
        // Each case starts from a full folder, because the one before has deleted part of it.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        for (const std::string& name : all)
            if (name != "ABC.dir" && name != "ABC.lnk")
                writeText(m_dir / name, name);
        // The folder and the link both fit "ABC.*" but are not regular files, so they must stay,
        // and so must the file the link points to.
        fs::create_directory(m_dir / "ABC.dir");
        fs::create_symlink(m_dir / "other.dat", m_dir / "ABC.lnk");
        fs::permissions(m_dir / "ABC.acc", fs::perms::owner_read); // read-only files go too

        DeleteFilesByMask(path(c.mask), c.exclusion);

        std::set<std::string> expected;
        for (const std::string& name : all)
            if (!c.deleted.contains(name))
                expected.insert(name);
        // Comparing the whole folder catches a file deleted by mistake as well as one that was
        // missed.
        EXPECT_EQ(namesIn(m_dir), expected);
    }
}

TEST_F(FileUtilsTest, DeleteByMaskInTheWorkingFolder)
{
    const fs::path previous = fs::current_path();
    // The working folder belongs to the whole process. It has to be set back before TearDown
    // removes this one, or later relative paths would have no folder to start from.
    fs::current_path(m_dir);
    writeText("Remove_Me.ecg", "x");
    writeText("Remove_Me.acc", "x");
    writeText("keep.ecg", "x");
    DeleteFilesByMask("Remove_Me", "");
    fs::current_path(previous);
    EXPECT_EQ(namesIn(m_dir), (std::set<std::string> { "keep.ecg" }));

    // A mask that names a folder only matches nothing.
    DeleteFilesByMask(m_dir.string() + "/", "");
    DeleteFilesByMask("", "");
    // The file that remains shows that an empty name part is not taken for "every file".
    EXPECT_EQ(namesIn(m_dir), (std::set<std::string> { "keep.ecg" }));
}

// ---- Libraries ----------------------------------------------------------------------------------

TEST(FileUtilsLibraries, LoadableOnlyFromTheLibraryFolder)
{
    EXPECT_TRUE(IsDllLoadable("FixtureBpm.dll"));
    // A Windows path with a folder that does not exist here still succeeds, so the library is
    // found by its file name alone.
    EXPECT_TRUE(IsDllLoadable("C:\\Program Files\\Qorvantis\\FixtureNoThird.dll"));
    // Present only in a folder the loader never takes libraries from.
    EXPECT_FALSE(IsDllLoadable("FixturePlanted.dll"));
    EXPECT_FALSE(IsDllLoadable("Dnevix.dll"));
    EXPECT_FALSE(IsDllLoadable(""));
}

TEST(FileUtilsLibraries, EntryPresentOnlyWhenTheLibraryLoadsAndExportsIt)
{
    EXPECT_TRUE(DllHasEntry("FixtureBpm.dll", "SizeOfResponce"));
    EXPECT_TRUE(DllHasEntry("FixtureUnderscore.dll", "correctionAd")); // decorated "_" form
    // This library does load, as the test above shows, so the answer is false because the entry is
    // absent.
    EXPECT_FALSE(DllHasEntry("FixtureNoThird.dll", "SizeOfResponce"));
    EXPECT_FALSE(DllHasEntry("FixturePlanted.dll", "FixtureMarker"));
    EXPECT_FALSE(DllHasEntry("Dnevix.dll", "FixtureMarker"));
}

} // namespace
