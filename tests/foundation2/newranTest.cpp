/*
 * Checks that a seed fixes the sequence of uniform draws, that their moments are right and that
 * bad seeds are refused. All Uniform variables advance one shared generator, so the order of draws
 * matters across variables, and a test must seed before it compares.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "newran/newran.h"
#include "support/streams.h"

using zrn_test::OnlyErrorStream;

namespace
{

std::vector<double> Draw(NEWRAN::Uniform& u, int n)
{
    std::vector<double> values(n);
    for (double& v : values)
        v = u.Next();
    return values;
}

TEST(Newran, SeedRestartsTheSharedGenerator)
{
    NEWRAN::Uniform a, b;
    NEWRAN::Random::Set(0.25);
    const std::vector<double> first = Draw(a, 100);
    NEWRAN::Random::Set(0.25);
    EXPECT_EQ(Draw(b, 100), first) << "all variables share one generator";
    NEWRAN::Random::Set(0.25 + 1e-9);
    EXPECT_NE(Draw(a, 100), first);

    // Two variables draw in turn from the same sequence.
    NEWRAN::Random::Set(0.25);
    // 50 rounds of two draws give the same 100 values: a takes the even positions and b the odd
    // ones.
    std::vector<double> interleaved;
    for (int i = 0; i < 50; ++i)
    {
        interleaved.push_back(a.Next());
        interleaved.push_back(b.Next());
    }
    EXPECT_EQ(interleaved, first);
}

TEST(Newran, UniformMomentsInTheOpenInterval)
{
    NEWRAN::Random::Set(0.5);
    NEWRAN::Uniform u;
    const int n = 200000;
    double sum = 0, squares = 0;
    for (int i = 0; i < n; ++i)
    {
        const double x = u.Next();
        ASSERT_GT(x, 0.0);
        ASSERT_LT(x, 1.0);
        sum += x;
        squares += x * x;
    }
    const double mean = sum / n;
    // The mean of 200000 draws has a standard error of about 0.00065, so the tolerance is more
    // than four times that.
    EXPECT_NEAR(mean, 0.5, 0.003);
    EXPECT_NEAR(squares / n - mean * mean, 1.0 / 12, 0.002);
}

TEST(NewranDeathTest, SeedOutsideTheOpenIntervalIsRefused)
{
    // NaN fails every ordered comparison, so a check for seed <= 0 or seed >= 1 alone would let it
    // through.
    for (double seed : {0.0, 1.0, -0.5, 2.0, std::nan("")})
        EXPECT_EXIT({ OnlyErrorStream(); NEWRAN::Random::Set(seed); }, ::testing::ExitedWithCode(1),
                    "^NEWRAN::Random::Set: the seed .* does not lie strictly between 0 and 1\n$")
            << seed;
}

} // namespace
