/*
 * Takes TPrepare through naming a study, resetting, saving to a ".pre" file, loading it back and
 * recognising such a file by path. The fixture points the journal settings at a fresh scratch
 * folder, so the bare study names given to SaveToFile and LoadFromFile resolve there; that
 * settings source is shared state and has to be cleared after each test. Most file tests save
 * filledPrepare(), alter the bytes and check what the loader still accepts. The layout test builds
 * the expected file field by field, so a change of format has to be made there too.
 */
#include "study/recordingjournal/prepare.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/bytes.h"
#include "core/datetime.h"
#include "study/recordingjournal/journalsettings.h"
#include "support/journalfolder.h"
#include "support/scratchfolder.h"
#include "support/systemtime.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Each test gets its own data folder, named in the settings, and the built-in settings after it.
class PrepareTest : public ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        const std::string folder = m_dir.string() + "/";
        // The lambda holds its own copy of the folder string because it is called long after SetUp
        // has returned. Sleep times are fractions of a day: 22.5 / 24 is 22:30 and 6.0 / 24 is
        // 06:00.
        SetJournalSettingsSource([folder] {
            TJournalSettings s;
            s.DataPath = folder;
            s.BegSleep = 22.5 / 24;
            s.EndSleep = 6.0 / 24;
            return s;
        });
    }
    void TearDown() override
    {
        // The source is dropped before the folder goes, so no later test can be handed a path that
        // no longer exists.
        SetJournalSettingsSource({});
        fs::remove_all(m_dir);
        // With an error code, remove reports a parent that still holds other folders instead of
        // throwing out of TearDown.
        std::error_code ignored;
        fs::remove(m_dir.parent_path(), ignored); // only once empty
    }
};

SYSTEMTIME systemTime(int year, int month, int day, int hour, int minute)
{
    return testsupport::SystemTime(year, month, day, hour, minute);
}

// Gives the fields values that differ from those after Reset(), so one lost in saving or loading
// shows up in a comparison. The labels go in out of time order (100, 50, 900).
TPrepare filledPrepare()
{
    TPrepare p;
    p.Patient.SetName("иванов иван иванович");
    p.Patient.BirthDate = core::EncodeDate(1970, 1, 2);
    std::string note;
    // 1000 characters, 334 of them one byte and 666 two bytes long in UTF-8, so a length counted
    // in bytes differs from one counted in characters.
    for (int i = 0; i < 1000; ++i)
        note += (i % 3) ? "н" : "x";
    p.Patient.SetNote(note);
    p.Journal.RecorderWord = 5;
    p.Journal.SerialNumber = "4711";
    p.Journal.InitTime = core::EncodeDateTime(2025, 3, 3, 14, 7, 30, 0);
    p.Journal.AddLabel({ "Метка А", 100 });
    p.Journal.AddLabel({ "Метка Б", 50 });
    p.Journal.AddLabel({ "Метка В", 900 });
    p.SleepStart = 23.5 / 24;
    p.SleepEnd = 7.25 / 24;
    p.PacingType = 3;
    return p;
}

TEST(MakeRecorderStudyName, TypeCodeAndSetUpStamp)
{
    TdvxDeviceInfo device {};
    device.DeviceType = 5;
    TdvxDesktopInfo setup {};
    setup.NameStamp = systemTime(2025, 3, 3, 14, 7);
    setup.StudyStart = systemTime(2025, 3, 4, 9, 0); // not the stamp
    // Until Valid is set the name is empty, even though the stamp is already filled in.
    EXPECT_EQ(MakeRecorderStudyName(device, setup), "");
    setup.Valid = 1;
    EXPECT_EQ(MakeRecorderStudyName(device, setup), "5-{20250303-1407}");
    // 200 does not fit a signed byte; a conversion through one would print -56.
    device.DeviceType = 200;
    EXPECT_EQ(MakeRecorderStudyName(device, setup), "200-{20250303-1407}");
}

