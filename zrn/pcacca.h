#ifndef ZRN_PCACCA_H
#define ZRN_PCACCA_H

// Pearson correlation, z-scores and covariance-based principal component
// analysis on the PRAX matrices, including the PCA of the voxel time series
// inside one labelled region of a 4-D image. Computed in float; prints
// nothing. The eigen-decomposition used is not reentrant: one thread at a
// time.
//
// Arguments that cannot be analysed (series of unequal length, sizes that do
// not match, fewer than two observations) end the process with one line on
// the error stream and status 1.

#include <vector>

#include "newimage/newimage.h"
#include "velmorCommon.h"

namespace ZRN
{

// Correlation with population moments over the length of a; b must be at
// least as long. 0 when either series has no spread (or a is empty).
float pearsonCorrelation(std::vector<float> a, std::vector<float> b);

// z-score in place with the population deviation; a series without spread
// is only centred.
void normalizeVector(std::vector<float>& v);

// PCA of the n x d matrix data (n observations of d variables, n >= 2).
// Centres data in place; eig[0..d-1] receives the eigenvalues of the
// covariance in decreasing order and column l of the n x d matrix scores the
// scores of component l, scaled to unit length (a column of length zero stays
// zero).
void principleComponentAnalysis(MatrixPrax* data, float* eig, MatrixPrax* scores);

// PCA of the time series of the voxels whose mask value, truncated towards
// zero, equals label (visited with x fastest, then y, then z); bold and mask
// must have the same spatial size. See the list form.
void zrPCA(NEWIMAGE::volume4D<float>& bold, NEWIMAGE::volume<float>& mask, int label, std::vector<float>& eig,
           std::vector<std::vector<float>>& comps);

// PCA of V series of T values each (T >= 2): eig is replaced by the V
// eigenvalues in decreasing order and comps by V component time courses of T
// values, each of unit length. No series gives empty outputs.
void zrPCA(std::vector<std::vector<float>>& series, std::vector<float>& eig, std::vector<std::vector<float>>& comps);

} // namespace ZRN

#endif
