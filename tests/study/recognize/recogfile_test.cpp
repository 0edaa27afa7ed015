// The analysis-results and P-wave sections of the study file.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/bytes.h"
#include "core/codepage.h"
#include "recogfile_fixture.h"
#include "recognize_fixture.h"
#include "study/recognize/recognize.h"

namespace {

using recogfiletest::Bytes;
using recogfiletest::Fill;
using recogfiletest::Section;
using recognizetest::Environment;

// Size of the tail (ST marking, borders, amplitude shift, QT thresholds and mask).
constexpr std::size_t kTailSize = 36;

// Offsets of the counts in a section whose counts are all 0.
constexpr std::size_t kBeatCount = 12;
// No beat records lie between the two counts in such a section, so this one follows at 12 + 4 =
// 16. The offsets from here on hold only while every earlier list is empty, because one record
// would move all that comes after it.
constexpr std::size_t kJournalCount = 16;
constexpr std::size_t kStQuantCount = 20;
// The ST quantum count ends at 24, so 64 bytes of other fields come before this count.
constexpr std::size_t kIshemiaCount = 88;
constexpr std::size_t kQtQuantCount = 92;
constexpr std::size_t kEpisodeCount = 99;
// The tail begins right after this count, at 103 + 4 = 107, which makes the whole section 143
// bytes.
constexpr std::size_t kCorrectionCount = 103;

// Gives each test as many independent results objects as it needs, all built on one environment
// and without a signal source or matching library. A typical test fills one object, writes its
// section and reads the bytes into another, so nothing left in the source can pass for something
// read.
class RecogFile : public ::testing::Test
{
protected:
    // The reference stays valid for the whole test: the vector holds pointers, so its growth moves
    // those and not the objects. Tests rely on this when they keep `source` while asking for
    // `back`.
    TRecognize& fresh()
    {
        m_results.push_back(std::make_unique<TRecognize>(nullptr, env.Defaults, env.Settings, nullptr));
        return *m_results.back();
    }

    // Reads from the first byte of `bytes`. `consumed` is filled in whether or not the read
    // succeeds.
    bool read(TRecognize& r, const Bytes& bytes, std::size_t* consumed = nullptr)
    {
        core::ByteReader in(bytes);
        const bool ok = r.ReadFromFile(in);
        if (consumed != nullptr)
            *consumed = in.position();
        return ok;
    }

    // A section with every count 0 and the given QT thresholds.
    Bytes emptySection(std::int32_t shortQt = 350, std::int32_t longQt = 460)
    {
        // No beats are added, so the lists are written with count 0 and the offsets above apply.
        // The default thresholds 350 and 460 differ from the profile's 300 and 440, which lets a
        // stored value be told from a profile one.
        TRecognize& r = fresh();
        r.QtShortThreshold = shortQt;
        r.QtLongThreshold = longQt;
        return Section(r);
    }

    static void putI32(Bytes& bytes, std::size_t offset, std::int32_t value)
    {
        // Copied bytewise because offsets such as 99 and 103 are not aligned for a 32-bit access.
        // There is no bounds check: offset + 4 must not pass the end of the vector.
        std::memcpy(bytes.data() + offset, &value, 4);
    }

