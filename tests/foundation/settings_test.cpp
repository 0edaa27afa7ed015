/*
 * Checks TSettingsStore, which reads and writes typed values in one open section of a
 * RegistryHive, and the free functions that do the same over the process-wide hive. Most tests put
 * values into the hive directly and read them through the store, or write through the store and
 * load the file into a second hive to see what reached the disk. Two rules run through them: a
 * refused read leaves the caller's variable as it was, and changes stay in memory until the
 * section ends, by a close, another open, a deletion, or the end of the store or process. Without
 * an open section, reads fail and writes do nothing.
 */
#include "foundation/settings.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/settingsfile.h"

namespace fs = std::filesystem;
using core::RegistryHive;
using core::RegValue;

namespace {

// Bytes count up from 1, so a 44-byte block holds 1 to 44 and can't be mistaken for the 0xEE
// filling of an untouched buffer.
RegValue bytesValue(std::size_t size, core::RegType type = core::REG_BINARY)
{
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(i + 1);
    }
    return RegValue::Binary(bytes, type);
}

// The date is stored as the 8 raw bytes of the double, the form readTime expects.
RegValue timeValue(double t)
{
    uint8_t bytes[8];
    std::memcpy(bytes, &t, 8);
    return RegValue::Binary(bytes);
}

// Used to tell whether the file was replaced: an unchanged number means the path still names the
// same file. A missing file gives 0.
ino_t inodeOf(const fs::path& path)
{
    struct stat st = {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A grid with nothing but widths. at() throws on a column outside the vector, so code that asks
// for a column too many fails the test instead of reading stray memory.
class FakeGrid : public SettingsGrid
{
public:
    explicit FakeGrid(std::vector<int> widths)
        : widths(std::move(widths))
    {
    }
    int columnCount() const override { return static_cast<int>(widths.size()); }
    int columnWidth(int column) const override { return widths.at(static_cast<std::size_t>(column)); }
    void setColumnWidth(int column, int width) override { widths.at(static_cast<std::size_t>(column)) = width; }

    std::vector<int> widths;
};

class SettingsTest : public SettingsFileTest
{
protected:
    // Puts a value straight into the hive, as another program version may have stored it.
    void store(const std::string& section, const std::string& name, const RegValue& value)
    {
        // The ASSERTs need a void function and leave only this helper when they fail; the calling
        // test goes on.
        const std::string path = TSettingsStore::SectionPath(section);
        ASSERT_TRUE(m_hive->createKey(path));
        ASSERT_TRUE(m_hive->writeValue(path, name, value));
    }
};

const std::string kPreference = "Preference";
// Spelled out in full instead of taken from SectionPath, so that a change of the root path, which
// would lose touch with stored settings, fails here.
const std::string kKeyOfPreference = "Software\\Qorvantis\\HolterQor\\2.0\\Preference";

} // namespace

TEST_F(SettingsTest, IntegerAcceptance)
{
    struct Case
    {
        const char* what;
        std::optional<RegValue> stored;
        int min, max;
        bool taken;
        int expected;
    };
    // Both bounds belong to the range, and min == max switches the check off, which is why 9
    // passes with 5, 5. The dword is read as signed: -3 is stored as 0xFFFFFFFD and comes back as
    // -3. Type and size must both fit, so four binary bytes and a three-byte dword are refused
    // alike.
    const Case cases[] = {
        { "below the range", RegValue::Dword(5), 10, 3600, false, 0 },
        { "lower bound", RegValue::Dword(10), 10, 3600, true, 10 },
        { "upper bound", RegValue::Dword(3600), 10, 3600, true, 3600 },
        { "above the range", RegValue::Dword(3601), 10, 3600, false, 0 },
        { "negative in range", RegValue::Dword(static_cast<uint32_t>(-3)), -5, 5, true, -3 },
        { "no range: negative", RegValue::Dword(static_cast<uint32_t>(-7)), 0, 0, true, -7 },
        { "no range: largest", RegValue::Dword(0x7FFFFFFF), 0, 0, true, 0x7FFFFFFF },
        { "min == max is no check", RegValue::Dword(9), 5, 5, true, 9 },
        { "a string", RegValue::String("5"), 0, 0, false, 0 },
        { "four binary bytes", RegValue::Binary(std::vector<uint8_t> { 5, 0, 0, 0 }), 0, 0, false, 0 },
        { "a short dword", RegValue::Binary(std::vector<uint8_t> { 5, 0, 0 }, core::REG_DWORD), 0, 0, false, 0 },
        { "missing", std::nullopt, 0, 0, false, 0 },
    };
    ASSERT_TRUE(m_store->openSection(kPreference, true));
    for (const Case& c : cases) {
        // Clears the previous row's value; otherwise the "missing" row would find the one before
        // it.
        m_store->deleteValue("Value");
        if (c.stored) {
            m_hive->writeValue(kKeyOfPreference, "Value", *c.stored);
        }
        // A value that no row expects, so a refused read that still wrote to it shows up.
        int value = -12345;
        EXPECT_EQ(m_store->readInt("Value", value, c.min, c.max), c.taken) << c.what;
        EXPECT_EQ(value, c.taken ? c.expected : -12345) << c.what;
    }
}

TEST_F(SettingsTest, BooleanStringAndTimeAcceptance)
{
    struct Case
    {
        const char* what;
        RegValue stored;
        bool boolTaken;
        bool stringTaken;
        bool timeTaken;
    };
    // Each stored value goes through all three readers, and at most one may take it. A dword is a
    // boolean whatever its number, both string types are text, and a date needs binary type,
    // exactly 8 bytes and a finite number: NaN and infinity have the right type and size and are
    // still refused.
    const Case cases[] = {
        { "dword 7", RegValue::Dword(7), true, false, false },
        { "dword 0", RegValue::Dword(0), true, false, false },
        { "string", RegValue::String("1"), false, true, false },
        { "expandable string", RegValue::String("%HOME%\\x", core::REG_EXPAND_SZ), false, true, false },
        { "empty string", RegValue::String(""), false, true, false },
        { "8 binary bytes", timeValue(45000.25), false, false, true },
        { "4 binary bytes", bytesValue(4), false, false, false },
        { "9 binary bytes", bytesValue(9), false, false, false },
        { "8 bytes not binary", bytesValue(8, core::REG_NONE), false, false, false },
        { "NaN date", timeValue(std::numeric_limits<double>::quiet_NaN()), false, false, false },
        { "infinite date", timeValue(std::numeric_limits<double>::infinity()), false, false, false },
    };
    ASSERT_TRUE(m_store->openSection(kPreference, true));
    for (const Case& c : cases) {
        m_hive->writeValue(kKeyOfPreference, "Value", c.stored);
        bool flag = false;
        std::string text = "default";
        TDateTime time = 1.5;
        EXPECT_EQ(m_store->readBool("Value", flag), c.boolTaken) << c.what;
        EXPECT_EQ(m_store->readString("Value", text), c.stringTaken) << c.what;
        EXPECT_EQ(m_store->readTime("Value", time), c.timeTaken) << c.what;
        if (!c.stringTaken) {
            EXPECT_EQ(text, "default") << c.what;
        }
        if (!c.timeTaken) {
            EXPECT_EQ(time, 1.5) << c.what;
        }
        if (!c.boolTaken) {
            EXPECT_FALSE(flag) << c.what;
        }
    }

    // The table compares only whether readBool took the value; here the result is checked too, and
    // 7 counts as true just as 1 does.
    m_hive->writeValue(kKeyOfPreference, "Value", RegValue::Dword(7));
    bool flag = false;
    EXPECT_TRUE(m_store->readBool("Value", flag));
    EXPECT_TRUE(flag);

    m_hive->writeValue(kKeyOfPreference, "Value", RegValue::String("%HOME%\\путь", core::REG_EXPAND_SZ));
    std::string text;
    EXPECT_TRUE(m_store->readString("Value", text));
    EXPECT_EQ(text, "%HOME%\\путь"); // never expanded

    // The explicit length keeps the zero byte inside the value: 4 bytes for the two letters before
    // it, 1 for the zero, 10 for the five letters after it, 15 in all. The reader stops at the
    // zero and returns the first 4 bytes.
    m_hive->writeValue(kKeyOfPreference, "Value", RegValue::String(std::string_view("до\0после", 15)));
    EXPECT_TRUE(m_store->readString("Value", text));
    EXPECT_EQ(text, "до");

    m_hive->writeValue(kKeyOfPreference, "Value", timeValue(45000.25));
    TDateTime time = 0;
    EXPECT_TRUE(m_store->readTime("Value", time));
    EXPECT_EQ(time, 45000.25);
}

TEST_F(SettingsTest, BinaryAcceptsOnlyTheExactSizeAndNeverTouchesTheBufferOtherwise)
{
    struct Case
    {
        const char* what;
        RegValue stored;
        bool taken;
    };
    // The size must match exactly, but the type is judged loosely: untyped data and the unusual
    // type 11 pass, while dwords and strings are refused even at 44 bytes.
    const Case cases[] = {
        { "44 binary bytes", bytesValue(44), true },
        { "43 binary bytes", bytesValue(43), false },
        { "45 binary bytes", bytesValue(45), false },
        { "44 bytes of no type", bytesValue(44, core::REG_NONE), true },
        { "44 bytes of type 11", bytesValue(44, 11), true },
        { "44 bytes of REG_DWORD", bytesValue(44, core::REG_DWORD), false },
        { "44-byte string", RegValue::String(std::string(44, 'x')), false },
        { "44-byte expandable string", RegValue::String(std::string(44, 'x'), core::REG_EXPAND_SZ), false },
    };
    ASSERT_TRUE(m_store->openSection(kPreference, true));
    for (const Case& c : cases) {
        m_hive->writeValue(kKeyOfPreference, "Block", c.stored);
        // Filled with 0xEE so that a partial copy, say of the 43-byte value, would be noticed.
        std::vector<uint8_t> buffer(44, 0xEE);
        EXPECT_EQ(m_store->readBinary("Block", buffer.data(), buffer.size()), c.taken) << c.what;
        EXPECT_EQ(buffer, c.taken ? c.stored.data : std::vector<uint8_t>(44, 0xEE)) << c.what;
    }
    // A 4-byte dword is not a 4-byte block.
    m_hive->writeValue(kKeyOfPreference, "Block", RegValue::Dword(1));
    uint32_t word = 99;
    EXPECT_FALSE(m_store->readBinary("Block", &word, 4));
    EXPECT_EQ(word, 99u);
}

TEST_F(SettingsTest, WritersStoreTheDocumentedFormsAndReplaceAnyType)
{
    ASSERT_TRUE(m_store->openSection(kPreference, true));
    m_store->writeBool("Yes", true);
    m_store->writeBool("No", false);
    m_store->writeInt("Int", -5);
    m_store->writeString("Text", "Иванов \"И.И.\"");
    // Unlike the row put straight into the hive elsewhere, this text is cut at the zero byte while
    // being written, so only the part before it is stored.
    m_store->writeString("Cut", std::string_view("до\0после", 15));
    m_store->writeTime("When", 45000.75);
    const uint8_t block[3] = { 1, 2, 3 };
    m_store->writeBinary("Block", block, sizeof block);
    m_store->writeInt("Replaced", 1);
    m_store->writeString("Replaced", "now a string");
    m_store->closeSection();

    // A second hive loads the file by itself, so these checks see what closeSection saved and not
    // what the first hive holds in memory.
    const RegistryHive reloaded(m_file);
    EXPECT_EQ(reloaded.readValue(kKeyOfPreference, "Yes"), RegValue::Dword(1));
    EXPECT_EQ(reloaded.readValue(kKeyOfPreference, "No"), RegValue::Dword(0));
    // -5 as an unsigned 32-bit number: 0x100000000 - 5 = 0xFFFFFFFB.
    EXPECT_EQ(reloaded.readValue(kKeyOfPreference, "Int"), RegValue::Dword(0xFFFFFFFBu));
    EXPECT_EQ(reloaded.readValue(kKeyOfPreference, "Text"), RegValue::String("Иванов \"И.И.\""));
    EXPECT_EQ(reloaded.readValue(kKeyOfPreference, "Cut"), RegValue::String("до"));
    EXPECT_EQ(reloaded.readValue(kKeyOfPreference, "When"), timeValue(45000.75));
    EXPECT_EQ(reloaded.readValue(kKeyOfPreference, "Block"), RegValue::Binary(block));
    EXPECT_EQ(reloaded.readValue(kKeyOfPreference, "Replaced"), RegValue::String("now a string"));
}

TEST_F(SettingsTest, NothingHappensWhileNoSectionIsOpen)
{
    // The value really exists in the hive, so the reads below fail for want of an open section and
    // not because there is nothing to find.
    store(kPreference, "Value", RegValue::Dword(5));
    const ino_t inode = inodeOf(m_file);
    int value = 1;
    bool flag = false;
    std::string text = "default";
    TDateTime time = 2.0;
    uint8_t buffer[4] = { 9, 9, 9, 9 };
    FakeGrid grid({ 10, 20 });
    EXPECT_FALSE(m_store->isOpen());
    EXPECT_FALSE(m_store->readInt("Value", value, 0, 0));
    EXPECT_FALSE(m_store->readBool("Value", flag));
    EXPECT_FALSE(m_store->readString("Value", text));
    EXPECT_FALSE(m_store->readTime("Value", time));
    EXPECT_FALSE(m_store->readBinary("Value", buffer, 4));
    EXPECT_FALSE(m_store->readGridColWidths("Value", grid));
    EXPECT_FALSE(m_store->valueExists("Value"));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(text, "default");
    EXPECT_EQ(time, 2.0);
    EXPECT_EQ(buffer[0], 9);

    m_store->writeInt("Value", 6);
    m_store->writeString("Other", "x");
    m_store->deleteValue("Value");
    // The hive is asked directly, since the store would answer false with no section open whatever
    // the writers had done.
    EXPECT_EQ(m_hive->readValue(kKeyOfPreference, "Value"), RegValue::Dword(5));
    EXPECT_FALSE(m_hive->valueExists(kKeyOfPreference, "Other"));
    EXPECT_EQ(inodeOf(m_file), inode);
}

TEST_F(SettingsTest, OpeningWithoutCreateNeverCreates)
{
    EXPECT_FALSE(m_store->openSection("Desktop", false));
    EXPECT_FALSE(m_store->isOpen());
    EXPECT_FALSE(m_hive->keyExists("Software\\Qorvantis\\HolterQor\\2.0\\Desktop"));
    // A refused open must not even bring the settings file into being.
    EXPECT_FALSE(fs::exists(m_file));

    EXPECT_TRUE(m_store->openSection("Desktop", true));
    EXPECT_TRUE(m_store->isOpen());
    m_store->closeSection();
    EXPECT_TRUE(RegistryHive(m_file).keyExists("Software\\Qorvantis\\HolterQor\\2.0\\Desktop"));

    // Section names are matched without regard to letter case, like the rest of the hive.
    EXPECT_TRUE(m_store->openSection("DESKTOP", false));
    // An empty section name is the program's root key itself.
    EXPECT_EQ(TSettingsStore::SectionPath(""), "Software\\Qorvantis\\HolterQor\\2.0\\");
    // Succeeds without create because making Desktop above also made the keys over it.
    EXPECT_TRUE(m_store->openSection("", false));
    m_store->writeInt("AtTheRoot", 1);
    // Asked for without the trailing backslash that SectionPath("") returns; both spellings have
    // to lead to the same key.
    EXPECT_TRUE(m_hive->valueExists("Software\\Qorvantis\\HolterQor\\2.0", "AtTheRoot"));
}

TEST_F(SettingsTest, OpeningASecondSectionClosesTheFirst)
{
    ASSERT_TRUE(m_store->openSection("Desktop", true));
    m_store->writeInt("First", 1);
    ASSERT_TRUE(m_store->openSection("Report", true));
    m_store->writeInt("Second", 2);
    int value = 0;
    // Names are looked up in the current section alone, so a value of Desktop is out of reach
    // while Report is open.
    EXPECT_FALSE(m_store->readInt("First", value, 0, 0));
    m_store->closeSection();

    const RegistryHive reloaded(m_file);
    EXPECT_EQ(
        reloaded.valueNames("Software\\Qorvantis\\HolterQor\\2.0\\Desktop"), std::vector<std::string> { "First" });
    EXPECT_EQ(
        reloaded.valueNames("Software\\Qorvantis\\HolterQor\\2.0\\Report"), std::vector<std::string> { "Second" });

    // A failed open also closes the section that was open.
    ASSERT_TRUE(m_store->openSection("Desktop", false));
    // The caller has to check this result: after a failure there is no section to fall back on,
    // and the write below is lost instead of landing in Desktop.
    EXPECT_FALSE(m_store->openSection("Missing", false));
    m_store->writeInt("Lost", 3);
    EXPECT_FALSE(m_hive->valueExists("Software\\Qorvantis\\HolterQor\\2.0\\Desktop", "Lost"));
}

TEST_F(SettingsTest, DeletingASectionTakesItsSubkeysAndLeavesTheStoreClosed)
{
    store("Plugins", "Count", RegValue::Dword(2));
    store("Plugins\\0", "Path", RegValue::String("/opt/a.so"));
    store("Utilities", "Count", RegValue::Dword(1));
    // An unrelated section is left open on purpose: deleting Plugins has to close it as well, yet
    // leave its key alone.
    ASSERT_TRUE(m_store->openSection("Utilities", false));

    m_store->deleteSection("Plugins");
    EXPECT_FALSE(m_store->isOpen());
    EXPECT_FALSE(m_hive->keyExists("Software\\Qorvantis\\HolterQor\\2.0\\Plugins\\0"));
    EXPECT_FALSE(m_hive->keyExists("Software\\Qorvantis\\HolterQor\\2.0\\Plugins"));
    EXPECT_TRUE(m_hive->keyExists("Software\\Qorvantis\\HolterQor\\2.0\\Utilities"));
    EXPECT_FALSE(m_store->openSection("Plugins", false));
    int count = 0;
    EXPECT_FALSE(m_store->readInt("Count", count, 0, 0));
    m_store->deleteSection("Plugins"); // a missing section is no error

    // Written again, the list starts from scratch.
    ASSERT_TRUE(m_store->openSection("Plugins", true));
    m_store->writeInt("Count", 0);
    EXPECT_TRUE(m_store->readInt("Count", count, 0, 0));
    EXPECT_EQ(count, 0);
    m_store->closeSection();
    // Creating the parent key again must not bring back the old subkey 0, or a list with Count 0
    // would still carry an entry.
    EXPECT_FALSE(RegistryHive(m_file).keyExists("Software\\Qorvantis\\HolterQor\\2.0\\Plugins\\0"));
}

TEST_F(SettingsTest, ValuesCanBeTestedAndDeleted)
{
    ASSERT_TRUE(m_store->openSection(kPreference, true));
    m_store->writeInt("Value", 1);
    EXPECT_TRUE(m_store->valueExists("Value"));
    // Value names, like section names, ignore letter case.
    EXPECT_TRUE(m_store->valueExists("VALUE"));
    m_store->deleteValue("Value");
    EXPECT_FALSE(m_store->valueExists("Value"));
    m_store->deleteValue("Value"); // a missing value is ignored
}

TEST_F(SettingsTest, AnOpenSectionIsWrittenToDiskOnceWhenItEnds)
{
    // Creates Desktop beforehand, so that opening it without create can succeed further down.
    ASSERT_TRUE(m_store->openSection("Desktop", true));
    ASSERT_TRUE(m_store->openSection(kPreference, true));
    m_store->writeInt("Before", 1);
    m_store->closeSection();
    // Taken after a finished save, as the mark to compare with while the next section is open.
    const ino_t before = inodeOf(m_file);

    ASSERT_TRUE(m_store->openSection(kPreference, true));
    for (int i = 0; i < 50; ++i) {
        m_store->writeInt("Value" + std::to_string(i), i);
    }
    // Fifty writes and still the same file: they are held in the hive, which reports itself dirty
    // until the section ends.
    EXPECT_EQ(inodeOf(m_file), before);
    EXPECT_TRUE(m_hive->dirty());
    ASSERT_TRUE(m_store->openSection("Desktop", false)); // the next open ends it
    EXPECT_FALSE(m_hive->dirty());
    // The 50 values of the loop and "Before" make 51.
    EXPECT_EQ(RegistryHive(m_file).valueNames(kKeyOfPreference).size(), 51u);

    m_store->writeInt("Pending", 1);
    EXPECT_TRUE(m_hive->dirty());
    // Report was never created here, so it is the call itself, not a successful removal, that ends
    // the open section and saves "Pending".
    m_store->deleteSection("Report"); // so does a deletion
    EXPECT_FALSE(m_hive->dirty());

    // Needed because the deletion left the store closed.
    ASSERT_TRUE(m_store->openSection("Desktop", true));
    m_store->writeInt("AtExit", 1);
    // The hive outlives the store, so it can still be asked whether the store's end saved
    // everything.
    m_store.reset(); // and the end of the store
    EXPECT_FALSE(m_hive->dirty());
    EXPECT_TRUE(RegistryHive(m_file).valueExists("Software\\Qorvantis\\HolterQor\\2.0\\Desktop", "AtExit"));
}

// A hive whose file cannot be written (its folder is a plain file): the writers still fill the
// hive's memory, but closing the section and storing a section tell that nothing reached the file;
// with no section open a writer reports that it wrote nothing.
TEST_F(SettingsTest, WritesThatDoNotReachTheFileAreReported)
{
    EXPECT_FALSE(m_store->writeInt("A", 1));
    ASSERT_TRUE(m_store->openSection(kPreference, true));
    EXPECT_TRUE(m_store->writeInt("A", 1));
    EXPECT_TRUE(m_store->closeSection());
    // storeInSection opens the section, runs the callback and closes the section again. It is true
    // only if the callback returned true and the save worked; the next line fails the first
    // condition, the blocked hive at the end the second.
    EXPECT_TRUE(m_store->storeInSection(kPreference, [&] { return m_store->writeString("B", "b"); }));
    EXPECT_FALSE(m_store->storeInSection(kPreference, [] { return false; }));

    {
        std::ofstream(m_dir / "blocked") << 'x';
    }
    // The path runs through "blocked", a plain file, so the system can't create anything below it,
    // whatever the user's rights.
    RegistryHive blocked((m_dir / "blocked" / "registry.reg").string());
    TSettingsStore store(blocked);
    ASSERT_TRUE(store.openSection(kPreference, true));
    // True here means only that the value is in memory; that it can't be saved comes out at
    // closeSection, so a caller who needs to know must check that result.
    EXPECT_TRUE(store.writeInt("A", 1));
    EXPECT_FALSE(store.closeSection());
    EXPECT_FALSE(store.storeInSection(kPreference, [&] { return store.writeInt("A", 2); }));
}

TEST_F(SettingsTest, GridWidthsAreOneInt32PerColumn)
{
    ASSERT_TRUE(m_store->openSection("Desktop", true));
    // Four columns give 16 bytes, lowest byte first: -1 becomes FF FF FF FF and 0x12345 becomes 45
    // 23 01 00. The -1 shows that negative widths survive the round trip.
    const FakeGrid saved({ 80, -1, 120, 0x12345 });
    m_store->writeGridColWidths("Grid", saved);
    const auto stored = m_hive->readValue("Software\\Qorvantis\\HolterQor\\2.0\\Desktop", "Grid");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type, core::REG_BINARY);
    EXPECT_EQ(stored->data,
        (std::vector<uint8_t> { 80, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 120, 0, 0, 0, 0x45, 0x23, 0x01, 0 }));

    FakeGrid same({ 1, 2, 3, 4 });
    EXPECT_TRUE(m_store->readGridColWidths("Grid", same));
    EXPECT_EQ(same.widths, saved.widths);

    // A grid that gained or lost a column keeps its widths.
    FakeGrid wider({ 1, 2, 3, 4, 5 });
    // Five columns need 20 bytes and three need 12, so the stored 16 fit neither. The whole block
    // is refused; the columns that do exist are not filled in part.
    EXPECT_FALSE(m_store->readGridColWidths("Grid", wider));
    EXPECT_EQ(wider.widths, (std::vector<int> { 1, 2, 3, 4, 5 }));
    FakeGrid narrower({ 1, 2, 3 });
    EXPECT_FALSE(m_store->readGridColWidths("Grid", narrower));
    EXPECT_EQ(narrower.widths, (std::vector<int> { 1, 2, 3 }));
}

