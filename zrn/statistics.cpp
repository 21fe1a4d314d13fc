// Descriptive statistics, the t-test of two groups and the extremes of a matrix.

#include "velmorCommon.h"

#include <cfloat>
#include <limits>

#include <gsl/gsl_cdf.h>
#include <gsl/gsl_errno.h>

#include <newmat.h>

namespace ZRN
{

// ------------------------------------------------------------- statistics

float StatsSum(std::vector<float>& vector_Input)
{
    float sum = 0;
    for (float v : vector_Input)
        sum += v;
    return sum;
}

float StatsMean(std::vector<float>& vector_Input)
{
    // An empty input divides 0 by 0 and gives NaN.
    const int n = static_cast<int>(vector_Input.size());
    return StatsSum(vector_Input) / n;
}

float StatsVariance(std::vector<float>& vector_Input)
{
    const float mean = StatsMean(vector_Input);
    const int n = static_cast<int>(vector_Input.size());
    float squares = 0;
    for (float v : vector_Input)
        squares += (v - mean) * (v - mean);
    // Sample variance, divided by n - 1: the values 1, 2, 3 have squares 2 and give 2 / 2 = 1. A
    // single value gives 0 / 0, which is NaN.
    return squares / (n - 1);
}

float StatsStdev(std::vector<float>& vector_Input)
{
    return std::sqrt(StatsVariance(vector_Input));
}

float StatsCovariance(std::vector<float>& vector_X, std::vector<float>& vector_Y)
{
    if (vector_Y.size() < vector_X.size())
        ExitWithMessage(std::cerr, "length is not equal!");
    const int n = static_cast<int>(vector_X.size());
    float meanX = 0, meanY = 0, products = 0;
    for (int i = 0; i < n; ++i)
    {
        meanX += vector_X[i];
        meanY += vector_Y[i];
        products += vector_X[i] * vector_Y[i];
    }
    meanX /= n;
    meanY /= n;
    // Mean of the products less the product of the means, divided by n and not by n - 1 as in
    // StatsVariance: X = 1, 2, 3 and Y = 2, 4, 6 give 28 / 3 - 2 * 4, about 1.33.
    return products / n - meanX * meanY;
}

void StatsNormalizeHist(std::vector<float>& vector_Input)
{
    // Starting at the smallest normal float keeps an all-zero histogram from dividing by 0, so it
    // stays zero. Beside ordinary sums the amount is lost in rounding: 1 and 3 become 0.25 and
    // 0.75.
    float sum = FLT_MIN;
    for (float v : vector_Input)
        sum = sum + v;
    for (float& v : vector_Input)
        v = v / sum;
}

void StatsNormalizeFisher(std::vector<float>& vector_Input)
{
    const float mean = StatsMean(vector_Input);
    const float stdev = StatsStdev(vector_Input);
    // When every value equals the mean the deviation is 0, and 0 / FLT_MIN gives 0 instead of NaN.
    for (float& v : vector_Input)
        v = (v - mean) / (stdev + FLT_MIN);
}

void StatsTTestEqualVariance(std::vector<float>& group1, std::vector<float>& group2, double& pvalueG1Bigger,
                             double& pvalueG2Bigger)
{
    const float m1 = StatsMean(group1), m2 = StatsMean(group2);
    const float s1 = StatsStdev(group1), s2 = StatsStdev(group2);
    const int size1 = static_cast<int>(group1.size()), size2 = static_cast<int>(group2.size());
    const double nu = static_cast<double>(size1) + size2 - 2;
    // Written as a negated test. Two groups of one value each have nu = 0, no degree of freedom,
    // and get NaN for both results.
    if (!(nu >= 1))
    {
        pvalueG1Bigger = pvalueG2Bigger = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    const float pooledSquares = (size1 - 1) * s1 * s1 + (size2 - 1) * s2 * s2;
    const float sp = static_cast<float>(std::sqrt(pooledSquares / nu));
    // Same as (m1 - m2) / (sp * sqrt(1 / size1 + 1 / size2)). With 8 values in each group the
    // factor is sqrt(64) / sqrt(16) = 2.
    const double t = std::sqrt(static_cast<double>(size1) * size2) * (m1 - m2) / sp
                     / std::sqrt(static_cast<double>(size1) + size2);
    // GSL's default handler aborts the process; its tails return NaN instead.
    gsl_error_handler_t* previous = gsl_set_error_handler_off();
    // The lower tail rises towards 1 the further m1 lies above m2, and the upper tail is its
    // complement. Equal means give 0.5 for both.
    pvalueG1Bigger = gsl_cdf_tdist_P(t, nu);
    pvalueG2Bigger = gsl_cdf_tdist_Q(t, nu);
    gsl_set_error_handler(previous);
}

float FindMaxValueMatrix(NEWMAT::Matrix& matrix, int& line, int& col)
{
    // Only entries above this bound are found. Without one, the bound is returned and line and col
    // keep the caller's values; otherwise they count from 1, as NEWMAT does.
    float best = -1e30f;
    for (int r = 1; r <= matrix.Nrows(); ++r)
        for (int c = 1; c <= matrix.Ncols(); ++c)
            if (matrix(r, c) > static_cast<double>(best))
            {
                line = r;
                col = c;
                best = static_cast<float>(matrix(r, c));
            }
    return best;
}

float FindMinValueMatrix(NEWMAT::Matrix& matrix, int& line, int& col)
{
    // Mirrors FindMaxValueMatrix: an entry must lie below this bound to be found, and NaN entries
    // are passed over.
    float best = 1e30f;
    for (int r = 1; r <= matrix.Nrows(); ++r)
        for (int c = 1; c <= matrix.Ncols(); ++c)
            if (matrix(r, c) < static_cast<double>(best))
            {
                line = r;
                col = c;
                best = static_cast<float>(matrix(r, c));
            }
    return best;
}

} // namespace ZRN
