/*
 * Exercises RegistryHive, a tree of keys and typed values kept in a text file in the registry
 * editor's format. Most tests write a file or let a hive write it, then open a second hive on the
 * same path, so that what reached the disk is judged and not the first hive's memory. Outside a
 * Batch a change is saved at once; inside one, the save waits for the outermost Batch to end.
 * Inode numbers reveal whether a file was replaced, and child processes show what holds under
 * kills, concurrent writers and program exit.
 */
#include "core/registry.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/scratchfolder.h"

namespace fs = std::filesystem;
using core::RegistryHive;
using core::RegValue;

namespace {

// Binary mode and the raw buffer keep the bytes as they are. A file that cannot be opened gives an
// empty string.
std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The view carries its own length, so text with zero bytes inside is written whole, and truncation
// leaves nothing of a longer earlier file.
void writeText(const fs::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A save puts a new file in place of the old one, so a changed inode shows a rewrite and an equal
// one shows that none took place. A path that cannot be examined gives 0.
ino_t inodeOf(const fs::path& path)
{
    struct stat st = {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Every key, value name, type and byte of a hive, in a canonical text.
void dumpKey(const RegistryHive& hive, const std::string& path, std::string& out)
{
    out += "[" + path + "]\n";
    for (const std::string& name : hive.valueNames(path)) {
        // The name has just come from the same hive, so the optional is used without a check. That
        // holds only while nobody else changes the hive during the dump.
        const auto v = hive.readValue(path, name);
        out += "  '" + name + "' type " + std::to_string(v->type) + ":";
        for (const uint8_t b : v->data) {
            out += " " + std::to_string(b);
        }
        out += "\n";
    }
    for (const std::string& sub : hive.subkeyNames(path)) {
        // The root has the empty path, so its subkeys get no leading backslash: "" leads to "Key"
        // and that to "Key\Sub".
        dumpKey(hive, path.empty() ? sub : path + "\\" + sub, out);
    }
}

// Starts at the root, whose path is empty, so a hive without content gives exactly "[]\n". Names
// appear in the order the hive lists them, which makes that order part of the comparison.
std::string dump(const RegistryHive& hive)
{
    std::string out;
    dumpKey(hive, "", out);
    return out;
}

// A plain literal converts to a view that stops at its first zero byte; callers with zeros in
// their data pass a view with an explicit length.
std::vector<uint8_t> bytesOf(std::string_view s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

class RegistryTest : public ScratchFolderTest
{
protected:
    void SetUp() override
    {
        // m_file is built from m_dir, so the base class sets up first.
        ScratchFolderTest::SetUp();
        m_file = m_dir / "registry.reg";
    }

    std::vector<std::string> filesInFolder() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir)) {
            names.push_back(entry.path().filename().string());
        }
        // A directory iterator promises no order, so the names are sorted before tests compare
        // them with fixed lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_file;
};

const std::string kKey = "Software\\Qorvantis\\HolterQor\\2.0\\Preference";

// Values of every kind the file must carry unchanged.
const std::vector<std::pair<std::string, RegValue>>& sampleValues()
{
    // Built once on first use and then shared, so the returned reference stays valid and the
    // writing and the checking loops see the same values.
    static const std::vector<std::pair<std::string, RegValue>> values = [] {
        // 300 bytes are enough to need several lines of hex. As 7 is odd, i * 7 runs through all
        // 256 byte values before it repeats.
        std::vector<uint8_t> blob(300);
        for (std::size_t i = 0; i < blob.size(); ++i) {
            blob[i] = static_cast<uint8_t>(i * 7);
        }
        // Several entries sit on a boundary of the format. The empty name is the key's default
        // value, while "@" is an ordinary name that looks like the mark for it. "ShortDword" has a
        // type that does not fit its three bytes, and "=[]" is a name made of the format's own
        // punctuation.
        return std::vector<std::pair<std::string, RegValue>> {
            { "Count", RegValue::Dword(10) },
            { "Negative", RegValue::Dword(0xFFFFFFFBu) },
            { "Plain", RegValue::String("Holter 2.0") },
            { "Cyrillic", RegValue::String("Заключение: синусовый ритм") },
            { "Path", RegValue::String("C:\\Program Files\\\"quoted\"\\") },
            { "Empty", RegValue::String("") },
            { "Lines", RegValue::String("first line\r\nsecond line\n") },
            { "Tab", RegValue::String("a\tb") },
            { "Zero inside", RegValue::String(std::string_view("ab\0cd\0", 6)) },
            { "Not UTF-8", RegValue::String("\xC0\xFF \xD0 cp1251 \xEF\xF0\xE8\xE2\xE5\xF2") },
            { "Emoji", RegValue::String("\xF0\x9F\x98\x80 ok") },
            { "Expand", RegValue::String("%HOME%\\путь", core::REG_EXPAND_SZ) },
            { "Blob", RegValue::Binary(blob) },
            { "EmptyBlob", RegValue::Binary({}) },
            { "None", RegValue::Binary(bytesOf("\x01\x02"), core::REG_NONE) },
            { "Multi", RegValue::Binary(bytesOf(std::string_view("a\0\0\0\0\0", 6)), 7) },
            { "Qword", RegValue::Binary(bytesOf("12345678"), 11) },
            { "ShortDword", RegValue::Binary(bytesOf("\x01\x02\x03"), core::REG_DWORD) },
            { "", RegValue::String("default value") },
            { "@", RegValue::Dword(1) },
            { "Имя \"в кавычках\" \\ с обратной чертой", RegValue::Dword(2) },
            { "=[]", RegValue::Dword(3) },
        };
    }();
    return values;
}

} // namespace

TEST_F(RegistryTest, EveryKindOfValueSurvivesTheFile)
{
    {
        RegistryHive hive(m_file.string());
        // Declared after the hive and therefore destroyed before it. Its end writes all the
        // changes in one save, which must have happened before the text is read below.
        core::RegistryHive::Batch batch(hive);
        ASSERT_TRUE(hive.createKey(kKey));
        ASSERT_TRUE(hive.createKey("Software\\Qorvantis\\Пустой ключ"));
        ASSERT_TRUE(hive.createKey("Software\\Key ] with [ brackets"));
        for (const auto& [name, value] : sampleValues()) {
            ASSERT_TRUE(hive.writeValue(kKey, name, value)) << name;
        }
        ASSERT_TRUE(hive.writeValue("", "At the root", RegValue::Dword(4)));
    }
    const std::string text = readText(m_file);
    // The forms the registry editor writes.
    EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\n\n", 0), 0u);
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Qorvantis\\HolterQor\\2.0\\Preference]\n"), std::string::npos);
    EXPECT_NE(text.find("\n\"Count\"=dword:0000000a\n"), std::string::npos);
    // 0xFFFFFFFB is -5 in 32 bits; it is written as the unsigned pattern.
    EXPECT_NE(text.find("\n\"Negative\"=dword:fffffffb\n"), std::string::npos);
    EXPECT_NE(text.find("\n\"Cyrillic\"=\"Заключение: синусовый ритм\"\n"), std::string::npos);
    // In the file a backslash stands before each quote and each backslash of the value, so the
    // final backslash of the value cannot be taken for an escape of the closing quote.
    EXPECT_NE(text.find("\n\"Path\"=\"C:\\\\Program Files\\\\\\\"quoted\\\"\\\\\"\n"), std::string::npos);
    EXPECT_NE(text.find("\n\"Empty\"=\"\"\n"), std::string::npos);
    // The tab keeps this string out of the quoted form. It is written as UTF-16LE units with a
    // terminator instead: 61,00 is "a", 09,00 the tab, 62,00 "b" and 00,00 the end.
    EXPECT_NE(text.find("\n\"Tab\"=hex(1):61,00,09,00,62,00,00,00\n"), std::string::npos);
    EXPECT_NE(text.find("\n@=\"default value\"\n"), std::string::npos);
    // The quotes tell a value named "@" from the default value, whose mark has none.
    EXPECT_NE(text.find("\n\"@\"=dword:00000001\n"), std::string::npos);
    // Three bytes cannot be given as a dword number, so the type goes into the parentheses and the
    // bytes are listed. In the same way type 11 appears as b below, since the type is written in
    // hexadecimal.
    EXPECT_NE(text.find("\n\"ShortDword\"=hex(4):01,02,03\n"), std::string::npos);
    EXPECT_NE(text.find("\n\"Qword\"=hex(b):31,32,33,34,35,36,37,38\n"), std::string::npos);
    EXPECT_NE(text.find("\n\"EmptyBlob\"=hex:\n"), std::string::npos);
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Qorvantis\\Пустой ключ]\n"), std::string::npos);
    // Values of the root follow the bare hive name, with no path after it.
    EXPECT_NE(text.find("[HKEY_CURRENT_USER]\n\"At the root\"=dword:00000004\n"), std::string::npos);
    // Long hex values are wrapped after a comma, continuation lines indented by two spaces.
    EXPECT_NE(text.find(",\\\n  "), std::string::npos);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // The width limit is checked for hex lines and their continuations only; a quoted string
        // stays on one line however long it is.
        if (line.find("=hex") != std::string::npos || line.starts_with("  ")) {
            EXPECT_LE(line.size(), 80u) << line;
        }
    }

    RegistryHive reloaded(m_file.string());
    EXPECT_EQ(reloaded.loadReport().badLines, 0) << reloaded.loadReport().reason;
    EXPECT_FALSE(reloaded.loadReport().unreadable);
    for (const auto& [name, value] : sampleValues()) {
        EXPECT_EQ(reloaded.readValue(kKey, name), value) << name;
    }
    EXPECT_TRUE(reloaded.keyExists("Software\\Qorvantis\\Пустой ключ"));
    EXPECT_TRUE(reloaded.keyExists("Software\\Key ] with [ brackets"));
    EXPECT_EQ(reloaded.readValue("", "At the root"), RegValue::Dword(4));

    // Writing the reloaded hive gives the same text.
    ASSERT_TRUE(reloaded.createKey("Temp"));
    ASSERT_TRUE(reloaded.deleteKey("Temp"));
    EXPECT_EQ(readText(m_file), text);
}

