/*
 * Checks how a TJournal is kept in memory and stored as a binary section of a study. Expected
 * bytes are written out field by field, compared with the journal's own output and read back, so
 * that layout, declared length and text encoding are fixed from both sides. A section is a main
 * block with its length in front, followed by the profile, the labels and 32 reserved bytes.
 * Damaged input has to be refused with the journal left cleared. A new journal takes its
 * frequencies and profile from the installed settings source, so the fixture sets that before a
 * test creates one.
 */
#include "study/recordingjournal/journal.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/bytes.h"
#include "core/codepage.h"
#include "core/datetime.h"
#include "study/recordingjournal/devicename.h"
#include "study/recordingjournal/journalsettings.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Installs known settings for one test and restores the built-in ones after it.
class JournalTest : public ::testing::Test
{
protected:
    // A source that answers with fixed values makes the defaults of a new TJournal predictable:
    // 20, 45 and the profile below.
    void SetUp() override
    {
        SetJournalSettingsSource([] {
            TJournalSettings s;
            s.DayFreq = 20;
            s.NightFreq = 45;
            s.Profile = profile();
            return s;
        });
    }
    // The source and the device name hook are set through free functions and outlive the test
    // object, so they must be reset here or later tests would see them.
    void TearDown() override
    {
        SetJournalSettingsSource({});
        SetDvxDeviceNameProc(nullptr);
    }

    static TProfileRef profile()
    {
        TProfileRef p {};
        // Distinct non-zero bytes, 1 to 48, so a default profile cannot be mistaken for a zeroed
        // or shifted one.
        for (std::size_t i = 0; i < p.size(); ++i)
            p[i] = static_cast<std::uint8_t>(i + 1);
        return p;
    }
};

Bytes written(const TJournal& j)
{
    Bytes bytes;
    core::ByteWriter w(bytes);
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros can be used only in functions
    // returning void.
    EXPECT_TRUE(j.WriteToFile(w));
    return bytes;
}

// Writes a text as the section stores it: a 32-bit length followed by the characters, with no
// terminator. The length counts CP1251 bytes, so a Cyrillic letter adds one and not two.
void putText(core::ByteWriter& w, const std::string& utf8)
{
    const std::string cp = core::Utf8ToCp1251(utf8);
    w.i32(static_cast<std::int32_t>(cp.size()));
    w.bytes(std::span(reinterpret_cast<const std::uint8_t*>(cp.data()), cp.size()));
}

TDateTime at(int hour, int minute)
{
    return core::EncodeDateTime(2025, 3, 3, hour, minute, 0, 0);
}

// Gives the fields and lists recognizable values, so that one skipped or swapped in writing or
// reading shows up in a comparison.
TJournal fullJournal()
{
    TJournal j;
    j.Identifier = "ИД-17";
    j.MedCard = "МК 4711";
    j.Palate = "12";
    j.Department = "Кардиология";
    j.Doctor = "Сидоров С.С.";
    j.Diagnost = "Кузнецова А.А.";
    j.Assistant = "Орлова";
    j.AddDrug({ "Аспирин", 2, at(9, 0) });
    j.AddActivity({ "Ходьба", at(10, 0), at(10, 30), 3 });
    j.AddSymptom({ "Боль", 5, at(11, 15), 1 });
    // Interval bounds are fractions of a day: 8.0 / 24 is eight in the morning.
    j.AddInterval({ 8.0 / 24, 9.0 / 24, 15 });
    j.AddInterval({ 13.0 / 24, 14.0 / 24, 10 });
    // Added with the later position first, so that the byte comparison also checks the sorting by
    // position.
    j.AddLabel({ "Метка 1", 1500 });
    j.AddLabel({ "", 20 });
    j.DayFreq = 15;
    j.NightFreq = 60;
    j.SetSiteCode(5);
    j.OptionValue = -7;
    j.SetOptionCode(2);
    j.SleepQuality = 3;
    j.RecorderWord = (7u << 16) | 5u;
    j.SerialNumber = "000123";
    j.Profile[0] = 'X';
    j.InitTime = at(8, 30);
    return j;
}

