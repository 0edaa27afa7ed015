#include "outside/vantarfix/matcher.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "recording.h"

namespace {

using vantarfix::Matcher;
using vantarfixtest::Beat;
using vantarfixtest::FencedSamples;
using vantarfixtest::Pointers;
using vantarfixtest::Recording;
using vantarfixtest::Search;
using vantarfixtest::SignalOf;

// A recording of 6144 frames of three leads (whole pages, so the fence is tight): narrow beats A,
// wide beats B, and an A that the beat list leaves out.
constexpr std::int64_t kFrames = 6144;
const std::vector<std::int32_t> kNarrow { 300, 1000, 1700, 2400, 3800, 4500 };
const std::vector<std::int32_t> kWide { 1350, 3100, 5200 };
constexpr std::int32_t kUnlisted = 5700;

class VantarfixMatcher : public ::testing::Test
{
protected:
    VantarfixMatcher()
        : m_codes(make())
        , m_fenced(m_codes)
    {
        for (const std::int32_t p : kNarrow)
            m_beats.push_back(Beat(p, 'N'));
        for (const std::int32_t p : kWide)
            m_beats.push_back(Beat(p, 'V', -20, 25, 110));
        std::sort(m_beats.begin(), m_beats.end(), [](auto& a, auto& b) { return a.Position < b.Position; });
        m_signal = SignalOf(m_fenced.Data(), kFrames, 3, { 0, 1, 2 });
    }

    static std::vector<std::int16_t> make()
    {
        Recording r(kFrames, 3);
        for (const std::int32_t p : kNarrow)
            r.Draw('A', p);
        for (const std::int32_t p : kWide)
            r.Draw('B', p);
        r.Draw('A', kUnlisted);
        r.Noise(0.02);
        return r.Codes();
    }

    void load(std::vector<TComplex> beats) { m_search.Load(m_signal, std::move(beats)); }
    void load() { load(m_beats); }

    std::vector<TCorrectionResult> query(std::int32_t position, double threshold = 0.8, std::int32_t mode = 2)
    {
        return m_search.Query(position, threshold, mode);
    }

    std::vector<std::int16_t> m_codes;
    FencedSamples m_fenced;
    std::vector<TComplex> m_beats;
    TCorrectionSignal m_signal;
    Search m_search;
    Matcher& m_matcher = m_search.Matcher;
};

std::vector<std::int32_t> positions(const std::vector<TCorrectionResult>& results, bool complexes)
{
    std::vector<std::int32_t> out;
    for (const TCorrectionResult& r : results)
        if ((r.IsComplex != 0) == complexes)
            out.push_back(r.Position);
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(VantarfixMatcher, FindsTheBeatsOfTheTemplatesShapeAndTheBeatLeftOutOfTheList)
{
    load();
    const auto results = query(1000);
    EXPECT_EQ(positions(results, true), (std::vector<std::int32_t> { 300, 1700, 2400, 3800, 4500 }));
    ASSERT_EQ(positions(results, false).size(), 1u);
    EXPECT_NEAR(positions(results, false)[0], kUnlisted, 1);

    // The wide template finds the other wide beats and nothing narrow.
    EXPECT_EQ(positions(query(3100), true), (std::vector<std::int32_t> { 1350, 5200 }));
    EXPECT_TRUE(positions(query(3100), false).empty());

    // Beats only: the reserved modes score no fragments.
    EXPECT_TRUE(positions(query(1000, 0.8, 1), false).empty());
    EXPECT_EQ(positions(query(1000, 0.8, 1), true).size(), 5u);
}

TEST_F(VantarfixMatcher, ResultsAreOrderedBySimilarityThenPositionAndNeverHoldTheTemplate)
{
    load();
    // A threshold that takes everything scored, so that the order is seen over many results.
    const auto results = query(1700, -1.0);
    ASSERT_GT(results.size(), kNarrow.size() + kWide.size() - 1);
    for (std::size_t i = 1; i < results.size(); ++i) {
        const auto& a = results[i - 1];
        const auto& b = results[i];
        EXPECT_TRUE(a.Similarity > b.Similarity || (a.Similarity == b.Similarity && a.Position < b.Position)) << i;
    }
    for (const TCorrectionResult& r : results) {
        EXPECT_NE(r.Position, 1700);
        EXPECT_GE(r.Similarity, -1.0);
        EXPECT_LE(r.Similarity, 1.0);
        EXPECT_GE(r.Shift, -4);
        EXPECT_LE(r.Shift, 4);
        if (r.IsComplex == 0) { // fragments keep 50 ms from every listed position and from each other
            for (const TComplex& b : m_beats)
                EXPECT_GE(std::abs(r.Position - b.Position), 13) << r.Position;
        }
    }
    const auto fragments = positions(results, false);
    for (std::size_t i = 1; i < fragments.size(); ++i)
        EXPECT_GE(fragments[i] - fragments[i - 1], 13);

    // Every listed beat but the template's own is scored.
    EXPECT_EQ(positions(results, true).size(), m_beats.size() - 1);
}

TEST_F(VantarfixMatcher, EqualCopiesAreOrderedByPosition)
{
    Recording r(2048, 1);
    for (const std::int64_t p : { 1500, 300, 900 })
        r.Draw('A', p);
    Search search(r.Codes(), r.Frames, 1, { Beat(1500), Beat(300), Beat(900) }); // not in order
    const auto results = search.Query(300);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].Similarity, results[1].Similarity);
    EXPECT_EQ(results[0].Position, 900);
    EXPECT_EQ(results[1].Position, 1500);
}

