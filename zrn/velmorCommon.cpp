#include "velmorCommon.h"

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <limits>

#include <sys/stat.h>

#include <gsl/gsl_cdf.h>
#include <gsl/gsl_errno.h>

#include <newmat.h>

namespace ZRN
{

// ------------------------------------------------------------ stream openers

namespace
{

void OpenOrExit(std::fstream& strm, const char* fileName, std::ios_base::openmode mode)
{
    // A directory opens for reading on Linux and then reads as empty.
    struct stat info;
    const bool isDirectory = stat(fileName, &info) == 0 && S_ISDIR(info.st_mode);
    if (!isDirectory)
        strm.open(fileName, mode);
    if (isDirectory || strm.fail())
    {
        std::cerr << "Error while opening file :" << fileName << std::endl;
        std::exit(1);
    }
}

} // namespace

void OpenReadStrmAscii(std::fstream& strm, const char* fileName)
{
    OpenOrExit(strm, fileName, std::ios::in);
}

void OpenReadStrmAscii(std::fstream& strm, const std::string& fileName)
{
    OpenOrExit(strm, fileName.c_str(), std::ios::in);
}

void OpenWriteStrmAscii(std::fstream& strm, const char* fileName)
{
    OpenOrExit(strm, fileName, std::ios::out | std::ios::trunc);
}

void OpenWriteStrmAscii(std::fstream& strm, const std::string& fileName)
{
    OpenOrExit(strm, fileName.c_str(), std::ios::out | std::ios::trunc);
}

void OpenReadStrmBinary(std::fstream& strm, const char* fileName)
{
    OpenOrExit(strm, fileName, std::ios::in | std::ios::binary);
}

void OpenReadStrmBinary(std::fstream& strm, const std::string& fileName)
{
    OpenOrExit(strm, fileName.c_str(), std::ios::in | std::ios::binary);
}

void OpenWriteStrmBinary(std::fstream& strm, const char* fileName)
{
    OpenOrExit(strm, fileName, std::ios::out | std::ios::trunc | std::ios::binary);
}

void OpenWriteStrmBinary(std::fstream& strm, const std::string& fileName)
{
    OpenOrExit(strm, fileName.c_str(), std::ios::out | std::ios::trunc | std::ios::binary);
}

// ---------------------------------------------------------- MetaImage headers

namespace
{

[[noreturn]] void HeaderError(const char* key, const char* fileName, const char* problem)
{
    std::cerr << "MetaImage header " << fileName << ": key " << key << " " << problem << std::endl;
    std::exit(1);
}

// The three numbers after the key and "=" on the first line that contains key.
template <typename T>
Vector3D<T> ReadHeaderKey(const char* fileName, const char* key)
{
    std::fstream strm;
    OpenReadStrmAscii(strm, fileName);
    std::string line;
    while (std::getline(strm, line))
    {
        if (line.find(key) == std::string::npos)
            continue;
        strm.close();
        std::istringstream words(line);
        std::string keyWord, equals;
        Vector3D<T> values;
        if (!(words >> keyWord >> equals >> values.x >> values.y >> values.z))
            HeaderError(key, fileName, "needs three numbers after the key and '='");
        return values;
    }
    HeaderError(key, fileName, "is missing");
}

void CheckSpacing(const Vector3D<float>& v, const char* key, const char* fileName)
{
    for (float a : {v.x, v.y, v.z})
        if (!std::isfinite(a) || a <= 0)
            HeaderError(key, fileName, "has a spacing that is not finite and positive");
}

} // namespace

void GetOffsetFromMHD(const char* fileName, Vector3D<float>& offset)
{
    offset = ReadHeaderKey<float>(fileName, "Offset");
}

void GetDimsFromMHD(const char* fileName, Vector3D<float>& dims)
{
    const Vector3D<float> spacing = ReadHeaderKey<float>(fileName, "ElementSpacing");
    CheckSpacing(spacing, "ElementSpacing", fileName);
    dims = spacing;
}

void GetSizesFromMHD(const char* fileName, Vector3D<unsigned long>& sizes)
{
    const Vector3D<long long> counts = ReadHeaderKey<long long>(fileName, "DimSize");
    const unsigned long long maxCells = 1ULL << 31;
    unsigned long long total = 1;
    for (long long c : {counts.x, counts.y, counts.z})
    {
        if (c < 1)
            HeaderError("DimSize", fileName, "has a count below 1");
        // total <= 2^31 and c <= 2^31 before each product, so nothing overflows.
        if (static_cast<unsigned long long>(c) > maxCells || (total *= static_cast<unsigned long long>(c)) > maxCells)
            HeaderError("DimSize", fileName, "gives more than 2147483648 cells");
    }
    sizes = counts;
}

void GetSizesFromMHD(const char* fileName, Vector3D<float>& sizes)
{
    Vector3D<unsigned long> counts;
    GetSizesFromMHD(fileName, counts);
    sizes = counts;
}

void GetMetaInfoFromMHD(std::string, Vector3D<float>&, Vector3D<float>&, Vector3D<float>&)
{
}

void GetImgGridFromPhysicalCoord(const Vector3D<float>& phisicalCoord, Vector3D<unsigned long>& imageCoord,
                                 const Vector3D<float>& offSet, const Vector3D<float>& dims)
{
    auto nearest = [](float coord, float origin, float size) -> unsigned long {
        const float voxels = (coord - origin) / size;
        const double rounded = static_cast<double>(voxels) + 0.5;
        if (!(rounded >= 0))
            return 0;
        if (rounded >= static_cast<double>(std::numeric_limits<unsigned long>::max()))
            return std::numeric_limits<unsigned long>::max();
        return static_cast<unsigned long>(rounded);
    };
    imageCoord.x = nearest(phisicalCoord.x, offSet.x, dims.x);
    imageCoord.y = nearest(phisicalCoord.y, offSet.y, dims.y);
    imageCoord.z = nearest(phisicalCoord.z, offSet.z, dims.z);
}

// ------------------------------------------ text matrices, columns, name lists

namespace
{

template <typename T>
void ReadMatrix(const std::string& fileName, std::vector<std::vector<T>>& mat)
{
    std::fstream strm;
    OpenReadStrmAscii(strm, fileName);
    std::string line;
    std::vector<T> row;
    while (std::getline(strm, line))
    {
        if (line.empty())
            continue;
        ReadVectorFromString(row, line);
        mat.push_back(row);
    }
    strm.close();
}

template <typename T>
void SaveMatrix(const std::string& fileName, std::vector<std::vector<T>>& mat)
{
    std::fstream strm;
    OpenWriteStrmAscii(strm, fileName);
    for (const std::vector<T>& row : mat)
    {
        for (const T& v : row)
            strm << v << " ";
        strm << "\n";
    }
    strm.close();
}

} // namespace

void ReadIntMatrix(std::string fileName, std::vector<std::vector<int>>& mat)
{
    ReadMatrix(fileName, mat);
}

void ReadFloatMatrix(std::string fileName, std::vector<std::vector<float>>& mat)
{
    ReadMatrix(fileName, mat);
}

void SaveIntMatrix(std::string outFileName, std::vector<std::vector<int>>& mat)
{
    SaveMatrix(outFileName, mat);
}

void SaveFloatMatrix(std::string fileName, std::vector<std::vector<float>>& mat)
{
    SaveMatrix(fileName, mat);
}

void TransposeIntMatrix(std::string infile, std::string outFile)
{
    std::vector<std::vector<int>> mat, matT;
    ReadIntMatrix(infile, mat);
    TransposeMatrix(mat, matT);
    SaveIntMatrix(outFile, matT);
}

void TransposeFloatMatrix(std::string infile, std::string outFile)
{
    std::vector<std::vector<float>> mat, matT;
    ReadFloatMatrix(infile, mat);
    TransposeMatrix(mat, matT);
    SaveFloatMatrix(outFile, matT);
}

void ReadNameList(std::string fileName, std::vector<std::string>& allNames)
{
    std::fstream strm;
    OpenReadStrmAscii(strm, fileName);
    std::string name;
    while (strm >> name)
        allNames.push_back(name);
    strm.close();
}

void SaveNameList(std::string fileName, std::vector<std::string>& allNames)
{
    std::fstream strm;
    OpenWriteStrmAscii(strm, fileName);
    for (const std::string& name : allNames)
        strm << name << "\n";
    strm.close();
}

// ---------------------------------------------------------- strings and bytes

std::string operator+(std::string base, int index)
{
    base.append(std::to_string(index));
    return base;
}

std::string& operator+=(std::string& base, int index)
{
    base.append(std::to_string(index));
    return base;
}

bool IsBigEndian()
{
    const std::uint16_t probe = 0x4321;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first != 0x21;
}

void ByteSwap(unsigned char* b, int n)
{
    for (int i = 0, j = n - 1; i < j; ++i, --j)
    {
        const unsigned char t = b[i];
        b[i] = b[j];
        b[j] = t;
    }
}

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
    return squares / (n - 1);
}

