#include "study/import/importhub.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "abpm/pcpprotocol.h"
#include "import_fixture.h"
#include "core/datetime.h"
#include "study/research/research.h"
#include "study/research/ziplibrary.h"
#include "support/unprivileged.h"

namespace {

using namespace importtest;

constexpr std::int64_t kHubFrames = 250 * 20;

class ImportHubTest : public ImportTest
{
protected:
    std::string signal(const std::string& name, int channels = 3, int aux = 0, std::int64_t frames = kHubFrames)
    {
        return writeFile(name, SignalBytes(SignalPrefix(channels, aux), frames));
    }

    std::string bpFile(const std::string& name, const BpFileSpec& spec) { return writeFile(name, BpDataBytes(spec)); }

    // A study that is loaded, to see which routes keep it.
    TResearch& loadedStudy()
    {
        TResearch& s = fresh();
        OpenFile(s, signal("loaded.ecg"), kProgressImport);
        EXPECT_EQ(s.LastError, 0);
        EXPECT_TRUE(s.Loaded);
        return s;
    }
};

// Each foreign extension reaches its importer with the progress code and its extension; an
// importer that is not there answers -2 with a message that says so.
TEST_F(ImportHubTest, ForeignExtensionsReachTheirImporters)
{
    const std::vector<std::pair<std::string, TForeignFormat>> routes { { ".bin", TForeignFormat::Altonika },
        { ".edf", TForeignFormat::Edf }, { ".BDF", TForeignFormat::Edf }, { ".ats", TForeignFormat::Atsf },
        { ".ano", TForeignFormat::AhaAnnotations }, { ".hea", TForeignFormat::Wfdb }, { ".Dat", TForeignFormat::Wfdb },
        { ".atr", TForeignFormat::Wfdb } };
    for (const auto& [ext, format] : routes) {
        TImportRoutes table;
        std::vector<std::string> calls;
        table.Set(format, [&calls](TResearch& s, const std::string& file, std::int32_t code, std::string_view e) {
            calls.push_back(file + "|" + std::to_string(code) + "|" + std::string(e));
            s.LastError = 0;
            s.Loaded = true;
        });
        TResearch& s = fresh();
        const std::string file = writeFile("rec" + ext, Bytes { 1, 2, 3 });
        const bool beats = OpenFile(s, file, kProgressImport, table);
        std::string lower = ext;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        ASSERT_EQ(calls.size(), 1u) << ext;
        EXPECT_EQ(calls[0], file + "|4|" + lower);
        EXPECT_EQ(s.LastError, 0);
        EXPECT_EQ(beats, format == TForeignFormat::AhaAnnotations || format == TForeignFormat::Wfdb) << ext;

        TResearch& t = fresh();
        EXPECT_FALSE(OpenFile(t, file, kProgressImport, TImportRoutes {}));
        EXPECT_EQ(t.LastError, -2) << ext;
        EXPECT_EQ(ImportStatusMessage(t.LastError, file, TImportRoutes {}),
            "Импорт файлов " + lower + " недоступен в этой версии программы: rec" + ext);
    }
    // A failed import with beats gives no imported-beats flag.
    TImportRoutes failing;
    failing.Set(TForeignFormat::Wfdb,
        [](TResearch& s, const std::string&, std::int32_t, std::string_view) { s.LastError = -4; });
    TResearch& s = fresh();
    EXPECT_FALSE(OpenFile(s, writeFile("x.hea", Bytes { 1 }), kProgressImport, failing));
    EXPECT_EQ(s.LastError, -4);
}

// The program's own extensions, fed a file that none of them can take: each answers with its
// own code and leaves a cleared study; an unknown extension keeps a loaded study.
TEST_F(ImportHubTest, OwnExtensionsReachTheirRoutesAndFailuresClear)
{
    const Bytes junk(2000, 0x41);
    const std::map<std::string, std::int32_t> expected { { ".ecg", -2 }, { ".ECG", -2 }, { ".ad", -2 }, { ".sig", -2 },
        { ".pcp", -2 }, { ".bpm", -2 }, { ".bpa", -2 }, { ".rpt", -2 }, { ".xla", -2 }, { ".rsh", -2 }, { ".zip", -11 },
        { ".xyz", -2 }, { "", -2 } };
    for (const auto& [ext, code] : expected) {
        TResearch& s = fresh();
        s.Patient->SetName("Старый");
        OpenFile(s, writeFile("junk" + ext, junk), kProgressImport);
        EXPECT_EQ(s.LastError, code) << ext;
        EXPECT_FALSE(s.Loaded) << ext;
        EXPECT_EQ(s.Patient->Name, "") << ext;
    }
    TResearch& missing = fresh();
    OpenFile(missing, path("none.ecg"), kProgressImport);
    EXPECT_EQ(missing.LastError, -3);

    TResearch& loaded = loadedStudy();
    OpenFile(loaded, writeFile("a.xyz", junk), kProgressImport);
    EXPECT_EQ(loaded.LastError, -2);
    EXPECT_TRUE(loaded.Loaded);
    EXPECT_EQ(loaded.Patient->Name, "Петров Пётр Петрович");
    // A route that replaces the study clears it even when it then fails.
    OpenFile(loaded, writeFile("b.ecg", junk), kProgressImport);
    EXPECT_EQ(loaded.LastError, -2);
    EXPECT_FALSE(loaded.Loaded);
}

// Every importer of another maker's format given a cut or wrong file: the study is left as
// clearing leaves it, with the importer's status. An importer that fails after it has brought a
// signal of its own into a loaded study leaves nothing of it either.
TEST_F(ImportHubTest, FailedForeignImportsLeaveAClearedStudyWithTheirStatus)
{
    struct Case
    {
        const char* File;
        Bytes Content;
        std::int32_t Status;
    };
    const std::string garbage = "garbage x y z\n";
    const Case cases[] = {
        { "cut.ats", Bytes(10, 0x41), -2 }, // shorter than its header
        { "alone.ano", Bytes(12, 0), -4 }, // no signal file beside the annotations
        { "garbage.hea", Bytes(garbage.begin(), garbage.end()), -2 }, // a damaged header
        { "cut.edf", Bytes(100, 0x30), -4 }, // shorter than its header: the library cannot read it
        { "rec.bin", Bytes { 1 }, -4 }, // no converter beside the program
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        TResearch& s = fresh();
        s.Patient->SetName("Старый");
        OpenFile(s, writeFile(c.File, c.Content), kProgressImport);
        EXPECT_EQ(s.LastError, c.Status);
        EXPECT_FALSE(s.Loaded);
        EXPECT_EQ(s.Patient->Name, "");
        EXPECT_EQ(s.Signal->Data, nullptr);
    }

    TImportRoutes late;
    late.Set(TForeignFormat::Atsf, [this](TResearch& s, const std::string&, std::int32_t, std::string_view) {
        ImportEcgSet(s, signal("converted.ecg"), nullptr);
        ASSERT_TRUE(s.Loaded);
        s.LastError = -5; // the companion files could not be written
    });
    TResearch& s = loadedStudy();
    OpenFile(s, writeFile("late.ats", Bytes(10, 0x41)), kProgressImport, late);
    EXPECT_EQ(s.LastError, -5);
    EXPECT_FALSE(s.Loaded);
    EXPECT_EQ(s.Patient->Name, "");
    EXPECT_EQ(s.Signal->Data, nullptr);
}

// A file that is there but cannot be read is reported as a read error, not as missing: one
// without read permission (opened by a user the permission binds, whoever runs the test) and a
// folder in place of the file, for the program's own extensions and a foreign one alike.
TEST_F(ImportHubTest, UnreadableFilesAreNotReportedAsMissing)
{
    const Bytes junk(2000, 0x41);
    for (const char* ext : { ".ecg", ".sig", ".rsh", ".edf", ".hea" }) {
        SCOPED_TRACE(ext);
        const std::string locked = writeFile(std::string("locked") + ext, junk);
        std::filesystem::permissions(locked, std::filesystem::perms::none);
        const int status = testsupport::RunWithoutPrivileges([&] {
            TResearch& s = fresh();
            OpenFile(s, locked, kProgressImport);
            return -s.LastError;
        });
        EXPECT_EQ(status, 4);
        EXPECT_EQ(ImportStatusMessage(-4, locked), std::string("Ошибка при чтении файла locked") + ext);

        const std::string folder = path(std::string("folder") + ext);
        std::filesystem::create_directories(folder);
        TResearch& s = fresh();
        OpenFile(s, folder, kProgressImport);
        EXPECT_EQ(s.LastError, -4);
        EXPECT_FALSE(s.Loaded);

        TResearch& missing = fresh();
        OpenFile(missing, path(std::string("none") + ext), kProgressImport);
        EXPECT_EQ(missing.LastError, -3);
    }
    EXPECT_EQ(UnreadableFileStatus(path("none/x.ecg")), -3);
    EXPECT_EQ(UnreadableFileStatus(writeFile("plain", junk) + "/x.ecg"), -3); // a file on the path
    EXPECT_EQ(UnreadableFileStatus(""), -3);
}

// A recorder's file set: the signal with a pacemaker channel, its screening, BP data file and
// companion files make one study.
TEST_F(ImportHubTest, RecorderFileSetBecomesOneStudy)
{
    const std::string ecg = signal("set.ecg", 3, 1);
    writeFile("set.scr", ScreeningBytes({ { 25, 1000, 1050 }, { 26, 1200, 1250 }, { 4, 2000, 2100 } }));
    BpFileSpec bp;
    bp.Records = { OscRecord(600), OscRecord(630) };
    bpFile("set.sig", bp);
    for (const char* ext : { ".acc", ".reo", ".rsp", ".oxi", ".wav", ".wv\xD1\x81" })
        writeFile(std::string("set") + ext, Bytes { 1 });

    TResearch& s = fresh();
    EXPECT_FALSE(OpenFile(s, ecg, kProgressImport));
    ASSERT_EQ(s.LastError, 0);
    EXPECT_TRUE(s.Loaded);
    EXPECT_EQ(s.Kind, 0x08u | 0x10u | 0x100u | 0x200u | 0x400u | 0x800u);
    EXPECT_EQ(s.PacingType, -1);
    EXPECT_TRUE(s.Lead1Used);
    EXPECT_TRUE(s.Lead2Used);
    EXPECT_FALSE(s.Lead3Used); // two leads and the pacemaker channel
    EXPECT_EQ(s.Patient->Name, "Петров Пётр Петрович");
    EXPECT_NEAR(s.StartTime, kStart, 1e-7);
    EXPECT_TRUE(s.FileName.empty());
    EXPECT_EQ(s.Results->Complexes.Count(), 2);
    EXPECT_EQ(s.Screening, 1);
    EXPECT_EQ(s.Pressure->Count(), 2);
    EXPECT_NEAR(s.Pressure->NightStart(), s.SleepStart - std::trunc(s.SleepStart), 1e-9);

    // Only the signal, three leads: no companions, no pacing.
    TResearch& t = fresh();
    OpenFile(t, signal("plain.ecg"), kProgressImport);
    ASSERT_EQ(t.LastError, 0);
    EXPECT_EQ(t.Kind, 0x08u);
    EXPECT_EQ(t.PacingType, 0);
    EXPECT_TRUE(t.Lead3Used);
}

TEST_F(ImportHubTest, HeaderlessRawSignalOpensAsTwoChannels)
{
    Bytes bytes(1024 + 4 * 2500, 0);
    PutU32(bytes, 0, 2);
    TResearch& s = fresh();
    OpenFile(s, writeFile("Кузнецов.ecg", bytes), kProgressImport);
    ASSERT_EQ(s.LastError, 0);
    EXPECT_EQ(s.Patient->Name, "Кузнецов");
    EXPECT_DOUBLE_EQ(s.StartTime, core::Date());
    EXPECT_EQ(s.Signal->Channels, 2);
    EXPECT_EQ(s.Signal->SampleCount, 2500);
    EXPECT_TRUE(s.Lead2Used);
    EXPECT_FALSE(s.Lead3Used);
}

// Signal files that are cut or lie: each fails with its code and leaves a cleared study.
TEST_F(ImportHubTest, DamagedSignalFilesFailWithTheirCode)
{
    const Bytes good = SignalBytes(SignalPrefix(), 100);
    struct Case
    {
        std::string name;
        Bytes bytes;
        std::int32_t status;
    };
    formats::StudyPrefixContent lying = SignalPrefix();
    lying.Channels = 2;
    lying.AuxChannels = 5; // more auxiliary channels than channels
    std::vector<Case> cases {
        { "cut.ecg", Bytes(good.begin(), good.begin() + 700), -2 }, // prefix cut short, no raw mark
        { "empty.ecg", Bytes {}, -2 },
        { "nosamples.ecg", SignalBytes(SignalPrefix(), 0), -2 },
        { "lying.ecg", SignalBytes(lying, 100), -2 },
    };
    for (const Case& c : cases) {
        TResearch& s = fresh();
        OpenFile(s, writeFile(c.name, c.bytes), kProgressImport);
        EXPECT_EQ(s.LastError, c.status) << c.name;
        EXPECT_FALSE(s.Loaded) << c.name;
        EXPECT_EQ(s.Patient->Name, "") << c.name;
    }
}

TEST_F(ImportHubTest, BpDataFileAlone)
{
    BpFileSpec spec;
    spec.Owner = 0x1234;
    spec.Capacity = 65535; // lies: the file holds three slots
    spec.Records = { OscRecord(600), OscRecord(630), OscRecord(660) };
    TResearch& s = fresh();
    OpenFile(s, bpFile("bp.sig", spec), kProgressImport);
    ASSERT_EQ(s.LastError, 0);
    EXPECT_TRUE(s.Loaded);
    EXPECT_EQ(s.Kind, StudyKindOscillometric);
    EXPECT_EQ(s.Pressure->Count(), 3);
    EXPECT_EQ(s.Patient->Name, "Сидоров");

    // A slot of another owner ends the list; an empty first word too.
    spec.SlotOwners = { 0x1234, 0x9999, 0x1234 };
    TResearch& t = fresh();
    writeFile("owner.acc", Bytes { 1 });
    OpenFile(t, bpFile("owner.ad", spec), kProgressImport);
    ASSERT_EQ(t.LastError, 0);
    EXPECT_EQ(t.Pressure->Count(), 1);
    EXPECT_EQ(t.Kind, StudyKindOscillometric | StudyKindMotion);

    // Without the signature at most 300 slots are read.
    BpFileSpec many;
    many.Signature = false;
    many.Capacity = 500;
    for (int i = 0; i < 302; ++i)
        many.Records.push_back(OscRecord(600 + i));
    TResearch& u = fresh();
    OpenFile(u, bpFile("many.sig", many), kProgressImport);
    ASSERT_EQ(u.LastError, 0);
    EXPECT_EQ(u.Pressure->Count(), 300);

    // No usable measurement: -7 and cleared.
    BpFileSpec failed;
    failed.Records = { OscRecord(600) };
    failed.Records[0].Osc.Code = 100;
    TResearch& v = fresh();
    OpenFile(v, bpFile("failed.sig", failed), kProgressImport);
    EXPECT_EQ(v.LastError, -7);
    EXPECT_FALSE(v.Loaded);
    EXPECT_EQ(v.Patient->Name, "");

    // A BP file with its ".ecg" beside it opens the signal set.
    signal("both.ecg");
    TResearch& w = fresh();
    OpenFile(w, bpFile("both.ad", spec), kProgressImport);
    ASSERT_EQ(w.LastError, 0);
    EXPECT_EQ(w.Kind & 0x0F, StudyKindUnnamedLeads);
    EXPECT_EQ(w.Patient->Name, "Петров Пётр Петрович");
}

// A ".pcp" file: the magic, zeros up to the image, the image.
Bytes pcpFileBytes(const TPcpProtocol& image)
{
    Bytes bytes(TPcpProtocol::FileSize, 0);
    std::copy(TPcpProtocol::Magic.begin(), TPcpProtocol::Magic.end(), bytes.begin());
    const auto body = image.Bytes();
    std::copy(body.begin(), body.end(), bytes.begin() + TPcpProtocol::MagicSize);
    return bytes;
}

TPcpProtocol protocol(bool dataFlag, const std::vector<TBpDeviceRecord>& records)
{
    TPcpProtocol p;
    p.SetText(TPcpProtocol::Surname, "Белова");
    p.SetF64(TPcpProtocol::StartOffset, core::EncodeDateTime(2024, 3, 5, 8, 0, 0, 0));
    p.SetU16(TPcpProtocol::FirstMeasurementOffset, 540);
    p.SetU8(TPcpProtocol::MeasurementsPresentOffset, dataFlag ? 1 : 0);
    TPcpMeasureBlock block = p.MeasureBlock();
    block.Reset();
    for (const TBpDeviceRecord& r : records)
        block.AddRecord(r);
    return p;
}

TEST_F(ImportHubTest, ProtocolRoutes)
{
    // Alone and without the data flags: -2.
    TResearch& s = fresh();
    OpenFile(s, writeFile("p1.pcp", pcpFileBytes(protocol(false, { OscRecord(600) }))), kProgressImport);
    EXPECT_EQ(s.LastError, -2);

    // Alone with data: a BP-only study with the doctor's choices.
    TPcpProtocol p = protocol(true, { OscRecord(600), OscRecord(630) });
    p.SetU8(TPcpProtocol::MeasureBlockOffset + TPcpMeasureBlock::RowsOffset + 42, 1);
    TResearch& t = fresh();
    OpenFile(t, writeFile("p2.pcp", pcpFileBytes(p)), kProgressImport);
    ASSERT_EQ(t.LastError, 0);
    EXPECT_EQ(t.Patient->Name, "Белова");
    EXPECT_EQ(t.Kind, StudyKindOscillometric);
    EXPECT_EQ(t.Pressure->Measure(0)->Excluded, 1);

    // With a signal of the same name: the signal set, named from the protocol.
    signal("p3.ecg");
    TResearch& u = fresh();
    OpenFile(u, writeFile("p3.pcp", pcpFileBytes(p)), kProgressImport);
    ASSERT_EQ(u.LastError, 0);
    EXPECT_EQ(u.Kind, StudyKindUnnamedLeads);
    EXPECT_EQ(u.Patient->Name, "Белова");
    EXPECT_NEAR(u.StartTime, core::EncodeDateTime(2024, 3, 5, 9, 0, 0, 0), 1e-7);

    // With a BP data file of the same name.
    BpFileSpec spec;
    spec.Records = { OscRecord(600) };
    bpFile("p4.sig", spec);
    TResearch& v = fresh();
    OpenFile(v, writeFile("p4.pcp", pcpFileBytes(p)), kProgressImport);
    ASSERT_EQ(v.LastError, 0);
    EXPECT_EQ(v.Patient->Name, "Белова");
    EXPECT_EQ(v.Pressure->Count(), 1);
}

// ---- Zip archives ----

class ZipImportTest : public ImportHubTest
{
protected:
    std::string zipOf(const std::string& name, const std::vector<std::string>& files)
    {
        TZipLibrary zip;
        EXPECT_NE(zip.Module(), nullptr);
        const std::string archive = path(name);
        const auto parameters = ZipParameters(nullptr, 6, 1);
        EXPECT_EQ(zip.CreateZip(archive.c_str(), ZipFileListText(files).c_str(), &parameters), PackoraOk);
        return archive;
    }