TEST_F(RegistryTest, ReadsTheRegistryEditorsOwnText)
{
    // CRLF, a byte-order mark, comments, blank lines, upper-case hex, hex(2) as UTF-16LE with its
    // terminator split over continuation lines, a key repeated later, a later duplicate value.
    writeText(m_file,
        "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
        "\r\n"
        "; exported\r\n"
        "[hkey_current_user\\Software\\Test]\r\n"
        "\"Number\"=dword:0000FFFF\r\n"
        "\"Short\"=dword:00000007\r\n"
        "\"Expand\"=hex(2):25,00,48,00,4f,00,4D,00,\\\r\n"
        "  45,00,25,00,2f,00,1f,04,\\\r\n"
        "    00,00\r\n"
        "  \"Spaced\" = \"x\"  \r\n"
        "\"Bytes\"=hex:01, 02,ff\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\Test\\Sub]\r\n"
        "@=\"default\"\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\test]\r\n"
        "\"number\"=dword:00000001\r\n");
    RegistryHive hive(m_file.string());
    EXPECT_EQ(hive.loadReport().badLines, 0) << hive.loadReport().reason << " at " << hive.loadReport().firstBadLine;
    // The key comes twice in different letter case and so does the value name. Both pairs are
    // merged, and the later 1 replaces 0xFFFF.
    EXPECT_EQ(hive.readValue("Software\\Test", "Number"), RegValue::Dword(1));
    EXPECT_EQ(hive.readValue("Software\\Test", "Short"), RegValue::Dword(7));
    // Read as 16-bit units with the low byte first, 25,00 is "%", 2f,00 is "/" and 1f,04 is
    // U+041F, "П". The closing 00,00 is the terminator and not part of the value.
    EXPECT_EQ(hive.readValue("Software\\Test", "Expand"), RegValue::String("%HOME%/П", core::REG_EXPAND_SZ));
    EXPECT_EQ(hive.readValue("Software\\Test", "Spaced"), RegValue::String("x"));
    EXPECT_EQ(hive.readValue("Software\\Test", "Bytes"), RegValue::Binary(bytesOf("\x01\x02\xff")));
    EXPECT_EQ(hive.readValue("Software\\Test\\Sub", ""), RegValue::String("default"));
    EXPECT_EQ(hive.valueNames("Software\\Test").front(), "Number"); // first spelling kept
    EXPECT_EQ(hive.subkeyNames("").front(), "Software");
}

