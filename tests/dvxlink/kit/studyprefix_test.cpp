/*
 * Pins the 1024-byte text prefix that opens a study file, down to the offsets of its fields. One
 * fixture supplies a device record and a set-up; the tests change a few fields, build the prefix
 * with a fixed clock and compare raw bytes, unwritten zeros included. The update tests write a
 * built prefix to a scratch file, rewrite it from an edited set-up and read it back, since the
 * rewrite must take the device, the resolution and the frame geometry from the file itself. The
 * last test covers the base names of studies.
 */
#include "dvxlink/kit/studyprefix.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "dvxlink/kit/setupsample.h"
#include "dvxlink/scratch.h"
#include "core/codepage.h"

using namespace DVX;

namespace {

// The literals here are UTF-8, while the prefix holds CP1251, where a Cyrillic letter takes one
// byte, so offsets can be counted in letters.
std::string cp(std::string_view utf8)
{
    return core::Utf8ToCp1251(utf8);
}

// Zeroes the field first so that no tail of an earlier text survives. A text of size bytes or more
// fills the field without a terminator, a case the tests below use.
void setText(char* field, std::size_t size, std::string_view utf8)
{
    const auto bytes = cp(utf8);
    std::memset(field, 0, size);
    std::memcpy(field, bytes.data(), std::min(size, bytes.size()));
}

std::string at(const formats::TStudyFilePrefix& p, std::size_t offset, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(p.Bytes().data()) + offset, size);
}

// Pads with zero bytes, since the slices of the prefix are compared at full field width.
std::string z(const std::string& text, std::size_t size)
{
    // Filled in place rather than resized: GCC 12 takes a resize of a short string for a copy
    // out of its bounds.
    std::string padded(size, '\0');
    std::copy_n(text.data(), std::min(text.size(), size), padded.data());
    return padded;
}

// Handed to the builder in place of the current time, so the expected ages do not depend on the
// day the tests run.
const TDateTime kNow = core::EncodeDateTime(2024, 3, 7, 12, 0, 0, 0);

// A recorder of type 5 with a three-lead ECG and both blood-pressure methods.
struct Study
{
    TdvxDeviceInfo device {};
    TdvxDesktopInfo setup {};

    Study()
    {
        device.DeviceType = 5;
        setText(device.SerialNumber, 21, "  12345  ");
        setup.EcgRate = 250;
        setup.ChannelCount = 3;
        setText(setup.Surname, 21, "Иванов");
        setText(setup.FirstName, 21, "Пётр");
        setText(setup.Patronymic, 21, "Сергеевич");
        setup.Sex = 204;
        // SYSTEMTIME has the day of the week third, so this is 17 May 1950, and the next line is 6
        // March 2024, 09:05:07.
        setup.BirthDate = SYSTEMTIME { 1950, 5, 0, 17, 0, 0, 0, 0 };
        setup.StudyStart = SYSTEMTIME { 2024, 3, 0, 6, 9, 5, 7, 0 };
        setup.DurationMinutes = 1440;
        setup.EcgRecorded = 1;
        setup.OscillometricBp = 1;
        setup.AuscultatoryBp = 1;
        setup.BpProgram = 7;
        setup.BpSwitches = 0b01;
        setup.BpSwitches2 = 0b10;
        setText(setup.Drugs[0].Name, 21, "Аспирин");
        setText(setup.Drugs[3].Name, 21, "Бисопролол");
        // Four names of 20 bytes fill offsets 214 to 293. A fifth would start at 294, where the
        // study number stands, so this one must not show up.
        setText(setup.Drugs[4].Name, 21, "не в префиксе");
        setText(setup.StudyNumber, 21, "4711");
        setup.HfMark = 1;
        DVXTEST::putSchedule(setup, { 420, 1380, 15, 30, { 600, 660, 5 } });
    }

    formats::TStudyFilePrefix build(int bits = 12) const { return StudyPrefixBuild(device, setup, bits, kNow); }
};

} // namespace