// The program's functions use the process-wide hive, which CTest points at a scratch file.
TEST(SettingsFunctions, UseTheProcessHiveOverTheConfiguredFile)
{
    const char* configured = std::getenv("HOLTER_REGISTRY");
    // Stops the test unless the process hive is on the configured file, before anything below
    // deletes or writes keys in it.
    ASSERT_NE(configured, nullptr);
    ASSERT_EQ(core::ProcessRegistry().filePath(), configured);
    const std::string section = "SettingsFunctionsTest";

    // Clears what an interrupted earlier run may have left, so the open without create finds no
    // section and the read must leave value at 7.
    DeleteSettingsSection(section);
    OpenSettingsSection(section, false);
    int value = 7;
    EXPECT_FALSE(ReadSettingsInt("Number", value, 0, 0));
    EXPECT_EQ(value, 7);

    OpenSettingsSection(section, true);
    WriteSettingsInt("Number", 42);
    WriteSettingsBool("Flag", true);
    WriteSettingsString("Name", "Петров");
    WriteSettingsTime("When", 45000.5);
    const uint8_t block[2] = { 7, 8 };
    WriteSettingsBinary("Block", block, 2);
    FakeGrid grid({ 50, 60 });
    WriteGridColWidths("Grid", grid);
    EXPECT_TRUE(SettingsValueExists("Number"));
    CloseSettingsSection();

    // On disk after the close, as another process would read it.
    const RegistryHive onDisk(configured);
    EXPECT_EQ(onDisk.readValue(TSettingsStore::SectionPath(section), "Number"), RegValue::Dword(42));
    EXPECT_EQ(onDisk.readValue(TSettingsStore::SectionPath(section), "Name"), RegValue::String("Петров"));

    OpenSettingsSection(section, false);
    bool flag = false;
    std::string name;
    TDateTime when = 0;
    uint8_t readBlock[2] = {};
    FakeGrid readGrid({ 1, 1 });
    // value still holds 7 from the refused read above, so the 42 checked below can only come from
    // this call.
    EXPECT_TRUE(ReadSettingsInt("Number", value, 0, 100));
    EXPECT_TRUE(ReadSettingsBool("Flag", flag));
    EXPECT_TRUE(ReadSettingsString("Name", name));
    EXPECT_TRUE(ReadSettingsTime("When", when));
    EXPECT_TRUE(ReadSettingsBinary("Block", readBlock, 2));
    EXPECT_TRUE(ReadGridColWidths("Grid", readGrid));
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(flag);
    EXPECT_EQ(name, "Петров");
    EXPECT_EQ(when, 45000.5);
    EXPECT_EQ(readBlock[1], 8);
    EXPECT_EQ(readGrid.widths, grid.widths);
    DeleteSettingsValue("Number");
    EXPECT_FALSE(SettingsValueExists("Number"));

    DeleteSettingsSection(section);
    EXPECT_FALSE(SettingsValueExists("Flag"));
    // Checks the key itself in the hive, because SettingsValueExists would also be false if the
    // section had merely been closed.
    EXPECT_FALSE(core::ProcessRegistry().keyExists(TSettingsStore::SectionPath(section)));
}