TEST_F(RegistryTest, NamesAreCaseInsensitiveAndKeepTheirSpelling)
{
    RegistryHive hive(m_file.string());
    // The whole path is created in one call, with the keys in between.
    ASSERT_TRUE(hive.createKey("Software\\Ключ\\Sub"));
    EXPECT_TRUE(hive.keyExists("SOFTWARE\\ключ\\sUB"));
    EXPECT_TRUE(hive.keyExists("\\Software\\Ключ\\")); // one leading and trailing backslash ignored
    EXPECT_EQ(hive.subkeyNames("software"), std::vector<std::string> { "Ключ" });

    ASSERT_TRUE(hive.writeValue("software\\КЛЮЧ", "Имя", RegValue::Dword(1)));
    // A write under another spelling replaces the value and its type, but the name first given is
    // kept.
    ASSERT_TRUE(hive.writeValue("Software\\Ключ", "ИМЯ", RegValue::String("replaced, another type")));
    EXPECT_EQ(hive.valueNames("Software\\Ключ"), std::vector<std::string> { "Имя" });
    EXPECT_EQ(hive.readValue("Software\\Ключ", "имя"), RegValue::String("replaced, another type"));
    EXPECT_TRUE(hive.valueExists("Software\\Ключ", "иМЯ"));
    EXPECT_TRUE(hive.deleteValue("Software\\Ключ", "имя"));
    // Deleting reports whether something was there, so the second call answers false.
    EXPECT_FALSE(hive.deleteValue("Software\\Ключ", "имя"));
    EXPECT_FALSE(hive.valueExists("Software\\Ключ", "Имя"));

    // Paths and names the file could not carry are refused.
    for (const char* bad : { "a\\\\b", "a\\\nb", "\\\\\\", "a\x01", "\xFF" }) {
        EXPECT_FALSE(hive.createKey(bad)) << bad;
        EXPECT_FALSE(hive.keyExists(bad)) << bad;
    }
    EXPECT_FALSE(hive.writeValue("Software", "line\nbreak", RegValue::Dword(1)));
    EXPECT_FALSE(hive.writeValue("Missing", "x", RegValue::Dword(1))); // writes never create keys
    EXPECT_FALSE(hive.keyExists("Missing"));
    // The root can be neither deleted nor missing.
    EXPECT_FALSE(hive.deleteKey(""));
    EXPECT_TRUE(hive.keyExists(""));
}

TEST_F(RegistryTest, DeletingAKeyTakesItsSubkeys)
{
    RegistryHive hive(m_file.string());
    ASSERT_TRUE(hive.createKey("A\\B\\C"));
    ASSERT_TRUE(hive.writeValue("A\\B\\C", "v", RegValue::Dword(1)));
    ASSERT_TRUE(hive.createKey("A\\D"));
    // The deletion also matches without regard to case and takes C along with B, but leaves the
    // sibling D.
    EXPECT_TRUE(hive.deleteKey("a\\b"));
    EXPECT_FALSE(hive.keyExists("A\\B\\C"));
    EXPECT_FALSE(hive.keyExists("A\\B"));
    EXPECT_TRUE(hive.keyExists("A\\D"));
    EXPECT_FALSE(hive.deleteKey("A\\B"));

    RegistryHive reloaded(m_file.string());
    EXPECT_FALSE(reloaded.keyExists("A\\B"));
    EXPECT_TRUE(reloaded.keyExists("A\\D"));
    // Asking for the names of a missing key gives an empty list and no failure.
    EXPECT_TRUE(reloaded.valueNames("A\\B\\C").empty());
}

TEST_F(RegistryTest, ADamagedLineLosesOnlyItselfAndTheFileIsKeptAside)
{
    const std::string damaged = "Windows Registry Editor Version 5.00\n"
                                "\n"
                                "\"Orphan\"=dword:00000001\n"
                                "[HKEY_CURRENT_USER\\Good]\n"
                                "\"One\"=dword:00000001\n"
                                "\"BadNumber\"=dword:xyz\n"
                                "\"Two\"=\"two\"\n"
                                "\"Unterminated=\"x\"\n"
                                "\"BadEscape\"=\"a\\tb\"\n"
                                "\"OddUtf16\"=hex(1):41,00,42\n"
                                "\"NotUtf8\"=\"\xC0\xC1\"\n"
                                "\"Deletion\"=-\n"
                                "\"Three\"=hex:03\n"
                                "garbage\n"
                                "\n"
                                "[HKEY_LOCAL_MACHINE\\Elsewhere]\n"
                                "\"Foreign\"=dword:00000001\n"
                                "[HKEY_CURRENT_USER\\Good\\Sub]\n"
                                "\"Four\"=dword:00000004\n";
    writeText(m_file, damaged);
    {
        RegistryHive hive(m_file.string());
        const auto report = hive.loadReport();
        EXPECT_TRUE(report.fileFound);
        EXPECT_FALSE(report.unreadable);
        // The ten are Orphan, BadNumber, Unterminated, BadEscape, OddUtf16, NotUtf8, Deletion, the
        // garbage line, the foreign section header and the value below it.
        EXPECT_EQ(report.badLines, 10);
        EXPECT_EQ(report.firstBadLine, 3);
        EXPECT_EQ(hive.valueNames("Good"), (std::vector<std::string> { "One", "Two", "Three" }));
        EXPECT_EQ(hive.readValue("Good\\Sub", "Four"), RegValue::Dword(4));
        // The section of another hive is left out with its value, and it does not end the reading:
        // the section after it is taken.
        EXPECT_FALSE(hive.keyExists("Elsewhere"));

        // Reading changes nothing on disk.
        EXPECT_EQ(readText(m_file), damaged);
        EXPECT_EQ(filesInFolder(), std::vector<std::string> { "registry.reg" });

        // The first rewrite keeps the damaged file's bytes aside, once.
        ASSERT_TRUE(hive.writeValue("Good", "Five", RegValue::Dword(5)));
        EXPECT_EQ(readText(m_dir / "registry.reg.bad"), damaged);
        EXPECT_EQ(hive.loadReport().setAsidePath, (m_dir / "registry.reg.bad").string());
        // By now the file on disk is the hive's own output, so a second save has nothing to set
        // aside.
        ASSERT_TRUE(hive.writeValue("Good", "Six", RegValue::Dword(6)));
        EXPECT_EQ(filesInFolder(), (std::vector<std::string> { "registry.reg", "registry.reg.bad" }));
    }
    RegistryHive clean(m_file.string());
    EXPECT_EQ(clean.loadReport().badLines, 0);
    // The values that survived the damage come first, in file order, followed by the two added
    // since.
    EXPECT_EQ(clean.valueNames("Good"), (std::vector<std::string> { "One", "Two", "Three", "Five", "Six" }));
}

