#ifndef ZRN_TESTS_FOUNDATION2_PRAXTESTSUPPORT_H
#define ZRN_TESTS_FOUNDATION2_PRAXTESTSUPPORT_H

// What the tests of the matrix toolkit share: a record that owns its rows,
// and the toolkit's fatal error lines.

#include <string>
#include <vector>

#include "support/streams.h"
#include "velmorCommon.h"

namespace zrn_test
{

// A toolkit matrix record holding rows, freed at the end of the scope.
class PraxRecord
{
  public:
    PraxRecord(int height, int width) { ZRN::CreateMatrix(&m, height, width); }
    PraxRecord(const std::vector<std::vector<double>>& rows)
        : PraxRecord(static_cast<int>(rows.size()), rows.empty() ? 0 : static_cast<int>(rows[0].size()))
    {
        for (int h = 0; h < m->height; ++h)
            for (int w = 0; w < m->width; ++w)
                m->data[h][w] = rows[h][w];
    }
    ~PraxRecord() { ZRN::FreeMatrix(m); }
    PraxRecord(const PraxRecord&) = delete;
    PraxRecord& operator=(const PraxRecord&) = delete;

    ZRN::MatrixPrax* operator->() const { return m; }
    ZRN::MatrixPrax* get() const { return m; }
    double* operator[](int h) const { return m->data[h]; }
    std::vector<std::vector<double>> Rows() const
    {
        std::vector<std::vector<double>> rows(m->height, std::vector<double>(m->width));
        for (int h = 0; h < m->height; ++h)
            for (int w = 0; w < m->width; ++w)
                rows[h][w] = m->data[h][w];
        return rows;
    }

  private:
    ZRN::MatrixPrax* m;
};

// The three lines of the toolkit's fatal error routine, as a whole stream.
inline std::string NrError(const std::string& text)
{
    return Exactly("Numerical Recipes run-time error...\n" + text + "\n...now exiting to system...\n");
}

} // namespace zrn_test

#endif