    Environment env;

private:
    // Declared after `env` so that it is destroyed first: the results never outlive the defaults
    // and settings they were constructed with.
    std::vector<std::unique_ptr<TRecognize>> m_results;
};

TEST_F(RecogFile, FilledSectionReadsBackByteExactly)
{
    TRecognize& source = fresh();
    Fill(source);
    const Bytes bytes = Section(source);

    TRecognize& back = fresh();
    std::size_t consumed = 0;
    ASSERT_TRUE(read(back, bytes, &consumed));
    EXPECT_EQ(consumed, bytes.size());
    // Writing the read object again compares every stored byte at once, including fields with no
    // check of their own. A field that the writer left out would not show here, so the checks
    // below look at values directly.
    EXPECT_EQ(Section(back), bytes);

    EXPECT_EQ(back.Complexes.Count(), 17);
    // The last beat, at 1000 + 250 * 16 = 5000, is where an error in the record size would have
    // added up the most.
    EXPECT_EQ(*back.Complexes[16], recogfiletest::StoredBeat(1000 + 250 * 16, 16));
    ASSERT_EQ(back.StEpisodes.size(), 2u);
    EXPECT_EQ(back.StEpisodes[0]->Comment, "Депрессия ST");
    ASSERT_EQ(back.Episodes.Items.size(), 2u);
    EXPECT_EQ(back.Episodes.Items[0].Comment, "Экстрасистола");
    // The flags stay 0 because two ST quanta and two QT quanta are the current number for 17
    // beats.
    EXPECT_EQ(back.StQuantsDirty, 0);
    EXPECT_EQ(back.StEpisodesDirty, 0);
    EXPECT_EQ(back.QtDirty, 0);
    EXPECT_EQ(back.StEtalonMode, 2);
    EXPECT_EQ(back.StEtalonPosition, 3000);
    EXPECT_EQ(back.QtEpisodeMask, 5u);
    EXPECT_EQ(back.StBorders, (TStBorders { -30, -26, 30, 40 }));
}

TEST_F(RecogFile, EmptySectionReadsWithNothingStaleAndProfileThresholdsForZero)
{
    TRecognize& r = fresh();
    // A stored threshold of 0 means that none is set, so both must come back as the profile's
    // levels.
    ASSERT_TRUE(read(r, emptySection(0, 0)));
    EXPECT_TRUE(r.Complexes.Empty());
    EXPECT_EQ(r.StQuantsDirty, 0);
    EXPECT_EQ(r.StEpisodesDirty, 0);
    EXPECT_EQ(r.QtDirty, 0);
    EXPECT_EQ(r.QtShortThreshold, env.Defaults.CurrentProfile.QtShortLevel);
    EXPECT_EQ(r.QtLongThreshold, env.Defaults.CurrentProfile.QtLongLevel);
}

TEST_F(RecogFile, QtThresholdsAreCorrectedAsAPair)
{
    // The expected numbers in the cases are written out, so they hold only for these profile
    // levels.
    ASSERT_EQ(env.Defaults.CurrentProfile.QtShortLevel, 300);
    ASSERT_EQ(env.Defaults.CurrentProfile.QtLongLevel, 440);
    struct Case
    {
        std::int32_t storedShort, storedLong, wantShort, wantLong;
    };
    // A 0 takes the profile's level, and a pair whose short level is not below its long one is
    // replaced whole. For 0/280 the short level becomes 300, which is above 280, so the long one
    // becomes 440 as well; for 0/440 the pair 300/440 is in order and stays. Only 0 counts as
    // unset: -1 is kept.
    for (const Case& c : { Case { 460, 400, 300, 440 }, Case { 0, 440, 300, 440 }, Case { 0, 280, 300, 440 },
             Case { 320, 0, 320, 440 }, Case { 350, 460, 350, 460 }, Case { -1, 460, -1, 460 } }) {
        TRecognize& r = fresh();
        ASSERT_TRUE(read(r, emptySection(c.storedShort, c.storedLong)));
        EXPECT_EQ(r.QtShortThreshold, c.wantShort) << c.storedShort << "/" << c.storedLong;
        EXPECT_EQ(r.QtLongThreshold, c.wantLong) << c.storedShort << "/" << c.storedLong;
    }
}

TEST_F(RecogFile, MissingTailKeepsTheClearedValues)
{
    TRecognize& source = fresh();
    Fill(source);
    const Bytes whole = Section(source);
    // Cut at every byte of the tail: each field that is not whole, and every one after it, keeps
    // its cleared value.
    for (std::size_t cut = 0; cut <= kTailSize; ++cut) {
        // Cutting from the end removes the fields in reverse order: mask, long threshold, short
        // threshold, amplitude shift, borders, marking. At a cut of 36 the whole tail is gone and
        // the read must still succeed.
        Bytes bytes(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(cut));
        TRecognize& r = fresh();
        ASSERT_TRUE(read(r, bytes)) << cut;
        EXPECT_EQ(r.Complexes.Count(), 17);
        // The marking is the first 4 bytes of the tail, so it is whole while at least 4 bytes
        // remain, up to a cut of 32.
        const bool markingThere = cut <= kTailSize - 4;
        // The borders are four 4-byte values after the marking and end 20 bytes into the tail, so
        // they are whole up to a cut of 16. For cuts of 17 to 32 the marking is there but the
        // borders are not.
        const bool bordersThere = cut <= kTailSize - 20;
        EXPECT_EQ(r.StBorders, bordersThere ? (TStBorders { -30, -26, 30, 40 }) : TStBorders {}) << cut;
        // Without valid borders the marking goes too.
        EXPECT_EQ(r.StMarking, markingThere && bordersThere ? 1u : 0u) << cut;
        // The last 12 bytes are the short threshold, the long threshold and the mask. A cut of 5
        // to 8 leaves the short one whole and damages the long one, giving 350 and the profile's
        // 440; a cut of 1 to 4 costs only the mask.
        EXPECT_EQ(r.QtShortThreshold, cut <= 8 ? 350 : 300) << cut;
        EXPECT_EQ(r.QtLongThreshold, cut <= 4 ? 460 : 440) << cut;
        EXPECT_EQ(r.QtEpisodeMask, cut == 0 ? 5u : 0u) << cut;
    }
}

TEST_F(RecogFile, CutBeforeTheTailFailsAndClears)
{
    TRecognize& source = fresh();
    Fill(source);
    const Bytes whole = Section(source);
    TRecognize& r = fresh();
    // Stops one byte short of the point where only the tail is missing, since from that length on
    // the section reads.
    for (std::size_t size = 0; size < whole.size() - kTailSize; ++size) {
        // Filled again on each pass so that the checks below see the failed read clear real
        // contents, not an object that was empty already.
        Fill(r);
        const Bytes bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        ASSERT_FALSE(read(r, bytes)) << size;
        ASSERT_TRUE(r.Complexes.Empty()) << size;
        ASSERT_TRUE(r.Journal.Stored.empty()) << size;
        ASSERT_TRUE(r.StEpisodes.empty()) << size;
        ASSERT_TRUE(r.Episodes.Items.empty()) << size;
    }
}

TEST_F(RecogFile, CountsAreBoundedByTheBytesThatRemain)
{
    struct Case
    {
        std::size_t offset;
        std::int32_t value;
        bool reads;
    };
    // The huge counts must be refused by comparing them with the bytes left, before any storage is
    // sized from them. 0x40000000 also covers a product that wraps: times a record size divisible
    // by 4 it is a multiple of 2^32, which is 0 in 32 bits. Negative counts differ by list: the
    // journal, ST quanta and QT quanta take them as none, while beats, ST episodes, episodes and
    // corrections fail the read.
    const Case cases[] = {
        { kBeatCount, 0x7FFFFFFF, false },
        { kBeatCount, 1, false }, // 84 bytes are not there
        { kBeatCount, -1, false },
        { kJournalCount, 0x7FFFFFFF, false },
        { kJournalCount, -1, true }, // a negative journal count holds no entries
        { kStQuantCount, 0x40000000, false },
        { kStQuantCount, -7, true },
        { kIshemiaCount, 0x7FFFFFFF, false },
        { kIshemiaCount, -1, false },
        { kQtQuantCount, 0x7FFFFFFF, false },
        { kQtQuantCount, -1, true },
        { kEpisodeCount, 0x7FFFFFFF, false },
        { kEpisodeCount, -1, false },
        { kCorrectionCount, 0x7FFFFFFF, false },
        { kCorrectionCount, -1, false },
    };
    const Bytes base = emptySection();
    // Guards the offsets: if the layout changes its size, the test stops here and does not patch
    // the wrong bytes.
    ASSERT_EQ(base.size(), kCorrectionCount + 4 + kTailSize);
    for (const Case& c : cases) {
        Bytes bytes = base;
        putI32(bytes, c.offset, c.value);
        TRecognize& r = fresh();
        EXPECT_EQ(read(r, bytes), c.reads) << c.offset << " = " << c.value;
    }
}

TEST_F(RecogFile, CommentsUpTo260BytesAreStoredAndLongerOnesCut)
{
    TRecognize& source = fresh();
    source.Episodes.Items.push_back(TEpisode { 100, 256, {}, 1 });
    source.Episodes.Items.back().Comment.assign(260, 'x');
    Bytes bytes = Section(source);
    TRecognize& back = fresh();
    ASSERT_TRUE(read(back, bytes));
    EXPECT_EQ(back.Episodes.Items.at(0).Comment, std::string(260, 'x'));

    // A stored length of 261 is refused.
    Bytes stored { 4, 1, 0, 0 }; // 260
    stored.insert(stored.end(), 260, 'x');
    // Looks for the length together with its text, since the four length bytes alone could also
    // occur elsewhere in the section.
    const auto at = std::search(bytes.begin(), bytes.end(), stored.begin(), stored.end());
    ASSERT_NE(at, bytes.end());
    const std::size_t offset = static_cast<std::size_t>(at - bytes.begin());
    putI32(bytes, offset, 261);
    // The extra character makes the text really 261 bytes long and keeps the fields after it in
    // place, so the refusal comes from the length limit and not from misplaced data.
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(offset + 4), 'x');
    TRecognize& refused = fresh();
    EXPECT_FALSE(read(refused, bytes));

