// Correlation, z-scores and PCA, checked against direct double-precision
// formulas and GSL's symmetric eigen-solver; region PCA over small images.

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <gsl/gsl_eigen.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>
#include <gsl/gsl_vector.h>

#include "pcacca.h"

using namespace ZRN;

namespace
{

// The tests give hand-made or seeded random data to the correlation, normalising and PCA routines
// and compare the results with expected values written out by hand or computed independently in
// double precision. RandomSeries supplies the data, while ReferencePca and DirectCorrelation
// supply the expected numbers. Record holds the matrices for the matrix form of the PCA. The
// region PCA is checked in two steps: the list form against GSL, then the image form against the
// list form with exact equality, so the second step leans on the first. Inputs that must be
// refused run in child processes, because a refusal ends the process.
typedef std::vector<float> Series;
typedef std::vector<std::vector<float>> SeriesList;

// V series of T values: a few shared latent courses mixed with noise.
SeriesList RandomSeries(unsigned long seed, int V, int T)
{
    // The draws come in a fixed order: latent courses first, then the weights and noise of each
    // series. The same seed, V and T therefore repeat the same data, and an added or moved draw
    // changes the values after it.
    gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
    gsl_rng_set(rng, seed);
    // Three shared courses mean that at most three eigenvalues stand clear of the noise. The
    // region PCA test relies on this when it compares only the first three components.
    SeriesList latent(3, Series(T));
    for (Series& l : latent)
        for (float& v : l)
            v = static_cast<float>(gsl_ran_gaussian(rng, 1.0));
    SeriesList series(V, Series(T));
    for (int i = 0; i < V; ++i)
    {
        // The weights have variances of about 9, 2.25 and 0.49 against a noise variance of 0.04,
        // which keeps the leading eigenvalues apart. Separate declarators are evaluated left to
        // right, so the order of the three draws is fixed.
        const double w0 = gsl_ran_gaussian(rng, 3.0), w1 = gsl_ran_gaussian(rng, 1.5), w2 = gsl_ran_gaussian(rng, 0.7);
        // The offset of 10 gives the series a mean far from zero, so a PCA that skipped centring
        // would not match the reference.
        for (int t = 0; t < T; ++t)
            series[i][t] = static_cast<float>(10.0 + w0 * latent[0][t] + w1 * latent[1][t] + w2 * latent[2][t] +
                                              gsl_ran_gaussian(rng, 0.2));
    }
    gsl_rng_free(rng);
    return series;
}

// Eigenvalues (decreasing) and score columns (unit length, T values each) of
// the sample covariance of the series, in double precision with GSL.
void ReferencePca(const SeriesList& series, std::vector<double>& values, std::vector<std::vector<double>>& scores)
{
    // Needs at least one series and two time points: T is read from series 0, and the covariance
    // divides by T - 1. The other series must be as long as the first.
    const std::size_t V = series.size(), T = series[0].size();
    std::vector<std::vector<double>> centred(V, std::vector<double>(T));
    for (std::size_t i = 0; i < V; ++i)
    {
        double mean = 0;
        for (float v : series[i])
            mean += v;
        mean /= T;
        for (std::size_t t = 0; t < T; ++t)
            centred[i][t] = series[i][t] - mean;
    }
    gsl_matrix* C = gsl_matrix_alloc(V, V);
    for (std::size_t k = 0; k < V; ++k)
        for (std::size_t l = 0; l < V; ++l)
        {
            double s = 0;
            for (std::size_t t = 0; t < T; ++t)
                s += centred[k][t] * centred[l][t];
            gsl_matrix_set(C, k, l, s / (T - 1));
        }
    gsl_vector* eval = gsl_vector_alloc(V);
    gsl_matrix* evec = gsl_matrix_alloc(V, V);
    gsl_eigen_symmv_workspace* w = gsl_eigen_symmv_alloc(V);
    // The solver overwrites C while working, so the matrix is of no use afterwards. It returns the
    // eigenvalues in no particular order.
    gsl_eigen_symmv(C, eval, evec, w);
    // Sorts values and vectors together, so column l of evec still belongs to entry l of eval.
    gsl_eigen_symmv_sort(eval, evec, GSL_EIGEN_SORT_VAL_DESC);
    values.assign(V, 0);
    scores.assign(V, std::vector<double>(T, 0));
    // Eigenvectors are the columns of evec: element (i, l) is the weight of series i in component
    // l, and the score at time t is the weighted sum of the centred series.
    for (std::size_t l = 0; l < V; ++l)
    {
        values[l] = gsl_vector_get(eval, l);
        double length = 0;
        for (std::size_t t = 0; t < T; ++t)
        {
            for (std::size_t i = 0; i < V; ++i)
                scores[l][t] += gsl_matrix_get(evec, i, l) * centred[i][t];
            length += scores[l][t] * scores[l][t];
        }
        // Scores are scaled to unit length. With 12 series of 8 points the centred data has rank
        // at most 7, so the later rows here are little more than rounding noise scaled up and
        // should not be compared.
        for (double& s : scores[l])
            s /= std::sqrt(length);
    }
    gsl_eigen_symmv_free(w);
    gsl_matrix_free(evec);
    gsl_vector_free(eval);
    gsl_matrix_free(C);
}

// |<a, b>| for unit vectors: 1 when they agree up to sign.
double AbsoluteCosine(const Series& a, const std::vector<double>& b)
{
    // The sign of an eigenvector is arbitrary, hence the absolute value at the end. b must have at
    // least as many values as a, and neither length is checked or divided out here.
    double s = 0;
    for (std::size_t t = 0; t < a.size(); ++t)
        s += a[t] * b[t];
    return std::fabs(s);
}

double Length(const Series& a)
{
    // The cast makes each product a double; float times float would round every square before it
    // is added.
    double s = 0;
    for (float v : a)
        s += static_cast<double>(v) * v;
    return std::sqrt(s);
}

// A record filled from rows, freed at the end of the scope.
class Record
{
public:
    // The width comes from the first row, so every other row needs at least that many values. An
    // empty list gives width 0 without touching rows[0].
    explicit Record(const std::vector<std::vector<double>>& rows)
    {
        CreateMatrix(&m, static_cast<int>(rows.size()), rows.empty() ? 0 : static_cast<int>(rows[0].size()));
        for (int r = 0; r < m->height; ++r)
            for (int c = 0; c < m->width; ++c)
                m->data[r][c] = rows[r][c];
    }
    // Writes no elements itself. It serves for score outputs and for the oversized input that is
    // to be refused for its shape alone.
    Record(int height, int width) { CreateMatrix(&m, height, width); }
    ~Record() { FreeMatrix(m); }
    // A copy would share the pointer, and both destructors would then free the same matrix.
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    MatrixPrax* get() { return m; }
    double at(int r, int c) const { return m->data[r][c]; }

private:
    MatrixPrax* m = nullptr;
};

// A constant or empty series makes this 0/0, so the table below writes those expected values by
// hand. b may be longer than a but not shorter.
double DirectCorrelation(const Series& a, const Series& b)
{
    double ma = 0, mb = 0;
    for (float v : a)
        ma += v;
    for (float v : b)
        mb += v;
    ma /= a.size();
    mb /= b.size();
    double sa = 0, sb = 0, sab = 0;
    for (float v : a)
        sa += (v - ma) * (v - ma);
    for (float v : b)
        sb += (v - mb) * (v - mb);
    for (std::size_t i = 0; i < a.size(); ++i)
        sab += (a[i] - ma) * (b[i] - mb);
    // Each sum is divided by its own count. For {1, 2, 3} and {1, 2, 3, 10} the means are 2 and 4,
    // the products sum to 2, and the result is (2/3) / (sqrt(2/3) * sqrt(50/4)), about 0.231.
    return (sab / a.size()) / (std::sqrt(sa / a.size()) * std::sqrt(sb / b.size()));
}

} // namespace

