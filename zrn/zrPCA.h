#ifndef ZRN_ZRPCA_H
#define ZRN_ZRPCA_H

#include <vector>

namespace ZRN
{

class CPrivacyPCA;

// Principal axes of a set of sample points (one sample per row), on ALGLIB's
// pcabuildbasis. The axes come out as the columns of the basis, largest
// variance first.
class CPCA
{
  public:
    CPCA();
    ~CPCA();
    CPCA(const CPCA&) = delete;
    CPCA& operator=(const CPCA&) = delete;

    // Takes rows x (length of row 0) values; a row longer than row 0 gives its
    // first values only. An empty input, an empty row 0 or a row shorter than
    // row 0 leaves no data (sizes 0).
    void SetData(std::vector<std::vector<double>>& inputData);

    // basis[r][k] is component r of axis k. Returns the decomposition's code:
    // 1 on success, negative on failure (then basis and variance hold zeros of
    // the data's width, or nothing without data; -1 without data).
    int DoPCA(std::vector<std::vector<double>>& basis, std::vector<double>& variance);
    int DoPCA(std::vector<std::vector<double>>& basis);

  private:
    CPrivacyPCA* data;
};

} // namespace ZRN

#endif