TEST_F(PrepareTest, StudyNameFromSurnameAndRecordingStart)
{
    TPrepare p;
    p.Patient.SetName("петров пётр");
    TdvxDesktopInfo setup {};
    setup.StudyStart = systemTime(2024, 12, 31, 23, 59);
    EXPECT_EQ(p.MakeStudyName(setup), "Петров-{20241231-2359}");
    // A two-digit year counts from 2000, so 24 gives 2024; month, day, hour and minute are padded
    // to two digits.
    setup.StudyStart = systemTime(24, 1, 5, 8, 3);
    EXPECT_EQ(p.MakeStudyName(setup), "Петров-{20240105-0803}");
    // Month 13 makes the whole stamp unusable: the surname stays and a fixed word replaces date
    // and time. The all-zero time below ends the same way.
    setup.StudyStart = systemTime(2024, 13, 5, 8, 3);
    EXPECT_EQ(p.MakeStudyName(setup), "Петров-{Неизвестно}");
    setup.StudyStart = SYSTEMTIME {};
    EXPECT_EQ(p.MakeStudyName(setup), "Петров-{Неизвестно}");
}

TEST_F(PrepareTest, ResetTakesTheSettingsAndClearsTheRest)
{
    TPrepare p = filledPrepare();
    // Dirties one reserved byte, since filledPrepare() leaves them alone and the last check would
    // otherwise prove nothing.
    p.Reserved[3] = 9;
    p.Reset();
    EXPECT_EQ(std::string(p.Signature.data()), "QOR Prepare Data File");
    // The text has 21 characters, so index 21 is the terminating zero that belongs to the stored
    // signature.
    EXPECT_EQ(p.Signature[21], '\0');
    EXPECT_EQ(p.FormatWord, 1u);
    EXPECT_EQ(p.Patient, TPatient());
    EXPECT_EQ(p.Journal, TJournal());
    EXPECT_EQ(p.SleepStart, 22.5 / 24);
    EXPECT_EQ(p.SleepEnd, 6.0 / 24);
    EXPECT_EQ(p.PacingType, 0);
    EXPECT_EQ(p.Reserved, (std::array<std::uint8_t, 64> {}));
}

TEST_F(PrepareTest, FileLayoutAndRoundTrip)
{
    const TPrepare p = filledPrepare();
    ASSERT_TRUE(p.SaveToFile("5-{20250303-1407}"));
    const fs::path path = m_dir / "5-{20250303-1407}.pre";
    ASSERT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(PreparationFilePath("5-{20250303-1407}"), path.string());
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1); // no temporary file left

    // Built with the plain writer rather than SaveToFile, so that a mistake in field order or
    // width cannot cancel itself out.
    Bytes expected;
    core::ByteWriter w(expected);
    const char signature[22] = "QOR Prepare Data File";
    w.bytes(std::span(reinterpret_cast<const std::uint8_t*>(signature), 22));
    w.u32(1);
    p.Patient.WriteToFile(w);
    p.Journal.WriteToFile(w);
    w.f64(23.5 / 24);
    w.f64(7.25 / 24);
    w.i32(3);
    w.zeros(64);
    const Bytes bytes = readFile(path);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(bytes[21], 0);
    EXPECT_EQ(bytes[22], 1); // format word at 22, patient section at 26
    // The patient section opens with its own size as 16 bits, low byte first, which is why the
    // second byte is shifted by 8.
    EXPECT_EQ(bytes[26] | bytes[27] << 8, p.Patient.GetSectionSize());

    TPrepare back;
    ASSERT_TRUE(back.LoadFromFile("5-{20250303-1407}"));
    EXPECT_EQ(back.Patient, p.Patient);
    EXPECT_EQ(back.Journal, p.Journal);
    EXPECT_EQ(back.Journal.Labels.size(), 3u);
    EXPECT_EQ(back.SleepStart, p.SleepStart);
    EXPECT_EQ(back.SleepEnd, p.SleepEnd);
    EXPECT_EQ(back.PacingType, 3);

    // Saving again replaces the file.
    TPrepare other;
    other.PacingType = -1;
    // The ".old" ending is replaced by ".pre" rather than kept, so this writes the same path as
    // the first save and the load below sees -1 instead of 3.
    ASSERT_TRUE(other.SaveToFile("5-{20250303-1407}.old"));
    ASSERT_TRUE(back.LoadFromFile("5-{20250303-1407}"));
    EXPECT_EQ(back.PacingType, -1);
}