    // Longer comments are written cut to 260 CP1251 bytes, a Cyrillic letter being one byte.
    TRecognize& longer = fresh();
    std::string cyrillic;
    for (int i = 0; i < 300; ++i)
        cyrillic += "я";
    longer.Episodes.Items.push_back(TEpisode { 100, 256, cyrillic, 1 });
    auto ishemia = std::make_unique<TIshemia>();
    ishemia->Comment = std::string(400, 'z');
    longer.StEpisodes.push_back(std::move(ishemia));
    TRecognize& cut = fresh();
    ASSERT_TRUE(read(cut, Section(longer)));
    EXPECT_EQ(core::Utf8ToCp1251(cut.Episodes.Items.at(0).Comment).size(), 260u);
    // 260 letters of two UTF-8 bytes each are 520 bytes. Comments are held as UTF-8 but limited by
    // their CP1251 size, so a cut at 260 UTF-8 bytes would keep only 130 letters.
    EXPECT_EQ(cut.Episodes.Items.at(0).Comment, cyrillic.substr(0, 520));
    EXPECT_EQ(cut.StEpisodes.at(0)->Comment, std::string(260, 'z'));
}

TEST_F(RecogFile, CommentSettersCutTo260Bytes)
{
    std::string kept;
    for (int i = 0; i < 259; ++i)
        kept += "ж";
    kept += "я"; // the 260th byte
    TEpisode episode;
    // `kept` is exactly 260 CP1251 bytes but 520 in UTF-8, so the setter has to count converted
    // bytes and drop just the three characters added here.
    TRecognize::SetEpisodeComment(episode, kept + "яzz");
    EXPECT_EQ(episode.Comment, kept);
    TIshemia ishemia;
    TRecognize::SetStEpisodeComment(ishemia, std::string(300, 'q'));
    EXPECT_EQ(ishemia.Comment, std::string(260, 'q'));
    TRecognize::SetStEpisodeComment(ishemia, "короткий");
    EXPECT_EQ(ishemia.Comment, "короткий");
}

