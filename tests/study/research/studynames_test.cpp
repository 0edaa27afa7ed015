/*
 * Pins down the exact text of study names built from a patient, a kind and a start time, then
 * checks which files on disk count as belonging to a study. The name tests are pure calls compared
 * with literal strings. The file tests create small files in a scratch folder, ask for the study's
 * list by its base path and compare names. Lookups accept another letter case or CP1251 spelling
 * of a companion, while deletion must also spare a neighbour that has its own study file.
 */
#include "study/research/studynames.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/codepage.h"
#include "core/datetime.h"
#include "foundation/fileutils.h"
#include "study/patient/patient.h"
#include "support/scratchfolder.h"

namespace {

// Only the name is set. A default TPatient stands for the unnamed case, which yields "(Без
// имени)".
TPatient patientNamed(const char* name)
{
    TPatient patient;
    patient.SetName(name);
    return patient;
}

// The order matters: lists are expected in this sequence. The bytes D1 81 are the UTF-8 form of
// the Cyrillic letter that CP1251 stores as the single byte F1.
const std::vector<std::string> kExtensions { ".rsh", ".rshx", ".ecg", ".ad", ".sig", ".acc", ".reo", ".rsp", ".oxi",
    ".wav", ".wv\xD1\x81", ".scr" };

TEST(StudyNames, DefaultNameIsSurnameAndStartToTheMinute)
{
    // The 30 seconds show that the minute is cut, not rounded: 09:07:30 gives 0907.
    const TDateTime start = core::EncodeDateTime(2024, 3, 5, 9, 7, 30, 0);
    EXPECT_EQ(MakeStudyName(TPatient(), start), "(Без имени)-{20240305-0907}");
    EXPECT_EQ(MakeStudyName(patientNamed("Образцов Иван"), start), "Образцов-{20240305-0907}");
    // A third argument replaces the start time in the name.
    EXPECT_EQ(MakeStudyName(patientNamed("Образцов"), start, core::EncodeDateTime(2025, 12, 31, 23, 59, 0, 0)),
        "Образцов-{20251231-2359}");
    // A year stored as two digits counts from 2000 here, but not in the export name.
    const TDateTime shortYear = core::EncodeDateTime(24, 3, 5, 9, 7, 0, 0);
    EXPECT_EQ(MakeStudyName(TPatient(), shortYear), "(Без имени)-{20240305-0907}");
    EXPECT_EQ(MakeExportFileName(TPatient(), 0x1, shortYear), "(Без имени)-ЭКГ-00240305-090700");
}

TEST(StudyNames, DisplayNameShowsKindAndLowerCaseDate)
{
    const TPatient patient = patientNamed("Образцов Иван Петрович");
    const TDateTime start = core::EncodeDateTime(2024, 3, 5, 9, 7, 0, 0);
    EXPECT_EQ(MakeDisplayName(patient, 0x1, start), "Образцов (ЭКГ от 5 мар 2024)");
    EXPECT_EQ(MakeDisplayName(patient, 0x11, start), "Образцов (ЭКГ+АД от 5 мар 2024)");
    EXPECT_EQ(MakeDisplayName(patient, 0x10, start), "Образцов (АД от 5 мар 2024)");
    // A kind with neither label leaves just the date, where the export name writes X instead.
    EXPECT_EQ(MakeDisplayName(patient, 0x300, start), "Образцов (от 5 мар 2024)");
    EXPECT_EQ(MakeDisplayName(TPatient(), 0x1000, start), "(Без имени) (ЭКГ от 5 мар 2024)");
}

TEST(StudyNames, ExportFileNameNamesTheKindOrX)
{
    const TPatient patient = patientNamed("Образцов");
    const TDateTime start = core::EncodeDateTime(2024, 3, 5, 9, 7, 3, 0);
    EXPECT_EQ(MakeExportFileName(patient, 0x1, start), "Образцов-ЭКГ-20240305-090703");
    EXPECT_EQ(MakeExportFileName(patient, 0x31, start), "Образцов-ЭКГ+АД-20240305-090703");
    EXPECT_EQ(MakeExportFileName(patient, 0x20, start), "Образцов-АД-20240305-090703");
    EXPECT_EQ(MakeExportFileName(patient, 0x400, start), "Образцов-X-20240305-090703");
}

class StudyFileLists : public ScratchFolderTest
{
};

TEST_F(StudyFileLists, ListTheExistingFilesInTheExtensionOrder)
{
    const std::uint8_t none[] = { 0 };
    // Created out of extension order, so a list in creation order would fail. Other.sig has a
    // listed extension but another base name.
    writeFile("Study.wav", none);
    writeFile("Study.ad", none);
    writeFile("Study.rsh", none);
    writeFile("Study.ecg", none);
    writeFile("Other.sig", none);
    const std::string base = path("Study");

    // The entry already present must survive, as the function appends to the list without clearing
    // it.
    std::vector<std::string> files { "kept" };
    GetStudyFileList(base, kExtensions, files);
    EXPECT_EQ(files,
        (std::vector<std::string> {
            "kept", path("Study.rsh"), path("Study.ecg"), path("Study.ad"), path("Study.wav") }));

    std::vector<std::string> extensions;
    GetStudyFileExtensions(base + ".rsh", kExtensions, extensions); // an extension of its own is replaced
    EXPECT_EQ(extensions, (std::vector<std::string> { ".rsh", ".ecg", ".ad", ".wav" }));

    std::vector<std::string> nothing;
    GetStudyFileList("", kExtensions, nothing);
    GetStudyFileList(path("Missing"), kExtensions, nothing);
    EXPECT_TRUE(nothing.empty());
}

TEST_F(StudyFileLists, FindCompanionsUnderAnotherCaseAndInTheCp1251Form)
{
    const std::uint8_t none[] = { 0 };
    writeFile("Study.ECG", none);
    writeFile("Study.wv\xF1", none); // the voice file named in CP1251 bytes
    std::filesystem::create_directory(path("Study.reo")); // a folder is not a file

    std::vector<std::string> files;
    GetStudyFileList(path("Study"), kExtensions, files);
    // The paths carry the spelling found on disk, not the one asked for: ".ecg" finds "Study.ECG".
    EXPECT_EQ(files, (std::vector<std::string> { path("Study.ECG"), path("Study.wv\xF1") }));
    EXPECT_EQ(FindStudyCompanion(path("Study"), ".reo"), "");
}

// A deletion takes the study's own files and its companions under another letter case or
// encoding of its name, but never a file of another study whose study file is spelled so.
TEST_F(StudyFileLists, ADeletionLeavesAStudyWhoseNameDiffersInCaseOrEncoding)
{
    const std::uint8_t none[] = { 0 };
    const std::string utf8 = "Петров";
    const std::string cp1251 = core::Utf8ToCp1251(utf8);
    struct Case
    {
        std::string Folder;
        std::vector<std::string> Files;
        std::vector<std::string> Taken; // of the study "<folder>/s" or "<folder>/Петров"
    };
    // In "cased", S.rsh exists, so S.ecg and S.wav stay with it. In "orphans", no study file has
    // the other spellings, so their companions go too, but the longer name "Петров И" is spared.
    // In "encoded", the CP1251 study file keeps its own .ecg.
    const std::vector<Case> cases {
        { "cased", { "s.rsh", "s.ecg", "s.~ecg", "s.ecg.flt", "S.rsh", "S.ecg", "S.wav" },
            { "s.rsh", "s.ecg", "s.~ecg", "s.ecg.flt" } },
        { "orphans", { utf8 + ".rsh", cp1251 + ".wv\xF1", "ПЕТРОВ.ecg", utf8 + " И.rsh" },
            { utf8 + ".rsh", cp1251 + ".wv\xF1", "ПЕТРОВ.ecg" } },
        { "encoded", { utf8 + ".rsh", cp1251 + ".rsh", cp1251 + ".ecg" }, { utf8 + ".rsh" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Folder);
        std::filesystem::create_directory(path(c.Folder));
        for (const std::string& file : c.Files)
            writeFile(c.Folder + "/" + file, none);
        // The study's base comes from the first entry of Taken, so each case must list its .rsh
        // first: "s.rsh" becomes "s".
        const std::string study = path(c.Folder + "/" + ChangeFileExt(c.Taken.front(), ""));
        std::vector<std::string> taken;
        for (const std::string& file : StudyFilesToDelete(study))
            taken.push_back(std::filesystem::path(file).filename().string());
        // Both sides are sorted because the order of deletion is not under test.
        std::sort(taken.begin(), taken.end());
        std::vector<std::string> expected = c.Taken;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(taken, expected);
    }
}

} // namespace
