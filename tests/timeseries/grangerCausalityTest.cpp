// Granger causality: statistics, differencing, order search and F tests,
// checked against double-precision fits by normal equations and GSL's own F
// distribution, and on simulated autoregressive processes of known causality.

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <gsl/gsl_cdf.h>
#include <gsl/gsl_linalg.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>
#include <gsl/gsl_vector.h>

#include "grangerCausality.h"
#include "support/streams.h"

using namespace ZRN;
using zrn_test::CapturedStdoutOf;

namespace
{

// Simulated or hand-written float series go through the GCM and GCA calls, and the results are
// compared with values computed here in double. Simulate supplies the pairs; Reference and
// ResidualDeterminant centre them, fit them with Residuals and reduce the residuals to F values,
// log ratios or a determinant. Results share one layout: even positions belong to the equation of
// the first series, odd ones to that of the second. GCM_Regress and GCM_FindModelOrder leave their
// input series centred, so tests that need the raw data again copy or simulate it anew. The
// refusals at the end run in child processes.
typedef std::vector<float> Series;

// A pair driven by y_t = ay y_{t-1} + ay2 y_{t-2} + bx x_{t-lag} + noise and
// x_t = ax x_{t-1} + ax2 x_{t-2} + noise, with unit Gaussian noise, after a
// burn-in of 100 steps.
struct Process
{
    double ax = 0.5, ax2 = 0, ay = 0.5, ay2 = 0, bx = 0;
    int lag = 1;
};

// Both series come from one generator, x's noise drawn before y's at each step, so a seed fixes
// the pair. The coefficients do not affect the draws: changing bx alters y but leaves x as it was.
void Simulate(const Process& process, unsigned long seed, int n, Series& x, Series& y)
{
    gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
    gsl_rng_set(rng, seed);
    const int burnIn = 100, total = n + burnIn;
    std::vector<double> xs(total, 0.0), ys(total, 0.0);
    // Starts at 2 because both recursions reach two steps back. The lag of the process must
    // therefore be at most 2, or the first step would index before the start of xs.
    for (int t = 2; t < total; ++t)
    {
        xs[t] = process.ax * xs[t - 1] + process.ax2 * xs[t - 2] + gsl_ran_gaussian(rng, 1.0);
        ys[t] = process.ay * ys[t - 1] + process.ay2 * ys[t - 2] + process.bx * xs[t - process.lag] +
                gsl_ran_gaussian(rng, 1.0);
    }
    gsl_rng_free(rng);
    // Drops the 100 burn-in steps, which still feel the zero start, and narrows to float; exactly
    // n values remain.
    x.assign(xs.begin() + burnIn, xs.end());
    y.assign(ys.begin() + burnIn, ys.end());
}

// The fits in Residuals have no intercept column, so the mean has to be removed first. It is
// summed in double to keep the reference more precise than the float code under test.
std::vector<double> Centred(const Series& s)
{
    double mean = 0;
    for (float v : s)
        mean += v;
    mean /= s.size();
    std::vector<double> c;
    for (float v : s)
        c.push_back(v - mean);
    return c;
}

// Residuals of the least-squares fit of target[t + p] on the lags 1..p of
// each regressor, by the normal equations and a Cholesky factorisation.
std::vector<double> Residuals(const std::vector<double>& target, const std::vector<std::vector<double>>& regressors,
                              int p)
{
    // The first p values have no full set of lags, so they serve as regressors only. With 300
    // values, p = 2 and two regressors this gives 298 rows and 4 columns.
    const std::size_t rows = target.size() - p, columns = regressors.size() * p;
    std::vector<std::vector<double>> design(rows, std::vector<double>(columns));
    // Column r * p + j holds lag j + 1 of regressor r. For p = 2, row 0 predicts target[2] from
    // regressors[r][1] (lag 1) and regressors[r][0] (lag 2).
    for (std::size_t t = 0; t < rows; ++t)
        for (std::size_t r = 0; r < regressors.size(); ++r)
            for (int j = 0; j < p; ++j)
                design[t][r * p + j] = regressors[r][t + p - 1 - j];
    // The matrix and the right-hand side are accumulated with +=, so they must start at zero; beta
    // is written by the solver and needs no initial value.
    gsl_matrix* normal = gsl_matrix_calloc(columns, columns);
    gsl_vector* rhs = gsl_vector_calloc(columns);
    gsl_vector* beta = gsl_vector_alloc(columns);
    for (std::size_t t = 0; t < rows; ++t)
        for (std::size_t i = 0; i < columns; ++i)
        {
            *gsl_vector_ptr(rhs, i) += design[t][i] * target[t + p];
            for (std::size_t j = 0; j < columns; ++j)
                *gsl_matrix_ptr(normal, i, j) += design[t][i] * design[t][j];
        }
    // The factorisation needs a positive definite matrix, hence linearly independent lag columns.
    // That is why the collinear and constant series below are checked against bounds and not
    // against Reference. It overwrites normal with the factor that the solve then reads.
    EXPECT_EQ(gsl_linalg_cholesky_decomp1(normal), GSL_SUCCESS);
    gsl_linalg_cholesky_solve(normal, rhs, beta);
    std::vector<double> e(rows);
    for (std::size_t t = 0; t < rows; ++t)
    {
        double fit = 0;
        for (std::size_t i = 0; i < columns; ++i)
            fit += design[t][i] * gsl_vector_get(beta, i);
        e[t] = target[t + p] - fit;
    }
    gsl_matrix_free(normal);
    gsl_vector_free(rhs);
    gsl_vector_free(beta);
    return e;
}

double SumOfSquares(const std::vector<double>& e)
{
    double s = 0;
    for (double v : e)
        s += v * v;
    return s;
}

// Population covariance, the mean of the products less the product of the means. Passing the same
// vector twice gives the variance. Both vectors must have the same length, since a's size bounds
// the loop.
double Covariance(const std::vector<double>& a, const std::vector<double>& b)
{
    double sa = 0, sb = 0, sab = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        sa += a[i];
        sb += b[i];
        sab += a[i] * b[i];
    }
    const double n = static_cast<double>(a.size());
    return sab / n - (sa / n) * (sb / n);
}

