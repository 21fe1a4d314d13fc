/*
 * Pins down the three-component vector template: construction, conversion between element types,
 * arithmetic, ordering, norms, products and printing. Compound operators modify the vector and
 * return it so that they can be chained, whereas the free operators leave their operands alone.
 * Many comparisons are exact on purpose, since the inputs are representable in float or the
 * expected value is computed by the same steps.
 */
#include <cmath>
#include <limits>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "Vector3D.h"
#include "velmorCommon.h"

using ZRN::Vector3D;

TEST(Vector3D, ConstructionConversionAndScalarAssignment)
{
    Vector3D<float> zero;
    EXPECT_EQ(zero, Vector3D<float>(0, 0, 0));

    Vector3D<int> ints(1, -2, 3);
    Vector3D<float> floats(ints);
    EXPECT_EQ(floats, Vector3D<float>(1, -2, 3));
    // Conversion to int cuts toward zero, so -2.9 becomes -2 and not -3.
    Vector3D<int> truncated(Vector3D<float>(1.9f, -2.9f, 3.5f));
    EXPECT_EQ(truncated, Vector3D<int>(1, -2, 3));

    Vector3D<float> edge;
    // Assigning a scalar sets all three components, with conversion to the element type.
    edge = 2.5;
    EXPECT_EQ(edge, Vector3D<float>(2.5f, 2.5f, 2.5f));
    Vector3D<unsigned long> counts(7, 8, 9);
    counts = 1;
    EXPECT_EQ(counts, Vector3D<unsigned long>(1, 1, 1));

    // Copying a vector of the same type is a plain copy, not the scalar assignment.
    Vector3D<float> copy;
    copy = Vector3D<float>(4, 5, 6);
    EXPECT_EQ(copy, Vector3D<float>(4, 5, 6));
}

TEST(Vector3D, InPlaceArithmeticReturnsItself)
{
    // Chaining works because the operators return a reference to v. If += returned a copy, the
    // doubling would be lost and v would end as (2, 3, 4).
    Vector3D<float> v(1, 2, 3);
    (v += Vector3D<float>(1, 1, 1)) *= 2;
    EXPECT_EQ(v, Vector3D<float>(4, 6, 8));
    (v /= 4) -= Vector3D<float>(1, 1, 1);
    EXPECT_EQ(v, Vector3D<float>(0, 0.5f, 1));
}

TEST(Vector3D, EqualityIsExactAndNaNIsUnequal)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(Vector3D<float>(1, 2, 3) != Vector3D<float>(1, 2, 3.0001f));
    EXPECT_FALSE(Vector3D<float>(nan, 0, 0) == Vector3D<float>(nan, 0, 0));
    // NaN has to make != true as well as == false, so the two operators stay opposites.
    EXPECT_TRUE(Vector3D<float>(nan, 0, 0) != Vector3D<float>(nan, 0, 0));
}

TEST(Vector3D, OrderIsLexicographic)
{
    // A map needs a consistent strict order on its keys. They are inserted out of order and must
    // come back as (0, 9, 1), (0, 9, 9), (1, 0, 0).
    std::map<Vector3D<int>, int> cells;
    cells[Vector3D<int>(1, 0, 0)] = 3;
    cells[Vector3D<int>(0, 9, 9)] = 2;
    cells[Vector3D<int>(0, 9, 1)] = 1;
    int expected = 1;
    for (const auto& cell : cells)
        EXPECT_EQ(cell.second, expected++);
    EXPECT_TRUE(Vector3D<int>(1, 2, 3) <= Vector3D<int>(1, 2, 3));
    EXPECT_TRUE(Vector3D<int>(1, 2, 4) > Vector3D<int>(1, 2, 3));
    EXPECT_TRUE(Vector3D<int>(1, 2, 3) >= Vector3D<int>(1, 2, 3));
    EXPECT_FALSE(Vector3D<int>(1, 2, 3) < Vector3D<int>(1, 2, 3));
}

TEST(Vector3D, Norms)
{
    Vector3D<float> v(-3, 2, 1);
    // Despite its name this returns the largest absolute component: 3 for (-3, 2, 1), where a sum
    // would give 6.
    EXPECT_EQ(v.Norm1stOrder(), 3.0f);
    EXPECT_EQ(Vector3D<float>(1, -7, 2).Norm1stOrder(), 7.0f);
    EXPECT_EQ(v.NormSquare(), 14.0f);
    EXPECT_EQ(v.Norm(), std::sqrt(14.0f));
    Vector3D<float> u(0, 3, 4);
    // The length is 5, so the components become 3/5 and 4/5.
    u.Normalize();
    EXPECT_EQ(u, Vector3D<float>(0, 0.6f, 0.8f));
}