    // The study "src/Петров.rsh" saved over an imported signal with `conclusion`; its signal's path.
    std::string savedStudy(const std::string& conclusion)
    {
        std::filesystem::create_directories(path("src"));
        const std::string ecg = signal("src/Петров.ecg");
        TResearch& original = fresh();
        OpenFile(original, ecg, kProgressImport);
        EXPECT_EQ(original.LastError, 0);
        original.Conclusion = conclusion;
        EXPECT_EQ(original.SaveStudyFile(path("src/Петров.rsh"), false), 0);
        return ecg;
    }

    // Every file below the scratch folder, as relative paths.
    std::vector<std::string> scratchFiles() const
    {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir))
            files.push_back(std::filesystem::relative(entry.path(), m_dir).string());
        std::sort(files.begin(), files.end());
        return files;
    }
};

TEST_F(ZipImportTest, ExportedStudyImportsBack)
{
    const std::string ecg = savedStudy("Синусовый ритм");
    const std::string archive = zipOf("study.zip", { path("src/Петров.rsh"), ecg });

    TResearch& s = fresh();
    OpenFile(s, archive, kProgressImport);
    ASSERT_EQ(s.LastError, 0);
    EXPECT_TRUE(s.Loaded);
    EXPECT_TRUE(s.FileName.empty());
    EXPECT_EQ(s.Conclusion, "Синусовый ритм");
    EXPECT_EQ(s.Signal->SampleCount, kHubFrames);
    // Extracted into a private folder, never beside the archive.
    EXPECT_EQ(s.Signal->FileName.rfind(path(""), 0), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path("Петров.ecg")));
}

