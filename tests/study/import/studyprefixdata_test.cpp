/*
 * Fills fresh studies from the data that comes with a recording and checks what reaches the
 * patient, the journal and the study times. The sources are a signal file's prefix, a raw file's
 * name, a blood pressure information block and a monitor protocol. For a protocol there are two
 * steps in a fixed order: building the study turns its records into measurements, and applying the
 * doctor's choices then writes the protocol's rows onto those measurements. Tests poke bytes at
 * fixed offsets to reach values the builders don't offer.
 */
#include "study/import/studyprefixdata.h"

#include <cmath>

#include <gtest/gtest.h>

#include "abpm/pcpbuilders.h"
#include "abpm/pcpprotocol.h"
#include "foundation/profileheader.h"
#include "import_fixture.h"
#include "core/codepage.h"
#include "core/datetime.h"
#include "study/research/research.h"

namespace {

using namespace importtest;

// The journal keeps the set-up encoded, so it is decoded here before its name can be compared. A
// failed decode is reported but doesn't stop the calling test.
std::string profileName(const TResearch& s)
{
    ProfileHeader header;
    EXPECT_TRUE(DecodeProfileHeader(s.Journal->Profile, header));
    return header.NameText();
}

class StudyPrefixDataTest : public ImportTest
{
protected:
    // Name and start come from the shared signal prefix; the rest is set to recognisable values so
    // that a field landing in the wrong place shows.
    formats::StudyPrefixContent full()
    {
        formats::StudyPrefixContent c = SignalPrefix();
        c.SexLetter = "Ж";
        c.BirthDate = core::EncodeDate(1970, 4, 12);
        c.Height = 175;
        c.Weight = 68;
        c.InsuranceCompany = "РОСНО";
        c.InsurancePolicy = "77-123";
        c.Identifier = "ID-5";
        c.MedicalCard = "МК-9";
        c.Ward = "12";
        c.Department = "Кардиология";
        c.Doctor = "Иванов";
        c.Diagnostician = "Орлова";
        c.Assistant = "Ким";
        c.Site = "HF";
        c.OptionValue = 7;
        c.RecorderType = 0x1234;
        c.SerialNumber = "SN77";
        // Seconds from midnight here, a fraction of a day in the study: 22:30 is 81000 seconds and
        // becomes 1350 / 1440 = 0.9375.
        c.NightStart = 22 * 3600 + 30 * 60;
        c.NightEnd = 6 * 3600 + 15 * 60;
        c.DayInterval = 20;
        c.NightInterval = 40;
        c.Note = "Жалобы на перебои";
        return c;
    }
};

TEST_F(StudyPrefixDataTest, PrefixFillsPatientJournalAndStudy)
{
    TResearch& s = fresh();
    // The prefix replaces just the low half of this word; the high half set here must come
    // through, giving 0xABCD1234.
    s.Journal->RecorderWord = 0xABCD0000;
    ASSERT_TRUE(ApplyPrefix(s, PrefixBytes(full())));
    EXPECT_EQ(s.Patient->Name, "Петров Пётр Петрович");
    EXPECT_EQ(s.Patient->Sex, 2);
    EXPECT_DOUBLE_EQ(s.Patient->BirthDate, core::EncodeDate(1970, 4, 12));
    EXPECT_EQ(s.Patient->Height, 175);
    EXPECT_EQ(s.Patient->Weight, 68);
    EXPECT_EQ(s.Patient->Insurance, "РОСНО");
    EXPECT_EQ(s.Patient->Policy, "77-123");
    EXPECT_EQ(s.Patient->Note, "Жалобы на перебои");
    EXPECT_EQ(s.Journal->Identifier, "ID-5");
    EXPECT_EQ(s.Journal->MedCard, "МК-9");
    EXPECT_EQ(s.Journal->Palate, "12");
    EXPECT_EQ(s.Journal->Department, "Кардиология");
    EXPECT_EQ(s.Journal->Doctor, "Иванов");
    EXPECT_EQ(s.Journal->Diagnost, "Орлова");
    EXPECT_EQ(s.Journal->Assistant, "Ким");
    EXPECT_EQ(s.Journal->SiteCode, 5);
    EXPECT_EQ(s.Journal->OptionValue, 7);
    EXPECT_EQ(s.Journal->RecorderWord, 0xABCD1234u);
    EXPECT_EQ(s.Journal->SerialNumber, "SN77");
    EXPECT_EQ(s.Journal->DayFreq, 20);
    EXPECT_EQ(s.Journal->NightFreq, 40);
    EXPECT_NEAR(s.StartTime, kStart, 1e-7);
    EXPECT_NEAR(s.SleepStart, (22 * 60 + 30) / 1440.0, 1e-7);
    EXPECT_NEAR(s.SleepEnd, (6 * 60 + 15) / 1440.0, 1e-7);
}

TEST_F(StudyPrefixDataTest, ForeignOrShortPrefixChangesNothingAndLowerCaseMagicIsAccepted)
{
    TResearch& s = fresh();
    Bytes bytes = PrefixBytes(full());
    // A prefix cut short by a byte is refused outright, not read as far as it goes.
    EXPECT_FALSE(ApplyPrefix(s, std::span(bytes).first(1023)));
    Bytes foreign = bytes;
    foreign[0] = 'X';
    EXPECT_FALSE(ApplyPrefix(s, foreign));
    EXPECT_EQ(s.Patient->Name, "");
    EXPECT_EQ(s.StartTime, 0);

    const std::string lower = "qor prefix v 3.0";
    // The new text covers the first 16 bytes and leaves the fields behind them alone, so the same
    // name is expected. The foreign magic went into a copy, which keeps this buffer valid.
    std::copy(lower.begin(), lower.end(), bytes.begin());
    EXPECT_TRUE(ApplyPrefix(s, bytes));
    EXPECT_EQ(s.Patient->Name, "Петров Пётр Петрович");
}

TEST_F(StudyPrefixDataTest, SexSiteAndNumberFields)
{
    struct Case
    {
        std::string sex; // UTF-8 letter at 116
        int sexCode;
        std::string site; // UTF-8 letters at 470
        int siteCode;
        std::string height; // bytes at 414
        int heightValue;
    };
    // Height takes a leading blank, falls to 0 when it is not a number or is negative, and is held
    // at 300 (999 gives 300). A site code depends on the letters together: "F" alone gives 3, "HF"
    // gives 5.
    const std::vector<Case> cases {
        { "Ж", 2, "HF", 5, "175 ", 175 },
        { "ж", 2, "H ", 1, "abc", 0 },
        { "f", 2, "Х", 0, "999", 300 },
        { "М", 1, "Л", 1, " 80", 80 },
        { "m", 1, "п", 2, "", 0 },
        { " ", 0, "F", 3, "-5", 0 },
        { "Q", 0, "r", 2, "1", 1 },
    };
    for (const Case& c : cases) {
        TResearch& s = fresh();
        formats::TStudyFilePrefix prefix = formats::WriteStudyPrefix(full(), formats::SignalWriterPrefixOptions());
        // Code page 1251 holds a Cyrillic letter in one byte. The same letter in UTF-8 takes two
        // and would not fit the one-byte sex field.
        prefix.SetBytes({ 116, 1 }, core::Utf8ToCp1251(c.sex));
        prefix.SetBytes({ 470, 3 }, core::Utf8ToCp1251(c.site));
        prefix.SetBytes({ 414, 4 }, c.height);
        ASSERT_TRUE(ApplyPrefix(s, prefix.Bytes()));
        EXPECT_EQ(s.Patient->Sex, c.sexCode) << c.sex;
        EXPECT_EQ(s.Journal->SiteCode, c.siteCode) << c.site;
        EXPECT_EQ(s.Patient->Height, c.heightValue) << c.height;
    }
}

TEST_F(StudyPrefixDataTest, MissingDateStartsYesterdayAndEmptyFieldsKeepTheSettings)
{
    TResearch& s = fresh();
    formats::StudyPrefixContent c = SignalPrefix();
    c.Start.reset();
    // The start is taken from the clock during the call, so it is bracketed by readings before and
    // after it, both moved back a day. The slack of 1e-6 day is about 0.09 seconds.
    const TDateTime before = core::Now();
    ASSERT_TRUE(ApplyPrefix(s, PrefixBytes(c)));
    EXPECT_GE(s.StartTime, before - 1 - 1e-6);
    EXPECT_LE(s.StartTime, core::Now() - 1 + 1e-6);
    EXPECT_DOUBLE_EQ(s.SleepStart, env.Defaults.BegSleep);
    EXPECT_DOUBLE_EQ(s.SleepEnd, env.Defaults.EndSleep);
    EXPECT_EQ(s.Journal->DayFreq, 15);
    EXPECT_EQ(s.Journal->NightFreq, 30);
}

TEST_F(StudyPrefixDataTest, RawFileIsKnownByItsFirstWord)
{
    TResearch& s = fresh();
    // The file is recognised by a little-endian 32-bit 2 at its head. A first word of 3 is
    // refused, and so are three bytes, which can't hold the word; the name then stays empty.
    EXPECT_FALSE(ApplyRawFileName(s, "/x/rec.dat", Bytes { 3, 0, 0, 0 }));
    EXPECT_FALSE(ApplyRawFileName(s, "/x/rec.dat", Bytes { 2, 0, 0 }));
    EXPECT_EQ(s.Patient->Name, "");
    // The folder holds a dot as well, so the name must be cut at the last path separator and at
    // the file's own extension.
    ASSERT_TRUE(ApplyRawFileName(s, "/x/y.z/Сидоров.raw", Bytes { 2, 0, 0, 0, 9 }));
    EXPECT_EQ(s.Patient->Name, "Сидоров");
    EXPECT_DOUBLE_EQ(s.StartTime, core::Date());
}

TEST_F(StudyPrefixDataTest, BpInfoBlockGivesTheSetUpAndThePreparationTime)
{
    // No set-up file is written at this path, which leaves the built-in set-up as the one a key
    // can match.
    const std::string noFile = path("none.pfm");
    Bytes block(1024, 0);
    // Prepared 4 March 2024, 18:40:05.
    const std::uint16_t prepared[8] = { 2024, 3, 1, 4, 18, 40, 5, 0 };
    // The eight words fill offsets 39 to 54, with the day as the fourth word and not the third.
    // The set-up's key follows directly at 55.
    for (int i = 0; i < 8; ++i)
        PutU16(block, 39 + 2 * i, prepared[i]);
    // The built-in set-up's key, but no signature: the key stays zero and is unknown.
    PutU16(block, 55, 180);
    block[57] = 8;
    PutU16(block, 58, 300);
    block[64] = 3;
    block[65] = 4;
    TResearch& s = fresh();
    ApplyBpInfoBlock(s, block, noFile);
    EXPECT_EQ(profileName(s), "Неизвестный");
    EXPECT_NEAR(s.Journal->InitTime, core::EncodeDateTime(2024, 3, 4, 18, 40, 5, 0), 1e-7);

    // With the signature in place the key bytes written above are read, and they now match the
    // built-in set-up. The study is the same one, so this result replaces the unknown name.
    PutU16(block, 2, 0x55AA);
    ApplyBpInfoBlock(s, block, noFile);
    EXPECT_EQ(profileName(s), BuiltInProfileHeader().NameText());

    // An unknown set-up keeps its values although it has no name: 180 and the flag are still found
    // in the decoded header. The invalid month sets the preparation time to 0 and does not leave
    // the one from the earlier call.
    block[66] = 1; // the flag makes another set-up
    PutU16(block, 41, 13); // month 13: no time
    ApplyBpInfoBlock(s, block, noFile);
    EXPECT_EQ(profileName(s), "Неизвестный");
    ProfileHeader header;
    ASSERT_TRUE(DecodeProfileHeader(s.Journal->Profile, header));
    EXPECT_EQ(header.SetupC, 180);
    EXPECT_TRUE(header.SetupG());
    EXPECT_EQ(s.Journal->InitTime, 0);

    ApplyBpInfoBlock(s, Bytes(10, 0xFF), noFile); // cut short: read as zeros
    EXPECT_EQ(s.Journal->InitTime, 0);
}

// ---- Protocols ----

void setPrepared(TPcpProtocol& p, TDateTime prepared, std::uint16_t startMinutes)
{
    // The preparation moment is a full date and time, whereas the first measurement is in minutes
    // from midnight and needs that date to become a start.
    p.SetF64(TPcpProtocol::StartOffset, prepared);
    p.SetU16(TPcpProtocol::FirstMeasurementOffset, startMinutes);
}

void addDrug(TPcpProtocol& p, int k, const std::string& name, std::uint16_t minutes, double dose)
{
    // Drugs lie in rows of fixed size: 30 bytes of name, the minutes at 30 and the dose as a
    // double at 32.
    const std::size_t at = TPcpProtocol::DrugsOffset + TPcpProtocol::DrugSize * k;
    p.SetText({ at, 30 }, name);
    p.SetU16(at + 30, minutes);
    p.SetF64(at + 32, dose);
}

TEST_F(StudyPrefixDataTest, ProtocolStartFollowsThePreparationTime)
{
    struct Case
    {
        TDateTime prepared;
        std::uint16_t minutes;
        TDateTime start;
    };
    // Minute 60 is 01:00, earlier than the 22:30 of the preparation, so it belongs to the next
    // day. Minute 1500 already counts past midnight: 1500 - 1440 = 60, again 01:00 of the next
    // day. The 17 seconds of the third preparation carry over into the start. A preparation time
    // of 0 or NaN gives no day, and today's is used.
    const std::vector<Case> cases {
        { core::EncodeDateTime(2024, 3, 4, 22, 30, 0, 0), 60, core::EncodeDateTime(2024, 3, 5, 1, 0, 0, 0) },
        { core::EncodeDateTime(2024, 3, 4, 0, 10, 0, 0), 1500, core::EncodeDateTime(2024, 3, 5, 1, 0, 0, 0) },
        { core::EncodeDateTime(2024, 3, 4, 8, 0, 17, 0), 600, core::EncodeDateTime(2024, 3, 4, 10, 0, 17, 0) },
        { 0, 600, core::Date() + 10.0 / 24 },
        { std::nan(""), 600, core::Date() + 10.0 / 24 },
    };
    for (const Case& c : cases) {
        TResearch& s = fresh();
        TPcpProtocol p;
        setPrepared(p, c.prepared, c.minutes);
        ApplyPcpProtocol(s, p);
        EXPECT_NEAR(s.StartTime, c.start, 1e-7) << c.minutes;
    }
}

TEST_F(StudyPrefixDataTest, ProtocolFillsPatientJournalDrugsAndIntervals)
{
    TPcpProtocol p;
    p.SetText(TPcpProtocol::Surname, "  Соколова ");
    p.SetText(TPcpProtocol::FirstName, "Анна");
    p.SetU8(TPcpProtocol::SexOffset, 2);
    p.SetU16(TPcpProtocol::HeightOffset, 164);
    p.SetText(TPcpProtocol::Telephone, "555-01");
    p.SetText(TPcpProtocol::AttendingDoctor, "Белов");
    p.SetU8(TPcpProtocol::CuffArmOffset, 2);
    p.SetU8(TPcpProtocol::MonitorTypeOffset, 16);
    p.SetText(TPcpProtocol::MonitorSerial, "M-42");
    p.SetU16(TPcpProtocol::DayIntervalOffset, 15);
    p.SetU16(TPcpProtocol::NightIntervalOffset, 45);
    p.SetU16(TPcpProtocol::SleepStartOffset, 23 * 60);
    p.SetU16(TPcpProtocol::SleepEndOffset, 7 * 60 + 30);
    p.SetText(TPcpProtocol::Conclusion, "Норма");
    // The dose becomes a whole number by dropping the fraction, so 10.7 is stored as 10 and not
    // 11.
    addDrug(p, 0, "Эналаприл", 8 * 60, 10.7);
    addDrug(p, 1, "", 9 * 60, 5); // no name: skipped
    addDrug(p, 2, "Бисопролол", 2000, 2.5); // no valid time: the previous one kept
    // An interval row is 8 bytes: begin, end and frequency as words, the next row starting at
    // offset 8. Here 600 to 720 is 10:00 to 12:00.
    const std::size_t interval = TPcpProtocol::AnalysisIntervalsOffset;
    p.SetU16(interval, 600);
    p.SetU16(interval + 2, 720);
    p.SetU16(interval + 4, 10);
    p.SetU16(interval + 8, 300); // begin = end: skipped
    p.SetU16(interval + 10, 300);

    TResearch& s = fresh();
    ApplyPcpProtocol(s, p);
    EXPECT_EQ(s.Patient->Name, "Соколова Анна");
    EXPECT_EQ(s.Patient->Sex, 2);
    EXPECT_EQ(s.Patient->Height, 164);
    EXPECT_EQ(s.Patient->Phone, "555-01");
    EXPECT_EQ(s.Journal->Doctor, "Белов");
    EXPECT_EQ(s.Journal->SiteCode, 2);
    EXPECT_EQ(s.Journal->RecorderWord & 0xFFFF, 16u);
    EXPECT_EQ(s.Journal->SerialNumber, "M-42");
    EXPECT_EQ(s.Journal->DayFreq, 15);
    EXPECT_EQ(s.Journal->NightFreq, 45);
    EXPECT_EQ(s.Conclusion, "Норма");
    EXPECT_NEAR(s.SleepStart, 23.0 / 24, 1e-7);
    EXPECT_NEAR(s.SleepEnd, 7.5 / 24, 1e-7);
    // The nameless row is passed over without ending the list, so the second entry is the third
    // row. Its 2000 minutes lie beyond a day, and it takes 8:00 from the first drug.
    ASSERT_EQ(s.Journal->Drugs.size(), 2u);
    EXPECT_EQ(s.Journal->Drugs[0].Name, "Эналаприл");
    EXPECT_EQ(s.Journal->Drugs[0].Quantity, 10);
    EXPECT_NEAR(s.Journal->Drugs[1].Time, 8.0 / 24, 1e-7);
    ASSERT_EQ(s.Journal->Intervals.size(), 1u);
    EXPECT_NEAR(s.Journal->Intervals[0].Begin, 10.0 / 24, 1e-7);
    EXPECT_EQ(s.Journal->Intervals[0].Frequency, 10);

    // The start of 23:00 is still valid, but one bad end discards the pair; mixing a protocol time
    // with a default one could give a night nobody set.
    p.SetU16(TPcpProtocol::SleepEndOffset, 1440); // not a time: both from the settings
    TResearch& t = fresh();
    ApplyPcpProtocol(t, p);
    EXPECT_DOUBLE_EQ(t.SleepStart, env.Defaults.BegSleep);
    EXPECT_DOUBLE_EQ(t.SleepEnd, env.Defaults.EndSleep);
}

TPcpProtocol protocolWith(const std::vector<TBpDeviceRecord>& records)
{
    TPcpProtocol p;
    setPrepared(p, core::EncodeDateTime(2024, 3, 5, 8, 0, 0, 0), 9 * 60);
    // The block works on the protocol's own bytes, so records added through it are in the protocol
    // that is returned. It is reset before the first record goes in.
    TPcpMeasureBlock block = p.MeasureBlock();
    block.Reset();
    for (const TBpDeviceRecord& r : records)
        EXPECT_TRUE(block.AddRecord(r));
    return p;
}

TEST_F(StudyPrefixDataTest, BpOnlyStudyNeedsAResult)
{
    TResearch& s = fresh();
    TBpDeviceRecord failed = OscRecord(600);
    failed.Osc.Code = 100;
    BuildFromPcpProtocol(s, protocolWith({ failed }));
    EXPECT_EQ(s.LastError, -2);
    EXPECT_FALSE(s.Loaded);

    // The same study is built again after the failure: the earlier error must be cleared, not
    // carried over.
    BuildFromPcpProtocol(s, protocolWith({ OscRecord(600), OscRecord(630) }));
    EXPECT_EQ(s.LastError, 0);
    EXPECT_TRUE(s.Loaded);
    EXPECT_EQ(s.Kind, StudyKindOscillometric);
    EXPECT_EQ(s.Pressure->Count(), 2);
}

// The doctor's choice for one measurement outlives the study-wide method stored beside it.
TEST_F(StudyPrefixDataTest, DoctorsChoicesAreApplied)
{
    // The flag and the second set of readings give this record auscultatory values beside the
    // oscillometric ones, so that choosing method 2 for it has something to refer to.
    TBpDeviceRecord both = OscRecord(600);
    both.Flags |= 0x0002;
    both.Ausc = { 132, 98, 84, 71, 0 };
    TPcpProtocol p = protocolWith({ both, OscRecord(630), OscRecord(660) });
    const std::size_t block = TPcpProtocol::MeasureBlockOffset;
    // Rows are 80 bytes apart, one to a record. Within a row the method is at 16, the exclusion at
    // 42, the comment at 43 for 30 bytes, the reference pressures at 73 and 75 and their in-force
    // flag at 77.
    const std::size_t rows = block + TPcpMeasureBlock::RowsOffset;
    p.SetU8(block + TPcpMeasureBlock::StudyMethodOffset, 1);
    p.SetU8(rows + 16, 2); // measurement 0: auscultatory
    p.SetU8(rows + 80 + 42, 1); // measurement 1 excluded
    p.SetText({ rows + 80 + 43, 30 }, "Артефакт");
    p.SetU16(rows + 160 + 73, 140);
    p.SetU16(rows + 160 + 75, 90);
    p.SetU8(rows + 160 + 77, 1);
    p.SetU8(block + TPcpMeasureBlock::ReferenceCorrectionOffset, 1);

    TResearch& s = fresh();
    // The choices attach to measurements, which exist once the study is built; called this early
    // it must return without effect, and the call after the build does the work.
    ApplyPcpChoices(s, p); // no BP data yet: nothing
    BuildFromPcpProtocol(s, p);
    ASSERT_EQ(s.LastError, 0);
    ApplyPcpChoices(s, p);
    EXPECT_EQ(s.Pressure->Measure(0)->Method, 2);
    EXPECT_EQ(s.Pressure->Measure(1)->Excluded, 1);
    EXPECT_EQ(s.Pressure->Measure(1)->Comment(), "Артефакт");
    EXPECT_EQ(s.Pressure->Measure(2)->RefSbp, 140);
    EXPECT_EQ(s.Pressure->Measure(2)->RefInForce, 1);
    EXPECT_TRUE(s.Pressure->Correction());
}

// A protocol's minutes count from midnight of its start's day; the study start is taken from the
// first measurement, so the measurements fall on the days the minutes name, whether the first one
// came before or after midnight.
TEST_F(StudyPrefixDataTest, ProtocolMeasurementsFallOnTheirOwnDay)
{
    struct Case
    {
        const char* what;
        TDateTime prepared;
        std::vector<std::int32_t> minutes; // of the records; the first is also the protocol's
        std::vector<TDateTime> times;
    };
    const TDateTime day = core::EncodeDate(2024, 3, 4);
    const auto at = [&](int days, int hour, int minute) { return day + days + core::EncodeTime(hour, minute, 0, 0); };
    // With a preparation at 22:30, minute 1450 is 00:10 of the next day and minute 2900 is 2900 -
    // 2880 = 20, so 00:20 two days on. Minute 30 has no day counted in, but it lies before 22:30
    // and moves to the next day as well.
    const std::vector<Case> cases {
        { "dump past midnight", at(0, 22, 30), { 1450, 1480 }, { at(1, 0, 10), at(1, 0, 40) } },
        { "dump two days on", at(0, 22, 30), { 2900, 2930 }, { at(2, 0, 20), at(2, 0, 50) } },
        { "report past midnight", at(0, 22, 30), { 30, 60 }, { at(1, 0, 30), at(1, 1, 0) } },
        { "same day", at(0, 8, 0), { 600, 1450 }, { at(0, 10, 0), at(1, 0, 10) } },
    };
    for (const Case& c : cases) {
        std::vector<TBpDeviceRecord> records;
        for (const std::int32_t m : c.minutes)
            records.push_back(OscRecord(m));
        TPcpProtocol p = protocolWith(records);
        // Replaces the fixed preparation time of the helper, and keeps the protocol's first
        // measurement equal to the first record's minutes.
        setPrepared(p, c.prepared, static_cast<std::uint16_t>(c.minutes.front()));
        TResearch& s = fresh();
        BuildFromPcpProtocol(s, p);
        ASSERT_EQ(s.Pressure->Count(), static_cast<int>(c.times.size())) << c.what;
        EXPECT_NEAR(s.StartTime, c.times.front(), 1e-7) << c.what;
        for (std::size_t i = 0; i < c.times.size(); ++i)
            EXPECT_NEAR(s.Pressure->Measure(static_cast<int>(i))->Time, c.times[i], 1e-7) << c.what << " " << i;
    }

    // The same through a monitor's memory dump that starts at 22:30 and measures at 00:10 and 00:40.
    pcptest::DumpBuilder dump;
    dump.Start(2024, 3, 4, 22, 30).Count(2);
    // The dump counts minutes from its own start, not from midnight: 22:30 plus 100 is 00:10 and
    // plus 130 is 00:40. The import has to turn them into 1450 and 1480 for the days to come out
    // right.
    dump.Measurement(0, 100, 128, 96, 82, 71, 0).Measurement(1, 130, 131, 97, 83, 70, 0);
    pcptest::Files files;
    TPcpProtocol p;
    ASSERT_TRUE(p.ImportMonitorDump(files.Write("start.bpm", dump.Bytes())));
    TResearch& s = fresh();
    BuildFromPcpProtocol(s, p);
    ASSERT_EQ(s.Pressure->Count(), 2);
    EXPECT_NEAR(s.Pressure->Measure(0)->Time, at(1, 0, 10), 1e-7);
    EXPECT_NEAR(s.Pressure->Measure(1)->Time, at(1, 0, 40), 1e-7);
}

// Rows of the protocol belong to its records; records the study drops (a service record, one with
// unknown minutes) take their rows with them, and every later row still reaches its own measurement.
TEST_F(StudyPrefixDataTest, DoctorsChoicesFollowTheirRecords)
{
    TBpDeviceRecord service = OscRecord(615);
    service.Osc.Code = 150;
    // Records 1 and 2 are dropped, so records 0, 3 and 4 become measurements 0, 1 and 2. Matching
    // rows to measurements by plain index would put the service record's exclusion on measurement
    // 1 and the stray reference on measurement 2.
    const std::vector<TBpDeviceRecord> records { OscRecord(600), service, OscRecord(-1), OscRecord(630),
        OscRecord(660) };
    TPcpProtocol p = protocolWith(records);
    const std::size_t rows = TPcpProtocol::MeasureBlockOffset + TPcpMeasureBlock::RowsOffset;
    const auto row = [&](int i) { return rows + TPcpMeasureBlock::RowSize * static_cast<std::size_t>(i); };
    p.SetU8(row(1) + 42, 1); // the service record: excluded, commented
    p.SetText({ row(1) + 43, 30 }, "Служебная");
    p.SetU16(row(2) + 73, 150); // the record without minutes: a reference
    p.SetU16(row(2) + 75, 95);
    p.SetU8(row(2) + 77, 1);
    p.SetU8(row(3) + 42, 1); // the second measurement
    p.SetText({ row(3) + 43, 30 }, "Артефакт");
    p.SetU16(row(4) + 73, 140); // the third
    p.SetU16(row(4) + 75, 90);
    p.SetU8(row(4) + 77, 1);

    TResearch& s = fresh();
    BuildFromPcpProtocol(s, p);
    ASSERT_EQ(s.LastError, 0);
    ApplyPcpChoices(s, p);
    const TBpAnalysis& bp = *s.Pressure;
    ASSERT_EQ(bp.Count(), 3);
    // This row was left blank, so a mark found here would have slid over from a dropped record.
    EXPECT_EQ(bp.Measure(0)->Excluded, 0);
    EXPECT_EQ(bp.Measure(0)->Comment(), "");
    EXPECT_EQ(bp.Measure(0)->RefInForce, 0);
    EXPECT_EQ(bp.Measure(1)->Excluded, 1);
    EXPECT_EQ(bp.Measure(1)->Comment(), "Артефакт");
    EXPECT_EQ(bp.Measure(1)->RefInForce, 0);
    EXPECT_EQ(bp.Measure(2)->Excluded, 0);
    EXPECT_EQ(bp.Measure(2)->RefSbp, 140);
    EXPECT_EQ(bp.Measure(2)->RefDbp, 90);
    EXPECT_EQ(bp.Measure(2)->RefInForce, 1);
}

// Every row holds a method: built rows hold 1 beside study method 1, and a study-wide method
// applied to all measurements is written into every row. A row that repeats the study method is
// no choice of the doctor's; only a row that differs from it is.
TEST_F(StudyPrefixDataTest, RowsThatRepeatTheStudyMethodAreNoChoice)
{
    TBpDeviceRecord both = OscRecord(600);
    both.Flags |= 0x0002;
    both.Ausc = { 132, 98, 84, 71, 0 };
    std::vector<TBpDeviceRecord> records(4, both);
    for (std::size_t i = 0; i < records.size(); ++i)
        records[i].Minutes = 600 + 30 * static_cast<std::int32_t>(i);
    for (const std::uint8_t method : { 1, 2, 3 }) {
        TPcpProtocol p = protocolWith(records);
        // Fills the rows with method 1, which is why the study-wide rewrite below is skipped for
        // that method.
        p.MeasureBlock().BuildRows();
        const std::size_t at = TPcpProtocol::MeasureBlockOffset;
        const auto rowMethod = [&](int i) {
            return at + TPcpMeasureBlock::RowsOffset + TPcpMeasureBlock::RowSize * static_cast<std::size_t>(i) + 16;
        };
        if (method != 1) {
            p.SetU8(at + TPcpMeasureBlock::StudyMethodOffset, method);
            for (int i = 0; i < static_cast<int>(records.size()); ++i)
                p.SetU8(rowMethod(i), method);
        }
        // The one deviating row must differ from the study method: 3 for methods 1 and 2, and 2
        // for method 3.
        const std::uint8_t other = method == 3 ? 2 : 3;
        p.SetU8(rowMethod(2), other);

        TResearch& s = fresh();
        BuildFromPcpProtocol(s, p);
        ASSERT_EQ(s.LastError, 0);
        ApplyPcpChoices(s, p);
        const TBpAnalysis& bp = *s.Pressure;
        EXPECT_EQ(bp.StudyMethod(), method);
        // The method alone can't tell a choice from a repeated default, so the choice mark is
        // checked too: it must be 1 for measurement 2 and 0 for the other three.
        for (int i = 0; i < bp.Count(); ++i) {
            EXPECT_EQ(bp.Measure(i)->Method, i == 2 ? other : method) << int(method) << " " << i;
            EXPECT_EQ(bp.Measure(i)->DoctorChoice, i == 2 ? 1 : 0) << int(method) << " " << i;
        }
    }
}

} // namespace
