#include "abpm/cosinor.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace {

constexpr double kW = std::numbers::pi / 12;

std::vector<TCosinorRow> rhythm(int first, int count, double wobble = 0)
{
    std::vector<TCosinorRow> rows;
    for (int i = 0; i < count; ++i) {
        const int h = (first + i) % 24;
        const double y
            = 120 + 10 * std::cos((h - 15) * kW) + 4 * std::cos((h - 2) * 2 * kW) + (h % 2 ? wobble : -wobble);
        rows.push_back({ h, y });
    }
    return rows;
}

TEST(Cosinor, RecoversAnExactRhythm)
{
    TCosinorFit fit;
    ASSERT_TRUE(FitCosinor(rhythm(0, 24), 0, 1000, fit));
    EXPECT_NEAR(fit.Mesor, 120, 1e-9);
    EXPECT_NEAR(fit.A24, 10, 1e-9);
    EXPECT_NEAR(fit.Phi24, 15, 1e-9);
    EXPECT_NEAR(fit.A12, 4, 1e-9);
    EXPECT_NEAR(fit.Phi12, 2, 1e-9);
    EXPECT_NEAR(fit.MesorError, 0, 1e-6);

    // Six hours starting in the evening still determine the five coefficients.
    ASSERT_TRUE(FitCosinor(rhythm(20, 6), 0, 1000, fit));
    EXPECT_NEAR(fit.Mesor, 120, 1e-6);
    EXPECT_NEAR(fit.Phi24, 15, 1e-6);
}

TEST(Cosinor, StandardErrorsOfAnOrthogonalResidual)
{
    // A +-1 alternation is orthogonal to every fitted column over a whole day: it stays as the
    // residual, s2 = 24 / 19; var M = s2 / 24 and var b1 = var b2 = s2 / 12.
    TCosinorFit fit;
    ASSERT_TRUE(FitCosinor(rhythm(0, 24, 1), 0, 1000, fit));
    EXPECT_NEAR(fit.Mesor, 120, 1e-9);
    EXPECT_NEAR(fit.MesorError, std::sqrt(1.0 / 19), 1e-9);
    EXPECT_NEAR(fit.A24Error, std::sqrt(2.0 / 19), 1e-9);
    EXPECT_NEAR(fit.A12Error, std::sqrt(2.0 / 19), 1e-9);
}

TEST(Cosinor, FailsWithoutDegreesOfFreedomOrWithTheMesorOutsideTheData)
{
    TCosinorFit fit;
    fit.Mesor = -1;
    EXPECT_FALSE(FitCosinor(rhythm(0, 5), 0, 1000, fit)); // five means for five coefficients
    EXPECT_EQ(fit.Mesor, -1); // untouched
    EXPECT_FALSE(FitCosinor({}, 0, 1000, fit));
    EXPECT_FALSE(FitCosinor(rhythm(0, 24), 121, 1000, fit));
    EXPECT_FALSE(FitCosinor(rhythm(0, 24), 0, 119, fit));
}

} // namespace
