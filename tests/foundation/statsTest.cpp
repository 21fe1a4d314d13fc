/*
 * Checks the descriptive statistics, the two normalisations, the equal-variance t-test and the
 * search for matrix extremes. The normalisations work in place, while the t-test and the matrix
 * searches also answer through reference arguments. Much of the code covers degenerate input:
 * depending on the function it gives NaN, zeros, untouched values or the end of the process.
 */
#include <cfloat>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <newmat.h>

#include "support/streams.h"
#include "velmorCommon.h"

using namespace ZRN;

TEST(Stats, SumMeanVarianceDeviation)
{
    std::vector<float> v{1, 2, 3, 4};
    EXPECT_EQ(StatsSum(v), 10.0f);
    EXPECT_EQ(StatsMean(v), 2.5f);
    // The divisor is n - 1: the squared deviations sum to 2.25 + 0.25 + 0.25 + 2.25 = 5, divided
    // by 3.
    EXPECT_NEAR(StatsVariance(v), 5.0f / 3, 1e-6f);
    EXPECT_NEAR(StatsStdev(v), 1.29099f, 1e-5f);
    std::vector<float> empty;
    EXPECT_EQ(StatsSum(empty), 0.0f);
    // No mean exists for an empty series and no variance for a single value; both give NaN rather
    // than 0.
    EXPECT_TRUE(std::isnan(StatsMean(empty)));
    std::vector<float> one{3};
    EXPECT_TRUE(std::isnan(StatsVariance(one)));
}

TEST(Stats, CovarianceIsThePopulationForm)
{
    std::vector<float> v{1, 2, 3};
    // Here the divisor is n: (1 + 0 + 1) / 3. The covariance of a series with itself therefore
    // differs from StatsVariance, whose n - 1 form gives 1.
    EXPECT_NEAR(StatsCovariance(v, v), 2.0f / 3, 1e-6f);
    std::vector<float> x{1, 2, 3, 4}, y{2, 0, 4, 2};
    // mean(xy) = 22/4, means 2.5 and 2.
    EXPECT_NEAR(StatsCovariance(x, y), 22.0f / 4 - 2.5f * 2, 1e-6f);
}

TEST(StatsDeathTest, CovarianceWithShorterSecondSeriesEnds)
{
    std::vector<float> x{1, 2, 3}, y{1, 2};
    EXPECT_EXIT({ zrn_test::OnlyErrorStream(); StatsCovariance(x, y); }, ::testing::ExitedWithCode(1),
                zrn_test::Exactly("length is not equal!\n"));
}

TEST(Stats, NormalizeHist)
{
    std::vector<float> h{1, 3};
    StatsNormalizeHist(h);
    EXPECT_EQ(h, (std::vector<float>{0.25f, 0.75f}));
    // A histogram that sums to zero is left as it is instead of being divided into NaNs.
    std::vector<float> zeros(3, 0.0f);
    StatsNormalizeHist(zeros);
    EXPECT_EQ(zeros, (std::vector<float>(3, 0.0f)));
    std::vector<float> feature(144, 0.0f);
    // The sum is 20, so the shares 5 / 20 and 15 / 20 are exact in float.
    feature[7] = 5;
    feature[100] = 15;
    StatsNormalizeHist(feature);
    EXPECT_EQ(feature[7], 0.25f);
    EXPECT_EQ(feature[100], 0.75f);
    EXPECT_EQ(StatsSum(feature), 1.0f);
}

TEST(Stats, NormalizeFisher)
{
    std::vector<float> v{1, 2, 3};
    StatsNormalizeFisher(v);
    // Mean 2 and deviation 1 with the n - 1 divisor; dividing by n would give about -1.22 and 1.22
    // at the ends.
    EXPECT_EQ(v, (std::vector<float>{-1, 0, 1}));
    std::vector<float> flat{2, 2};
    // The deviation is 0 here, and the result is zeros, not 0 / 0.
    StatsNormalizeFisher(flat);
    EXPECT_EQ(flat, (std::vector<float>{0, 0}));
}