TEST_F(RegistryTest, AFileThatIsNoRegistryFileIsSetAsideWholeWithoutOverwritingAnEarlierOne)
{
    // The registry editor's own default encoding (UTF-16LE) is not ours: nothing is taken from it.
    std::string utf16 = "\xFF\xFE";
    // A zero byte after each ASCII character gives its UTF-16LE form, and the two bytes before the
    // loop are the byte-order mark.
    for (const char c : std::string("Windows Registry Editor Version 5.00\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    writeText(m_file, utf16);
    // The usual name is taken, so the hive has to find the next free one, with ".1" at the end.
    writeText(m_dir / "registry.reg.bad", "an earlier damaged file");
    {
        RegistryHive hive(m_file.string());
        EXPECT_TRUE(hive.loadReport().unreadable);
        // An unreadable file gives an empty but usable hive, to which the key below can be added.
        EXPECT_EQ(dump(hive), "[]\n");
        ASSERT_TRUE(hive.createKey("New"));
    }
    EXPECT_EQ(readText(m_dir / "registry.reg.bad"), "an earlier damaged file");
    EXPECT_EQ(readText(m_dir / "registry.reg.bad.1"), utf16);
    RegistryHive reloaded(m_file.string());
    EXPECT_TRUE(reloaded.keyExists("New"));
    EXPECT_FALSE(reloaded.loadReport().unreadable);
}

TEST_F(RegistryTest, AFileTooLargeToReadIsMovedAsideUnread)
{
    {
        const int fd = ::open(m_file.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 65 * 1024 * 1024), 0); // sparse: costs no disk
        ::close(fd);
    }
    // Noted before the hive saves. Finding the same inode under the new name shows that the file
    // was renamed and not copied.
    const ino_t original = inodeOf(m_file);
    RegistryHive hive(m_file.string());
    EXPECT_TRUE(hive.loadReport().unreadable);
    ASSERT_TRUE(hive.createKey("New"));
    EXPECT_EQ(inodeOf(m_dir / "registry.reg.bad"), original);
    EXPECT_EQ(fs::file_size(m_dir / "registry.reg.bad"), 65u * 1024 * 1024);
    EXPECT_TRUE(RegistryHive(m_file.string()).keyExists("New"));
}

TEST_F(RegistryTest, SomethingElseAtThePathIsNeverReplaced)
{
    // This makes m_file itself a folder with something in it, which a rename of a regular file
    // cannot replace.
    fs::create_directories(m_file / "inside");
    RegistryHive hive(m_file.string());
    EXPECT_TRUE(hive.loadReport().unreadable);
    // The result tells whether the hive in memory took the change; a failed save shows in dirty()
    // and lastSaveError() instead.
    EXPECT_TRUE(hive.createKey("New")); // the hive changed ...
    EXPECT_TRUE(hive.dirty()); // ... but could not be saved
    EXPECT_NE(hive.lastSaveError(), 0);
    EXPECT_FALSE(hive.flush());
    EXPECT_TRUE(fs::is_directory(m_file / "inside"));

    // A FIFO neither blocks the loading nor gets replaced.
    const fs::path fifo = m_dir / "fifo.reg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading usually waits for a writer, and there is none here, so this line
    // would not return if the hive simply opened the path.
    RegistryHive overFifo(fifo.string());
    EXPECT_TRUE(overFifo.loadReport().unreadable);
    EXPECT_TRUE(overFifo.createKey("New"));
    EXPECT_FALSE(overFifo.flush());
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(RegistryTest, AFailedSaveIsRetriedByTheNextOne)
{
    const fs::path blocker = m_dir / "blocker";
    // With a regular file where a folder is needed, neither "sub" nor the file below it can be
    // created, and the system answers ENOTDIR.
    writeText(blocker, "a file where the folder should be");
    const fs::path file = blocker / "sub" / "registry.reg";
    RegistryHive hive(file.string());
    EXPECT_TRUE(hive.createKey("Key"));
    EXPECT_TRUE(hive.writeValue("Key", "v", RegValue::Dword(1)));
    EXPECT_TRUE(hive.dirty());
    EXPECT_EQ(hive.lastSaveError(), ENOTDIR);

    fs::remove(blocker);
    // Both changes made while the path was blocked are still pending, and this one flush writes
    // them together.
    EXPECT_TRUE(hive.flush()); // creates the missing folders
    EXPECT_FALSE(hive.dirty());
    EXPECT_EQ(hive.lastSaveError(), 0);
    EXPECT_EQ(RegistryHive(file.string()).readValue("Key", "v"), RegValue::Dword(1));

    // A change still unsaved when the hive goes away is saved by its destructor.
    const fs::path blocked = m_dir / "blocked";
    writeText(blocked, "a file where the folder should be");
    const fs::path other = blocked / "registry.reg";
    {
        RegistryHive late(other.string());
        EXPECT_TRUE(late.createKey("Late"));
        EXPECT_TRUE(late.dirty());
        // The obstacle goes while the change is still unsaved. No call on the hive follows, so the
        // destructor at the end of this scope is the only thing left to write it.
        fs::remove(blocked);
    }
    EXPECT_TRUE(RegistryHive(other.string()).keyExists("Late"));
}

TEST_F(RegistryTest, OnlyChangesRewriteTheFileAndABatchRewritesItOnce)
{
    {
        RegistryHive hive(m_file.string());
        // This succeeds without being a change, so it must not bring the file into being either.
        EXPECT_TRUE(hive.createKey("")); // the root always exists: no change
        EXPECT_FALSE(hive.keyExists("Key"));
        EXPECT_FALSE(fs::exists(m_file)); // reading never creates the file
    }
    EXPECT_FALSE(fs::exists(m_file));

    RegistryHive hive(m_file.string());
    ASSERT_TRUE(hive.createKey("Key"));
    ASSERT_TRUE(hive.writeValue("Key", "Same", RegValue::Dword(1)));
    ino_t inode = inodeOf(m_file);
    // Key, name, type and data equal what is stored apart from letter case, so the hive has
    // nothing to save.
    ASSERT_TRUE(hive.writeValue("key", "same", RegValue::Dword(1))); // unchanged
    ASSERT_TRUE(hive.createKey("KEY"));
    EXPECT_EQ(inodeOf(m_file), inode);

    {
        // Batches nest. The end of the inner one must not save, since the outer one is still open;
        // the inode is checked after that point.
        RegistryHive::Batch outer(hive);
        {
            RegistryHive::Batch inner(hive);
            for (int i = 0; i < 50; ++i) {
                ASSERT_TRUE(hive.writeValue("Key", "Value" + std::to_string(i), RegValue::Dword(i)));
            }
        }
        ASSERT_TRUE(hive.deleteValue("Key", "Value0"));
        EXPECT_EQ(inodeOf(m_file), inode);
        EXPECT_TRUE(hive.dirty());
    }
    EXPECT_NE(inodeOf(m_file), inode);
    EXPECT_FALSE(hive.dirty());
    RegistryHive reloaded(m_file.string());
    // "Same" and Value1 to Value49 make 50, since Value0 was deleted in the same batch.
    EXPECT_EQ(reloaded.valueNames("Key").size(), 50u);
    EXPECT_FALSE(reloaded.valueExists("Key", "Value0"));

    // An explicit flush inside a batch saves at once.
    inode = inodeOf(m_file);
    RegistryHive::Batch batch(hive);
    ASSERT_TRUE(hive.writeValue("Key", "Late", RegValue::Dword(1)));
    // The batch holds the save back until the flush, although it stays open to the end of the
    // test.
    EXPECT_EQ(inodeOf(m_file), inode);
    EXPECT_TRUE(hive.flush());
    EXPECT_TRUE(RegistryHive(m_file.string()).valueExists("Key", "Late"));
}

TEST_F(RegistryTest, AProcessKilledWhileWritingLeavesTheOldOrTheNewFile)
{
    // As hex text each byte takes about three characters, so a rewrite is over 600 KB long and
    // leaves time for a kill to land inside it.
    constexpr std::size_t kBlobSize = 200 * 1024;
    for (int round = 0; round < 24; ++round) {
        int pipeFds[2];
        // The child sends one byte after each finished save, so the parent knows how many complete
        // files there have been.
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            // From here on the child loops until it is killed. It leaves neither through the test
            // framework nor through destructors.
            RegistryHive hive(m_file.string());
            hive.createKey("Key");
            for (uint32_t i = 1;; ++i) {
                {
                    // The three values carry the same i and go into one save, so a file that mixed
                    // two saves would show by values that disagree.
                    RegistryHive::Batch batch(hive);
                    hive.writeValue("Key", "Counter", RegValue::Dword(i));
                    hive.writeValue("Key", "Blob", RegValue::Binary(std::vector<uint8_t>(kBlobSize, uint8_t(i))));
                    hive.writeValue("Key", "Text", RegValue::String("запись " + std::to_string(i)));
                }
                const char tick = 1;
                if (::write(pipeFds[1], &tick, 1) != 1) {
                    ::_exit(1);
                }
            }
        }
        ::close(pipeFds[1]);
        // Let the child complete a few rewrites, then kill it somewhere inside a later one.
        for (int ticks = 1 + round % 3; ticks > 0; --ticks) {
            char tick = 0;
            ASSERT_EQ(::read(pipeFds[0], &tick, 1), 1);
        }
        ::usleep(static_cast<useconds_t>(round * 1700 % 9000));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(pipeFds[0]);
        // The child must have died from the signal; an ordinary exit would mean that its pipe
        // write failed and no kill was tested.
        ASSERT_TRUE(WIFSIGNALED(status));

        RegistryHive hive(m_file.string());
        const auto report = hive.loadReport();
        ASSERT_FALSE(report.unreadable) << "round " << round;
        ASSERT_EQ(report.badLines, 0) << "round " << round << ": " << report.reason;
        const auto counter = hive.readValue("Key", "Counter");
        ASSERT_TRUE(counter.has_value());
        // Puts the number together from its low three bytes, lowest first, which is enough for any
        // counter below 2^24. The blob repeats only the lowest byte, so counter 258 goes with a
        // blob of twos.
        const uint32_t n = counter->data[0] | (counter->data[1] << 8) | (counter->data[2] << 16);
        EXPECT_EQ(hive.readValue("Key", "Blob"), RegValue::Binary(std::vector<uint8_t>(kBlobSize, uint8_t(n))));
        EXPECT_EQ(hive.readValue("Key", "Text"), RegValue::String("запись " + std::to_string(n)));
    }
    // Temp files left behind show how many kills landed inside a rewrite.
    int interrupted = 0;
    for (const std::string& name : filesInFolder()) {
        interrupted += name.find(".tmp-") != std::string::npos;
    }
    // Recorded and not asserted, because the number depends on timing.
    RecordProperty("InterruptedRewrites", interrupted);
}

TEST_F(RegistryTest, ThreadsReadWhileOneWrites)
{
    RegistryHive hive(m_file.string());
    ASSERT_TRUE(hive.createKey("Shared"));
    // All 64 bytes are equal in each version of the block, so a reader that saw half of a write
    // would find two different values.
    ASSERT_TRUE(hive.writeValue("Shared", "Block", RegValue::Binary(std::vector<uint8_t>(64, 0))));
    std::atomic<bool> done = false;
    std::atomic<int> torn = 0;
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!done) {
                const auto v = hive.readValue("Shared", "Block");
                // The order matters: the value must exist before its size is read, and the size
                // must be right before the first byte is used for the comparison.
                if (!v || v->data.size() != 64 || std::count(v->data.begin(), v->data.end(), v->data[0]) != 64) {
                    ++torn;
                }
                for (const std::string& name : hive.subkeyNames("Shared")) {
                    // The key may be deleted between the two calls. The result is ignored, as the
                    // point is that the lookup copes with that.
                    hive.valueNames("Shared\\" + name);
                }
            }
        });
    }
    for (int i = 1; i <= 200; ++i) {
        // The batch ends with each pass, so 200 saves run while the readers are busy.
        RegistryHive::Batch batch(hive);
        ASSERT_TRUE(hive.writeValue("Shared", "Block", RegValue::Binary(std::vector<uint8_t>(64, uint8_t(i)))));
        ASSERT_TRUE(hive.createKey("Shared\\Sub" + std::to_string(i % 7)));
        ASSERT_TRUE(hive.writeValue("Shared\\Sub" + std::to_string(i % 7), "i", RegValue::Dword(i)));
        if (i % 3 == 0) {
            // The result is not checked, because the key may not exist: at i = 3 the keys are Sub1
            // to Sub3 and the one to delete is Sub5.
            hive.deleteKey("Shared\\Sub" + std::to_string((i + 2) % 7));
        }
    }
    // The readers loop until they see this, so it has to come before the joins.
    done = true;
    for (std::thread& t : readers) {
        t.join();
    }
    EXPECT_EQ(torn, 0);
    // A new hive reads the file, which must hold the block of the last pass, i = 200.
    EXPECT_EQ(RegistryHive(m_file.string()).readValue("Shared", "Block"),
        RegValue::Binary(std::vector<uint8_t>(64, uint8_t(200))));
}

