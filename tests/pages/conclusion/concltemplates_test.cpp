/*
 * Tests the template store on real files in a scratch folder: listing, loading, saving and
 * deleting templates in a CP1251 text file, where a marker line is followed by a name line and
 * then the body. The store reads the file in the data folder, or the one beside the program while
 * the former does not exist, and writes to the data folder. Saving over a template and deleting
 * one first ask through a callback, which the fixture answers while recording the names asked
 * about.
 */
#include "pages/conclusion/concltemplates.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/codepage.h"
#include "support/scratchfolder.h"
#include "support/unprivileged.h"

namespace {

const std::string kTemplatesMarker(kTemplateMarker);

std::vector<uint8_t> bytesOf(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::string textOf(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A program at <scratch>/bin/holter with its data folder below <scratch>/common/.
class TemplateStoreTest : public ScratchFolderTest
{
protected:
    // An override replaces the base version, so that one is called explicitly, and before the
    // scratch paths are used. The data folder is left out, so a test starts without any template
    // file.
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        std::filesystem::create_directories(path("bin"));
        m_where.commonAppDataFolder = path("common") + "/";
        m_where.programFile = path("bin/holter");
    }

    std::string dataFile() const { return path("common/qorvantis/HolterQor/holter.tpl"); }
    std::string besideFile() const { return path("bin/holter.tpl"); }

    // The UTF-8 text written as the CP1251 template file of the data folder.
    void writeDataFile(const std::string& utf8)
    {
        std::filesystem::create_directories(path("common/qorvantis/HolterQor"));
        writeFile("common/qorvantis/HolterQor/holter.tpl", bytesOf(core::Utf8ToCp1251(utf8)));
    }
    // Decodes the whole file, so that comparisons cover the preamble, the markers and every line
    // break.
    std::string dataFileText() const { return core::Cp1251ToUtf8(textOf(readFile(dataFile()))); }

    // Gives a new store at each call, so that a check after a save or a deletion sees the result
    // through the file and not through an object that made the change.
    TTemplateStore store() const { return TTemplateStore(m_where); }

    // Returns a callback with a fixed answer that notes each name it is asked about. It holds a
    // reference to the list, which must therefore outlive it.
    static TTemplateStore::TConfirm answer(bool yes, std::vector<std::string>& asked)
    {
        return [yes, &asked](const std::string& name) {
            asked.push_back(name);
            return yes;
        };
    }

    DataFileLocations m_where;
};

// Two templates as this page writes them, after a preamble line.
const std::string kTwoTemplates = "Шаблоны отделения\r\n" + kTemplatesMarker + "\r\nНорма\r\nРитм синусовый.\r\nЧСС 72.\r\n"
    + kTemplatesMarker + "\r\nАритмия\r\nЕдиничные экстрасистолы.\r\n";

} // namespace

TEST_F(TemplateStoreTest, ListsEveryNameOnceAndLoadsTheBodyWithOneLineBreakAfterEachLine)
{
    writeDataFile(kTwoTemplates);
    // The file has "Норма" first, but the list comes back in sorted order.
    EXPECT_EQ(store().List(), (std::vector<std::string> { "Аритмия", "Норма" }));
    EXPECT_EQ(store().Load("Норма"), "Ритм синусовый.\r\nЧСС 72.\r\n");
    // Names are found regardless of case. An unknown name gives nullopt, which differs from an
    // empty body.
    EXPECT_EQ(store().Load("аритмия"), "Единичные экстрасистолы.\r\n");
    EXPECT_EQ(store().Load("Нет такого"), std::nullopt);
}

TEST_F(TemplateStoreTest, ReadsAnyLineBreakAndWritesCp1251WithCrLfAndNoByteOrderMark)
{
    // Mixes LF, CR and CR LF, one of them at the very end, to show that each counts as a single
    // line break.
    writeDataFile("Шапка\n" + kTemplatesMarker + "\rНорма\nРитм\r\nсинусовый\r");
    EXPECT_EQ(store().Load("Норма"), "Ритм\r\nсинусовый\r\n");
    std::vector<std::string> asked;
    ASSERT_EQ(store().Save("Пауза", "Паузы до 2 с", answer(true, asked)), TTemplateStore::TResult::Done);
    const std::string expected
        = "Шапка\r\n" + kTemplatesMarker + "\r\nНорма\r\nРитм\r\nсинусовый\r\n" + kTemplatesMarker + "\r\nПауза\r\nПаузы до 2 с\r\n";
    // Compares raw bytes, since decoding first could hide a wrong encoding or a byte order mark.
    // The old lines now end in CR LF too: a save rewrites the whole file and does not just append.
    EXPECT_EQ(textOf(readFile(dataFile())), core::Utf8ToCp1251(expected));
    EXPECT_TRUE(asked.empty());
}

// A save ends the body with a line break of its own, whether or not the text already has one, so
// loading and saving the same text again makes it grow.
TEST_F(TemplateStoreTest, SavedTextComesBackWithOneMoreLineBreak)
{
    std::vector<std::string> asked;
    ASSERT_EQ(store().Save("А", "первая\r\nвторая", answer(true, asked)), TTemplateStore::TResult::Done);
    ASSERT_EQ(store().Save("Б", "с переводом\r\n", answer(true, asked)), TTemplateStore::TResult::Done);
    EXPECT_EQ(store().Load("А"), "первая\r\nвторая\r\n");
    EXPECT_EQ(store().Load("Б"), "с переводом\r\n\r\n") << "a text ending in a line break gains an empty line";
}

TEST_F(TemplateStoreTest, SavingUnderANameInAnotherCaseAsksAndReplacesWithTheNewCaseTrimmed)
{
    writeDataFile(kTwoTemplates);
    std::vector<std::string> asked;
    EXPECT_EQ(store().Save("  НОРМА ", "Новый текст", answer(false, asked)), TTemplateStore::TResult::Unchanged);
    EXPECT_EQ(dataFileText(), kTwoTemplates) << "a refused overwrite changes nothing";
    EXPECT_EQ(store().Save("  НОРМА ", "Новый текст", answer(true, asked)), TTemplateStore::TResult::Done);
    // The question names the template as the file spells it, not as the caller typed it, and both
    // attempts ask.
    EXPECT_EQ(asked, (std::vector<std::string> { "Норма", "Норма" }));
    EXPECT_EQ(store().List(), (std::vector<std::string> { "Аритмия", "НОРМА" }));
    EXPECT_EQ(store().Load("норма"), "Новый текст\r\n");
    EXPECT_EQ(store().Load("Аритмия"), "Единичные экстрасистолы.\r\n");
    // Nothing is left of this name after trimming, so nothing is saved, even with a callback that
    // agrees.
    EXPECT_EQ(store().Save("   ", "текст", answer(true, asked)), TTemplateStore::TResult::Unchanged);
}

TEST_F(TemplateStoreTest, DeletingTheFirstTemplateKeepsTheNextOneWithItsMarker)
{
    // There is no preamble here, so the deleted template starts at the first byte and the next
    // marker has to become the new start of the file.
    writeDataFile(kTemplatesMarker + "\r\nПервый\r\nтекст 1\r\n" + kTemplatesMarker + "\r\nВторой\r\nтекст 2\r\n");
    std::vector<std::string> asked;
    EXPECT_EQ(store().Delete("первый", answer(false, asked)), TTemplateStore::TResult::Unchanged);
    EXPECT_EQ(store().Delete("первый", answer(true, asked)), TTemplateStore::TResult::Done);
    EXPECT_EQ(dataFileText(), kTemplatesMarker + "\r\nВторой\r\nтекст 2\r\n");
    EXPECT_EQ(store().Delete("Нет такого", answer(true, asked)), TTemplateStore::TResult::Unchanged);
    EXPECT_EQ(asked.size(), 2u) << "no question without such a template";
}

TEST_F(TemplateStoreTest, APreambleSurvivesEveryRewrite)
{
    writeDataFile(kTwoTemplates);
    std::vector<std::string> asked;
    // The three rewrites take different routes: removing a template, replacing one where it
    // stands, and adding one at the end.
    ASSERT_EQ(store().Delete("Норма", answer(true, asked)), TTemplateStore::TResult::Done);
    ASSERT_EQ(store().Save("Аритмия", "Другой", answer(true, asked)), TTemplateStore::TResult::Done);
    ASSERT_EQ(store().Save("Новый", "Текст", answer(true, asked)), TTemplateStore::TResult::Done);
    EXPECT_EQ(dataFileText(),
        "Шаблоны отделения\r\n" + kTemplatesMarker + "\r\nАритмия\r\nДругой\r\n" + kTemplatesMarker + "\r\nНовый\r\nТекст\r\n");
}

// The first template's body has a line that reads like the second template's name. Only a line
// after a marker is a name: loading, overwriting and deleting the second template never touch the
// first one's body.
TEST_F(TemplateStoreTest, ABodyLineEqualToATemplateNameIsNotTakenForIt)
{
    // The line "пауза" inside this body equals the second template's name once case is ignored.
    const std::string first = kTemplatesMarker + "\r\nОбщий\r\nЗаключение:\r\nпауза\r\nбез особенностей\r\n";
    writeDataFile(first + kTemplatesMarker + "\r\nПауза\r\nПаузы до 2,5 с\r\n");
    EXPECT_EQ(store().Load("Пауза"), "Паузы до 2,5 с\r\n");
    std::vector<std::string> asked;
    ASSERT_EQ(store().Save("пауза", "Паузы нет", answer(true, asked)), TTemplateStore::TResult::Done);
    EXPECT_EQ(dataFileText(), first + kTemplatesMarker + "\r\nпауза\r\nПаузы нет\r\n");
    ASSERT_EQ(store().Delete("ПАУЗА", answer(true, asked)), TTemplateStore::TResult::Done);
    EXPECT_EQ(dataFileText(), first);
    EXPECT_EQ(store().Load("Общий"), "Заключение:\r\nпауза\r\nбез особенностей\r\n");
    // The second question shows the lower-case spelling, because the save before it had replaced
    // the name as well as the body.
    EXPECT_EQ(asked, (std::vector<std::string> { "Пауза", "пауза" }));
}

// Run by a user without the superuser's rights, whoever runs the test, so that the permission
// binds.
TEST_F(TemplateStoreTest, AFileWithoutReadPermissionIsNeverReplaced)
{
    writeDataFile(kTwoTemplates);
    std::filesystem::permissions(dataFile(), std::filesystem::perms::none);
    // The checks are folded into one number, 1 when all of them hold, and judged outside. An
    // unreadable file lists as empty, but saving or deleting must report ReadFailed: treating it
    // as empty would overwrite the templates in it.
    const int result = testsupport::RunWithoutPrivileges([this] {
        std::vector<std::string> asked;
        const bool nothingListed = store().List().empty() && !store().Load("Норма");
        const bool saveRefused
            = store().Save("Пауза", "текст", answer(true, asked)) == TTemplateStore::TResult::ReadFailed;
        const bool deleteRefused = store().Delete("Норма", answer(true, asked)) == TTemplateStore::TResult::ReadFailed;
        return nothingListed && saveRefused && deleteRefused && asked.empty() ? 1 : 0;
    });
    // Reading has to be allowed again before the comparison below can open the file.
    std::filesystem::permissions(dataFile(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(dataFileText(), kTwoTemplates);
}

// Until the data folder has a file, ReadPath() points beside the program. The first save takes
// those templates along, adds the new one and writes to the data folder, and from then on
// ReadPath() gives that file.
TEST_F(TemplateStoreTest, TheFirstSaveWritesTheDataFolderCarryingTheTemplatesBesideTheProgramOver)
{
    writeFile("bin/holter.tpl", bytesOf(core::Utf8ToCp1251(kTwoTemplates)));
    EXPECT_EQ(store().ReadPath(), besideFile());
    EXPECT_EQ(store().List(), (std::vector<std::string> { "Аритмия", "Норма" }));
    std::vector<std::string> asked;
    ASSERT_EQ(store().Save("Пауза", "Паузы нет", answer(true, asked)), TTemplateStore::TResult::Done);
    EXPECT_EQ(dataFileText(), kTwoTemplates + kTemplatesMarker + "\r\nПауза\r\nПаузы нет\r\n");
    EXPECT_EQ(textOf(readFile(besideFile())), core::Utf8ToCp1251(kTwoTemplates)) << "the installed file stays";
    EXPECT_EQ(store().ReadPath(), dataFile());
}

// With nothing to carry over, the save creates the folder and the file, and the marker is the very
// first line, with no empty preamble before it.
TEST_F(TemplateStoreTest, WithoutAFileTheListIsEmptyAndTheFirstSaveHoldsOnlyTheNewTemplate)
{
    EXPECT_TRUE(store().List().empty());
    std::vector<std::string> asked;
    ASSERT_EQ(store().Save(" Норма ", "Ритм синусовый", answer(true, asked)), TTemplateStore::TResult::Done);
    EXPECT_EQ(dataFileText(), kTemplatesMarker + "\r\nНорма\r\nРитм синусовый\r\n");
}

TEST_F(TemplateStoreTest, AFileThatCannotBeWrittenIsReportedAndTheOldOneStands)
{
    // The data folder cannot be made: a plain file stands where it should go.
    writeFile("blocker", bytesOf("x"));
    // The path now leads through a plain file, so no folder can be created below it. The templates
    // are still readable beside the program, so both calls get as far as writing and fail there.
    m_where.commonAppDataFolder = path("blocker") + "/";
    writeFile("bin/holter.tpl", bytesOf(core::Utf8ToCp1251(kTwoTemplates)));
    std::vector<std::string> asked;
    EXPECT_EQ(store().Save("Пауза", "текст", answer(true, asked)), TTemplateStore::TResult::WriteFailed);
    EXPECT_EQ(store().Delete("Норма", answer(true, asked)), TTemplateStore::TResult::WriteFailed);
    EXPECT_EQ(textOf(readFile(besideFile())), core::Utf8ToCp1251(kTwoTemplates));
}