TEST(Vector3D, DifferenceIsFloatForAnyElementTypes)
{
    // Subtracting in unsigned long would wrap 1 - 3 to a huge number; the result must be a signed
    // float difference.
    const Vector3D<float> d = Vector3D<unsigned long>(1, 5, 0) - Vector3D<unsigned long>(3, 2, 7);
    EXPECT_EQ(d, Vector3D<float>(-2, 3, -7));
    const Vector3D<float> mixed = Vector3D<int>(1, 2, 3) - Vector3D<float>(0.5f, 0.5f, 0.5f);
    EXPECT_EQ(mixed, Vector3D<float>(0.5f, 1.5f, 2.5f));
    const Vector3D<float> bytes = Vector3D<unsigned char>(0, 10, 255) - Vector3D<unsigned char>(255, 10, 0);
    EXPECT_EQ(bytes, Vector3D<float>(-255, 0, 255));
    EXPECT_EQ(Vector3D<float>(1.5f, 2, 3) - Vector3D<float>(0.25f, 4, 3), Vector3D<float>(1.25f, -2, 0));
}

TEST(Vector3D, FreeOperators)
{
    const Vector3D<float> a(1, 2, 3), b(4, 5, 6);
    EXPECT_EQ(a + b, Vector3D<float>(5, 7, 9));
    EXPECT_EQ(2.0f * a, Vector3D<float>(2, 4, 6));
    // The components are 2*6 - 3*5, 3*4 - 1*6 and 1*5 - 2*4.
    EXPECT_EQ(CrossProduct(a, b), Vector3D<float>(-3, 6, -3));
    EXPECT_EQ(CrossProduct(Vector3D<float>(1, 0, 0), Vector3D<float>(0, 1, 0)), Vector3D<float>(0, 0, 1));
    EXPECT_EQ(DotProduct(a, b), 32.0f);
    EXPECT_EQ(DistanceVector3D(a, b), std::sqrt(27.0f));
    // Sums the absolute differences, 1 + 2 + 4, in contrast to the Euclidean distance above.
    EXPECT_EQ(AbsDistanceVector3D(a, Vector3D<float>(0, 4, -1)), 7.0f);

    // Division multiplies by the single-precision reciprocal.
    const float den = 3.0f;
    // Multiplying by a rounded reciprocal can differ in the last bit from dividing directly, so
    // the expected values are built the same way.
    const float factor = 1.0f / den;
    const Vector3D<float> q = Vector3D<float>(1, 10, 7) / den;
    EXPECT_EQ(q, Vector3D<float>(1 * factor, 10 * factor, 7 * factor));
}

TEST(Vector3D, CosAngle)
{
    EXPECT_NEAR(CosAngleBetweenVectors(Vector3D<float>(1, 0, 0), Vector3D<float>(0, 2, 0)), 0.0f, 1e-6f);
    // The dot product 3 over the lengths sqrt(2) * 3 gives sqrt(1/2).
    EXPECT_NEAR(CosAngleBetweenVectors(Vector3D<float>(1, 1, 0), Vector3D<float>(3, 0, 0)), std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(CosAngleBetweenVectors(Vector3D<float>(1, 2, 3), Vector3D<float>(-2, -4, -6)), -1.0f, 1e-6f);
    // A zero vector has no direction; 0 / 0 comes through as NaN, which callers must handle.
    EXPECT_TRUE(std::isnan(CosAngleBetweenVectors(Vector3D<float>(), Vector3D<float>(1, 0, 0))));
}

TEST(Vector3D, PrintsThreeValuesWithStreamFormatting)
{
    using namespace ZRN;
    std::ostringstream out;
    const Vector3D<float> c(1, 2.5f, -3);
    // Left non-const so that printing is tried on a const vector, a modifiable one and a
    // temporary.
    Vector3D<float> m(1.23456789f, 100000000, 0.5f);
    out << c << "|" << m << "|" << Vector3D<unsigned long>(10, 10, 10);
    EXPECT_EQ(out.str(), "1 2.5 -3|1.23457 1e+08 0.5|10 10 10");
}
