/*
 * Checks the exchange of GDT files with a hospital system: building and searching lines,
 * recognising a request, importing its patient, writing the result, storing the settings and
 * telling which channels are configured. The fixture works in a real scratch folder, and its
 * settings decide both the file names and the receiver a request must name. Requests are written
 * as UTF-8 lines, converted to CP1251 and read back through GdtReadRequest or GdtImportPatient.
 * Results take the opposite way and are mostly compared as raw CP1251 bytes.
 */
#include "study/his/gdtexchange.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/codepage.h"
#include "core/datetime.h"
#include "core/registry.h"
#include "foundation/appsettings.h"
#include "foundation/loaders/emiaswrapper.h"
#include "foundation/initglobals.h"
#include "foundation/percentiles.h"
#include "foundation/profile.h"
#include "foundation/settings.h"
#include "study/his/hischannels.h"
#include "study/recordingjournal/journal.h"
#include "study/patient/patient.h"
#include "support/scratchfolder.h"

namespace fs = std::filesystem;

namespace {

// Bytes pass unchanged here and in Text(); conversion to CP1251 has to be done by the caller.
std::vector<uint8_t> gdtBytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::string Text(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A line as a hospital system may write it: the value as it is, blanks included.
std::string RawLine(const std::string& field, const std::string& value)
{
    // The 9 covers three length digits, four field digits and CR LF. Adding 1000 and dropping the
    // first digit pads with zeros: "EKG00" gives 1000 + 5 + 9 = 1014, so "014". This holds for
    // values of up to 990 bytes.
    const std::string length = std::to_string(1000 + core::Utf8ToCp1251(value).size() + 9).substr(1);
    return length + field + value;
}

// A request file's CP1251 bytes from UTF-8 lines, each ended by CR LF.
std::string RequestBytes(const std::vector<std::string>& lines)
{
    // The lines stay in UTF-8 until they are joined. Their length digits already count CP1251
    // bytes, so they are right after the conversion.
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return core::Utf8ToCp1251(text);
}

class GdtExchange : public ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        // Settings that point to a folder that does not exist are invalid, so it must be there
        // before a request is read.
        fs::create_directories(path("gdt"));
        settings.Path = path("gdt");
        settings.LocalName = "HOLTER1";
        settings.LocalId = "ws01";
        settings.RemoteName = "KIS";
        // The blanks are deliberate input: file names must drop them, while storing keeps the
        // first and cuts the last.
        settings.RemoteId = " his ";
    }

    // A request for this workstation with these lines after the header lines.
    void writeRequest(const std::vector<std::string>& body, const std::string& name = "HISWS01.GDT",
        const std::string& kind = "EKG00", const std::string& receiver = "HOLTER1")
    {
        // The kind goes through RawLine because GdtAddLine trims its value, and a case such as
        // "ekg00 " would lose its blank before the reader sees it.
        std::vector<std::string> lines
            = { GdtAddLine("8000", "6302"), GdtAddLine("8315", receiver), RawLine("8402", kind) };
        lines.insert(lines.end(), body.begin(), body.end());
        writeFile("gdt/" + name, gdtBytes(RequestBytes(lines)));
    }

    TGdtSettings settings;
};

} // namespace

TEST_F(GdtExchange, FileNamesTrimAndUpperCaseTheShortNames)
{
    const std::string folder = path("gdt") + "/";
    // The receiver's short name follows the sender's: his + ws01 for the request, ws01 + his for
    // the result and the report.
    EXPECT_EQ(GdtRequestFileName(settings), folder + "HISWS01.GDT");
    EXPECT_EQ(GdtResultFileName(settings), folder + "WS01HIS.GDT");
    EXPECT_EQ(GdtReportFileName(settings), folder + "WS01HIS.PDF");
    settings.Path += "/";
    EXPECT_EQ(GdtResultFileName(settings), folder + "WS01HIS.GDT") << "no second delimiter";
}

TEST_F(GdtExchange, LinesCountTheCp1251BytesOfTheTrimmedValue)
{
    struct Case
    {
        const char* Field;
        std::string Value;
        std::string Line;
    };
    // "Petrov" gives 6 + 9 = 15, so "015"; an empty value still gives "009". "Петров" takes 12
    // bytes in UTF-8 but counts as 6.
    for (const Case& c : {
             Case { "3101", "Petrov", "0153101Petrov" },
             Case { "3101", "", "0093101" },
             Case { "3101", "  Петров ", "0153101Петров" }, // six letters, one CP1251 byte each
             Case { "8000", "6310",
                 "0138000"
                 "6310" },
         }) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(GdtAddLine(c.Field, c.Value), c.Line);
    }
    // The length has three digits: a longer value is cut so that the line stays readable.
    const std::string line = GdtAddLine("6305", std::string(2000, 'x'));
    EXPECT_EQ(line.substr(0, 3), "999");
    // The 999 includes the CR LF that is not part of the returned string, which leaves 997
    // characters: 7 of prefix and 990 of the value.
    EXPECT_EQ(line.size(), 999u - 2);
}

