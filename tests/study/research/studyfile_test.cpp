// The whole study file ".rsh" of TResearch.

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/checksum.h"
#include "core/bytes.h"
#include "research_fixture.h"
#include "study/research/research.h"
#include "study/research/rsheader.h"
#include "support/scratchfolder.h"
#include "support/writtenbytes.h"

namespace {

using recognizetest::Environment;
using researchtest::Bytes;
using researchtest::kStart;
using researchtest::StudyFile;

// The P-wave section of the filled study: the count, the head and two leads' records.
constexpr std::size_t kPWaveSize = 4 + 20 + 2 * 40;
// Ten reserved words of 4 bytes each, which FileEndingAfterTheReservedWordsIsComplete expects to
// be zero and to end where the P-wave section begins.
constexpr std::size_t kReservedSize = 40;

// Runs whole studies through memory buffers: a test fills one study, writes it to bytes, damages
// or cuts those bytes where needed and reads them into another. The studies come back as
// references, and several are in use at once within a test.
class StudyFileTest : public researchtest::StudyScratchTest
{
protected:
    TResearch& filled()
    {
        TResearch& s = fresh();
        researchtest::Fill(s);
        return s;
    }

    // `needsSave` may stay null when a test doesn't care about it. The study itself keeps the
    // details of a failure in `LastFault`, so a test can look there after the call.
    static std::int32_t read(TResearch& s, const Bytes& bytes, bool* needsSave = nullptr)
    {
        core::ByteReader in(bytes);
        return s.ReadStudyFile(in, needsSave);
    }

    // Writes the study-fields section alone, with no header, patient or journal before it, so
    // offsets into the result count from the start of the section.
    static Bytes fields(const TResearch& s)
    {
        return testsupport::WrittenBytes([&](core::ByteWriter& w) { return s.WriteStudyFields(w); });
    }

    // Offset of the study-fields section in a study file of `s`.
    static std::size_t fieldsOffset(const TResearch& s)
    {
        // The patient and journal sections come between the header and the study fields, and they
        // are written again here just to measure them. The result fits a buffer only while the
        // study's patient and journal are as they were when that buffer was written.
        Bytes out;
        core::ByteWriter w(out);
        s.Patient->WriteToFile(w);
        s.Journal->WriteToFile(w);
        return TRsHeader::Size + out.size();
    }

