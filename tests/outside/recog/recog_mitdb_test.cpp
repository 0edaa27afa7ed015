// A smoke test of the recognition on two records of the MIT-BIH Arrhythmia Database, with loose
// bounds: the figures that matter are measured by tools/ecg-eval.

#include "outside/recog/recog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "outside/wfdb/wfdb.h"
#include "support/recogsections.h"
#include "support/testdata.h"

namespace {

// Runs the beat recognition over recorded ECGs and grades it against the reference annotations
// that come with them. Each record is read, resampled to the stored form and handed over as a
// signal and a parameter section, which must both be added before the analysis runs. The callback
// gathers the beats, whose positions are then scaled back to the record's own rate and paired with
// the reference beats. The resulting counts are held against fixed bounds, and the test is skipped
// where the records are absent.
struct Scores
{
    // Each reference QRS from the start time on adds to exactly one of truePositive and missed;
    // extra counts our unmatched beats.
    int truePositive = 0, missed = 0, extra = 0;
    // ventricularFound needs a matched reference PVC, while ventricularCalled counts our V beats
    // whether matched or not.
    int ventricular = 0, ventricularFound = 0, ventricularCalled = 0;
};

// The record in the stored form (250 per second, offset binary, negated), as an import makes it.
std::vector<std::int16_t> import(
    const wfdb::Header& h, const wfdb::RecordSamples& s, int& channels, std::int64_t& frames)
{
    channels = static_cast<int>(h.Signals.size());
    const double ratio = h.SamplingFrequency / 250.0;
    frames = static_cast<std::int64_t>(static_cast<double>(s.Frames) / ratio);
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames * channels));
    for (std::int64_t i = 0; i < frames; ++i) {
        // Linear interpolation between neighbouring samples: at 360 per second the ratio is 1.44,
        // so output frame 1 lies at 1.44 and takes 0.56 of sample 1 and 0.44 of sample 2.
        const double t = static_cast<double>(i) * ratio;
        const auto a = static_cast<std::size_t>(t);
        const std::size_t b = std::min<std::size_t>(a + 1, static_cast<std::size_t>(s.Frames - 1));
        for (int ch = 0; ch < channels; ++ch) {
            const auto& v = s.Signals[static_cast<std::size_t>(ch)];
            const double x = v[a] + (v[b] - v[a]) * (t - static_cast<double>(a))
                - h.Signals[static_cast<std::size_t>(ch)].Baseline;
            // 1024 is the middle of the 11-bit range, so a value 200 units above the baseline is
            // stored as 824.
            out[static_cast<std::size_t>(i * channels + ch)] = static_cast<std::int16_t>(1024 - static_cast<int>(x));
        }
    }
    return out;
}

Scores score(const std::string& record)
{
    const std::string base = TestDataPath("mitdb/") + record;
    wfdb::Header h;
    EXPECT_TRUE(wfdb::ReadHeaderFile(base + ".hea", h).Ok());
    wfdb::RecordSamples samples;
    EXPECT_TRUE(wfdb::ReadRecordSamples(base + ".hea", h, samples).Ok());
    std::vector<wfdb::Annotation> reference;
    EXPECT_TRUE(wfdb::ReadAnnotationFile(base + ".atr", reference).Ok());

    int channels = 0;
    std::int64_t frames = 0;
    const std::vector<std::int16_t> stored = import(h, samples, channels, frames);
    // 11 bits: 200 units per mV, the records' own gain.
    const TRecogSignalSection s = testsupport::RecogSignalSection(stored.data(), frames, channels, 11);
    // The analysis starts at frame 2500, ten seconds in, well before the scoring does.
    const TRecogParamSection p = testsupport::RecogGoodLeads(frames, channels, 2500);
    std::vector<TComplex> beats;
    RecogAddDataSection(&s, sizeof s, RecogSectionSignal);
    RecogAddDataSection(&p, sizeof p, RecogSectionParams);
    EXPECT_EQ(RecogRunAnalysis([&](TRecogEvent* e, TRecogComplexList*) {
        if (e->Kind == RecogEventNewComplex)
            beats.push_back(e->Complex);
        else if (e->Kind == RecogEventComplexRevised)
            for (TComplex& b : beats)
                if (b.Position == e->Complex.Position)
                    b = e->Complex;
        return true;
    }),
        0);

    // Beats from the fifth minute on, matched within 150 ms.
    Scores sc;
    const double rate = h.SamplingFrequency;
    const auto start = static_cast<std::int64_t>(300 * rate);
    const auto window = static_cast<std::int64_t>(0.15 * rate);
    std::vector<std::int64_t> ours;
    std::vector<char> ourClass;
    for (const TComplex& b : beats)
        if (b.Class != 'A') {
            // From 250 per second to the record's rate, as the annotations count time: position
            // 2500 becomes 3600 at 360 per second.
            ours.push_back(std::llround(b.Position * rate / 250.0));
            ourClass.push_back(b.Class);
        }
    std::vector<bool> used(ours.size(), false);
    for (const wfdb::Annotation& a : reference) {
        if (!wfdb::IsQrs(a.Type) || a.Time < start)
            continue;
        const bool isV = a.Type == wfdb::Pvc;
        sc.ventricular += isV ? 1 : 0;
        // The search needs ours in ascending order. Only the first beat inside the window is
        // considered, and used keeps it from serving two reference beats.
        auto it = std::lower_bound(ours.begin(), ours.end(), a.Time - window);
        if (it != ours.end() && *it <= a.Time + window && !used[static_cast<std::size_t>(it - ours.begin())]) {
            used[static_cast<std::size_t>(it - ours.begin())] = true;
            ++sc.truePositive;
            if (isV && ourClass[static_cast<std::size_t>(it - ours.begin())] == 'V')
                ++sc.ventricularFound;
        } else {
            ++sc.missed;
        }
    }
    for (std::size_t i = 0; i < ours.size(); ++i) {
        // The margin spares a beat just after the start that may belong to a reference beat just
        // before it, which the loop above skipped.
        if (ours[i] >= start + window && !used[i])
            ++sc.extra;
        if (ours[i] >= start && ourClass[i] == 'V')
            ++sc.ventricularCalled;
    }
    return sc;
}

bool haveTestdata()
{
    const std::string last = TestDataPath("mitdb/119.atr");
    // The annotation file of the last record scored stands for the whole set.
    return !last.empty() && std::ifstream(last).good();
}

TEST(RecogMitdb, FindsTheBeatsAndTheVentricularOnes)
{
    if (!haveTestdata())
        GTEST_SKIP() << "HOLTER_TESTDATA not available";
    const Scores normal = score("100");
    EXPECT_GE(normal.truePositive, 1890);
    EXPECT_LE(normal.missed, 10);
    EXPECT_LE(normal.extra, 10);

    // Ventricular bigeminy and trigeminy.
    const Scores bigeminy = score("119");
    EXPECT_LE(bigeminy.missed, 20);
    EXPECT_LE(bigeminy.extra, 20);
    // Without enough reference PVCs the 90 % bound below would prove little: with none it would
    // hold as 0 >= 0.
    ASSERT_GT(bigeminy.ventricular, 300);
    EXPECT_GE(bigeminy.ventricularFound * 10, bigeminy.ventricular * 9);
    // Limits false calls, since labelling every beat V would satisfy the bound above.
    EXPECT_LE(bigeminy.ventricularCalled, bigeminy.ventricular + 30);
}

} // namespace
