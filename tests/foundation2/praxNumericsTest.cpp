/*
 * Checks the numerical routines against GSL, or against identities that a correct result must
 * satisfy. The routines under test partly count from 1 and work in float, so Work holds such a
 * matrix while ToGsl gives GSL the same values, rounded to float, in a 0-based matrix. RandomRows
 * supplies repeatable input, and Svd collects the factors of a decomposition into 0-based rows
 * that tests can compare. Tolerances therefore follow float precision, except for the transforms,
 * which are compared in double. The normal generator keeps a value between calls, so its test has
 * to drain that state before it starts.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <gsl/gsl_eigen.h>
#include <gsl/gsl_fft_complex.h>
#include <gsl/gsl_linalg.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_permutation.h>
#include <gsl/gsl_vector.h>

#include "praxTestSupport.h"
#include "support/streams.h"
#include "velmorCommon.h"

using zrn_test::CapturedStdoutOf;
using zrn_test::Exactly;
using zrn_test::NrError;
using zrn_test::OnlyErrorStream;
using zrn_test::PraxRecord;

using namespace ZRN;

namespace
{

typedef std::vector<std::vector<double>> Rows;

// A 1-based float matrix [1..m][1..n], freed at the end of the scope.
class Work
{
public:
    // Only allocates. The 1-based bounds given here must match those in the destructor.
    Work(int rows, int cols) : m(rows), n(cols), a(matrixPRAX(1, rows, 1, cols)) {}
    // Allocates through the size constructor, then copies with a shift of one: rows[0][0] goes to
    // a[1][1]. It reads rows[0], so the input needs at least one row, and all rows must have the
    // same length.
    Work(const Rows& rows) : Work(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()))
    {
        for (int i = 1; i <= m; ++i)
            for (int j = 1; j <= n; ++j)
                a[i][j] = static_cast<float>(rows[i - 1][j - 1]);
    }
    ~Work() { free_matrixPRAX(a, 1, m, 1, n); }
    // A copy would hold the same pointer and free the matrix a second time.
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;

    // i runs from 1 to m, and the row returned is itself indexed from 1 to n.
    float* operator[](int i) const { return a[i]; }
    float** get() const { return a; }

    int m, n;
    float** a;
};

// Gives an m by n matrix of values from -1 to 1 with three decimals. A seed repeats its matrix,
// but the standard leaves the distribution's algorithm open, so tests should not depend on
// particular values. diagonalBoost is added on the diagonal only, after rounding.
Rows RandomRows(int m, int n, unsigned seed, double diagonalBoost = 0)
{
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> uniform(-1, 1);
    Rows rows(m, std::vector<double>(n));
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j)
            rows[i][j] = std::round(uniform(engine) * 1000) / 1000 + (i == j ? diagonalBoost : 0);
    return rows;
}

// The caller owns the result and must release it with gsl_matrix_free. The input needs at least
// one row.
gsl_matrix* ToGsl(const Rows& rows)
{
    gsl_matrix* g = gsl_matrix_alloc(rows.size(), rows[0].size());
    // The cast gives GSL exactly the values that Work stores. Without it the comparisons would
    // also measure the rounding of the input, since a value such as 0.1 differs between float and
    // double.
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = 0; j < rows[0].size(); ++j)
            gsl_matrix_set(g, i, j, static_cast<float>(rows[i][j]));
    return g;
}

// ---------------------------------------------------------------- inversion

TEST(PraxGaussJordan, InverseAndSolutionsMatchGsl)
{
    const int n = 5;
    const Rows A = RandomRows(n, n, 7, 0.5);
    const Rows rhs = RandomRows(n, 2, 8);
    Work a(A), b(rhs);
    // Both arguments are overwritten: a becomes the inverse and b the solutions, one in each
    // column. A and rhs stay as they were for the GSL side.
    gaussj(a.get(), n, b.get(), 2);

    gsl_matrix* lu = ToGsl(A);
    gsl_matrix* inverse = gsl_matrix_alloc(n, n);
    gsl_permutation* p = gsl_permutation_alloc(n);
    int sign;
    // Replaces lu by its factors and fills p. The inversion and the solves below need both, so
    // this has to come first and lu cannot serve as the original matrix afterwards.
    gsl_linalg_LU_decomp(lu, p, &sign);
    gsl_linalg_LU_invert(lu, p, inverse);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            EXPECT_NEAR(a[i + 1][j + 1], gsl_matrix_get(inverse, i, j), 1e-4) << i << " " << j;
    for (int c = 0; c < 2; ++c)
    {
        // GSL solves for one right-hand side at a time, while gaussj handled both columns in one
        // call.
        gsl_vector* x = gsl_vector_alloc(n);
        gsl_vector* bc = gsl_vector_alloc(n);
        for (int i = 0; i < n; ++i)
            gsl_vector_set(bc, i, static_cast<float>(rhs[i][c]));
        gsl_linalg_LU_solve(lu, p, bc, x);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(b[i + 1][c + 1], gsl_vector_get(x, i), 1e-4);
        gsl_vector_free(x);
        gsl_vector_free(bc);
    }
    gsl_permutation_free(p);
    gsl_matrix_free(inverse);
    gsl_matrix_free(lu);
}

TEST(PraxInverse, SquareAndLeftInverse)
{
    // Powers of two keep the elimination exact, so the square case can be compared with EXPECT_EQ.
    PraxRecord A({{2, 0}, {0, 4}}), B(2, 2);
    Mat_Inverse(A.get(), B.get());
    EXPECT_EQ(B[0][0], 0.5);
    EXPECT_EQ(B[0][1], 0.0);
    EXPECT_EQ(B[1][0], 0.0);
    EXPECT_EQ(B[1][1], 0.25);

    // A 3 by 2 matrix has no inverse, so the result is the left inverse (AtA)^-1 At, of size 2 by
    // 3. These columns are orthonormal, which makes AtA the identity and the result simply At.
    PraxRecord tall({{1, 0}, {0, 1}, {0, 0}}), left(2, 3);
    const std::string printed = CapturedStdoutOf([&] { Mat_Inverse(tall.get(), left.get()); });
    const double expected[2][3] = {{1, 0, 0}, {0, 1, 0}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(left[i][j], expected[i][j]);
    const std::string I2 = "\n       1.000        0.000 \n       0.000        1.000 \n";
    // The path for matrices that are not square prints its intermediate steps, and this fixes
    // their order and layout. Mat_Print begins with a newline, hence the blank line after the
    // labels At and A.
    EXPECT_EQ(printed, "At\n\n       1.000        0.000        0.000 \n       0.000        1.000        0.000 \n"
                       "A\n\n       1.000        0.000 \n       0.000        1.000 \n       0.000        0.000 \n"
                       "AtA\n" + I2 + "AtAI\n" + I2);

    // A least-squares left inverse times A is the identity.
    const Rows R = RandomRows(5, 3, 11);
    PraxRecord rect(R), pinv(3, 5), check(3, 3);
    // Captured only to keep the intermediate matrices out of the test output.
    CapturedStdoutOf([&] { Mat_Inverse(rect.get(), pinv.get()); });
    // The order matters: pinv times rect is the 3 by 3 identity, but rect times pinv is a 5 by 5
    // matrix of rank 3 at most and cannot be one.
    Mat_A_equal_BxC(check.get(), pinv.get(), rect.get());
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(check[i][j], i == j ? 1 : 0, 1e-4);
}

TEST(PraxInverseDeathTest, SingularOrMisshapedMatricesEndTheProcess)
{
    const auto code1 = ::testing::ExitedWithCode(1);
    // The second row of singular is twice the first, so elimination leaves a pivot of 4 - 2 * 2 =
    // 0.
    PraxRecord singular({{1, 2}, {2, 4}}), B(2, 2), wrong(3, 2), tall(3, 2), notTransposed(3, 2);
    PraxRecord nan({{NAN, NAN}, {NAN, NAN}});
    EXPECT_EXIT({ OnlyErrorStream(); Mat_Inverse(singular.get(), B.get()); }, code1,
                NrError("gaussj: Singular Matrix-2"));
    EXPECT_EXIT({ OnlyErrorStream(); Mat_Inverse(nan.get(), B.get()); }, code1, NrError("gaussj: Singular Matrix-1"));
    EXPECT_EXIT({ OnlyErrorStream(); Mat_Inverse(B.get(), wrong.get()); }, code1, NrError("marix size not matching"));
    // The output for a 3 by 2 matrix has to be 2 by 3, so one with the shape of the input is
    // refused.
    EXPECT_EXIT({ OnlyErrorStream(); Mat_Inverse(tall.get(), notTransposed.get()); }, code1,
                NrError("marix size not matching"));
}

// --------------------------------------------------------------------- SVD

struct Decomposition
{
    // The factors satisfy A = u * diag(w) * v-transpose. For an m by n matrix u is m by n and v is
    // n by n, stored untransposed.
    Rows u, v;
    std::vector<double> w;
};

// Runs one of the two decompositions on a copy of A and returns the factors counted from 0. With
// failing set, svdcmpPRAX ends the process on non-finite input, while svdcmp returns in any case.
Decomposition Svd(const Rows& A, bool failing = true)
{
    const int m = static_cast<int>(A.size()), n = static_cast<int>(A[0].size());
    // The decomposition replaces its input by u, so it works on this float copy and A is left
    // alone.
    Work a(A), v(n, n);
    float* w = vectorPRAX(1, n);
    if (failing)
        svdcmpPRAX(a.get(), m, n, w, v.get());
    else
        svdcmp(a.get(), m, n, w, v.get());
    // The inner containers get their sizes here because the loops below assign by index.
    Decomposition d{Rows(m, std::vector<double>(n)), Rows(n, std::vector<double>(n)), std::vector<double>(n)};
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j)
            d.u[i][j] = a[i + 1][j + 1];
    for (int i = 0; i < n; ++i)
    {
        d.w[i] = w[i + 1];
        for (int j = 0; j < n; ++j)
            d.v[i][j] = v[i + 1][j + 1];
    }
    free_vectorPRAX(w, 1, n);
    return d;
}

std::vector<double> GslSingularValues(const Rows& A)
{
    // GSL needs at least as many rows as columns: the transpose has the same values.
    const bool transpose = A.size() < A[0].size();
    Rows M = A;
    if (transpose)
    {
        // A 3 by 5 matrix becomes 5 by 3, so only 3 singular values come back. The caller has to
        // pad the list to the number of columns.
        M.assign(A[0].size(), std::vector<double>(A.size()));
        for (std::size_t i = 0; i < A.size(); ++i)
            for (std::size_t j = 0; j < A[0].size(); ++j)
                M[j][i] = A[i][j];
    }
    gsl_matrix* g = ToGsl(M);
    gsl_matrix* V = gsl_matrix_alloc(M[0].size(), M[0].size());
    gsl_vector* S = gsl_vector_alloc(M[0].size());
    gsl_vector* work = gsl_vector_alloc(M[0].size());
    // Overwrites g with the left factor and stores the singular values in S from largest to
    // smallest.
    gsl_linalg_SV_decomp(g, V, S, work);
    std::vector<double> values(S->size);
    for (std::size_t i = 0; i < S->size; ++i)
        values[i] = gsl_vector_get(S, i);
    gsl_vector_free(work);
    gsl_vector_free(S);
    gsl_matrix_free(V);
    gsl_matrix_free(g);
    return values;
}

TEST(PraxSvd, MatchesGslAndReconstructsTheMatrix)
{
    // Covers tall, square, wide and single-column shapes, then a matrix with two equal columns,
    // whose singular values are 2 and 0.
    const Rows cases[] = {RandomRows(6, 4, 1), RandomRows(4, 4, 2), RandomRows(3, 5, 3), RandomRows(7, 1, 4),
                          Rows{{1, 1}, {1, 1}, {0, 0}}};
    for (const Rows& A : cases)
    {
        const std::size_t m = A.size(), n = A[0].size();
        SCOPED_TRACE(std::to_string(m) + " x " + std::to_string(n));
        const Decomposition d = Svd(A);

        std::vector<double> ours = d.w;
        for (double value : ours)
            EXPECT_GE(value, 0.0);
        // Sorting through reverse iterators gives descending order, to match GSL. The copy in ours
        // is needed because d.w must stay in step with the columns of u and v for the sums below.
        std::sort(ours.rbegin(), ours.rend());
        std::vector<double> theirs = GslSingularValues(A);
        theirs.resize(n, 0.0); // a wide matrix has n - m further zero values
        for (std::size_t k = 0; k < n; ++k)
            EXPECT_NEAR(ours[k], theirs[k], 1e-5);

        for (std::size_t i = 0; i < m; ++i)
            for (std::size_t j = 0; j < n; ++j)
            {
                double sum = 0;
                for (std::size_t k = 0; k < n; ++k)
                    sum += d.u[i][k] * d.w[k] * d.v[j][k];
                // Compared with the value as float, since that is what the decomposition was
                // given.
                EXPECT_NEAR(sum, static_cast<float>(A[i][j]), 1e-5);
            }
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j)
            {
                // Only v is tested for orthonormal columns. For the 3 by 5 case u has five columns
                // of length three, which cannot all be orthogonal unit vectors.
                double vtv = 0;
                for (std::size_t k = 0; k < n; ++k)
                    vtv += d.v[k][i] * d.v[k][j];
                EXPECT_NEAR(vtv, i == j ? 1 : 0, 1e-5);
            }

        // The forgiving variant gives the same result where both converge.
        const Decomposition e = Svd(A, false);
        // Compared without tolerance: on finite input both variants must agree to the last bit.
        EXPECT_EQ(e.w, d.w);
        EXPECT_EQ(e.u, d.u);
        EXPECT_EQ(e.v, d.v);
    }
}

TEST(PraxSvd, SignsOfTheSmallCases)
{
    const Decomposition one = Svd({{-3}});
    // The singular value has to be positive, so the sign of -3 ends up in u: -1 * 3 * 1 = -3.
    EXPECT_EQ(one.u, (Rows{{-1}}));
    EXPECT_EQ(one.w, (std::vector<double>{3}));
    EXPECT_EQ(one.v, (Rows{{1}}));

    const Decomposition diag = Svd({{1, 0}, {0, 3}});
    EXPECT_EQ(diag.u, (Rows{{-1, 0}, {0, -1}}));
    // The values stay in column order, 1 before 3. Code that needs them ranked must sort them
    // together with u and v.
    EXPECT_EQ(diag.w, (std::vector<double>{1, 3})) << "unsorted";
    // The minus signs in u and v cancel, as in -1 * 3 * -1 = 3. A decomposition leaves such signs
    // open, so this test fixes the choice made.
    EXPECT_EQ(diag.v, (Rows{{-1, 0}, {0, -1}}));
}

// A NaN or an infinity anywhere in the matrix.
const Rows kNonFiniteMatrices[] = {
    {{NAN, 1}, {2, NAN}},
    {{1, 2}, {3, INFINITY}},
    {{-INFINITY, 0}, {0, 1}, {0, 0}},
    {{1, 0, 0}, {0, 1, NAN}},
};

TEST(PraxSvdDeathTest, NonFiniteInputIsNamed)
{
    for (const Rows& A : kNonFiniteMatrices)
        EXPECT_EXIT({ OnlyErrorStream(); Svd(A); }, ::testing::ExitedWithCode(1),
                    Exactly("svdcmpPRAX: the matrix holds a value that is not finite\n"));
    // The forgiving variant returns whatever it reached.
    const Decomposition d = Svd(kNonFiniteMatrices[0], false);
    // NaN input gives no values worth comparing, so the point is that the call returned at all.
    EXPECT_EQ(d.w.size(), 2u);
}

TEST(PraxPythag, AvoidsOverflowAndUnderflow)
{
    EXPECT_FLOAT_EQ(pythag(3, 4), 5);
    EXPECT_FLOAT_EQ(pythag(-4, 3), 5);
    EXPECT_EQ(pythag(0, 0), 0.0f);
    // Squaring 3e30 would give 9e60, far above the float limit of about 3.4e38, and squaring 3e-30
    // would vanish to zero. Correct results here need the sides scaled before they are squared.
    EXPECT_FLOAT_EQ(pythag(3e30f, 4e30f), 5e30f);
    EXPECT_FLOAT_EQ(pythag(3e-30f, 4e-30f), 5e-30f);
}

// ------------------------------------------------------ eigen-decomposition

TEST(PraxEigen, DiagonalAndZeroMatrices)
{
    float values[2];
    PraxRecord diag({{1, 0}, {0, 3}}), vectors(2, 2);
    // Column k of vectors belongs to values[k], and the values come in descending order, so the 3
    // from the second diagonal place moves to the front. The last argument, 0, turns the printout
    // off.
    Mat_Calculate_EigenVectors_EigenValues(diag.get(), values, vectors.get(), 0);
    EXPECT_EQ(values[0], 3.0f);
    EXPECT_EQ(values[1], 1.0f);
    EXPECT_EQ(vectors[0][0], 0.0); // column 0: (0, -1)
    EXPECT_EQ(vectors[1][0], -1.0);
    EXPECT_EQ(vectors[0][1], -1.0); // column 1: (-1, 0)
    EXPECT_EQ(vectors[1][1], 0.0);

    PraxRecord zero(2, 2);
    Mat_Calculate_EigenVectors_EigenValues(zero.get(), values, vectors.get(), 0);
    EXPECT_EQ(values[0], 0.0f);
    EXPECT_EQ(values[1], 0.0f);
    // Every direction is an eigenvector of the zero matrix. The expected choice is the unit
    // matrix, which is still a valid orthonormal set.
    EXPECT_EQ(vectors[0][0], 1.0);
    EXPECT_EQ(vectors[1][0], 0.0);
    EXPECT_EQ(vectors[0][1], 0.0);
    EXPECT_EQ(vectors[1][1], 1.0);
}

TEST(PraxEigen, CovarianceMatrixMatchesGsl)
{
    const int d = 5;
    const Rows X = RandomRows(9, d, 21);
    // C is X-transpose times X divided by 9 - 1 = 8, without subtracting column means. That makes
    // it symmetric with no negative eigenvalue, so eigenvalues and singular values coincide.
    Rows C(d, std::vector<double>(d, 0));
    for (int k = 0; k < d; ++k)
        for (int l = 0; l < d; ++l)
            for (const std::vector<double>& row : X)
                C[k][l] += row[k] * row[l] / 8;
    PraxRecord cov(C), vectors(d, d);
    float values[d];
    EXPECT_EQ(CapturedStdoutOf([&] { Mat_Calculate_EigenVectors_EigenValues(cov.get(), values, vectors.get(), 0); }),
              "");

    gsl_matrix* g = ToGsl(C);
    gsl_vector* eval = gsl_vector_alloc(d);
    gsl_matrix* evec = gsl_matrix_alloc(d, d);
    gsl_eigen_symmv_workspace* work = gsl_eigen_symmv_alloc(d);
    // Destroys the contents of g and returns the pairs in no particular order, so they must be
    // sorted before values can be compared by index.
    gsl_eigen_symmv(g, eval, evec, work);
    gsl_eigen_symmv_sort(eval, evec, GSL_EIGEN_SORT_VAL_DESC);
    for (int k = 0; k < d; ++k)
    {
        EXPECT_NEAR(values[k], gsl_vector_get(eval, k), 1e-5);
        if (k > 0)
        {
            EXPECT_GE(values[k - 1], values[k]);
        }
        // Eigenvectors agree up to their sign.
        double dot = 0;
        // Both vectors have length 1, so their dot product is 1 or -1 when they lie on the same
        // line and smaller in size otherwise.
        for (int l = 0; l < d; ++l)
            dot += vectors[l][k] * gsl_matrix_get(evec, l, k);
        EXPECT_NEAR(std::fabs(dot), 1.0, 1e-4) << "vector " << k;
    }
    gsl_eigen_symmv_free(work);
    gsl_matrix_free(evec);
    gsl_vector_free(eval);
    gsl_matrix_free(g);
}

// Splits at newlines and drops them. Empty lines are kept, but a newline at the very end adds
// none: "a", newline, newline, "b", newline gives three entries.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Reads until the first piece that is not a number, so a line that starts with text gives an empty
// list.
std::vector<double> Numbers(const std::string& line)
{
    std::vector<double> numbers;
    std::istringstream in(line);
    double x;
    while (in >> x)
        numbers.push_back(x);
    return numbers;
}

TEST(PraxEigen, CheckPrintoutReproducesTheMatrix)
{
    const Rows C{{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}};
    PraxRecord cov(C), vectors(3, 3);
    float values[3];
    const std::vector<std::string> lines = Lines(
        CapturedStdoutOf([&] { Mat_Calculate_EigenVectors_EigenValues(cov.get(), values, vectors.get(), 1); }));
    // Stops the test at once on a different count, because the checks below use indexes up to 20.
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "Check product against original matrix:");
    EXPECT_EQ(lines[2], "Original matrix:");
    EXPECT_EQ(lines[3], "       2.000       -1.000        0.000 ");
    EXPECT_EQ(lines[6], "Product u*w*(v-transpose):");
    for (int r = 0; r < 3; ++r)
    {
        const std::vector<double> product = Numbers(lines[7 + r]);
        ASSERT_EQ(product.size(), 3u);
        // Printing with three decimals loses up to 0.0005, and the rest of the margin is for float
        // error in the product.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(product[c], C[r][c], 0.0011);
    }
    EXPECT_EQ(lines[10], "Decomposition matrices:");
    EXPECT_EQ(lines[11], "Matrix u");
    EXPECT_EQ(lines[15], "Diagonal of matrix w");
    EXPECT_EQ(Numbers(lines[16]).size(), 3u);
    EXPECT_EQ(lines[17], "Matrix v-transpose");
    for (int r = 18; r < 21; ++r)
        EXPECT_EQ(Numbers(lines[r]).size(), 3u);
}

TEST(PraxEigenDeathTest, NonFiniteInputIsNamedBeforeAnythingIsPrinted)
{
    // 1e300 is finite, but not as the float the decomposition works on.
    const Rows cases[] = {{{NAN, 0}, {0, 1}}, {{1, INFINITY}, {INFINITY, 1}}, {{1, 0}, {0, -1e300}}};
    float values[2];
    PraxRecord vectors(2, 2);
    for (const Rows& C : cases)
    {
        PraxRecord c(C);
        // The printout is switched on and standard output is sent to the error stream, so Exactly
        // would also see anything printed before the input was refused.
        EXPECT_EXIT(
            {
                zrn_test::StdoutToStderr();
                Mat_Calculate_EigenVectors_EigenValues(c.get(), values, vectors.get(), 1);
            },
            ::testing::ExitedWithCode(1),
            Exactly("Mat_Calculate_EigenVectors_EigenValues: the matrix holds a value that is not finite\n"));
    }
}

TEST(PraxEigenDeathTest, ShapesThatDoNotFitAreRefused)
{
    float values[3];
    // wide is not square, and smallVectors is 2 by 2 where a 3 by 3 matrix needs 3 by 3. Either
    // mismatch gives the same message.
    PraxRecord wide(2, 3), square(3, 3), smallVectors(2, 2);
    const std::string message = NrError("Mat_Calculate_EigenVectors_EigenValues: matrix size not matching");
    EXPECT_EXIT({ OnlyErrorStream(); Mat_Calculate_EigenVectors_EigenValues(wide.get(), values, square.get(), 0); },
                ::testing::ExitedWithCode(1), message);
    EXPECT_EXIT(
        { OnlyErrorStream(); Mat_Calculate_EigenVectors_EigenValues(square.get(), values, smallVectors.get(), 0); },
        ::testing::ExitedWithCode(1), message);
}

// --------------------------------------------------------------------- FFT

TEST(PraxFft, OneDimensionMatchesGslInBothDirections)
{
    const int n = 16;
    std::mt19937 engine(5);
    std::uniform_real_distribution<double> uniform(-1, 1);
    // Complex values are stored as pairs, the real part first, so 16 points take 32 numbers.
    std::vector<double> signal(2 * n);
    for (double& x : signal)
        x = uniform(engine);

    for (int isign : {1, -1})
    {
        // four1 counts from 1, so element 0 is padding and the signal is copied in one place
        // further on.
        std::vector<double> ours(2 * n + 1); // ours[1..2n]
        std::copy(signal.begin(), signal.end(), ours.begin() + 1);
        four1(ours.data(), n, isign);
        std::vector<double> theirs = signal;
        // GSL's forward transform has the negative exponent.
        if (isign == 1)
            gsl_fft_complex_radix2_backward(theirs.data(), 1, n);
        else
            gsl_fft_complex_radix2_forward(theirs.data(), 1, n);
        for (int k = 0; k < 2 * n; ++k)
            EXPECT_NEAR(ours[k + 1], theirs[k], 1e-12) << "isign " << isign << " at " << k;
    }

    // The transform of a single point is the point itself. The leading 0 is the padding element
    // and 2.5, -1 is the one complex value.
    std::vector<double> single = {0, 2.5, -1};
    four1(single.data(), 1, 1);
    EXPECT_EQ(single, (std::vector<double>{0, 2.5, -1}));
}

TEST(PraxFft, TwoDimensionsMatchGslAndInvert)
{
    // Two different sizes, both powers of 2, so that swapping rows and columns cannot go
    // unnoticed.
    const int xs = 4, ys = 8;
    const Rows re = RandomRows(xs, ys, 31), im = RandomRows(xs, ys, 32);
    PraxRecord inRe(re), inIm(im), outRe(xs, ys), outIm(xs, ys), backRe(xs, ys), backIm(xs, ys);
    Mat_FFT2(outRe.get(), outIm.get(), inRe.get(), inIm.get());

    // GSL: the rows, then the columns, unscaled with the positive exponent.
    std::vector<double> packed(2 * xs * ys);
    for (int i = 0; i < xs; ++i)
        for (int j = 0; j < ys; ++j)
        {
            // Element (i, j) takes two neighbouring places: with ys = 8, element (1, 2) has its
            // real part at 2 * (8 + 2) = 20 and its imaginary part at 21.
            packed[2 * (i * ys + j)] = re[i][j];
            packed[2 * (i * ys + j) + 1] = im[i][j];
        }
    for (int i = 0; i < xs; ++i)
        gsl_fft_complex_radix2_backward(packed.data() + 2 * i * ys, 1, ys);
    // The stride counts complex values, not doubles: neighbours within a column are ys pairs
    // apart, and column j begins 2 * j doubles in.
    for (int j = 0; j < ys; ++j)
        gsl_fft_complex_radix2_backward(packed.data() + 2 * j, ys, xs);
    for (int i = 0; i < xs; ++i)
        for (int j = 0; j < ys; ++j)
        {
            EXPECT_NEAR(outRe[i][j], packed[2 * (i * ys + j)], 1e-12);
            EXPECT_NEAR(outIm[i][j], packed[2 * (i * ys + j) + 1], 1e-12);
        }

    // The forward transform is unscaled, so getting the input back requires the inverse to divide
    // by xs * ys = 32.
    Mat_IFFT2(backRe.get(), backIm.get(), outRe.get(), outIm.get());
    for (int i = 0; i < xs; ++i)
        for (int j = 0; j < ys; ++j)
        {
            EXPECT_NEAR(backRe[i][j], re[i][j], 1e-12);
            EXPECT_NEAR(backIm[i][j], im[i][j], 1e-12);
        }

    PraxRecord ones({{1, 1}, {1, 1}}), zeros(2, 2), fr(2, 2), fi(2, 2);
    Mat_FFT2(fr.get(), fi.get(), ones.get(), zeros.get());
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
        {
            // A constant matrix has only the zero frequency, which holds the plain sum of its four
            // ones.
            EXPECT_NEAR(fr[i][j], i == 0 && j == 0 ? 4 : 0, 1e-12);
            EXPECT_NEAR(fi[i][j], 0, 1e-12);
        }
}

TEST(PraxFftDeathTest, SizesMustBePowersOfTwoAndAgree)
{
    const auto code1 = ::testing::ExitedWithCode(1);
    // Six complex points need indexes 1 to 12, plus the unused element 0.
    std::vector<double> data(13);
    EXPECT_EXIT({ OnlyErrorStream(); four1(data.data(), 6, 1); }, code1,
                NrError("four1: the number of points must be a power of 2"));
    EXPECT_EXIT({ OnlyErrorStream(); four1(data.data(), 0, 1); }, code1,
                NrError("four1: the number of points must be a power of 2"));
    // Height 3 is not a power of 2, so a to d agree in size but are refused. e to h all have
    // permitted sizes, but h has two rows fewer.
    PraxRecord a(3, 4), b(3, 4), c(3, 4), d(3, 4), e(4, 4), f(4, 4), g(4, 4), h(2, 4);
    EXPECT_EXIT({ OnlyErrorStream(); Mat_FFT2(a.get(), b.get(), c.get(), d.get()); }, code1,
                NrError("Mat_FFT2: the sizes must be powers of 2"));
    EXPECT_EXIT({ OnlyErrorStream(); Mat_IFFT2(e.get(), f.get(), g.get(), h.get()); }, code1,
                NrError("Mat_IFFT2: matrix size not matching"));
}

// --------------------------------------------------------- random deviates

TEST(PraxRandom, UniformDeviatesRepeatAndHaveTheirMoments)
{
    long seed = -17;
    std::vector<float> first(1000);
    for (float& x : first)
        x = ran1(&seed);
    // A negative seed restarts the generator, so the sequence repeats whatever state the first
    // thousand calls left behind.
    seed = -17;
    for (float x : first)
        EXPECT_EQ(ran1(&seed), x);

    const int n = 200000;
    double sum = 0, squares = 0;
    seed = -3;
    for (int i = 0; i < n; ++i)
    {
        const float x = ran1(&seed);
        // ASSERT ends the test at the first bad value, where EXPECT could report up to 200000 of
        // them.
        ASSERT_GT(x, 0.0f);
        ASSERT_LT(x, 1.0f);
        sum += x;
        squares += x * x;
    }
    const double mean = sum / n, variance = squares / n - mean * mean;
    // The standard error of this mean is sqrt(1/12 / 200000), about 0.00065, so the margin is more
    // than four times that.
    EXPECT_NEAR(mean, 0.5, 0.003);
    EXPECT_NEAR(variance, 1.0 / 12, 0.002);
}

TEST(PraxRandom, SeedFollowsTheMinimalStandardSequence)
{
    // From state 1, the 10000th state of the minimal standard generator is
    // 1043618065. A restart takes 40 steps and every call one more.
    long seed = -1;
    ran1(&seed);
    // The first call makes 41 steps, and calls 2 to 9960 add 9959, which totals 10000.
    for (int call = 2; call <= 10000 - 40; ++call)
        ran1(&seed);
    EXPECT_EQ(seed, 1043618065L);
}

TEST(PraxRandom, SeedsOutsideTheGeneratorRangeStayInside)
{
    // These starts are awkward for different reasons: LONG_MIN has no positive counterpart in a
    // long, 2147483647 is the generator's modulus and so equivalent to 0, and 4294967296 lies
    // above the modulus. The larger constants need a long of more than 32 bits.
    for (long start : {LONG_MIN, -4294967296L, -2147483647L, 4294967296L})
    {
        long seed = start;
        for (int i = 0; i < 100; ++i)
        {
            const float x = ran1(&seed);
            ASSERT_GT(x, 0.0f) << start;
            ASSERT_LT(x, 1.0f) << start;
        }
        // A state of 0 would stay 0 under multiplication, so the valid states are 1 to 2147483646.
        EXPECT_GE(seed, 1);
        EXPECT_LT(seed, 2147483647L);
    }
}

// Leaves no spare normal deviate behind: a call that returns the spare does
// not advance the seed.
void ConsumeSpareDeviate()
{
    // If the seed is still -99 after the first call, that call handed out the spare and none is
    // left. If it changed, a new pair was drawn and half of it remains, which the second call
    // takes.
    long probe = -99;
    gasdev(&probe);
    if (probe != -99)
        gasdev(&probe);
}

TEST(PraxRandom, NormalDeviatesComeInPairsAndKeepTheirSpare)
{
    // Without this, a1 could be a value left over from earlier calls, and the two halves of the
    // pair would be swapped.
    ConsumeSpareDeviate();
    long seed = -7;
    const float a1 = gasdev(&seed), a2 = gasdev(&seed);
    seed = -7;
    EXPECT_EQ(gasdev(&seed), a1);
    seed = -7;
    EXPECT_EQ(gasdev(&seed), a2) << "a negative seed does not discard the spare";
    EXPECT_EQ(seed, -7) << "the spare needs no uniform draw";
    // The spare is used up by now, so the seed of -7 draws a new pair and gives its first half
    // again. That leaves another spare, which is removed before the statistics start.
    EXPECT_EQ(gasdev(&seed), a1);
    ConsumeSpareDeviate();

    const int n = 200000;
    double sum = 0, squares = 0;
    int withinOne = 0;
    seed = -11;
    for (int i = 0; i < n; ++i)
    {
        const double x = gasdev(&seed);
        sum += x;
        squares += x * x;
        // The comparison adds 1 or 0. For a standard normal variable the share within one standard
        // deviation is 0.682689.
        withinOne += std::fabs(x) < 1;
    }
    const double mean = sum / n;
    // The standard error is 1 / sqrt(200000), about 0.0022, so the margin is more than four times
    // that.
    EXPECT_NEAR(mean, 0, 0.01);
    EXPECT_NEAR(squares / n - mean * mean, 1, 0.015);
    EXPECT_NEAR(withinOne / static_cast<double>(n), 0.682689, 0.005);
}

} // namespace
