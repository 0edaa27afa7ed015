#include "study/research/studyfileops.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

// The study's own names, in any letter case and with the filtered copy, still finish a commit.
TEST_F(StudyRecoveryTest, AListOfTheStudysOwnFilesFinishesTheCommit)
{
    writeFile("data/.a.ecg.new", textBytes("new signal"));
    writeFile("data/a.ecg.flt", textBytes("filtered"));
    writeFile("data/A.OXI", textBytes("oximetry"));
    writeList("P a.ecg\nD a.hrv\nD A.OXI\nD a.ecg.flt\n");
    RecoverStudyFiles(rsh, SystemStudyFileOps());
    EXPECT_EQ(readFile(path("data/a.ecg")), textBytes("new signal"));
    EXPECT_FALSE(has("data/a.hrv"));
    EXPECT_FALSE(has("data/A.OXI"));
    EXPECT_FALSE(has("data/a.ecg.flt"));
    EXPECT_FALSE(has("data/.a.ecg.new"));
    EXPECT_FALSE(has("data/.a.rsh.commit"));
    EXPECT_TRUE(has("data/victim.txt"));
    EXPECT_TRUE(has("data/b.rsh"));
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
        { "ПЕТРОВ.ECG", true },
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

} // namespace