TEST_F(RecogFile, BeatsNotAfterTheLastOneAreDropped)
{
    TRecognize& source = fresh();
    source.Complexes.Append(std::make_unique<TComplex>(recogfiletest::StoredBeat(1000, 0)));
    source.Complexes.Append(std::make_unique<TComplex>(recogfiletest::StoredBeat(1000, 1)));
    source.Complexes.Append(std::make_unique<TComplex>(recogfiletest::StoredBeat(900, 2)));
    source.Complexes.Append(std::make_unique<TComplex>(recogfiletest::StoredBeat(1300, 3)));
    TRecognize& back = fresh();
    ASSERT_TRUE(read(back, Section(source)));
    ASSERT_EQ(back.Complexes.Count(), 2);
    // Two beats share position 1000; the first P-wave value is the number passed to StoredBeat, so
    // 0 shows that the earlier one was kept.
    EXPECT_EQ(back.Complexes[0]->PWave[0], 0);
    EXPECT_EQ(back.Complexes[1]->Position, 1300);
}

TEST_F(RecogFile, StalenessFollowsTheQuantCounts)
{
    // 80 beats: 10 ST quanta and 9 QT quanta are current; one fewer of each is stale.
    for (const std::int32_t missing : { 0, 1 }) {
        TRecognize& source = fresh();
        // The beats are 250 samples apart and the quanta 2000, so a quantum starts at every eighth
        // beat.
        for (std::int32_t k = 0; k < 80; ++k)
            source.Complexes.Append(std::make_unique<TComplex>(recogfiletest::StoredBeat(1000 + 250 * k, k)));
        for (std::int32_t k = 0; k < 10 - missing; ++k)
            source.StQuants.Append(std::make_unique<TStQuant>(recogfiletest::StoredStQuant(1000 + 2000 * k, k)));
        for (std::int32_t k = 0; k < 9 - missing; ++k)
            source.QtQuants.Append(std::make_unique<QTQuant>(recogfiletest::StoredQtQuant(1000 + 2000 * k, k)));
        // All three flags must be 0, or the write would store no quanta and the counts under test
        // would be lost.
        source.StQuantsDirty = source.StEpisodesDirty = source.QtDirty = 0;
        TRecognize& back = fresh();
        ASSERT_TRUE(read(back, Section(source)));
        EXPECT_EQ(back.StQuants.Count(), 10 - missing);
        // `missing` doubles as the expected flag: 0 when the count is right, 1 when it is one
        // short. The ST episodes' own flag stays 0 in both cases.
        EXPECT_EQ(back.StQuantsDirty, missing);
        EXPECT_EQ(back.StEpisodesDirty, 0);
        EXPECT_EQ(back.QtDirty, missing);
    }
}

