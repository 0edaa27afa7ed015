#include "tools/hrv-eval/spectra.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr std::int32_t Second = 250;

// Half an hour at 75 per minute whose intervals swing by 50 ms at 0.25 Hz (HF 1250 ms²), with
// the signal noisy from 300 s to 700 s: a fifth of the record and more is left out, so the library
// refuses a spectrum of the whole record, while the 5-minute stretches from 0, 900, 1200 and
// 1500 s hold NN intervals only.
hrveval::Series noisyHalfHour()
{
    hrveval::SeriesPlan plan;
    plan.Seconds = 1800;
    plan.FastAmplitude = 12.5;
    hrveval::Series s = hrveval::BuildSeries(plan);
    s.Events.push_back({ 300 * Second, 700 * Second, formats::ViolatePause });
    s.link();
    return s;
}

TEST(HrvSpectra, ShortTermHfIsTakenOverTheFiveMinuteStretchesWhereTheLibraryGivesASpectrum)
{
    const hrveval::Series reference = noisyHalfHour();
    ASSERT_FALSE(hrveval::MeasureSpectra(reference).Valid[VrsFourierKind]);

    const std::vector<double> hf = hrveval::StretchHf(reference, hrveval::ShortTermStretch, 1800 * Second);
    ASSERT_EQ(hf.size(), 6u);
    for (const std::size_t k : { 1u, 2u })
        EXPECT_TRUE(std::isnan(hf[k])) << "stretch " << k << " is too noisy";
    for (const std::size_t k : { 0u, 3u, 4u, 5u }) {
        ASSERT_FALSE(std::isnan(hf[k])) << "stretch " << k;
        EXPECT_NEAR(hf[k], 1250, 125) << "stretch " << k;
    }

    // The same beats with those of 1250-1400 s called ventricular: the program has no spectrum over
    // a stretch where the reference has one, which its mean cannot stand for.
    hrveval::Series program = noisyHalfHour();
    for (TComplex& c : program.Beats)
        if (c.Position >= 1250 * Second && c.Position < 1400 * Second)
            c.Class = 'V';
    program.link();
    const hrveval::ShortTermHf compared
        = hrveval::CompareShortTermHf(hf, hrveval::StretchHf(program, hrveval::ShortTermStretch, 1800 * Second));
    EXPECT_EQ(compared.Stretches, 4);
    EXPECT_EQ(compared.Missing, 1);
    EXPECT_NEAR(compared.Reference, (hf[0] + hf[3] + hf[4] + hf[5]) / 4, 1e-9);
    EXPECT_NEAR(compared.Program, (hf[0] + hf[3] + hf[5]) / 3, 1e-9);
}

} // namespace