// The 8 values of GCM_Regress, in double precision.
std::vector<double> Reference(const Series& xs, const Series& ys, int p)
{
    // Each equation is fitted twice: unrestricted on the past of both series (ux, uy) and
    // restricted to its own past (rx, ry). The drop in the residual sum of squares measures what
    // the other series adds.
    const std::vector<double> x = Centred(xs), y = Centred(ys);
    const std::vector<double> ux = Residuals(x, {x, y}, p), uy = Residuals(y, {x, y}, p);
    const std::vector<double> rx = Residuals(x, {x}, p), ry = Residuals(y, {y}, p);
    // N - p rows less 2p unrestricted coefficients. For N = 300 and p = 2 that is 298 - 4 = 294.
    // The numerator has p degrees of freedom, one for each lag the restricted fit leaves out.
    const double df = static_cast<double>(xs.size()) - 3.0 * p;
    const double Fx = ((SumOfSquares(rx) - SumOfSquares(ux)) / p) / (SumOfSquares(ux) / df);
    const double Fy = ((SumOfSquares(ry) - SumOfSquares(uy)) / p) / (SumOfSquares(uy) / df);
    const double Gx = std::log(Covariance(rx, rx) / Covariance(ux, ux));
    const double Gy = std::log(Covariance(ry, ry) / Covariance(uy, uy));
    return {gsl_cdf_fdist_Q(Fx, p, df), gsl_cdf_fdist_Q(Fy, p, df), Gx, Gy, Fx, Fy, Gx - Gy, Gy - Gx};
}

// Determinant of the 2 x 2 covariance matrix of the two unrestricted residual series. Its
// logarithm is the goodness-of-fit term in the order criterion of the model order test.
double ResidualDeterminant(const Series& xs, const Series& ys, int p)
{
    const std::vector<double> x = Centred(xs), y = Centred(ys);
    const std::vector<double> ex = Residuals(x, {x, y}, p), ey = Residuals(y, {x, y}, p);
    return Covariance(ex, ex) * Covariance(ey, ey) - Covariance(ex, ey) * Covariance(ey, ex);
}

} // namespace