TEST(StudyPrefix, EveryByteOfARecorderPrefix)
{
    // The expected prefix, written out field by field.
    std::array<char, 1024> e {};
    // Copies no terminator, and the array starts as zeros, so a byte not put here is expected to
    // be zero. Comparing all 1024 bytes therefore also catches stray writes.
    const auto put = [&e](std::size_t offset, std::string_view bytes) {
        std::memcpy(e.data() + offset, bytes.data(), bytes.size());
    };
    put(0, "QOR Prefix V 3.0");
    put(17, " 250   3   0");
    put(32, cp("Отведений-3,разрядов-12"));
    put(56, cp("Иванов"));
    put(76, cp("Пётр"));
    put(96, cp("Сергеевич"));
    put(116, "\xCC");
    put(117, "17.05.1950");
    // Full years from 17 May 1950 to kNow, 7 March 2024: the 74th birthday is still ahead.
    put(136, "0073");
    put(140, "06.03.202409:05:0712345");
    put(166, "5       ");
    put(174, "24:00");
    put(182, cp("ЭКГ (Груд), АД (О+А)"));
    put(202, "   700010100");
    put(214, cp("Аспирин"));
    put(274, cp("Бисопролол"));
    put(294, "4711");
    put(470, "HF");
    // Four periods of 20 bytes: start, end and a right-aligned interval. The day's 420 becomes
    // 07:00:00, and it ends where the night begins, at 1380 or 23:00:00. The fixture gives values
    // for one extra period, so the second comes out as zero times.
    put(480, "07:00:0023:00:00  1523:00:0007:00:00  3010:00:0011:00:00   500:00:0000:00:00   0");

    const auto prefix = Study().build();
    EXPECT_EQ(at(prefix, 0, 1024), std::string(e.data(), e.size()));
    EXPECT_EQ(at(prefix, 53, 2), "12"); // where the rewrite reads the resolution back
}

TEST(StudyPrefix, CountsLeadTextAndRates)
{
    struct Case
    {
        int channels, paceFlag, paceCount, rate;
        std::string leads, pace, rateText;
    };
    // The lead text counts channels less pacemaker channels: 12 - 1 = 11 and 9 - 3 = 6. A set flag
    // with a count of zero still means one channel, so 4 gives 3; without the flag the count is
    // ignored. The second digit of 11 takes the hyphen's place, which keeps the resolution at
    // offset 53. Rates 32 and 62 are written as 31 and 63, while 300 leaves its field zero.
    const Case cases[] = {
        { 3, 0, 0, 250, "Отведений-3,разрядов-12", "   0", " 250" },
        { 12, 1, 1, 32, "Отведений11,разрядов-12", "   1", "  31" },
        { 4, 1, 0, 62, "Отведений-3,разрядов-12", "   1", "  63" },
        { 9, 1, 3, 16, "Отведений-6,разрядов-12", "   3", "  16" },
        { 3, 0, 2, 300, "Отведений-3,разрядов-12", "   0", std::string(4, '\0') },
        { 3, 0, 0, 8000, "Отведений-3,разрядов-12", "   0", "8000" },
    };
    for (const auto& c : cases) {
        Study s;
        s.setup.ChannelCount = static_cast<std::uint8_t>(c.channels);
        s.setup.PacemakerChannel = static_cast<std::uint8_t>(c.paceFlag);
        s.setup.PacemakerChannels = static_cast<std::uint8_t>(c.paceCount);
        s.setup.EcgRate = static_cast<std::uint16_t>(c.rate);
        const auto p = s.build();
        EXPECT_EQ(at(p, 32, 24), z(cp(c.leads), 24)) << c.leads;
        EXPECT_EQ(at(p, 25, 4), c.pace) << c.channels;
        EXPECT_EQ(at(p, 17, 4), c.rateText) << c.rate;
        EXPECT_EQ(at(p, 21, 4), (c.channels < 10 ? "   " : "  ") + std::to_string(c.channels));
    }
    EXPECT_EQ(at(Study().build(15), 53, 2), "15");
}