// Only the study's own files are taken out of the archive: a list of changes that came in it is
// never acted on (the study opens whole), and other files are never written.
TEST_F(ZipImportTest, ACommitListInTheArchiveIsNotTaken)
{
    const std::string ecg = savedStudy({});
    const std::string list = "D Петров.ecg\n";
    const std::string archive = writeFile("in.zip",
        StoredZip({ { ".Петров.rsh.commit", Bytes(list.begin(), list.end()) }, { "Петров.ecg", readFile(ecg) },
            { "Петров.rsh", readFile(path("src/Петров.rsh")) }, { "other.wav", Bytes(100, 1) },
            { "Петров И.ecg", readFile(ecg) }, { "ПЕТРОВ.wav", Bytes(100, 2) }, { "Петров.txt", Bytes(100, 3) } }));

    TResearch& s = fresh();
    OpenFile(s, archive, kProgressImport);
    ASSERT_EQ(s.LastError, 0);
    ASSERT_NE(s.Signal, nullptr);
    EXPECT_EQ(s.Signal->SampleCount, kHubFrames);
    EXPECT_TRUE(std::filesystem::exists(s.Signal->FileName));
    const std::filesystem::path extracted = std::filesystem::path(s.Signal->FileName).parent_path();
    EXPECT_FALSE(std::filesystem::exists(extracted / "other.wav"));
    EXPECT_FALSE(std::filesystem::exists(extracted / "Петров И.ecg"));
    EXPECT_FALSE(std::filesystem::exists(extracted / ".Петров.rsh.commit"));
    EXPECT_FALSE(std::filesystem::exists(extracted / "ПЕТРОВ.wav"));
    EXPECT_FALSE(std::filesystem::exists(extracted / "Петров.txt"));
}

