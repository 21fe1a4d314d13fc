// Principal axes over ALGLIB, checked against GSL's SVD of the centred data.

#include <cmath>
#include <limits>
#include <random>

#include <gsl/gsl_linalg.h>
#include <gtest/gtest.h>

#include "zrPCA.h"

using ZRN::CPCA;

namespace
{

using Matrix = std::vector<std::vector<double>>;

// All 16 points share x = 1 and y = 2 while z runs from 3 to 10.5, so z holds the whole spread.
// basis[r][k] is coordinate r of axis k, so the first axis is read down column 0.
TEST(PCATest, PointsOnALineGiveTheLineFirst)
{
    Matrix line;
    for (int i = 0; i < 16; ++i) line.push_back({1.0, 2.0, 3.0 + 0.5 * i});
    CPCA pca;
    pca.SetData(line);
    Matrix basis;
    std::vector<double> variance;
    ASSERT_EQ(pca.DoPCA(basis, variance), 1);
    ASSERT_EQ(basis.size(), 3u);
    ASSERT_EQ(variance.size(), 3u);
    // The sign of an axis is arbitrary: (0, 0, 1) and (0, 0, -1) describe the same line.
    EXPECT_NEAR(std::fabs(basis[2][0]), 1.0, 1e-12);
    EXPECT_NEAR(basis[0][0], 0.0, 1e-12);
    EXPECT_NEAR(basis[1][0], 0.0, 1e-12);
    EXPECT_GT(variance[0], 0.0);
    EXPECT_NEAR(variance[1], 0.0, 1e-12);
    EXPECT_NEAR(variance[2], 0.0, 1e-12);
}

TEST(PCATest, AxesAgreeWithSvdOfCentredDataUpToSign)
{
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        const int n = 16;
        Matrix samples(n, std::vector<double>(3));
        for (int i = 0; i < n; ++i) {
            // Anisotropic cloud: distinct variances, so the axes are well defined.
            const double a = 5 * noise(random), b = 2 * noise(random), c = 0.5 * noise(random);
            // The mix tilts the cloud away from the coordinate axes, and the offsets 10, -4 and 1
            // move it off the origin, so axes taken without centring would disagree with the SVD.
            samples[i] = {a + 0.3 * b + 10, 0.2 * a - b + c - 4, 0.1 * a + 0.4 * b + c + 1};
        }
        CPCA pca;
        pca.SetData(samples);
        Matrix basis;
        std::vector<double> variance;
        ASSERT_EQ(pca.DoPCA(basis, variance), 1);
        // Descending order matters below, where entry k is paired with singular value k and GSL
        // returns those largest first.
        EXPECT_GE(variance[0], variance[1]);
        EXPECT_GE(variance[1], variance[2]);

        double mean[3] = {0, 0, 0};
        for (const auto& row : samples)
            for (int j = 0; j < 3; ++j) mean[j] += row[j] / n;
        gsl_matrix* a = gsl_matrix_alloc(n, 3);
        gsl_matrix* v = gsl_matrix_alloc(3, 3);
        gsl_vector* s = gsl_vector_alloc(3);
        gsl_vector* work = gsl_vector_alloc(3);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < 3; ++j) gsl_matrix_set(a, i, j, samples[i][j] - mean[j]);
        // The call overwrites a with the left singular vectors and fills v untransposed, so axis k
        // is column k of v.
        gsl_linalg_SV_decomp(a, v, s, work);
        for (int k = 0; k < 3; ++k) {
            const double sigma = gsl_vector_get(s, k);
            // For centred data the variance along an axis is sigma squared over n - 1, here 15.
            // The tolerance grows with the largest variance.
            EXPECT_NEAR(variance[k], sigma * sigma / (n - 1), 1e-9 * (1 + variance[0]));
            double dot = 0;
            // Both columns have unit length, so a dot product of 1 or -1 means the same axis up to
            // sign.
            for (int r = 0; r < 3; ++r) dot += basis[r][k] * gsl_matrix_get(v, r, k);
            EXPECT_NEAR(std::fabs(dot), 1.0, 1e-9);
        }
        gsl_vector_free(work);
        gsl_vector_free(s);
        gsl_matrix_free(v);
        gsl_matrix_free(a);
    }
}

TEST(PCATest, RepeatsAndReplacesData)
{
    Matrix first = {{0, 0, 0}, {1, 1, 0}, {2, 2.1, 0}, {3, 2.9, 0.1}};
    CPCA pca;
    pca.SetData(first);
    Matrix basisA, basisB;
    ASSERT_EQ(pca.DoPCA(basisA), 1);
    ASSERT_EQ(pca.DoPCA(basisB), 1);
    EXPECT_EQ(basisA, basisB);

    Matrix wider = {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {2, 0, 0, 0, 1e-3}};
    // The same object goes from three columns to five, with fewer samples than columns, and basisA
    // must take the new size.
    pca.SetData(wider);
    ASSERT_EQ(pca.DoPCA(basisA), 1);
    ASSERT_EQ(basisA.size(), 5u);
    EXPECT_EQ(basisA[0].size(), 5u);
    // The 1e-3 in the last column tilts the axis by about 0.0005 radians, which lowers this entry
    // by roughly 1.3e-7.
    EXPECT_NEAR(std::fabs(basisA[0][0]), 1.0, 1e-6);
}

TEST(PCATest, LongerRowsGiveTheirFirstValues)
{
    // The first row sets the width to 3, so 99, 99 and -5 must leave no trace in the result.
    Matrix ragged = {{0, 0, 0}, {1, 0, 0, 99, 99}, {2, 0, 1e-3, -5}};
    Matrix exact = {{0, 0, 0}, {1, 0, 0}, {2, 0, 1e-3}};
    CPCA a, b;
    a.SetData(ragged);
    b.SetData(exact);
    Matrix basisA, basisB;
    std::vector<double> varA, varB;
    ASSERT_EQ(a.DoPCA(basisA, varA), 1);
    ASSERT_EQ(b.DoPCA(basisB, varB), 1);
    EXPECT_EQ(basisA, basisB);
    EXPECT_EQ(varA, varB);
}

TEST(PCATest, UnusableDataReportsFailure)
{
    CPCA pca;
    // Both outputs start non-empty so that the checks below can see them being cleared.
    Matrix basis = {{1}};
    std::vector<double> variance = {1};
    const Matrix cases[] = {{}, {{}}, {{1, 2, 3}, {1, 2}}};
    for (const Matrix& input : cases) {
        Matrix copy = input;
        pca.SetData(copy);
        EXPECT_EQ(pca.DoPCA(basis, variance), -1);
        EXPECT_TRUE(basis.empty());
        EXPECT_TRUE(variance.empty());
    }

    // The library refuses non-finite samples: a negative code and zero axes.
    Matrix withNaN = {{0, 0, 0}, {1, std::numeric_limits<double>::quiet_NaN(), 0}, {2, 0, 1}};
    pca.SetData(withNaN);
    EXPECT_LT(pca.DoPCA(basis, variance), 0);
    // Unlike the unusable shapes above, which empty the outputs, this failure leaves them
    // full-sized and filled with zeros.
    ASSERT_EQ(basis.size(), 3u);
    for (const auto& row : basis) EXPECT_EQ(row, std::vector<double>(3, 0.0));
    EXPECT_EQ(variance, std::vector<double>(3, 0.0));
}

} // namespace
