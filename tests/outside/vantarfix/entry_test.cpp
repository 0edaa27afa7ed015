// The run-time library as the program reaches it: libvantarfix.so in the program's library folder.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "outside/vantarfix/vantarfix.h"
#include "core/dynlib.h"
#include "recording.h"

namespace {

using namespace vantarfixtest;

// Each pointer starts null, so an entry that the lookup by name fails to find is still null when
// the test checks all six together.
struct Entries
{
    vantarfix::TClear Clear = nullptr;
    vantarfix::TEmpty Empty = nullptr;
    vantarfix::TGetQueryResults GetQueryResults = nullptr;
    vantarfix::TInitRecogCorrection Init = nullptr;
    vantarfix::TQueryNearestElements Query = nullptr;
    vantarfix::TSynchronizeLists Synchronize = nullptr;
};

TEST(VantarfixLibrary, ExportsTheSixEntriesAndNothingOfItsInside)
{
    core::DynLib library;
    ASSERT_TRUE(library.Open(core::ProgramLibraryFolder() + "/libvantarfix.so")) << library.ErrorText();
    Entries e;
    e.Clear = library.Function<vantarfix::TClear>(vantarfix::EntryClear);
    e.Empty = library.Function<vantarfix::TEmpty>(vantarfix::EntryEmpty);
    e.GetQueryResults = library.Function<vantarfix::TGetQueryResults>(vantarfix::EntryGetQueryResults);
    e.Init = library.Function<vantarfix::TInitRecogCorrection>(vantarfix::EntryInitRecogCorrection);
    e.Query = library.Function<vantarfix::TQueryNearestElements>(vantarfix::EntryQueryNearestElements);
    e.Synchronize = library.Function<vantarfix::TSynchronizeLists>(vantarfix::EntrySynchronizeLists);
    // Stops the test here if an entry is absent, since everything below calls through these
    // pointers.
    ASSERT_TRUE(e.Clear && e.Empty && e.GetQueryResults && e.Init && e.Query && e.Synchronize);
    // The matcher's own functions stay inside.
    EXPECT_EQ(library.Symbol("_ZN9vantarfix7Matcher5ClearEv"), nullptr);
    // These are mangled C++ names, so they encode namespace and parameter types. After a rename or
    // a changed signature the string must follow, or the lookup returns null whatever the library
    // exports.
    EXPECT_EQ(library.Symbol("_ZN9vantarfix10SlopePeaksERKNS_10LeadSignalEl"), nullptr);

    // Calls in the program's order over a small recording.
    Recording r(4096, 2);
    for (const std::int64_t p : { 400, 1200, 2000, 2800 })
        r.Draw('A', p);
    r.Draw('B', 3500);
    r.Noise(0.02);
    const auto codes = r.Codes();
    // The beat drawn at 2800 has the same shape as those at 400, 1200 and 2000 but is not listed,
    // so the query has to find it in the signal itself.
    std::vector<TComplex> beats { Beat(400), Beat(1200), Beat(2000), Beat(3500, 'V') }; // 2800 left out
    const auto list = Pointers(beats);
    const TCorrectionSignal signal = SignalOf(codes.data(), r.Frames, 2, { 0, 1 });

    EXPECT_TRUE(e.Empty());
    e.Init(&signal);
    e.Synchronize(list.data(), static_cast<std::int32_t>(list.size()));
    EXPECT_FALSE(e.Empty());
    const TCorrectionQuery query;
    e.Query(1200, &query);
    const TCorrectionResult* results = nullptr;
    // Starts at a value no real count has, so a call that writes nothing cannot pass for an empty
    // result.
    std::int32_t count = -1;
    e.GetQueryResults(&results, &count);
    ASSERT_EQ(count, 3);
    ASSERT_NE(results, nullptr);
    std::vector<std::int32_t> found;
    // Adds 10000 to results that are not listed beats. Positions stay below the 4096 frames, so
    // after sorting these come last: the beat at 2800 becomes 12800, while 400 and 2000 stay as
    // they are. The queried beat at 1200 and the differently shaped one at 3500 are not expected.
    for (std::int32_t i = 0; i < count; ++i)
        found.push_back(results[i].Position + (results[i].IsComplex != 0 ? 0 : 10000));
    std::sort(found.begin(), found.end());
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], 400);
    EXPECT_EQ(found[1], 2000);
    // One sample of tolerance, because this position is found in the noisy signal and not taken
    // from the list.
    EXPECT_NEAR(found[2], 12800, 1);
    e.GetQueryResults(nullptr, nullptr); // nothing to write to, nothing written

    // Clear: the library is empty, the array stays readable until the next query.
    e.Clear();
    EXPECT_TRUE(e.Empty());
    const TCorrectionResult* kept = nullptr;
    e.GetQueryResults(&kept, &count);
    EXPECT_EQ(kept, results);
    EXPECT_EQ(count, 3);
    // With nothing loaded, the query replaces the old results with a null array and a zero count.
    e.Query(1200, &query);
    e.GetQueryResults(&kept, &count);
    EXPECT_EQ(kept, nullptr);
    EXPECT_EQ(count, 0);

    // Bad arguments are answered, not crashed on.
    e.Init(nullptr);
    // The count claims ten elements although there is no array, so the null pointer has to be
    // checked before the count is used.
    e.Synchronize(nullptr, 10);
    e.Query(0, nullptr);
    e.Clear();
}

} // namespace
