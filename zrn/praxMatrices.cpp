// The PRAX matrix toolkit: offset vectors and matrices, matrix records, nested allocators and matrix operations.

#include "velmorCommon.h"

#include <cstdio>
#include <limits>
#include <new>

#include <newmat.h>

#include "praxPrivate.h"

namespace ZRN
{

// ------------------------------------------------------------ PRAX toolkit

void nrerrorPRAX(const char* error_text)
{
    // Does not return. The allocators below rely on that: they use their pointer after this call
    // without a second test.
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
    // Dividing the limit avoids overflow in count * sizeof(T); with a 64-bit size_t and 8-byte
    // elements, counts above 2^61 - 1 are refused.
    if (count < 0 || static_cast<unsigned long long>(count) > std::numeric_limits<std::size_t>::max() / sizeof(T))
        nrerrorPRAX(failure);
    const std::size_t n = count == 0 ? 1 : static_cast<std::size_t>(count);
    // No constructors run here, so T must be usable as raw or zeroed bytes, and the block must go
    // back through std::free, not delete.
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
    // A lower bound of -2 starts the block at -2, while 1 starts it at 0.
    return nl < 0 ? nl : 0;
}

// Returns v shifted so that v[nl..nh] can be indexed directly. For [1..3] first is 0 and last 3,
// so four elements are allocated and v[0] is spare. For [-2..1] four elements are allocated as
// well, and the returned address lies two elements past the start of the block.
template <typename T>
T* OffsetVector(long long nl, long long nh, bool zeroFilled, const char* failure)
{
    // nh = nl - 1 is the empty range and is accepted; a lower nh is fatal.
    if (nh < nl - 1)
        nrerrorPRAX(failure);
    const long long first = BlockStart(nl), last = nh > 0 ? nh : 0;
    return AllocateBlock<T>(last - first + 1, zeroFilled, failure) - first;
}

// Undoes the shift of OffsetVector, so nl must be the lower bound used at allocation; a different
// one can give std::free an address that is not the start of the block.
template <typename T>
void FreeOffsetVector(T* v, long long nl)
{
    std::free(v + BlockStart(nl));
}

// Builds a table of row pointers over [nrl..nrh] and a separate block for each row over
// [ncl..nch], so rows are not contiguous in memory.
template <typename T>
T** OffsetMatrix(int nrl, int nrh, int ncl, int nch, bool zeroFilled, const char* rowTableFailure,
                 const char* rowFailure)
{
    // The table needs no zero fill, because the loop sets the entries for nrl to nrh.
    T** m = OffsetVector<T*>(nrl, nrh, false, rowTableFailure);
    for (long long i = nrl; i <= nrh; ++i)
        m[i] = OffsetVector<T>(ncl, nch, zeroFilled, rowFailure);
    return m;
}

template <typename T>
void FreeOffsetMatrix(T** m, int nrl, int nrh, int ncl)
{
    // The rows go before the table, which holds their addresses.
    for (long long i = nrh; i >= nrl; --i)
        FreeOffsetVector(m[i], ncl);
    FreeOffsetVector(m, nrl);
}

} // namespace

// The elements start at zero. Release with free_vectorPRAX and the same nl.
float* vectorPRAX(int nl, int nh)
{
    return OffsetVector<float>(nl, nh, true, "allocation failure in vectorPRAX()");
}

double* dvectorPRAX(int nl, int nh)
{
    return OffsetVector<double>(nl, nh, true, "allocation failure in dvectorPRAX()");
}

// Lowers the bound by one, so index nl - 1 is allocated too. Unlike the float and double vectors,
// the contents are not zeroed.
int* ivectorPRAX(long nl, long nh)
{
    return OffsetVector<int>(static_cast<long long>(nl) - 1, nh, false, "allocation failure in ivector()");
}

// The elements are left uninitialised, whereas dmatrixPRAX zeroes them; write an element before
// reading it.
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

// Only the lower bound locates the block; the upper one is ignored.
void free_vectorPRAX(float* v, int nl, int)
{
    FreeOffsetVector(v, nl);
}

void free_dvectorPRAX(double* v, int nl, int)
{
    FreeOffsetVector(v, nl);
}

// Lowers nl by one as ivectorPRAX does. With nl = 0 the block starts at index -1, and freeing at
// index 0 would pass an address one int past its start.
void free_ivectorPRAX(int* v, long nl, long)
{
    FreeOffsetVector(v, static_cast<long long>(nl) - 1);
}

// The row bounds and ncl must be those of the allocation; the last column bound is ignored.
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

// Makes the record, its table of row pointers and one zeroed block per row. T must be the element
// type of the record's data. The caller's pointer is set last, and a record it pointed to before
// is not released.
template <typename Record, typename T>
void CreateRecord(Record** M, int hei, int wid, const char* failure)
{
    Record* record = new (std::nothrow) Record;
    if (!record)
        nrerrorPRAX(failure);
    // A height of 0 still gets a table that can be freed, but no rows; a negative height is fatal.
    record->data = AllocateBlock<T*>(hei, true, failure);
    for (int h = 0; h < hei; ++h)
        record->data[h] = AllocateBlock<T>(wid, true, failure);
    record->height = hei;
    record->width = wid;
    *M = record;
}

