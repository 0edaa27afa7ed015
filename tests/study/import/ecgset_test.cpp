#include "study/import/ecgset.h"

#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "import_fixture.h"
#include "core/faulttext.h"
#include "study/import/ahaimport.h"
#include "study/import/altonikaimport.h"
#include "study/import/atsfimport.h"
#include "study/import/ecgconversion.h"
#include "study/import/edfimport.h"
#include "study/import/importrecord.h"
#include "study/import/wfdbimport.h"
#include "study/research/research.h"

namespace {

using namespace importtest;

constexpr std::int64_t kFrames = 250 * 20;

class AdoptImportTest : public ImportTest
{
protected:
    std::string signal(const std::string& name, std::int64_t frames = kFrames)
    {
        return writeFile(name, SignalBytes(SignalPrefix(2), frames));
    }

    // A study that an earlier import left with data of its own but not loaded.
    TResearch& usedStudy()
    {
        TResearch& s = fresh();
        s.Patient->SetName("Старый");
        s.Journal->AddLabel({ "метка", 10 });
        s.Kind = StudyKindMotion;
        s.PacingType = -1;
        s.StartTime = kStart;
        s.Conclusion = "прежнее";
        return s;
    }

    TResearch& loadedStudy()
    {
        TResearch& s = fresh();
        ImportEcgSet(s, signal("loaded.ecg"), nullptr);
        EXPECT_TRUE(s.Loaded);
        return s;
    }