TEST_F(RegistryTest, DamagedCopiesOfAGoodFileNeverCrashAndRewriteCleanly)
{
    {
        RegistryHive hive(m_file.string());
        RegistryHive::Batch batch(hive);
        hive.createKey(kKey);
        hive.createKey("Software\\Qorvantis\\Пустой ключ");
        for (const auto& [name, value] : sampleValues()) {
            hive.writeValue(kKey, name, value);
        }
    }
    const std::string good = readText(m_file);
    // The fixed seed repeats the same damage on each run, so a round number in a failure message
    // can be followed up.
    std::mt19937 random(20240601);
    for (int round = 0; round < 150; ++round) {
        std::string text = good;
        // Every third round cuts the text short. The others overwrite one to four positions, drawn
        // mostly from characters that mean something to the format.
        if (round % 3 == 0) {
            text.resize(random() % text.size()); // cut anywhere
        } else {
            for (int flips = 1 + round % 4; flips > 0; --flips) {
                const char pool[] = "\\\"[]=,:@\n\r\x01\xFF\xD0 0aF(";
                // sizeof counts the literal's closing zero, so one is subtracted to keep it out of
                // the draw.
                text[random() % text.size()] = pool[random() % (sizeof pool - 1)];
            }
        }
        // Empties the folder so that files set aside in earlier rounds do not pile up.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        writeText(m_file, text);

        std::string loaded;
        {
            RegistryHive hive(m_file.string());
            // Taken before any write, this is what the loader accepted from the damaged text. The
            // key added and removed below forces a rewrite, and reading that back must give the
            // same content with no bad line.
            loaded = dump(hive);
            ASSERT_TRUE(hive.createKey("Temp"));
            ASSERT_TRUE(hive.deleteKey("Temp"));
        }
        RegistryHive reloaded(m_file.string());
        ASSERT_EQ(reloaded.loadReport().badLines, 0) << "round " << round;
        ASSERT_EQ(dump(reloaded), loaded) << "round " << round;
    }
}