TEST_F(JournalTest, EmptySectionIs176BytesOfTheTableAndReadsBack)
{
    const TJournal empty;
    EXPECT_EQ(empty.DayFreq, 20);
    EXPECT_EQ(empty.NightFreq, 45);
    EXPECT_EQ(empty.Profile, profile());

    Bytes expected;
    core::ByteWriter w(expected);
    // The declared length counts from its own first byte to the end of the start time: 4 + 7 * 4 +
    // 3 * 4 + 2 * 4 + 4 + 20 + 4 + 8 = 88. The profile, labels and reserved bytes are outside it
    // and add 4 + 48 + 4 + 32 = 88 more.
    w.u32(88);
    for (int i = 0; i < 7; ++i)
        w.i32(0); // texts
    w.i32(0); // drugs
    w.i32(0); // activities
    w.i32(0); // symptoms
    w.i32(20);
    w.i32(45);
    w.i32(0); // intervals
    w.zeros(20); // site, option value, option code, sleep quality, recorder word
    w.i32(0); // serial
    w.f64(0);
    w.i32(48);
    w.bytes(profile());
    w.i32(0); // labels
    w.zeros(32);

    EXPECT_EQ(empty.GetSectionSize(), 88);
    const Bytes bytes = written(empty);
    ASSERT_EQ(bytes.size(), 176u);
    EXPECT_EQ(bytes, expected);

    // Starts out filled, so a field that the reader left untouched would keep its old value and
    // fail the comparison.
    TJournal back = fullJournal();
    core::ByteReader r(bytes);
    ASSERT_TRUE(back.ReadFromFile(r));
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(back, empty);
}

TEST_F(JournalTest, FullSectionIsByteExactAndReadsBack)
{
    const TJournal j = fullJournal();

    Bytes expected;
    core::ByteWriter w(expected);
    w.u32(0); // T, set below
    for (const char* text : { "ИД-17", "МК 4711", "12", "Кардиология", "Сидоров С.С.", "Кузнецова А.А.", "Орлова" })
        putText(w, text);
    w.i32(1);
    putText(w, "Аспирин");
    w.i32(2);
    w.f64(at(9, 0));
    w.i32(1);
    putText(w, "Ходьба");
    w.f64(at(10, 0));
    w.f64(at(10, 30));
    w.u8(3);
    w.i32(1);
    putText(w, "Боль");
    w.i32(5);
    w.f64(at(11, 15));
    w.u8(1);
    w.i32(15);
    w.i32(60);
    w.i32(2);
    w.f64(8.0 / 24);
    w.f64(9.0 / 24);
    w.i32(15);
    w.f64(13.0 / 24);
    w.f64(14.0 / 24);
    w.i32(10);
    w.i32(5);
    w.i32(-7);
    w.i32(2);
    w.i32(3);
    w.u32((7u << 16) | 5u);
    putText(w, "000123");
    w.f64(at(8, 30));
    const std::uint32_t t = static_cast<std::uint32_t>(expected.size());
    // The length can be filled in only now, when the main block is complete. What is written from
    // here on is not counted in it.
    w.patchU32(0, t);
    w.i32(48);
    w.bytes(j.Profile);
    w.i32(2);
    w.i32(20); // sorted by position
    putText(w, "");
    w.i32(1500);
    putText(w, "Метка 1");
    w.zeros(32);

    // 88 + the eight texts + the records.
    const std::uint32_t texts = 5 + 7 + 2 + 11 + 12 + 14 + 6 + 6;
    // The fixed part of each record includes its text length word: 16 for a drug, 21 for an
    // activity, 17 for a symptom, and 20 for an interval, which has no text. With 63 bytes of
    // texts the sum is 262.
    EXPECT_EQ(t, 88 + texts + (16 + 7) + (21 + 6) + (17 + 4) + 2 * 20);
    EXPECT_EQ(j.GetSectionSize(), static_cast<std::int32_t>(t));
    EXPECT_EQ(written(j), expected);

    TJournal back;
    core::ByteReader r(expected);
    ASSERT_TRUE(back.ReadFromFile(r));
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(back, j);
}