// Ends a real child process with a section still open, then reads the file from the parent. A fork
// is needed because saving at exit can't be watched from inside the process that exits.
TEST(SettingsFunctions, AnOpenSectionIsSavedAtExit)
{
    const std::string section = "SettingsExitTest";
    // Empties the stdio buffers before the fork; the child would otherwise inherit pending output
    // and print it a second time when it exits.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        OpenSettingsSection(section, true);
        WriteSettingsInt("Unclosed", 5);
        // The exit code tells the parent whether the write was still unsaved at this point: 0 if
        // dirty. Without that, a value saved at once by WriteSettingsInt would pass as one saved
        // at exit. It has to be std::exit, because _exit would skip the exit handlers and static
        // destructors that a save at exit depends on.
        std::exit(core::ProcessRegistry().dirty() ? 0 : 1); // no CloseSettingsSection
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the open section should have deferred the save";
    // The child's write never reaches the parent's own ProcessRegistry() memory, so the file is
    // loaded into a new hive.
    RegistryHive onDisk(core::ProcessRegistry().filePath());
    EXPECT_EQ(onDisk.readValue(TSettingsStore::SectionPath(section), "Unclosed"), RegValue::Dword(5));
    onDisk.deleteKey(TSettingsStore::SectionPath(section));
}
