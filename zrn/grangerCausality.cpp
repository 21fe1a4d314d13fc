/*
 * Tests whether the past of one series helps to predict another, in both directions, by comparing
 * autoregressions with and without the other series' lags. GCA differences the inputs into copies,
 * lets GCM_FindModelOrder choose the number of lags, and passes that order to GCM_Regress, which
 * returns p-values, log ratios and F statistics. The regression routines centre the series they
 * are given in place, so direct callers get their data back changed. Unusable input is reported
 * through ExitWithMessage, and the code after such a call relies on it not returning.
 */
#include "grangerCausality.h"

#include <cmath>
#include <iostream>
#include <limits>
#include <memory>
#include <string>

#include <gsl/gsl_cdf.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_multifit.h>
#include <gsl/gsl_sf_log.h>
#include <gsl/gsl_vector.h>

#include "velmorCommon.h"

namespace ZRN
{

namespace
{

// These deleters let unique_ptr release GSL objects, which must go back through the free function
// matching their allocator.
struct GslMatrixFree
{
    void operator()(gsl_matrix* m) const { gsl_matrix_free(m); }
};
struct GslVectorFree
{
    void operator()(gsl_vector* v) const { gsl_vector_free(v); }
};
struct GslWorkspaceFree
{
    void operator()(gsl_multifit_linear_workspace* w) const { gsl_multifit_linear_free(w); }
};
using GslMatrix = std::unique_ptr<gsl_matrix, GslMatrixFree>;
using GslVector = std::unique_ptr<gsl_vector, GslVectorFree>;
using GslWorkspace = std::unique_ptr<gsl_multifit_linear_workspace, GslWorkspaceFree>;

// Comes before the length check and the allocations, since p sets the number of columns and a
// negative p would turn into a huge unsigned size.
void CheckOrder(const char* routine, int p)
{
    if (p < 1)
        ExitWithMessage(std::cerr, routine, ": model order ", p, " is below 1");
}

// x gives the length N; y must be as long, and N at least minimumLength.
void CheckLengths(const char* routine, const std::vector<float>& x, const std::vector<float>& y, int p,
                  long long minimumLength)
{
    if (y.size() < x.size())
        ExitWithMessage(std::cerr, routine, ": the second series has ", y.size(), " values, fewer than the first (",
                        x.size(), ")");
    // The size is made signed so that it compares correctly with minimumLength. The products 3 * p
    // are formed as long long by the callers, so a large order cannot overflow them.
    if (static_cast<long long>(x.size()) < minimumLength)
        ExitWithMessage(std::cerr, routine, ": a series of ", x.size(), " values is too short for model order ", p,
                        " (needs at least ", minimumLength, ")");
}

// After centring, so that an overflowing mean is caught as well.
void CheckFinite(const char* routine, const std::vector<float>& x, const std::vector<float>& y)
{
    for (const std::vector<float>* s : {&x, &y})
        for (float v : *s)
            if (!std::isfinite(v))
                ExitWithMessage(std::cerr, routine, ": the series hold a value that is not finite");
}

// The designs have no constant column, so the fits depend on the series having had their means
// removed here first.
void Centre(std::vector<float>& v)
{
    const float mean = Stat_Mean(v);
    for (float& value : v)
        value -= mean;
}

// gsl_sf_log where it is defined; elsewhere the IEEE result of a logarithm
// (GSL's error handler would end the process).
double NaturalLog(double q)
{
    // A NaN fails both tests and comes out as NaN, like a negative ratio. A ratio of 0 gives minus
    // infinity.
    if (q > 0)
        return gsl_sf_log(q);
    if (q == 0)
        return -std::numeric_limits<double>::infinity();
    return std::numeric_limits<double>::quiet_NaN();
}

// 1 - P(F) of the F distribution. It has no mass below 0, where GSL's own
// function answers NaN or fails.
double UpperTail(float F, double nu1, double nu2)
{
    if (std::isnan(F))
        return std::numeric_limits<double>::quiet_NaN();
    // An F of 0 or less gives a tail of 1, that is, no evidence at all. Rounding can make F
    // slightly negative when the extra lags bring nothing.
    const double lower = F > 0 ? gsl_cdf_fdist_P(F, nu1, nu2) : 0.0;
    return 1.0 - lower;
}

// Columns firstColumn + j (j = 0..p-1) of row t hold s lagged by j + 1
// behind the target s[t + p].
void FillLags(gsl_matrix* design, const std::vector<float>& s, int p, std::size_t firstColumn)
{
    // With p = 2, row 0 has the target s[2] and holds s[1], s[0]; row 1 has the target s[3] and
    // holds s[2], s[1]. The series needs at least size1 + p values, and since j stays below p the
    // index never falls below t.
    for (std::size_t t = 0; t < design->size1; ++t)
        for (int j = 0; j < p; ++j)
            gsl_matrix_set(design, t, firstColumn + j, s[t + p - 1 - j]);
}

// Singular values of a design below this fraction of the largest are dropped
// from the fit. The series are float and so are the residual sums: a
// direction they cannot resolve (collinear lags, as of a series and its own
// copy or a delayed copy) would otherwise take coefficients of 1e12 whose
// products a float sum cannot cancel, leaving residuals of pure rounding.
// A design of full rank at this tolerance is fitted exactly as by
// gsl_multifit_linear, which keeps every value above the double epsilon.
const double kRankTolerance = 1e-5;

// Ordinary least-squares fit of s[t + p] (t = 0..rows-1) on design;
// residuals receives target minus fit.
void FitResiduals(const gsl_matrix* design, const std::vector<float>& s, int p, std::vector<float>& residuals)
{
    const std::size_t rows = design->size1, columns = design->size2;
    GslVector target(gsl_vector_alloc(rows));
    GslVector coefficients(gsl_vector_alloc(columns));
    GslMatrix covariance(gsl_matrix_alloc(columns, columns));
    GslWorkspace workspace(gsl_multifit_linear_alloc(rows, columns));
    // The first p values have no full set of lags behind them, so they serve as lags but never as
    // targets.
    for (std::size_t t = 0; t < rows; ++t)
        gsl_vector_set(target.get(), t, s[t + p]);

    double residualSumOfSquares = 0;
    std::size_t rank = 0;
    // GSL needs at least as many rows as columns; the callers' minimum length of 3p ensures it, as
    // N - p rows then number at least 2p.
    if (gsl_multifit_linear_tsvd(design, target.get(), kRankTolerance, coefficients.get(), covariance.get(),
                                 &residualSumOfSquares, &rank, workspace.get()) != GSL_SUCCESS)
        ExitWithMessage(std::cerr, "least-squares fit of the autoregression failed");

    // The vector is resized and overwritten, so callers can pass the same one to several fits in
    // turn.
    residuals.resize(rows);
    for (std::size_t t = 0; t < rows; ++t)
    {
        float sum = 0;
        for (std::size_t j = 0; j < columns; ++j)
            sum += gsl_matrix_get(design, t, j) * gsl_vector_get(coefficients.get(), j);
        residuals[t] = static_cast<float>(gsl_vector_get(target.get(), t) - sum);
    }
}

float SumOfSquares(const std::vector<float>& v)
{
    float sum = 0;
    for (float value : v)
        sum += value * value;
    return sum;
}

} // namespace

// An empty series gives 0 / 0, which is NaN.
float Stat_Mean(std::vector<float>& v)
{
    float sum = 0;
    for (float value : v)
        sum += value;
    return sum / static_cast<float>(v.size());
}

// Divides by n - 1, whereas Stat_Covariance divides by n, so the two are not interchangeable: for
// {1, 3} this gives 2 and Stat_Covariance of the series with itself gives 1. A single value gives
// NaN.
float Stat_Variance(std::vector<float>& v)
{
    const float mean = Stat_Mean(v);
    float sum = 0;
    for (float value : v)
        sum += (value - mean) * (value - mean);
    return sum / (static_cast<float>(v.size()) - 1.0f);
}

float Stat_Stdev(std::vector<float>& v)
{
    return static_cast<float>(std::sqrt(static_cast<double>(Stat_Variance(v))));
}

// Pass series of equal length: the products stop at the end of v, while the mean of w covers all
// of w.
float Stat_Covariance(std::vector<float>& v, std::vector<float>& w)
{
    if (w.size() < v.size())
        ExitWithMessage(std::cerr, "Stat_Covariance: the second series has ", w.size(),
                        " values, fewer than the first (", v.size(), ")");
    float sum = 0;
    for (std::size_t i = 0; i < v.size(); ++i)
        sum += v[i] * w[i];
    return sum / static_cast<float>(v.size()) - Stat_Mean(v) * Stat_Mean(w);
}

void Stat_Normalize(std::vector<float>& v)
{
    const float mean = Stat_Mean(v);
    const float deviation = Stat_Stdev(v);
    // A constant series has deviation 0 and is only centred, which avoids dividing by zero. The
    // NaN deviation of a single value fails the test too and takes the same path.
    for (float& value : v)
        value = deviation > 0 ? (value - mean) / deviation : value - mean;
}

// The result keeps the length of v, and the leading values without enough predecessors stay
// undifferenced. {1, 4, 9} becomes {1, 3, 5} with flag 1 and {1, 4, 2} with flag 2.
std::vector<float> GCM_Diff(std::vector<float>& v, int flag)
{
    std::vector<float> out(v);
    if (flag == 1)
    {
        for (std::size_t i = 1; i < v.size(); ++i)
            out[i] = v[i] - v[i - 1];
    }
    else if (flag == 2)
    {
        for (std::size_t i = 2; i < v.size(); ++i)
            out[i] = (v[i] - v[i - 1]) - (v[i - 1] - v[i - 2]);
    }
    else if (flag != 0)
    {
        // An unknown flag is not an error: the unchanged copy is returned, as for flag 0.
        std::cout << "using 0 diffflag! " << std::endl;
    }
    return out;
}

float GCM_FindModelOrder_Regress(std::vector<float>& x, std::vector<float>& y, int p)
{
    const char* routine = "GCM_FindModelOrder_Regress";
    CheckOrder(routine, p);
    CheckLengths(routine, x, y, p, 3LL * p);
    Centre(x);
    Centre(y);
    CheckFinite(routine, x, y);

    const std::size_t rows = x.size() - p;
    GslMatrix design(gsl_matrix_alloc(rows, 2 * static_cast<std::size_t>(p)));
    // The lags of x fill columns 0..p-1 and those of y columns p..2p-1, so one design serves both
    // targets.
    FillLags(design.get(), x, p, 0);
    FillLags(design.get(), y, p, p);
    std::vector<float> ex, ey;
    FitResiduals(design.get(), x, p, ex);
    FitResiduals(design.get(), y, p, ey);
    // Determinant of the 2 by 2 covariance matrix of the residuals; the smaller it is, the better
    // the two equations fit jointly.
    return Stat_Covariance(ex, ex) * Stat_Covariance(ey, ey) - Stat_Covariance(ex, ey) * Stat_Covariance(ey, ex);
}

int GCM_FindModelOrder(std::vector<float>& x, std::vector<float>& y, int start, int end)
{
    const char* routine = "GCM_FindModelOrder";
    CheckOrder(routine, start);
    if (end < start)
        ExitWithMessage(std::cerr, routine, ": empty order range ", start, " to ", end);
    // Checking the longest order up front covers all the shorter ones, so the search cannot stop
    // halfway for lack of data.
    CheckLengths(routine, x, y, end, 3LL * end);

    const double N = static_cast<double>(x.size());
    GslVector criteria(gsl_vector_alloc(static_cast<std::size_t>(end - start) + 1));
    for (int p = start; p <= end; ++p)
    {
        const float determinant = GCM_FindModelOrder_Regress(x, y, p);
        // Rounding or a perfect fit can leave a determinant of 0 or below, where gsl_sf_log would
        // call GSL's error handler; such an order gets L = 0 instead.
        const double L = determinant > 0 ? gsl_sf_log(determinant) : 0.0;
        // Schwarz criterion: the two equations have 2p coefficients each, so 4p are penalised by
        // ln(N) / N apiece. For N = 100 and p = 2 the penalty is 4.605 * 8 / 100, about 0.368.
        const double criterion = gsl_sf_log(N) * 4.0 * p / N + L;
        gsl_vector_set(criteria.get(), p - start, static_cast<float>(criterion));
    }
    // GSL returns the lowest index among equal minima, so a tie goes to the smaller order.
    return start + static_cast<int>(gsl_vector_min_index(criteria.get()));
}

void GCM_Regress(std::vector<float>& x, std::vector<float>& y, int p, std::vector<float>& out)
{
    const char* routine = "GCM_Regress";
    CheckOrder(routine, p);
    // One value more than the order search asks for, so that df below is at least 1 and the F
    // statistics have a valid denominator.
    CheckLengths(routine, x, y, p, 3LL * p + 1);
    Centre(x);
    Centre(y);
    CheckFinite(routine, x, y);

    const std::size_t rows = x.size() - p;
    std::vector<float> ex, ey;

    GslMatrix unrestricted(gsl_matrix_alloc(rows, 2 * static_cast<std::size_t>(p)));
    FillLags(unrestricted.get(), x, p, 0);
    FillLags(unrestricted.get(), y, p, p);
    FitResiduals(unrestricted.get(), x, p, ex);
    FitResiduals(unrestricted.get(), y, p, ey);
    // Taken before the restricted fits, which reuse ex and ey and overwrite these residuals.
    const float Ux = SumOfSquares(ex), Uy = SumOfSquares(ey);
    const float ux = Stat_Covariance(ex, ex), uy = Stat_Covariance(ey, ey);

    GslMatrix restricted(gsl_matrix_alloc(rows, p));
    FillLags(restricted.get(), x, p, 0);
    FitResiduals(restricted.get(), x, p, ex);
    // Reuses the matrix, which is possible only because the fit of x on its own lags is already
    // done.
    FillLags(restricted.get(), y, p, 0);
    FitResiduals(restricted.get(), y, p, ey);
    const float Rx = SumOfSquares(ex), Ry = SumOfSquares(ey);
    const float rx = Stat_Covariance(ex, ex), ry = Stat_Covariance(ey, ey);

    // Rows minus the coefficients of the unrestricted equation: (N - p) - 2p. For N = 100 and p =
    // 2 that is 98 - 4 = 94.
    const long long df = static_cast<long long>(x.size()) - 3LL * p;
    // Fx measures how much the lags of y reduce the error in predicting x, so a large Fx and a
    // small Px speak for an influence of y on x. Fy is the reverse direction.
    const float Fx = ((Rx - Ux) / p) / (Ux / df);
    const float Fy = ((Ry - Uy) / p) / (Uy / df);
    const float Px = static_cast<float>(UpperTail(Fx, p, static_cast<double>(df)));
    const float Py = static_cast<float>(UpperTail(Fy, p, static_cast<double>(df)));
    // Near 0 when the other series' lags do not help; a residual variance halved by them gives ln
    // 2, about 0.693.
    const float Gx = static_cast<float>(NaturalLog(rx / ux));
    const float Gy = static_cast<float>(NaturalLog(ry / uy));

    // The order is part of the contract: the GCA overload with alpha reads entries 0 and 1 as the
    // p-values.
    out.clear();
    out.push_back(Px);
    out.push_back(Py);
    out.push_back(Gx);
    out.push_back(Gy);
    out.push_back(Fx);
    out.push_back(Fy);
    out.push_back(Gx - Gy);
    out.push_back(Gy - Gx);
}

// Appends its two decisions without clearing the vector, so pass an empty one to find them at 0
// and 1. The bound is inclusive: with alpha 0.05, a p-value equal to halfAlpha gives 1.
void GCM_FindSignificance(std::vector<float>& pvalues, float alpha, float& halfAlpha, std::vector<float>& decisions)
{
    if (pvalues.size() < 2)
        ExitWithMessage(std::cerr, "GCM_FindSignificance: needs two p-values, got ", pvalues.size());
    halfAlpha = alpha / 2;
    decisions.push_back(pvalues[0] <= halfAlpha ? 1.0f : 0.0f);
    decisions.push_back(pvalues[1] <= halfAlpha ? 1.0f : 0.0f);
}

std::vector<float> GCA(std::vector<float>& x, std::vector<float>& y, int flag)
{
    // GCM_Diff copies even with flag 0, so the centring done further on never reaches the caller's
    // x and y.
    std::vector<float> xd = GCM_Diff(x, flag);
    std::vector<float> yd = GCM_Diff(y, flag);
    const int p = GCM_FindModelOrder(xd, yd, const_int_LAGMIN, const_int_LAGMAX);
    std::vector<float> result;
    GCM_Regress(xd, yd, p, result);
    return result;
}

std::vector<float> GCA(std::vector<float>& x, std::vector<float>& y, int flag, float alpha)
{
    const std::vector<float> result = GCA(x, y, flag);
    std::vector<float> decisions;
    for (int k = 0; k < 2; ++k)
    {
        float q = result[k];
        // Folds q to its distance from the nearer end of 0..1, so both tails count: with alpha
        // 0.05, 0.01 and 0.99 both give 1. A NaN fails both comparisons and gives 0.
        if (q > 1 - q)
            q = 1 - q;
        decisions.push_back(q < 0.5f * alpha ? 1.0f : 0.0f);
    }
    return decisions;
}

} // namespace ZRN