    // Copies with memcpy because `offset` need not be aligned for an int32. Nothing checks the
    // range: `offset + 4` must not pass the end of the buffer.
    static void putI32(Bytes& b, std::size_t offset, std::int32_t v) { std::memcpy(b.data() + offset, &v, 4); }
};

TEST_F(StudyFileTest, WholeFileReadsBackByteExactly)
{
    TResearch& source = filled();
    const Bytes bytes = StudyFile(source);

    TResearch& back = fresh();
    // Starts as true so that the check below proves the reader resets it for a current file,
    // rather than merely leaving it alone.
    bool needsSave = true;
    ASSERT_EQ(read(back, bytes, &needsSave), StudyOk);
    EXPECT_FALSE(needsSave);
    // Writing the study out again also covers the stored fields that are not checked one by one
    // below.
    EXPECT_EQ(StudyFile(back), bytes);

    // Both kind bits are set, 0x1 for ECG and 0x10 for blood pressure, which is why the file
    // carries a pressure section.
    EXPECT_EQ(back.Kind, 0x11u);
    EXPECT_NEAR(back.StartTime, kStart, 1e-9);
    EXPECT_NEAR(back.Patient->StudyDate, kStart, 1e-9);
    EXPECT_EQ(back.Patient->Name, "Иванов Иван Иванович");
    EXPECT_EQ(back.Journal->Doctor, "Петров П. П.");
    EXPECT_EQ(back.Conclusion, source.Conclusion);
    EXPECT_EQ(back.PacingType, 5);
    EXPECT_TRUE(back.PartialAnalysis);
    EXPECT_TRUE(back.Lead1Used);
    EXPECT_FALSE(back.Lead2Used);
    EXPECT_EQ(back.LeadingLead, 2);
    EXPECT_EQ(back.Thresholds, source.Thresholds);
    EXPECT_EQ(back.EmiasSession, 0x0123456789ABCDEFLL);
    EXPECT_EQ(back.ReservedWord, 0xDEADBEEFu);
    EXPECT_EQ(back.Report->Ecg.Items().size(), 1u);
    EXPECT_EQ(back.Results->Complexes.Count(), 17);
    EXPECT_EQ(back.Pressure->Count(), 1);
    EXPECT_EQ(back.Results->PWaveAnalyzer.Distribution.Count(), 2);
    // Reading from bytes neither marks the study as loaded nor gives it a file name.
    EXPECT_FALSE(back.Loaded);
    EXPECT_TRUE(back.FileName.empty());

    // The header describes the study.
    TRsHeader header;
    core::ByteReader in(bytes);
    ASSERT_TRUE(header.Read(in));
    EXPECT_EQ(header.GetName(), "Иванов И. И.");
    EXPECT_EQ(header.Flags, 1);
    EXPECT_EQ(header.Screening, 1u);
    EXPECT_EQ(header.HasBeats, 1u);
    EXPECT_EQ(header.Kind, 0x11u);
}

TEST_F(StudyFileTest, StudyFieldsSectionIs288BytesPlusTheConclusion)
{
    TResearch& s = fresh();
    EXPECT_EQ(fields(s).size(), 288u);
    s.Conclusion = "Норма"; // five CP1251 bytes
    const Bytes b = fields(s);
    ASSERT_EQ(b.size(), 293u);
    // The conclusion's length is a 32-bit value at offset 24, and this is its low byte. All that
    // follows the text moves by its length, hence the `+ 5` in the offsets below.
    EXPECT_EQ(b[24], 5);
    // The study's UUID, then the reserved block written as held.
    EXPECT_TRUE(std::equal(s.StudyUuid.begin(), s.StudyUuid.end(), b.begin() + 128 + 5));
    // Without a conclusion the UUID takes bytes 128 to 143, so the reserved block begins at 128 +
    // 16 = 144.
    s.ReservedBlock[0] = 7;
    EXPECT_EQ(fields(s)[144 + 5], 7);
}

// Every study has its own UUID, kept through save and reopening; a file written before studies
// had one reads with a UUID derived from its recording, the same at every reading, which its next
// save stores.
TEST_F(StudyFileTest, TheStudyUuidIsKeptAndAFileWithoutOneGetsAStableOne)
{
    TResearch& source = filled();
    TResearch& other = fresh();
    EXPECT_TRUE(IsStudyUuid(source.StudyUuid));
    EXPECT_NE(source.StudyUuid, other.StudyUuid);
    Bytes bytes = StudyFile(source);
    TResearch& back = fresh();
    ASSERT_EQ(read(back, bytes), StudyOk);
    EXPECT_EQ(back.StudyUuid, source.StudyUuid);

    // The older file: zeros where the UUID goes.
    const std::size_t at = fieldsOffset(source) + fields(source).size() - 160;
    // The offset counts back from the section's end, 288 - 128 = 160, so the conclusion's length
    // doesn't matter. This check makes sure it really hits the UUID before the bytes are wiped.
    ASSERT_TRUE(
        std::equal(source.StudyUuid.begin(), source.StudyUuid.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at)));
    // No checksum has to be renewed: the header's sum covers only the first 66 bytes of the file.
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), 16, std::uint8_t { 0 });
    TResearch& firstReading = fresh();
    TResearch& secondReading = fresh();
    ASSERT_EQ(read(firstReading, bytes), StudyOk);
    ASSERT_EQ(read(secondReading, bytes), StudyOk);
    EXPECT_TRUE(IsStudyUuid(firstReading.StudyUuid));
    EXPECT_EQ(firstReading.StudyUuid, secondReading.StudyUuid);
    EXPECT_NE(firstReading.StudyUuid, source.StudyUuid);

    // Another recording derives another one.
    TResearch& later = filled();
    // Only a fixed-width number differs from the first filled study, so the offset `at` found
    // there holds for this file too.
    later.StartTime += 1;
    Bytes laterBytes = StudyFile(later);
    std::fill_n(laterBytes.begin() + static_cast<std::ptrdiff_t>(at), 16, std::uint8_t { 0 });
    TResearch& laterBack = fresh();
    ASSERT_EQ(read(laterBack, laterBytes), StudyOk);
    EXPECT_NE(laterBack.StudyUuid, firstReading.StudyUuid);

    // Once saved, it is stored, and edits of what it was derived from no longer change it.
    firstReading.Patient->SetName("Сидоров Сидор");
    TResearch& saved = fresh();
    ASSERT_EQ(read(saved, StudyFile(firstReading)), StudyOk);
    // Compared with the second reading, whose patient was never renamed: deriving the UUID anew
    // from the changed name would show up as a difference.
    EXPECT_EQ(saved.StudyUuid, secondReading.StudyUuid);
}