// Finds the rows through M->height, so that field must not change after creation, and M must not
// be null.
template <typename Record>
void FreeRecord(Record* M)
{
    for (int h = 0; h < M->height; ++h)
        std::free(M->data[h]);
    // The blocks came from calloc and go to std::free; the record came from new and goes to
    // delete.
    std::free(M->data);
    delete M;
}

} // namespace

// The entries are doubles starting at zero, addressed as data[row][column].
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

// Single step of the nested allocators; a size of 0 yields a block that can still be freed.
template <typename T>
T* ZeroBlock(int size, const char* failure)
{
    return AllocateBlock<T>(size, true, failure);
}

// array[i][j] with a separate block per row, so a row cannot be reached by running past the end of
// the one before.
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
    // The arguments come as i, j, k but the indexing is k, i, j: sizes (2, 3, 4) make 4 tables of
    // 2 rows with 3 elements, and the last element is array[3][1][2].
    T*** array = ZeroBlock<T**>(k_size, failure);
    for (int k = 0; k < k_size; ++k)
        array[k] = ZeroBlock<T*>(i_size, failure);
    for (int k = 0; k < k_size; ++k)
        for (int i = 0; i < i_size; ++i)
            array[k][i] = ZeroBlock<T>(j_size, failure);
    return array;
}

// Frees from the innermost level outwards, as each level holds the addresses of the next. The j
// size is not needed, but exchanging k_size and i_size would index outside the tables.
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
    // Sizes (2, 3, 4, 5) put the last element at array[4][3][1][2]. Each level is filled
    // completely before the next is allocated.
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

// Takes the sizes in index order, t, k, i, which is not the order of Alloc4d.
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

// A single zeroed block without offset; release it with std::free, as principleComponentAnalysis
// does.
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

// i_size must be the row count given to Falloc2d.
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

// The sizes are in a different order from Falloc3d: what was allocated with (i, j, k) is freed
// with (k, i).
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

// The elements are zeroed bytes; no constructor of the element type runs, and none of its
// destructors on release.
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

// Takes the sizes in the order of Falloc4d, ignores the j size and reorders the rest for Free4d.
void Ffree4d(float**** array, int i_size, int, int k_size, int t_size)
{
    Free4d(array, t_size, k_size, i_size);
}

int**** Ialloc4d(int i_size, int j_size, int k_size, int t_size)
{
    return Alloc4d<int>(i_size, j_size, k_size, t_size, "allocation failure in Ialloc4d()");
}

// Here the sizes are t, k, i, unlike Ffree4d, which starts with i. All are int, so the compiler
// does not catch a mix-up.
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

// A flat zeroed array, to be released with a single std::free.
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
    // A NaN compares false and is left as it is.
    for (int h = 0; h < A->height; ++h)
        for (int w = 0; w < A->width; ++w)
            if (A->data[h][w] < 0)
                A->data[h][w] = -A->data[h][w];
}

// A matrix without entries gives 0.0 / 0, a NaN.
void Mat_Mean(double* mean, MatrixPrax* A)
{
    double sum = 0;
    for (int h = 0; h < A->height; ++h)
        for (int w = 0; w < A->width; ++w)
            sum += A->data[h][w];
    const int count = A->height * A->width;
    *mean = sum / count;
}

// Stores the square root of the mean squared deviation, that is the population standard deviation:
// for entries 1 and 5 the mean is 3, the squares sum to 8, and the result is sqrt(4) = 2.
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
    // Flattens row by row into a, which must hold height * width floats; with width 4, entry (2,
    // 1) lands in a[9].
    for (int h = 0; h < A->height; ++h)
        for (int w = 0; w < A->width; ++w)
            a[static_cast<long long>(h) * A->width + w] = static_cast<float>(A->data[h][w]);
}

