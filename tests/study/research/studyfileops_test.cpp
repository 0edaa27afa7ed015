#include "study/research/studyfileops.h"

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/codepage.h"
#include "study/research/studynames.h"
#include "support/scratchfolder.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> textBytes(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

class StudyRecoveryTest : public ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        fs::create_directories(m_dir / "data");
        fs::create_directories(m_dir / "other");
        for (const char* name : { "data/a.rsh", "data/a.ecg", "data/a.hrv", "data/b.rsh", "data/victim.txt",
                 "other/a.rsh", "other/victim.txt" })
            writeFile(name, textBytes(name));
        rsh = path("data/a.rsh");
    }

    void writeList(const std::string& text) const
    {
        const std::vector<std::uint8_t> bytes = textBytes(text);
        writeFile("data/." + std::string("a.rsh") + ".commit", bytes);
        ASSERT_EQ(TStudyFileSet::CommitListName(rsh), path("data/.a.rsh.commit"));
    }

    bool has(const std::string& name) const { return fs::exists(m_dir / name); }

    std::string rsh;
};

// A list of changes is acted on only when it names files of its own study in its own folder: a
// list brought in from elsewhere (an archive, a copied folder) can neither remove nor overwrite
// another file, nor another patient's study beside it, and one bad name voids the whole list.
TEST_F(StudyRecoveryTest, AListNamingAnythingButTheStudysOwnFilesIsVoid)
{
    const std::string abs = path("other/victim.txt");
    const std::vector<std::string> lists {
        "D victim.txt\n",
        "D b.rsh\n",
        "D " + abs + "\n",
        "D ../other/a.rsh\n",
        "D ./a.hrv\n",
        "D a.hrv\nD victim.txt\n", // the study's own file goes neither
        "D a.hrv\nX a.ecg\n",
        "D a\n",
        "D .\n",
        "D a.ecg.x\n",
        "P victim.txt\n",
    };
    for (const std::string& list : lists) {
        SCOPED_TRACE(list);
        writeFile("data/.victim.txt.new", textBytes("replacement"));
        writeList(list);
        RecoverStudyFiles(rsh, SystemStudyFileOps());
        for (const char* name : { "data/a.rsh", "data/a.ecg", "data/a.hrv", "data/b.rsh", "data/victim.txt",
                 "other/a.rsh", "other/victim.txt" }) {
            EXPECT_TRUE(has(name)) << name;
            EXPECT_EQ(readFile(path(name)), textBytes(name)) << name;
        }
        fs::remove(path("data/.a.rsh.commit"));
    }
}

// The study's own names, their extensions in any letter case, still finish a commit.
TEST_F(StudyRecoveryTest, AListOfTheStudysOwnFilesFinishesTheCommit)
{
    writeFile("data/.a.ecg.new", textBytes("new signal"));
    writeFile("data/a.reo", textBytes("rheogram"));
    writeFile("data/a.OXI", textBytes("oximetry"));
    writeList("P a.ecg\nD a.reo\nD a.OXI\n");
    RecoverStudyFiles(rsh, SystemStudyFileOps());
    EXPECT_EQ(readFile(path("data/a.ecg")), textBytes("new signal"));
    EXPECT_FALSE(has("data/a.reo"));
    EXPECT_FALSE(has("data/a.OXI"));
    EXPECT_FALSE(has("data/.a.ecg.new"));
    EXPECT_FALSE(has("data/.a.rsh.commit"));
    EXPECT_TRUE(has("data/a.hrv"));
    EXPECT_TRUE(has("data/victim.txt"));
    EXPECT_TRUE(has("data/b.rsh"));
}