TEST_F(JournalTest, RecordSizesCountInTheDeclaredLength)
{
    TJournal a;
    a.AddActivity({ "abcde", at(1, 0), at(2, 0), 0 });
    // 21 fixed bytes and 5 of text. The last field takes a single byte and there is no padding,
    // and the same holds for the symptom with 17 + 5.
    EXPECT_EQ(a.GetSectionSize(), 88 + 26);
    TJournal s;
    s.AddSymptom({ "abcde", 1, at(1, 0), 0 });
    EXPECT_EQ(s.GetSectionSize(), 88 + 22);
    for (const TJournal* j : { &a, &s }) {
        const Bytes bytes = written(*j);
        TJournal back;
        core::ByteReader r(bytes);
        ASSERT_TRUE(back.ReadFromFile(r));
        EXPECT_EQ(back, *j);
    }
}

// A profile is read only when its stored length is 48. For another length no profile bytes are
// expected, and the reader goes straight on to the label count.
TEST_F(JournalTest, AnotherProfileLengthKeepsTheDefaultAndIsFollowedByTheLabelCount)
{
    TJournal stored;
    // Differs from the default, so the check below shows that the stored bytes were not taken.
    stored.Profile.fill(0xEE);
    stored.AddLabel({ "x", 3 });
    Bytes bytes = written(stored);
    // The declared length is also the offset of the word that follows the main block, which holds
    // the profile length.
    const std::size_t after = static_cast<std::size_t>(stored.GetSectionSize());
    // Drop the 48-byte header and put 47 in its length word: the label count follows directly.
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(after + 4),
        bytes.begin() + static_cast<std::ptrdiff_t>(after + 4 + 48));
    // The word is little-endian and 48 fits in its lowest byte, so changing that one byte is
    // enough.
    bytes[after] = 47;

    TJournal back;
    core::ByteReader r(bytes);
    ASSERT_TRUE(back.ReadFromFile(r));
    EXPECT_EQ(back.Profile, profile());
    ASSERT_EQ(back.Labels.size(), 1u);
    EXPECT_EQ(back.Labels[0], (TPatientLabel { "x", 3 }));
}

TEST_F(JournalTest, LabelTextsAreCutTo260Cp1251BytesSoEveryWrittenStudyReadsBack)
{
    std::string cyrillic;
    for (int i = 0; i < 300; ++i)
        cyrillic += "ы"; // two UTF-8 bytes, one CP1251 byte
    TJournal j;
    j.AddLabel({ cyrillic, 1 });
    ASSERT_EQ(j.Labels.size(), 1u);
    // The text had 300 letters, which are 600 bytes in UTF-8 and 300 in CP1251. The limit applies
    // to the CP1251 form, so 260 whole letters stay.
    EXPECT_EQ(core::Utf8CharCount(j.Labels[0].Text), 260u);

    // A label assigned directly is cut when written.
    j.Labels.push_back({ cyrillic, 2 });
    const Bytes bytes = written(j);
    TJournal back;
    core::ByteReader r(bytes);
    ASSERT_TRUE(back.ReadFromFile(r));
    ASSERT_EQ(back.Labels.size(), 2u);
    EXPECT_EQ(back.Labels[1].Text, j.Labels[0].Text);

    // A file holding a 261-byte label is refused; 260 bytes read back.
    for (std::uint32_t length : { 260u, 261u }) {
        SCOPED_TRACE(length);
        TJournal empty;
        Bytes raw = written(empty);
        // The count takes 4 bytes and the reserved tail 32. With them gone, a label can be
        // appended by hand in the place where the list begins.
        raw.resize(raw.size() - 36); // drop the zero label count and the reserved bytes
        core::ByteWriter w(raw);
        w.i32(1);
        w.i32(77);
        w.u32(length);
        w.zeros(length);
        w.zeros(32);
        // Fills the label text, which sits directly before the 32 reserved bytes.
        std::fill(raw.end() - 32 - length, raw.end() - 32, 'z');
        TJournal read;
        core::ByteReader rr(raw);
        // Both lengths agree with the bytes present, so the refusal of 261 rests on the limit
        // alone.
        EXPECT_EQ(read.ReadFromFile(rr), length == 260);
        if (length == 260) {
            ASSERT_EQ(read.Labels.size(), 1u);
            EXPECT_EQ(read.Labels[0].Text, std::string(260, 'z'));
        }
    }
}

