/*
 * Checks that a search from a template beat hands over the indexes of beats whose descriptors lie
 * close to it, and that its progress reports come at the right moments and can stop it. The
 * fixture logs matches and reports into one event list, so a test can check how they interleave as
 * well as their values. Its tests set descriptor values by hand, without a signal. The last test
 * runs on a synthetic ECG and passes the matches on to a selector.
 */
#include "study/recognize/beats/similarsearch.h"

#include <algorithm>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "tests/study/recognize/recognize_fixture.h"
#include "study/recognize/beats/selector.h"
#include "support/reportrecorder.h"
#include "support/synthetic_ecg.h"

namespace {

using recognizetest::Beat;
using recognizetest::Environment;

// What the search told, in order: a match (value: its index) or a progress report (value: its
// percent).
struct Event
{
    bool match;
    std::int32_t value;
    bool operator==(const Event&) const = default;
    friend void PrintTo(const Event& e, std::ostream* os) { *os << (e.match ? "match " : "report ") << e.value; }
};

class SimilarSearchTest : public ::testing::Test
{
protected:
    SimilarSearchTest()
        : results(nullptr, env.Defaults, env.Settings, nullptr)
        , search(results)
    {
        // The clock stands still unless a test moves `now` or replaces Tick.
        search.Tick = [this] { return now; };
        search.OnFound = [this](std::int32_t index) { events.push_back({ true, index }); };
        window.Answer = [this](const testsupport::ReportRecorder::Entry& e) {
            EXPECT_EQ(e.Step, search.ProgressStep);
            EXPECT_EQ(e.Total, 100);
            // Logged before the answer is asked for, so `answer` finds the current report as the
            // last event and whatever led to it just before.
            events.push_back({ false, static_cast<std::int32_t>(e.Done) });
            return answer && answer();
        };
    }

    // A beat whose first descriptor value is `a` (the others 0: there is no signal).
    TComplex* add(float a)
    {
        // The count is read before the append, so positions rise by 500 and a beat's index is its
        // place in the order of the add calls.
        TComplex* c = results.Complexes[results.AppendComplex(Beat(1000 + 500 * results.Complexes.Count()))];
        c->Descriptor[0] = a;
        return c;
    }

    std::vector<std::int32_t> matches() const
    {
        std::vector<std::int32_t> found;
        for (const Event& e : events)
            if (e.match)
                found.push_back(e.value);
        return found;
    }