TEST_F(RecogFile, QuantaWithoutBeatsAreNotKept)
{
    // Nothing is stale without beats, so quanta read with none would stay as the file has them.
    TRecognize& source = fresh();
    source.StQuants.Append(std::make_unique<TStQuant>(recogfiletest::StoredStQuant(1000, 0)));
    source.QtQuants.Append(std::make_unique<QTQuant>(recogfiletest::StoredQtQuant(1000, 0)));
    source.QtQuants.Append(std::make_unique<QTQuant>(recogfiletest::StoredQtQuant(3000, 1)));
    // Marked current so that the quanta do reach the file; otherwise their absence after the read
    // would prove nothing.
    source.StQuantsDirty = source.StEpisodesDirty = source.QtDirty = 0;
    TRecognize& back = fresh();
    ASSERT_TRUE(read(back, Section(source)));
    EXPECT_TRUE(back.Complexes.Empty());
    EXPECT_TRUE(back.StQuants.Empty());
    EXPECT_TRUE(back.QtQuants.Empty());
    EXPECT_TRUE(back.QtEpisodes.empty());
    EXPECT_EQ(back.StQuantsDirty, 0);
    EXPECT_EQ(back.QtDirty, 0);
}

TEST_F(RecogFile, StaleQuantaAreStoredAsNone)
{
    for (const int which : { 0, 1, 2 }) {
        TRecognize& source = fresh();
        Fill(source);
        if (which == 0)
            source.StQuantsDirty = 1;
        else if (which == 1)
            source.StEpisodesDirty = 1;
        else
            source.QtDirty = 1;
        TRecognize& back = fresh();
        ASSERT_TRUE(read(back, Section(source)));
        // Either ST flag keeps the ST quanta out of the file and leaves the QT quanta alone, and
        // the QT flag does the reverse. The 17 beats then come back with no quanta of that kind,
        // which reads as stale.
        EXPECT_EQ(back.StQuants.Count(), which == 2 ? 2 : 0) << which;
        EXPECT_EQ(back.StQuantsDirty, which == 2 ? 0 : 1) << which;
        EXPECT_EQ(back.QtQuants.Count(), which == 2 ? 0 : 2) << which;
        EXPECT_EQ(back.QtDirty, which == 2 ? 1 : 0) << which;
    }
}