TEST_F(GdtExchange, FieldsAreFoundExactlyAndOnlyWithAValue)
{
    // The lines hold an empty value, two values for one field, a line too short for a field
    // identifier, and an identifier with a blank in it: "013810 6302" splits into 013, "810 " and
    // 6302.
    const std::vector<std::string> lines
        = { "0093101", "0153101Петров", "0153101Сидоров", "01", "013810 6302", "0148402 ekg00 " };
    EXPECT_EQ(GdtFindField(lines, "3101"), "Петров") << "the first line with a value";
    EXPECT_EQ(GdtFindField(lines, "810 "), "6302");
    EXPECT_EQ(GdtFindField(lines, "8100"), "");
    EXPECT_EQ(GdtFindField(lines, "310"), "") << "field identifiers are compared whole";
    // The stored value is " ekg00 ", so the comparison must ignore both case and outer blanks.
    EXPECT_TRUE(GdtFieldEquals(lines, "8402", "EKG00"));
    EXPECT_FALSE(GdtFieldEquals(lines, "8402", "EKG04"));
}

TEST_F(GdtExchange, TheRequestKindFollowsTheExaminationCode)
{
    struct Case
    {
        const char* Kind;
        const char* Receiver;
        std::uint8_t Expected;
    };
    // Case and outer blanks do not matter in the code or the case of the receiver, but an unlisted
    // code such as EKG99 is no request even with the right prefix.
    for (const Case& c : {
             Case { "ALLG00", "HOLTER1", GdtRequestEcgBp }, Case { "BDM00", "HOLTER1", GdtRequestBp },
             Case { "bdm01", "holter1", GdtRequestBp }, Case { "EKG04", "HOLTER1", GdtRequestEcg },
             Case { "ekg00 ", "HOLTER1", GdtRequestEcg }, Case { "EKG99", "HOLTER1", GdtNoRequest },
             Case { "EKG00", "HOLTER2", GdtNoRequest }, // for another workstation
         }) {
        SCOPED_TRACE(std::string(c.Kind) + " to " + c.Receiver);
        writeRequest({}, "HISWS01.GDT", c.Kind, c.Receiver);
        EXPECT_EQ(GdtReadRequest(settings), c.Expected);
    }
    // Not a request for a new examination.
    writeFile("gdt/HISWS01.GDT",
        gdtBytes(
            RequestBytes({ GdtAddLine("8000", "6301"), GdtAddLine("8315", "HOLTER1"), GdtAddLine("8402", "EKG00") })));
    // Receiver and code would be accepted; the 6301 in field 8000 alone turns the file down.
    EXPECT_EQ(GdtReadRequest(settings), GdtNoRequest);
}

TEST_F(GdtExchange, NoRequestWithoutValidSettingsOrAFileOrWhenItIsTooLarge)
{
    EXPECT_EQ(GdtReadRequest(settings), GdtNoRequest) << "no file";
    writeRequest({});
    // Shows that the file is good, so the refusals below come from the changed settings.
    ASSERT_EQ(GdtReadRequest(settings), GdtRequestEcg);
    // The unary plus turns the lambdas into plain function pointers. Without it they have three
    // different types and cannot share one list.
    for (auto change : { +[](TGdtSettings& s) { s.RemoteName.clear(); }, +[](TGdtSettings& s) { s.LocalId.clear(); },
             +[](TGdtSettings& s) { s.Path += "/missing"; } }) {
        // A new copy per change, so that one broken setting at a time causes the refusal.
        TGdtSettings broken = settings;
        change(broken);
        EXPECT_FALSE(GdtSettingsValid(broken));
        EXPECT_EQ(GdtReadRequest(broken), GdtNoRequest);
    }
    std::string huge
        = RequestBytes({ GdtAddLine("8000", "6302"), GdtAddLine("8315", "HOLTER1"), GdtAddLine("8402", "EKG00") });
    // The valid lines stay at the start and blanks bring the size to one byte over the limit, so
    // the size is what must refuse it.
    huge.resize(kGdtMaxRequestBytes + 1, ' ');
    writeFile("gdt/HISWS01.GDT", gdtBytes(huge));
    EXPECT_EQ(GdtReadRequest(settings), GdtNoRequest);
}