TEST(Stats, TTestTails)
{
    double g1Bigger = -1, g2Bigger = -1;
    std::vector<float> a{1, 2, 3};
    // Equal means give t = 0, which splits the probability evenly. The start values of -1 cannot
    // be probabilities, so a skipped write would show.
    StatsTTestEqualVariance(a, a, g1Bigger, g2Bigger);
    EXPECT_DOUBLE_EQ(g1Bigger, 0.5);
    EXPECT_DOUBLE_EQ(g2Bigger, 0.5);

    std::vector<float> big{10, 11, 12}, small{1, 2, 3};
    // g1Bigger is the lower tail P(T <= t), so it nears 1 when group 1 has the larger mean. It is
    // not a p-value that gets small in that case; g2Bigger is.
    StatsTTestEqualVariance(big, small, g1Bigger, g2Bigger);
    EXPECT_GT(g1Bigger, 0.999);
    EXPECT_LT(g2Bigger, 0.001);
    EXPECT_NEAR(g1Bigger + g2Bigger, 1.0, 1e-12);

    // Two degrees of freedom have the closed form P(T <= t) = 1/2 + t / (2 sqrt(2 + t^2));
    // here t = 3 / sqrt(2), group 2 larger.
    std::vector<float> low{0, 2}, high{3, 5};
    StatsTTestEqualVariance(low, high, g1Bigger, g2Bigger);
    // Negative because group 1 is the smaller: the means are 1 and 4, and the pooled variance is
    // 2. The lower tail is then about 0.084.
    const double t = -3 / std::sqrt(2.0);
    const double lower = 0.5 + t / (2 * std::sqrt(2 + t * t));
    EXPECT_NEAR(g1Bigger, lower, 1e-6);
    EXPECT_NEAR(g2Bigger, 1 - lower, 1e-6);
}

TEST(Stats, TTestWithoutDegreesOfFreedomGivesNaN)
{
    // GSL would abort the process on these; the test must simply return.
    std::vector<float> one{1}, another{2}, empty;
    // The degrees of freedom, n1 + n2 - 2, are 0, -1 and -2 in these cases.
    const std::vector<std::pair<std::vector<float>*, std::vector<float>*>> cases{
        {&one, &another}, {&one, &empty}, {&empty, &empty}};
    for (const auto& c : cases)
    {
        double g1Bigger = 0, g2Bigger = 0;
        StatsTTestEqualVariance(*c.first, *c.second, g1Bigger, g2Bigger);
        EXPECT_TRUE(std::isnan(g1Bigger));
        EXPECT_TRUE(std::isnan(g2Bigger));
    }
}

TEST(Stats, TTestWithZeroPooledDeviationDoesNotAbort)
{
    double g1Bigger = 0, g2Bigger = 0;
    // Each group is constant, so the pooled deviation is 0 and only the difference of the means
    // decides between infinity and NaN.
    std::vector<float> same{2, 2}, other{1, 1};
    StatsTTestEqualVariance(same, other, g1Bigger, g2Bigger); // t = +infinity
    EXPECT_EQ(g1Bigger, 1.0);
    EXPECT_EQ(g2Bigger, 0.0);
    StatsTTestEqualVariance(same, same, g1Bigger, g2Bigger); // t = 0 / 0
    EXPECT_TRUE(std::isnan(g1Bigger));
    EXPECT_TRUE(std::isnan(g2Bigger));
}

TEST(MatrixExtremes, FirstInRowMajorOrderWithOneBasedPositions)
{
    NEWMAT::Matrix m(2, 2);
    // 5 stands at (1, 2) and (2, 1). Going row by row meets (1, 2) first; going column by column
    // would report (2, 1).
    m(1, 1) = 1;
    m(1, 2) = 5;
    m(2, 1) = 5;
    m(2, 2) = 0;
    int line = 0, col = 0;
    EXPECT_EQ(FindMaxValueMatrix(m, line, col), 5.0f);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(col, 2);
    EXPECT_EQ(FindMinValueMatrix(m, line, col), 0.0f);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(col, 2);

    NEWMAT::Matrix wide(1, 3);
    wide(1, 1) = -2;
    wide(1, 2) = -7.5;
    wide(1, 3) = -7.5;
    EXPECT_EQ(FindMinValueMatrix(wide, line, col), -7.5f);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(col, 2);
}

TEST(MatrixExtremes, RunningExtremeIsSinglePrecision)
{
    // The first element is stored as 1.0f, so the second, smaller than the
    // first but larger than its float, wins.
    NEWMAT::Matrix m(1, 2);
    m(1, 1) = 1.0 + 1e-10;
    m(1, 2) = 1.0 + 5e-11;
    int line = 0, col = 0;
    // Both elements round to 1.0f, so only the column tells which one was chosen.
    EXPECT_EQ(FindMaxValueMatrix(m, line, col), 1.0f);
    EXPECT_EQ(col, 2);
}

TEST(MatrixExtremes, EmptyMatrixLeavesPositions)
{
    NEWMAT::Matrix empty;
    int line = 7, col = 8;
    // With nothing to scan, the start value of the search comes back and the positions keep their
    // old contents.
    EXPECT_EQ(FindMaxValueMatrix(empty, line, col), -1e30f);
    EXPECT_EQ(FindMinValueMatrix(empty, line, col), 1e30f);
    EXPECT_EQ(line, 7);
    EXPECT_EQ(col, 8);
}
