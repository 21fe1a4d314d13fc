/*
 * Pins down the vector helpers and the fatal exit: scaling, adding, L1 distance, correlation over
 * an index window, arg-max, arg-min and printing. The arithmetic operators change their left
 * operand and return a reference to it, so later expectations in a test build on values left by
 * earlier statements. Calls that end the process run in death tests.
 */
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/streams.h"
#include "velmorCommon.h"

// The series operators are used as the programs use them: from outside the
// namespace, with a using-directive.
using namespace ZRN;

TEST(Series, ScalingWorksInPlaceAndReturnsTheSameVector)
{
    std::vector<float> v{1, 2};
    // Unlike the usual operator*, this one changes v itself, so using it inside a larger
    // expression alters the operand.
    std::vector<float>& result = v * 2;
    EXPECT_EQ(&result, &v);
    EXPECT_EQ(v, (std::vector<float>{2, 4}));
    std::vector<float>& scaled = (v *= 0.5f);
    EXPECT_EQ(&scaled, &v);
    EXPECT_EQ(v, (std::vector<float>{1, 2}));
}

TEST(Series, AddIntoFirstOverTheCommonLength)
{
    std::vector<float> a{1, 2, 3}, b{10, 20, 30};
    EXPECT_EQ(&(a += b), &a);
    EXPECT_EQ(a, (std::vector<float>{11, 22, 33}));

    // Only index 0 has a partner: 11 + 1 = 12, and the rest stays as it was.
    std::vector<float> shortSecond{1};
    a += shortSecond;
    EXPECT_EQ(a, (std::vector<float>{12, 22, 33}));

    // The first vector keeps its length of 2, and the third element of b is ignored.
    std::vector<float> shortFirst{1, 1};
    shortFirst += b;
    EXPECT_EQ(shortFirst, (std::vector<float>{11, 21}));
}

TEST(Series, L1Distance)
{
    // |1 - 0| + |-2 - 2| + |3.5 - 3.5| = 5.
    std::vector<float> a{1, -2, 3.5f}, b{0, 2, 3.5f};
    EXPECT_EQ(L1Distance(a, b), 5.0f);
    EXPECT_EQ(L1Distance(std::vector<float>{}, std::vector<float>{}), 0.0f);
}

TEST(SeriesDeathTest, L1DistanceOfDifferentLengthsEnds)
{
    // All values are equal, so only the difference in length can end the call.
    std::vector<float> a(144, 1.0f), b(143, 1.0f);
    EXPECT_EXIT({ zrn_test::OnlyErrorStream(); L1Distance(a, b); }, ::testing::ExitedWithCode(1),
                zrn_test::Exactly("length is not equal!\n"));
}

// The fatal-error exit: its parts in default stream formatting and one line
// end, on the stream named and nothing on the other, then status 1.
TEST(SeriesDeathTest, ExitWithMessageEndsWithOneLineOnTheNamedStream)
{
    EXPECT_EXIT({ zrn_test::OnlyErrorStream(); ExitWithMessage(std::cerr, "step ", 0.1f, " of ", 7, " cells"); },
                ::testing::ExitedWithCode(1), zrn_test::Exactly("step 0.1 of 7 cells\n"));
    EXPECT_EXIT(
        {
            zrn_test::OnlyStandardOutput();
            ExitWithMessage(std::cout, "point ", Vector3D<float>(1, 2.5f, -3));
        },
        ::testing::ExitedWithCode(1), zrn_test::Exactly("point 1 2.5 -3\n"));
}

