/*
 * Checks how a TPatient record is stored, normalised and read out. The storage tests build the
 * expected section by hand with core::ByteWriter, compare it with what WriteToFile produces, and
 * then read it back through ReadFromFile into a record whose earlier contents are known. Damaged
 * and cut-off copies of a good section must fail and leave a default record. The remaining tests
 * cover the setters, the parts of a name, the age and Assign. Tests that need values the setters
 * would alter write the public fields directly.
 */
#include "study/patient/patient.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/bytes.h"
#include "core/codepage.h"
#include "core/datetime.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// EXPECT_TRUE rather than ASSERT_TRUE, because gtest's ASSERT macros can't be used in a function
// that returns a value.
Bytes written(const TPatient& p)
{
    Bytes bytes;
    core::ByteWriter w(bytes);
    EXPECT_TRUE(p.WriteToFile(w));
    return bytes;
}

// A section text as the file holds it: i32 count, CP1251 bytes.
void putPatientText(core::ByteWriter& w, const std::string& cp1251)
{
    w.i32(static_cast<std::int32_t>(cp1251.size()));
    w.bytes(std::span(reinterpret_cast<const std::uint8_t*>(cp1251.data()), cp1251.size()));
}

// The values are already in range and in normalised form, and every character exists in CP1251, so
// a round trip must return an equal record. A value that a setter or the reader changes would
// break the tests that compare with this record.
TPatient fullPatient()
{
    TPatient p;
    p.SetName("Петров Пётр Петрович");
    p.SetSex(1);
    p.BirthDate = core::EncodeDate(1961, 4, 12);
    p.SetHeight(182);
    p.SetWeight(91);
    p.Address = "Москва, ул. Лесная, 5";
    p.Phone = "+7 495 000-00-00";
    p.Additional = "доп";
    p.Insurance = "СК «Здоровье»";
    p.Policy = "7700 123456";
    p.Note = "Жалобы на перебои\r\nв работе сердца";
    return p;
}

TEST(Patient, EmptySectionIs92BytesOfTheTableAndReadsBack)
{
    Bytes expected;
    core::ByteWriter w(expected);
    // The leading size counts itself and all fields up to the note: 4 + name length 4 + sex 4 +
    // birth date 8 + height 4 + weight 4 + six text lengths 24 = 52.
    w.u32(52);
    w.i32(0); // name
    w.i32(0); // sex
    w.f64(0); // birth date
    w.i32(0); // height
    w.i32(0); // weight
    for (int i = 0; i < 6; ++i)
        w.i32(0); // address, phone, additional, insurance, policy, note
    // These 40 bytes lie outside the size above, so the section takes 52 + 40 = 92 bytes.
    w.zeros(40);

    const TPatient empty;
    EXPECT_EQ(empty.GetSectionSize(), 52);
    const Bytes bytes = written(empty);
    ASSERT_EQ(bytes.size(), 92u);
    EXPECT_EQ(bytes, expected);

    // Reading into a filled record shows that empty items overwrite old values instead of leaving
    // them behind.
    TPatient back = fullPatient();
    back.StudyDate = 45000;
    core::ByteReader r(bytes);
    ASSERT_TRUE(back.ReadFromFile(r));
    EXPECT_EQ(r.position(), 92u);
    TPatient expectedBack;
    expectedBack.StudyDate = 45000; // not part of the section: kept
    EXPECT_EQ(back, expectedBack);
}