TEST_F(GdtExchange, ARequestWrittenInLowerCaseIsFoundAndDeleted)
{
    // Where file names are case-sensitive this is not the name GdtRequestFileName builds, so
    // reading and deleting must both find it regardless of case.
    writeRequest({}, "hisws01.gdt");
    EXPECT_EQ(GdtReadRequest(settings), GdtRequestEcg);
    GdtDeleteRequest(settings);
    EXPECT_FALSE(fs::exists(path("gdt/hisws01.gdt")));
    EXPECT_EQ(GdtReadRequest(settings), GdtNoRequest);
    GdtDeleteRequest(settings); // nothing left: no harm
}

TEST_F(GdtExchange, ThePatientOfTheRequestIsImported)
{
    // The empty 3101 line must be passed over in favour of the next one. The name is put together
    // from 3101, 3102 and 3100 in that order, whatever their order in the file.
    writeRequest({ GdtAddLine("3000", "К-1234"), GdtAddLine("3101", ""), GdtAddLine("3101", "Shchukin"),
        GdtAddLine("3102", "ivan"), GdtAddLine("3100", "Петрович"), GdtAddLine("3103", "31121975"),
        GdtAddLine("3105", "7700 123456"), GdtAddLine("3110", "2"), GdtAddLine("3622", "400"),
        GdtAddLine("3623", "x80") });
    TPatient patient;
    TJournal journal;
    // Preset so that the 0 expected below shows that the unreadable "x80" replaces an old weight.
    patient.Weight = 70;
    ASSERT_TRUE(GdtImportPatient(settings, patient, journal));
    EXPECT_EQ(patient.Name, "Щукин Иван Петрович") << "Latin names come back in Cyrillic";
    EXPECT_EQ(patient.Sex, 2);
    // The date travels as day, month and year: 31121975 is 31 December 1975.
    EXPECT_EQ(patient.BirthDate, core::EncodeDate(1975, 12, 31));
    EXPECT_EQ(journal.MedCard, "К-1234");
    EXPECT_EQ(patient.Policy, "7700 123456");
    EXPECT_EQ(patient.Height, TPatient::MaxHeight) << "clamped";
    EXPECT_EQ(patient.Weight, 0) << "not a number";
}

TEST_F(GdtExchange, OutOfRangeOrBrokenNumbersAndDatesGiveNothingWrong)
{
    // Day 32 of month 13 gives no date, while sex 7 is brought down to the highest allowed value.
    // Neither makes the import fail.
    writeRequest({ GdtAddLine("3101", "Иванов"), GdtAddLine("3103", "32131975"), GdtAddLine("3110", "7") });
    TPatient patient;
    TJournal journal;
    journal.MedCard = "old";
    ASSERT_TRUE(GdtImportPatient(settings, patient, journal));
    EXPECT_EQ(patient.Name, "Иванов");
    EXPECT_EQ(patient.BirthDate, 0.0) << "no date";
    EXPECT_EQ(patient.Sex, TPatient::MaxSex);
    EXPECT_EQ(journal.MedCard, "") << "an empty card number is taken too";

    writeRequest({ GdtAddLine("3101", "Иванов") }, "HISWS01.GDT", "XYZ");
    // Emptied first, so a name found afterwards could come from nowhere but the refused request.
    patient.Clear();
    EXPECT_FALSE(GdtImportPatient(settings, patient, journal));
    EXPECT_EQ(patient.Name, "");
}

TEST_F(GdtExchange, TheResultListsThePatientAndTheReportInOrder)
{
    TPatient patient;
    patient.SetName("Сидоров Петр Иванович");
    patient.BirthDate = core::EncodeDate(1975, 3, 5);
    patient.SetSex(1);
    patient.SetHeight(180);
    patient.SetWeight(81);
    patient.Policy = "123";
    TJournal journal;
    journal.MedCard = "55";
    // The test never creates the report itself; the result just carries its path.
    const std::string report = GdtReportFileName(settings);
    ASSERT_TRUE(GdtWriteResult(settings, patient, journal, report));
    // Adjacent literals join into one string, so the splits do not change the bytes. "Сидоров" has
    // 7 letters, 7 + 9 = 16, hence 016; the birth date is written as 05031975. The last line is
    // built by GdtAddLine because the scratch folder's path is not known in advance.
    const std::string expected = core::Utf8ToCp1251("01380006310\r\n0128315KIS\r\n0168316HOLTER1\r\n0109206"
                                                    "3\r\n"
                                                    "01492180"
                                                    "2.00\r\n0113000"
                                                    "55\r\n0163101Сидоров\r\n"
                                                    "0133102Петр\r\n0173100Иванович\r\n017310305031975\r\n"
                                                    "0123105"
                                                    "123\r\n0103110"
                                                    "1\r\n0123622"
                                                    "180\r\n"
                                                    "011362381\r\n0156302000001\r\n0126303PDF\r\n")
        + GdtAddLine("6305", report) + "\r\n";
    EXPECT_EQ(Text(readFile(GdtResultFileName(settings))), expected);
    EXPECT_TRUE(GdtResultExists(settings));
}

