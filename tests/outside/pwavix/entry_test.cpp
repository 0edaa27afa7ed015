// The run-time library as the program reaches it: libpwavix.so in the program's library folder.
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "outside/pwavix/pwavix.h"
#include "core/dynlib.h"
#include "ptrace.h"

namespace {

using namespace pwavixtest;

// The context is the caller's int, handed back through the sink. Progress events pass uncounted,
// and the return stays 1 because a zero would stop the search.
std::int32_t countFound(void* context, const PWaveEvent* event)
{
    if (event->Kind == PWaveEventFound)
        ++*static_cast<int*>(context);
    return 1;
}

TEST(PwavixLibrary, ExportsRecognizePAndNothingOfItsInside)
{
    core::DynLib library;
    ASSERT_TRUE(library.Open(core::ProgramLibraryFolder() + "/libpwavix.so")) << library.ErrorText();
    const auto recognizeP = library.Function<RecognizePFunc>("recognizeP");
    ASSERT_NE(recognizeP, nullptr);
    // The mangled name spells out the parameter list, so it must change with the signature of
    // pwavix::Recognize, or the lookup gives null whatever is exported.
    EXPECT_EQ(library.Symbol("_ZN6pwavix9RecognizeEPK17PWaveSearchWindowiPK13ECGBaseInformP25AllDistributionParametersP"
                             "K15PWaveParametersSA_PK14PWaveEventSinkPK12PWaveOptions"),
        nullptr);
    EXPECT_EQ(library.Symbol("_ZN7beatavg13ReadableLeadsERK11TSignalView"), nullptr);

    Trace trace(1000);
    std::vector<TComplex> beats;
    for (std::int32_t p : { 200, 400, 600, 800 })
        beats.push_back(trace.Beat(p));
    // Encode must come before Base, which hands out a pointer into the encoded samples.
    trace.Encode();
    std::vector<PWaveSearchWindow> windows;
    // Each window ends at the QRS onset: the beat at 200 gives 108 to 188, around a P wave from
    // 148 to 172. The windows point into beats, which must not grow from here on.
    for (const TComplex& b : beats)
        windows.push_back({ b.Position + QrsOnset - 80, b.Position + QrsOnset, &b });
    const std::array<std::uint8_t, Leads> used { 1, 1, 1 };
    const ECGBaseInform base = trace.Base(used.data());
    const std::array<std::int16_t, Leads> low { 3, 3, 3 };
    const std::array<std::int16_t, Leads> high { 12, 12, 12 };
    const PWaveParameters first { 10, low.data(), Leads };
    const PWaveParameters second { 37, high.data(), Leads };
    std::array<TPWaveDistRecord, Leads> a {};
    std::array<TPWaveDistRecord, Leads> b {};
    AllDistributionParameters dist { {}, a.data(), b.data(), Leads };
    const PWaveOptions options { -1, 0 };
    int found = 0;
    const PWaveEventSink sink { &found, &countFound };
    EXPECT_EQ(recognizeP(windows.data(), 4, &base, &dist, &first, &second, &sink, &options), 0);
    EXPECT_EQ(found, 4);
    // Starting from zeroed records, a non-zero word shows that the search wrote what it learnt
    // back into the caller's block.
    EXPECT_NE(dist.Head.Words[4], 0);
    EXPECT_LT(recognizeP(nullptr, 4, &base, &dist, &first, &second, &sink, &options), 0);
}

} // namespace