TEST_F(JournalTest, ListsStaySortedHoweverTheyArrive)
{
    TJournal j;
    j.AddDrug({ "c", 0, at(10, 0) });
    j.AddDrug({ "a", 0, at(8, 0) });
    j.AddDrug({ "b", 0, at(9, 0) });
    ASSERT_EQ(j.Drugs.size(), 3u);
    EXPECT_EQ(j.Drugs[0].Name + j.Drugs[1].Name + j.Drugs[2].Name, "abc");

    // Written unsorted by someone else, read back sorted; a NaN time sorts last and crashes nothing.
    TJournal unsorted;
    // Assigned directly, so the sorting done by AddDrug is bypassed. A NaN compares false with any
    // number, which would break the ordering std::sort relies on unless the comparison treats it
    // separately.
    unsorted.Drugs = { { "late", 0, at(20, 0) }, { "nan", 0, std::numeric_limits<double>::quiet_NaN() },
        { "early", 0, at(1, 0) } };
    unsorted.Labels = { { "b", 9 }, { "a", -4 } };
    unsorted.Activities = { { "2", at(5, 0), at(6, 0), 0 }, { "1", at(4, 0), at(7, 0), 0 } };
    const Bytes bytes = written(unsorted);
    TJournal back;
    core::ByteReader r(bytes);
    ASSERT_TRUE(back.ReadFromFile(r));
    EXPECT_EQ(back.Drugs[0].Name, "early");
    EXPECT_EQ(back.Drugs[1].Name, "late");
    EXPECT_EQ(back.Drugs[2].Name, "nan");
    EXPECT_EQ(back.Labels[0].Text, "a");
    // Ordered by start: this activity begins at four and the other at five, although it ends
    // later.
    EXPECT_EQ(back.Activities[0].Description, "1");
}

// Codes out of range are brought to the nearest limit, 0 to 5 for the site and at most 3 for the
// option, and deletions with an index outside the list do nothing.
TEST_F(JournalTest, SettersDeletesAndAssign)
{
    TJournal j;
    j.SetSiteCode(9);
    EXPECT_EQ(j.SiteCode, 5);
    j.SetSiteCode(-1);
    EXPECT_EQ(j.SiteCode, 0);
    j.SetOptionCode(4);
    EXPECT_EQ(j.OptionCode, 3);

    j = fullJournal();
    // There are two intervals and two labels, so 2, -1 and 5 are all outside.
    j.DeleteInterval(2);
    j.DeleteInterval(-1);
    j.DeleteLabel(5);
    EXPECT_EQ(j.Intervals.size(), 2u);
    EXPECT_EQ(j.Labels.size(), 2u);
    j.DeleteInterval(0);
    // Labels are sorted by position, so index 1 is the one at 1500 and the one at 20 remains.
    j.DeleteLabel(1);
    ASSERT_EQ(j.Intervals.size(), 1u);
    EXPECT_EQ(j.Intervals[0].Frequency, 10);
    ASSERT_EQ(j.Labels.size(), 1u);
    EXPECT_EQ(j.Labels[0].Position, 20);

    TJournal copy;
    copy.Assign(fullJournal());
    EXPECT_EQ(copy, fullJournal());
    copy.Clear();
    // Cleared means equal to a new journal, with the frequencies and profile of the settings
    // source and not zeros.
    EXPECT_EQ(copy, TJournal());
}

TEST_F(JournalTest, DeviceNameComesThroughTheRecorderLibraryHook)
{
    TJournal j;
    // The device type is the lowest byte alone, here 5. The bits above it are set to show that
    // they are not passed to the hook.
    j.RecorderWord = (3u << 16) | 0x0205u; // low byte 5
    EXPECT_EQ(j.GetDeviceName(), "Неизвестный");

    SetDvxDeviceNameProc([](std::uint8_t type, char* buffer) -> char* {
        if (type == 5)
            std::strcpy(buffer, "\xD5\xEE\xEB\xF2\xE5\xF0 5"); // "Холтер 5" in CP1251
        else
            std::memset(buffer, 'A', 32); // no terminator: must be cut, never over-read
        return buffer;
    });
    EXPECT_EQ(j.GetDeviceName(), "Холтер 5");
    j.RecorderWord = 6;
    // The hook filled 32 bytes with letters. The last place belongs to the terminator, so 31
    // remain.
    EXPECT_EQ(j.GetDeviceName(), std::string(31, 'A'));
}

