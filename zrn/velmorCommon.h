#ifndef ZRN_VELMORCOMMON_H
#define ZRN_VELMORCOMMON_H

// Utilities of the library: printers, the fatal-error exit and float-series
// templates, stream openers that end the process on failure and the checks
// that end a write,
// MetaImage header readers, whitespace text matrices, name lists and columns,
// string-and-integer concatenation, byte order, descriptive statistics and
// matrix extremes, point-set polydata writers and the PRAX toolkit (records,
// offset arrays, nested allocators, matrix operations, SVD,
// eigen-decomposition, inversion, FFT and random deviates).
//
// The series and string operators below live in namespace ZRN: call sites
// outside it need `using namespace ZRN;` (without it `s += 5` appends the
// character 5), and a literal must be made a std::string first
// (`std::string("roi.") + k`, never `"roi." + k`).

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Vector3D.h"
#include "fatalExit.h"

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

// ------------------------------------------------------------ fatal errors

// ExitWithMessage(stream, parts...): the parts and a line end on stream, then
// exit status 1.
using Platform::ExitWithMessage;

// A programming precondition, checked in every build: when it does not hold,
// "Assertion failed: " and its text on the error stream, then status 1.
inline void RequirePrecondition(bool holds, const char* condition)
{
    if (!holds)
        ExitWithMessage(std::cerr, "Assertion failed: ", condition);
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
        ExitWithMessage(std::cerr, "length is not equal!");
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

namespace detail
{
// The first element that `ahead` puts before all others, and its position; an
// empty vector gives index -1 and leaves value untouched.
template <typename T, typename Ahead>
void FindFirstExtreme(const std::vector<T>& vec, T& value, int& index, Ahead ahead)
{
    if (vec.empty())
    {
        index = -1;
        return;
    }
    value = vec[0];
    index = 0;
    for (std::size_t i = 1; i < vec.size(); ++i)
        if (ahead(vec[i], value))
        {
            value = vec[i];
            index = static_cast<int>(i);
        }
}
} // namespace detail

// The first largest element and its position; an empty vector gives index -1
// and leaves value untouched.
template <typename T>
void findMaxValueAndIndex(const std::vector<T>& vec, T& value, int& index)
{
    detail::FindFirstExtreme(vec, value, index, [](const T& a, const T& b) { return a > b; });
}

// The first smallest element and its position, likewise.
template <typename T>
void findMinValueAndIndex(const std::vector<T>& vec, T& value, int& index)
{
    detail::FindFirstExtreme(vec, value, index, [](const T& a, const T& b) { return a < b; });
}

// ------------------------------------------------------------ stream openers
// On failure each writes "Error while opening file :" and the name on the
// error stream and ends the process with status 1. The readers open regular
// files only (a FIFO, a device or a directory is a failure, and nothing is
// opened); the writers take devices too, never a directory.

void OpenReadStrmAscii(std::fstream& strm, const char* fileName);
void OpenReadStrmAscii(std::fstream& strm, const std::string& fileName);
void OpenWriteStrmAscii(std::fstream& strm, const char* fileName);
void OpenWriteStrmAscii(std::fstream& strm, const std::string& fileName);
void OpenReadStrmBinary(std::fstream& strm, const char* fileName);
void OpenReadStrmBinary(std::fstream& strm, const std::string& fileName);
void OpenWriteStrmBinary(std::fstream& strm, const char* fileName);
void OpenWriteStrmBinary(std::fstream& strm, const std::string& fileName);
// After a reading loop: a stream that failed for another cause than the end
// of the file (a read error, a line too long for memory) writes "Error while
// reading file :" and the name on the error stream and ends the process with
// status 1.
void CheckReadOrExit(const std::istream& strm, const std::string& fileName);
// Opens strm to truncate or create fileName; on failure "Can not create file :"
// and the name on the error stream, and exit status 1.
void OpenCreateOrExit(std::ofstream& strm, const std::string& fileName);

// ------------------------------------------------------------- write checks
// What a writer does after its last write. A failed output is taken away when
// it is a regular file (through a link, the file the link names): removed, or
// cut back to the keptBytes it held before an append. A device or a pipe (an
// output linked to /dev/full) is left as it is.

void DiscardFailedOutput(const std::string& fileName, long long keptBytes = -1);
// DiscardFailedOutput, then "Error while writing file :" and the name on the
// error stream, and exit status 1.
[[noreturn]] void ExitAfterFailedWrite(const std::string& fileName, long long keptBytes = -1);
// The size of the regular file that fileName names, -1 when there is none:
// what an appending writer keeps on failure.
long long RegularFileSize(const std::string& fileName);

// Closes a stream opened for writing; when anything written did not reach
// the file, ExitAfterFailedWrite.
template <typename FileStream>
void CloseWriteStrmOrExit(FileStream& strm, const std::string& fileName, long long keptBytes = -1)
{
    strm.close();
    if (strm.fail())
        ExitAfterFailedWrite(fileName, keptBytes);
}

// Empty when no output is the same file as one of the inputs; otherwise one
// line naming the first such output and its input. Files are the same when
// device and inode agree, so links and other spellings of a path count; an
// output that does not exist yet is none of the inputs.
std::string FindOutputOverInput(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs);
// Empty when the outputs of a run name different files; otherwise one line
// naming the first output that repeats an earlier one, and that one. Existing
// files compare as above; names of files still to be written compare as
// absolute paths with ".", "..", repeated slashes and the links of their
// directories resolved.
std::string FindOutputOverOutput(const std::vector<std::string>& outputs);

// An in-place update of the regular file `target` (through a link, the file
// the link names): `write` fills a new file in the target's directory, which
// gets the target's permission bits and is renamed over the target only when
// the write and the close succeeded. False, with the target as it was and no
// new file left, when any step fails; the caller reports it.
bool ReplaceFileByWriting(const std::string& target, const std::function<void(std::ostream&)>& write);

// ---------------------------------------------------------- MetaImage headers
// Each reads the first line containing its key: the key, "=", three numbers.
// A failed read (CheckReadOrExit), a missing key, fewer than three numbers, a
// count below 1, more than 2^31 cells, or a spacing that is not finite and
// positive end the process with one line on the error stream and status 1.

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

// True when padding every row shorter than row 0 to row 0's length would add
// more than 16 zeros for every value the matrix holds, and more than 2^24 in
// all: what keeps a small file of one long row and many short ones from
// asking for rows times columns of memory, while ragged matrices of any
// ordinary shape are padded.
template <typename T>
bool PaddingOutgrowsMatrix(const std::vector<std::vector<T>>& mat)
{
    if (mat.empty())
        return false;
    const std::size_t width = mat[0].size();
    std::size_t values = 0, zeros = 0;
    for (const std::vector<T>& row : mat)
        values += row.size();
    const std::size_t limit = std::max<std::size_t>(16 * values, std::size_t(1) << 24);
    for (const std::vector<T>& row : mat)
        if (row.size() < width && (zeros += width - row.size()) > limit)
            return true;
    return false;
}

// Text matrices: the readers APPEND one row per non-empty line; the writers
// truncate and write every value followed by one blank, a line end per row.
// Every reader of this section ends through CheckReadOrExit, every writer
// through CloseWriteStrmOrExit.
void ReadIntMatrix(std::string fileName, std::vector<std::vector<int>>& mat);
void ReadFloatMatrix(std::string fileName, std::vector<std::vector<float>>& mat);
void SaveIntMatrix(std::string outFileName, std::vector<std::vector<int>>& mat);
// The lines SaveIntMatrix writes, on out.
void WriteIntMatrix(std::ostream& out, const std::vector<std::vector<int>>& mat);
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
    CloseWriteStrmOrExit(strm, fileName);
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

// -------------------------------------------------------- point-set writers
// Each writes an ASCII legacy polydata file (version 3.0) after announcing it
// on the standard output; an output that cannot be opened or written, or
// fewer colours than points (centres), ends the process with status 1.

// Point i becomes vertex cell i.
void VisualizePointsUsingVerticeByVTK(std::vector<Vector3D<float>>& allInOnePoints, std::string fileName);
void VisualizePointsUsingVerticeByVTKWithColors(std::vector<Vector3D<float>>& allInOnePoints,
                                                std::vector<Vector3D<float>>& allPointColors, std::string fileName);
// One tessellated sphere per centre, with theta and phi resolution
// `resolution` truncated to an integer; every point of sphere i takes
// allPointColors[i].
void VisualizePointsUsingSphereByVTK(std::vector<Vector3D<float>>& roiCenters, std::string fileName, float radius,
                                     float resolution);
void VisualizePointsUsingSphereByVTKWithColors(std::vector<Vector3D<float>>& roiCenters,
                                               std::vector<Vector3D<float>>& allPointColors, std::string fileName,
                                               float radius, float resolution);

// ------------------------------------------------------------ PRAX records
// Matrices with 0-based elements data[h][w], each row its own array. Records
// made by the Create routines are released by the matching Free routine.

struct MatrixStruct
{
    double** data;
    int height;
    int width;
};
typedef MatrixStruct MatrixPrax;

struct uc_MatrixStruct
{
    unsigned char** data;
    int height;
    int width;
};
typedef uc_MatrixStruct uc_Matrix;

struct i_MatrixStruct
{
    int** data;
    int height;
    int width;
};
typedef i_MatrixStruct i_Matrix;

struct Fvector3d
{
    float x;
    float y;
    float z;
};

struct DTIattribute
{
    float v1;
    float v2;
    float v3;
    float v4;
    float v5;
    float v6;
};

struct HeadImgAttribute
{
    unsigned char Edge;
    unsigned char Tiss;
    unsigned char Geom;
    unsigned char BGvlm;
    unsigned char CSFvlm;
    unsigned char VNvlm;
};

struct ImgAttribute
{
    unsigned char Edge;
    unsigned char Tiss;
    unsigned char Geom;
    unsigned char VNvlm;
    unsigned char CSFBG;
};

// Writes "Numerical Recipes run-time error...", the text and
// "...now exiting to system..." on the error stream; exit status 1.
[[noreturn]] void nrerrorPRAX(const char* error_text);

// ------------------------------------------------ offset vectors and matrices
// A vector [nl..nh] is addressed as v[nl] .. v[nh]; a matrix [nrl..nrh][ncl..nch]
// as m[nrl][ncl] .. m[nrh][nch]. Free them with the bounds they were made with.
// Each block also covers index 0 (a spare element for the usual lower bound
// of 1), so that the address returned points into it.
// A failed allocation, or an upper bound below the lower bound minus one,
// ends the process through nrerrorPRAX.

float* vectorPRAX(int nl, int nh);                        // zero-filled
double* dvectorPRAX(int nl, int nh);                      // zero-filled
int* ivectorPRAX(long nl, long nh);                       // usable [nl-1..nh], not zero-filled
float** matrixPRAX(int nrl, int nrh, int ncl, int nch);   // not zero-filled
double** dmatrixPRAX(int nrl, int nrh, int ncl, int nch); // zero-filled
void free_vectorPRAX(float* v, int nl, int nh);
void free_dvectorPRAX(double* v, int nl, int nh);
void free_ivectorPRAX(int* v, long nl, long nh);
void free_matrixPRAX(float** m, int nrl, int nrh, int ncl, int nch);
void free_dmatrixPRAX(double** m, int nrl, int nrh, int ncl, int nch);

// Zero-filled records of hei x wid elements; *M receives the record.
void CreateMatrix(MatrixPrax** M, int hei, int wid);
void FreeMatrix(MatrixPrax* M);
void Create_i_Matrix(i_Matrix** M, int hei, int wid);
void Free_i_Matrix(i_Matrix* M);
void Create_uc_Matrix(uc_Matrix** M, int hei, int wid);
void Free_uc_Matrix(uc_Matrix* M);

// ------------------------------------------------------ nested allocators
// Zero-filled, every level its own block: 2-D [i][j], 3-D [k][i][j],
// 4-D [t][k][i][j]. The one-dimensional blocks are released with std::free.
// A failed allocation or a negative size ends the process through nrerrorPRAX.

float* Falloc1d(int i_size);
int* Ialloc1d(int i_size);
float** Falloc2d(int i_size, int j_size);
void Ffree2d(float** array, int i_size);
float*** Falloc3d(int i_size, int j_size, int k_size);
void Ffree3d(float*** array, int k_size, int i_size);
int*** Ialloc3d(int i_size, int j_size, int k_size);
void Ifree3d(int*** array, int k_size, int i_size);
unsigned char*** UCalloc3d(int i_size, int j_size, int k_size);
void UCfree3d(unsigned char*** array, int k_size, int i_size);
unsigned short*** Salloc3d(int i_size, int j_size, int k_size);
void Sfree3d(unsigned short*** array, int k_size, int i_size);
Fvector3d*** Fvector3dalloc3d(int i_size, int j_size, int k_size);
void Fvector3dfree3d(Fvector3d*** array, int k_size, int i_size);
ImgAttribute*** ImgAttributealloc3d(int i_size, int j_size, int k_size);
void ImgAttributefree3d(ImgAttribute*** array, int k_size, int i_size);
HeadImgAttribute*** HeadImgAttributealloc3d(int i_size, int j_size, int k_size);
void HeadImgAttributefree3d(HeadImgAttribute*** array, int k_size, int i_size);
DTIattribute*** DTIattributealloc3d(int i_size, int j_size, int k_size);
void DTIattributefree3d(DTIattribute*** array, int k_size, int i_size);
float**** Falloc4d(int i_size, int j_size, int k_size, int t_size);
// Sizes in the allocator's order; j_size is not needed.
void Ffree4d(float**** array, int i_size, int j_size, int k_size, int t_size);
int**** Ialloc4d(int i_size, int j_size, int k_size, int t_size);
void Ifree4d(int**** array, int t_size, int k_size, int i_size);
ImgAttribute**** ImgAttributealloc4d(int i_size, int j_size, int k_size, int t_size);
void ImgAttributefree4d(ImgAttribute**** array, int t_size, int k_size, int i_size);
ImgAttribute* ImgAttributealloc1d(int k_size);
HeadImgAttribute* HeadImgAttributealloc1d(int k_size);
DTIattribute* DTIattributealloc1d(int k_size);

// ------------------------------------------------------- matrix operations
// The first matrix is the output where there is one.

void Mat_Abs(MatrixPrax* A);
// Mean of all elements (NaN for an empty matrix).
void Mat_Mean(double* mean, MatrixPrax* A);
// The population standard deviation of all elements, not its square.
void Mat_Variance(double* variance, MatrixPrax* A);
// a[h * width + w] = A[h][w].
void Mat_Vector(MatrixPrax* A, float* a);
// Circular shift towards the origin: A[(h - side) mod H][(w - side) mod W] = B[h][w];
// targets outside A are skipped.
void Mat_Shift(MatrixPrax* A, MatrixPrax* B, int side);
void Mat_Zeros(MatrixPrax* A);
void Mat_Zeros_uc(uc_Matrix* A);
void Mat_Zeros_i(i_Matrix* A);
// Copies B's rows h_begin..h_end and columns w_begin..w_end into A at
// (h_target, w_target). A target corner outside A prints "matrix dimension
// error!" and exits 1; a block that does not fit B or A is silently refused.
void Mat_Copy(MatrixPrax* A, MatrixPrax* B, int h_target, int w_target, int h_begin, int w_begin, int h_end,
              int w_end);
void Mat_uc_Copy(uc_Matrix* A, uc_Matrix* B, int h_target, int w_target, int h_begin, int w_begin, int h_end,
                 int w_end);
void Mat_i_Copy(i_Matrix* A, i_Matrix* B, int h_target, int w_target, int h_begin, int w_begin, int h_end,
                int w_end);
void Mat_EqualCopy(MatrixPrax* A, MatrixPrax* B);
// Element-wise A = B * C, B + C, B - C.
void Mat_Product(MatrixPrax* A, MatrixPrax* B, MatrixPrax* C);
void Mat_Sum(MatrixPrax* A, MatrixPrax* B, MatrixPrax* C);
void Mat_Substract(MatrixPrax* A, MatrixPrax* B, MatrixPrax* C);
void Mat_Fliplr(MatrixPrax* A);
void Mat_uc_Fliplr(uc_Matrix* A);
void Mat_Flipud(MatrixPrax* A);
void Mat_uc_Flipud(uc_Matrix* A);
// Matrix product A = B . C (A distinct from B and C).
void Mat_A_equal_BxC(MatrixPrax* A, MatrixPrax* B, MatrixPrax* C);
// Vout (height values) = A . Vin (width values).
void Mat_times_Vector(float* Vout, MatrixPrax* A, float* Vin);

// printf "%12.3f " per element, a line end before the matrix and after each row.
void Mat_Print(MatrixPrax* A);
void vector_Print(float* v, int size);
// Default stream formatting, every element followed by one blank.
void OutputMatPrax(MatrixPrax& M);
void OutputMatPrax(MatrixPrax* M);

// M must already have newmat's size, else "dimension error" on the standard
// output and exit status -1.
void ConvertMatrix2Prax(NEWMAT::Matrix& newmat, MatrixPrax& M);
void ConvertMatrix2Prax(NEWMAT::Matrix& newmat, MatrixPrax* M);

// Y = A in ascending order, I = the position in A of each (equal values in
// position order); A is unchanged.
void sort(double* Y, int* I, double* A, int length);
void sort(float* Y, int* I, float* A, int length);
// The first smallest of A and its position.
void minimun(double* Y, int* I, double* A, int length);

// ------------------------------------------------------ numerical routines
// Single precision on 1-based arrays. Failures end the process through
// nrerrorPRAX. The generators keep process-wide state: one thread only.

// Gauss-Jordan elimination with full pivoting: a[1..n][1..n] is replaced by
// its inverse, b[1..n][1..m] by the solutions of a . x = b.
void gaussj(float** a, int n, float** b, int m);
// sqrt(a^2 + b^2) without destructive overflow or underflow.
float pythag(float a, float b);
// A = U . W . V^T of a[1..m][1..n] (Golub-Reinsch): U replaces a, w[1..n]
// receives the singular values (non-negative, unsorted), v[1..n][1..n] V.
// Fails when a value does not converge in 30 iterations; a matrix holding a
// NaN or an infinity ends the process with one line saying so (status 1).
void svdcmpPRAX(float** a, int m, int n, float* w, float** v);
// The same, keeping the values reached when one does not converge.
void svdcmp(float** a, int m, int n, float* w, float** v);
// In-place complex FFT of nn points interleaved in data[1..2nn] (real parts
// at odd positions): X[k] = sum x[j] e^(isign 2 pi i jk / nn), unscaled.
// nn must be a power of 2.
void four1(double* data, int nn, int isign);
// Uniform in (0, 1): minimal-standard generator with a 32-entry shuffle.
// A non-positive *idum, or the first call, restarts the sequence.
float ran1(long* idum);
// Standard normal deviate (polar Box-Muller over ran1), produced in pairs.
float gasdev(long* idum);

// Two-dimensional FFT of rdata + i idata (rs x cs, 1-based, powers of 2)
// into fftr + i ffti: the rows, then the columns. No scaling.
void four2(double** fftr, double** ffti, double** rdata, double** idata, int rs, int cs, int isign);
// Forward (isign 1) transform of four matrices of one size (powers of 2).
void Mat_FFT2(MatrixPrax* Output_real, MatrixPrax* Output_imag, MatrixPrax* Input_real, MatrixPrax* Input_imag);
// Inverse transform, divided by the element count: undoes Mat_FFT2.
void Mat_IFFT2(MatrixPrax* Output_real, MatrixPrax* Output_imag, MatrixPrax* Input_real, MatrixPrax* Input_imag);
// Eigenvalues (decreasing) and eigenvectors (columns of EigenVector) of a
// symmetric positive semi-definite C through its SVD. C must have at least as
// many rows as columns and EigenVector at least C.width x C.width; a value
// that is not finite in single precision ends the process with one line
// saying so (status 1), before anything is printed.
// PRNorNOT = 1 prints the decomposition as a check.
void Mat_Calculate_EigenVectors_EigenValues(MatrixPrax* C, float* EigenValue, MatrixPrax* EigenVector,
                                            int PRNorNOT);
// B = the inverse of a square A, or (A^T A)^-1 A^T (W x H) for an H x W A,
// printing the intermediate matrices.
void Mat_Inverse(MatrixPrax* A, MatrixPrax* B);

} // namespace ZRN

#endif