TEST_F(PrepareTest, SignatureIsComparedWithoutCaseAndExtraBytesAreIgnored)
{
    ASSERT_TRUE(filledPrepare().SaveToFile("a"));
    Bytes bytes = readFile(m_dir / "a.pre");
    const std::string lower = "qor prepare data file";
    // Overwrites only the 21 letters; the zero at index 21 stays, and the loader insists on it.
    std::copy(lower.begin(), lower.end(), bytes.begin());
    bytes.push_back(0x55);
    bytes.push_back(0xAA);
    writeFile(m_dir / "a.pre", bytes);
    TPrepare p;
    EXPECT_TRUE(p.LoadFromFile("a"));
    // The name was set in lower case; SetName capitalised each word before it was saved.
    EXPECT_EQ(p.Patient.Name, "Иванов Иван Иванович");
}

TEST_F(PrepareTest, CutOrForeignFilesAreRejected)
{
    ASSERT_TRUE(filledPrepare().SaveToFile("a"));
    const Bytes good = readFile(m_dir / "a.pre");
    // Each shorter prefix has to fail, even one that lacks only the last reserved byte, so the
    // reserved tail is a required part of the file.
    for (std::size_t size = 0; size < good.size(); ++size) {
        TPrepare p;
        core::ByteReader r(std::span(good.data(), size));
        EXPECT_FALSE(p.ReadFrom(r)) << size;
    }
    // The same cuts through a real file: empty, just before the signature's zero, four bytes into
    // the patient section, and one byte short.
    for (std::size_t size : { std::size_t { 0 }, std::size_t { 21 }, std::size_t { 30 }, good.size() - 1 }) {
        writeFile(m_dir / "cut.pre", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)));
        TPrepare p;
        EXPECT_FALSE(p.LoadFromFile("cut")) << size;
    }

    Bytes foreign = good;
    foreign[4] = 'X'; // "QOR XrepARE ..."
    writeFile(m_dir / "foreign.pre", foreign);
    Bytes longer = good;
    longer[21] = 'X'; // the signature runs on without its zero
    writeFile(m_dir / "longer.pre", longer);
    for (const char* name : { "foreign", "longer", "missing" }) {
        TPrepare p;
        EXPECT_FALSE(p.LoadFromFile(name)) << name;
    }
}

TEST_F(PrepareTest, OnlyPreparationFilesAreRecognised)
{
    ASSERT_TRUE(filledPrepare().SaveToFile("5-{20250303-1407}"));
    EXPECT_TRUE(IsPreparationFile((m_dir / "5-{20250303-1407}.pre").string()));

    const Bytes good = readFile(m_dir / "5-{20250303-1407}.pre");
    writeFile(m_dir / "study.ecg", good); // a preparation file's bytes under another extension
    // Right extension and full length, but the signature does not match, so the name alone is not
    // enough.
    writeFile(m_dir / "other.pre", Bytes(good.size(), 'Q')); // a ".pre" of someone else
    // 21 bytes hold all the letters of the signature but not its zero.
    writeFile(m_dir / "short.pre", Bytes(good.begin(), good.begin() + 21));
    fs::create_directory(m_dir / "folder.pre");
    // The link points to a valid preparation file and is still refused, so only a regular file at
    // the path itself counts.
    fs::create_symlink(m_dir / "5-{20250303-1407}.pre", m_dir / "link.pre");
    for (const char* name : { "study.ecg", "other.pre", "short.pre", "folder.pre", "link.pre", "none.pre" })
        EXPECT_FALSE(IsPreparationFile((m_dir / name).string())) << name;
}

TEST_F(PrepareTest, FailedSaveLeavesNoFileBehind)
{
    // The save must fail without creating the missing folder, which the empty scratch folder then
    // confirms.
    testsupport::KeepJournalIn((m_dir / "no such folder").string());
    EXPECT_FALSE(filledPrepare().SaveToFile("x"));
    EXPECT_TRUE(fs::is_empty(m_dir));
}

} // namespace