    // The study as clearing leaves it, field by field against one that was only cleared.
    void expectCleared(const TResearch& s)
    {
        TResearch& cleared = fresh();
        cleared.Clear();
        EXPECT_FALSE(s.Loaded);
        EXPECT_EQ(*s.Patient, *cleared.Patient);
        EXPECT_EQ(*s.Journal, *cleared.Journal);
        EXPECT_EQ(s.Kind, cleared.Kind);
        EXPECT_EQ(s.PacingType, cleared.PacingType);
        EXPECT_EQ(s.StartTime, cleared.StartTime);
        EXPECT_EQ(s.SleepStart, cleared.SleepStart);
        EXPECT_EQ(s.Conclusion, cleared.Conclusion);
        EXPECT_EQ(s.Results->Complexes.Count(), 0);
        EXPECT_EQ(s.Signal->Data, nullptr);
    }

};

// Every importer given a cut or wrong file, called on a study an earlier import had filled: the
// study is left as clearing leaves it, with the importer's status, and no converted file stays.
TEST_F(AdoptImportTest, FailedImportsLeaveTheStudyAsClearingLeavesIt)
{
    const std::string garbage = "garbage x y z\n";
    const std::string failingConverter = writeFile("bin2qor", Bytes {});
    {
        std::ofstream script(failingConverter, std::ios::trunc);
        script << "#!/bin/sh\nexit 3\n";
    }
    std::filesystem::permissions(failingConverter, std::filesystem::perms::owner_all);
    TAltonikaOptions failing;
    failing.Converter = failingConverter;
    failing.StepMs = 20;

    // An AHA record whose signal holds less than one frame: converted, but no signal to open.
    writeFile("empty.ecg", Bytes { 1, 2 });
    const std::string emptyAnnotations = writeFile("empty.ano", Bytes { 'N', 0, 0x03, 0xE8, 0, 0 });

    struct Case
    {
        const char* Name;
        std::function<void(TResearch&)> Import;
        std::int32_t Status;
        std::string Place = {}; // where the file's bytes are at fault; empty when they are not
    };
    const Case cases[] = {
        { "signal file without prefix",
            [&](TResearch& s) { ImportEcgSet(s, writeFile("junk.ecg", Bytes(2000, 0x41)), nullptr); }, -2,
            "байт 0, поле prefix signature" },
        { "signal file shorter than a prefix",
            [&](TResearch& s) { ImportEcgSet(s, writeFile("short.ecg", Bytes(17, 0x41)), nullptr); }, -2,
            "байт 0, поле signal file prefix" },
        { "missing signal file", [&](TResearch& s) { ImportEcgSet(s, path("none.ecg"), nullptr); }, -3 },
        { "cut ATSF", [&](TResearch& s) { ImportAtsf(s, writeFile("cut.ats", Bytes(10, 0x41)), kProgressImport); },
            -2, "байт 0, поле header" },
        { "annotations without signal",
            [&](TResearch& s) { ImportAhaAnnotations(s, writeFile("alone.ano", Bytes(12, 0)), kProgressImport); }, -4 },
        { "annotations of an empty signal",
            [&](TResearch& s) { ImportAhaAnnotations(s, emptyAnnotations, kProgressImport); }, -2 },
        { "damaged WFDB header",
            [&](TResearch& s) {
                ImportWfdb(s, writeFile("garbage.hea", Bytes(garbage.begin(), garbage.end())), kProgressImport);
            },
            -2 },
        { "cut EDF",
            [&](TResearch& s) { ImportEdf(s, writeFile("cut.edf", Bytes(100, 0x30)), kProgressImport, ".edf"); }, -4 },
        { "failing converter",
            [&](TResearch& s) { ImportAltonika(s, writeFile("rec.bin", Bytes { 1 }), kProgressImport, failing); }, -4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::set<std::string> before = TemporarySignalFiles();
        TResearch& s = usedStudy();
        s.LastError = 1;
        c.Import(s);
        EXPECT_EQ(s.LastError, c.Status);
        EXPECT_EQ(core::ByteFaultText(s.LastFault), c.Place);
        expectCleared(s);
        EXPECT_EQ(TemporarySignalFiles(), before);
    }
}

// A loaded study stays when an import refuses its file before reading any signal, and goes once
// the import has read the head of a signal or started the converter, even when it then fails.
TEST_F(AdoptImportTest, ALoadedStudyGoesOnlyWhenTheImportHasReplacedIt)
{
    TResearch& refused = loadedStudy();
    ImportAtsf(refused, writeFile("cut.ats", Bytes(10, 0x41)), kProgressImport);
    EXPECT_EQ(refused.LastError, -2);
    EXPECT_TRUE(refused.Loaded);
    EXPECT_EQ(refused.Patient->Name, "Петров Пётр Петрович");

    TResearch& replaced = loadedStudy();
    ImportEcgSet(replaced, writeFile("junk.ecg", Bytes(2000, 0x41)), nullptr);
    EXPECT_EQ(replaced.LastError, -2);
    expectCleared(replaced);
}

// A record brings in what lies inside the signal: beats past its end (or in the margin the record
// keeps free) and labels outside it are dropped, a paced beat makes the study paced only when it
// is taken, the note goes before the prefix's, and the temporary signal is marked.
TEST_F(AdoptImportTest, ARecordBringsInWhatLiesInsideTheSignal)
{
    for (const std::int64_t margin : { 0, 1 }) {
        SCOPED_TRACE(margin);
        const std::string file = MakeTempStudyFile(".ecg");
        {
            const Bytes bytes = SignalBytes(SignalPrefix(2), kFrames);
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        TImportRecord record = ReadConvertedSignal(file, StudyOk);
        ASSERT_EQ(record.Status, StudyOk);
        record.AnnotationsRead = true;
        record.BeatsEndMargin = margin;
        record.Beats = { { kFrames - 1, 'V', false }, { -1, 'N', true }, { 500, 'N', false }, { 250, 'P', false },
            { kFrames, 'P', true } };
        record.Labels = { { "", -1 }, { "", 0 }, { "", static_cast<std::int32_t>(kFrames - 1) },
            { "", static_cast<std::int32_t>(kFrames) } };
        record.Note = "Примечание импорта. ";
        record.Kind = StudyKindRheogram;

        TResearch& s = loadedStudy();
        ASSERT_TRUE(AdoptImport(s, record));
        EXPECT_EQ(s.LastError, 0);
        EXPECT_TRUE(s.Loaded);
        EXPECT_EQ(s.Kind, StudyKindUnnamedLeads | StudyKindRheogram);
        EXPECT_EQ(s.PacingType, 0);
        std::vector<std::pair<std::int32_t, char>> beats;
        for (const TComplex* c : s.Results->Complexes.View())
            beats.emplace_back(c->Position, c->Class);
        std::vector<std::pair<std::int32_t, char>> expected { { 250, 'P' }, { 500, 'N' } };
        if (margin == 0)
            expected.emplace_back(static_cast<std::int32_t>(kFrames - 1), 'V');
        EXPECT_EQ(beats, expected);
        ASSERT_EQ(s.Journal->Labels.size(), 2u);
        EXPECT_EQ(s.Journal->Labels[0].Position, 0);
        EXPECT_EQ(s.Journal->Labels[1].Position, kFrames - 1);
        EXPECT_EQ(s.Patient->Note.rfind("Примечание импорта. ", 0), 0u);
        EXPECT_TRUE(s.IsTemporaryFile(file));
        s.Clear();
        EXPECT_FALSE(std::filesystem::exists(file));
    }

    // A paced beat inside the signal makes the study paced; a study that was not loaded takes the
    // record's patient and journal whole.
    TImportRecord paced;
    ReadEcgSet(paced, signal("paced.ecg"), nullptr);
    paced.AnnotationsRead = true;
    paced.Beats = { { 100, 'P', true } };
    TResearch& s = usedStudy();
    ASSERT_TRUE(AdoptImport(s, paced));
    EXPECT_EQ(s.PacingType, -1);
    EXPECT_EQ(s.Kind, StudyKindUnnamedLeads);
    EXPECT_TRUE(s.Journal->Labels.empty());
    EXPECT_EQ(s.Patient->Name, "Петров Пётр Петрович");
}

// Beats that name a sample again (a beat marked on two channels, a file repeating one annotation
// many thousand times) leave one beat there, the first in the record's order, its neighbours'
// extents apart; a dropped paced beat does not make the study paced.
TEST_F(AdoptImportTest, OneBeatASample)
{
    TImportRecord record;
    ReadEcgSet(record, signal("repeated.ecg"), nullptr);
    record.AnnotationsRead = true;
    record.Beats = { { 900, 'V', false }, { 400, 'N', false }, { 900, 'N', false }, { 400, 'P', true } };
    record.Beats.insert(record.Beats.end(), 50000, TImportedBeat { 1500, 'A', false });
    record.Beats.push_back({ 2000, 'N', false });

    TResearch& s = fresh();
    ASSERT_TRUE(AdoptImport(s, record));
    std::vector<std::pair<std::int32_t, char>> beats;
    for (const TComplex* c : s.Results->Complexes.View())
        beats.emplace_back(c->Position, c->Class);
    const std::vector<std::pair<std::int32_t, char>> expected { { 400, 'N' }, { 900, 'V' }, { 1500, 'A' },
        { 2000, 'N' } };
    EXPECT_EQ(beats, expected);
    EXPECT_EQ(s.PacingType, 0);
    for (std::int32_t i = 1; i < s.Results->Complexes.Count(); ++i)
        EXPECT_LT(formats::ComplexEnd(*s.Results->Complexes[i - 1]), formats::ComplexStart(*s.Results->Complexes[i]));
}

// A failed record leaves nothing of what it read, deletes its temporary signal and keeps its one
// status, whatever it carries.
TEST_F(AdoptImportTest, AFailedRecordLeavesNothingOfWhatItRead)
{
    const std::string file = MakeTempStudyFile(".ecg");
    TImportRecord record = ReadConvertedSignal(file, -5);
    record.Patient.SetName("Новый");
    record.AnnotationsRead = true;
    record.Beats = { { 100, 'N', true } };
    record.Labels = { { "", 5 } };
    record.Note = "Примечание. ";
    record.ReplacesStudy = true;
    std::ofstream(ChangeFileExt(file, ".acc")) << "x";

    TResearch& s = loadedStudy();
    EXPECT_FALSE(AdoptImport(s, record));
    EXPECT_EQ(s.LastError, -5);
    expectCleared(s);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(ChangeFileExt(file, ".acc")));
}

} // namespace
