#ifndef ZRN_GRANGERCAUSALITY_H
#define ZRN_GRANGERCAUSALITY_H

// Bivariate Granger causality of two time series x and y by least-squares
// autoregression (GSL): the model order is chosen by an information
// criterion, unrestricted models (both series' past) and restricted models
// (the target's own past only) are fitted, and F tests tell whether the past
// of one series improves the prediction of the other.
//
// Series are passed by non-const reference. The length N of a pair is the
// length of x; y must be at least as long. Arguments the fits cannot work
// with (y shorter than x, an order below 1, a series too short for the order,
// a value that is not finite, an empty order range) end the process with one
// line on the error stream and status 1. Quantities that are undefined for
// the data, such as the F statistic of a series the fits reproduce exactly
// (a constant one), come out NaN, and a NaN p-value is never significant.

#include <vector>

namespace ZRN
{

// The range of model orders that GCA searches.
const int const_int_LAGMIN = 1;
const int const_int_LAGMAX = 10;

// Descriptive statistics in float.
float Stat_Mean(std::vector<float>& v);
// Sample variance (divisor count - 1).
float Stat_Variance(std::vector<float>& v);
float Stat_Stdev(std::vector<float>& v);
// Population covariance: mean of v[i] w[i] over the count of v, minus the
// product of the means. w must be at least as long as v.
float Stat_Covariance(std::vector<float>& v, std::vector<float>& w);
// z-score in place with the sample deviation; a series without spread (a
// constant one, or a single value) is only centred.
void Stat_Normalize(std::vector<float>& v);

// A new series of the same length. flag 1: first difference, flag 2: second
// difference (the first one or two values kept as they are); flag 0: a copy.
// Any other flag gives a copy after "using 0 diffflag! " on the standard
// output.
std::vector<float> GCM_Diff(std::vector<float>& v, int flag);

// Centres x and y in place and returns the determinant of the residual
// covariance of the unrestricted model of order p. Needs N >= 3p.
float GCM_FindModelOrder_Regress(std::vector<float>& x, std::vector<float>& y, int p);

// The order in start..end with the smallest criterion ln(N) 4p / N + ln(det),
// the lowest on ties. Centres x and y in place. Needs N >= 3 end.
int GCM_FindModelOrder(std::vector<float>& x, std::vector<float>& y, int start, int end);

// Centres x and y in place and replaces out by the 8 values of order p:
// P_x, P_y (p-values of the F tests in the equations of x and of y), G_x, G_y
// (log ratios of restricted to unrestricted residual variance), F_x, F_y,
// G_x - G_y, G_y - G_x. Needs N > 3p.
void GCM_Regress(std::vector<float>& x, std::vector<float>& y, int p, std::vector<float>& out);

// halfAlpha = alpha / 2; appends to decisions 1 or 0 for pvalues[0] and
// pvalues[1] (significant when p <= halfAlpha).
void GCM_FindSignificance(std::vector<float>& pvalues, float alpha, float& halfAlpha, std::vector<float>& decisions);

// Differences both series by flag, chooses the order in
// const_int_LAGMIN..const_int_LAGMAX and fits it; x and y are unchanged.
// Returns the two decisions for the equations of x and y: 1 when the p-value,
// folded to min(p, 1 - p), is below alpha / 2.
std::vector<float> GCA(std::vector<float>& x, std::vector<float>& y, int flag, float alpha);
// The same, returning the 8 values of GCM_Regress.
std::vector<float> GCA(std::vector<float>& x, std::vector<float>& y, int flag);

} // namespace ZRN

#endif
