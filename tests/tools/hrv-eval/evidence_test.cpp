#include "tools/hrv-eval/evidence.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "outside/hevra/hevra.h"

namespace evidencetest {

using hrveval::TrueBeatKind;

constexpr std::int64_t First = 2500;
constexpr std::int64_t Rr = 200;

std::int64_t at(int k)
{
    return First + k * Rr;
}

// The kinds of the truth's beats come from its labels alone: a beat of a flutter or fibrillation
// episode is that rhythm's, the beat that ends an interval across a dropped beat, a P wave not
// conducted, a sinus arrest or a pause is a beat after a pause, and a normal beat whose interval is
// one of the truth's NN intervals is a sinus beat; an ectopic beat, the beat after it or after
// fibrillation, and the first beat are none of them.
TEST(HrvEvidence, TheKindsOfTrueBeatsComeFromTheLabels)
{
    ecgsynth::Truth t;
    for (int k = 0; k < 40; ++k)
        t.Beats.push_back({ at(k), k == 30 ? 'V' : 'N' });
    t.Episodes = { { "BLOCKEDP", at(4) + 90, at(4) + 90, 0.4 }, { "DROPPED", at(8) + 100, at(8) + 100, 0.8 },
        { "ARREST", at(12), at(13), 1.5 }, { "PAUSE", at(16), at(17), 2.1 }, { "FLUTTER", at(20), at(24), 300 },
        { "AF", at(25), at(28), 0 } };
    const hrveval::KindedBeats kinds = hrveval::TruthBeatKinds(t, First);
    ASSERT_EQ(kinds.Positions.size(), 40u);
    EXPECT_EQ(kinds.Positions[7], at(7));
    for (int k = 0; k < 40; ++k) {
        TrueBeatKind expected = TrueBeatKind::Sinus;
        if (k == 0 || k == 29 || k == 30 || k == 31)
            expected = TrueBeatKind::None;
        else if (k == 5 || k == 9 || k == 13 || k == 17)
            expected = TrueBeatKind::AfterPause;
        else if (k >= 20 && k <= 24)
            expected = TrueBeatKind::Flutter;
        else if (k >= 25 && k <= 28)
            expected = TrueBeatKind::Fibrillation;
        EXPECT_EQ(kinds.Kinds[static_cast<std::size_t>(k)], expected) << k;
    }
}

// The annotators' marks alone: a normal beat after a normal one is sinus, across a mark of a P wave
// not conducted or after a pause by the definition (1.4 s and half as long again as the median
// before) a beat after a pause; the beats of an "(AFL" or "(AFIB" stretch that rhythm's, up to the
// next rhythm mark; a ventricular beat none, and the normal beat after it none.
TEST(HrvEvidence, TheKindsOfAnnotatedBeatsComeFromTheMarks)
{
    constexpr double rate = 360;
    std::vector<wfdb::Annotation> a;
    std::int64_t time = 0;
    const auto beat = [&](int type, std::int64_t after) {
        time += after;
        a.push_back({ time, type, 0, 0, 0, "" });
    };
    const auto mark = [&](int type, const char* aux) { a.push_back({ time + 10, type, 0, 0, 0, aux }); };
    a.push_back({ 0, wfdb::Rhythm, 0, 0, 0, "(N" });
    for (int k = 0; k < 10; ++k)
        beat(wfdb::Normal, 288); // 0.8 s
    mark(wfdb::Napc, "");
    beat(wfdb::Normal, 420); // across the P wave: after a pause
    beat(wfdb::Normal, 288);
    beat(wfdb::Normal, 576); // 1.6 s: the definition's pause
    beat(wfdb::Pvc, 200);
    beat(wfdb::Normal, 376);
    mark(wfdb::Rhythm, "(AFL");
    beat(wfdb::Normal, 300);
    beat(wfdb::Normal, 300);
    mark(wfdb::Rhythm, "(AFIB");
    beat(wfdb::Normal, 250);
    mark(wfdb::Rhythm, "(N");
    beat(wfdb::Normal, 288);
    const hrveval::KindedBeats kinds = hrveval::ReferenceBeatKinds(a, rate);
    const std::vector<TrueBeatKind> expected = { TrueBeatKind::None, TrueBeatKind::Sinus, TrueBeatKind::Sinus,
        TrueBeatKind::Sinus, TrueBeatKind::Sinus, TrueBeatKind::Sinus, TrueBeatKind::Sinus, TrueBeatKind::Sinus,
        TrueBeatKind::Sinus, TrueBeatKind::Sinus, TrueBeatKind::AfterPause, TrueBeatKind::Sinus,
        TrueBeatKind::AfterPause, TrueBeatKind::None, TrueBeatKind::None, TrueBeatKind::Flutter, TrueBeatKind::Flutter,
        TrueBeatKind::Fibrillation, TrueBeatKind::Sinus };
    EXPECT_EQ(kinds.Kinds, expected);
    ASSERT_EQ(kinds.Positions.size(), expected.size());
    EXPECT_EQ(kinds.Positions[1], 400); // 576 samples at 360 per second, at 250
}

// Each of the program's beats is paired with the nearest true beat within the window and counted
// under its kind, its likeness unknown or known (as a correlation), its P-wave probability and
// whether it was in noise; a beat far from every true beat is counted nowhere. The template learnt
// afresh shows as a likeness unknown after a known one, counted on the kind of the beat it lies on.
TEST(HrvEvidence, TheEvidenceIsGatheredPerKindOfTrueBeat)
{
    hrveval::KindedBeats truth;
    truth.Positions = { 1000, 1200, 1400, 1600, 1800, 2000 };
    truth.Kinds = { TrueBeatKind::Sinus, TrueBeatKind::Sinus, TrueBeatKind::Flutter, TrueBeatKind::Flutter,
        TrueBeatKind::Flutter, TrueBeatKind::AfterPause };
    struct Beat
    {
        std::int32_t Position;
        std::uint8_t Atrial, Probability;
        bool Noise;
    };
    const Beat beats[] = { { 1010, 196, 90, false }, { 1195, 181, 75, true }, { 1300, 190, 90, false },
        { 1402, 121, 10, false }, { 1598, 0, 5, false }, { 1805, 0, 0, false }, { 2030, 151, 40, false } };
    hrveval::Series program;
    for (const Beat& b : beats) {
        TComplex c;
        c.Position = b.Position;
        c.Class = 'N';
        c.Reserved80[VrsAtrialLikenessByte] = b.Atrial;
        c.Reserved80[VrsNoiseByte] = b.Noise ? 1 : 0;
        c.PProbability = b.Probability;
        program.Beats.push_back(c);
    }
    const hrveval::Evidence e = hrveval::GatherEvidence(program, truth, 37);
    const auto& sinus = e.Kinds[static_cast<std::size_t>(TrueBeatKind::Sinus)];
    EXPECT_EQ(sinus.Beats, 2);
    EXPECT_EQ(sinus.InNoise, 1);
    EXPECT_EQ(sinus.Atrial, (std::vector<int> { 95, 80 }));
    EXPECT_EQ(sinus.Probability, (std::vector<int> { 90, 75 }));
    const auto& flutter = e.Kinds[static_cast<std::size_t>(TrueBeatKind::Flutter)];
    EXPECT_EQ(flutter.Beats, 3);
    EXPECT_EQ(flutter.AtrialUnknown, 2);
    EXPECT_EQ(flutter.Atrial, (std::vector<int> { 20 }));
    const auto& after = e.Kinds[static_cast<std::size_t>(TrueBeatKind::AfterPause)];
    EXPECT_EQ(after.Beats, 1);
    EXPECT_EQ(after.Atrial, (std::vector<int> { 50 }));
    EXPECT_EQ(e.Relearnt, 1);
    EXPECT_EQ(e.RelearntOn[static_cast<std::size_t>(TrueBeatKind::Flutter)], 1);
}

TEST(HrvEvidence, QuantilesByTheNearestRank)
{
    const std::vector<int> values = { 50, 10, 40, 20, 30 };
    EXPECT_EQ(hrveval::Quantile(values, 0.1), 10);
    EXPECT_EQ(hrveval::Quantile(values, 0.5), 30);
    EXPECT_EQ(hrveval::Quantile(values, 0.75), 40);
    EXPECT_EQ(hrveval::Quantile(values, 0.9), 50);
    EXPECT_EQ(hrveval::Quantile({}, 0.5), 0);
}

} // namespace evidencetest
