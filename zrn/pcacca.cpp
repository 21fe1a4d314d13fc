/*
 * Correlates and standardises float series and reduces sets of them to principal components. The
 * volume form of zrPCA collects the series of the matching voxels and passes them to the list
 * form, which lays them out with time points as rows and series as columns.
 * principleComponentAnalysis then centres that matrix, forms the covariance, has it decomposed and
 * projects the rows on the eigenvectors. Sizes are checked before work matrices are allocated,
 * because a failed check ends the process. Matrices and offset vectors come from the PRAX
 * allocators and go back through the matching free functions once the results are copied out.
 */
#include "pcacca.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>

#include <unistd.h>

namespace ZRN
{

namespace
{

// The callers exclude an empty v, for which this would be 0 / 0, a NaN.
float Mean(const std::vector<float>& v)
{
    float sum = 0;
    for (float value : v)
        sum += value;
    return sum / static_cast<float>(v.size());
}

// Population standard deviation around mean.
float PopulationDeviation(const std::vector<float>& v, float mean)
{
    float sum = 0;
    for (float value : v)
        sum += (value - mean) * (value - mean);
    // For {1, 3} around 2 the squares sum to 2, giving sqrt(2 / 2) = 1; a divisor of n - 1 would
    // give about 1.41.
    return std::sqrt(sum / static_cast<float>(v.size()));
}

// The covariance, the eigenvectors and the decomposition's two float copies
// take 24 bytes per element of a d x d matrix; a request that cannot fit in
// the machine's memory is refused before anything is allocated.
void CheckWorkStorage(int d)
{
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    // sysconf returns -1 for a value it cannot determine; the request then goes ahead unchecked.
    if (pages <= 0 || pageSize <= 0)
        return;
    // Formed in double because d * d can leave the int range: d = 50000 gives 2.5e9 elements, or
    // 6e10 bytes.
    const double needed = 24.0 * static_cast<double>(d) * static_cast<double>(d);
    if (needed > static_cast<double>(pages) * static_cast<double>(pageSize))
        ExitWithMessage(std::cerr, "principleComponentAnalysis: the covariance of ", d,
                        " variables needs more memory than this machine has");
}

} // namespace

float pearsonCorrelation(std::vector<float> a, std::vector<float> b)
{
    // The product loop below indexes b with the positions of a, so a shorter b would be read past
    // its end.
    if (b.size() < a.size())
        ExitWithMessage(std::cerr, "pearsonCorrelation: the second series has ", b.size(),
                        " values, fewer than the first (", a.size(), ")");
    if (a.empty())
        return 0;
    const float meanA = Mean(a), meanB = Mean(b);
    const float spread = PopulationDeviation(a, meanA) * PopulationDeviation(b, meanB);
    if (spread == 0)
        return 0;
    float sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += (a[i] - meanA) * (b[i] - meanB);
    // For {1, 2, 3} and {2, 4, 6} the products sum to 4, and 4 / 3 over a spread of 4 / 3 gives 1.
    return (sum / static_cast<float>(a.size())) / spread;
}

void normalizeVector(std::vector<float>& v)
{
    if (v.empty())
        return;
    // Mean and deviation are both fixed before the loop overwrites the values they are taken from.
    const float mean = Mean(v);
    const float deviation = PopulationDeviation(v, mean);
    for (float& value : v)
        value = deviation > 0 ? (value - mean) / deviation : value - mean;
}

void principleComponentAnalysis(MatrixPrax* data, float* eig, MatrixPrax* scores)
{
    const int n = data->height, d = data->width;
    // The covariance below divides by n - 1, which is zero for a single observation.
    if (n < 2)
        ExitWithMessage(std::cerr, "principleComponentAnalysis: needs at least two observations, got ", n);
    if (scores->height != n || scores->width != d)
        ExitWithMessage(std::cerr, "principleComponentAnalysis: the scores matrix is ", scores->height, " x ",
                        scores->width, ", the data ", n, " x ", d);
    CheckWorkStorage(d);

    // Centre the columns; keep a column-major copy for the covariance sums.
    float* mean = Falloc1d(d);
    std::vector<double> columns(static_cast<std::size_t>(n) * d);
    for (int j = 0; j < d; ++j)
    {
        float sum = 0;
        for (int r = 0; r < n; ++r)
            sum += data->data[r][j];
        mean[j] = sum / n;
        double* column = &columns[static_cast<std::size_t>(j) * n];
        for (int r = 0; r < n; ++r)
        {
            // The centred values stay in data, since the projection on the eigenvectors reads them
            // again.
            data->data[r][j] -= mean[j];
            column[r] = data->data[r][j];
        }
    }
    std::free(mean);

    MatrixPrax* C = nullptr;
    CreateMatrix(&C, d, d);
    for (int k = 0; k < d; ++k)
    {
        const double* ck = &columns[static_cast<std::size_t>(k) * n];
        // The covariance is symmetric, so only l >= k is summed and then mirrored: d = 3 takes 6
        // sums, not 9.
        for (int l = k; l < d; ++l)
        {
            const double* cl = &columns[static_cast<std::size_t>(l) * n];
            float sum = 0;
            for (int r = 0; r < n; ++r)
                sum += ck[r] * cl[r];
            C->data[k][l] = C->data[l][k] = sum / (n - 1);
        }
    }
    // Swapping with a temporary gives the memory back before the decomposition; clear() would keep
    // the capacity.
    std::vector<double>().swap(columns);

    float* values = vectorPRAX(0, d - 1);
    MatrixPrax* E = nullptr;
    CreateMatrix(&E, d, d);
    Mat_Calculate_EigenVectors_EigenValues(C, values, E, 0);
    FreeMatrix(C);

    std::vector<double> vector(d);
    for (int l = 0; l < d; ++l)
    {
        // Eigenvector l is column l of E, scattered over its rows; the copy makes it contiguous
        // for the n dot products.
        for (int i = 0; i < d; ++i)
            vector[i] = E->data[i][l];
        float squares = 0;
        for (int m = 0; m < n; ++m)
        {
            const double* row = data->data[m];
            float sum = 0;
            for (int i = 0; i < d; ++i)
                sum += vector[i] * row[i];
            scores->data[m][l] = sum;
            squares += scores->data[m][l] * scores->data[m][l];
        }
        // Scaling waits until the whole column is projected, as its length needs the n scores; the
        // test avoids dividing by zero.
        const float length = std::sqrt(squares);
        if (length > 0)
            for (int m = 0; m < n; ++m)
                scores->data[m][l] /= length;
        eig[l] = values[l];
    }

    FreeMatrix(E);
    free_vectorPRAX(values, 0, d - 1);
}

void zrPCA(NEWIMAGE::volume4D<float>& bold, NEWIMAGE::volume<float>& mask, int label, std::vector<float>& eig,
           std::vector<std::vector<float>>& comps)
{
    if (bold.xsize() != mask.xsize() || bold.ysize() != mask.ysize() || bold.zsize() != mask.zsize())
        ExitWithMessage(std::cerr, "zrPCA: the BOLD series has ", bold.xsize(), " x ", bold.ysize(), " x ",
                        bold.zsize(), " voxels, the mask ", mask.xsize(), " x ", mask.ysize(), " x ", mask.zsize());

    const NEWIMAGE::volume4D<float>& series4D = bold;
    const NEWIMAGE::volume<float>& labels = mask;
    const int T = bold.tsize();
    std::vector<std::vector<float>> series;
    for (int z = 0; z < labels.zsize(); ++z)
        for (int y = 0; y < labels.ysize(); ++y)
            for (int x = 0; x < labels.xsize(); ++x)
            {
                // The label of a voxel is its value truncated towards zero;
                // a value that is not finite belongs to no label.
                if (std::trunc(static_cast<double>(labels(x, y, z))) != label)
                    continue;
                // The reference s taken next holds only until another emplace_back, which may move
                // the list.
                series.emplace_back(T);
                std::vector<float>& s = series.back();
                for (int t = 0; t < T; ++t)
                    s[t] = series4D(x, y, z, t);
            }
    zrPCA(series, eig, comps);
}

void zrPCA(std::vector<std::vector<float>>& series, std::vector<float>& eig, std::vector<std::vector<float>>& comps)
{
    // Has to precede the read of series[0]; a label without voxels arrives here as an empty list.
    if (series.empty())
    {
        eig.clear();
        comps.clear();
        return;
    }
    const std::size_t T = series[0].size(), V = series.size();
    for (std::size_t i = 1; i < V; ++i)
        if (series[i].size() != T)
            ExitWithMessage(std::cerr, "zrPCA: series ", i, " has ", series[i].size(), " values, series 0 has ", T);
    if (T < 2)
        ExitWithMessage(std::cerr, "zrPCA: needs at least two time points, got ", T);
    // Matrix sizes are int, so larger counts must be refused before the casts.
    if (T > INT_MAX || V > INT_MAX)
        ExitWithMessage(std::cerr, "zrPCA: too many series or time points");
    const int rows = static_cast<int>(T), columns = static_cast<int>(V);

    // The values are copied and transposed, so the centring does not touch the caller's series.
    MatrixPrax* data = nullptr;
    CreateMatrix(&data, rows, columns);
    for (int t = 0; t < rows; ++t)
        for (int i = 0; i < columns; ++i)
            data->data[t][i] = series[i][t];

    float* values = vectorPRAX(0, columns - 1);
    MatrixPrax* scores = nullptr;
    CreateMatrix(&scores, rows, columns);
    principleComponentAnalysis(data, values, scores);

    eig.assign(values, values + columns);
    comps.assign(V, std::vector<float>(T));
    for (int k = 0; k < columns; ++k)
        for (int t = 0; t < rows; ++t)
            comps[k][t] = static_cast<float>(scores->data[t][k]);

    FreeMatrix(data);
    FreeMatrix(scores);
    free_vectorPRAX(values, 0, columns - 1);
}

} // namespace ZRN