// An archive whose study files declare more than the study's header or the archive's compressed
// size make plausible is refused before anything is written: a signal longer than its study
// file says, a deflated signal or voice file of zeros (a thousandfold smaller in the archive).
TEST_F(ZipImportTest, ImplausibleSizesAreRefusedBeforeAnythingIsExtracted)
{
    const std::string ecg = savedStudy({});
    Bytes longer = readFile(ecg);
    longer.resize(longer.size() + 2 * 3 * 250 * 10, 0x11); // ten seconds past the study's length
    // Files of 80 MiB, mostly holes: zeros to the archive, nothing to the disk.
    std::filesystem::create_directories(path("zeros"));
    const auto zeros = [&](const std::string& name, const Bytes& head) {
        const std::string file = writeFile("zeros/" + name, head);
        std::filesystem::resize_file(file, 80 << 20);
        return file;
    };
    const std::vector<std::string> archives {
        writeFile(
            "longer.zip", StoredZip({ { "Петров.rsh", readFile(path("src/Петров.rsh")) }, { "Петров.ecg", longer } })),
        zipOf("zeros-ecg.zip", { zeros("Петров.ecg", readFile(ecg)) }),
        zipOf("zeros-wav.zip", { path("src/Петров.rsh"), ecg, zeros("Петров.wav", Bytes { 0 }) }),
    };
    std::filesystem::remove_all(path("zeros"));
    const auto extractionFolders = [] {
        std::set<std::string> folders;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(GetTempFolder(), error))
            if (entry.path().filename().string().rfind("zip-", 0) == 0)
                folders.insert(entry.path().string());
        return folders;
    };
    for (const std::string& archive : archives) {
        SCOPED_TRACE(archive);
        const auto before = scratchFiles();
        const auto foldersBefore = extractionFolders();
        TResearch& s = fresh();
        OpenFile(s, archive, kProgressImport);
        EXPECT_EQ(s.LastError, -12);
        EXPECT_FALSE(s.Loaded);
        EXPECT_EQ(scratchFiles(), before);
        EXPECT_EQ(extractionFolders(), foldersBefore);
    }
    EXPECT_EQ(ImportStatusMessage(-12, "/a/b.zip"),
        "Архив b.zip не открыт: размеры файлов исследования в нём не согласуются с заголовком исследования "
        "или со сжатым размером архива (архив повреждён или составлен неверно). Из архива ничего не извлечено; "
        "получите архив исследования заново");
}