TEST_F(VantarfixMatcher, ASampleInsideABeatTakesThatBeatAsTheTemplate)
{
    load();
    const auto atBeat = query(1000);
    // Inside the extent (QRS onset -10 .. T end +90): the same search.
    for (const std::int32_t inside : { 990, 1012, 1090 }) {
        const auto r = query(inside);
        ASSERT_EQ(r.size(), atBeat.size()) << inside;
        for (std::size_t i = 0; i < r.size(); ++i) {
            EXPECT_EQ(r[i].Position, atBeat[i].Position) << inside;
            EXPECT_EQ(r[i].Similarity, atBeat[i].Similarity) << inside;
        }
    }
    // Outside every extent the sample itself is the template: a flat stretch finds nothing
    // similar among the beats.
    EXPECT_TRUE(positions(query(2000), true).empty());
}

TEST_F(VantarfixMatcher, ResultFieldsOfBeatsAndFragments)
{
    m_beats[1].TEnd = 0; // the beat at 1000 (the template) has no T end
    load();
    const auto results = query(1000);
    ASSERT_FALSE(results.empty());
    for (const TCorrectionResult& r : results) {
        if (r.IsComplex != 0) {
            EXPECT_EQ(r.QrsOnset, r.Position - 10);
            EXPECT_EQ(r.QrsEnd, r.Position + 12);
            EXPECT_EQ(r.TEnd, r.Position + 90); // the beat's own
        } else {
            // The template's offsets at the matched sample; its T end is unknown.
            EXPECT_EQ(r.QrsOnset, r.Position - 10);
            EXPECT_EQ(r.QrsEnd, r.Position + 12);
            EXPECT_EQ(r.TEnd, 0);
        }
    }
    EXPECT_EQ(results.front().IsComplex, 1);
    EXPECT_GT(results.front().Similarity, 0.95);

    // A fragment template: fragments take the matched sample for the QRS.
    m_beats.erase(m_beats.begin() + 1);
    load();
    const auto loose = query(1000);
    bool sawFragment = false;
    for (const TCorrectionResult& r : loose) {
        if (r.IsComplex == 0) {
            sawFragment = true;
            EXPECT_EQ(r.QrsOnset, r.Position);
            EXPECT_EQ(r.QrsEnd, r.Position);
            EXPECT_EQ(r.TEnd, 0);
        }
    }
    EXPECT_TRUE(sawFragment);
}

TEST_F(VantarfixMatcher, FragmentsAreFoundOnTheTWaveOfAListedBeat)
{
    // An R on the T wave of a wide beat: it lies inside that beat's extent, far from its position.
    Recording r(4096, 3);
    r.Draw('A', 500);
    r.Draw('A', 1500);
    r.Draw('B', 2500);
    r.Draw('A', 2560);
    r.Noise(0.01);
    Search search(r.Codes(), r.Frames, 3, { Beat(500), Beat(1500), Beat(2500, 'V', -20, 25, 110) });
    std::vector<std::int32_t> fragments;
    for (const TCorrectionResult& x : search.Query(500))
        if (x.IsComplex == 0)
            fragments.push_back(x.Position);
    ASSERT_EQ(fragments.size(), 1u);
    EXPECT_NEAR(fragments[0], 2560, 2);
}

TEST_F(VantarfixMatcher, ThresholdDecidesWhatIsSimilar)
{
    // The smaller beat on a raised baseline is nearly the template's shape; with more noise it
    // falls below the strict threshold but stays above the usual one.
    Recording r(2048, 3);
    r.Draw('A', 300);
    r.Draw('a', 1000, 0.5);
    r.Noise(0.06, 7);
    Search search(r.Codes(), r.Frames, 3, { Beat(300), Beat(1000) });
    struct Case
    {
        double Threshold;
        std::size_t Found;
    };
    const auto usual = search.Query(300, 0.8, 1);
    ASSERT_EQ(usual.size(), 1u);
    const double similarity = usual[0].Similarity;
    EXPECT_GT(similarity, 0.8);
    EXPECT_LT(similarity, 0.98);
    for (const Case c :
        { Case { 0.8, 1 }, Case { 0.98, 0 }, Case { similarity, 1 }, Case { std::nextafter(similarity, 2.0), 0 } }) {
        EXPECT_EQ(search.Query(300, c.Threshold, 1).size(), c.Found) << c.Threshold;
    }
}