float StatsStdev(std::vector<float>& vector_Input)
{
    return std::sqrt(StatsVariance(vector_Input));
}

float StatsCovariance(std::vector<float>& vector_X, std::vector<float>& vector_Y)
{
    if (vector_Y.size() < vector_X.size())
    {
        std::cerr << "length is not equal!" << std::endl;
        std::exit(1);
    }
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
    return products / n - meanX * meanY;
}

void StatsNormalizeHist(std::vector<float>& vector_Input)
{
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
    if (!(nu >= 1))
    {
        pvalueG1Bigger = pvalueG2Bigger = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    const float pooledSquares = (size1 - 1) * s1 * s1 + (size2 - 1) * s2 * s2;
    const float sp = static_cast<float>(std::sqrt(pooledSquares / nu));
    const double t = std::sqrt(static_cast<double>(size1) * size2) * (m1 - m2) / sp
                     / std::sqrt(static_cast<double>(size1) + size2);
    // GSL's default handler aborts the process; its tails return NaN instead.
    gsl_error_handler_t* previous = gsl_set_error_handler_off();
    pvalueG1Bigger = gsl_cdf_tdist_P(t, nu);
    pvalueG2Bigger = gsl_cdf_tdist_Q(t, nu);
    gsl_set_error_handler(previous);
}

float FindMaxValueMatrix(NEWMAT::Matrix& matrix, int& line, int& col)
{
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