TEST_F(ZipImportTest, ChoosesTheStudyItem)
{
    const std::string ad = bpFile("x.ad", BpFileSpec { true, 0, 0, { OscRecord(600) }, {} });
    const std::string ecg = signal("y.ecg");
    TResearch& s = fresh();
    OpenFile(s, zipOf("a.zip", { ad, ecg }), kProgressImport);
    ASSERT_EQ(s.LastError, 0);
    EXPECT_EQ(s.Kind, StudyKindUnnamedLeads); // the ".ecg", not the ".ad"

    TResearch& t = fresh();
    OpenFile(t, zipOf("b.zip", { writeFile("n.txt", Bytes { 1 }), writeFile("m.wav", Bytes { 2 }) }), kProgressImport);
    EXPECT_EQ(t.LastError, -11);
    EXPECT_FALSE(t.Loaded);
}

// A crafted archive whose names reach outside the folder writes nothing anywhere.
TEST_F(ZipImportTest, HostileItemNamesAreRefused)
{
    const Bytes ecg = SignalBytes(SignalPrefix(), 100);
    for (const std::string name : { "../evil.ecg", "/tmp/evil.ecg", "sub/evil.ecg", "..", "a\\evil.ecg" }) {
        std::filesystem::create_directories(path("in"));
        const std::string archive = writeFile("in/h.zip", StoredZip({ { "ok.ecg", ecg }, { name, ecg } }));
        const auto before = scratchFiles();
        TResearch& s = fresh();
        OpenFile(s, archive, kProgressImport);
        EXPECT_EQ(s.LastError, -4) << name;
        EXPECT_FALSE(s.Loaded);
        EXPECT_EQ(scratchFiles(), before) << name;
        EXPECT_FALSE(std::filesystem::exists("/tmp/evil.ecg"));
    }
    // A damaged archive: the chosen item cannot be extracted.
    Bytes damaged = StoredZip({ { "ok.ecg", ecg } });
    damaged[40] ^= 0xFF; // inside the item's data: bad checksum
    TResearch& s = fresh();
    OpenFile(s, writeFile("d.zip", damaged), kProgressImport);
    EXPECT_EQ(s.LastError, -4);
    EXPECT_FALSE(s.Loaded);
}