TEST(StudyPrefix, StudyKindsAndLeadLetters)
{
    struct Case
    {
        bool ecg, osc, aus, easi, orthogonal;
        int channels;
        std::string kinds;
    };
    const Case cases[] = {
        { true, false, false, true, false, 8, "ЭКГ (12)" }, // the channel rule comes first
        { true, false, false, true, false, 3, "ЭКГ (EASI)" },
        { true, false, true, false, true, 3, "ЭКГ (Орт), АД (Аус)" },
        { false, true, false, false, false, 3, "АД (Осц)" }, // no leading comma
        { false, false, false, false, false, 3, "" },
    };
    for (const auto& c : cases) {
        Study s;
        s.setup.EcgRecorded = c.ecg;
        s.setup.OscillometricBp = c.osc;
        s.setup.AuscultatoryBp = c.aus;
        s.setup.EasiLeads = c.easi;
        s.setup.OrthogonalLeads = c.orthogonal;
        s.setup.ChannelCount = static_cast<std::uint8_t>(c.channels);
        const auto p = s.build();
        EXPECT_EQ(at(p, 182, 20), z(cp(c.kinds), 20)) << c.kinds;
        // The H needs a blood-pressure method, and the F also needs HfMark, which the fixture
        // sets. The explicit length keeps the zero bytes, at which a plain literal would end.
        EXPECT_EQ(at(p, 470, 3), c.osc || c.aus ? std::string("HF\0", 3) : std::string(3, '\0')) << c.kinds;
    }

    Study s;
    s.setup.EasiLeads = 1;
    EXPECT_EQ(at(s.build(), 29, 2), std::string("E\0", 2));
    s.setup.LeadSystemA = 1; // 'A' wins
    s.setup.PrefixFlag = 1;
    s.setup.PrefixDigit = 2;
    EXPECT_EQ(at(s.build(), 29, 3), std::string("A2\0", 3));
    s.setup.HfMark = 0;
    EXPECT_EQ(at(s.build(), 470, 3), std::string("H\0\0", 3));
}

TEST(StudyPrefix, BirthDatesAndAges)
{
    Study s;
    s.setup.BirthDate = SYSTEMTIME { 1950, 5, 0, 17, 8, 30, 0, 0 };
    EXPECT_EQ(at(s.build(), 117, 19), "17.05.1950 08:30:00");
    // A cleared birth date still gives the age digits 0000, whereas the impossible date below
    // leaves zero bytes in their place.
    s.setup.BirthDate = SYSTEMTIME {};
    EXPECT_EQ(at(s.build(), 117, 23), std::string(19, '\0') + "0000");
    s.setup.BirthDate = SYSTEMTIME { 1950, 13, 0, 17, 0, 0, 0, 0 }; // no calendar date: date and age left zero
    EXPECT_EQ(at(s.build(), 117, 23), std::string(23, '\0'));
    EXPECT_EQ(at(s.build(), 140, 10), "06.03.2024"); // the rest is still written
    s.setup.StudyStart = SYSTEMTIME { 2024, 2, 0, 30, 0, 0, 0, 0 };
    EXPECT_EQ(at(s.build(), 140, 18), std::string(18, '\0'));
    // With no usable study start the age is still reckoned, up to kNow. The first birthday is half
    // a day away, yet the age is already 1, so it follows elapsed days rather than calendar
    // birthdays.
    s.setup.BirthDate = SYSTEMTIME { 2023, 3, 0, 8, 0, 0, 0, 0 }; // 365.5 days before
    EXPECT_EQ(at(s.build(), 136, 4), "0001");

    // Texts that fill their 21-byte field are cut to 20 in the prefix.
    setText(s.setup.Surname, 21, std::string(21, 'W'));
    // The surname's 20 bytes end at offset 76, so the next byte must be the first letter of the
    // first name.
    EXPECT_EQ(at(s.build(), 56, 21), std::string(20, 'W') + cp("П"));
}

TEST(StudyPrefix, UpdateRewritesOnlyThePrefix)
{
    const auto dir = ScratchFolder();
    Study original;
    // UpdatePrefix receives no device record. A type and serial number unlike the fixture's show
    // that it recovers them from the old prefix.
    original.device.DeviceType = 21;
    setText(original.device.SerialNumber, 21, "987");
    // The expected prefix below is built without kNow. With no birth date the age is 0000 whatever
    // the clock says, so both builds agree.
    original.setup.BirthDate = SYSTEMTIME {};
    const auto path = (dir / "s.ecg").string();
    const auto first = original.build(14);
    std::vector<std::uint8_t> bytes(first.Bytes().begin(), first.Bytes().end());
    for (int i = 0; i < 100; ++i)
        bytes.push_back(static_cast<std::uint8_t>(i));
    WriteBytes(path, bytes);

    Study edited = original;
    setText(edited.setup.Surname, 21, "Петров");
    edited.setup.DurationMinutes = 90;
    EXPECT_EQ(UpdatePrefix(path, edited.setup), 0);
    const auto after = ReadBytes(path);
    ASSERT_EQ(after.size(), bytes.size());
    const auto expected = StudyPrefixBuild(original.device, edited.setup, 14);
    EXPECT_TRUE(std::equal(expected.Bytes().begin(), expected.Bytes().end(), after.begin()));
    EXPECT_TRUE(std::equal(bytes.begin() + 1024, bytes.end(), after.begin() + 1024));

    // Files without a prefix of ours are left alone.
    WriteBytes(dir / "short.ecg", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 1023));
    EXPECT_EQ(UpdatePrefix((dir / "short.ecg").string(), edited.setup), -3);
    auto foreign = bytes;
    // One changed byte of the signature is enough for a refusal, and the file must then stay
    // exactly as it was.
    foreign[0] = 'X';
    WriteBytes(dir / "foreign.ecg", foreign);
    EXPECT_EQ(UpdatePrefix((dir / "foreign.ecg").string(), edited.setup), -3);
    EXPECT_EQ(ReadBytes(dir / "foreign.ecg"), foreign);
    EXPECT_EQ(UpdatePrefix((dir / "absent.ecg").string(), edited.setup), -3);
}