// Another study beside this one whose name differs only in letter case or encoding is out of
// the list's reach, and so is a file of this study's name that such a study reads as its own;
// files that are not of the study's kinds (a further extension, one no study has) are too.
TEST_F(StudyRecoveryTest, AListNeverReachesAStudyWhoseNameDiffersInCaseOrEncoding)
{
    const std::string utf8 = "Петров";
    const std::string cp1251 = core::Utf8ToCp1251(utf8);
    struct Case
    {
        std::string Study; // the study file whose list is acted on
        std::string List;
        std::vector<std::string> Others; // files the list must leave as they are
    };
    const std::vector<Case> cases {
        { "s.rsh", "D S.rsh\nD S.ecg\n", { "S.rsh", "S.ecg" } },
        { "s.rsh", "P S.rsh\n", { "S.rsh" } },
        { "s.rsh", "D s.ecg\n", { "S.rsh", "s.ecg" } }, // "S.rsh" has no "S.ecg" and reads this one
        { "s.rsh", "D s.ecg.flt\n", { "s.ecg.flt" } },
        { "s.rsh", "D s.hrv\n", { "s.hrv" } },
        { utf8 + ".rsh", "D " + cp1251 + ".ecg\n", { cp1251 + ".ecg" } },
        { utf8 + ".rsh", "D " + core::ToUpperUtf8(utf8) + ".rsh\n", { core::ToUpperUtf8(utf8) + ".rsh" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.List);
        fs::remove_all(m_dir / "cased");
        fs::create_directories(m_dir / "cased");
        writeFile("cased/" + c.Study, textBytes("own study"));
        for (const std::string& other : c.Others) {
            writeFile("cased/" + other, textBytes(other));
            writeFile("cased/." + other + ".new", textBytes("the list's choice"));
        }
        const std::string study = path("cased/" + c.Study);
        writeFile("cased/" + fs::path(TStudyFileSet::CommitListName(study)).filename().string(), textBytes(c.List));
        RecoverStudyFiles(study, SystemStudyFileOps());
        for (const std::string& other : c.Others)
            EXPECT_EQ(readFile(path("cased/" + other)), textBytes(other)) << other;
        EXPECT_EQ(readFile(study), textBytes("own study"));
    }
}

TEST(StudyOwnFileNames, OnlyTheBaseNameWithOneExtensionOrTheFilteredCopy)
{
    struct Case
    {
        const char* Name;
        bool Own;
    };
    const Case cases[] = {
        { "Петров.rsh", true },
        { "Петров.ECG", true },
        { "Петров.~rsh", true },
        { "ПЕТРОВ.ecg", false },
        { "\xCF\xE5\xF2\xF0\xEE\xE2.ecg", false }, // the name in CP1251 bytes
        { "Петров.ecg.flt", true },
        { "Петров.", true },
        { "Петров", false },
        { "Петров И.rsh", false },
        { "Петров.И.rsh", false },
        { "Петров.ecg.bak", false },
        { "../Петров.rsh", false },
        { "x/Петров.rsh", false },
        { "", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsStudyOwnFileName("Петров", c.Name), c.Own) << c.Name;
    EXPECT_FALSE(IsStudyOwnFileName("", ".rsh"));
}

// An in-place write never goes through a symbolic link: the file it leads to stays as it was.
TEST_F(StudyRecoveryTest, WriteHeadWritesTheStudysOwnFileNeverThroughALink)
{
    const std::vector<std::uint8_t> head = textBytes("HEAD");
    fs::create_symlink(path("other/victim.txt"), path("data/a.reo"));
    EXPECT_FALSE(SystemStudyFileOps().WriteHead(path("data/a.reo"), head));
    EXPECT_EQ(readFile(path("other/victim.txt")), textBytes("other/victim.txt"));
    EXPECT_TRUE(SystemStudyFileOps().IsLink(path("data/a.reo")));

    EXPECT_TRUE(SystemStudyFileOps().WriteHead(path("data/a.ecg"), head));
    EXPECT_EQ(readFile(path("data/a.ecg")), textBytes("HEAD/a.ecg"));
    EXPECT_FALSE(SystemStudyFileOps().IsLink(path("data/a.ecg")));
}

// A head read in a folder reached through its descriptor comes from that folder, wherever it was
// moved; a FIFO at a study's name reads as nothing, without waiting for a writer.
TEST_F(StudyRecoveryTest, AHeadIsReadInTheReachedFolderAndNeverWaitsOnAFifo)
{
    ASSERT_EQ(::mkfifo(path("data/a.reo").c_str(), 0600), 0);
    const int folder = ::open(path("data").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    TStudyFileOps files;
    files.ReachThrough(path("data/"), folder);
    fs::rename(path("data"), path("moved"));
    fs::create_directories(path("data"));
    writeFile("data/a.ecg", textBytes("another folder's"));

    std::vector<std::uint8_t> head(6);
    EXPECT_EQ(files.ReadHead(path("data/a.ecg"), head), head.size());
    EXPECT_EQ(head, textBytes("data/a"));
    EXPECT_EQ(files.ReadHead(path("data/a.reo"), head), 0u);
    files.LetGo(folder);
    ::close(folder);
}

// A list of changes reached through a link is no list the save wrote: it is not acted on.
TEST_F(StudyRecoveryTest, AListThatIsALinkIsVoid)
{
    writeFile("data/.a.ecg.new", textBytes("new signal"));
    writeFile("other/list", textBytes("P a.ecg\n"));
    fs::create_symlink(path("other/list"), path("data/.a.rsh.commit"));
    RecoverStudyFiles(rsh, SystemStudyFileOps());
    EXPECT_EQ(readFile(path("data/a.ecg")), textBytes("data/a.ecg"));
    EXPECT_TRUE(has("data/.a.rsh.commit"));
}

} // namespace