// An archive of thousands of items is listed once, not once for each item (which took minutes):
// its study opens.
TEST_F(ZipImportTest, AnArchiveOfManyItemsOpensItsStudy)
{
    std::vector<std::pair<std::string, Bytes>> contents;
    for (int i = 0; i < 3000; ++i)
        contents.push_back({ "n" + std::to_string(i) + ".txt", Bytes { 1 } });
    contents.push_back({ "ok.ecg", SignalBytes(SignalPrefix(), 100) });
    TResearch& s = fresh();
    OpenFile(s, writeFile("many.zip", StoredZip(contents)), kProgressImport);
    EXPECT_EQ(s.LastError, 0);
    EXPECT_TRUE(s.Loaded);
}

TEST(TempStudyNameTest, MarkerTimestampAndUniqueFiles)
{
    const std::string name = MakeTempStudyName();
    ASSERT_EQ(name.size(), 25u);
    EXPECT_EQ(name.substr(0, 11), "_Remove_Me_");
    EXPECT_EQ(name.find_first_not_of("0123456789", 11), std::string::npos);
    const std::string a = MakeTempStudyFile();
    const std::string b = MakeTempStudyFile();
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    EXPECT_NE(a.find("Remove_Me"), std::string::npos);
    EXPECT_EQ(a.substr(a.size() - 4), ".ecg");
    EXPECT_TRUE(std::filesystem::exists(a));
    std::filesystem::remove(a);
    std::filesystem::remove(b);
}