TEST_F(VantarfixMatcher, ResultsOutliveClearUntilTheNextQuery)
{
    EXPECT_TRUE(m_matcher.Empty());
    load();
    EXPECT_FALSE(m_matcher.Empty());
    const auto before = query(1000);
    ASSERT_FALSE(before.empty());
    const TCorrectionResult* array = m_matcher.Results().data();

    m_matcher.Clear();
    EXPECT_TRUE(m_matcher.Empty());
    ASSERT_EQ(m_matcher.Results().size(), before.size());
    EXPECT_EQ(m_matcher.Results().data(), array);
    EXPECT_EQ(m_matcher.Results()[0].Position, before[0].Position);

    // The next query drops them; without a signal it finds nothing.
    EXPECT_TRUE(query(1000).empty());
    EXPECT_TRUE(m_matcher.Results().empty());
}

TEST_F(VantarfixMatcher, TheBeatListIsCopied)
{
    // The caller's own list, changed after it was handed over.
    m_matcher.Init(&m_signal);
    const auto list = Pointers(m_beats);
    m_matcher.Synchronize(list.data(), static_cast<std::int32_t>(list.size()));
    const auto before = query(1000);
    for (TComplex& b : m_beats)
        b = Beat(17);
    const auto after = query(1000);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].Position, before[i].Position);

    // An empty list empties the library; null pointers in the list are skipped.
    m_matcher.Synchronize(nullptr, 5);
    EXPECT_TRUE(m_matcher.Empty());
    std::vector<TComplex*> holes { nullptr, nullptr };
    m_matcher.Synchronize(holes.data(), 2);
    EXPECT_TRUE(m_matcher.Empty());
    TComplex one = Beat(300);
    holes[1] = &one;
    m_matcher.Synchronize(holes.data(), 2);
    EXPECT_FALSE(m_matcher.Empty());
}

TEST_F(VantarfixMatcher, QueriesThatCannotBeAnsweredFindNothing)
{
    load();
    TCorrectionQuery nan;
    nan.Threshold = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* What;
        std::int32_t Position;
        const TCorrectionQuery* Query;
    };
    const TCorrectionQuery usual;
    for (const Case c : { Case { "null query", 1000, nullptr }, Case { "NaN threshold", 1000, &nan },
             Case { "before the signal", -1, &usual }, Case { "past the signal", kFrames, &usual } }) {
        ASSERT_FALSE(query(1000).empty());
        m_matcher.Query(c.Position, c.Query);
        EXPECT_TRUE(m_matcher.Results().empty()) << c.What;
    }
}

TEST_F(VantarfixMatcher, SignalsWithoutUsableLeadsFindNothing)
{
    struct Case
    {
        const char* What;
        TCorrectionSignal Signal;
    };
    TCorrectionSignal tooMany = m_signal;
    tooMany.Leads.Count = 13;
    TCorrectionSignal outside = SignalOf(m_fenced.Data(), kFrames, 3, { 3, 7 });
    TCorrectionSignal none = m_signal;
    none.Samples = nullptr;
    TCorrectionSignal noFrames = m_signal;
    noFrames.SampleCount = 0;
    for (const Case& c : { Case { "13 leads", tooMany }, Case { "leads beyond the channels", outside },
             Case { "no samples", none }, Case { "no frames", noFrames } }) {
        load();
        ASSERT_FALSE(query(1000).empty());
        m_matcher.Init(&c.Signal);
        EXPECT_TRUE(query(1000).empty()) << c.What;
    }
    // A lead beyond the channels is dropped, the others serve; a repeated lead counts once.
    TCorrectionSignal some = SignalOf(m_fenced.Data(), kFrames, 3, { 0, 0, 5, 1, 2 });
    load();
    const auto all = query(1000);
    m_matcher.Init(&some);
    const auto kept = query(1000);
    ASSERT_EQ(kept.size(), all.size());
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i].Similarity, all[i].Similarity);
}

// The samples are fenced by unreadable pages: a read outside the signal ends the test program.
TEST_F(VantarfixMatcher, QueriesAtTheEdgesReadNothingOutsideTheSignal)
{
    std::vector<TComplex> edges { Beat(0), Beat(3), Beat(40), Beat(kFrames - 40), Beat(kFrames - 2),
        Beat(kFrames - 1) };
    edges.insert(edges.end(), m_beats.begin(), m_beats.end());
    load(edges);
    for (const std::int32_t at : { 0, 1, 3, 20, 40, 1000, 5700, static_cast<int>(kFrames) - 40,
             static_cast<int>(kFrames) - 2, static_cast<int>(kFrames) - 1 }) {
        const auto r = query(at, -1.0);
        for (const TCorrectionResult& x : r) {
            EXPECT_GE(x.Position, 0);
            EXPECT_LT(x.Position, kFrames);
        }
    }
    // A query far beyond: the matcher reads nothing either.
    query(kFrames + 100);
    SUCCEED();
}

} // namespace