    // Members are built in declaration order: results needs env, and search needs results.
    Environment env;
    TRecognize results;
    TSimilarSearch search;
    testsupport::ReportRecorder window;
    std::vector<Event> events;
    std::function<bool()> answer; // a report's answer (none: go on)
    std::uint32_t now = 0;
};

TEST_F(SimilarSearchTest, MatchesBelowTheThresholdByDistance)
{
    TComplex* tmpl = add(0);
    add(0); // identical descriptor: distance 0 matches
    add(50); // exactly 2500: no match
    // 49.99 squared is about 2499.0, just under the threshold.
    add(49.99f);
    // These become beats 4 and 5. The distance is a sum of squares with no root taken: 10 * 10 +
    // 48 * 48 = 2404 is still below 2500.
    for (TComplex* c : { add(0), add(10) })
        c->Descriptor[11] = 48; // 2304 and 100 + 2304
    search.Template = tmpl;
    search.Run();
    EXPECT_EQ(matches(), (std::vector<std::int32_t> { 1, 3, 4, 5 }));
    EXPECT_FLOAT_EQ(search.Threshold, 2500.0f);
}

TEST_F(SimilarSearchTest, NothingWithoutATemplateOrAHandlerOrOtherBeats)
{
    // With a progress window set, the empty event list proves that no report was made either, not
    // just that nothing matched.
    search.Progress = &window;
    TComplex* only = add(0);
    search.Run();
    search.Template = only;
    search.Run(); // the template alone
    EXPECT_TRUE(events.empty());
    add(0);
    search.OnFound = nullptr;
    search.Run();
    EXPECT_TRUE(events.empty());
}

TEST_F(SimilarSearchTest, ProgressAtMostEvery100MsAndAfterEachMatchAndCancelStops)
{
    search.Template = add(0);
    for (int i = 0; i < 9; ++i)
        add(0);
    search.Progress = &window;
    // The clock advances 60 ms per reading: paced reports after the 2nd, 4th, ... beat.
    search.Tick = [this] { return now += 60; };
    search.Run();
    // Each match is followed by a report of the last paced percent (0 before the first).
    std::vector<std::int32_t> paced;
    std::int32_t last = 0;
    for (std::size_t k = 0; k < events.size(); ++k) {
        if (events[k].match) {
            // Guards the read of the next event, since a match must not be the last one.
            ASSERT_LT(k + 1, events.size());
            EXPECT_EQ(events[k + 1], (Event { false, last })) << "after match " << events[k].value;
            // Skips the report that belongs to the match, so that it is not counted as a paced
            // one.
            ++k;
        } else {
            last = events[k].value;
            paced.push_back(last);
        }
    }
    EXPECT_EQ(matches().size(), 9u);
    // Ten beats make 10 percent each: the first paced report comes after index 2, the third beat
    // in the list, hence 30.
    EXPECT_EQ(paced, (std::vector<std::int32_t> { 30, 50, 70, 90 }));

    for (bool afterMatch : { false, true }) {
        SCOPED_TRACE(afterMatch);
        events.clear();
        // Looks at the event before the current report. With afterMatch false, the reports
        // following matches 1 and 2 go on and the paced one after them stops the search; with
        // true, the very first report stops it.
        answer = [&] { return (events.size() >= 2 && events[events.size() - 2].match) == afterMatch; };
        search.Run();
        ASSERT_GE(events.size(), 2u);
        EXPECT_FALSE(events.back().match) << "stops at the report that answered true";
        EXPECT_EQ(events[events.size() - 2].match, afterMatch);
        if (!afterMatch)
            EXPECT_EQ(events.back().value, 30) << "the first paced report";
        else
            EXPECT_EQ(events.size(), 2u) << "the report after the first match";
    }
}

TEST(SimilarSearchOnSyntheticBeats, AVentricularTemplateSelectsTheVentricularBeats)
{
    const testsupport::SyntheticEcg ecg = recognizetest::EcgWithPvcs(120, 5);
    recognizetest::TestSignal signal(ecg);
    Environment env;
    TRecognize results(&signal.Source(), env.Defaults, env.Settings, nullptr);
    results.SetDescriptorLeads(true, true, true);
    for (const auto& beat : ecg.Beats)
        results.AppendComplex(Beat(static_cast<std::int32_t>(beat.Position), beat.Class));
    const auto firstV = std::find_if(ecg.Beats.begin(), ecg.Beats.end(), [](const auto& b) { return b.Class == 'V'; });
    ASSERT_NE(firstV, ecg.Beats.end());
    // The place in ecg.Beats serves as the index in results because the beats were appended one
    // for one in the same order.
    const TComplex* tmpl = results.Complexes[static_cast<std::int32_t>(firstV - ecg.Beats.begin())];

    // As the ECG page does: the template first, then the matches, in one update of the selection.
    TSelector selection(results);
    // The search leaves out its own template, so without this the first ventricular beat would be
    // absent from the selection.
    selection.AddComplex(tmpl);
    selection.BeginUpdate();
    TSimilarSearch search(results);
    search.Template = tmpl;
    search.OnFound = [&](std::int32_t index) { selection.AddComplex(results.Complexes[index]); };
    search.Run();
    selection.EndUpdate();

    std::vector<std::int32_t> ventricular;
    for (std::size_t i = 0; i < ecg.Beats.size(); ++i)
        if (ecg.Beats[i].Class == 'V')
            ventricular.push_back(static_cast<std::int32_t>(i));
    // Equality of the whole list fails both on a missed ventricular beat and on a normal one taken
    // in.
    EXPECT_EQ(selection.Complexes, ventricular);
}

} // namespace