TEST(Series, CorrelationOfCentredSeries)
{
    // s and opposite each sum to zero, as the function expects of its input.
    std::vector<float> s{1, -1, 2, -2}, opposite{-1, 1, -2, 2}, zeros(4, 0.0f);
    // The exact quotient is 10 / 10 = 1, yet the result has to stay strictly inside (-1, 1), at
    // both ends.
    const float same = CoorelOfTwoCenteredSeries(s, s, 0, 4);
    EXPECT_LT(same, 1.0f);
    EXPECT_NEAR(same, 1.0f, 1e-6f);
    const float anti = CoorelOfTwoCenteredSeries(s, opposite, 0, 4);
    EXPECT_NEAR(anti, -1.0f, 1e-6f);
    EXPECT_GT(anti, -1.0f);
    EXPECT_NEAR(AbsCoorelOfTwoCenteredSeries(s, opposite, 0, 4), 1.0f, 1e-6f);
    EXPECT_LT(AbsCoorelOfTwoCenteredSeries(s, opposite, 0, 4), 1.0f);

    // The window is half-open, so 2..2 is empty and 3..1 is reversed. Both give 0, and so does a
    // series without any spread, where a plain division would be 0 / 0.
    EXPECT_EQ(CoorelOfTwoCenteredSeries(s, s, 2, 2), 0.0f);
    EXPECT_EQ(CoorelOfTwoCenteredSeries(s, s, 3, 1), 0.0f);
    EXPECT_EQ(CoorelOfTwoCenteredSeries(zeros, zeros, 0, 4), 0.0f);

    // A window over part of the series only uses that part: 1*1 + (-1)*2 over
    // sqrt(2) * sqrt(5).
    std::vector<float> t{1, 2, 100, -100};
    // The mean is not taken out within the window; doing so would give -1 here instead of about
    // -0.316.
    EXPECT_NEAR(CoorelOfTwoCenteredSeries(s, t, 0, 2), -1.0 / std::sqrt(10.0), 1e-6);
}

TEST(Series, CorrelationWindowIsClampedToBothSeries)
{
    std::vector<float> longer{1, -1, 2, -2, 5}, shorter{1, -1, 2};
    const float inside = CoorelOfTwoCenteredSeries(longer, shorter, 0, 3);
    // The end is cut to the common length 3; below, the start -5 is raised to 0 with the arguments
    // swapped. A window starting at 3 has nothing left and gives 0.
    EXPECT_EQ(CoorelOfTwoCenteredSeries(longer, shorter, 0, 100), inside);
    EXPECT_EQ(CoorelOfTwoCenteredSeries(shorter, longer, -5, 4), inside);
    EXPECT_EQ(CoorelOfTwoCenteredSeries(longer, shorter, 3, 5), 0.0f);
}

TEST(Series, ArgMaxAndArgMinKeepTheFirst)
{
    float value = 0;
    int index = -2;
    // 7 stands at indices 1 and 2, and the first one is reported.
    findMaxValueAndIndex(std::vector<float>{3, 7, 7, 1}, value, index);
    EXPECT_EQ(value, 7.0f);
    EXPECT_EQ(index, 1);

    int ivalue = 0;
    findMinValueAndIndex(std::vector<int>{2, 0, 0}, ivalue, index);
    EXPECT_EQ(ivalue, 0);
    EXPECT_EQ(index, 1);
    // The value still holds 0 from the call before, so -4 shows that the search does not start
    // from the caller's value or from zero.
    findMaxValueAndIndex(std::vector<int>{-4}, ivalue, index);
    EXPECT_EQ(ivalue, -4);
    EXPECT_EQ(index, 0);
}

TEST(Series, ArgMaxOfEmptyGivesMinusOneAndLeavesValue)
{
    // Callers have to check the index before using the value, which keeps whatever it held.
    float value = 42;
    int index = 5;
    findMaxValueAndIndex(std::vector<float>{}, value, index);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(value, 42.0f);
    int ivalue = 9;
    index = 5;
    findMinValueAndIndex(std::vector<int>{}, ivalue, index);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(ivalue, 9);
}

TEST(Series, PrintsEveryElementWithATrailingBlank)
{
    std::vector<int> ints{4, 5};
    std::vector<unsigned int> none;
    // The default stream format has six significant digits, so 1234567 is shortened to
    // 1.23457e+06.
    std::vector<float> floats{0.1f, 1234567.0f};
    std::ostringstream out;
    out << ints << "|" << none << "|" << floats;
    EXPECT_EQ(out.str(), "4 5 ||0.1 1.23457e+06 ");
}