// A code without a text of its own is shown by its number, as with 12, while 0 is shown as
// unknown.
TEST(RecordingEndText, ReasonsAsTheWindowsShowThem)
{
    EXPECT_EQ(RecordingEndText(1, true), "Отключение кабеля пациента");
    EXPECT_EQ(RecordingEndText(9, true), "Сбой записи на карту памяти");
    EXPECT_EQ(RecordingEndText(16, false), "Заполнение памяти");
    EXPECT_EQ(RecordingEndText(0, true), "Неизвестно");
    EXPECT_EQ(RecordingEndText(255, false), "Штатное завершение");
    EXPECT_EQ(RecordingEndText(12, true), "Код 12");
}

// Every way the section can be cut or damaged: refused, the journal cleared, nothing crashes.
TEST_F(JournalTest, DamagedSectionsAreRejectedAndLeaveAClearedJournal)
{
    // The undamaged section from which each case is derived. Its main block is 262 bytes long.
    const Bytes good = written(fullJournal());
    const std::size_t t = static_cast<std::size_t>(fullJournal().GetSectionSize());
    // Takes the bytes by value and returns the changed copy, so the good section stays intact for
    // the next case. The value is stored little-endian.
    auto setI32 = [](Bytes b, std::size_t at, std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
        return b;
    };
    // Offsets in the full journal's main block.
    const std::size_t drugCount = 4 + 7 * 4 + 5 + 7 + 2 + 11 + 12 + 14 + 6;
    // Skips the drug count and its one record: name length, 7 letters, quantity and time. That
    // leads from offset 89 to 116.
    const std::size_t activityCount = drugCount + 4 + 4 + 7 + 4 + 8;
    const std::size_t labelCount = t + 4 + 48;
    Bytes leftover = good;
    // Adds a byte at the end of the main block and then raises the declared length to match. The
    // lengths agree, but the fields end one byte early.
    leftover.insert(leftover.begin() + static_cast<std::ptrdiff_t>(t), 0);
    leftover = setI32(leftover, 0, static_cast<std::int32_t>(t + 1));

    // Each row breaks one thing. The label length sits 8 bytes after the label count, behind the
    // count itself and the first label's position.
    const struct
    {
        const char* what;
        Bytes bytes;
    } cases[] = {
        { "T of 87", setI32(good, 0, 87) },
        { "negative T", setI32(good, 0, -1) },
        { "T past the file", setI32(good, 0, 0x7FFFFFF0) },
        { "a byte left over in the main block", leftover },
        { "the last field runs past T", setI32(good, 0, static_cast<std::int32_t>(t - 1)) },
        { "negative drug count", setI32(good, drugCount, -1) },
        { "drug count beyond the block", setI32(good, drugCount, 1000000) },
        { "activity count one too many", setI32(good, activityCount, 2) },
        { "negative label count", setI32(good, labelCount, -2) },
        { "label count beyond the file", setI32(good, labelCount, 0x10000000) },
        { "label count one too many", setI32(good, labelCount, 3) },
        { "negative label length", setI32(good, labelCount + 8, -1) },
        { "first text longer than the block", setI32(good, 4, static_cast<std::int32_t>(t)) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Filled beforehand, so that an early refusal which forgot to clear the journal would be
        // noticed.
        TJournal j = fullJournal();
        core::ByteReader r(c.bytes);
        EXPECT_FALSE(j.ReadFromFile(r));
        // The reader has to be left in its failed state too, so that code reading on from it
        // cannot take the following bytes as valid.
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(j, TJournal());
    }
    // Tries each shorter length from 0 up to one byte less than the whole, so a cut inside the
    // reserved tail has to be refused as well.
    for (std::size_t size = 0; size < good.size(); ++size) {
        SCOPED_TRACE(size);
        TJournal j = fullJournal();
        core::ByteReader r(std::span(good.data(), size));
        EXPECT_FALSE(j.ReadFromFile(r));
        EXPECT_EQ(j, TJournal());
    }
}

TEST_F(JournalTest, RandomDamageNeverCrashesTheReader)
{
    const Bytes good = written(fullJournal());
    // A fixed seed makes a failing round come back in the next run.
    std::mt19937 random(20250303);
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes = good;
        // Changes one to four bytes. A new value may equal the old one, or alter just a letter or
        // a number, so a damaged section can still be valid.
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < flips; ++i)
            bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        TJournal j;
        core::ByteReader r(bytes);
        // Either outcome is accepted, but not a mixture: a reader still in order and within its
        // bytes, or a cleared journal.
        if (j.ReadFromFile(r)) {
            EXPECT_TRUE(r.ok());
            EXPECT_LE(r.position(), bytes.size());
        } else {
            EXPECT_EQ(j, TJournal());
        }
    }
}