TEST_F(StudyFileTest, StudyFieldsAreNormalisedOnReading)
{
    struct Case
    {
        // The first pair is written to the file, the second is what must come back.
        std::int32_t pacing, quality, wantPacing, wantQuality;
    };
    // The cases sit on the limits: pacing 22 is kept while 23 becomes -1, and quality 3 is kept
    // while 4 becomes 0. Negative values fall back the same way, and -1 is itself a valid pacing
    // value.
    for (const Case& c : { Case { 40, 7, -1, 0 }, Case { -5, -1, -1, 0 }, Case { -1, 3, -1, 3 }, Case { 22, 0, 22, 0 },
             Case { 23, 4, -1, 0 } }) {
        TResearch& s = fresh();
        s.PacingType = c.pacing;
        s.Lead2Quality = c.quality;
        s.ReservedBlock.fill(0x55);
        s.ReservedWord = 9;
        const Bytes b = fields(s);
        TResearch& back = fresh();
        core::ByteReader in(b);
        ASSERT_TRUE(back.ReadStudyFields(in));
        EXPECT_EQ(back.PacingType, c.wantPacing) << c.pacing;
        EXPECT_EQ(back.Lead2Quality, c.wantQuality) << c.quality;
        // The block was written full of 0x55, yet reading yields zeros, whereas the reserved word
        // next checked comes through unchanged.
        EXPECT_EQ(back.ReservedBlock, (std::array<std::uint8_t, TResearch::ReservedBlockSize> {}));
        EXPECT_EQ(back.ReservedWord, 9u);
    }
}

TEST_F(StudyFileTest, WrongHeaderChecksumIsAFormatError)
{
    Bytes bytes = StudyFile(filled());
    // Flips one bit among the 66 bytes the header checksum covers.
    bytes[30] ^= 0x20;
    TResearch& s = fresh();
    s.Conclusion = "kept";
    EXPECT_EQ(read(s, bytes), StudyErrorFormat);
    // A refused header leaves the study's contents alone; clearing happens only once the header
    // has been accepted.
    EXPECT_EQ(s.Conclusion, "kept");
}

TEST_F(StudyFileTest, CutBeforeThePWaveSectionFailsAndClears)
{
    const Bytes whole = StudyFile(filled());
    // The P-wave section is the last one in the file, so its start is found from the end.
    const std::size_t pwave = whole.size() - kPWaveSize;
    TResearch& s = fresh();
    for (std::size_t size = 0; size < pwave; ++size) {
        // Set anew in every round, because a failed read of the previous round may already have
        // emptied the study.
        s.Conclusion = "x";
        s.Kind = 0x1;
        const Bytes bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        const std::int32_t result = read(s, bytes);
        // Too short for a header, down to an empty file: a format error, with nothing cleared, so
        // the checks below don't apply.
        if (size < TRsHeader::Size) {
            ASSERT_EQ(result, StudyErrorFormat) << size;
            continue;
        }
        // With the header whole, a cut in any later section must leave no half-read study behind.
        ASSERT_EQ(result, StudyErrorSection) << size;
        ASSERT_TRUE(s.Conclusion.empty()) << size;
        ASSERT_EQ(s.Kind, 0u) << size;
        ASSERT_TRUE(s.Results->Complexes.Empty()) << size;
        ASSERT_EQ(s.Pressure->Count(), 0) << size;
    }
}

TEST_F(StudyFileTest, FileEndingAfterTheReservedWordsIsComplete)
{
    const Bytes whole = StudyFile(filled());
    const std::size_t pwave = whole.size() - kPWaveSize;
    // The ten reserved words are zero and come right before the P-wave section.
    for (std::size_t i = pwave - kReservedSize; i < pwave; ++i)
        ASSERT_EQ(whole[i], 0) << i;
    // Covers every cut through the 4 + 20 + 2 * 40 = 104 bytes of the P-wave section, from none of
    // them to all. Only the full size gives the two leads' distributions; a partial section is
    // dropped whole and the study still reads as good.
    for (std::size_t size = pwave; size <= whole.size(); ++size) {
        TResearch& s = fresh();
        const Bytes bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        ASSERT_EQ(read(s, bytes), StudyOk) << size;
        EXPECT_EQ(s.Results->Complexes.Count(), 17);
        EXPECT_EQ(s.Results->PWaveAnalyzer.Distribution.Count(), size == whole.size() ? 2 : 0) << size;
    }
    // A damaged P-wave count reads as complete too.
    Bytes bad = whole;
    // The section holds records for two leads, so a count of 5 doesn't match it.
    putI32(bad, pwave, 5);
    TResearch& s = fresh();
    EXPECT_EQ(read(s, bad), StudyOk);
    EXPECT_EQ(s.Results->PWaveAnalyzer.Distribution.Count(), 0);
}

