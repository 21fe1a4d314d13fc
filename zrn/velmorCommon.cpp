#include "velmorCommon.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

#include <vtkCellArray.h>
#include <vtkCellArrayIterator.h>
#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkSphereSource.h>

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

// ------------------------------------------------------------- write checks

void DiscardFailedOutput(const std::string& fileName, long long keptBytes)
{
    char* target = realpath(fileName.c_str(), nullptr);
    if (target == nullptr)
        return;
    struct stat info;
    if (stat(target, &info) == 0 && S_ISREG(info.st_mode))
    {
        if (keptBytes < 0)
            std::remove(target);
        else if (truncate(target, static_cast<off_t>(keptBytes)) != 0)
            std::remove(target);
    }
    std::free(target);
}

void ExitAfterFailedWrite(const std::string& fileName, long long keptBytes)
{
    DiscardFailedOutput(fileName, keptBytes);
    std::cerr << "Error while writing file :" << fileName << std::endl;
    std::exit(1);
}

long long RegularFileSize(const std::string& fileName)
{
    struct stat info;
    if (stat(fileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return static_cast<long long>(info.st_size);
}

std::string FindOutputOverInput(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs)
{
    struct Identity
    {
        dev_t device;
        ino_t inode;
        std::size_t input;
        bool operator<(const Identity& other) const
        {
            return device != other.device ? device < other.device : inode < other.inode;
        }
    };
    std::vector<Identity> identities;
    identities.reserve(inputs.size());
    struct stat info;
    for (std::size_t i = 0; i < inputs.size(); ++i)
        if (stat(inputs[i].c_str(), &info) == 0)
            identities.push_back({info.st_dev, info.st_ino, i});
    std::stable_sort(identities.begin(), identities.end()); // the first listed of two names of one input
    for (const std::string& output : outputs)
    {
        if (stat(output.c_str(), &info) != 0)
            continue;
        const Identity key{info.st_dev, info.st_ino, 0};
        const auto found = std::lower_bound(identities.begin(), identities.end(), key);
        if (found != identities.end() && !(key < *found))
            return "the output " + output + " is the same file as the input " + inputs[found->input] +
                   ", which it would overwrite";
    }
    return "";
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
    CloseWriteStrmOrExit(strm, fileName);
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
    CloseWriteStrmOrExit(strm, fileName);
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

// -------------------------------------------------------- point-set writers

namespace
{

// Points, cells and optional per-point colours (at least one per point) of
// one legacy polydata file.
struct PointSetFile
{
    const char* cellKeyword; // "VERTICES" or "POLYGONS"
    bool blankAfterLastId;   // polygon lines end with a blank, vertex lines do not
    const std::vector<Vector3D<float>>* points;
    std::vector<long long> cellSizes;
    std::vector<long long> cellIds; // the ids of all cells, one after the other
    const std::vector<Vector3D<float>>* colors; // null: no colour block
};

void RequireColorPerPoint(std::size_t colorCount, std::size_t pointCount)
{
    if (colorCount < pointCount)
    {
        std::cerr << "number of colors (" << colorCount << ") is less than number of points (" << pointCount
                  << ")!" << std::endl;
        std::exit(1);
    }
}

void WritePointSetFile(const std::string& fileName, const PointSetFile& set)
{
    std::cout << "write all objects in one vtk file: " << fileName << std::endl;
    std::fstream strm;
    OpenWriteStrmAscii(strm, fileName);
    strm << "# vtk DataFile Version 3.0\n"
         << "vtk output\n"
         << "ASCII\n"
         << "DATASET POLYDATA\n";
    const std::vector<Vector3D<float>>& points = *set.points;
    strm << "POINTS " << points.size() << " FLOAT\n";
    for (const Vector3D<float>& p : points)
        strm << p << "\n";

    long long totalSize = 0;
    for (long long n : set.cellSizes)
        totalSize += n + 1;
    strm << set.cellKeyword << " " << set.cellSizes.size() << " " << totalSize << "\n";
    std::size_t next = 0;
    for (long long n : set.cellSizes)
    {
        strm << n;
        for (long long k = 0; k < n; ++k)
            strm << " " << set.cellIds[next++];
        strm << (set.blankAfterLastId ? " \n" : "\n");
    }

    if (set.colors)
    {
        strm << "POINT_DATA " << points.size() << "\n";
        strm << "COLOR_SCALARS " << "PointColor  3 " << "\n";
        for (std::size_t i = 0; i < points.size(); ++i)
            strm << (*set.colors)[i] << "\n";
    }
    CloseWriteStrmOrExit(strm, fileName);
}

// Vertex cell i holds point i; one line "1 i" per point.
void WriteVertices(std::vector<Vector3D<float>>& points, const std::vector<Vector3D<float>>* colors,
                   const std::string& fileName)
{
    PointSetFile set;
    set.cellKeyword = "VERTICES";
    set.blankAfterLastId = false;
    set.points = &points;
    set.cellSizes.assign(points.size(), 1);
    set.cellIds.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        set.cellIds[i] = static_cast<long long>(i);
    set.colors = colors;
    WritePointSetFile(fileName, set);
}

// The resolution truncated toward zero; values beyond the int range are
// clamped to it (the sphere source clamps further) and NaN gives 0.
int SphereResolution(float resolution)
{
    if (std::isnan(resolution))
        return 0;
    if (resolution >= 2147483647.0f)
        return std::numeric_limits<int>::max();
    if (resolution <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int>(resolution);
}

void WriteSpheres(std::vector<Vector3D<float>>& centers, const std::vector<Vector3D<float>>* colors,
                  const std::string& fileName, float radius, float resolution)
{
    const int sphereResolution = SphereResolution(resolution);
    std::vector<Vector3D<float>> points, pointColors;
    PointSetFile set;
    set.cellKeyword = "POLYGONS";
    set.blankAfterLastId = true;
    set.points = &points;
    set.colors = colors ? &pointColors : nullptr;
    for (std::size_t i = 0; i < centers.size(); ++i)
    {
        vtkNew<vtkSphereSource> sphere;
        sphere->SetThetaResolution(sphereResolution);
        sphere->SetPhiResolution(sphereResolution);
        sphere->SetCenter(centers[i].x, centers[i].y, centers[i].z);
        sphere->SetRadius(radius);
        sphere->Update();
        vtkPolyData* output = sphere->GetOutput();

        // Every sphere has the same point count, so the ids of sphere i start
        // after the points of the spheres before it.
        const long long shift = static_cast<long long>(points.size());
        const vtkIdType pointCount = output->GetNumberOfPoints();
        for (vtkIdType p = 0; p < pointCount; ++p)
        {
            double x[3];
            output->GetPoint(p, x);
            points.emplace_back(static_cast<float>(x[0]), static_cast<float>(x[1]), static_cast<float>(x[2]));
            if (colors)
                pointColors.push_back((*colors)[i]);
        }
        auto cells = vtk::TakeSmartPointer(output->GetPolys()->NewIterator());
        for (cells->GoToFirstCell(); !cells->IsDoneWithTraversal(); cells->GoToNextCell())
        {
            vtkIdType size;
            const vtkIdType* ids;
            cells->GetCurrentCell(size, ids);
            set.cellSizes.push_back(size);
            for (vtkIdType k = 0; k < size; ++k)
                set.cellIds.push_back(ids[k] + shift);
        }
    }
    WritePointSetFile(fileName, set);
}

} // namespace

void VisualizePointsUsingVerticeByVTK(std::vector<Vector3D<float>>& allInOnePoints, std::string fileName)
{
    WriteVertices(allInOnePoints, nullptr, fileName);
}

void VisualizePointsUsingVerticeByVTKWithColors(std::vector<Vector3D<float>>& allInOnePoints,
                                                std::vector<Vector3D<float>>& allPointColors, std::string fileName)
{
    RequireColorPerPoint(allPointColors.size(), allInOnePoints.size());
    WriteVertices(allInOnePoints, &allPointColors, fileName);
}

void VisualizePointsUsingSphereByVTK(std::vector<Vector3D<float>>& roiCenters, std::string fileName, float radius,
                                     float resolution)
{
    WriteSpheres(roiCenters, nullptr, fileName, radius, resolution);
}

void VisualizePointsUsingSphereByVTKWithColors(std::vector<Vector3D<float>>& roiCenters,
                                               std::vector<Vector3D<float>>& allPointColors, std::string fileName,
                                               float radius, float resolution)
{
    RequireColorPerPoint(allPointColors.size(), roiCenters.size());
    WriteSpheres(roiCenters, &allPointColors, fileName, radius, resolution);
}

// ------------------------------------------------------------ PRAX toolkit

void nrerrorPRAX(const char* error_text)
{
    std::fprintf(stderr, "Numerical Recipes run-time error...\n");
    std::fprintf(stderr, "%s\n", error_text);
    std::fprintf(stderr, "...now exiting to system...\n");
    std::exit(1);
}

namespace
{

// A block of count elements (at least one, so that an empty range still has
// an address to free); a negative count or a failed allocation is fatal.
template <typename T>
T* AllocateBlock(long long count, bool zeroFilled, const char* failure)
{
    if (count < 0 || static_cast<unsigned long long>(count) > std::numeric_limits<std::size_t>::max() / sizeof(T))
        nrerrorPRAX(failure);
    const std::size_t n = count == 0 ? 1 : static_cast<std::size_t>(count);
    void* block = zeroFilled ? std::calloc(n, sizeof(T)) : std::malloc(n * sizeof(T));
    if (!block)
        nrerrorPRAX(failure);
    return static_cast<T*>(block);
}

// The block behind an offset vector [nl..nh] always spans index 0 as well
// (index 0 is spare for a lower bound of 1, the usual case), so that the
// returned address points into the block.
inline long long BlockStart(long long nl)
{
    return nl < 0 ? nl : 0;
}

template <typename T>
T* OffsetVector(long long nl, long long nh, bool zeroFilled, const char* failure)
{
    if (nh < nl - 1)
        nrerrorPRAX(failure);
    const long long first = BlockStart(nl), last = nh > 0 ? nh : 0;
    return AllocateBlock<T>(last - first + 1, zeroFilled, failure) - first;
}

template <typename T>
void FreeOffsetVector(T* v, long long nl)
{
    std::free(v + BlockStart(nl));
}

template <typename T>
T** OffsetMatrix(int nrl, int nrh, int ncl, int nch, bool zeroFilled, const char* rowTableFailure,
                 const char* rowFailure)
{
    T** m = OffsetVector<T*>(nrl, nrh, false, rowTableFailure);
    for (long long i = nrl; i <= nrh; ++i)
        m[i] = OffsetVector<T>(ncl, nch, zeroFilled, rowFailure);
    return m;
}

template <typename T>
void FreeOffsetMatrix(T** m, int nrl, int nrh, int ncl)
{
    for (long long i = nrh; i >= nrl; --i)
        FreeOffsetVector(m[i], ncl);
    FreeOffsetVector(m, nrl);
}

} // namespace

float* vectorPRAX(int nl, int nh)
{
    return OffsetVector<float>(nl, nh, true, "allocation failure in vectorPRAX()");
}

double* dvectorPRAX(int nl, int nh)
{
    return OffsetVector<double>(nl, nh, true, "allocation failure in dvectorPRAX()");
}

int* ivectorPRAX(long nl, long nh)
{
    return OffsetVector<int>(static_cast<long long>(nl) - 1, nh, false, "allocation failure in ivector()");
}

float** matrixPRAX(int nrl, int nrh, int ncl, int nch)
{
    return OffsetMatrix<float>(nrl, nrh, ncl, nch, false, "allocation failure 1 in matrix()",
                               "allocation failure 2 in matrix()");
}

double** dmatrixPRAX(int nrl, int nrh, int ncl, int nch)
{
    return OffsetMatrix<double>(nrl, nrh, ncl, nch, true, "allocation failure 1 in dmatrix()",
                                "allocation failure 2 in dmatrix()");
}

void free_vectorPRAX(float* v, int nl, int)
{
    FreeOffsetVector(v, nl);
}

void free_dvectorPRAX(double* v, int nl, int)
{
    FreeOffsetVector(v, nl);
}

void free_ivectorPRAX(int* v, long nl, long)
{
    FreeOffsetVector(v, static_cast<long long>(nl) - 1);
}

void free_matrixPRAX(float** m, int nrl, int nrh, int ncl, int)
{
    FreeOffsetMatrix(m, nrl, nrh, ncl);
}

void free_dmatrixPRAX(double** m, int nrl, int nrh, int ncl, int)
{
    FreeOffsetMatrix(m, nrl, nrh, ncl);
}

namespace
{

template <typename Record, typename T>
void CreateRecord(Record** M, int hei, int wid, const char* failure)
{
    Record* record = new (std::nothrow) Record;
    if (!record)
        nrerrorPRAX(failure);
    record->data = AllocateBlock<T*>(hei, true, failure);
    for (int h = 0; h < hei; ++h)
        record->data[h] = AllocateBlock<T>(wid, true, failure);
    record->height = hei;
    record->width = wid;
    *M = record;
}

template <typename Record>
void FreeRecord(Record* M)
{
    for (int h = 0; h < M->height; ++h)
        std::free(M->data[h]);
    std::free(M->data);
    delete M;
}

} // namespace

void CreateMatrix(MatrixPrax** M, int hei, int wid)
{
    CreateRecord<MatrixPrax, double>(M, hei, wid, "allocation failure in CreateMatrix()");
}

void FreeMatrix(MatrixPrax* M)
{
    FreeRecord(M);
}

void Create_i_Matrix(i_Matrix** M, int hei, int wid)
{
    CreateRecord<i_Matrix, int>(M, hei, wid, "allocation failure in Create_i_Matrix()");
}

void Free_i_Matrix(i_Matrix* M)
{
    FreeRecord(M);
}

void Create_uc_Matrix(uc_Matrix** M, int hei, int wid)
{
    CreateRecord<uc_Matrix, unsigned char>(M, hei, wid, "allocation failure in Create_uc_Matrix()");
}

void Free_uc_Matrix(uc_Matrix* M)
{
    FreeRecord(M);
}

// ------------------------------------------------------ nested allocators

namespace
{

template <typename T>
T* ZeroBlock(int size, const char* failure)
{
    return AllocateBlock<T>(size, true, failure);
}

template <typename T>
T** Alloc2d(int i_size, int j_size, const char* failure)
{
    T** array = ZeroBlock<T*>(i_size, failure);
    for (int i = 0; i < i_size; ++i)
        array[i] = ZeroBlock<T>(j_size, failure);
    return array;
}

// array[k][i][j], made level by level.
template <typename T>
T*** Alloc3d(int i_size, int j_size, int k_size, const char* failure)
{
    T*** array = ZeroBlock<T**>(k_size, failure);
    for (int k = 0; k < k_size; ++k)
        array[k] = ZeroBlock<T*>(i_size, failure);
    for (int k = 0; k < k_size; ++k)
        for (int i = 0; i < i_size; ++i)
            array[k][i] = ZeroBlock<T>(j_size, failure);
    return array;
}

template <typename T>
void Free3d(T*** array, int k_size, int i_size)
{
    for (int k = 0; k < k_size; ++k)
        for (int i = 0; i < i_size; ++i)
            std::free(array[k][i]);
    for (int k = 0; k < k_size; ++k)
        std::free(array[k]);
    std::free(array);
}

// array[t][k][i][j], made level by level.
template <typename T>
T**** Alloc4d(int i_size, int j_size, int k_size, int t_size, const char* failure)
{
    T**** array = ZeroBlock<T***>(t_size, failure);
    for (int t = 0; t < t_size; ++t)
        array[t] = ZeroBlock<T**>(k_size, failure);
    for (int t = 0; t < t_size; ++t)
        for (int k = 0; k < k_size; ++k)
            array[t][k] = ZeroBlock<T*>(i_size, failure);
    for (int t = 0; t < t_size; ++t)
        for (int k = 0; k < k_size; ++k)
            for (int i = 0; i < i_size; ++i)
                array[t][k][i] = ZeroBlock<T>(j_size, failure);
    return array;
}

template <typename T>
void Free4d(T**** array, int t_size, int k_size, int i_size)
{
    for (int t = 0; t < t_size; ++t)
        for (int k = 0; k < k_size; ++k)
            for (int i = 0; i < i_size; ++i)
                std::free(array[t][k][i]);
    for (int t = 0; t < t_size; ++t)
        for (int k = 0; k < k_size; ++k)
            std::free(array[t][k]);
    for (int t = 0; t < t_size; ++t)
        std::free(array[t]);
    std::free(array);
}

} // namespace

float* Falloc1d(int i_size)
{
    return ZeroBlock<float>(i_size, "allocation failure in Falloc1d()");
}

int* Ialloc1d(int i_size)
{
    return ZeroBlock<int>(i_size, "allocation failure in Ialloc1d()");
}

float** Falloc2d(int i_size, int j_size)
{
    return Alloc2d<float>(i_size, j_size, "allocation failure in Falloc2d()");
}

void Ffree2d(float** array, int i_size)
{
    for (int i = 0; i < i_size; ++i)
        std::free(array[i]);
    std::free(array);
}

float*** Falloc3d(int i_size, int j_size, int k_size)
{
    return Alloc3d<float>(i_size, j_size, k_size, "allocation failure in Falloc3d()");
}

void Ffree3d(float*** array, int k_size, int i_size)
{
    Free3d(array, k_size, i_size);
}

int*** Ialloc3d(int i_size, int j_size, int k_size)
{
    return Alloc3d<int>(i_size, j_size, k_size, "allocation failure in Ialloc3d()");
}

void Ifree3d(int*** array, int k_size, int i_size)
{
    Free3d(array, k_size, i_size);
}

unsigned char*** UCalloc3d(int i_size, int j_size, int k_size)
{
    return Alloc3d<unsigned char>(i_size, j_size, k_size, "allocation failure in UCalloc3d()");
}

void UCfree3d(unsigned char*** array, int k_size, int i_size)
{
    Free3d(array, k_size, i_size);
}

unsigned short*** Salloc3d(int i_size, int j_size, int k_size)
{
    return Alloc3d<unsigned short>(i_size, j_size, k_size, "allocation failure in Salloc3d()");
}

void Sfree3d(unsigned short*** array, int k_size, int i_size)
{
    Free3d(array, k_size, i_size);
}

Fvector3d*** Fvector3dalloc3d(int i_size, int j_size, int k_size)
{
    return Alloc3d<Fvector3d>(i_size, j_size, k_size, "allocation failure in Fvector3dalloc3d()");
}

void Fvector3dfree3d(Fvector3d*** array, int k_size, int i_size)
{
    Free3d(array, k_size, i_size);
}

ImgAttribute*** ImgAttributealloc3d(int i_size, int j_size, int k_size)
{
    return Alloc3d<ImgAttribute>(i_size, j_size, k_size, "allocation failure in ImgAttributealloc3d()");
}

void ImgAttributefree3d(ImgAttribute*** array, int k_size, int i_size)
{
    Free3d(array, k_size, i_size);
}

HeadImgAttribute*** HeadImgAttributealloc3d(int i_size, int j_size, int k_size)
{
    return Alloc3d<HeadImgAttribute>(i_size, j_size, k_size, "allocation failure in HeadImgAttributealloc3d()");
}

void HeadImgAttributefree3d(HeadImgAttribute*** array, int k_size, int i_size)
{
    Free3d(array, k_size, i_size);
}

DTIattribute*** DTIattributealloc3d(int i_size, int j_size, int k_size)
{
    return Alloc3d<DTIattribute>(i_size, j_size, k_size, "allocation failure in DTIattributealloc3d()");
}

void DTIattributefree3d(DTIattribute*** array, int k_size, int i_size)
{
    Free3d(array, k_size, i_size);
}

float**** Falloc4d(int i_size, int j_size, int k_size, int t_size)
{
    return Alloc4d<float>(i_size, j_size, k_size, t_size, "allocation failure in Falloc4d()");
}

void Ffree4d(float**** array, int i_size, int, int k_size, int t_size)
{
    Free4d(array, t_size, k_size, i_size);
}

int**** Ialloc4d(int i_size, int j_size, int k_size, int t_size)
{
    return Alloc4d<int>(i_size, j_size, k_size, t_size, "allocation failure in Ialloc4d()");
}

void Ifree4d(int**** array, int t_size, int k_size, int i_size)
{
    Free4d(array, t_size, k_size, i_size);
}

ImgAttribute**** ImgAttributealloc4d(int i_size, int j_size, int k_size, int t_size)
{
    return Alloc4d<ImgAttribute>(i_size, j_size, k_size, t_size, "allocation failure in ImgAttributealloc4d()");
}

void ImgAttributefree4d(ImgAttribute**** array, int t_size, int k_size, int i_size)
{
    Free4d(array, t_size, k_size, i_size);
}

ImgAttribute* ImgAttributealloc1d(int k_size)
{
    return ZeroBlock<ImgAttribute>(k_size, "allocation failure in ImgAttributealloc1d()");
}

HeadImgAttribute* HeadImgAttributealloc1d(int k_size)
{
    return ZeroBlock<HeadImgAttribute>(k_size, "allocation failure in HeadImgAttributealloc1d()");
}

DTIattribute* DTIattributealloc1d(int k_size)
{
    return ZeroBlock<DTIattribute>(k_size, "allocation failure in DTIattributealloc1d()");
}

// ------------------------------------------------------- matrix operations

void Mat_Abs(MatrixPrax* A)
{
    for (int h = 0; h < A->height; ++h)
        for (int w = 0; w < A->width; ++w)
            if (A->data[h][w] < 0)
                A->data[h][w] = -A->data[h][w];
}

void Mat_Mean(double* mean, MatrixPrax* A)
{
    double sum = 0;
    for (int h = 0; h < A->height; ++h)
        for (int w = 0; w < A->width; ++w)
            sum += A->data[h][w];
    const int count = A->height * A->width;
    *mean = sum / count;
}

void Mat_Variance(double* variance, MatrixPrax* A)
{
    double mean;
    Mat_Mean(&mean, A);
    double squares = 0;
    for (int h = 0; h < A->height; ++h)
        for (int w = 0; w < A->width; ++w)
            squares += (A->data[h][w] - mean) * (A->data[h][w] - mean);
    const int count = A->height * A->width;
    *variance = std::sqrt(squares / count);
}

void Mat_Vector(MatrixPrax* A, float* a)
{
    for (int h = 0; h < A->height; ++h)
        for (int w = 0; w < A->width; ++w)
            a[static_cast<long long>(h) * A->width + w] = static_cast<float>(A->data[h][w]);
}

void Mat_Shift(MatrixPrax* A, MatrixPrax* B, int side)
{
    const long long H = B->height, W = B->width;
    for (long long h = 0; h < H; ++h)
    {
        const long long th = ((h - side) % H + H) % H;
        if (th >= A->height)
            continue;
        for (long long w = 0; w < W; ++w)
        {
            const long long tw = ((w - side) % W + W) % W;
            if (tw < A->width)
                A->data[th][tw] = B->data[h][w];
        }
    }
}

namespace
{

template <typename Record>
void ZeroRecord(Record* A)
{
    for (int h = 0; h < A->height; ++h)
        for (int w = 0; w < A->width; ++w)
            A->data[h][w] = 0;
}

template <typename Record>
void CopyBlock(Record* A, Record* B, int h_target, int w_target, int h_begin, int w_begin, int h_end, int w_end)
{
    if (h_target < 0 || h_target >= A->height || w_target < 0 || w_target >= A->width)
    {
        std::cout << "matrix dimension error!" << std::endl;
        std::exit(1);
    }
    if (h_begin < 0 || h_begin >= B->height || w_begin < 0 || w_begin >= B->width)
        return;
    const long long rows = static_cast<long long>(h_end) - h_begin + 1;
    const long long cols = static_cast<long long>(w_end) - w_begin + 1;
    if (rows <= 0 || cols <= 0)
        return;
    if (h_target + rows - 1 >= A->height || w_target + cols - 1 >= A->width)
        return;
    // A block reaching past B is refused like one reaching past A.
    if (h_end >= B->height || w_end >= B->width)
        return;
    for (long long i = 0; i < rows; ++i)
        for (long long j = 0; j < cols; ++j)
            A->data[h_target + i][w_target + j] = B->data[h_begin + i][w_begin + j];
}

bool SameSize(const MatrixPrax* A, const MatrixPrax* B)
{
    return A->height == B->height && A->width == B->width;
}

template <typename Operation>
void ElementWise(MatrixPrax* A, MatrixPrax* B, MatrixPrax* C, const char* failure, Operation operation)
{
    if (!SameSize(A, B) || !SameSize(A, C))
        nrerrorPRAX(failure);
    for (int h = 0; h < A->height; ++h)
        for (int w = 0; w < A->width; ++w)
            A->data[h][w] = operation(B->data[h][w], C->data[h][w]);
}

// Reverses the columns (leftRight) or the rows of A through a temporary copy.
template <typename Record, void (*Create)(Record**, int, int), void (*Free)(Record*)>
void Flip(Record* A, bool leftRight)
{
    Record* temp;
    Create(&temp, A->height, A->width);
    for (int h = 0; h < A->height; ++h)
        for (int w = 0; w < A->width; ++w)
            temp->data[h][w] = leftRight ? A->data[h][A->width - 1 - w] : A->data[A->height - 1 - h][w];
    for (int h = 0; h < A->height; ++h)
        for (int w = 0; w < A->width; ++w)
            A->data[h][w] = temp->data[h][w];
    Free(temp);
}

} // namespace

void Mat_Zeros(MatrixPrax* A)
{
    ZeroRecord(A);
}

void Mat_Zeros_uc(uc_Matrix* A)
{
    ZeroRecord(A);
}

void Mat_Zeros_i(i_Matrix* A)
{
    ZeroRecord(A);
}

void Mat_Copy(MatrixPrax* A, MatrixPrax* B, int h_target, int w_target, int h_begin, int w_begin, int h_end,
              int w_end)
{
    CopyBlock(A, B, h_target, w_target, h_begin, w_begin, h_end, w_end);
}

void Mat_uc_Copy(uc_Matrix* A, uc_Matrix* B, int h_target, int w_target, int h_begin, int w_begin, int h_end,
                 int w_end)
{
    CopyBlock(A, B, h_target, w_target, h_begin, w_begin, h_end, w_end);
}

void Mat_i_Copy(i_Matrix* A, i_Matrix* B, int h_target, int w_target, int h_begin, int w_begin, int h_end,
                int w_end)
{
    CopyBlock(A, B, h_target, w_target, h_begin, w_begin, h_end, w_end);
}

void Mat_EqualCopy(MatrixPrax* A, MatrixPrax* B)
{
    if (!SameSize(A, B))
    {
        std::cout << "Matrix copy: matrix dimension error!" << std::endl;
        std::exit(1);
    }
    for (int h = 0; h < A->height; ++h)
        for (int w = 0; w < A->width; ++w)
            A->data[h][w] = B->data[h][w];
}

void Mat_Product(MatrixPrax* A, MatrixPrax* B, MatrixPrax* C)
{
    ElementWise(A, B, C, "Mat_Product fail!", [](double b, double c) { return b * c; });
}

void Mat_Sum(MatrixPrax* A, MatrixPrax* B, MatrixPrax* C)
{
    ElementWise(A, B, C, "Mat_Sum fail!", [](double b, double c) { return b + c; });
}

void Mat_Substract(MatrixPrax* A, MatrixPrax* B, MatrixPrax* C)
{
    ElementWise(A, B, C, "Mat_Substract fail!", [](double b, double c) { return b - c; });
}

void Mat_Fliplr(MatrixPrax* A)
{
    Flip<MatrixPrax, CreateMatrix, FreeMatrix>(A, true);
}

void Mat_uc_Fliplr(uc_Matrix* A)
{
    Flip<uc_Matrix, Create_uc_Matrix, Free_uc_Matrix>(A, true);
}

void Mat_Flipud(MatrixPrax* A)
{
    Flip<MatrixPrax, CreateMatrix, FreeMatrix>(A, false);
}

void Mat_uc_Flipud(uc_Matrix* A)
{
    Flip<uc_Matrix, Create_uc_Matrix, Free_uc_Matrix>(A, false);
}

void Mat_A_equal_BxC(MatrixPrax* A, MatrixPrax* B, MatrixPrax* C)
{
    if (B->width != C->height || A->height != B->height || A->width != C->width)
    {
        std::cout << "Matrix operation error!" << std::endl;
        std::exit(1);
    }
    for (int h = 0; h < A->height; ++h)
        for (int w = 0; w < A->width; ++w)
        {
            double sum = 0;
            for (int k = 0; k < B->width; ++k)
                sum += B->data[h][k] * C->data[k][w];
            A->data[h][w] = sum;
        }
}

void Mat_times_Vector(float* Vout, MatrixPrax* A, float* Vin)
{
    for (int i = 0; i < A->height; ++i)
    {
        double sum = 0;
        for (int j = 0; j < A->width; ++j)
            sum += A->data[i][j] * Vin[j];
        Vout[i] = static_cast<float>(sum);
    }
}

void Mat_Print(MatrixPrax* A)
{
    std::printf("\n");
    for (int h = 0; h < A->height; ++h)
    {
        for (int w = 0; w < A->width; ++w)
            std::printf("%12.3f ", A->data[h][w]);
        std::printf("\n");
    }
}

void vector_Print(float* v, int size)
{
    std::printf("\n");
    for (int i = 0; i < size; ++i)
        std::printf("%12.3f ", v[i]);
}

void OutputMatPrax(MatrixPrax& M)
{
    for (int h = 0; h < M.height; ++h)
    {
        for (int w = 0; w < M.width; ++w)
            std::cout << M.data[h][w] << " ";
        std::cout << std::endl;
    }
}

void OutputMatPrax(MatrixPrax* M)
{
    OutputMatPrax(*M);
}

void ConvertMatrix2Prax(NEWMAT::Matrix& newmat, MatrixPrax& M)
{
    if (newmat.Nrows() != M.height || newmat.Ncols() != M.width)
    {
        std::cout << "dimension error" << std::endl;
        std::exit(-1);
    }
    for (int r = 0; r < M.height; ++r)
        for (int c = 0; c < M.width; ++c)
            M.data[r][c] = newmat(r + 1, c + 1);
}

void ConvertMatrix2Prax(NEWMAT::Matrix& newmat, MatrixPrax* M)
{
    ConvertMatrix2Prax(newmat, *M);
}

namespace
{

// Selection sort: each pass takes the first smallest entry not yet taken.
template <typename T>
void SelectionSort(T* Y, int* I, T* A, int length)
{
    if (length < 1)
        return;
    std::vector<char> taken(static_cast<std::size_t>(length), 0);
    for (int i = 0; i < length; ++i)
    {
        int best = -1;
        for (int k = 0; k < length; ++k)
            if (!taken[k] && (best < 0 || A[k] < A[best]))
                best = k;
        taken[best] = 1;
        Y[i] = A[best];
        I[i] = best;
    }
}

} // namespace

void sort(double* Y, int* I, double* A, int length)
{
    SelectionSort(Y, I, A, length);
}

void sort(float* Y, int* I, float* A, int length)
{
    SelectionSort(Y, I, A, length);
}

void minimun(double* Y, int* I, double* A, int length)
{
    if (length < 1)
        return;
    *Y = A[0];
    *I = 0;
    for (int i = 1; i < length; ++i)
        if (A[i] < *Y)
        {
            *Y = A[i];
            *I = i;
        }
}

// ------------------------------------------------------ numerical routines

void gaussj(float** a, int n, float** b, int m)
{
    int* pivotColumnOfStep = ivectorPRAX(1, n);
    int* pivotRowOfStep = ivectorPRAX(1, n);
    int* columnUsed = ivectorPRAX(1, n);
    for (int j = 1; j <= n; ++j)
        columnUsed[j] = 0;

    for (int step = 1; step <= n; ++step)
    {
        // Full pivoting: the largest magnitude among unused rows and columns;
        // a later element of equal magnitude replaces the candidate.
        float largest = 0;
        int row = 0, col = 0;
        for (int j = 1; j <= n; ++j)
        {
            if (columnUsed[j] == 1)
                continue;
            for (int k = 1; k <= n; ++k)
                if (columnUsed[k] == 0 && std::fabs(a[j][k]) >= largest)
                {
                    largest = std::fabs(a[j][k]);
                    row = j;
                    col = k;
                }
        }
        // Only NaN elements left: no column can be chosen a second time.
        if (col == 0)
            nrerrorPRAX("gaussj: Singular Matrix-1");
        ++columnUsed[col];

        // The pivot moves to the diagonal; the column order is restored at the end.
        if (row != col)
        {
            for (int l = 1; l <= n; ++l)
                std::swap(a[row][l], a[col][l]);
            for (int l = 1; l <= m; ++l)
                std::swap(b[row][l], b[col][l]);
        }
        pivotRowOfStep[step] = row;
        pivotColumnOfStep[step] = col;
        if (a[col][col] == 0.0f)
            nrerrorPRAX("gaussj: Singular Matrix-2");

        const float inversePivot = 1.0f / a[col][col];
        a[col][col] = 1.0f;
        for (int l = 1; l <= n; ++l)
            a[col][l] *= inversePivot;
        for (int l = 1; l <= m; ++l)
            b[col][l] *= inversePivot;

        for (int r = 1; r <= n; ++r)
        {
            if (r == col)
                continue;
            const float factor = a[r][col];
            a[r][col] = 0.0f;
            for (int l = 1; l <= n; ++l)
                a[r][l] -= a[col][l] * factor;
            for (int l = 1; l <= m; ++l)
                b[r][l] -= b[col][l] * factor;
        }
    }

    // Undo the row interchanges as column interchanges, last step first.
    for (int step = n; step >= 1; --step)
    {
        const int r = pivotRowOfStep[step], c = pivotColumnOfStep[step];
        if (r != c)
            for (int k = 1; k <= n; ++k)
                std::swap(a[k][r], a[k][c]);
    }

    free_ivectorPRAX(columnUsed, 1, n);
    free_ivectorPRAX(pivotRowOfStep, 1, n);
    free_ivectorPRAX(pivotColumnOfStep, 1, n);
}

float pythag(float a, float b)
{
    const float absA = std::fabs(a), absB = std::fabs(b);
    if (absA > absB)
    {
        const float ratio = absB / absA;
        return static_cast<float>(absA * std::sqrt(1.0 + ratio * ratio));
    }
    if (absB == 0.0f)
        return 0.0f;
    const float ratio = absA / absB;
    return static_cast<float>(absB * std::sqrt(1.0 + ratio * ratio));
}

namespace
{

// |magnitude| with the sign of signOf (positive for 0).
float WithSignOf(float magnitude, float signOf)
{
    return signOf >= 0.0f ? std::fabs(magnitude) : -std::fabs(magnitude);
}

// Plane rotation of columns p and q of mat[1..rows]: (x, y) -> (x c + y s, y c - x s).
void RotateColumns(float** mat, int rows, int p, int q, float c, float s)
{
    for (int r = 1; r <= rows; ++r)
    {
        const float x = mat[r][p], y = mat[r][q];
        mat[r][p] = x * c + y * s;
        mat[r][q] = y * c - x * s;
    }
}

// Golub-Reinsch singular value decomposition (see svdcmpPRAX). With
// failOnNoConvergence false, a value that has not converged after 30
// iterations is kept as reached.
void SingularValueDecomposition(float** a, int m, int n, float* w, float** v, bool failOnNoConvergence)
{
    float* superDiagonal = vectorPRAX(1, n);
    float g = 0.0f, scale = 0.0f, norm = 0.0f;
    int l = 1;

    // 1. Householder reduction to bidiagonal form: alternately a column
    //    reflection (below the diagonal) and a row reflection (right of the
    //    superdiagonal). Each reflector's vector stays in a.
    for (int i = 1; i <= n; ++i)
    {
        l = i + 1;
        superDiagonal[i] = scale * g;
        g = scale = 0.0f;
        if (i <= m)
        {
            for (int k = i; k <= m; ++k)
                scale += std::fabs(a[k][i]);
            if (scale != 0.0f)
            {
                float s = 0.0f;
                for (int k = i; k <= m; ++k)
                {
                    a[k][i] /= scale;
                    s += a[k][i] * a[k][i];
                }
                const float f = a[i][i];
                g = -WithSignOf(std::sqrt(s), f);
                const float h = f * g - s;
                a[i][i] = f - g;
                for (int j = l; j <= n; ++j)
                {
                    float dot = 0.0f;
                    for (int k = i; k <= m; ++k)
                        dot += a[k][i] * a[k][j];
                    const float factor = dot / h;
                    for (int k = i; k <= m; ++k)
                        a[k][j] += factor * a[k][i];
                }
                for (int k = i; k <= m; ++k)
                    a[k][i] *= scale;
            }
        }
        w[i] = scale * g;

        g = scale = 0.0f;
        if (i <= m && i != n)
        {
            for (int k = l; k <= n; ++k)
                scale += std::fabs(a[i][k]);
            if (scale != 0.0f)
            {
                float s = 0.0f;
                for (int k = l; k <= n; ++k)
                {
                    a[i][k] /= scale;
                    s += a[i][k] * a[i][k];
                }
                const float f = a[i][l];
                g = -WithSignOf(std::sqrt(s), f);
                const float h = f * g - s;
                a[i][l] = f - g;
                for (int k = l; k <= n; ++k)
                    superDiagonal[k] = a[i][k] / h;
                for (int j = l; j <= m; ++j)
                {
                    float dot = 0.0f;
                    for (int k = l; k <= n; ++k)
                        dot += a[j][k] * a[i][k];
                    for (int k = l; k <= n; ++k)
                        a[j][k] += dot * superDiagonal[k];
                }
                for (int k = l; k <= n; ++k)
                    a[i][k] *= scale;
            }
        }
        norm = std::max(norm, std::fabs(w[i]) + std::fabs(superDiagonal[i]));
    }

    // 2. Accumulate the row reflections into V, last first.
    for (int i = n; i >= 1; --i)
    {
        if (i < n)
        {
            if (g != 0.0f)
            {
                // Divided twice to avoid a possible underflow.
                for (int j = l; j <= n; ++j)
                    v[j][i] = (a[i][j] / a[i][l]) / g;
                for (int j = l; j <= n; ++j)
                {
                    float dot = 0.0f;
                    for (int k = l; k <= n; ++k)
                        dot += a[i][k] * v[k][j];
                    for (int k = l; k <= n; ++k)
                        v[k][j] += dot * v[k][i];
                }
            }
            for (int j = l; j <= n; ++j)
                v[i][j] = v[j][i] = 0.0f;
        }
        v[i][i] = 1.0f;
        g = superDiagonal[i];
        l = i;
    }

    // 3. Accumulate the column reflections into U, in place of a.
    for (int i = std::min(m, n); i >= 1; --i)
    {
        l = i + 1;
        g = w[i];
        for (int j = l; j <= n; ++j)
            a[i][j] = 0.0f;
        if (g != 0.0f)
        {
            g = 1.0f / g;
            for (int j = l; j <= n; ++j)
            {
                float dot = 0.0f;
                for (int k = l; k <= m; ++k)
                    dot += a[k][i] * a[k][j];
                const float factor = (dot / a[i][i]) * g;
                for (int k = i; k <= m; ++k)
                    a[k][j] += factor * a[k][i];
            }
            for (int j = i; j <= m; ++j)
                a[j][i] *= g;
        }
        else
        {
            for (int j = i; j <= m; ++j)
                a[j][i] = 0.0f;
        }
        a[i][i] += 1.0f;
    }

    // 4. Diagonalise the bidiagonal form by implicitly shifted QR sweeps,
    //    one singular value at a time from the last.
    for (int k = n; k >= 1; --k)
    {
        for (int iteration = 1; iteration <= 30; ++iteration)
        {
            // Find the top l of the unreduced block ending at k. The
            // superdiagonal element 1 is always 0, so the scan stops at l = 1
            // whatever the values (NaN included).
            bool cancel = true;
            int top;
            for (top = k; top >= 1; --top)
            {
                if (top == 1 || std::fabs(superDiagonal[top]) + norm == norm)
                {
                    cancel = false;
                    break;
                }
                if (std::fabs(w[top - 1]) + norm == norm)
                    break;
            }
            l = top;
            if (cancel)
            {
                // w[l - 1] is negligible: chase superDiagonal[l] out with
                // rotations from the left.
                const int nm = l - 1;
                float c = 0.0f, s = 1.0f;
                for (int i = l; i <= k; ++i)
                {
                    const float f = s * superDiagonal[i];
                    superDiagonal[i] = c * superDiagonal[i];
                    if (std::fabs(f) + norm == norm)
                        break;
                    const float gi = w[i];
                    float h = pythag(f, gi);
                    w[i] = h;
                    h = 1.0f / h;
                    c = gi * h;
                    s = -f * h;
                    RotateColumns(a, m, nm, i, c, s);
                }
            }

            const float z = w[k];
            if (l == k)
            {
                // Converged: make the value non-negative.
                if (z < 0.0f)
                {
                    w[k] = -z;
                    for (int j = 1; j <= n; ++j)
                        v[j][k] = -v[j][k];
                }
                break;
            }
            if (iteration == 30)
            {
                if (failOnNoConvergence)
                    nrerrorPRAX("no convergence in 30 svdcmp iterations");
                break;
            }

            // Shift from the bottom 2 x 2 minor.
            float x = w[l];
            const int nm = k - 1;
            float y = w[nm];
            float gg = superDiagonal[nm];
            float h = superDiagonal[k];
            float f = ((y - z) * (y + z) + (gg - h) * (gg + h)) / (2.0f * h * y);
            gg = pythag(f, 1.0f);
            f = ((x - z) * (x + z) + h * ((y / (f + WithSignOf(gg, f))) - h)) / x;

            // One QR sweep: rotations chase the bulge down the band.
            float c = 1.0f, s = 1.0f;
            for (int j = l; j <= nm; ++j)
            {
                const int i = j + 1;
                gg = superDiagonal[i];
                y = w[i];
                h = s * gg;
                gg = c * gg;
                float r = pythag(f, h);
                superDiagonal[j] = r;
                c = f / r;
                s = h / r;
                f = x * c + gg * s;
                gg = gg * c - x * s;
                h = y * s;
                y *= c;
                RotateColumns(v, n, j, i, c, s);
                r = pythag(f, h);
                w[j] = r;
                if (r != 0.0f)
                {
                    r = 1.0f / r;
                    c = f * r;
                    s = h * r;
                }
                f = c * gg + s * y;
                x = c * y - s * gg;
                RotateColumns(a, m, j, i, c, s);
            }
            superDiagonal[l] = 0.0f;
            superDiagonal[k] = f;
            w[k] = x;
        }
    }
    free_vectorPRAX(superDiagonal, 1, n);
}

// Ends the process with one line naming the routine when a[1..m][1..n] holds
// a NaN or an infinity, on which a decomposition could only fail to converge.
void RequireFiniteMatrix(float** a, int m, int n, const char* routine)
{
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j)
            if (!std::isfinite(a[i][j]))
            {
                std::fprintf(stderr, "%s: the matrix holds a value that is not finite\n", routine);
                std::exit(1);
            }
}

bool IsPowerOfTwo(long long n)
{
    return n >= 1 && (n & (n - 1)) == 0;
}

} // namespace

void svdcmpPRAX(float** a, int m, int n, float* w, float** v)
{
    RequireFiniteMatrix(a, m, n, "svdcmpPRAX");
    SingularValueDecomposition(a, m, n, w, v, true);
}

void svdcmp(float** a, int m, int n, float* w, float** v)
{
    SingularValueDecomposition(a, m, n, w, v, false);
}

void four1(double* data, int nn, int isign)
{
    if (!IsPowerOfTwo(nn))
        nrerrorPRAX("four1: the number of points must be a power of 2");
    // Complex point p lives at data[2p + 1] (real) and data[2p + 2] (imaginary).
    double* re = data + 1;
    double* im = data + 2;

    // Bit-reversal permutation.
    for (long long p = 0, q = 0; p < nn; ++p)
    {
        if (p < q)
        {
            std::swap(re[2 * p], re[2 * q]);
            std::swap(im[2 * p], im[2 * q]);
        }
        long long bit = nn >> 1;
        while (q & bit)
        {
            q ^= bit;
            bit >>= 1;
        }
        q |= bit;
    }

    // Butterflies of doubling length: X = E + t O, with the twiddle t taken
    // directly from its angle.
    const double twoPi = 6.28318530717959;
    for (long long length = 2; length <= nn; length <<= 1)
    {
        const long long half = length / 2;
        const double angle = isign * (twoPi / static_cast<double>(length));
        for (long long k = 0; k < half; ++k)
        {
            const double tr = std::cos(angle * static_cast<double>(k));
            const double ti = std::sin(angle * static_cast<double>(k));
            for (long long start = 0; start < nn; start += length)
            {
                const long long e = 2 * (start + k), o = 2 * (start + k + half);
                const double oddRe = tr * re[o] - ti * im[o];
                const double oddIm = tr * im[o] + ti * re[o];
                re[o] = re[e] - oddRe;
                im[o] = im[e] - oddIm;
                re[e] += oddRe;
                im[e] += oddIm;
            }
        }
    }
}

namespace
{

// The minimal-standard generator and its shuffle table.
const long kMultiplier = 16807;
const long kModulus = 2147483647;
const long kSchrageQuotient = 127773;
const long kSchrageRemainder = 2836;
const int kTableEntries = 32;
const long kTableDivisor = 1 + (kModulus - 1) / kTableEntries;
const float kLargestUniform = 1.0f - 1.2e-7f;

long shuffleOutput = 0;
long shuffleTable[kTableEntries];

bool haveSpareDeviate = false;
float spareDeviate = 0.0f;

// One step state = multiplier * state mod modulus, by Schrage's method. A
// state outside 1..modulus-1 is first brought into that range, so that the
// table never holds a value that would index outside it.
void ParkMillerStep(long* state)
{
    if (*state < 1 || *state >= kModulus)
    {
        *state %= kModulus;
        if (*state < 1)
            *state = *state < 0 ? *state + kModulus : 1;
    }
    const long k = *state / kSchrageQuotient;
    *state = kMultiplier * (*state - k * kSchrageQuotient) - kSchrageRemainder * k;
    if (*state < 0)
        *state += kModulus;
}

} // namespace

float ran1(long* idum)
{
    if (*idum <= 0 || shuffleOutput == 0)
    {
        // Restart: 8 warm-up steps, then the table filled from entry 31 down.
        *idum = (*idum < 0 && *idum != std::numeric_limits<long>::min()) ? -*idum : 1;
        for (int j = kTableEntries + 7; j >= 0; --j)
        {
            ParkMillerStep(idum);
            if (j < kTableEntries)
                shuffleTable[j] = *idum;
        }
        shuffleOutput = shuffleTable[0];
    }
    ParkMillerStep(idum);
    const int entry = static_cast<int>(shuffleOutput / kTableDivisor);
    shuffleOutput = shuffleTable[entry];
    shuffleTable[entry] = *idum;
    const float value = static_cast<float>(shuffleOutput * (1.0 / kModulus));
    return value > kLargestUniform ? kLargestUniform : value;
}

float gasdev(long* idum)
{
    if (haveSpareDeviate)
    {
        haveSpareDeviate = false;
        return spareDeviate;
    }
    float v1, v2, r;
    do
    {
        v1 = 2.0f * ran1(idum) - 1.0f;
        v2 = 2.0f * ran1(idum) - 1.0f;
        r = v1 * v1 + v2 * v2;
    } while (r >= 1.0f || r == 0.0f);
    const float factor = static_cast<float>(std::sqrt(-2.0 * std::log(r) / r));
    spareDeviate = v1 * factor;
    haveSpareDeviate = true;
    return v2 * factor;
}

namespace
{

void RequireFftSize(int rows, int cols, const char* routine)
{
    if (!IsPowerOfTwo(rows) || !IsPowerOfTwo(cols))
    {
        const std::string message = std::string(routine) + ": the sizes must be powers of 2";
        nrerrorPRAX(message.c_str());
    }
}

} // namespace

void four2(double** fftr, double** ffti, double** rdata, double** idata, int rs, int cs, int isign)
{
    RequireFftSize(rs, cs, "four2");
    double* rowData = dvectorPRAX(1, 2 * cs);
    double* colData = dvectorPRAX(1, 2 * rs);
    double** rowResults = dmatrixPRAX(1, 2 * rs, 1, cs);

    for (int i = 1; i <= rs; ++i)
    {
        for (int j = 1; j <= cs; ++j)
        {
            rowData[2 * j - 1] = rdata[i][j];
            rowData[2 * j] = idata[i][j];
        }
        four1(rowData, cs, isign);
        for (int j = 1; j <= cs; ++j)
        {
            rowResults[2 * i - 1][j] = rowData[2 * j - 1];
            rowResults[2 * i][j] = rowData[2 * j];
        }
    }
    for (int j = 1; j <= cs; ++j)
    {
        for (int i = 1; i <= rs; ++i)
        {
            colData[2 * i - 1] = rowResults[2 * i - 1][j];
            colData[2 * i] = rowResults[2 * i][j];
        }
        four1(colData, rs, isign);
        for (int i = 1; i <= rs; ++i)
        {
            fftr[i][j] = colData[2 * i - 1];
            ffti[i][j] = colData[2 * i];
        }
    }

    free_dmatrixPRAX(rowResults, 1, 2 * rs, 1, cs);
    free_dvectorPRAX(colData, 1, 2 * rs);
    free_dvectorPRAX(rowData, 1, 2 * cs);
}

namespace
{

void MatrixFft(MatrixPrax* Output_real, MatrixPrax* Output_imag, MatrixPrax* Input_real, MatrixPrax* Input_imag,
               int isign, const char* routine)
{
    const int xs = Input_real->height, ys = Input_real->width;
    if (!SameSize(Input_imag, Input_real) || !SameSize(Output_real, Input_real) ||
        !SameSize(Output_imag, Input_real))
    {
        const std::string message = std::string(routine) + ": matrix size not matching";
        nrerrorPRAX(message.c_str());
    }
    RequireFftSize(xs, ys, routine);

    double** inReal = dmatrixPRAX(1, xs, 1, ys);
    double** inImag = dmatrixPRAX(1, xs, 1, ys);
    double** outReal = dmatrixPRAX(1, xs, 1, ys);
    double** outImag = dmatrixPRAX(1, xs, 1, ys);
    for (int i = 0; i < xs; ++i)
        for (int j = 0; j < ys; ++j)
        {
            inReal[i + 1][j + 1] = Input_real->data[i][j];
            inImag[i + 1][j + 1] = Input_imag->data[i][j];
        }
    four2(outReal, outImag, inReal, inImag, xs, ys, isign);
    // The inverse is divided by the element count (a division by 1 is exact).
    const double divisor = isign == 1 ? 1.0 : static_cast<double>(xs) * ys;
    for (int i = 0; i < xs; ++i)
        for (int j = 0; j < ys; ++j)
        {
            Output_real->data[i][j] = outReal[i + 1][j + 1] / divisor;
            Output_imag->data[i][j] = outImag[i + 1][j + 1] / divisor;
        }
    free_dmatrixPRAX(outImag, 1, xs, 1, ys);
    free_dmatrixPRAX(outReal, 1, xs, 1, ys);
    free_dmatrixPRAX(inImag, 1, xs, 1, ys);
    free_dmatrixPRAX(inReal, 1, xs, 1, ys);
}

void PrintRows(float** mat, int rows, int cols)
{
    for (int k = 1; k <= rows; ++k)
    {
        for (int l = 1; l <= cols; ++l)
            std::printf("%12.3f ", mat[k][l]);
        std::printf("\n");
    }
}

} // namespace

void Mat_FFT2(MatrixPrax* Output_real, MatrixPrax* Output_imag, MatrixPrax* Input_real, MatrixPrax* Input_imag)
{
    MatrixFft(Output_real, Output_imag, Input_real, Input_imag, 1, "Mat_FFT2");
}

void Mat_IFFT2(MatrixPrax* Output_real, MatrixPrax* Output_imag, MatrixPrax* Input_real, MatrixPrax* Input_imag)
{
    MatrixFft(Output_real, Output_imag, Input_real, Input_imag, -1, "Mat_IFFT2");
}

void Mat_Calculate_EigenVectors_EigenValues(MatrixPrax* C, float* EigenValue, MatrixPrax* EigenVector,
                                            int PRNorNOT)
{
    const int mp = C->height, np = C->width;
    if (mp < np || EigenVector->height < np || EigenVector->width < np)
        nrerrorPRAX("Mat_Calculate_EigenVectors_EigenValues: matrix size not matching");

    float* w = vectorPRAX(1, np);
    float** u = matrixPRAX(1, mp, 1, np);
    float** v = matrixPRAX(1, np, 1, np);
    for (int k = 1; k <= mp; ++k)
        for (int l = 1; l <= np; ++l)
            u[k][l] = static_cast<float>(C->data[k - 1][l - 1]);
    RequireFiniteMatrix(u, mp, np, "Mat_Calculate_EigenVectors_EigenValues");

    const bool print = PRNorNOT == 1;
    if (print)
    {
        std::printf("\nCheck product against original matrix:\n");
        std::printf("Original matrix:\n");
        PrintRows(u, mp, np);
    }

    svdcmpPRAX(u, mp, np, w, v);

    if (print)
    {
        std::printf("Product u*w*(v-transpose):\n");
        for (int k = 1; k <= mp; ++k)
        {
            for (int l = 1; l <= np; ++l)
            {
                float sum = 0.0f;
                for (int j = 1; j <= np; ++j)
                    sum += u[k][j] * w[j] * v[l][j];
                std::printf("%12.3f ", sum);
            }
            std::printf("\n");
        }
        std::printf("Decomposition matrices:\n");
        std::printf("Matrix u\n");
        PrintRows(u, mp, np);
        std::printf("Diagonal of matrix w\n");
        for (int k = 1; k <= np; ++k)
            std::printf("%12.3f ", w[k]);
        std::printf("\nMatrix v-transpose\n");
        for (int k = 1; k <= np; ++k)
        {
            for (int l = 1; l <= np; ++l)
                std::printf("%12.3f ", v[l][k]);
            std::printf("\n");
        }
    }

    // Values in decreasing order; among equal values the lowest index first.
    const float taken = -1000000.0f;
    for (int k = 1; k <= np; ++k)
    {
        float largest = -100000.0f;
        int best = 0;
        for (int j = 1; j <= np; ++j)
            if (w[j] > largest)
            {
                largest = w[j];
                best = j;
            }
        // NaN values never compare greater: take the first one not yet taken.
        for (int j = 1; best == 0 && j <= np; ++j)
            if (w[j] != taken)
                best = j;
        EigenValue[k - 1] = w[best];
        for (int l = 1; l <= np; ++l)
            EigenVector->data[l - 1][k - 1] = u[l][best];
        w[best] = taken;
    }

    free_matrixPRAX(v, 1, np, 1, np);
    free_matrixPRAX(u, 1, mp, 1, np);
    free_vectorPRAX(w, 1, np);
}

void Mat_Inverse(MatrixPrax* A, MatrixPrax* B)
{
    const int H = A->height, W = A->width;
    if (H == W)
    {
        if (B->height != H || B->width != W)
            nrerrorPRAX("marix size not matching");
        float** a = matrixPRAX(1, H, 1, W);
        float** rightHandSide = matrixPRAX(1, H, 1, 1);
        for (int i = 1; i <= H; ++i)
        {
            for (int j = 1; j <= W; ++j)
                a[i][j] = static_cast<float>(A->data[i - 1][j - 1]);
            rightHandSide[i][1] = static_cast<float>(A->data[i - 1][0]);
        }
        gaussj(a, H, rightHandSide, 1);
        for (int i = 0; i < H; ++i)
            for (int j = 0; j < W; ++j)
                B->data[i][j] = a[i + 1][j + 1];
        free_matrixPRAX(rightHandSide, 1, H, 1, 1);
        free_matrixPRAX(a, 1, H, 1, W);
        return;
    }

    if (B->height != W || B->width != H)
        nrerrorPRAX("marix size not matching");
    MatrixPrax *At, *AtA, *AtAInv;
    CreateMatrix(&At, W, H);
    CreateMatrix(&AtA, W, W);
    CreateMatrix(&AtAInv, W, W);
    for (int i = 0; i < W; ++i)
        for (int j = 0; j < H; ++j)
            At->data[i][j] = A->data[j][i];
    std::printf("At\n");
    Mat_Print(At);
    std::printf("A\n");
    Mat_Print(A);
    Mat_A_equal_BxC(AtA, At, A);
    std::printf("AtA\n");
    Mat_Print(AtA);
    Mat_Inverse(AtA, AtAInv);
    std::printf("AtAI\n");
    Mat_Print(AtAInv);
    Mat_A_equal_BxC(B, AtAInv, At);
    FreeMatrix(AtAInv);
    FreeMatrix(AtA);
    FreeMatrix(At);
}

} // namespace ZRN