TEST(StudyPrefix, UpdateKeepsTheGeometryOfTheFilesFrames)
{
    // A signal whose two pacemaker channels the unpacker merged, and a motion file: their frames
    // keep the layout their own prefixes give, whatever the set-up says now.
    struct Case
    {
        const char* name;
        int rate, channels, aux, bits;
    };
    const auto dir = ScratchFolder();
    for (const Case c : { Case { "s.ecg", 250, 3, 1, 12 }, Case { "s.acc", 31, 3, 0, 10 } }) {
        SCOPED_TRACE(c.name);
        Study original;
        auto file = original.build(c.bits);
        using namespace formats::prefixfield;
        file.SetNumber(Rate, c.rate, formats::PrefixNumberForm::Right4);
        file.SetNumber(Channels, c.channels, formats::PrefixNumberForm::Right4);
        file.SetNumber(AuxChannels, c.aux, formats::PrefixNumberForm::Right4);
        // The first case has 3 - 1 = 2 leads, where a text made from the fixture's set-up would
        // say 3.
        file.SetLeadsText(c.channels - c.aux, c.bits);
        const auto path = (dir / c.name).string();
        WriteBytes(path, std::vector<std::uint8_t>(file.Bytes().begin(), file.Bytes().end()));

        Study edited = original;
        edited.setup.EcgRate = 500;
        edited.setup.ChannelCount = 4;
        edited.setup.PacemakerChannel = 1;
        edited.setup.PacemakerChannels = 2;
        setText(edited.setup.Surname, 21, "Петров");
        ASSERT_EQ(UpdatePrefix(path, edited.setup), 0);
        const auto after = formats::TStudyFilePrefix::FromBytes(ReadBytes(path));
        EXPECT_EQ(at(after, 17, 12), at(file, 17, 12)); // rate, channels, pacemaker channels
        EXPECT_EQ(at(after, 32, 24), at(file, 32, 24)); // the lead text with the resolution
        // The new surname proves that the rewrite took place, so the equal fields above are not
        // those of an untouched file.
        EXPECT_EQ(at(after, 56, 6), cp("Петров"));
    }
}

TEST(StudyPrefix, OnlyTheTwoSexLettersAreWritten)
{
    for (const int sex : { 0xCC, 0xC6, 0xFF, int('M'), 0 }) {
        Study s;
        s.setup.Sex = static_cast<std::uint8_t>(sex);
        EXPECT_EQ(s.build().Bytes()[116], sex == 0xCC || sex == 0xC6 ? sex : 0) << sex;
    }
}

TEST(StudyPrefix, StudyBaseNames)
{
    TdvxDeviceInfo device {};
    TdvxDesktopInfo setup {};
    device.DeviceType = 5;
    setup.NameStamp = SYSTEMTIME { 2024, 3, 0, 7, 9, 5, 0, 0 };
    EXPECT_EQ(PrepareName(device, setup), "{5_xxx_20240307_0905}");
    setText(device.SerialNumber, 21, "12/34");
    device.DeviceType = 241;
    EXPECT_EQ(PrepareName(device, setup), "{241_12_34_20240307_0905}"); // never a folder
    std::memset(device.SerialNumber, '\xC0', 21); // a full field without a terminator
    const auto name = PrepareName(device, setup);
    // Each of the 21 letters takes two bytes in UTF-8, so the serial number alone needs 42 bytes
    // of the name.
    EXPECT_LT(name.size(), PrepareNameMaxBytes);
    EXPECT_NE(name.find("ААААААААААААААААААААА_"), std::string::npos); // all 21, in UTF-8
}
