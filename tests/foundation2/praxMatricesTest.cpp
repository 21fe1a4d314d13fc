/*
 * Checks the array allocators, matrix records, matrix arithmetic, newmat conversion and sorting of
 * the ZRN code against small hand-worked results. Comparisons are exact, which works because the
 * chosen inputs and results are held exactly in floating point. PraxRecord builds a record from
 * rows and reads it back through Rows(), while get() hands the raw pointer to the function under
 * test. Error paths end the process, so they run in death tests: the child first picks the stream
 * to be matched, then makes the call, and the parent checks exit status and text. Memory obtained
 * directly from an allocator is released by hand, with the sizes in the order that its free
 * routine expects.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <newmat.h>

#include "praxTestSupport.h"
#include "support/streams.h"
#include "velmorCommon.h"

using zrn_test::CapturedStdoutOf;
using zrn_test::Exactly;
using zrn_test::NrError;
using zrn_test::OnlyErrorStream;
using zrn_test::OnlyStandardOutput;
using zrn_test::PraxRecord;

using namespace ZRN;

namespace
{

// Values by row, used both to build inputs and to state expectations. Comparing two of these
// compares the shape as well as the elements.
typedef std::vector<std::vector<double>> Rows;

TEST(PraxOffsetArrays, AddressExactlyTheirRange)
{
    const int n = 5;
    double* dv = dvectorPRAX(1, n);
    // Both bounds are inclusive and may be negative: -3 to 2 gives six elements, the first being
    // fv[-3].
    float* fv = vectorPRAX(-3, 2);
    for (int i = 1; i <= n; ++i)
        EXPECT_EQ(dv[i], 0.0);
    for (int i = -3; i <= 2; ++i)
    {
        // The zero check comes before the write in the same pass, so an element that shared
        // storage with an earlier one would show that one's value.
        EXPECT_EQ(fv[i], 0.0f);
        fv[i] = static_cast<float>(i);
    }
    // ivectorPRAX also gives the element below the lower bound.
    int* iv = ivectorPRAX(1, n);
    for (int i = 0; i <= n; ++i)
        iv[i] = i;
    // The loop stored each index as its own value, so this is 0 + 5. It fails if writing one end
    // disturbed the other.
    EXPECT_EQ(iv[0] + iv[n], n);

    // Row bounds come first, then column bounds, and the two origins are independent: dm has rows
    // 2 to 4 and columns 1 to 3.
    float** fm = matrixPRAX(1, 3, 0, 4);
    double** dm = dmatrixPRAX(2, 4, 1, 3);
    for (int r = 1; r <= 3; ++r)
        for (int c = 0; c <= 4; ++c)
            fm[r][c] = static_cast<float>(r * 10 + c);
    for (int r = 2; r <= 4; ++r)
        for (int c = 1; c <= 3; ++c)
            EXPECT_EQ(dm[r][c], 0.0);
    // The last element in both directions: 3 * 10 + 4.
    EXPECT_EQ(fm[3][4], 34.0f);

    // An empty range still gives a block that can be freed.
    double* empty = dvectorPRAX(1, 0);
    free_dvectorPRAX(empty, 1, 0);

    // Each free call repeats the bounds of its allocation, rows before columns, because the
    // pointer is offset from the start of its block.
    free_dmatrixPRAX(dm, 2, 4, 1, 3);
    free_matrixPRAX(fm, 1, 3, 0, 4);
    free_ivectorPRAX(iv, 1, n);
    free_vectorPRAX(fv, -3, 2);
    free_dvectorPRAX(dv, 1, n);
}

// A range of 1 to -5 has length -5 - 1 + 1 = -5 and is refused, unlike the range 1 to 0 of the
// test above, whose length is just 0.
TEST(PraxOffsetArraysDeathTest, ImpossibleRangesEndThroughTheErrorRoutine)
{
    struct Case
    {
        // Held as a callable so that the allocation runs in the child process of the death test
        // and not while the table is built.
        std::function<void()> allocate;
        // Spelled out for each case because the text does not always repeat the name called:
        // ivectorPRAX reports ivector(). In the matrix texts, 1 goes with an impossible row range
        // and 2 with an impossible column range.
        const char* message;
    };
    const Case cases[] = {
        {[] { vectorPRAX(1, -5); }, "allocation failure in vectorPRAX()"},
        {[] { dvectorPRAX(1, -5); }, "allocation failure in dvectorPRAX()"},
        {[] { ivectorPRAX(1, -5); }, "allocation failure in ivector()"},
        {[] { matrixPRAX(1, -5, 1, 2); }, "allocation failure 1 in matrix()"},
        {[] { matrixPRAX(1, 2, 1, -5); }, "allocation failure 2 in matrix()"},
        {[] { dmatrixPRAX(1, -5, 1, 2); }, "allocation failure 1 in dmatrix()"},
        {[] { dmatrixPRAX(1, 2, 1, -5); }, "allocation failure 2 in dmatrix()"},
        {[] { MatrixPrax* M; CreateMatrix(&M, -1, 2); }, "allocation failure in CreateMatrix()"},
        {[] { i_Matrix* M; Create_i_Matrix(&M, 2, -1); }, "allocation failure in Create_i_Matrix()"},
        {[] { uc_Matrix* M; Create_uc_Matrix(&M, -2, 2); }, "allocation failure in Create_uc_Matrix()"},
        {[] { Falloc3d(2, -1, 2); }, "allocation failure in Falloc3d()"},
        {[] { nrerrorPRAX("any text"); }, "any text"},
    };
    // The stream has to be switched before the allocation, since the allocation does not return.
    // The streamed message tells which table row failed.
    for (const Case& c : cases)
        EXPECT_EXIT({ OnlyErrorStream(); c.allocate(); }, ::testing::ExitedWithCode(1), NrError(c.message))
            << c.message;
}

TEST(PraxRecords, AreZeroFilledAndPrintInFixedFields)
{
    PraxRecord M(2, 3);
    EXPECT_EQ(M->height, 2);
    EXPECT_EQ(M->width, 3);
    EXPECT_EQ(M.Rows(), Rows(2, std::vector<double>(3, 0.0)));
    // Fields are 12 characters wide with three decimals and a space after each, so a row of three
    // takes 39 characters before its newline.
    const std::string row = "       0.000        0.000        0.000 \n";
    EXPECT_EQ(CapturedStdoutOf([&] { Mat_Print(M.get()); }), "\n" + row + row);

    M->data[0][1] = -1234.5678;
    M->data[1][2] = 0.25;
    // OutputMatPrax writes six significant digits without padding, so -1234.5678 becomes -1234.57.
    // It has no leading newline, unlike Mat_Print.
    EXPECT_EQ(CapturedStdoutOf([&] { OutputMatPrax(M.get()); }), "0 -1234.57 0 \n0 0 0.25 \n");
    float v[3] = {1.5f, -2, 1e6f};
    // The newline comes first and none follows the last number. 1000000.000 takes 11 of the 12
    // columns, which leaves one space of padding.
    EXPECT_EQ(CapturedStdoutOf([&] { vector_Print(v, 3); }), "\n       1.500       -2.000  1000000.000 ");

    // These two kinds of record are used through plain pointers, so the test must free them itself
    // at the end.
    i_Matrix* I;
    uc_Matrix* U;
    Create_i_Matrix(&I, 3, 2);
    Create_uc_Matrix(&U, 1, 4);
    for (int h = 0; h < 3; ++h)
        for (int w = 0; w < 2; ++w)
            EXPECT_EQ(I->data[h][w], 0);
    for (int w = 0; w < 4; ++w)
        EXPECT_EQ(U->data[0][w], 0);
    // New records are zero already, so the clearing functions need something to clear. The last
    // element is used because a loop that stops early would miss it.
    I->data[2][1] = 7;
    U->data[0][3] = 9;
    Mat_Zeros_i(I);
    Mat_Zeros_uc(U);
    EXPECT_EQ(I->data[2][1], 0);
    EXPECT_EQ(U->data[0][3], 0);
    Free_i_Matrix(I);
    Free_uc_Matrix(U);
}

// Fills every element with a distinct value, checking it was zero first.
template <typename T>
void FillDistinct(T& element, int& counter)
{
    // Also detects overlap: an element that shares memory with one filled earlier reads as 1 to
    // 100 here.
    EXPECT_EQ(element, T(0));
    // The value stays within 1 to 100, so it is never zero and fits an unsigned char. Counter 99
    // gives 100 and counter 100 gives 1, so values repeat after 100 elements.
    element = static_cast<T>(++counter % 100 + 1);
}

// Does the same check and fill for structures through their raw bytes, so no member has to be
// named and padding is covered too. Overwriting the whole object this way suits plain data records
// only.
template <typename Record3d>
void FillRecords(Record3d& element, int& counter)
{
    // Reading an object through unsigned char is allowed for any type, so this breaks no aliasing
    // rule.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&element);
    for (std::size_t b = 0; b < sizeof(element); ++b)
        EXPECT_EQ(bytes[b], 0);
    std::memset(&element, ++counter % 100 + 1, sizeof(element));
}

TEST(PraxNestedArrays, AreZeroFilledInTheirIndexOrderAndFreedWithTheirSizes)
{
    // All sizes differ, so that mixing up two dimensions shows. Falloc3d(I, J, K) must give 4
    // blocks of 2 rows of 3 elements, indexed [k][i][j].
    const int I = 2, J = 3, K = 4, T = 5;
    int counter = 0;

    float* f1 = Falloc1d(J);
    int* i1 = Ialloc1d(J);
    for (int j = 0; j < J; ++j)
    {
        FillDistinct(f1[j], counter);
        FillDistinct(i1[j], counter);
    }
    // One-dimensional arrays are a single block and go back through std::free, not through a
    // routine of their own.
    std::free(f1);
    std::free(i1);

    float** f2 = Falloc2d(I, J);
    for (int i = 0; i < I; ++i)
        for (int j = 0; j < J; ++j)
            FillDistinct(f2[i][j], counter);
    // Only the number of rows is passed. The row length J is not needed.
    Ffree2d(f2, I);

    // Three dimensions: [k][i][j].
    float*** f3 = Falloc3d(I, J, K);
    int*** i3 = Ialloc3d(I, J, K);
    unsigned char*** uc3 = UCalloc3d(I, J, K);
    unsigned short*** s3 = Salloc3d(I, J, K);
    Fvector3d*** v3 = Fvector3dalloc3d(I, J, K);
    ImgAttribute*** a3 = ImgAttributealloc3d(I, J, K);
    HeadImgAttribute*** h3 = HeadImgAttributealloc3d(I, J, K);
    DTIattribute*** d3 = DTIattributealloc3d(I, J, K);
    // All eight arrays are filled in the same pass, so the zero checks also notice one array
    // running into another.
    for (int k = 0; k < K; ++k)
        for (int i = 0; i < I; ++i)
            for (int j = 0; j < J; ++j)
            {
                FillDistinct(f3[k][i][j], counter);
                FillDistinct(i3[k][i][j], counter);
                FillDistinct(uc3[k][i][j], counter);
                FillDistinct(s3[k][i][j], counter);
                FillRecords(v3[k][i][j], counter);
                FillRecords(a3[k][i][j], counter);
                FillRecords(h3[k][i][j], counter);
                FillRecords(d3[k][i][j], counter);
            }
    // The three-dimensional free routines take the outer sizes in index order, K then I, although
    // the allocators take I, J, K. Swapping them would give wrong block and row counts.
    Ffree3d(f3, K, I);
    Ifree3d(i3, K, I);
    UCfree3d(uc3, K, I);
    Sfree3d(s3, K, I);
    Fvector3dfree3d(v3, K, I);
    ImgAttributefree3d(a3, K, I);
    HeadImgAttributefree3d(h3, K, I);
    DTIattributefree3d(d3, K, I);

    // Four dimensions: [t][k][i][j]; Ffree4d takes the allocator's order,
    // the others (t, k, i).
    float**** f4 = Falloc4d(I, J, K, T);
    int**** i4 = Ialloc4d(I, J, K, T);
    ImgAttribute**** a4 = ImgAttributealloc4d(I, J, K, T);
    for (int t = 0; t < T; ++t)
        for (int k = 0; k < K; ++k)
            for (int i = 0; i < I; ++i)
                for (int j = 0; j < J; ++j)
                {
                    FillDistinct(f4[t][k][i][j], counter);
                    FillDistinct(i4[t][k][i][j], counter);
                    FillRecords(a4[t][k][i][j], counter);
                }
    Ffree4d(f4, I, J, K, T);
    Ifree4d(i4, T, K, I);
    ImgAttributefree4d(a4, T, K, I);

    ImgAttribute* a1 = ImgAttributealloc1d(K);
    HeadImgAttribute* h1 = HeadImgAttributealloc1d(K);
    DTIattribute* d1 = DTIattributealloc1d(K);
    for (int k = 0; k < K; ++k)
    {
        FillRecords(a1[k], counter);
        FillRecords(h1[k], counter);
        FillRecords(d1[k], counter);
    }
    std::free(a1);
    std::free(h1);
    std::free(d1);
}

TEST(PraxMatrixOperations, ElementWiseAndSummaries)
{
    PraxRecord A({{-1, 2}, {3, -4.5}});
    // Works in place, and A keeps the absolute values for the Mat_Vector check further down.
    Mat_Abs(A.get());
    EXPECT_EQ(A.Rows(), (Rows{{1, 2}, {3, 4.5}}));

    double mean = 0, deviation = 0;
    PraxRecord pair({{0, 4}});
    Mat_Mean(&mean, pair.get());
    // For {0, 4} the mean is 2 and the mean squared deviation (4 + 4) / 2 = 4, whose root is 2.
    // Dividing by n - 1 would give the root of 8 instead.
    Mat_Variance(&deviation, pair.get());
    EXPECT_EQ(mean, 2.0);
    EXPECT_EQ(deviation, 2.0) << "the population standard deviation, not its square";
    PraxRecord constant({{3, 3, 3}, {3, 3, 3}});
    Mat_Variance(&deviation, constant.get());
    EXPECT_EQ(deviation, 0.0);
    PraxRecord empty(0, 0);
    Mat_Mean(&mean, empty.get());
    // A matrix without elements has no mean. The result is NaN and the process goes on, so a
    // caller has to test for it.
    EXPECT_TRUE(std::isnan(mean));

    float flat[4];
    // Elements are laid out row by row and narrowed to float. The caller provides room for height
    // * width values.
    Mat_Vector(A.get(), flat);
    EXPECT_EQ(std::vector<float>(flat, flat + 4), (std::vector<float>{1, 2, 3, 4.5f}));

    PraxRecord B({{1, 2}, {3, 4}}), C({{10, 20}, {30, 40}}), out(2, 2);
    // This product is element by element: the top right value is 2 * 20 = 40. The true matrix
    // product is Mat_A_equal_BxC.
    Mat_Product(out.get(), B.get(), C.get());
    EXPECT_EQ(out.Rows(), (Rows{{10, 40}, {90, 160}}));
    Mat_Sum(out.get(), B.get(), C.get());
    EXPECT_EQ(out.Rows(), (Rows{{11, 22}, {33, 44}}));
    Mat_Substract(out.get(), B.get(), C.get());
    EXPECT_EQ(out.Rows(), (Rows{{-9, -18}, {-27, -36}}));
    Mat_EqualCopy(out.get(), C.get());
    EXPECT_EQ(out.Rows(), C.Rows());
    Mat_Zeros(out.get());
    EXPECT_EQ(out.Rows(), (Rows{{0, 0}, {0, 0}}));

    PraxRecord wide({{1, 2, 3}, {4, 5, 6}}), tall({{1, 0}, {0, 1}, {2, -1}}), product(2, 2);
    // Top left is 1*1 + 2*0 + 3*2 = 7 and bottom right 4*0 + 5*1 + 6*(-1) = -1. The target must
    // already have the rows of the first factor and the columns of the second.
    Mat_A_equal_BxC(product.get(), wide.get(), tall.get());
    EXPECT_EQ(product.Rows(), (Rows{{7, -1}, {16, -1}}));
    float in[3] = {1, -1, 2}, result[2];
    // The first component is 1 - 2 + 6 = 5, the second 4 - 5 + 12 = 11.
    Mat_times_Vector(result, wide.get(), in);
    EXPECT_EQ(result[0], 5.0f);
    EXPECT_EQ(result[1], 11.0f);
}

TEST(PraxMatrixOperations, ShiftIsCircularTowardsTheOrigin)
{
    PraxRecord B({{1, 2}, {3, 4}}), A(2, 2);
    Mat_Shift(A.get(), B.get(), 0);
    EXPECT_EQ(A.Rows(), B.Rows());
    // Rows and columns both move by the shift: the 4 at (1, 1) goes to (0, 0), and the 1 at (0, 0)
    // wraps round to (1, 1).
    Mat_Shift(A.get(), B.get(), 1);
    EXPECT_EQ(A.Rows(), (Rows{{4, 3}, {2, 1}}));
    // Only the shift modulo the size counts: 3 and -1 both reduce to 1 for a size of 2, so the
    // result is the same as above.
    Mat_Shift(A.get(), B.get(), 3);
    EXPECT_EQ(A.Rows(), (Rows{{4, 3}, {2, 1}}));
    Mat_Shift(A.get(), B.get(), -1);
    EXPECT_EQ(A.Rows(), (Rows{{4, 3}, {2, 1}}));

    // The wrap uses B's width of 3, not A's width of 2. A value whose new position A lacks is
    // dropped, so the 1 disappears.
    PraxRecord wide({{1, 2, 3}}), small(1, 2);
    Mat_Shift(small.get(), wide.get(), 1); // (w - 1) mod 3: 1 -> 0, 2 -> 1, 0 -> 2 (outside A)
    EXPECT_EQ(small.Rows(), (Rows{{2, 3}}));
}

TEST(PraxMatrixOperations, FlipsReverseColumnsOrRows)
{
    PraxRecord A({{1, 2, 3}, {4, 5, 6}});
    Mat_Fliplr(A.get());
    EXPECT_EQ(A.Rows(), (Rows{{3, 2, 1}, {6, 5, 4}}));
    // The flips work in place, so this starts from the reversed columns and the two together turn
    // the matrix by half a turn.
    Mat_Flipud(A.get());
    EXPECT_EQ(A.Rows(), (Rows{{6, 5, 4}, {3, 2, 1}}));

    uc_Matrix* U;
    Create_uc_Matrix(&U, 2, 2);
    U->data[0][0] = 1;
    U->data[0][1] = 2;
    U->data[1][0] = 3;
    U->data[1][1] = 4;
    Mat_uc_Fliplr(U);
    EXPECT_EQ(U->data[0][0], 2);
    EXPECT_EQ(U->data[1][1], 3);
    Mat_uc_Flipud(U);
    EXPECT_EQ(U->data[0][0], 4);
    EXPECT_EQ(U->data[1][1], 1);
    Free_uc_Matrix(U);
}

TEST(PraxMatrixOperations, BlockCopyCopiesOnlyWhatFits)
{
    const Rows source{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    struct Case
    {
        // The corner in A comes first, then the first row and column and the last row and column
        // of the block in B. The end indexes are inclusive, so 1, 1 to 2, 2 is a block of four
        // elements.
        int hTarget, wTarget, hBegin, wBegin, hEnd, wEnd;
        Rows expected;
    };
    // -1 does not occur in the source, so any element that was copied by mistake stands out.
    const Rows untouched(2, std::vector<double>(2, -1));
    // A copy is all or nothing. With {1, 1, 0, 0, 1, 0} the first of the two rows would still fit
    // into A, yet nothing is written.
    const Case cases[] = {
        {0, 0, 1, 1, 2, 2, {{5, 6}, {8, 9}}},
        {1, 0, 0, 0, 0, 1, {{-1, -1}, {1, 2}}},
        {0, 1, 2, 2, 2, 2, {{-1, 9}, {-1, -1}}},
        {0, 0, 3, 0, 3, 0, untouched},  // first row outside B
        {0, 0, 0, -1, 0, 0, untouched}, // first column outside B
        {0, 0, 1, 0, 0, 0, untouched},  // h_end < h_begin
        {0, 0, 0, 1, 0, 0, untouched},  // w_end < w_begin
        {1, 1, 0, 0, 1, 0, untouched},  // rows past A
        {0, 0, 1, 1, 3, 1, untouched},  // rows past B
        {0, 0, 2, 1, 2, 9, untouched},  // columns past B
    };
    PraxRecord B(source);
    for (const Case& c : cases)
    {
        PraxRecord A(untouched);
        Mat_Copy(A.get(), B.get(), c.hTarget, c.wTarget, c.hBegin, c.wBegin, c.hEnd, c.wEnd);
        EXPECT_EQ(A.Rows(), c.expected) << c.hTarget << " " << c.wTarget << " " << c.hBegin << " " << c.wBegin
                                        << " " << c.hEnd << " " << c.wEnd;
    }

    i_Matrix *Ai, *Bi;
    Create_i_Matrix(&Ai, 2, 2);
    Create_i_Matrix(&Bi, 2, 2);
    Bi->data[1][0] = 5;
    Bi->data[1][1] = 6;
    Mat_i_Copy(Ai, Bi, 0, 0, 1, 0, 1, 1);
    EXPECT_EQ(Ai->data[0][0], 5);
    EXPECT_EQ(Ai->data[0][1], 6);
    // Row 2 does not exist in Bi. A partial copy would have replaced the 5 by the 0 in Bi's first
    // row.
    Mat_i_Copy(Ai, Bi, 0, 0, 0, 0, 2, 1); // past B: refused
    EXPECT_EQ(Ai->data[0][0], 5);
    Free_i_Matrix(Ai);
    Free_i_Matrix(Bi);

    uc_Matrix *Au, *Bu;
    Create_uc_Matrix(&Au, 1, 2);
    Create_uc_Matrix(&Bu, 1, 2);
    // 200 does not fit a signed 8-bit value, so it shows that the byte is handled as unsigned.
    Bu->data[0][1] = 200;
    Mat_uc_Copy(Au, Bu, 0, 0, 0, 1, 0, 1);
    EXPECT_EQ(Au->data[0][0], 200);
    Free_uc_Matrix(Au);
    Free_uc_Matrix(Bu);
}

TEST(PraxMatrixOperationsDeathTest, SizeErrorsEndTheProcess)
{
    PraxRecord A(2, 2), B(2, 3), C(3, 2);
    const auto code1 = ::testing::ExitedWithCode(1);
    // A target corner outside A ends the process, whereas a block that merely does not fit is
    // skipped, as the test above shows. Row 2 is the first one past a matrix of height 2.
    EXPECT_EXIT({ OnlyStandardOutput(); Mat_Copy(A.get(), C.get(), 2, 0, 0, 0, 0, 0); }, code1,
                Exactly("matrix dimension error!\n"));
    EXPECT_EXIT({ OnlyStandardOutput(); Mat_Copy(A.get(), C.get(), 0, -1, 0, 0, 0, 0); }, code1,
                Exactly("matrix dimension error!\n"));
    i_Matrix* I;
    Create_i_Matrix(&I, 1, 1);
    EXPECT_EXIT({ OnlyStandardOutput(); Mat_i_Copy(I, I, 0, 1, 0, 0, 0, 0); }, code1,
                Exactly("matrix dimension error!\n"));
    Free_i_Matrix(I);
    EXPECT_EXIT({ OnlyStandardOutput(); Mat_EqualCopy(A.get(), B.get()); }, code1,
                Exactly("Matrix copy: matrix dimension error!\n"));
    // The factors agree here, but their 2 by 3 product does not fit the 2 by 2 target. In the next
    // case the inner sizes differ, 3 columns against 2 rows.
    EXPECT_EXIT({ OnlyStandardOutput(); Mat_A_equal_BxC(A.get(), A.get(), B.get()); }, code1,
                Exactly("Matrix operation error!\n"));
    EXPECT_EXIT({ OnlyStandardOutput(); Mat_A_equal_BxC(A.get(), B.get(), B.get()); }, code1,
                Exactly("Matrix operation error!\n"));
    // These three report through the error routine on the error stream, while the cases above
    // print plain text on standard output.
    EXPECT_EXIT({ OnlyErrorStream(); Mat_Product(A.get(), A.get(), B.get()); }, code1, NrError("Mat_Product fail!"));
    EXPECT_EXIT({ OnlyErrorStream(); Mat_Sum(B.get(), A.get(), A.get()); }, code1, NrError("Mat_Sum fail!"));
    EXPECT_EXIT({ OnlyErrorStream(); Mat_Substract(A.get(), C.get(), A.get()); }, code1,
                NrError("Mat_Substract fail!"));
}

TEST(PraxConversion, CopiesANewmatMatrixOfTheSameSize)
{
    NEWMAT::Matrix source(3, 3);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c)
            source(r, c) = r * 10 + c;
    PraxRecord M(3, 3);
    // newmat counts from 1 and the record from 0, so source(1, 1) = 11 must arrive at row 0,
    // column 0.
    ConvertMatrix2Prax(source, M.get());
    EXPECT_EQ(M.Rows(), (Rows{{11, 12, 13}, {21, 22, 23}, {31, 32, 33}}));
}

TEST(PraxConversionDeathTest, OtherSizeEndsWithStatusMinusOne)
{
    NEWMAT::Matrix source(3, 3);
    source = 1;
    PraxRecord wider(3, 4);
    // An exit status keeps only its low 8 bits, so -1 arrives as 255. This call passes the record
    // itself where the test above passes a pointer.
    EXPECT_EXIT({ OnlyStandardOutput(); ConvertMatrix2Prax(source, *wider.get()); }, ::testing::ExitedWithCode(255),
                Exactly("dimension error\n"));
}

TEST(PraxSorting, SelectionSortKeepsPositionsOfEqualValues)
{
    struct Case
    {
        std::vector<double> values, sorted;
        // positions[k] is the index in the input of the k-th smallest value: for {3, 1, 2} the 1
        // came from index 1, the 2 from index 2 and the 3 from index 0.
        std::vector<int> positions;
    };
    // Equal values must keep their input order, infinities included: the two HUGE_VAL entries come
    // out with positions 0 and 2.
    const Case cases[] = {
        {{3, 1, 2}, {1, 2, 3}, {1, 2, 0}},
        {{5, 5}, {5, 5}, {0, 1}},
        {{0, -1, 0}, {-1, 0, 0}, {1, 0, 2}},
        {{HUGE_VAL, 1, HUGE_VAL, -HUGE_VAL}, {-HUGE_VAL, 1, HUGE_VAL, HUGE_VAL}, {3, 1, 0, 2}},
    };
    for (const Case& c : cases)
    {
        std::vector<double> A = c.values, Y(A.size());
        std::vector<int> I(A.size());
        sort(Y.data(), I.data(), A.data(), static_cast<int>(A.size()));
        EXPECT_EQ(Y, c.sorted);
        EXPECT_EQ(I, c.positions);
        // Sorting writes to Y and must leave its input alone.
        EXPECT_EQ(A, c.values);

        // The float overload is held to the same table, which works because every value in it
        // converts to float without loss.
        std::vector<float> Af(A.begin(), A.end()), Yf(A.size());
        sort(Yf.data(), I.data(), Af.data(), static_cast<int>(A.size()));
        EXPECT_EQ(std::vector<double>(Yf.begin(), Yf.end()), c.sorted);
        EXPECT_EQ(I, c.positions);
    }

    double A[3] = {2, 1, 1}, Y = 0;
    int I = -1;
    minimun(&Y, &I, A, 3);
    EXPECT_EQ(Y, 1.0);
    // The smallest value 1 stands at indexes 1 and 2, and the first one is reported.
    EXPECT_EQ(I, 1);

    // Length 0 writes nothing.
    double Yempty = 42;
    int Iempty = 42;
    sort(&Yempty, &Iempty, A, 0);
    minimun(&Yempty, &Iempty, A, 0);
    EXPECT_EQ(Yempty, 42.0);
    EXPECT_EQ(Iempty, 42);
}

} // namespace