TEST_F(RecogFile, InvalidBordersResetTheMarking)
{
    TRecognize& source = fresh();
    Fill(source);
    // The first two borders are swapped against the valid -30, -26, which is enough to reject all
    // four.
    source.StBorders = TStBorders { -26, -30, 30, 40 };
    TRecognize& back = fresh();
    ASSERT_TRUE(read(back, Section(source)));
    EXPECT_EQ(back.StBorders, TStBorders {});
    EXPECT_EQ(back.StMarking, 0u);
}

TEST_F(RecogFile, TheUndoJournalIsMergedForTheWriteAndKeptOnlyWhenAsked)
{
    for (const bool keep : { false, true }) {
        TRecognize& source = fresh();
        Fill(source);
        source.Journal.JournalViolate(3, TViolate { 5000, 5100, 258 });
        const Bytes bytes = Section(source, keep);
        // With `keep` the source is as it was before the write: two stored entries and the undo
        // entry. Without it the undo entry has moved into the stored ones, 2 + 1 = 3. The file
        // holds three entries either way.
        EXPECT_EQ(source.Journal.Undo().empty(), !keep);
        EXPECT_EQ(source.Journal.Stored.size(), keep ? 2u : 3u);
        TRecognize& back = fresh();
        ASSERT_TRUE(read(back, bytes));
        ASSERT_EQ(back.Journal.Stored.size(), 3u);
        EXPECT_EQ(back.Journal.Stored[2].Kind, 3);
        EXPECT_EQ(back.Journal.Stored[2].Record, (TViolate { 5000, 5100, 258 }));
    }
}

TEST_F(RecogFile, FragmentIsShiftedToItsStart)
{
    TRecognize& source = fresh();
    Fill(source);
    // Moved inside the fragment, because a fixed etalon outside it is not stored as fixed.
    source.StEtalonPosition = 1500;
    Bytes bytes;
    core::ByteWriter w(bytes);
    ASSERT_TRUE(source.WriteFragmentToFile(w, 1000, 2000));
    // The shift applies to what is written; the source keeps its own entries and positions.
    EXPECT_EQ(source.Journal.Stored.size(), 2u);
    EXPECT_EQ(source.StEtalonPosition, 1500);

    TRecognize& back = fresh();
    ASSERT_TRUE(read(back, bytes));
    ASSERT_EQ(back.Complexes.Count(), 5); // 1000, 1250, ... 2000
    EXPECT_EQ(back.Complexes[0]->Position, 0);
    EXPECT_EQ(back.Complexes[4]->Position, 1000);
    // An RR interval is a duration, so it is not shifted with the positions.
    EXPECT_EQ(back.Complexes[4]->Rr, 250);
    ASSERT_EQ(back.Journal.Stored.size(), 2u);
    EXPECT_EQ(back.Journal.Stored[0].Record, (TViolate { 200, 800, 256 }));
    // The part before the fragment is cut off: 900 to 1100 becomes 1000 to 1100, then 0 to 100.
    EXPECT_EQ(back.Journal.Stored[1].Record, (TViolate { 0, 100, 266 })); // [900, 1100]
    EXPECT_EQ(back.StQuants.Count(), 0);
    EXPECT_TRUE(back.StEpisodes.empty());
    EXPECT_EQ(back.QtQuants.Count(), 0);
    EXPECT_EQ(back.StEtalonMode, 2);
    EXPECT_EQ(back.StEtalonPosition, 500);
    // Only the episode at 1500 lies within 1000 to 2000; the one at 4000 is left out.
    ASSERT_EQ(back.Episodes.Items.size(), 1u);
    EXPECT_EQ(back.Episodes.Items[0].Position, 500);
    ASSERT_EQ(back.Violates.Corrections.size(), 1u);
    // The start at 2000 still counts as inside, as both ends of the fragment are included. Unlike
    // the journal entry above, the end is only shifted, so 2500 lies beyond the fragment's length
    // of 1000.
    EXPECT_EQ(back.Violates.Corrections[0], (TViolate { 1000, 2500, 7 })); // [2000, 3500] shifted
}