TEST(PcaccaCorrelation, MatchesTheDirectFormula)
{
    const SeriesList random = RandomSeries(4, 2, 500);
    struct Case
    {
        std::string name;
        Series a, b;
        double expected;
    };
    // The last three cases have a zero deviation or no values, where the plain formula would
    // divide by zero; a correlation of 0 is expected instead.
    const std::vector<Case> cases = {
        {"proportional", {1, 2, 3}, {2, 4, 6}, 1.0},
        {"reversed", {1, 2, 3}, {3, 2, 1}, -1.0},
        // b's moments over all of b, the products over the length of a.
        {"longer b", {1, 2, 3}, {1, 2, 3, 10}, DirectCorrelation({1, 2, 3}, {1, 2, 3, 10})},
        {"random", random[0], random[1], DirectCorrelation(random[0], random[1])},
        {"constant a", {4, 4, 4}, {1, 2, 3}, 0.0},
        {"constant b", {1, 2, 3}, {0, 0, 0}, 0.0},
        {"empty a", {}, {1, 2}, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(pearsonCorrelation(c.a, c.b), c.expected, 1e-5);
    }
}

TEST(PcaccaCorrelation, NormalizeUsesThePopulationDeviation)
{
    // The mean is 2 and the population deviation 1, giving exactly -1 and 1. Dividing by n - 1
    // would give about -0.707 and 0.707.
    Series v{1, 3};
    normalizeVector(v);
    EXPECT_EQ(v, (Series{-1, 1}));

    Series random = RandomSeries(9, 1, 300)[0];
    normalizeVector(random);
    double mean = 0, squares = 0;
    for (float value : random)
    {
        mean += value;
        squares += value * value;
    }
    EXPECT_NEAR(mean / random.size(), 0.0, 1e-5);
    // With a mean near zero this is the variance. A sample deviation would leave 299/300, about
    // 0.9967, which is well outside the tolerance.
    EXPECT_NEAR(squares / random.size(), 1.0, 1e-4);

    Series constant{2, 2, 2}, empty;
    normalizeVector(constant);
    normalizeVector(empty);
    // Zero deviation must give zeros. NaN would fail here too, since it never compares equal.
    EXPECT_EQ(constant, (Series{0, 0, 0}));
    EXPECT_TRUE(empty.empty());
}

TEST(PcaccaPca, TheThreeByTwoCase)
{
    // Rows are observations and columns are variables. Both column means are zero, the variances
    // are 2/2 = 1 and the covariance is 1/2, so the eigenvalues are 1 + 0.5 and 1 - 0.5.
    Record data({{1, 0}, {0, 1}, {-1, -1}});
    Record scores(3, 2);
    float eig[2] = {0, 0};
    principleComponentAnalysis(data.get(), eig, scores.get());
    EXPECT_NEAR(eig[0], 1.5f, 1e-5f);
    EXPECT_NEAR(eig[1], 0.5f, 1e-5f);
    for (int c = 0; c < 2; ++c)
    {
        // The data is read after the call, which centres it in place. The variable mean holds a
        // plain sum, which is zero whenever the mean is.
        double mean = 0, length = 0;
        for (int r = 0; r < 3; ++r)
        {
            mean += data.at(r, c);
            length += scores.at(r, c) * scores.at(r, c);
        }
        EXPECT_NEAR(mean, 0.0, 1e-6);
        EXPECT_NEAR(length, 1.0, 1e-5);
    }
    // Component 0 lies along (1, 1)/sqrt(2): scores proportional to (1, 1, -2).
    const double s = scores.at(0, 0) > 0 ? 1 : -1;
    // The squares 1 + 1 + 4 add up to 6, so unit length divides by sqrt(6). The factor s turns the
    // whole column round if the solver chose the opposite direction.
    EXPECT_NEAR(s * scores.at(0, 0), 1 / std::sqrt(6.0), 1e-5);
    EXPECT_NEAR(s * scores.at(1, 0), 1 / std::sqrt(6.0), 1e-5);
    EXPECT_NEAR(s * scores.at(2, 0), -2 / std::sqrt(6.0), 1e-5);
}

TEST(PcaccaPca, DataWithoutSpreadGivesZeroScoresNotNaN)
{
    // Four identical observations become all zeros once centred, so scaling the scores to unit
    // length would be 0/0.
    Record data({{2, -1}, {2, -1}, {2, -1}, {2, -1}});
    Record scores(4, 2);
    // Starts from 7 so that the zeros checked below must have been written by the call.
    float eig[2] = {7, 7};
    principleComponentAnalysis(data.get(), eig, scores.get());
    EXPECT_EQ(eig[0], 0.0f);
    EXPECT_EQ(eig[1], 0.0f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c)
        {
            // The 2s and -1s have become 0 because the input matrix itself is centred.
            EXPECT_EQ(data.at(r, c), 0.0);
            EXPECT_EQ(scores.at(r, c), 0.0);
        }
}

TEST(PcaccaRegionPca, ListFormMatchesGslEigenSolver)
{
    // More time points than series, and more series than time points.
    for (auto [V, T] : {std::pair<int, int>{6, 80}, std::pair<int, int>{12, 8}})
    {
        SCOPED_TRACE(std::to_string(V) + " series of " + std::to_string(T));
        SeriesList series = RandomSeries(31 + V, V, T);
        // Kept to show that the list form, unlike the matrix form, leaves its input unchanged.
        const SeriesList original = series;
        std::vector<double> values;
        std::vector<std::vector<double>> scores;
        ReferencePca(series, values, scores);

        // The outputs start with stale values and wrong sizes, so the call has to both shrink and
        // grow them.
        Series eig{1, 2, 3};
        SeriesList comps(40, Series(3, 1.0f));
        zrPCA(series, eig, comps);
        EXPECT_EQ(series, original);
        // These must be ASSERTs, since the loop below indexes both outputs up to V.
        ASSERT_EQ(eig.size(), static_cast<std::size_t>(V));
        ASSERT_EQ(comps.size(), static_cast<std::size_t>(V));
        const double scale = values[0];
        for (int k = 0; k < V; ++k)
        {
            SCOPED_TRACE("component " + std::to_string(k));
            ASSERT_EQ(comps[k].size(), static_cast<std::size_t>(T));
            // The tolerance is relative to the largest eigenvalue, because the smallest ones may
            // be practically zero and give no usable scale of their own.
            EXPECT_NEAR(eig[k], values[k], 1e-5 * scale);
            if (k > 0)
            {
                EXPECT_GE(eig[k - 1], eig[k]);
            }
            // Unit length is expected even for components without variance, of which the 12 by 8
            // shape has at least five.
            EXPECT_NEAR(Length(comps[k]), 1.0, 1e-4);
            // The leading components are well separated: same time courses up to sign.
            if (k < 3)
            {
                EXPECT_NEAR(AbsoluteCosine(comps[k], scores[k]), 1.0, 1e-3);
            }
        }
    }
}

TEST(PcaccaRegionPca, GathersTheLabelledVoxelsXFastest)
{
    // Every dimension differs, so a mixed-up axis cannot go unnoticed through equal sizes.
    const int X = 4, Y = 3, Z = 2, T = 6;
    NEWIMAGE::volume4D<float> bold(X, Y, Z, T);
    NEWIMAGE::volume<float> mask(X, Y, Z);
    gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
    gsl_rng_set(rng, 77);
    for (int z = 0; z < Z; ++z)
        for (int y = 0; y < Y; ++y)
            for (int x = 0; x < X; ++x)
                for (int t = 0; t < T; ++t)
                    bold(x, y, z, t) = static_cast<float>(x + 10 * y + 100 * z + gsl_ran_gaussian(rng, 1.0));
    gsl_rng_free(rng);
    // Fills the mask with a label that no case asks for, then the lines below place single voxels.
    mask = 5.0f;
    // Labels are matched after truncation towards zero: 2.9, 2.5 and 2.0 all count as 2, where
    // rounding to nearest would move 2.9 to 3.
    mask(1, 0, 0) = 2.9f;
    mask(3, 0, 0) = 2.0f;
    mask(0, 2, 0) = 2.5f;
    mask(2, 1, 1) = 2.0f;
    // Truncates to 0, while rounding down would give -1. In the same way -2.5 below belongs to
    // label -2.
    mask(0, 0, 0) = -0.5f;
    mask(1, 1, 1) = 3.0f;
    mask(2, 2, 1) = -2.5f;
    // NaN has no integer value, and no case lists this voxel, so it must not turn up under any
    // tested label.
    mask(3, 2, 1) = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        int label;
        // Listed in the expected gathering order, x fastest and z slowest. For label 2 the
        // positions x + 4y + 12z are 1, 3, 8 and 18.
        std::vector<std::array<int, 3>> voxels;
    };
    const std::vector<Case> cases = {
        {2, {{1, 0, 0}, {3, 0, 0}, {0, 2, 0}, {2, 1, 1}}},
        {0, {{0, 0, 0}}},
        {-2, {{2, 2, 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("label " + std::to_string(c.label));
        SeriesList expectedSeries;
        for (const auto& v : c.voxels)
        {
            Series s(T);
            for (int t = 0; t < T; ++t)
                s[t] = bold(v[0], v[1], v[2], t);
            expectedSeries.push_back(s);
        }
        Series expectedEig, eig(9, 9.0f);
        SeriesList expectedComps, comps(2);
        if (expectedSeries.size() > 0)
            zrPCA(expectedSeries, expectedEig, expectedComps);
        zrPCA(bold, mask, c.label, eig, comps);
        // Exact equality is fair because both calls should run the same arithmetic on the same
        // series in the same order; another order could change the rounding.
        EXPECT_EQ(eig, expectedEig);
        EXPECT_EQ(comps, expectedComps);
    }

    // A label no voxel carries gives empty outputs.
    Series eig{1};
    SeriesList comps(3);
    // No mask value truncates to 4. The outputs hold old contents, so they must be cleared and not
    // merely left alone.
    zrPCA(bold, mask, 4, eig, comps);
    EXPECT_TRUE(eig.empty());
    EXPECT_TRUE(comps.empty());
    // The list form must accept an empty list too, although there is no series 0 to take a length
    // from.
    SeriesList none;
    eig = {1};
    comps.resize(2);
    zrPCA(none, eig, comps);
    EXPECT_TRUE(eig.empty());
    EXPECT_TRUE(comps.empty());
}

TEST(PcaccaRefusals, UnusableShapesEndWithOneLine)
{
    // Only the y size differs between the two images, so comparing x and z alone would miss it.
    NEWIMAGE::volume4D<float> bold(2, 2, 2, 5);
    NEWIMAGE::volume<float> mask(2, 3, 2);
    SeriesList ragged{{1, 2, 3}, {1, 2}};
    SeriesList single{{1}, {2}};
    // The shape is valid, so this input passes the size checks and is refused later, by the
    // eigen-solver's own message.
    SeriesList withNaN{{1, 2, std::numeric_limits<float>::quiet_NaN()}, {2, 1, 3}};
    Series eig;
    SeriesList comps;
    struct Case
    {
        std::string name;
        // Wrapped in a function so that nothing runs while the table is built; the call happens
        // inside the child process.
        std::function<void()> call;
        // A regex for the child's error stream. The anchors and the closing newline demand that
        // this one line is the whole output.
        std::string message;
    };
    const std::vector<Case> cases = {
        {"shorter b", [] { pearsonCorrelation({1, 2, 3}, {1, 2}); },
         "^pearsonCorrelation: the second series has 2 values, fewer than the first \\(3\\)\n$"},
        {"one row", [] {
             Record data({{1, 2}}), scores(1, 2);
             float e[2];
             principleComponentAnalysis(data.get(), e, scores.get());
         },
         "^principleComponentAnalysis: needs at least two observations, got 1\n$"},
        {"scores of another shape", [] {
             // 2 x 3 and 3 x 2 hold the same number of elements, so a check on the total alone
             // would let this through.
             Record data({{1, 2}, {3, 4}, {5, 7}}), scores(2, 3);
             float e[2];
             principleComponentAnalysis(data.get(), e, scores.get());
         },
         "^principleComponentAnalysis: the scores matrix is 2 x 3, the data 3 x 2\n$"},
        {"covariance beyond memory", [] {
             // The matrices hold only 4 million elements each, but the covariance would need
             // 2000000 squared, or 4e12, which is 16 TB even at four bytes apiece.
             Record data(2, 2000000), scores(2, 2000000);
             std::vector<float> e(2000000);
             principleComponentAnalysis(data.get(), e.data(), scores.get());
         },
         "^principleComponentAnalysis: the covariance of 2000000 variables needs more memory than this machine has\n$"},
        {"ragged series", [&] { zrPCA(ragged, eig, comps); }, "^zrPCA: series 1 has 2 values, series 0 has 3\n$"},
        {"one time point", [&] { zrPCA(single, eig, comps); }, "^zrPCA: needs at least two time points, got 1\n$"},
        {"a series holding NaN", [&] { zrPCA(withNaN, eig, comps); },
         "^Mat_Calculate_EigenVectors_EigenValues: the matrix holds a value that is not finite\n$"},
        {"mask of another size", [&] { zrPCA(bold, mask, 0, eig, comps); },
         "^zrPCA: the BOLD series has 2 x 2 x 2 voxels, the mask 2 x 3 x 2\n$"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The exit status must be 1, so a child killed by a signal fails the case even if it
        // printed the message.
        EXPECT_EXIT(c.call(), ::testing::ExitedWithCode(1), c.message);
    }
}