// Moves B cyclically by side rows up and side columns left into A; a negative side moves it down
// and right. A and B must be separate records unless side is a multiple of both sizes, since
// entries are overwritten while others are still to be read.
void Mat_Shift(MatrixPrax* A, MatrixPrax* B, int side)
{
    const long long H = B->height, W = B->width;
    for (long long h = 0; h < H; ++h)
    {
        // % keeps the sign of the dividend, hence the added H: with H = 5 and side = 2, row 0
        // gives -2, then 3, and row 2 gives 0.
        const long long th = ((h - side) % H + H) % H;
        if (th >= A->height)
            continue;
        for (long long w = 0; w < W; ++w)
        {
            const long long tw = ((w - side) % W + W) % W;
            // A target outside A is dropped; entries of A beyond the size of B keep their values.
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

// Copies rows h_begin to h_end and columns w_begin to w_end of B, both ends included, to A at
// (h_target, w_target). A target corner outside A ends the process, while a source corner outside
// B, an empty block or one that does not fit returns with A unchanged.
template <typename Record>
void CopyBlock(Record* A, Record* B, int h_target, int w_target, int h_begin, int w_begin, int h_end, int w_end)
{
    if (h_target < 0 || h_target >= A->height || w_target < 0 || w_target >= A->width)
        ExitWithMessage(std::cout, "matrix dimension error!");
    if (h_begin < 0 || h_begin >= B->height || w_begin < 0 || w_begin >= B->width)
        return;
    // Both ends count, so 1 to 2 is two rows; long long keeps the difference of extreme bounds
    // from overflowing.
    const long long rows = static_cast<long long>(h_end) - h_begin + 1;
    const long long cols = static_cast<long long>(w_end) - w_begin + 1;
    if (rows <= 0 || cols <= 0)
        return;
    // Nothing is clipped: with 5 rows in A, 3 rows from target 3 would end at row 5, so the whole
    // copy is skipped.
    if (h_target + rows - 1 >= A->height || w_target + cols - 1 >= A->width)
        return;
    // A block reaching past B is refused like one reaching past A.
    if (h_end >= B->height || w_end >= B->width)
        return;
    for (long long i = 0; i < rows; ++i)
        for (long long j = 0; j < cols; ++j)
            A->data[h_target + i][w_target + j] = B->data[h_begin + i][w_begin + j];
}

// A receives the result and must match B and C in size. It may be the same record as either, since
// an entry depends only on the same position in the operands.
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
    // With width 4, column 0 takes column 3. Writing straight into A would overwrite an entry
    // before its mirror position had read it.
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

// Copies the whole of B into A; unlike a block that does not fit in Mat_Copy, a size mismatch ends
// the process.
void Mat_EqualCopy(MatrixPrax* A, MatrixPrax* B)
{
    if (!SameSize(A, B))
        ExitWithMessage(std::cout, "Matrix copy: matrix dimension error!");
    for (int h = 0; h < A->height; ++h)
        for (int w = 0; w < A->width; ++w)
            A->data[h][w] = B->data[h][w];
}

// Multiplies entry by entry; the row-by-column product is Mat_A_equal_BxC.
void Mat_Product(MatrixPrax* A, MatrixPrax* B, MatrixPrax* C)
{
    ElementWise(A, B, C, "Mat_Product fail!", [](double b, double c) { return b * c; });
}

void Mat_Sum(MatrixPrax* A, MatrixPrax* B, MatrixPrax* C)
{
    ElementWise(A, B, C, "Mat_Sum fail!", [](double b, double c) { return b + c; });
}

// The order matters: A becomes B minus C.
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

// A must be a record of its own, because its entries are written while B and C are still being
// read.
void Mat_A_equal_BxC(MatrixPrax* A, MatrixPrax* B, MatrixPrax* C)
{
    // A 2 x 3 matrix B and a 3 x 4 matrix C need a 2 x 4 matrix A.
    if (B->width != C->height || A->height != B->height || A->width != C->width)
        ExitWithMessage(std::cout, "Matrix operation error!");
    for (int h = 0; h < A->height; ++h)
        for (int w = 0; w < A->width; ++w)
        {
            double sum = 0;
            for (int k = 0; k < B->width; ++k)
                sum += B->data[h][k] * C->data[k][w];
            A->data[h][w] = sum;
        }
}

// Vin holds width values and Vout height values. They must not overlap, as Vout[0] is written
// before the later rows read Vin.
void Mat_times_Vector(float* Vout, MatrixPrax* A, float* Vin)
{
    for (int i = 0; i < A->height; ++i)
    {
        // Summed in double and rounded to float once per row.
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

// Prints the values on one line and leaves that line open, unlike Mat_Print.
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
    // M must already be created in the size of newmat; nothing is allocated here.
    if (newmat.Nrows() != M.height || newmat.Ncols() != M.width)
    {
        std::cout << "dimension error" << std::endl;
        std::exit(-1);
    }
    // NEWMAT counts rows and columns from 1, the PRAX data from 0.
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
    // The marks leave A unchanged, and A is read again in each pass, so Y must not be the same
    // array.
    std::vector<char> taken(static_cast<std::size_t>(length), 0);
    for (int i = 0; i < length; ++i)
    {
        // At pass i only i entries are taken, so one is always left and best is set when the scan
        // ends. The strict comparison keeps equal values in their original order: {3, 1, 2, 1}
        // gives Y = {1, 1, 2, 3} and I = {1, 3, 2, 0}.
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

// Ascending order; I[i] is the zero-based position in A of the value in Y[i].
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
    // A later equal value does not replace the first: {4, 2, 2} gives the value 2 and index 1.
    for (int i = 1; i < length; ++i)
        if (A[i] < *Y)
        {
            *Y = A[i];
            *I = i;
        }
}

} // namespace ZRN