TEST_F(RegistryTest, ADamagedHeaderLineKeepsEveryEntryThatParses)
{
    const std::string body = "\n"
                             "[HKEY_CURRENT_USER\\Software\\Test]\n"
                             "\"Number\"=dword:0000002a\n"
                             "\"Text\"=\"текст\"\n"
                             "\n";
    const std::string headers[] = {
        "Windows Registry Editor Version 5.0\xFF\n", // one damaged byte
        "Windows Registry Editor Versi0n 5.00\n",
        std::string(3000, '\0') + "Windows Registry Editor Version 5.00\n", // zeros of a crash
        std::string(12, '\0') + "\n", // the header itself lost
        "", // no header line at all
    };
    for (const std::string& header : headers) {
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        writeText(m_file, header + body);
        {
            RegistryHive hive(m_file.string());
            const auto report = hive.loadReport();
            EXPECT_FALSE(report.unreadable) << header.size();
            // A damaged or missing header counts as one bad line and does not make the file
            // unreadable, in contrast to the UTF-16 file in the test above.
            EXPECT_EQ(report.badLines, 1) << header.size();
            EXPECT_EQ(report.firstBadLine, header.empty() ? 2 : 1) << header.size(); // 2: the first key line
            // 0x2a is 42.
            EXPECT_EQ(hive.readValue("Software\\Test", "Number"), RegValue::Dword(42)) << header.size();
            EXPECT_EQ(hive.readValue("Software\\Test", "Text"), RegValue::String("текст")) << header.size();
            ASSERT_TRUE(hive.writeValue("Software\\Test", "Added", RegValue::Dword(1)));
        }
        // The damaged file is kept aside; the rewritten one is whole.
        EXPECT_EQ(readText(m_dir / "registry.reg.bad"), header + body);
        RegistryHive reloaded(m_file.string());
        EXPECT_EQ(reloaded.loadReport().badLines, 0);
        EXPECT_EQ(reloaded.valueNames("Software\\Test"), (std::vector<std::string> { "Number", "Text", "Added" }));
    }
}

TEST_F(RegistryTest, OnlyTheFormsTheWriterProducesAreAccepted)
{
    // Each of these is what a file cut short or damaged in one byte looks like: a value that
    // parsed would come back wrong and be written back as if it were right.
    struct Case
    {
        std::string line;
        const char* what;
    };
    const Case cases[] = {
        { "\"Last\"=dword:0000001\n", "a dword short of a digit" },
        { "\"Last\"=dword:1\n", "a one-digit dword" },
        { "\"Last\"=hex:01,02,0\n", "a one-digit byte at the end" },
        { "\"Last\"=hex:1,02\n", "a one-digit byte at the start" },
        { "\"Last\"=hex(2):41,00,\\\n  42,00,0\n", "a one-digit byte on a continuation line" },
        { "\"Last\"=dword:00000001", "the last line without its newline" },
        { "\"Last\"=hex:01,02,\\\n  03,04", "a continuation line without its newline" },
        { "\"Last\"=\"complete text\"", "a whole-looking string without its newline" },
    };
    for (const Case& c : cases) {
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        const std::string text = "Windows Registry Editor Version 5.00\n\n"
                                 "[HKEY_CURRENT_USER\\Key]\n"
                                 "\"First\"=dword:00000001\n"
            + c.line;
        writeText(m_file, text);
        {
            RegistryHive hive(m_file.string());
            // An entry spread over a continuation line still counts once, under the number of its
            // first line.
            EXPECT_EQ(hive.loadReport().badLines, 1) << c.what;
            EXPECT_EQ(hive.loadReport().firstBadLine, 5) << c.what;
            EXPECT_EQ(hive.readValue("Key", "First"), RegValue::Dword(1)) << c.what;
            EXPECT_FALSE(hive.valueExists("Key", "Last")) << c.what;
            // Forces a rewrite, so the check after the scope can show that the refused value did
            // not come back through the saved file.
            ASSERT_TRUE(hive.createKey("Other"));
        }
        EXPECT_EQ(readText(m_dir / "registry.reg.bad"), text) << c.what;
        EXPECT_FALSE(RegistryHive(m_file.string()).valueExists("Key", "Last")) << c.what;
    }

    // Letter case and the spaces the registry editor tolerates are no damage.
    writeText(m_file,
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Key]\n"
        "\"Number\"=dword:0000FFFF\n\"Bytes\"=hex:0A, 0b ,FF\n");
    RegistryHive hive(m_file.string());
    EXPECT_EQ(hive.loadReport().badLines, 0) << hive.loadReport().reason;
    EXPECT_EQ(hive.readValue("Key", "Number"), RegValue::Dword(0xFFFF));
    EXPECT_EQ(hive.readValue("Key", "Bytes"), RegValue::Binary(bytesOf("\x0a\x0b\xff")));
}

TEST_F(RegistryTest, NothingAfterADamagedSectionHeaderLandsInTheSectionBefore)
{
    // Some of these look like other line kinds: the one with a quote begins like a named value and
    // the one with "@" like a default value. Neither may leave the section before it open for the
    // lines that follow.
    const std::string damagedHeaders[] = {
        "HKEY_CURRENT_USER\\Other]", // the bracket lost
        "x[HKEY_CURRENT_USER\\Other]", // the blank line before it damaged
        "[HKEY_CURRENT_USER\\Oth\xFFr]", // a byte that is not UTF-8
        "\"HKEY_CURRENT_USER\\Other]", // the bracket turned into a quote
        "@HKEY_CURRENT_USER\\Other]",
        std::string(20, '\0'),
    };
    for (const std::string& header : damagedHeaders) {
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        const std::string before = "Windows Registry Editor Version 5.00\n\n"
                                   "[HKEY_CURRENT_USER\\Good]\n"
                                   "\"Mine\"=dword:00000001\n"
                                   "\n";
        const std::string after = "\n"
                                  "\"Stray\"=dword:00000002\n"
                                  "@=\"stray default\"\n"
                                  "\n"
                                  "[HKEY_CURRENT_USER\\Next]\n"
                                  "\"After\"=dword:00000003\n";
        writeText(m_file, before + header + after);
        {
            RegistryHive hive(m_file.string());
            EXPECT_EQ(hive.valueNames("Good"), std::vector<std::string> { "Mine" }) << header;
            EXPECT_EQ(hive.readValue("Next", "After"), RegValue::Dword(3)) << header;
            EXPECT_EQ(hive.loadReport().firstBadLine, 6) << header;
            // The header itself and the two stray values after it make three. The blank lines do
            // not count, and the next sound header ends the damage.
            EXPECT_EQ(hive.loadReport().badLines, 3) << header;
            ASSERT_TRUE(hive.createKey("Rewrite"));
        }
        // Checked again on the rewritten file, where a value filed under the wrong key would have
        // become permanent.
        EXPECT_EQ(RegistryHive(m_file.string()).valueNames("Good"), std::vector<std::string> { "Mine" }) << header;
    }
}