TEST(Patient, FullSectionIsByteExactInCp1251AndReadsBack)
{
    const TPatient p = fullPatient();
    const std::string name = core::Utf8ToCp1251(p.Name);
    ASSERT_EQ(name.size(), 20u); // one byte per letter on disk

    Bytes expected;
    core::ByteWriter w(expected);
    // The order is the order in the section, since the loop below writes the texts as they stand
    // here.
    const std::string texts[]
        = { core::Utf8ToCp1251(p.Address), core::Utf8ToCp1251(p.Phone), core::Utf8ToCp1251(p.Additional),
              core::Utf8ToCp1251(p.Insurance), core::Utf8ToCp1251(p.Policy), core::Utf8ToCp1251(p.Note) };
    // The fixed 52 bytes plus the text bytes as CP1251: 52 + 20 for the name + 98 for the six
    // other texts = 170. Counting UTF-8 bytes would give a larger, wrong size.
    std::uint32_t t = 52 + static_cast<std::uint32_t>(name.size());
    for (const std::string& text : texts)
        t += static_cast<std::uint32_t>(text.size());
    w.u32(t);
    putPatientText(w, name);
    w.i32(1);
    w.f64(core::EncodeDate(1961, 4, 12));
    w.i32(182);
    w.i32(91);
    for (const std::string& text : texts)
        putPatientText(w, text);
    w.zeros(40);

    EXPECT_EQ(p.GetSectionSize(), static_cast<std::int32_t>(t));
    const Bytes bytes = written(p);
    EXPECT_EQ(bytes, expected);
    // "П" of the name is CP1251 0xCF right after the length.
    EXPECT_EQ(bytes[8], 0xCF);

    TPatient back;
    core::ByteReader r(bytes);
    ASSERT_TRUE(back.ReadFromFile(r));
    EXPECT_EQ(back, p);
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(Patient, DamagedSectionsAreRejectedAndLeaveAnEmptyRecord)
{
    const Bytes good = written(fullPatient());
    const std::uint32_t t = static_cast<std::uint32_t>(good[0] | good[1] << 8 | good[2] << 16 | good[3] << 24);

    // Makes a copy whose block before the reserved bytes is longer or shorter by sizeDelta, then
    // stores newT as its size. The reserved bytes are put back behind it, so a failure comes from
    // the block and not from a short file. With t = 170, patched(171, 1) leaves one spare byte
    // after the note, while patched(169, 0) makes the note run one byte over.
    auto patched = [&](std::uint32_t newT, std::int64_t sizeDelta) {
        Bytes b(good.begin(), good.begin() + t);
        if (sizeDelta < 0)
            b.resize(b.size() - static_cast<std::size_t>(-sizeDelta));
        else
            b.insert(b.end(), static_cast<std::size_t>(sizeDelta), 0);
        b.insert(b.end(), good.begin() + t, good.end());
        for (int i = 0; i < 4; ++i)
            b[i] = static_cast<std::uint8_t>(newT >> (8 * i));
        return b;
    };
    // Takes the bytes by value, so each case damages its own copy. Offset 0 is the section size
    // and offset 4 the name length, both low byte first.
    auto setU32 = [](Bytes b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        return b;
    };

    const struct
    {
        const char* what;
        Bytes bytes;
    } cases[] = {
        { "T of 51", setU32(good, 0, 51) },
        { "T of 0", setU32(good, 0, 0) },
        { "T far beyond the file", setU32(good, 0, 0xFFFFFFF0u) },
        { "the note ends one byte before the block's end", patched(t + 1, 1) },
        { "the note ends one byte after the block's end", patched(t - 1, 0) },
        { "name length past the block", setU32(good, 4, t) },
        { "negative name length", setU32(good, 4, 0xFFFFFFFFu) },
        { "reserved bytes missing", Bytes(good.begin(), good.end() - 1) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts filled, so the comparison with TPatient() shows that a failed read clears the
        // record and doesn't keep old or half-read fields.
        TPatient p = fullPatient();
        core::ByteReader r(c.bytes);
        EXPECT_FALSE(p.ReadFromFile(r));
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(p, TPatient());
    }

    // Each shorter prefix, from no bytes to one byte missing, must fail wherever the cut falls.
    for (std::size_t size = 0; size < good.size(); ++size) {
        SCOPED_TRACE(size);
        TPatient p = fullPatient();
        core::ByteReader r(std::span(good.data(), size));
        EXPECT_FALSE(p.ReadFromFile(r));
        EXPECT_EQ(p, TPatient());
    }
}

TEST(Patient, ReadingKeepsTheInvariantsWhateverTheFileHolds)
{
    // The writer stores these values as they are; correcting them is the reader's work. Unlike
    // SetName, which ignores a name with forbidden characters, reading replaces each one with an
    // underscore, so the rest of the name survives.
    TPatient stored;
    stored.Name = "Иванов/..\\Иван"; // not through SetName
    stored.Sex = 7;
    stored.Height = 350;
    stored.Weight = -3;
    const Bytes bytes = written(stored);

    TPatient back;
    core::ByteReader r(bytes);
    ASSERT_TRUE(back.ReadFromFile(r));
    EXPECT_EQ(back.Name, "Иванов_.._Иван");
    EXPECT_TRUE(TPatient::IsValidName(back.Name));
    EXPECT_EQ(back.Sex, 2);
    EXPECT_EQ(back.Height, 300);
    EXPECT_EQ(back.Weight, 0);
}

TEST(Patient, TextWithAZeroByteIsCutThereAndTheNextItemsStillRead)
{
    TPatient stored;
    // The explicit length is needed because building from the literal alone would stop at the zero
    // byte. The stored count covers the text behind the zero too, so the reader must step over all
    // of it to find the phone.
    stored.Address = std::string("ул. Лесная\0кв. 5", 20 + 1 + 6);
    stored.Phone = "123";
    stored.Policy = "П-1";
    const Bytes bytes = written(stored);

    TPatient back;
    core::ByteReader r(bytes);
    ASSERT_TRUE(back.ReadFromFile(r));
    EXPECT_EQ(back.Address, "ул. Лесная");
    EXPECT_EQ(back.Phone, "123");
    EXPECT_EQ(back.Policy, "П-1");
}

TEST(Patient, SetNameNormalisesWithoutTheProcessLocale)
{
    const struct
    {
        const char* before;
        const char* input;
        const char* after;
    } cases[] = {
        { "", "  иВАНОВ иван петрович \t", "Иванов Иван Петрович" },
        { "", "ёлкин,анна.сергеевна", "Ёлкин,Анна.Сергеевна" },
        { "", "o'NEIL john", "O'neil John" },
        { "Старое", "Иванов/Петров", "Старое" }, // forbidden character: ignored
        { "Старое", "a{b}", "Старое" },
        { "Старое", "", "" }, // empty: accepted
        { "Старое", "   ", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        TPatient p;
        // Set directly, so a refused input can be told from an accepted one by whether this value
        // remains.
        p.Name = c.before;
        p.SetName(c.input);
        EXPECT_EQ(p.Name, c.after);
    }
    for (const char* bad : { "\\", "/", ":", "*", "?", "\"", "<", ">", "|", "{", "}" })
        EXPECT_FALSE(TPatient::IsValidName(std::string("Иванов") + bad)) << bad;
    // An empty name isn't valid, yet SetName accepts it as a way to clear the name.
    EXPECT_FALSE(TPatient::IsValidName(""));
    EXPECT_TRUE(TPatient::IsValidName("Иванов-Петров И."));
}

TEST(Patient, NamePartsSplitAtBlanksPointsAndCommas)
{
    const struct
    {
        const char* name;
        const char* shortName;
        const char* surname;
        const char* first;
        const char* patronymic;
    } cases[] = {
        { "Иванов", "Иванов", "Иванов", "", "" },
        { "Иванов, Иван.Петрович", "Иванов И. П.", "Иванов", "Иван", "Петрович" },
        { "Иванов  Иван", "Иванов И.", "Иванов", "Иван", "" },
        { "Иванов;Иван Петрович", "Иванов;Иван П.", "Иванов", "Петрович", "" },
        { ".Иванов Иван", "Иванов И.", "", "Иван", "" },
        { "", "", "", "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPatient p;
        // Bypasses SetName so that the splitting works on exactly this text. The semicolon ends
        // the surname but doesn't separate words for the other parts, so "Иванов;Иван Петрович"
        // gives the first name "Петрович". A leading point leaves the surname empty, while the
        // short name skips it.
        p.Name = c.name;
        EXPECT_EQ(p.GetShortName(), c.shortName);
        EXPECT_EQ(p.GetSurname(), c.surname);
        EXPECT_EQ(p.GetFirstName(), c.first);
        EXPECT_EQ(p.GetPatronymic(), c.patronymic);
    }
}

TEST(Patient, SettersClampAndCutTheNoteToCharacters)
{
    TPatient p;
    p.SetHeight(350);
    p.SetWeight(-3);
    p.SetSex(7);
    EXPECT_EQ(p.Height, 300);
    EXPECT_EQ(p.Weight, 0);
    EXPECT_EQ(p.Sex, 2);
    p.SetSex(-1);
    EXPECT_EQ(p.Sex, 0);

    // Mixes one-byte and two-byte characters, so a limit counted in bytes would show. The 65535
    // characters kept are 32768 "a" and 32767 "ж", which is 98302 bytes in UTF-8 but 65535 in
    // CP1251.
    std::string note;
    for (int i = 0; i < 70000; ++i)
        note += (i % 2) ? "ж" : "a";
    p.SetNote(note);
    EXPECT_EQ(core::Utf8CharCount(p.Note), 65535u);
    EXPECT_EQ(note.compare(0, p.Note.size(), p.Note), 0);
    EXPECT_EQ(core::Utf8ToCp1251(p.Note).size(), 65535u);
}

TEST(Patient, AgeInWholeYears)
{
    // The age comes from the distance between the dates, whichever is later: a birth date about
    // 3658 days after the study gives 10. Birth on the study date gives 1, not 0. A birth date
    // without whole days counts as missing and gives 0.
    const TDateTime study = core::EncodeDateTime(2025, 3, 3, 14, 7, 0, 0);
    const struct
    {
        const char* what;
        TDateTime birth;
        TDateTime studyDate;
        int age;
    } cases[] = {
        { "no birth date", 0, study, 0 },
        { "birth date with no whole days", 0.75, study, 0 },
        { "born on the study date", core::EncodeDate(2025, 3, 3), study, 1 },
        { "born 40 years before", core::EncodeDate(1985, 3, 2), study, 40 },
        { "birth date after the study date", core::EncodeDate(2035, 3, 10), study, 10 },
        { "no study date: now", core::Date() - 365.25 * 30 - 1, 0, 30 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TPatient p;
        p.BirthDate = c.birth;
        p.StudyDate = c.studyDate;
        EXPECT_EQ(p.GetAge(), c.age);
    }
}

TEST(Patient, AssignCopiesAllButTheStudyDate)
{
    TPatient source = fullPatient();
    source.StudyDate = 45000;
    TPatient target;
    target.StudyDate = 46000;
    target.Assign(source);
    EXPECT_EQ(target.StudyDate, 46000);
    // The study dates are made equal so that the comparison judges the copied fields.
    target.StudyDate = source.StudyDate;
    EXPECT_EQ(target, source);
}

} // namespace