TEST_F(StudyFileTest, BloodPressureSectionOnlyWithBloodPressureKind)
{
    TResearch& both = filled();
    const Bytes withBp = StudyFile(both);
    TResearch& ecgOnly = filled();
    // The pressure data stays in memory; the kind alone decides whether the section is written.
    ecgOnly.Kind = 0x1;
    const Bytes withoutBp = StudyFile(ecgOnly);
    EXPECT_EQ(withBp.size() - withoutBp.size(), 53u + 1444u);

    TResearch& back = fresh();
    ASSERT_EQ(read(back, withoutBp), StudyOk);
    EXPECT_EQ(back.Pressure->Count(), 0);
    EXPECT_EQ(StudyFile(back), withoutBp);

    TResearch& bpOnly = filled();
    bpOnly.Kind = 0x10;
    const Bytes bpBytes = StudyFile(bpOnly);
    TResearch& bpBack = fresh();
    ASSERT_EQ(read(bpBack, bpBytes), StudyOk);
    EXPECT_EQ(bpBack.Pressure->Count(), 1);
    EXPECT_EQ(StudyFile(bpBack), bpBytes);
}

TEST_F(StudyFileTest, DamagedBytesNeverCrashTheReader)
{
    const Bytes whole = StudyFile(filled());
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of a generator modulo 2^32 repeat after short periods, so they are dropped.
        // The fixed seed makes a failing round repeatable.
        return seed >> 8;
    };
    // One study serves all rounds, so each read also starts from whatever the previous one left,
    // failed or not.
    TResearch& s = fresh();
    for (int round = 0; round < 300; ++round) {
        Bytes bytes = whole;
        for (int k = 0; k < 4; ++k)
            bytes[TRsHeader::Size + next() % (bytes.size() - TRsHeader::Size)] = static_cast<std::uint8_t>(next());
        const std::int32_t result = read(s, bytes);
        // Only bytes after the header are damaged, so a format error would be wrong here. Success
        // is allowed, since a changed byte may just alter a value.
        ASSERT_TRUE(result == StudyOk || result == StudyErrorSection) << round;
    }
}

TEST_F(StudyFileTest, OlderVersionAsksForASave)
{
    Bytes bytes = StudyFile(filled());
    bytes[23] = 2;
    // The changed byte lies within the checksummed 66 bytes; without a new sum at offset 66 the
    // file would be refused before its version mattered.
    const std::uint32_t sum = Checksum32(bytes.data(), 66);
    std::memcpy(bytes.data() + 66, &sum, 4);
    TResearch& s = fresh();
    bool needsSave = false;
    ASSERT_EQ(read(s, bytes, &needsSave), StudyOk);
    EXPECT_TRUE(needsSave);
}

TEST_F(StudyFileTest, OversizedConclusionLengthFails)
{
    TResearch& source = filled();
    Bytes bytes = StudyFile(source);
    const std::size_t length = fieldsOffset(source) + 24;
    // The last value equals the size of the whole file, which is still more than what remains
    // after the length field. It catches a check against the file size instead of the bytes left.
    for (const std::int32_t value : { 0x7FFFFFFF, -1, static_cast<std::int32_t>(bytes.size()) }) {
        Bytes b = bytes;
        putI32(b, length, value);
        TResearch& s = fresh();
        EXPECT_EQ(read(s, b), StudyErrorSection) << value;
    }
}

