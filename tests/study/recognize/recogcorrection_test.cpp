#include "foundation/loaders/recogcorrection.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "recognize_fixture.h"
#include "support/synthetic_ecg.h"

namespace {

TEST(RecogCorrection, AbsentLibraryLeavesEverythingUnbound)
{
    TRecogCorrection absent("NoSuchMatcher.dll");
    EXPECT_EQ(absent.Module(), nullptr);
    EXPECT_EQ(absent.clear, nullptr);

    // The analysis results then clear without calling anything.
    recognizetest::Environment env;
    TRecognize results(nullptr, env.Defaults, env.Settings, &absent);
    results.AppendComplex(recognizetest::Beat(100));
    results.Clear();
    EXPECT_TRUE(results.Complexes.Empty());
}

// The shape-matching library of the program's library folder, bound by the program's instance
// and driven in the ECG page's order over a synthetic recording with a ventricular beat in five.
TEST(RecogCorrection, TheProgramsInstanceBindsTheLibraryAndFindsTheSimilarBeats)
{
    TRecogCorrection& library = RecogCorrection();
    ASSERT_NE(library.Module(), nullptr) << TDllWrapper::LibraryPath(vantarfix::LibraryName);

    const testsupport::SyntheticEcg ecg = recognizetest::EcgWithPvcs(120, 5);
    recognizetest::Environment env;
    TRecognize results(nullptr, env.Defaults, env.Settings, &library);
    std::vector<std::int32_t> ventricular, normal;
    for (const testsupport::SyntheticBeat& b : ecg.Beats) {
        results.AppendComplex(recognizetest::Beat(static_cast<std::int32_t>(b.Position), b.Class));
        (b.Class == 'V' ? ventricular : normal).push_back(static_cast<std::int32_t>(b.Position));
    }
    ASSERT_GE(ventricular.size(), 10u);

    library.clear(); // as opening a study does
    ASSERT_TRUE(library.empty());
    TCorrectionSignal signal;
    signal.Samples = ecg.Samples.data();
    signal.SampleCount = static_cast<std::int32_t>(ecg.Frames);
    signal.Channels = ecg.Channels;
    signal.Leads.Count = 3;
    for (std::uint8_t lead = 0; lead < 3; ++lead)
        signal.Leads.Leads[lead] = lead;
    library.initRecogCorrection(&signal);
    const auto list = results.Complexes.View();
    library.synchronizeLists(list.data(), static_cast<std::int32_t>(list.size()));
    EXPECT_FALSE(library.empty());

    auto search = [&](std::int32_t at, double threshold) {
        const TCorrectionQuery query { threshold, 1.0, 2 };
        library.queryNearestElements(at, &query);
        const TCorrectionResult* found = nullptr;
        std::int32_t count = 0;
        library.getQueryResults(&found, &count);
        std::vector<std::int32_t> complexes;
        for (std::int32_t i = 0; i < count; ++i)
            if (found[i].IsComplex != 0)
                complexes.push_back(found[i].Position);
        std::sort(complexes.begin(), complexes.end());
        return complexes;
    };
    // The template's own beat is no result.
    std::vector<std::int32_t> otherVentricular(ventricular.begin() + 1, ventricular.end());
    EXPECT_EQ(search(ventricular[0], 0.8), otherVentricular);
    EXPECT_EQ(search(ventricular[0], 0.98), otherVentricular);
    const auto similarToNormal = search(normal[3], 0.8);
    EXPECT_GE(similarToNormal.size(), normal.size() * 9 / 10);
    for (const std::int32_t p : similarToNormal)
        EXPECT_TRUE(std::binary_search(normal.begin(), normal.end(), p)) << p;

    // Clearing the analysis results tells the library to forget the beats.
    results.Clear();
    EXPECT_TRUE(library.empty());
}

} // namespace