TEST(GrangerStatistics, MomentsOfAShortSeries)
{
    Series v{1, 2, 3, 4};
    EXPECT_FLOAT_EQ(Stat_Mean(v), 2.5f);
    // The squared deviations sum to 5. The variance divides by n - 1 = 3, while the covariance
    // below divides by n = 4 and gives 1.25, so Stat_Covariance(v, v) is not Stat_Variance(v).
    EXPECT_FLOAT_EQ(Stat_Variance(v), 5.0f / 3.0f);
    EXPECT_FLOAT_EQ(Stat_Stdev(v), std::sqrt(5.0f / 3.0f));
    EXPECT_FLOAT_EQ(Stat_Covariance(v, v), 1.25f);
    Series w{2, 0, 1, 5, 100};
    // Population covariance over the count of v; w's mean over all of w.
    EXPECT_FLOAT_EQ(Stat_Covariance(v, w), (2 + 0 + 3 + 20) / 4.0f - 2.5f * (108.0f / 5.0f));
}

TEST(GrangerStatistics, NormalizeUsesTheSampleDeviationAndOnlyCentresASeriesWithoutSpread)
{
    Series v{1, 2, 3, 4};
    Stat_Normalize(v);
    const float sd = std::sqrt(5.0f / 3.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(v[i], (i + 1 - 2.5f) / sd);

    // A constant series has deviation 0 and a single value has n - 1 = 0, so dividing would give
    // NaN; zeros are required instead. The loop variable is a copy because normalising works in
    // place.
    for (Series constant : {Series{5, 5, 5}, Series{7}})
    {
        Stat_Normalize(constant);
        for (float value : constant)
            EXPECT_EQ(value, 0.0f);
    }
}

TEST(GrangerDiff, FlagsGiveDifferencesOrCopies)
{
    struct Case
    {
        Series input;
        int flag;
        Series expected;
        std::string printed;
    };
    // The output keeps the input's length: flag 1 leaves the first value as it is, flag 2 the
    // first two. For 1, 4, 9, 16 with flag 2, the third entry is 9 - 2 * 4 + 1 = 2. Other flags
    // copy the input, and those besides 0 also print a notice. Series too short to difference come
    // back unchanged.
    const std::vector<Case> cases = {
        {{1, 4, 9}, 1, {1, 3, 5}, ""},
        {{1, 4, 9, 16}, 2, {1, 4, 2, 2}, ""},
        {{1, 4, 9, 16}, 0, {1, 4, 9, 16}, ""},
        {{1, 4, 9, 16}, 3, {1, 4, 9, 16}, "using 0 diffflag! \n"},
        {{1, 4, 9, 16}, -1, {1, 4, 9, 16}, "using 0 diffflag! \n"},
        {{7}, 2, {7}, ""},
        {{}, 1, {}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("flag " + std::to_string(c.flag));
        Series input = c.input;
        Series out;
        EXPECT_EQ(CapturedStdoutOf([&] { out = GCM_Diff(input, c.flag); }), c.printed);
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(input, c.input);
    }
}

TEST(GrangerSignificance, AppendsDecisionsWithANonStrictHalfAlpha)
{
    Series pvalues{0.02f, 0.03f};
    // The 9 already present must survive, which shows that decisions are appended; callers wanting
    // a fresh result clear the vector first.
    Series decisions{9};
    float halfAlpha = 0;
    GCM_FindSignificance(pvalues, 0.05f, halfAlpha, decisions);
    EXPECT_FLOAT_EQ(halfAlpha, 0.025f);
    EXPECT_EQ(decisions, (Series{9, 1, 0}));

    // 0.25 and half of 0.5 are exact in binary, so the first value equals the threshold and must
    // count as significant. The second is just above it in float and must not.
    Series atTheEdge{0.25f, 0.2500001f};
    decisions.clear();
    GCM_FindSignificance(atTheEdge, 0.5f, halfAlpha, decisions);
    EXPECT_EQ(decisions, (Series{1, 0}));
}

TEST(GrangerRegress, MatchesDoublePrecisionFitsAndGslFDistribution)
{
    Process process;
    process.bx = 0.3;
    for (int p : {1, 2, 4})
    {
        SCOPED_TRACE("order " + std::to_string(p));
        Series x, y;
        Simulate(process, 11, 300, x, y);
        const std::vector<double> expected = Reference(x, y, p);
        // Starts with 20 wrong values so that the size check proves the output is replaced, not
        // appended to or partly overwritten.
        Series out(20, 42.0f);
        GCM_Regress(x, y, p, out);
        ASSERT_EQ(out.size(), 8u);
        // The p-values get a looser relative tolerance, 1e-2 against 1e-3 for the log ratios and F
        // values, because a small error in F is magnified in the tail of the distribution.
        for (int k = 0; k < 2; ++k)
            EXPECT_NEAR(out[k], expected[k], 1e-4 + 1e-2 * expected[k]) << "p-value " << k;
        for (int k = 2; k < 8; ++k)
            EXPECT_NEAR(out[k], expected[k], 1e-3 * std::fabs(expected[k]) + 1e-4) << "value " << k;
        // The caller's series are left centred.
        EXPECT_NEAR(Stat_Mean(x), 0.0f, 1e-5f);
        EXPECT_NEAR(Stat_Mean(y), 0.0f, 1e-5f);
    }
}

TEST(GrangerRegress, CollinearLagsGiveSoundTests)
{
    // A series against its own copy: the other past adds nothing (F about 0,
    // p-value 1, log ratio 0), in both equations. Seeds 25, 26 and 37 give an
    // F a rounding below 0.
    for (unsigned long seed : {1, 2, 3, 25, 26, 37})
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Process process;
        Series x, unused;
        Simulate(process, seed, 200, x, unused);
        Series y = x, out;
        GCM_Regress(x, y, 2, out);
        for (int k : {0, 1})
        {
            // The upper bound matters for the seeds where rounding pushes F below 0: the p-value
            // must still be a probability and not exceed 1.
            EXPECT_GE(out[k], 0.999f);
            EXPECT_LE(out[k], 1.0f);
            EXPECT_NEAR(out[k + 2], 0.0f, 1e-5f);
            EXPECT_NEAR(out[k + 4], 0.0f, 1e-4f);
        }
    }

    // y_t = x_{t-1}, with lags 2 and 3 of x repeating lags 1 and 2 of y: the
    // past of x predicts y without error, that of y says nothing about
    // white-noise x.
    Process process;
    // Without its own lag x is pure noise, so neither its own past nor y's can predict it.
    process.ax = 0;
    Series x, y;
    Simulate(process, 5, 200, x, y);
    for (std::size_t t = 1; t < x.size(); ++t)
        y[t] = x[t - 1];
    y[0] = 0;
    Series out;
    GCM_Regress(x, y, 3, out);
    // Odd positions are the y equation. Its unrestricted residuals are almost zero while the
    // restricted ones keep the variance of x, so F is huge, and a log ratio above 20 means a
    // variance ratio above e^20, about 5e8.
    EXPECT_LT(out[1], 1e-12f);
    EXPECT_GT(out[5], 1e6f);
    EXPECT_GT(out[3], 20.0f);
    EXPECT_GT(out[0], 0.01f);
    EXPECT_LT(std::fabs(out[2]), 0.05f);
}

TEST(GrangerRegress, AConstantSeriesGivesUndefinedValuesNotAnAbort)
{
    Process process;
    Series x, y;
    Simulate(process, 8, 120, x, y);
    Series constant(x.size(), 3.0f);
    Series out;
    GCM_Regress(constant, y, 2, out);
    ASSERT_EQ(out.size(), 8u);
    // The equation of the constant series is undefined.
    EXPECT_TRUE(std::isnan(out[0]));
    // Once centred, the constant series is all zeros and so are its residuals in both fits, which
    // makes the F value and the log ratio 0/0.
    EXPECT_TRUE(std::isnan(out[2]));
    EXPECT_TRUE(std::isnan(out[4]));
    // Its (zero) past adds nothing to the other equation: F about 0, p about 1.
    EXPECT_GE(out[1], 0.99f);
    EXPECT_LE(out[1], 1.0f);
    EXPECT_NEAR(out[5], 0.0f, 1e-3f);

    // The folded test of GCA reads p about 1 as significant, a NaN never.
    Series c = constant;
    // Here y comes first, so position 0 is y's equation with p near 1 and position 1 the undefined
    // one. GCM_FindSignificance below tests the lower tail alone and gives 0 for the same p-value.
    EXPECT_EQ(GCA(y, c, 0, 0.05f), (Series{1, 0}));
    Series pvalues{out[1], out[0]}, decisions;
    float halfAlpha;
    GCM_FindSignificance(pvalues, 0.05f, halfAlpha, decisions);
    EXPECT_EQ(decisions, (Series{0, 0}));
}

TEST(GrangerModelOrder, DeterminantAndChosenOrderMatchAnIndependentCriterion)
{
    Process process;
    process.ax = 0.3;
    process.ax2 = -0.6;
    process.ay = 0.5;
    process.ay2 = -0.4;
    process.bx = 0.5;
    process.lag = 2;
    Series x, y;
    Simulate(process, 21, 400, x, y);

    const double N = static_cast<double>(x.size());
    int best = 0;
    double bestCriterion = std::numeric_limits<double>::infinity();
    for (int p = 1; p <= 6; ++p)
    {
        const double expected = ResidualDeterminant(x, y, p);
        // The call centres its arguments, so it gets copies and the raw series stay available for
        // the next order.
        Series xc = x, yc = y;
        EXPECT_NEAR(GCM_FindModelOrder_Regress(xc, yc, p), expected, 1e-4 * expected) << "order " << p;
        // Two equations with 2p coefficients each give the factor 4p. At N = 400 one more order
        // costs 4 * ln(400) / 400, about 0.06, so it must lower the log determinant by more than
        // that to be chosen.
        const double criterion = std::log(N) * 4.0 * p / N + std::log(expected);
        if (criterion < bestCriterion)
        {
            bestCriterion = criterion;
            best = p;
        }
    }
    EXPECT_EQ(best, 2);
    EXPECT_EQ(GCM_FindModelOrder(x, y, 1, 6), best);
    // The search starts at the given lower bound: with the true order 2 excluded, the smallest
    // order allowed wins.
    EXPECT_EQ(GCM_FindModelOrder(x, y, 3, 6), 3);
    EXPECT_NEAR(Stat_Mean(x), 0.0f, 1e-5f);
}

TEST(GrangerModelOrder, AnExactlyDeterminedFitIsAccepted)
{
    // N = 3p: as many rows as unrestricted columns, residuals vanish.
    Series x{1, -2, 3, 0, 5, -1}, y{0, 1, 0, 2, -3, 4};
    // With 6 values and p = 2 there are 4 rows and 4 columns. The determinant can still be
    // computed, whereas the F test of GCM_Regress needs at least 3p + 1 values because its degrees
    // of freedom would be 0.
    EXPECT_NEAR(GCM_FindModelOrder_Regress(x, y, 2), 0.0f, 1e-6f);
}

TEST(GrangerAnalysis, FindsTheDirectionOfASimulatedCause)
{
    Process process;
    process.bx = 0.4;
    Series x, y;
    Simulate(process, 3, 400, x, y);
    const Series xs = x, ys = y;

    const Series r = GCA(x, y, 0);
    ASSERT_EQ(r.size(), 8u);
    EXPECT_LT(r[1], 1e-6f);         // x's past predicts y
    EXPECT_GT(r[0], 0.025f);        // y's past does not predict x
    // The upper bound belongs to the folded test: a p-value above 1 - 0.05 / 2 = 0.975 would also
    // be flagged, and the decision checked below would not be 0.
    EXPECT_LT(r[0], 0.975f);
    EXPECT_GT(r[3], r[2]);
    EXPECT_EQ(GCA(x, y, 0, 0.05f), (Series{0, 1}));
    EXPECT_EQ(GCA(y, x, 0, 0.05f), (Series{1, 0}));
    EXPECT_EQ(x, xs);
    EXPECT_EQ(y, ys);
}

TEST(GrangerAnalysis, DifferencesBeforeChoosingTheOrder)
{
    Process process;
    process.bx = 0.4;
    Series x, y;
    Simulate(process, 17, 200, x, y);
    const Series xs = x, ys = y;
    for (int flag : {1, 2})
    {
        SCOPED_TRACE("flag " + std::to_string(flag));
        Series xd = GCM_Diff(x, flag), yd = GCM_Diff(y, flag);
        // Repeats the steps of GCA in their order: difference, choose the order, then regress on
        // the series the search has already centred. The same float operations in the same order
        // are what allow the exact comparison below.
        const int p = GCM_FindModelOrder(xd, yd, const_int_LAGMIN, const_int_LAGMAX);
        Series expected;
        GCM_Regress(xd, yd, p, expected);
        EXPECT_EQ(GCA(x, y, flag), expected);
        EXPECT_EQ(x, xs);
        EXPECT_EQ(y, ys);
    }
}

TEST(GrangerRefusals, ArgumentsTheFitsCannotUseEndWithOneLine)
{
    Series x30(30), x31(31), y29(29), x6(6), x9(9);
    for (std::size_t i = 0; i < x31.size(); ++i)
    {
        x31[i] = std::sin(0.7f * i) + 0.1f * i;
        if (i < 30)
            x30[i] = x31[i];
        if (i < 29)
            y29[i] = x31[i];
        if (i < 9)
            x9[i] = x31[i];
        if (i < 6)
            x6[i] = x31[i];
    }
    Series withNaN = x31;
    withNaN[4] = std::numeric_limits<float>::quiet_NaN();
    // Each value is finite in float, but the sum of 31 of them overflows, so the refusal has to
    // come from the mean and not from a check of the inputs alone.
    Series huge(31, 3e38f);
    Series one{0.5f};
    struct Case
    {
        std::string name;
        std::function<void()> call;
        std::string message;
    };
    // The two length limits differ: a determinant needs 3p values, a regression 3p + 1. Thirty
    // values therefore pass the search up to order 10 but are refused by GCM_Regress at order 10.
    const std::vector<Case> cases = {
        {"y shorter", [&] { GCM_Regress(x30, y29, 1, one); },
         "^GCM_Regress: the second series has 29 values, fewer than the first \\(30\\)\n$"},
        {"order 0", [&] { GCM_FindModelOrder_Regress(x30, x30, 0); },
         "^GCM_FindModelOrder_Regress: model order 0 is below 1\n$"},
        {"fewer rows than columns", [&] { GCM_FindModelOrder_Regress(x6, x6, 3); },
         "^GCM_FindModelOrder_Regress: a series of 6 values is too short for model order 3 \\(needs at least 9\\)\n$"},
        {"no degrees of freedom", [&] { GCM_Regress(x9, x9, 3, one); },
         "^GCM_Regress: a series of 9 values is too short for model order 3 \\(needs at least 10\\)\n$"},
        {"search too long", [&] { GCA(y29, y29, 0); },
         "^GCM_FindModelOrder: a series of 29 values is too short for model order 10 \\(needs at least 30\\)\n$"},
        {"chosen order without freedom", [&] { GCM_Regress(x30, x31, 10, one); },
         "^GCM_Regress: a series of 30 values is too short for model order 10 \\(needs at least 31\\)\n$"},
        {"empty range", [&] { GCM_FindModelOrder(x30, x30, 4, 3); }, "^GCM_FindModelOrder: empty order range 4 to 3\n$"},
        {"start 0", [&] { GCM_FindModelOrder(x30, x30, 0, 3); }, "^GCM_FindModelOrder: model order 0 is below 1\n$"},
        {"NaN", [&] { GCM_Regress(withNaN, x31, 2, one); },
         "^GCM_Regress: the series hold a value that is not finite\n$"},
        {"overflowing mean", [&] { GCM_FindModelOrder_Regress(huge, x31, 2); },
         "^GCM_FindModelOrder_Regress: the series hold a value that is not finite\n$"},
        {"one p-value", [&] {
             float half;
             Series d;
             GCM_FindSignificance(one, 0.05f, half, d);
         },
         "^GCM_FindSignificance: needs two p-values, got 1\n$"},
        {"covariance of a shorter w", [&] { Stat_Covariance(x30, y29); },
         "^Stat_Covariance: the second series has 29 values, fewer than the first \\(30\\)\n$"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The call runs in a child process, so nothing it does to the shared series reaches later
        // cases. The pattern is anchored at both ends, so any further output on stderr fails the
        // test.
        EXPECT_EXIT(c.call(), ::testing::ExitedWithCode(1), c.message);
    }
}
