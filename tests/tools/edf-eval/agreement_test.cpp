#include "tools/edf-eval/agreement.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/complex.h"
#include "formats/violate.h"

namespace {

using namespace edfeval;

constexpr std::int64_t Tick = TicksPerSecond / SamplesPerSecond; // ticks per sample

EdfPlusFile file(std::int64_t records, const std::vector<std::pair<std::int64_t, std::string>>& annotations)
{
    EdfPlusFile f;
    f.Ok = true;
    f.Records = records;
    f.RecordTicks = TicksPerSecond;
    for (std::int64_t r = 0; r < records; ++r)
        f.RecordStarts.push_back(r * TicksPerSecond);
    for (const auto& [onset, text] : annotations)
        f.Annotations.push_back({ onset, "", text, onset / TicksPerSecond, 0 });
    return f;
}

// The comparison is the judge of the export, so each kind of fault must show in its own count: a
// beat labelled wrongly, written a sample late, left out, or an annotation of no beat; the
// annotations matched in onset order whichever record and signal hold them; a beat in the part
// second after the file's last record is left out by design, not missing.
TEST(EdfExportAgreement, EachKindOfFaultShowsInItsOwnCount)
{
    const std::vector<ExpectedBeat> beats
        = { { 100, 'N' }, { 160, 'S' }, { 300, 'V' }, { 420, 0 }, { 500, 'Q' }, { 600, 'N' }, { 760, 'N' } };
    const Agreement whole = Compare(beats,
        file(3,
            { { 160 * Tick, "S" }, { 100 * Tick, "N" }, { 300 * Tick, "V" }, { 420 * Tick, "|" }, { 500 * Tick, "/" },
                { 600 * Tick, "N" } }));
    EXPECT_TRUE(whole.Whole());
    EXPECT_EQ(whole.Beats, 6);
    EXPECT_EQ(whole.LeftOut, 1);
    EXPECT_EQ(whole.Matched, 6);

    const Agreement faulty = Compare(beats,
        file(3,
            { { 100 * Tick, "N" }, { 160 * Tick, "N" }, { 301 * Tick, "V" }, { 500 * Tick, "Q" }, { 550 * Tick, "N" },
                { 600 * Tick, "N" } }));
    EXPECT_FALSE(faulty.Whole());
    EXPECT_EQ(faulty.Beats, 6);
    EXPECT_EQ(faulty.Matched, 5);
    EXPECT_EQ(faulty.LabelDisagreements, 1); // 160 written N
    EXPECT_EQ(faulty.TimeDisagreements, 1); // 300 written a sample late
    EXPECT_EQ(faulty.LargestOffsetTicks, Tick);
    EXPECT_EQ(faulty.Missing, 1); // the artefact mark at 420
    EXPECT_EQ(faulty.Extra, 1); // 550
    EXPECT_EQ(faulty.Examples.size(), 4u);

    EdfPlusFile moved = file(3, {});
    moved.RecordStarts[1] += Tick;
    EXPECT_FALSE(Compare({}, moved).Whole());
    EdfPlusFile broken;
    broken.Error = "no annotation signal";
    EXPECT_FALSE(Compare(beats, broken).Whole());
}

// The expectation is the tool's own reading of the study: a beat of normal shape is
// supraventricular when any event of a supraventricular kind covers it, whichever event starts last
// around it and in whatever order the events come; other events leave it normal, and each class
// letter takes the class a reader gives it.
TEST(EdfExportAgreement, ExpectedLabelsComeFromTheStudysEvents)
{
    using namespace formats;
    struct Beat
    {
        std::int32_t position;
        char letter;
        char expected;
    };
    const std::vector<Beat> table = {
        { 100, 'N', 'S' }, // an extrasystole, and a pause that starts later around it
        { 200, 'N', 'S' }, // the supraventricular beat of a mixed couplet
        { 300, 'V', 'V' }, // its ventricular one
        { 400, 'N', 'N' }, // inside a bigeminy only
        { 500, 'N', 'S' }, // the last sample of an accelerated ectopic rhythm
        { 501, 'N', 'N' }, // one sample after it
        { 700, 'n', 'S' }, // in a run, its letter in lower case
        { 800, 'A', 0 }, // an artefact in the run is no beat
        { 900, 'P', 'Q' }, // nor is a paced beat supraventricular
        { 1000, 'U', 'Q' },
        { 1100, 'F', 'F' },
        { 1200, 'N', 'N' }, // an escape complex
        { 1300, 'N', 'N' }, // parasystole
        { 1400, 'N', 'S' }, // two overlapping couplets, given after the others
        { 1500, 'N', 'S' },
        { 1600, 'N', 'N' },
    };
    const std::vector<TViolate> events = {
        { 95, 105, ViolateSupraventricularExtrasystole },
        { 100, 180, ViolatePause },
        { 195, 310, ViolateMixedCouplet },
        { 350, 450, ViolateSupraventricularBigeminy },
        { 420, 500, ViolateEctopicRhythm },
        { 690, 950, ViolateSupraventricularRun },
        { 1190, 1210, ViolateEscape },
        { 1290, 1310, ViolateParasystole },
        { 1450, 1550, ViolateSupraventricularCouplet },
        { 1390, 1460, ViolateSupraventricularCouplet },
    };
    std::vector<TComplex> beats(table.size());
    std::vector<TComplex*> list;
    for (std::size_t i = 0; i < table.size(); ++i) {
        beats[i].Position = table[i].position;
        beats[i].Class = table[i].letter;
        list.push_back(&beats[i]);
    }
    const std::vector<ExpectedBeat> expected = ExpectedBeats(list, events);
    ASSERT_EQ(expected.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(expected[i].Position, table[i].position);
        EXPECT_EQ(expected[i].Class, table[i].expected) << "beat at " << table[i].position;
    }
}

TEST(EdfExportAgreement, AnnotationTextsTakeTheClassesReadersGiveThem)
{
    const std::vector<std::pair<std::string, char>> table = { { "N", 'N' }, { "L", 'N' }, { "R", 'N' }, { "e", 'N' },
        { "j", 'N' }, { "A", 'S' }, { "a", 'S' }, { "J", 'S' }, { "S", 'S' }, { "V", 'V' }, { "E", 'V' }, { "F", 'F' },
        { "/", 'Q' }, { "f", 'Q' }, { "Q", 'Q' }, { "|", 0 }, { "n", '?' }, { "", '?' }, { "NN", '?' } };
    for (const auto& [text, cls] : table)
        EXPECT_EQ(ClassOfText(text), cls) << text;
}

} // namespace