// An ECG study of one day starting at 10:00 with 250 samples a second.
TTimeBase dayStudy()
{
    TTimeBase study;
    study.Start = at(10, 0);
    study.Kind = 1;
    // 24 hours of 3600 seconds at 250 samples each. Sample 1000 is thus four seconds after the
    // start.
    study.SampleCount = 21600000;
    return study;
}

TEST_F(JournalTest, FragmentKeepsWhatFallsInTheStretchRebased)
{
    const TTimeBase study = dayStudy();
    // Entries and expected values go through the same conversion, so times at the very edge of the
    // stretch can be compared exactly.
    auto time = [&](std::int32_t n) { return SampleToDateTime(study, n); };
    TJournal j = fullJournal();
    j.Drugs.clear();
    j.Activities.clear();
    j.Symptoms.clear();
    j.Labels.clear();
    // Both ends belong to the stretch 1000 to 2000: the labels on them stay, and those one sample
    // outside, at 999 and 2001, go.
    j.AddLabel({ "до", 999 });
    j.AddLabel({ "в начале", 1000 });
    j.AddLabel({ "внутри", 1500 });
    j.AddLabel({ "в конце", 2000 });
    j.AddLabel({ "после", 2001 });
    j.AddDrug({ "до", 1, time(500) });
    j.AddDrug({ "внутри", 2, time(1200) });
    j.AddDrug({ "после", 3, time(2500) });
    j.AddSymptom({ "внутри", 4, time(2000), 1 });
    j.AddSymptom({ "после", 5, time(2001), 1 });
    j.AddActivity({ "кончилась до", time(100), time(999), 0 });
    j.AddActivity({ "накрывает", time(200), time(5000), 1 });
    j.AddActivity({ "внутри", time(1100), time(1900), 2 });
    // Begins on the last sample, so cutting it to the stretch would leave no duration, and it is
    // dropped. The symptom at the same moment is kept.
    j.AddActivity({ "с последнего", time(2000), time(2100), 3 });

    TJournal expected = j;
    // Label positions are counted from the start of the fragment, so 1500 becomes 500. Times of
    // drugs, symptoms and activities remain absolute.
    expected.Labels = { { "в начале", 0 }, { "внутри", 500 }, { "в конце", 1000 } };
    expected.Drugs = { { "внутри", 2, time(1200) } };
    expected.Symptoms = { { "внутри", 4, time(2000), 1 } };
    // The activity that covers the stretch is cut to its ends, and the one inside keeps its own
    // times.
    expected.Activities = { { "накрывает", time(1000), time(2000), 1 }, { "внутри", time(1100), time(1900), 2 } };

    Bytes bytes;
    core::ByteWriter w(bytes);
    ASSERT_TRUE(j.WriteFragmentToFile(w, 1000, 2000, study));
    EXPECT_EQ(bytes, written(expected));
    // The size given for a stretch has to match the filtered and cut entries, not the whole
    // journal.
    EXPECT_EQ(j.GetSectionSize(1000, 2000, study), expected.GetSectionSize());
    EXPECT_EQ(expected.Intervals, fullJournal().Intervals); // intervals whole

    TJournal back;
    core::ByteReader r(bytes);
    ASSERT_TRUE(back.ReadFromFile(r));
    EXPECT_EQ(back, expected);
}

} // namespace
