#ifndef ZRN_VELMORCOMMON_H
#define ZRN_VELMORCOMMON_H

// Utilities of the library: printers and float-series templates, stream
// openers that end the process on failure, MetaImage header readers,
// whitespace text matrices, name lists and columns, string-and-integer
// concatenation, byte order, descriptive statistics and matrix extremes.
//
// The series and string operators below live in namespace ZRN: call sites
// outside it need `using namespace ZRN;` (without it `s += 5` appends the
// character 5), and a literal must be made a std::string first
// (`std::string("roi.") + k`, never `"roi." + k`).

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Vector3D.h"

namespace NEWMAT
{
class Matrix;
}

namespace ZRN
{

// ---------------------------------------------------------------- printers

template <typename T>
std::ostream& operator<<(std::ostream& out, const Vector3D<T>& src)
{
    out << src.x << " " << src.y << " " << src.z;
    return out;
}

template <typename T>
std::ostream& operator<<(std::ostream& out, Vector3D<T>& src)
{
    out << src.x << " " << src.y << " " << src.z;
    return out;
}

// Every element followed by one blank; no line end.
template <typename T>
std::ostream& operator<<(std::ostream& out, std::vector<T>& src)
{
    for (const T& v : src)
        out << v << " ";
    return out;
}

// ----------------------------------------------------------- float series

// Scales vec IN PLACE and returns vec itself.
template <typename T>
std::vector<T>& operator*(std::vector<T>& vec, float ratio)
{
    for (T& v : vec)
        v = v * ratio;
    return vec;
}

template <typename T>
std::vector<T>& operator*=(std::vector<T>& vec, float den)
{
    for (T& v : vec)
        v = v * den;
    return vec;
}

// Adds vec2 into vec1 over the length both have.
template <typename T>
std::vector<T>& operator+=(std::vector<T>& vec1, std::vector<T>& vec2)
{
    const std::size_t n = vec1.size() < vec2.size() ? vec1.size() : vec2.size();
    for (std::size_t i = 0; i < n; ++i)
        vec1[i] = vec1[i] + vec2[i];
    return vec1;
}

// Sum of absolute differences; series of different length end the process.
template <typename T>
float L1Distance(const std::vector<T>& vec, const std::vector<T>& obj)
{
    if (vec.size() != obj.size())
    {
        std::cerr << "length is not equal!" << std::endl;
        std::exit(1);
    }
    float total = 0;
    for (std::size_t i = 0; i < vec.size(); ++i)
        total += std::fabs(vec[i] - obj[i]);
    return total;
}

// Correlation of two series the caller has already centred, over the indices
// start to end - 1 (the window clamped to both series). The 1e-6 in the
// denominator makes an all-zero window give 0.
template <typename T>
float CoorelOfTwoCenteredSeries(const std::vector<T>& centeredSerie1, const std::vector<T>& centeredSerie2,
                                int start, int end)
{
    long first = start < 0 ? 0 : start;
    long last = end;
    if (last > static_cast<long>(centeredSerie1.size()))
        last = static_cast<long>(centeredSerie1.size());
    if (last > static_cast<long>(centeredSerie2.size()))
        last = static_cast<long>(centeredSerie2.size());

    double ss1 = 0, ss2 = 0;
    for (long i = first; i < last; ++i)
    {
        ss1 += static_cast<float>(centeredSerie1[i] * centeredSerie1[i]);
        ss2 += static_cast<float>(centeredSerie2[i] * centeredSerie2[i]);
    }
    const double denominator = std::sqrt(ss1) * std::sqrt(ss2) + 1e-6;
    float numerator = 0;
    for (long i = first; i < last; ++i)
        numerator += static_cast<float>(centeredSerie1[i] * centeredSerie2[i]);
    return static_cast<float>(numerator / denominator);
}

template <typename T>
float AbsCoorelOfTwoCenteredSeries(const std::vector<T>& centeredSerie1, const std::vector<T>& centeredSerie2,
                                   int start, int end)
{
    return std::fabs(CoorelOfTwoCenteredSeries(centeredSerie1, centeredSerie2, start, end));
}

// The first largest element and its position; an empty vector gives index -1
// and leaves value untouched.
template <typename T>
void findMaxValueAndIndex(const std::vector<T>& vec, T& value, int& index)
{
    if (vec.empty())
    {
        index = -1;
        return;
    }
    value = vec[0];
    index = 0;
    for (std::size_t i = 1; i < vec.size(); ++i)
        if (vec[i] > value)
        {
            value = vec[i];
            index = static_cast<int>(i);
        }
}

template <typename T>
void findMinValueAndIndex(const std::vector<T>& vec, T& value, int& index)
{
    if (vec.empty())
    {
        index = -1;
        return;
    }
    value = vec[0];
    index = 0;
    for (std::size_t i = 1; i < vec.size(); ++i)
        if (vec[i] < value)
        {
            value = vec[i];
            index = static_cast<int>(i);
        }
}

// ------------------------------------------------------------ stream openers
// On failure each writes "Error while opening file :" and the name on the
// error stream and ends the process with status 1. A directory is a failure.

void OpenReadStrmAscii(std::fstream& strm, const char* fileName);
void OpenReadStrmAscii(std::fstream& strm, const std::string& fileName);
void OpenWriteStrmAscii(std::fstream& strm, const char* fileName);
void OpenWriteStrmAscii(std::fstream& strm, const std::string& fileName);
void OpenReadStrmBinary(std::fstream& strm, const char* fileName);
void OpenReadStrmBinary(std::fstream& strm, const std::string& fileName);
void OpenWriteStrmBinary(std::fstream& strm, const char* fileName);
void OpenWriteStrmBinary(std::fstream& strm, const std::string& fileName);

// ---------------------------------------------------------- MetaImage headers
// Each reads the first line containing its key: the key, "=", three numbers.
// A missing key, fewer than three numbers, a count below 1, more than 2^31
// cells, or a spacing that is not finite and positive end the process with
// one line on the error stream and status 1.

void GetOffsetFromMHD(const char* fileName, Vector3D<float>& offset);          // "Offset"
void GetDimsFromMHD(const char* fileName, Vector3D<float>& dims);              // "ElementSpacing"
void GetSizesFromMHD(const char* fileName, Vector3D<unsigned long>& sizes);    // "DimSize"
void GetSizesFromMHD(const char* fileName, Vector3D<float>& sizes);            // "DimSize", as floats
// Reads nothing and leaves its outputs unchanged.
void GetMetaInfoFromMHD(std::string fileName, Vector3D<float>& offset, Vector3D<float>& dims,
                        Vector3D<float>& sizes);
// The nearest voxel: (coord - offset) / dims + 0.5, truncated; 0 below the first voxel.
void GetImgGridFromPhysicalCoord(const Vector3D<float>& phisicalCoord, Vector3D<unsigned long>& imageCoord,
                                 const Vector3D<float>& offSet, const Vector3D<float>& dims);

// ------------------------------------------ text matrices, columns, name lists

// REPLACES dst by the numbers read from values, up to the first word that is
// not a number of type T.
template <typename T>
void ReadVectorFromString(std::vector<T>& dst, std::string& values)
{
    std::istringstream strm(values);
    dst.clear();
    T value;
    while (strm >> value)
        dst.push_back(value);
}

// REPLACES matT by the transpose of mat: as many rows as row 0 of mat has
// values; values of longer rows beyond that are dropped, shorter rows leave
// zeros. An empty mat gives an empty matT.
template <typename T>
void TransposeMatrix(std::vector<std::vector<T>>& mat, std::vector<std::vector<T>>& matT)
{
    std::vector<std::vector<T>> result;
    if (!mat.empty())
    {
        const std::size_t cols = mat[0].size();
        result.assign(cols, std::vector<T>(mat.size(), T(0)));
        for (std::size_t r = 0; r < mat.size(); ++r)
        {
            const std::size_t n = mat[r].size() < cols ? mat[r].size() : cols;
            for (std::size_t c = 0; c < n; ++c)
                result[c][r] = mat[r][c];
        }
    }
    matT.swap(result);
}

// Text matrices: the readers APPEND one row per non-empty line; the writers
// truncate and write every value followed by one blank, a line end per row.
void ReadIntMatrix(std::string fileName, std::vector<std::vector<int>>& mat);
void ReadFloatMatrix(std::string fileName, std::vector<std::vector<float>>& mat);
void SaveIntMatrix(std::string outFileName, std::vector<std::vector<int>>& mat);
void SaveFloatMatrix(std::string fileName, std::vector<std::vector<float>>& mat);
void TransposeIntMatrix(std::string infile, std::string outFile);
void TransposeFloatMatrix(std::string infile, std::string outFile);

// One element per line.
template <typename T>
void SaveStdVectorAsColumn(std::string fileName, std::vector<T>& vec)
{
    std::fstream strm;
    OpenWriteStrmAscii(strm, fileName);
    for (const T& v : vec)
        strm << v << "\n";
    strm.close();
}

// APPENDS every whitespace-separated word of the file.
void ReadNameList(std::string fileName, std::vector<std::string>& allNames);
// One name per line.
void SaveNameList(std::string fileName, std::vector<std::string>& allNames);

// ---------------------------------------------------------- strings and bytes

// base followed by the decimal text of index: "roi." and 5 give "roi.5".
std::string operator+(std::string base, int index);
std::string& operator+=(std::string& base, int index);

bool IsBigEndian();
// Reverses the n bytes at b in place.
void ByteSwap(unsigned char* b, int n);

// ------------------------------------------------------------- statistics
// Single-precision sums from element 0 upwards.

float StatsSum(std::vector<float>& vector_Input);
float StatsMean(std::vector<float>& vector_Input);
// Sample variance (divided by n - 1) and its square root.
float StatsVariance(std::vector<float>& vector_Input);
float StatsStdev(std::vector<float>& vector_Input);
// Population covariance (divided by the length of vector_X); a shorter
// vector_Y ends the process with "length is not equal!".
float StatsCovariance(std::vector<float>& vector_X, std::vector<float>& vector_Y);
// In place: divided by the sum (started at FLT_MIN, so all zeros stay zero).
void StatsNormalizeHist(std::vector<float>& vector_Input);
// In place: (x - mean) / (stdev + FLT_MIN).
void StatsNormalizeFisher(std::vector<float>& vector_Input);
// Two-sample t-test with pooled variance: pvalueG1Bigger = P(T <= t),
// pvalueG2Bigger = P(T > t); both NaN with fewer than one degree of freedom.
void StatsTTestEqualVariance(std::vector<float>& group1, std::vector<float>& group2, double& pvalueG1Bigger,
                             double& pvalueG2Bigger);

// The largest (smallest) element and its 1-based row and column; ties keep
// the first in row-major order. An empty matrix returns -1e30 (1e30) and
// leaves line and col untouched.
float FindMaxValueMatrix(NEWMAT::Matrix& matrix, int& line, int& col);
float FindMinValueMatrix(NEWMAT::Matrix& matrix, int& line, int& col);

} // namespace ZRN

#endif