TEST_F(RegistryTest, AHiveThatIsASymbolicLinkIsWrittenThroughToItsTarget)
{
    const fs::path elsewhere = m_dir / "elsewhere";
    const fs::path target = elsewhere / "real.reg";
    fs::create_directories(elsewhere);
    writeText(target, "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Key]\n\"Old\"=dword:00000001\n\n");
    // A relative target counts from the folder that holds the link, not from the current one, so
    // this resolves inside m_dir.
    fs::create_symlink(fs::path("elsewhere") / "real.reg", m_file); // relative, as users make them
    {
        RegistryHive hive(m_file.string());
        EXPECT_EQ(hive.readValue("Key", "Old"), RegValue::Dword(1));
        ASSERT_TRUE(hive.writeValue("Key", "New", RegValue::Dword(2)));
        EXPECT_EQ(hive.lastSaveError(), 0);
    }
    // Renaming a new file onto the link's own path would have turned the link into a regular file.
    EXPECT_TRUE(fs::is_symlink(m_file));
    EXPECT_EQ(RegistryHive(target.string()).readValue("Key", "New"), RegValue::Dword(2));

    // A link whose target does not exist yet gets it; a damaged target is set aside beside it.
    const fs::path dangling = m_dir / "dangling.reg";
    fs::create_symlink(elsewhere / "new.reg", dangling);
    // The temporary hive saves within createKey, as no batch is open, and so creates the target
    // that the link names.
    EXPECT_TRUE(RegistryHive(dangling.string()).createKey("Created"));
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_TRUE(RegistryHive((elsewhere / "new.reg").string()).keyExists("Created"));

    // The last number is cut off after four digits and has no newline, so this load finds damage
    // and the next save sets the file aside.
    writeText(target, "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Key]\n\"Cut\"=dword:0000");
    EXPECT_TRUE(RegistryHive(m_file.string()).createKey("Again"));
    EXPECT_TRUE(fs::is_symlink(m_file));
    // The copy lands in the target's folder and not in the folder of the link.
    EXPECT_TRUE(fs::exists(elsewhere / "real.reg.bad"));
    EXPECT_TRUE(RegistryHive(target.string()).keyExists("Again"));
}

TEST_F(RegistryTest, AWriteKeepsWhatAnotherWriterSavedSinceTheFileWasRead)
{
    writeText(m_file,
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Key]\n"
        "\"Shared\"=dword:00000001\n\"Gone\"=dword:00000001\n\n[HKEY_CURRENT_USER\\Doomed]\n\n");
    // Both hives load the same file before either writes, so each one's memory soon lags behind
    // the disk.
    RegistryHive first(m_file.string());
    RegistryHive second(m_file.string());

    ASSERT_TRUE(first.writeValue("Key", "First", RegValue::Dword(1)));
    // second was loaded before "First" existed. Writing out its memory alone would drop that
    // value, so its save has to combine its own change with what the file now holds.
    ASSERT_TRUE(second.writeValue("Key", "Second", RegValue::Dword(2)));
    ASSERT_TRUE(second.deleteValue("Key", "Gone"));
    // first still remembers "Gone" from its own load. This save must carry the new number without
    // bringing the deleted value back.
    ASSERT_TRUE(first.writeValue("Key", "Shared", RegValue::Dword(5)));
    ASSERT_TRUE(second.createKey("Software\\Second"));
    {
        RegistryHive::Batch batch(first);
        ASSERT_TRUE(first.deleteKey("Doomed"));
        ASSERT_TRUE(first.createKey("Software\\First"));
        ASSERT_TRUE(first.writeValue("Software\\First", "v", RegValue::String("один")));
    }
    ASSERT_TRUE(second.writeValue("Software\\Second", "v", RegValue::String("два")));

    // Type 4 is a dword with its lowest byte first, so 5 appears as 5 0 0 0. Type 1 is text,
    // listed as its UTF-8 bytes: 208 190 is "о".
    const std::string expected = "[]\n"
                                 "[Key]\n"
                                 "  'Shared' type 4: 5 0 0 0\n"
                                 "  'First' type 4: 1 0 0 0\n"
                                 "  'Second' type 4: 2 0 0 0\n"
                                 "[Software]\n"
                                 "[Software\\First]\n"
                                 "  'v' type 1: 208 190 208 180 208 184 208 189\n"
                                 "[Software\\Second]\n"
                                 "  'v' type 1: 208 180 208 178 208 176\n";
    EXPECT_EQ(dump(RegistryHive(m_file.string())), expected);
    EXPECT_EQ(dump(second), expected); // the last writer sees what it merged with
    EXPECT_FALSE(first.dirty());
    EXPECT_FALSE(second.dirty());
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNoValue)
{
    constexpr int kProcesses = 2;
    constexpr int kRounds = 60;
    {
        // Creates the key both children write into; the scope ends before the fork, so no child
        // inherits this hive.
        RegistryHive hive(m_file.string());
        ASSERT_TRUE(hive.createKey("Shared"));
    }
    // Each child reports on readyPipe. startPipe carries no data: its read returns 0 once every
    // write end is closed, which releases all the children at the same time.
    int readyPipe[2];
    int startPipe[2];
    ASSERT_EQ(::pipe(readyPipe), 0);
    ASSERT_EQ(::pipe(startPipe), 0);
    std::fflush(nullptr);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(startPipe[1]);
            // Loaded before the child reports ready, so both begin with a copy that lacks the
            // other's values. The child has also closed its own write end of startPipe, which
            // would otherwise keep its read from ending.
            RegistryHive hive(m_file.string());
            char go = 1;
            // Both have read the file before either writes.
            if (::write(readyPipe[1], &go, 1) != 1 || ::read(startPipe[0], &go, 1) != 0) {
                ::_exit(2);
            }
            // No batch is used, so each pass makes two saves, 120 per process, and the two
            // processes get many chances to collide. The child exits with 0 only if nothing is
            // left unsaved.
            const std::string own = "Process" + std::to_string(p);
            for (int i = 0; i < kRounds; ++i) {
                // Values in a key both write, and keys of each process's own.
                hive.writeValue("Shared", own + "-" + std::to_string(i), RegValue::Dword(i));
                hive.createKey(own + "\\Round" + std::to_string(i));
            }
            ::_exit(hive.dirty() ? 1 : 0);
        }
        children.push_back(child);
    }
    // One byte per child; after the last one both have read the file.
    for (int p = 0; p < kProcesses; ++p) {
        char ready = 0;
        ASSERT_EQ(::read(readyPipe[0], &ready, 1), 1);
    }
    ::close(readyPipe[0]);
    ::close(readyPipe[1]);
    ::close(startPipe[0]);
    ::close(startPipe[1]); // both start now
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    RegistryHive hive(m_file.string());
    // Two processes with 60 rounds each make 120 values; one lost to the other's save would lower
    // the count.
    EXPECT_EQ(hive.valueNames("Shared").size(), std::size_t { kProcesses * kRounds });
    for (int p = 0; p < kProcesses; ++p) {
        const std::string own = "Process" + std::to_string(p);
        EXPECT_EQ(hive.subkeyNames(own).size(), std::size_t { kRounds }) << own;
        for (int i = 0; i < kRounds; ++i) {
            EXPECT_EQ(hive.readValue("Shared", own + "-" + std::to_string(i)), RegValue::Dword(i)) << own << " " << i;
        }
    }
}