// Every foreign format has its importer in the program's table, and an importer's own text for a
// status comes before the common one, which stays for the statuses it says nothing about.
TEST(ImportStatusMessageTest, ProgramTableAndImportersOwnTexts)
{
    for (int f = 0; f < static_cast<int>(TForeignFormat::Count); ++f)
        EXPECT_TRUE(ImportRoutes().Has(static_cast<TForeignFormat>(f))) << f;

    TImportRoutes table;
    table.Set(TForeignFormat::Edf, [](TResearch&, const std::string&, std::int32_t, std::string_view) {});
    table.SetMessage(TForeignFormat::Edf, [](std::int32_t status, const std::string& file) -> std::string {
        return status == -4 ? "особый текст " + file : "";
    });
    EXPECT_EQ(ImportStatusMessage(-4, "/a/b.edf", table), "особый текст /a/b.edf");
    EXPECT_EQ(ImportStatusMessage(-3, "/a/b.edf", table), "Файл b.edf не найден");
    EXPECT_EQ(ImportStatusMessage(-4, "/a/b.ecg", table), "Ошибка при чтении файла b.ecg");
    EXPECT_EQ(ImportStatusMessage(0, "/a/b.edf", table), "");
}

TEST(ImportStatusMessageTest, TextsOfTheCodes)
{
    EXPECT_EQ(ImportStatusMessage(0, "/a/b.ecg"), "");
    EXPECT_EQ(ImportStatusMessage(-99, "/a/b.ecg"), "");
    EXPECT_EQ(ImportStatusMessage(-1, "/a/b.ecg"), "Недостаточно памяти для импорта файла b.ecg");
    EXPECT_EQ(ImportStatusMessage(-2, "/a/b.ecg"), "Файл b.ecg имеет неизвестный или несовместимый формат");
    EXPECT_EQ(ImportStatusMessage(-3, "/a/b.ecg"), "Файл b.ecg не найден");
    EXPECT_EQ(ImportStatusMessage(-4, "/a/b.ecg"), "Ошибка при чтении файла b.ecg");
    EXPECT_EQ(ImportStatusMessage(-5, "/a/b.ecg"), "Ошибка записи данных, полученных из файла b.ecg");
    EXPECT_EQ(ImportStatusMessage(-6, "/a/b.ecg"), "Неверная контрольная сумма файла b.ecg");
    EXPECT_EQ(ImportStatusMessage(-7, "/a/b.sig"), "Файл b.sig не содержит результатов исследования");
    EXPECT_EQ(ImportStatusMessage(-11, "/a/b.zip"), "Файл b.zip не содержит результатов исследования");
}

} // namespace
