/*
 * Copies sample rows into an ALGLIB matrix, runs the principal component decomposition on it and
 * hands the result back as plain vectors. SetData fills the state that DoPCA reads, so it must
 * come first; without it the sizes stay 0 and DoPCA returns -1. The matrix is kept between calls,
 * so DoPCA can be repeated on the same data.
 */
#include "zrPCA.h"

#include <dataanalysis.h>

namespace ZRN
{

class CPrivacyPCA
{
  public:
    alglib::ae_int_t nDims = 0;
    alglib::ae_int_t nSamplePoints = 0;
    alglib::ae_int_t info = 0;
    alglib::real_1d_array variances;
    alglib::real_2d_array basisVectorsInOrder;
    alglib::real_2d_array rawData;
    std::vector<double> variancesDiscarded;
};

CPCA::CPCA() : data(new CPrivacyPCA) {}

CPCA::~CPCA() { delete data; }

void CPCA::SetData(std::vector<std::vector<double>>& inputData)
{
    std::size_t rows = inputData.size();
    std::size_t columns = rows == 0 ? 0 : inputData[0].size();
    // One short row sets columns to 0, which also ends the loop. Row lengths 3, 4, 3 give a 3 x 3
    // matrix; 3, 4, 2 give no data.
    for (std::size_t i = 1; i < rows && columns > 0; ++i)
        if (inputData[i].size() < columns) columns = 0;
    if (columns == 0) rows = 0;

    data->nSamplePoints = static_cast<alglib::ae_int_t>(rows);
    data->nDims = static_cast<alglib::ae_int_t>(columns);
    // ALGLIB reads exactly nSamplePoints x nDims values: the matrix must be that size.
    data->rawData.setlength(data->nSamplePoints, data->nDims);
    for (std::size_t i = 0; i < rows; ++i) {
        const std::vector<double>& row = inputData[i];
        for (std::size_t j = 0; j < columns; ++j) data->rawData[i][j] = row[j];
    }
}

int CPCA::DoPCA(std::vector<std::vector<double>>& basis, std::vector<double>& variance)
{
    const std::size_t dims = static_cast<std::size_t>(data->nDims);
    if (data->nSamplePoints == 0 || dims == 0) {
        data->info = -1;
        basis.clear();
        variance.clear();
        return -1;
    }
    try {
        alglib::pcabuildbasis(data->rawData, data->nSamplePoints, data->nDims, data->info, data->variances,
                              data->basisVectorsInOrder);
    } catch (alglib::ap_error&) {
        // Turns an ALGLIB exception into a failure code, so the outputs below are still sized and
        // zeroed.
        data->info = -1;
    }

    const alglib::real_2d_array& axes = data->basisVectorsInOrder;
    // The size checks keep the copy loops from indexing past ALGLIB's arrays.
    const bool complete = data->info > 0 && static_cast<std::size_t>(axes.rows()) == dims &&
                          static_cast<std::size_t>(axes.cols()) == dims &&
                          static_cast<std::size_t>(data->variances.length()) == dims;
    basis.resize(dims);
    for (std::size_t r = 0; r < dims; ++r) {
        basis[r].resize(dims);
        for (std::size_t c = 0; c < dims; ++c) basis[r][c] = complete ? axes[r][c] : 0.0;
    }
    variance.resize(dims);
    for (std::size_t k = 0; k < dims; ++k) variance[k] = complete ? data->variances[k] : 0.0;
    return static_cast<int>(data->info);
}

// The variances go to a member that each such call overwrites.
int CPCA::DoPCA(std::vector<std::vector<double>>& basis) { return DoPCA(basis, data->variancesDiscarded); }

} // namespace ZRN