TEST_F(RecogFile, FragmentWithTheFixedEtalonOutsideStoresAnAutomaticOne)
{
    TRecognize& source = fresh();
    Fill(source); // fixed etalon at 3000
    Bytes bytes;
    core::ByteWriter w(bytes);
    ASSERT_TRUE(source.WriteFragmentToFile(w, 1000, 2000));
    TRecognize& back = fresh();
    ASSERT_TRUE(read(back, bytes));
    // The etalon at 3000 has no place in a fragment that ends at 2000, so mode 1 and position -1
    // replace it in the file, while the source stays at mode 2.
    EXPECT_EQ(back.StEtalonMode, 1);
    EXPECT_EQ(back.StEtalonPosition, -1);
    EXPECT_EQ(source.StEtalonMode, 2);
}

TEST_F(RecogFile, PWaveSection)
{
    TRecognize& source = fresh();
    Fill(source);
    Bytes bytes;
    core::ByteWriter w(bytes);
    ASSERT_TRUE(source.WritePWaveSection(w));
    // A 4-byte lead count, 20 bytes, then 40 bytes for each of the two leads: 104 in all.
    ASSERT_EQ(bytes.size(), 4u + 20 + 2 * 40);

    TRecognize& back = fresh();
    core::ByteReader in(bytes);
    ASSERT_TRUE(back.ReadPWaveSection(in));
    EXPECT_EQ(back.PWaveAnalyzer.Distribution.Count(), 2);
    EXPECT_EQ(back.PWaveAnalyzer.Distribution.Head.Words[4], 17);
    EXPECT_EQ(back.PWaveAnalyzer.Distribution.First[1].Words[0], -5);
    EXPECT_EQ(back.PWaveAnalyzer.Distribution.Second[0].Words[2], 33);

    // In turn: a count of 5 with nothing after it, a count of -1, half a count, and a good section
    // one byte short. Each must fail and also drop the two-lead distribution that Fill put there.
    for (const Bytes& bad : { Bytes { 5, 0, 0, 0 }, Bytes { 0xFF, 0xFF, 0xFF, 0xFF }, Bytes { 1, 0 },
             Bytes(bytes.begin(), bytes.end() - 1) }) {
        TRecognize& r = fresh();
        Fill(r);
        core::ByteReader badIn(bad);
        EXPECT_FALSE(r.ReadPWaveSection(badIn));
        EXPECT_EQ(r.PWaveAnalyzer.Distribution.Count(), 0);
    }
    TRecognize& empty = fresh();
    Fill(empty);
    // A count of 0 is a complete section of 4 bytes: it reads successfully and empties the earlier
    // distribution.
    const Bytes zero { 0, 0, 0, 0 };
    core::ByteReader zeroIn(zero);
    EXPECT_TRUE(empty.ReadPWaveSection(zeroIn));
    EXPECT_EQ(empty.PWaveAnalyzer.Distribution.Count(), 0);
}

} // namespace
