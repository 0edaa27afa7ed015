#include "study/recognize/beats/similarsearch.h"

#include <algorithm>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "tests/study/recognize/recognize_fixture.h"
#include "study/recognize/beats/selector.h"
#include "support/synthetic_ecg.h"

namespace {

using recognizetest::Beat;
using recognizetest::Environment;

struct Report
{
    bool found;
    std::int32_t index;
    std::int32_t percent;
    bool operator==(const Report&) const = default;
    friend void PrintTo(const Report& r, std::ostream* os) { *os << r.found << "/" << r.index << "/" << r.percent; }
};

class SimilarSearchTest : public ::testing::Test
{
protected:
    SimilarSearchTest()
        : results(nullptr, env.Defaults, env.Settings, nullptr)
        , search(results)
    {
        search.Tick = [this] { return now; };
        search.OnFound = [this](bool found, std::int32_t index, std::int32_t percent, bool& cancel) {
            reports.push_back(Report { found, index, percent });
            if (onReport)
                onReport(cancel);
        };
    }

    // A beat whose first descriptor value is `a` (the others 0: there is no signal).
    TComplex* add(float a)
    {
        TComplex* c = results.Complexes[results.AppendComplex(Beat(1000 + 500 * results.Complexes.Count()))];
        c->Descriptor[0] = a;
        return c;
    }

    Environment env;
    TRecognize results;
    TSimilarSearch search;
    std::vector<Report> reports;
    std::function<void(bool&)> onReport;
    std::uint32_t now = 0;
};

TEST_F(SimilarSearchTest, MatchesBelowTheThresholdByDistance)
{
    TComplex* tmpl = add(0);
    add(0); // identical descriptor: distance 0 matches
    add(50); // exactly 2500: no match
    add(49.99f);
    for (TComplex* c : { add(0), add(10) })
        c->Descriptor[11] = 48; // 2304 and 100 + 2304
    search.Template = tmpl;
    search.Run();
    EXPECT_EQ(reports, (std::vector<Report> { { true, 1, 0 }, { true, 3, 0 }, { true, 4, 0 }, { true, 5, 0 } }));
    EXPECT_FLOAT_EQ(search.Threshold, 2500.0f);
}

TEST_F(SimilarSearchTest, NothingWithoutATemplateOrAHandlerOrOtherBeats)
{
    TComplex* only = add(0);
    search.Run();
    search.Template = only;
    search.Run(); // the template alone
    EXPECT_TRUE(reports.empty());
    add(0);
    search.OnFound = nullptr;
    search.Run();
    EXPECT_TRUE(reports.empty());
}

TEST_F(SimilarSearchTest, ProgressAtMostEvery100MsAndCancelStops)
{
    search.Template = add(0);
    for (int i = 0; i < 9; ++i)
        add(0);
    // The clock advances 60 ms per beat compared: reports after the 2nd, 4th, ... beat.
    search.Tick = [this] { return now += 60; };
    search.Run();
    std::vector<Report> progress;
    for (const Report& r : reports)
        if (!r.found)
            progress.push_back(r);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front().index, -1);
    // A match carries the percent of the last progress report before it.
    std::int32_t last = 0;
    for (const Report& r : reports) {
        if (r.found)
            EXPECT_EQ(r.percent, last);
        else
            last = r.percent;
    }

    for (bool onProgress : { false, true }) {
        reports.clear();
        onReport = [&](bool& cancel) { cancel = reports.back().found != onProgress; };
        search.Run();
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back().found, !onProgress) << "stops at the first report of its kind";
        EXPECT_EQ(
            std::count_if(reports.begin(), reports.end(), [&](const Report& r) { return r.found != onProgress; }), 1);
    }
}

TEST(SimilarSearchOnSyntheticBeats, AVentricularTemplateSelectsTheVentricularBeats)
{
    testsupport::SyntheticOptions o;
    o.Frames = 250 * 120;
    o.PvcEvery = 5;
    const testsupport::SyntheticEcg ecg = testsupport::MakeSyntheticEcg(o);
    recognizetest::TestSignal signal(ecg.Samples, ecg.Channels, false, ecg.AdcBits);
    Environment env;
    TRecognize results(&signal.Source(), env.Defaults, env.Settings, nullptr);
    results.SetDescriptorLeads(true, true, true);
    for (const auto& beat : ecg.Beats)
        results.AppendComplex(Beat(static_cast<std::int32_t>(beat.Position), beat.Class));
    const auto firstV = std::find_if(ecg.Beats.begin(), ecg.Beats.end(), [](const auto& b) { return b.Class == 'V'; });
    ASSERT_NE(firstV, ecg.Beats.end());
    const TComplex* tmpl = results.Complexes[static_cast<std::int32_t>(firstV - ecg.Beats.begin())];

    // As the ECG page does: the template first, then the matches, in one update of the selection.
    TSelector selection(results);
    selection.AddComplex(tmpl);
    selection.BeginUpdate();
    TSimilarSearch search(results);
    search.Template = tmpl;
    search.OnFound = [&](bool found, std::int32_t index, std::int32_t, bool&) {
        if (found)
            selection.AddComplex(results.Complexes[index]);
    };
    search.Run();
    selection.EndUpdate();

    std::vector<std::int32_t> ventricular;
    for (std::size_t i = 0; i < ecg.Beats.size(); ++i)
        if (ecg.Beats[i].Class == 'V')
            ventricular.push_back(static_cast<std::int32_t>(i));
    EXPECT_EQ(selection.Complexes, ventricular);
}

} // namespace