// The result is CP1251: a name's letters it lacks travel as Latin letters, and a report path it
// cannot hold is refused rather than written with '?' in it.
TEST_F(GdtExchange, NamesAreTransliteratedAndAPathCp1251CannotHoldIsRefused)
{
    TPatient patient;
    patient.SetName("Müller Zoë Łukasz");
    TJournal journal;
    ASSERT_TRUE(GdtWriteResult(settings, patient, journal, GdtReportFileName(settings)));
    const std::string text = Text(readFile(GdtResultFileName(settings)));
    // Searching with the field identifier and CR LF matches the whole value, not a part of a
    // longer one.
    EXPECT_NE(text.find("3101Muller\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("3102Zoe\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("3100Lukasz\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find('?'), std::string::npos) << text;

    // The first result is removed, so a file found after the refusal would have to come from the
    // refused write.
    fs::remove(GdtResultFileName(settings));
    // The Cyrillic letters fit CP1251; the arrow does not.
    EXPECT_FALSE(GdtWriteResult(settings, patient, journal, path("gdt") + "/отчёт→1.PDF"));
    EXPECT_FALSE(fs::exists(GdtResultFileName(settings)));
}

TEST_F(GdtExchange, OptionalResultLinesAreLeftOut)
{
    TPatient patient; // no name, no date, sex 0
    TJournal journal;
    std::vector<std::string> fields;
    // The identifier is the four characters after the three length digits.
    for (const std::string& line : GdtResultLines(settings, patient, journal, "/r.pdf"))
        fields.push_back(line.substr(3, 4));
    // Card number and surname are sent even when empty. First name, patronymic, birth date,
    // policy, sex, height and weight are left out.
    EXPECT_EQ(fields,
        (std::vector<std::string> { "8000", "8315", "8316", "9206", "9218", "3000", "3101", "6302", "6303", "6305" }));
    EXPECT_EQ(GdtResultLines(settings, patient, journal, "/r.pdf")[6], "0093101") << "the empty surname";
    patient.SetName("Иванов");
    patient.SetSex(2);
    const auto lines = GdtResultLines(settings, patient, journal, "/r.pdf");
    EXPECT_EQ(lines[6], "0153101Иванов");
    // Sex moves up to index 7, right after the surname, because this name has no other parts. The
    // line reads 010, 3110 and 2.
    EXPECT_EQ(lines[7], "01031102");
}

TEST_F(GdtExchange, TheResultIsReplacedWholeNeverWrittenInPlace)
{
    TPatient patient;
    TJournal journal;
    const std::string result = GdtResultFileName(settings);
    writeFile("gdt/WS01HIS.GDT", gdtBytes("old result the hospital system may be reading"));
    // A second name for the old file: writing in place would change what it shows.
    fs::create_hard_link(result, path("reader"));
    // Putting a new file under the old name leaves the old data to the second link, so a reader in
    // the middle of the old result is not disturbed.
    ASSERT_TRUE(GdtWriteResult(settings, patient, journal, "/r.pdf"));
    EXPECT_EQ(Text(readFile(path("reader"))), "old result the hospital system may be reading");
    EXPECT_EQ(Text(readFile(result)).substr(0, 11), "01380006310");

    // A failing write leaves the name as it was and nothing beside it.
    fs::remove(result);
    // A folder under the result's name cannot be replaced by a file, which forces the failure.
    fs::create_directory(result);
    EXPECT_FALSE(GdtWriteResult(settings, patient, journal, "/r.pdf"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path("gdt")))
        names.push_back(entry.path().filename().string());
    // The exact list also rules out a temporary file left in the exchange folder; "reader" lies
    // outside it.
    EXPECT_EQ(names, std::vector<std::string> { "WS01HIS.GDT" });
    EXPECT_TRUE(fs::is_directory(result));
}

TEST_F(GdtExchange, NoResultWithoutValidSettingsOrWithAPathTooLongForALine)
{
    TPatient patient;
    TJournal journal;
    TGdtSettings broken = settings;
    broken.RemoteId.clear();
    EXPECT_FALSE(GdtWriteResult(broken, patient, journal, "/r.pdf"));
    // The path is 1 + 4 bytes over the limit. GdtAddLine would cut it to fit, and a cut path names
    // a different file, so the write must refuse it.
    EXPECT_FALSE(GdtWriteResult(settings, patient, journal, "/" + std::string(kGdtMaxValueBytes, 'r') + ".pdf"));
    EXPECT_FALSE(GdtResultExists(settings));
}

TEST_F(GdtExchange, SettingsAreStoredAndLoadedCutToTheirFields)
{
    core::RegistryHive hive(path("settings.reg"));
    TSettingsStore store(hive);
    TGdtSettings stored = settings;
    stored.LocalName = "ДЛИННОЕИМЯ"; // ten Cyrillic letters: ten bytes
    // The load below names no section, so the settings must be saved under the one it reads.
    ASSERT_TRUE(store.storeInSection("Preference", [&] { return GdtSaveSettings(store, stored); }));

    TGdtSettings loaded;
    GdtLoadStoredSettings(store, loaded);
    EXPECT_EQ(loaded.Path, settings.Path);
    // Names are cut to eight CP1251 bytes, here eight of the ten letters.
    EXPECT_EQ(loaded.LocalName, "ДЛИННОЕИ");
    EXPECT_EQ(loaded.LocalId, "ws01");
    EXPECT_EQ(loaded.RemoteName, "KIS");
    // The stored " his " has five bytes, so the cut takes the last blank and keeps the first.
    EXPECT_EQ(loaded.RemoteId, " his") << "four bytes";

    // Nothing stored: the defaults stay.
    core::RegistryHive empty(path("empty.reg"));
    TSettingsStore emptyStore(empty);
    TGdtSettings defaults;
    GdtLoadStoredSettings(emptyStore, defaults);
    EXPECT_EQ(defaults, TGdtSettings());
    EXPECT_EQ(defaults.LocalName, "HLT_QOR");
    EXPECT_EQ(defaults.LocalId, "QOR");
}

TEST_F(GdtExchange, StoredSettingsAreLoadedWhenTheGlobalsComeUp)
{
    core::RegistryHive hive(path("settings.reg"));
    TSettingsStore store(hive);
    ASSERT_TRUE(store.storeInSection("Preference", [&] { return GdtSaveSettings(store, settings); }));
    TAppSettings app;
    TDefaults defaults;
    TPercentiles percentiles;
    TEmiasWrapper emias;
    fs::create_directories(path("common"));
    fs::create_directories(path("bin"));
    DataFileLocations where;
    where.commonAppDataFolder = path("common") + "/";
    where.programFile = path("bin/holter");
    TGdtSettings loaded;
    TStartupHooks hooks;
    // The hook runs while TInitGlobals is being constructed and works on store and loaded by
    // reference, so both must exist before globals is made.
    hooks.AfterSettingsLoaded.push_back([&] { GdtLoadStoredSettings(store, loaded); });
    TInitGlobals globals(TGlobalsContext { store, app, defaults, percentiles, emias, where, "holter" }, hooks);
    // The remote id loses its fifth byte in storage, so the loaded settings equal a clamped copy
    // rather than the originals.
    TGdtSettings expected = settings;
    GdtClampSettings(expected);
    EXPECT_EQ(loaded, expected);
    EXPECT_TRUE(GdtSettingsValid(loaded));
}

TEST_F(GdtExchange, ChannelsCountAsConfiguredByOnePredicate)
{
    THL7Param hl7;
    // Default GDT settings do carry a local name and id, but these alone do not make the channel
    // configured.
    EXPECT_FALSE(ConfiguredHisChannels(TGdtSettings(), hl7, "").Any());
    hl7.ServerAddress = { 0, 1, 2, 3 };
    EXPECT_FALSE(ConfiguredHisChannels(TGdtSettings(), hl7, "").Hl7) << "0.x.y.z is no server";
    // A first number other than 0 is enough, even with zeros after it.
    hl7.ServerAddress = { 10, 0, 0, 0 };
    EXPECT_TRUE(ConfiguredHisChannels(TGdtSettings(), hl7, "").Hl7);

    // The GDT settings are valid here, and the share folder does not exist; the two channels are
    // judged independently.
    const THisChannels gdtOnly = ConfiguredHisChannels(settings, THL7Param(), path("missing") + "/");
    EXPECT_TRUE(gdtOnly.Gdt);
    EXPECT_FALSE(gdtOnly.Share);
    EXPECT_TRUE(gdtOnly.Any());
    // An existing folder is what makes the share count.
    EXPECT_TRUE(ConfiguredHisChannels(TGdtSettings(), THL7Param(), path("gdt") + "/").Share);
}