TEST(ProcessRegistry, OneHiveOverTheConfiguredFile)
{
    const char* configured = std::getenv("HOLTER_REGISTRY");
    ASSERT_NE(configured, nullptr) << "CTest points HOLTER_REGISTRY at a scratch file";
    EXPECT_EQ(core::ProcessRegistry().filePath(), configured);
    // Equal addresses show that repeated calls return one object.
    EXPECT_EQ(&core::ProcessRegistry(), &core::ProcessRegistry());
}

TEST(ProcessRegistry, IsSavedAtExitEvenInsideABatch)
{
    // The process id keeps the key apart from those of other test runs that use the same file.
    const std::string key = "Software\\ExitTest" + std::to_string(::getpid());
    // The child ends with std::exit, which flushes the output buffers it inherited, so text still
    // waiting here would be printed twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Held by a static so that the leak checker, whatever the optimisation, sees it reachable.
        static auto* neverEnded = new RegistryHive::Batch(core::ProcessRegistry());
        (void)neverEnded;
        core::ProcessRegistry().createKey(key);
        core::ProcessRegistry().writeValue(key, "v", RegValue::Dword(7));
        // The code is 0 when the change is still unsaved, so success proves that the open batch
        // held it back. std::exit then runs the exit handlers and static destructors, which _exit
        // would skip, and the save has to happen there.
        std::exit(core::ProcessRegistry().dirty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the batch should have deferred the save";
    // A separate hive reads the disk, since the parent's own ProcessRegistry() object may have
    // been loaded earlier.
    RegistryHive onDisk(core::ProcessRegistry().filePath());
    EXPECT_EQ(onDisk.readValue(key, "v"), RegValue::Dword(7));
    onDisk.deleteKey(key);
}

// Started from a shell, with or without HOLTER_REGISTRY pointing at the user's own file, the test
// program still works on a scratch file of its own.
TEST(ProcessRegistry, TestProgramsNeverTouchTheUsersSettings)
{
    const fs::path home = fs::absolute("registry-tests") / "home";
    fs::remove_all(home);
    fs::create_directories(home / ".config");
    const fs::path usersFile = home / "users.reg";
    writeText(usersFile, "Windows Registry Editor Version 5.00\n\n");
    // The link names the running program, so the test can start itself again with another
    // environment.
    const std::string self = fs::read_symlink("/proc/self/exe").string();

    for (const bool pointedAtTheUsersFile : { false, true }) {
        std::vector<std::string> environment;
        // Copies the environment without the three variables that decide the registry's place.
        // With XDG_CONFIG_HOME gone, the default path would fall under the new HOME, in the
        // .config folder checked below.
        for (char** e = environ; *e; ++e) {
            const std::string_view entry(*e);
            if (!entry.starts_with("HOLTER_REGISTRY=") && !entry.starts_with("HOME=")
                && !entry.starts_with("XDG_CONFIG_HOME=")) {
                environment.emplace_back(entry);
            }
        }
        environment.push_back("HOME=" + home.string());
        if (pointedAtTheUsersFile) {
            environment.push_back("HOLTER_REGISTRY=" + usersFile.string());
        }
        // These pointers lead into the strings of environment, so they are taken after the last
        // push_back, which could move the strings.
        std::vector<char*> envp;
        for (std::string& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        // The filter leaves this test out, as it would otherwise start itself without end. One of
        // the two chosen tests requires HOLTER_REGISTRY to be set, so in the run without it the
        // program has to supply the variable itself.
        std::string filter = "--gtest_filter=ProcessRegistry.OneHiveOverTheConfiguredFile:ProcessRegistry."
                             "IsSavedAtExitEvenInsideABatch";
        char* argv[] = { const_cast<char*>(self.c_str()), filter.data(), nullptr };
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::execve(self.c_str(), argv, envp.data());
            ::_exit(127);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "pointed at the user's file: " << pointedAtTheUsersFile;
        // An untouched .config folder shows that the default location was not used, and the
        // unchanged text below says the same for the file the variable named.
        EXPECT_TRUE(fs::is_empty(home / ".config")) << pointedAtTheUsersFile;
        EXPECT_EQ(readText(usersFile), "Windows Registry Editor Version 5.00\n\n") << pointedAtTheUsersFile;
    }
    fs::remove_all(home);
}

TEST(ProcessRegistry, DefaultPathFollowsTheEnvironment)
{
    // Copies the value, because the pointer from getenv may not survive the setenv calls below. An
    // unset variable becomes nullopt, which keeps it apart from an empty one.
    auto saved = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto registry = saved("HOLTER_REGISTRY");
    const auto xdg = saved("XDG_CONFIG_HOME");
    const auto home = saved("HOME");

    ::setenv("HOLTER_REGISTRY", "/somewhere/else.reg", 1);
    // The explicit variable wins and is taken as it stands.
    EXPECT_EQ(core::DefaultRegistryPath(), "/somewhere/else.reg");
    ::setenv("HOLTER_REGISTRY", "", 1);
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    // An empty HOLTER_REGISTRY counts as not set, so the configuration folder decides.
    EXPECT_EQ(core::DefaultRegistryPath(), "/cfg/qorvantis/registry.reg");
    ::unsetenv("HOLTER_REGISTRY");
    ::setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
    ::setenv("HOME", "/home/doctor", 1);
    // A relative XDG_CONFIG_HOME is passed over, and the path is built from HOME with .config
    // added.
    EXPECT_EQ(core::DefaultRegistryPath(), "/home/doctor/.config/qorvantis/registry.reg");

    auto restore = [](const char* name, const std::optional<std::string>& v) {
        // A variable that did not exist before is removed and not set to empty, so later tests in
        // this process see the environment unchanged.
        v ? ::setenv(name, v->c_str(), 1) : ::unsetenv(name);
    };
    restore("HOLTER_REGISTRY", registry);
    restore("XDG_CONFIG_HOME", xdg);
    restore("HOME", home);
}