// A damaged file says where: the study keeps the byte offset and the field the reading stopped at.
TEST_F(StudyFileTest, DamagedFileNamesTheByteAndFieldAtFault)
{
    TResearch& source = filled();
    const Bytes whole = StudyFile(source);
    const std::size_t fieldsAt = fieldsOffset(source);
    struct Case
    {
        const char* name;
        Bytes bytes;
        std::int32_t result;
        core::ByteError code;
        // Where the field at fault begins, not where the bytes ran out. With the cut at `fieldsAt
        // + 10`, the sleep start has 2 of its bytes left and the offset is still `fieldsAt + 8`.
        std::size_t offset;
        const char* field;
    };
    Bytes badSum = whole;
    badSum[30] ^= 0x20;
    Bytes longConclusion = whole;
    putI32(longConclusion, fieldsAt + 24, 0x7FFFFFFF);
    const auto cut = [&](std::size_t size) { return Bytes(whole.begin(), whole.begin() + static_cast<long>(size)); };
    const Case cases[] = {
        { "cut in the header", cut(30), StudyErrorFormat, core::ByteError::Truncated, 0, "study file header" },
        { "header checksum", badSum, StudyErrorFormat, core::ByteError::Invalid, 66, "study file header checksum" },
        { "cut in the study fields", cut(fieldsAt + 10), StudyErrorSection, core::ByteError::Truncated, fieldsAt + 8,
            "sleep start" },
        { "conclusion longer than the file", longConclusion, StudyErrorSection, core::ByteError::Truncated,
            fieldsAt + 24, "conclusion" },
    };
    for (const Case& c : cases) {
        TResearch& s = fresh();
        ASSERT_EQ(read(s, c.bytes), c.result) << c.name;
        EXPECT_EQ(s.LastFault.code, c.code) << c.name;
        EXPECT_EQ(s.LastFault.offset, c.offset) << c.name;
        EXPECT_EQ(s.LastFault.field, c.field) << c.name;
    }
    // A good file read afterwards leaves no fault behind.
    TResearch& s = fresh();
    // The same study takes the bad file first, so the good one has an earlier fault to wipe out.
    ASSERT_EQ(read(s, badSum), StudyErrorFormat);
    ASSERT_EQ(read(s, whole), StudyOk);
    EXPECT_EQ(s.LastFault.code, core::ByteError::None);
}

TEST_F(StudyFileTest, ZeroStartReadsBackAsZero)
{
    TResearch& source = filled();
    source.StartTime = 0;
    const Bytes bytes = StudyFile(source);
    TResearch& back = fresh();
    ASSERT_EQ(read(back, bytes), StudyOk);
    EXPECT_EQ(back.StartTime, 0.0);
    // The eight bytes from offset 50 are OR-ed together, which gives 0 only if each of them is 0.
    EXPECT_EQ(bytes[50] | bytes[51] | bytes[52] | bytes[53] | bytes[54] | bytes[55] | bytes[56] | bytes[57], 0);
}

TEST_F(StudyFileTest, EmptySetUpNameIsLookedUp)
{
    TResearch& source = filled();
    source.Journal->Profile[0] = 0; // the built-in set-up's values without a name
    TResearch& back = fresh();
    ASSERT_EQ(read(back, StudyFile(source)), StudyOk);
    // Compares the whole profile, so the name must have been filled in again and the other values
    // left as they were.
    EXPECT_EQ(back.Journal->Profile, BuiltInProfileRef());
}

TEST_F(StudyFileTest, LoadedStudyIsClearedBeforeReading)
{
    TResearch& source = filled();
    source.Kind = 0x1;
    const Bytes bytes = StudyFile(source);
    // This study holds pressure data and the file has none, so any record left at the end could
    // only come from the old contents.
    TResearch& s = filled();
    s.Loaded = true;
    s.FileName = "/somewhere/study";
    ASSERT_EQ(read(s, bytes), StudyOk);
    EXPECT_FALSE(s.Loaded);
    EXPECT_TRUE(s.FileName.empty());
    EXPECT_EQ(s.Pressure->Count(), 0);
}

TEST_F(StudyFileTest, SaveAndLoadThroughFiles)
{
    TResearch& source = filled();
    // Adds a change that can still be undone, to show what a save does with it: the undo list
    // empties and the stored entries go from two to three.
    source.Results->Journal.JournalViolate(3, TViolate { 5000, 5100, 258 });
    // The name is given with the signal's extension, and the study file still lands in
    // "study.rsh". Loading below accepts the name with no extension.
    ASSERT_EQ(source.SaveStudyFile(path("study.ecg"), false), StudyOk);
    EXPECT_TRUE(std::filesystem::exists(path("study.rsh")));
    EXPECT_TRUE(source.Results->Journal.Undo().empty());
    EXPECT_EQ(source.Results->Journal.Stored.size(), 3u);

    TResearch& back = fresh();
    ASSERT_EQ(back.LoadStudyFile(path("study")), StudyOk);
    EXPECT_EQ(StudyFile(back), readFile(path("study.rsh")));
    EXPECT_EQ(back.LoadStudyFile(path("missing.rsh")), StudyErrorOpen);

    // A file that cannot be created leaves the journals as they were.
    TResearch& failing = filled();
    failing.Results->Journal.JournalViolate(3, TViolate { 5000, 5100, 258 });
    // The change must stay undoable and unstored after the failure, so that the journals don't
    // claim a save that never took place.
    EXPECT_EQ(failing.SaveStudyFile(path("no-such-folder/study.rsh"), false), StudyErrorCreate);
    EXPECT_EQ(failing.Results->Journal.Undo().size(), 1u);
    EXPECT_EQ(failing.Results->Journal.Stored.size(), 2u);
}

} // namespace
