// The trace-map feature: hand-built fibres whose features are known, a long
// random sequence checked against a plain transcription of the algorithm, and
// a map reused after edits of its fibre set checked against a fresh one.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include <gtest/gtest.h>
#include <vtkIdList.h>
#include <vtkNew.h>

#include "fibers.h"
#include "jointTestSupport.h"
#include "support/caseNames.h"
#include "traceMap.h"
#include "velmorCommon.h"
#include "zrPCA.h"

using namespace ZRN;
using zrn_test::Point;
using zrn_test::TempDirTest;

namespace
{

// Point i is start + i * step, so n points span n - 1 steps. With 17 points and step {1, 0, 0} the
// ids 0..16 lie at x = 0..16, and each id equals its x coordinate when the fibre is the first in
// the file.
std::vector<Point> StraightLine(int n, Point step, Point start = {0, 0, 0})
{
    std::vector<Point> line;
    for (int i = 0; i < n; ++i)
        line.push_back({start[0] + i * step[0], start[1] + i * step[1], start[2] + i * step[2]});
    return line;
}

// Returns the indices in ascending order. The comparison with zero is exact, so a test that
// expects {0, 78} also checks that every other entry is exactly zero and not merely small.
std::vector<int> NonZeroEntries(const std::vector<float>& feature)
{
    std::vector<int> entries;
    for (std::size_t q = 0; q < feature.size(); ++q)
        if (feature[q] != 0) entries.push_back(static_cast<int>(q));
    return entries;
}

class TraceMapTest : public TempDirTest
{
  protected:
    // Writes the polylines as one fibre file in the test's temporary directory and returns what
    // CFibers needs to open it. A test that holds two different sets passes a second name for the
    // second one.
    std::string FiberFile(const std::vector<std::vector<Point>>& polylines, const std::string& name = "f.vtk")
    {
        return Write(name, zrn_test::FiberTextFromPolylines(polylines));
    }
};

// With segment length 8, 17 points are the fewest that yield a trace point: the window is points
// 0..15 and point 16 gives the sense of direction. The traced direction is +x.
TEST_F(TraceMapTest, StraightFibreSeededAtItsHead)
{
    CFibers fibers(FiberFile({StraightLine(17, {1, 0, 0})}));
    CTraceMap map;
    map.SetFiber(&fibers);
    map.SetSeedPoint(Vector3D<float>(0, 0, 0));
    map.SetBundle(std::vector<int>{0});
    const std::vector<float>& feature = map.GetTraceMapFeatures();
    ASSERT_EQ(feature.size(), 144u);
    // Entry q stands for the angles a = q / 12 and b = q % 12, in steps of 30 degrees. Both run
    // through a full turn, so +x occurs twice: q = 0 has a = b = 0, and q = 78 has a = b = 180
    // degrees, where the two cosines of -1 multiply to 1. Normalising splits the weight into 0.5
    // and 0.5.
    EXPECT_EQ(NonZeroEntries(feature), (std::vector<int>{0, 78}));
    EXPECT_EQ(feature[0], 0.5f);
    EXPECT_EQ(feature[78], 0.5f);
    const auto& points = map.GetTraceMapsPoints();
    ASSERT_EQ(points.size(), 1u);
    ASSERT_EQ(points[0].size(), 1u);
    EXPECT_NEAR(points[0][0].x, 1.0f, 1e-6);
    EXPECT_NEAR(points[0][0].y, 0.0f, 1e-6);
    EXPECT_NEAR(points[0][0].z, 0.0f, 1e-6);
    EXPECT_EQ(fibers.GetFiber(0).front(), 0);
}

// The seed lies on point 16, so the fibre is turned before it is traced and the direction becomes
// -x. Its two entries are q = 6 (a = 0, b = 180 degrees) and q = 72 (a = 180 degrees, b = 0).
TEST_F(TraceMapTest, StraightFibreSeededAtItsTailIsReversedInPlace)
{
    CFibers fibers(FiberFile({StraightLine(17, {1, 0, 0})}));
    CTraceMap map;
    map.SetFiber(&fibers);
    map.SetSeedPoint(Vector3D<float>(16, 0, 0));
    map.SetBundle(std::vector<int>{0});
    const std::vector<float>& feature = map.GetTraceMapFeatures();
    EXPECT_EQ(NonZeroEntries(feature), (std::vector<int>{6, 72}));
    EXPECT_EQ(feature[6], 0.5f);
    EXPECT_EQ(feature[72], 0.5f);
    EXPECT_NEAR(map.GetTraceMapsPoints()[0][0].x, -1.0f, 1e-6);
    // The turn is made in the caller's CFibers, not in a private copy, so the ids must now read
    // 16, 15, ..., 0.
    std::vector<int> reversed(17);
    for (int i = 0; i < 17; ++i) reversed[i] = 16 - i;
    EXPECT_EQ(fibers.GetFiber(0), reversed);
}

TEST_F(TraceMapTest, EquidistantSeedKeepsTheOrder)
{
    CFibers fibers(FiberFile({StraightLine(17, {1, 0, 0})}));
    CTraceMap map;
    map.SetFiber(&fibers);
    // The squared distance to both ends is 64 + 25 + 4 = 93. A fibre is turned only if its tail is
    // strictly nearer, so a tie leaves it as it is.
    map.SetSeedPoint(Vector3D<float>(8, 5, -2));
    map.SetBundle(std::vector<int>{0});
    EXPECT_EQ(NonZeroEntries(map.GetTraceMapFeatures()), (std::vector<int>{0, 78}));
    EXPECT_EQ(fibers.GetFiber(0).front(), 0);
}

TEST_F(TraceMapTest, PoleDirectionCountsForTwelveEntries)
{
    CFibers fibers(FiberFile({StraightLine(17, {0, 0, 1})}));
    CTraceMap map;
    map.SetFiber(&fibers);
    map.SetSeedPoint(Vector3D<float>(0, 0, -1));
    map.SetBundle(std::vector<int>{0});
    const std::vector<float>& feature = map.GetTraceMapFeatures();
    std::vector<int> poles;
    // At b = 90 degrees the cosine vanishes and the angle a no longer matters, so all 12 values of
    // a give +z. These are the entries 3, 15, ..., 135, and each gets a twelfth of the weight.
    for (int q = 3; q < 144; q += 12) poles.push_back(q);
    EXPECT_EQ(NonZeroEntries(feature), poles);
    for (int q : poles) EXPECT_FLOAT_EQ(feature[q], 1.0f / 12);
}

TEST_F(TraceMapTest, ShortFibresAndEmptyBundlesGiveZeros)
{
    // 16 points yield no trace point but are still reoriented; 7 points are left alone.
    CFibers fibers(FiberFile({StraightLine(16, {1, 0, 0}), StraightLine(7, {0, 1, 0})}));
    CTraceMap map;
    map.SetFiber(&fibers);
    // The seed is nearer the tail of both fibres. The unchanged front id 16 of the second fibre
    // therefore shows that it was skipped, not that it already lay the right way round.
    map.SetSeedPoint(Vector3D<float>(100, 100, 0));
    map.SetBundle(std::vector<int>{0, 1});
    EXPECT_EQ(map.GetTraceMapFeatures(), std::vector<float>(144, 0.0f));
    EXPECT_TRUE(map.GetTraceMapsPoints().empty());
    EXPECT_EQ(fibers.GetFiber(0).front(), 15);
    EXPECT_EQ(fibers.GetFiber(1).front(), 16);

    // Without any trace point the feature keeps its full length of 144 and is all zeros; the
    // division by the number of trace points must not take place.
    map.SetBundle(std::vector<int>{});
    EXPECT_EQ(map.GetTraceMapFeatures(), std::vector<float>(144, 0.0f));
}

// A fibre of k points has trace points at j = 8, 16, ... as long as j < k - 8. So 24 points give
// only j = 8, while the one extra point of the bent fibre admits j = 16 as well.
TEST_F(TraceMapTest, TraceCountFollowsFibreLength)
{
    // Windows 0..15 and 8..23 with reference points 16 and 24; point 24 lies
    // behind the window, so the second direction points back.
    std::vector<Point> bent = StraightLine(24, {1, 0, 0});
    bent.push_back({-100, 0, 0});
    CFibers fibers(FiberFile({StraightLine(24, {1, 0, 0}), bent}));
    CTraceMap map;
    map.SetFiber(&fibers);
    map.SetSeedPoint(Vector3D<float>(0, 0, 0));
    map.SetBundle(std::vector<int>{0, 1});
    map.DoTraceMap();
    const auto& points = map.GetTraceMapsPoints();
    ASSERT_EQ(points.size(), 2u);
    ASSERT_EQ(points[0].size(), 1u);
    ASSERT_EQ(points[1].size(), 2u);
    EXPECT_NEAR(points[1][0].x, 1.0f, 1e-6);
    EXPECT_NEAR(points[1][1].x, -1.0f, 1e-6);
}

TEST_F(TraceMapTest, SetBundleFormsAndTheirOrder)
{
    CFibers fibers(FiberFile({StraightLine(17, {1, 0, 0}), StraightLine(17, {0, 1, 0}), StraightLine(17, {0, 0, 1})}));
    CTraceMap map;
    map.SetFiber(&fibers);
    map.SetSeedPoint(Vector3D<float>(-1, -1, -1));

    // A set is walked in ascending order, so fibre 0 comes first although 2 was written first. The
    // list further down keeps the order given, which shows in the trace points but not in the
    // feature, since counting does not depend on order.
    map.SetBundle(std::set<int>{2, 0});
    map.DoTraceMap();
    // Held by value, so that the later SetBundle calls on the same map cannot change the expected
    // answer.
    const std::vector<float> fromSet = map.GetTraceMapFeatures();
    ASSERT_EQ(map.GetTraceMapsPoints().size(), 2u);
    EXPECT_NEAR(map.GetTraceMapsPoints()[0][0].x, 1.0f, 1e-6);
    EXPECT_NEAR(map.GetTraceMapsPoints()[1][0].z, 1.0f, 1e-6);

    map.SetBundle(std::list<int>{2, 0});
    EXPECT_EQ(map.GetTraceMapFeatures(), fromSet);
    EXPECT_NEAR(map.GetTraceMapsPoints()[0][0].z, 1.0f, 1e-6);

    vtkSmartPointer<vtkIdList> ids = vtkSmartPointer<vtkIdList>::New();
    ids->InsertNextId(0);
    ids->InsertNextId(2);
    map.SetBundle(ids);
    EXPECT_EQ(map.GetTraceMapFeatures(), fromSet);

    // A repeated id counts again: x twice in entries 0 and 78, z once in
    // each of the 12 pole entries.
    map.SetBundle(std::vector<int>{0, 0, 2});
    const std::vector<float>& repeated = map.GetTraceMapFeatures();
    // Before normalising, the counts are 2 in two entries and 1 in twelve, 2 * 2 + 12 = 16 in
    // total. The earlier division by the 3 trace points cancels out.
    EXPECT_FLOAT_EQ(repeated[0], 2.0f / 16);
    EXPECT_FLOAT_EQ(repeated[78], 2.0f / 16);
    EXPECT_FLOAT_EQ(repeated[3], 1.0f / 16);
    EXPECT_EQ(map.GetTraceMapsPoints().size(), 3u);
}

TEST_F(TraceMapTest, FeatureIsCachedUntilSeedOrBundleChanges)
{
    CFibers fibers(FiberFile({StraightLine(17, {1, 0, 0})}));
    CTraceMap map;
    map.SetFiber(&fibers);
    map.SetSeedPoint(Vector3D<float>(0, 0, 0));
    map.SetBundle(std::vector<int>{0});
    const std::vector<float> first = map.GetTraceMapFeatures();

    // Reversing the fibre behind the map's back: an equal seed computes nothing new.
    std::reverse(fibers.GetFiber(0).begin(), fibers.GetFiber(0).end());
    map.SetSeedPoint(Vector3D<float>(0, 0, 0));
    EXPECT_EQ(map.GetTraceMapFeatures(), first);
    // Had the map computed again, it would have turned the fibre back, because point 0 lies on the
    // seed. The front id is thus the evidence that the cached feature was returned.
    EXPECT_EQ(fibers.GetFiber(0).front(), 16);

    // A new seed recomputes from scratch and reorients the fibre again.
    map.SetSeedPoint(Vector3D<float>(0, 0, 0.5f));
    EXPECT_EQ(map.GetTraceMapFeatures(), first);
    EXPECT_EQ(fibers.GetFiber(0).front(), 0);
    // A second computation replaces the trace points of the first instead of adding to them.
    EXPECT_EQ(map.GetTraceMapsPoints().size(), 1u);

    // SetSeedPoint leaves the last trace points readable; SetBundle clears them.
    map.SetSeedPoint(Vector3D<float>(1, 1, 1));
    EXPECT_EQ(map.GetTraceMapsPoints().size(), 1u);
    map.SetBundle(std::vector<int>{0});
    EXPECT_TRUE(map.GetTraceMapsPoints().empty());
}

// A step gives n = int(2 pi / step + 0.5) values for each angle and n * n entries: 0.2 gives
// int(31.9) = 31 and so 961. The two large steps warn and behave as degrees: 30 becomes 0.5236 and
// gives 144, while 1000 becomes 17.45, for which int(0.86) is 0. The feature is then empty, and
// computing it must still work.
TEST_F(TraceMapTest, AngleStepDecidesTheSampleDirections)
{
    CFibers fibers(FiberFile({StraightLine(17, {1, 0, 0})}));
    const struct {
        float step;
        std::size_t entries;
        bool warns;
    } cases[] = {{30.0f, 144, true}, {0.5235988f, 144, false}, {0.2f, 961, false}, {1000.0f, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        CTraceMap map;
        map.SetFiber(&fibers);
        // Only the call to SetAngleStep is captured, so the expected text is the whole of what
        // that call prints.
        testing::internal::CaptureStdout();
        map.SetAngleStep(c.step);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  c.warns ? "warning: will transfer to ringe [0 Pai]\n" : "");
        map.SetSeedPoint(Vector3D<float>(0, 0, 0));
        map.SetBundle(std::vector<int>{0});
        EXPECT_EQ(map.GetTraceMapFeatures().size(), c.entries);
    }
}

// Unlike the short fibres, this one does have a trace point. The zeros come from the strict
// comparison, since no distance is less than 0, and normalising has to leave a histogram that sums
// to zero unchanged.
TEST_F(TraceMapTest, RadiusZeroCountsNothing)
{
    CFibers fibers(FiberFile({StraightLine(17, {1, 0, 0})}));
    CTraceMap map;
    map.SetFiber(&fibers);
    map.SetDensityRadius(0);
    map.SetSeedPoint(Vector3D<float>(0, 0, 0));
    map.SetBundle(std::vector<int>{0});
    EXPECT_EQ(map.GetTraceMapFeatures(), std::vector<float>(144, 0.0f));
}

TEST_F(TraceMapTest, CopiesCarryTheResult)
{
    CFibers fibers(FiberFile({StraightLine(20, {1, 0, 0}), StraightLine(30, {0, 1, 1})}));
    CTraceMap map;
    map.SetFiber(&fibers);
    map.SetSeedPoint(Vector3D<float>(0, 0, 0));
    map.SetBundle(std::vector<int>{0, 1});
    map.DoTraceMap();
    CTraceMap copy(map);
    EXPECT_EQ(copy.GetTraceMapFeatures(), map.GetTraceMapFeatures());
    EXPECT_EQ(copy.GetTraceMapsPoints().size(), 2u);
    CTraceMap assigned;
    assigned = map;
    // The assigned map is given nothing but a new seed. It can only answer if the assignment also
    // carried the fibre set and the bundle, not just the finished feature.
    assigned.SetSeedPoint(Vector3D<float>(0, 29, 29));
    map.SetSeedPoint(Vector3D<float>(0, 29, 29));
    EXPECT_EQ(assigned.GetTraceMapFeatures(), map.GetTraceMapFeatures());
}

// EXPECT_EXIT runs its statement in a child process, so the map here stays as it was and can be
// used in the next check. The pattern is matched against stderr only, which is why the case whose
// message goes to stdout redirects it first.
TEST_F(TraceMapTest, MisuseEndsTheProcess)
{
    CFibers fibers(FiberFile({StraightLine(17, {1, 0, 0})}));
    CTraceMap map;
    EXPECT_EXIT(map.SetFiber(nullptr), ::testing::ExitedWithCode(1), "^Invalid Fiber Pointer\n$");
    EXPECT_EXIT(
        {
            zrn_test::StdoutToStderr();
            map.DoTraceMap();
        },
        ::testing::ExitedWithCode(1), "^Something not set. I will quit calculation of tracemaps.\n$");
    map.SetFiber(&fibers);
    map.SetSeedPoint(Vector3D<float>(0, 0, 0));
    // The set has one fibre, so 0 is the only valid id. SetBundle takes the wrong id without
    // complaint, and the check happens when the feature is computed.
    map.SetBundle(std::vector<int>{1});
    EXPECT_EXIT(map.GetTraceMapFeatures(), ::testing::ExitedWithCode(1), "Wrong fiber id: 1");
    EXPECT_EXIT(map.SetSegLength(0), ::testing::ExitedWithCode(1), "^Invalid segment length: 0\n$");
    EXPECT_EXIT(map.SetAngleStep(0), ::testing::ExitedWithCode(1), "^Invalid angle step: 0\n$");
    EXPECT_EXIT(map.SetAngleStep(-0.5f), ::testing::ExitedWithCode(1), "^Invalid angle step: -0.5\n$");
    // Every ordered comparison with NaN is false, so a test for step <= 0 alone would let it
    // through. The pattern stops before the value because the printed form of NaN varies between
    // platforms.
    EXPECT_EXIT(map.SetAngleStep(std::nanf("")), ::testing::ExitedWithCode(1), "Invalid angle step");
    // 0.001 would give 6283 x 6283 sample directions.
    EXPECT_EXIT(map.SetAngleStep(0.001f), ::testing::ExitedWithCode(1), "^Invalid angle step: 0.001\n$");
}

// ---------------------------------------------------------------- reference

// The algorithm transcribed step by step, without remembering anything
// between computations.
struct ReferenceTraceMap {
    // Serves both as the distance between trace points and as half the window, which holds 2 *
    // interval points. The defaults here match those of a CTraceMap whose setters have not been
    // called.
    int interval = 8;
    float angleStep = 0.5235988f;
    // Straight-line distance between two unit vectors, not an angle. Neighbouring directions on
    // the equator are about 0.52 apart, so an axis direction there meets only its own entries.
    float radius = 0.3f;
    // Filled by MakePolars, which has to run before Compute; the feature has one entry for each
    // element.
    std::vector<Vector3D<float>> polars;
    // One list for each bundle entry that yielded trace points. Entries without any are left out,
    // so a position here is not a position in the bundle.
    std::vector<std::vector<Vector3D<float>>> tracePoints;

    // The angles are multiplied in float, the sines and cosines taken in double, and the products
    // narrowed to float at the end. Changing the precision of any step can alter last bits, and
    // with them which trace points fall inside the radius.
    void MakePolars()
    {
        polars.clear();
        // Adding 0.5 makes the truncation round to nearest. The default step, as a float, is
        // slightly more than 30 degrees, so the quotient is about 11.9999995 and would be cut to
        // 11 without it.
        const int n = static_cast<int>(6.2831852 / static_cast<double>(angleStep) + 0.5);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const float a = static_cast<float>(i) * angleStep;
                const float b = static_cast<float>(j) * angleStep;
                polars.push_back(Vector3D<float>(
                    static_cast<float>(std::cos(static_cast<double>(b)) * std::cos(static_cast<double>(a))),
                    static_cast<float>(std::cos(static_cast<double>(b)) * std::sin(static_cast<double>(a))),
                    static_cast<float>(std::sin(static_cast<double>(b)))));
            }
    }

    // Turns each fibre towards the seed, takes the main axis of each window of points as a
    // direction, then counts for every sample direction the trace points within the radius. The
    // orientation of the fibres in the set is changed as a side effect, and an id that occurs
    // twice in the bundle counts twice.
    std::vector<float> Compute(CFibers& fibers, const std::vector<int>& bundle, const Vector3D<float>& seed)
    {
        tracePoints.clear();
        double total = 0;
        CPCA pca;
        for (int id : bundle) {
            // A reference, so a reversal stays in the set for later computations. That matters for
            // ties, where a fibre keeps whatever orientation an earlier computation left.
            std::vector<int>& f = fibers.GetFiber(id);
            const int k = static_cast<int>(f.size());
            // Comes before the reorientation, so a fibre shorter than one interval is neither
            // traced nor turned. It also ensures that f[0] and f[k - 1] exist.
            if (k < interval) continue;
            if (DistanceVector3D(fibers.GetPointCoords(f[k - 1]), seed) <
                DistanceVector3D(fibers.GetPointCoords(f[0]), seed))
                std::reverse(f.begin(), f.end());
            std::vector<Vector3D<float>> result;
            // The bound keeps j + interval at most k - 1, the last valid index. For k = 40 and
            // interval 8, j takes the values 8, 16 and 24; 32 is refused because it would need
            // point 40.
            for (int j = interval; j < k - interval; j += interval) {
                // Runs from the first point of the window to the point just after it. It serves
                // only to choose the sign of the axis found below.
                Vector3D<float> r = fibers.GetPointCoords(f[j + interval]) - fibers.GetPointCoords(f[j - interval]);
                r.Normalize();
                std::vector<std::vector<double>> window;
                // The window is f[j - interval] to f[j + interval - 1]; the point at j + interval,
                // the end of r, is not part of it.
                for (int m = 0; m < 2 * interval; ++m) {
                    const Vector3D<float>& p = fibers.GetPointCoords(f[j - interval + m]);
                    window.push_back({p.x, p.y, p.z});
                }
                pca.SetData(window);
                std::vector<std::vector<double>> basis;
                pca.DoPCA(basis);
                // The main axis is the first column of the basis, so the row index runs over x, y
                // and z.
                Vector3D<float> t(static_cast<float>(basis[0][0]), static_cast<float>(basis[1][0]),
                                  static_cast<float>(basis[2][0]));
                // A principal axis has no sense of direction: t and -t fit the points equally
                // well. Flipping it against r makes it point along the fibre, away from the end
                // nearer the seed.
                if (DotProduct(r, t) < 0) t = -1.0f * t;
                result.push_back(t);
            }
            if (!result.empty()) {
                total += static_cast<double>(result.size());
                tracePoints.push_back(result);
            }
        }
        std::vector<float> feature(polars.size(), 0.0f);
        // Returns the zeros at full length before the division by total below.
        if (total == 0) return feature;
        for (std::size_t q = 0; q < polars.size(); ++q) {
            // One trace point can count for several sample directions, because different angle
            // pairs can name the same direction and the directions crowd together near the poles.
            // The entries can therefore sum to more than 1 at this stage.
            int count = 0;
            for (const auto& list : tracePoints)
                for (const Vector3D<float>& t : list)
                    if ((polars[q] - t).Norm() < radius) ++count;
            feature[q] = static_cast<float>(static_cast<double>(count) / total);
        }
        // Scales the entries to sum to 1. The division by total above does not change the
        // proportions, but it does round, so it has to stay for the result to agree bit for bit.
        StatsNormalizeHist(feature);
        return feature;
    }
};

// Pins exact float values, so the reference itself cannot drift. Entry 3 shows why: the cosine of
// the float nearest to 90 degrees is -4.37e-08, not 0. Entry 143 is a = b = 330 degrees, which
// gives about (0.75, -0.433, -0.5).
TEST(TraceMapReferenceTest, TellingSampleDirections)
{
    ReferenceTraceMap reference;
    reference.MakePolars();
    ASSERT_EQ(reference.polars.size(), 144u);
    const struct {
        int q;
        float x, y, z;
    } telling[] = {{0, 1, 0, 0},
                   {1, 0.866025388f, 0, 0.5f},
                   {3, -4.37113883e-08f, -0.0f, 1},
                   {12, 0.866025388f, 0.5f, 0},
                   {13, 0.75f, 0.433012724f, 0.5f},
                   {36, -4.37113883e-08f, 1, 0},
                   {143, 0.750000238f, -0.433012575f, -0.499999762f}};
    for (const auto& t : telling) {
        SCOPED_TRACE(t.q);
        EXPECT_EQ(reference.polars[t.q].x, t.x);
        EXPECT_EQ(reference.polars[t.q].y, t.y);
        EXPECT_EQ(reference.polars[t.q].z, t.z);
    }
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign needs a check of its own.
    EXPECT_TRUE(std::signbit(reference.polars[3].y));
}

// A radius equal to the distance of the traced direction from a sample
// direction leaves that direction out; one step above takes it in.
TEST_F(TraceMapTest, RadiusAtTheDistanceOfEachSampleDirection)
{
    CFibers fibers(FiberFile({StraightLine(17, {1, 0.3f, 0.1f})}));
    ReferenceTraceMap reference;
    reference.MakePolars();
    CTraceMap map;
    map.SetFiber(&fibers);
    map.SetSeedPoint(Vector3D<float>(0, 0, 0));
    map.SetBundle(std::vector<int>{0});
    map.DoTraceMap();
    // Copied, because the SetBundle calls in the loop clear the map's trace points.
    const Vector3D<float> traced = map.GetTraceMapsPoints()[0][0];
    for (std::size_t q = 0; q < reference.polars.size(); ++q) {
        const float distance = (reference.polars[q] - traced).Norm();
        // The neighbouring floats on either side of the distance are the tightest test of the
        // comparison: a distance computed with other rounding, or <= in place of <, would change
        // the feature.
        for (float radius : {std::nextafter(distance, 0.0f), distance, std::nextafter(distance, 3.0f)}) {
            SCOPED_TRACE(testing::Message() << "sample direction " << q << ", radius " << radius);
            map.SetDensityRadius(radius);
            // Setting the bundle again discards the cached feature, so the new radius is used. The
            // seed sits on the head of the fibre, so neither the map nor the reference turns it,
            // and both can share one set.
            map.SetBundle(std::vector<int>{0});
            reference.radius = radius;
            const std::vector<float> expected = reference.Compute(fibers, {0}, Vector3D<float>(0, 0, 0));
            ASSERT_EQ(map.GetTraceMapFeatures(), expected);
            // Checks the reference too: two results that agreed on a wrong treatment of the
            // boundary would pass the line above.
            ASSERT_EQ(expected[q] != 0, radius > distance);
        }
    }
}

// Features and trace points agree bit for bit.
::testing::AssertionResult SameBits(const std::vector<float>& feature, const std::vector<float>& expected,
                                    const std::vector<std::vector<Vector3D<float>>>& traced,
                                    const std::vector<std::vector<Vector3D<float>>>& expectedTraced)
{
    if (feature.size() != expected.size())
        return ::testing::AssertionFailure() << "feature sizes " << feature.size() << " and " << expected.size();
    // Comparing bytes tells -0.0 from 0.0, which == on the vectors would not. The sizes have to be
    // compared first, as they fix how many bytes are read.
    if (std::memcmp(feature.data(), expected.data(), feature.size() * sizeof(float)) != 0)
        return ::testing::AssertionFailure() << "the features differ";
    if (traced.size() != expectedTraced.size())
        return ::testing::AssertionFailure() << "trace lists " << traced.size() << " and " << expectedTraced.size();
    for (std::size_t i = 0; i < traced.size(); ++i)
        if (traced[i].size() != expectedTraced[i].size() ||
            std::memcmp(traced[i].data(), expectedTraced[i].data(), traced[i].size() * sizeof(Vector3D<float>)) != 0)
            return ::testing::AssertionFailure() << "list " << i << " differs";
    return ::testing::AssertionSuccess();
}

class TraceMapSequenceTest : public TempDirTest
{
};

// Remembered traces must change nothing: over a long random sequence of seeds
// and bundles (repeats, loops whose ends share a point id, exact distance
// ties, reversals from outside), features, trace points and fibre orientations agree bit for bit with
// the transcription, and with a fresh map per computation.
TEST_F(TraceMapSequenceTest, RememberedTracesChangeNoBit)
{
    // A fixed seed makes a failing step repeatable. The generator's sequence is laid down by the
    // standard, but that of the distributions is not, so the fibres can differ between standard
    // libraries.
    std::mt19937 random(2024);
    std::vector<Point> points;
    std::vector<std::vector<int>> fibers;
    const int numFibers = 240;
    for (int f = 0; f < numFibers; ++f) {
        // With interval 8 these lengths cover all cases: below 8 a fibre is skipped, from 8 to 16
        // it is turned but not traced, and 70 points give 7 trace points.
        const int length = std::uniform_int_distribution<int>(3, 70)(random);
        std::vector<int> ids;
        // Lattice walks (exact ties) and smooth random curves.
        const bool lattice = f % 3 == 0;
        float x = std::uniform_int_distribution<int>(-10, 10)(random);
        float y = std::uniform_int_distribution<int>(-10, 10)(random);
        float z = std::uniform_int_distribution<int>(-10, 10)(random);
        float dx = 0.7f, dy = 0.2f, dz = -0.3f;
        for (int i = 0; i < length; ++i) {
            // The id is the index its point is about to get, so it must be stored before the point
            // is added.
            ids.push_back(static_cast<int>(points.size()));
            points.push_back({x, y, z});
            if (lattice) {
                const int axis = std::uniform_int_distribution<int>(0, 2)(random);
                (axis == 0 ? x : axis == 1 ? y : z) += std::uniform_int_distribution<int>(0, 1)(random) ? 1 : -1;
            } else {
                std::normal_distribution<float> turn(0, 0.25f);
                dx += turn(random);
                dy += turn(random);
                dz += turn(random);
                x += dx;
                y += dy;
                z += dz;
            }
        }
        // Both ends are then the same point, so every seed is a tie and no computation turns the
        // loop. Its end ids also read the same in either order, so they cannot tell which way
        // round it lies.
        if (f % 17 == 5 && ids.size() > 3) ids.back() = ids.front(); // a closed loop
        fibers.push_back(ids);
    }
    const std::string file = Write("random.vtk", zrn_test::FiberText(points, fibers));
    // Each set goes with one way of computing and collects its own reversals. All three have to
    // start equal and stay equal after every step.
    CFibers remembered(file), transcribed(file), fresh(file);

    CTraceMap map;
    map.SetFiber(&remembered);
    ReferenceTraceMap reference;
    reference.MakePolars();
    int interval = 8;
    float radius = 0.3f;

    std::uniform_int_distribution<int> anyFibre(0, numFibers - 1);
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        // The same map goes on with a new segment length, so directions remembered for windows of
        // 16 points must not be used for windows of 10.
        if (step == 150) {
            interval = 5;
            map.SetSegLength(interval);
        }
        if (step == 250) {
            radius = 0.45f;
            map.SetDensityRadius(radius);
        }
        reference.interval = interval;
        reference.radius = radius;
        if (step % 7 == 3) {
            // Reversals made outside any trace map, loops among them.
            for (int f = 5; f < numFibers; f += 17)
                for (CFibers* set : {&remembered, &transcribed, &fresh})
                    std::reverse(set->GetFiber(f).begin(), set->GetFiber(f).end());
        }

        Vector3D<float> seed(std::uniform_int_distribution<int>(-12, 12)(random),
                             std::uniform_int_distribution<int>(-12, 12)(random),
                             std::uniform_int_distribution<int>(-12, 12)(random));
        // Half-integer seeds are still exact in float, so ties with the lattice fibres survive.
        if (step % 4 == 1) seed = seed / 2.0f;
        std::vector<int> bundle;
        // Drawn with replacement from 240 fibres, so repeated ids occur, and a size of 0 gives an
        // empty bundle.
        const int size = std::uniform_int_distribution<int>(0, 40)(random);
        for (int i = 0; i < size; ++i) bundle.push_back(anyFibre(random));

        map.SetSeedPoint(seed);
        if (step % 2 == 0) {
            map.SetBundle(bundle);
        } else {
            std::set<int> asSet(bundle.begin(), bundle.end());
            map.SetBundle(asSet);
            // The reference must see the ids as the set delivers them, ascending and without
            // repeats, because the trace points are compared list by list.
            bundle.assign(asSet.begin(), asSet.end());
        }
        // Asking for the feature triggers the computation, so it has to come before
        // GetTraceMapsPoints, which SetBundle has just emptied.
        const std::vector<float> feature = map.GetTraceMapFeatures();
        const std::vector<float> expected = reference.Compute(transcribed, bundle, seed);
        ASSERT_TRUE(SameBits(feature, expected, map.GetTraceMapsPoints(), reference.tracePoints));

        // A map made anew in each step has nothing to remember. It separates an error in
        // remembering from a difference between the map and the transcription.
        CTraceMap once;
        once.SetFiber(&fresh);
        once.SetSegLength(interval);
        once.SetDensityRadius(radius);
        once.SetSeedPoint(seed);
        once.SetBundle(bundle);
        ASSERT_EQ(once.GetTraceMapFeatures(), feature);

        // Looks at all fibres and not just those of the bundle, so that turning a fibre nobody
        // asked for is noticed.
        for (int f = 0; f < numFibers; ++f) {
            ASSERT_EQ(remembered.GetFiber(f), transcribed.GetFiber(f)) << "fibre " << f;
            ASSERT_EQ(fresh.GetFiber(f), transcribed.GetFiber(f)) << "fibre " << f;
        }
    }
}

// ---------------------------------------------------------------- edits

// Curved fibres of equal length bar the first, so that renumbering fibres
// gives fibres with the ids, and so the end ids and sizes, of others.
std::vector<std::vector<Point>> CurvedFibres(float bend)
{
    std::vector<std::vector<Point>> fibres;
    for (int f = 0; f < 6; ++f) {
        std::vector<Point> line;
        const int n = f == 0 ? 30 : 40;
        for (int i = 0; i < n; ++i) {
            const float t = 0.15f * static_cast<float>(i);
            // The bend enters only the y coordinate. Two files with different bends thus have the
            // same counts and ids but different points.
            line.push_back({static_cast<float>(f) + t * (1 + 0.2f * f), bend * std::sin(t + f),
                            0.5f * t * std::cos(0.3f * t * f) - f});
        }
        fibres.push_back(line);
    }
    return fibres;
}

// The curved fibres with each layout of point ids: fibres 0 to 3 ascending,
// fibre 4 ascending bar two neighbours stored the other way round (ids 165
// and 166, at the end of its first window), fibre 5 descending.
std::string CurvedFibresText(float bend)
{
    std::vector<Point> points;
    std::vector<std::vector<int>> fibres;
    for (const std::vector<Point>& line : CurvedFibres(bend)) {
        const int first = static_cast<int>(points.size());
        std::vector<int> ids(line.size());
        for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = first + static_cast<int>(i);
        // fibres.size() is the number of the fibre being built, as it is added only at the end of
        // the loop. Fibre 4 starts at id 150, so places 15 and 16 hold 166 and 165, one inside the
        // first window and one just behind it.
        if (fibres.size() == 4) std::swap(ids[15], ids[16]);
        if (fibres.size() == 5) std::reverse(ids.begin(), ids.end());
        // Space is made first because shuffled and descending ids do not arrive in storage order.
        // Writing each point at its id keeps the curve itself the same whatever the layout.
        points.resize(points.size() + line.size());
        for (std::size_t i = 0; i < ids.size(); ++i) points[ids[i]] = line[i];
        fibres.push_back(ids);
    }
    return zrn_test::FiberText(points, fibres);
}

std::vector<int> AllFibres(CFibers& fibers)
{
    std::vector<int> ids(fibers.GetNumFibers());
    for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<int>(i);
    return ids;
}

// The seed lies nearer the tails of fibres 0, 1 and 2, which are then reversed;
// the other seed nearer the heads of all fibres.
const Vector3D<float> kEditSeed(7, 1, -4);
const Vector3D<float> kHeadSeed(4, 0.5f, -3);

// Setting the bundle discards the cached feature, so this computes anew even if seed and bundle
// are the same as last time. The ids are listed afresh because an edit may change the number of
// fibres.
void Compute(CTraceMap& map, CFibers& fibers, const Vector3D<float>& seed = kEditSeed)
{
    map.SetSeedPoint(seed);
    map.SetBundle(AllFibres(fibers));
    map.DoTraceMap();
}

// Features, trace points and the orientation of every fibre agree bit for bit.
void ExpectSameAnswers(CTraceMap& map, CFibers& fibers, CTraceMap& other, CFibers& otherFibers)
{
    // The features are fetched first, so that both maps have finished computing, and turning
    // fibres, before trace points and orientations are compared.
    const std::vector<float>& feature = map.GetTraceMapFeatures();
    const std::vector<float>& expected = other.GetTraceMapFeatures();
    EXPECT_TRUE(SameBits(feature, expected, map.GetTraceMapsPoints(), other.GetTraceMapsPoints()));
    ASSERT_EQ(fibers.GetNumFibers(), otherFibers.GetNumFibers());
    for (int f = 0; f < fibers.GetNumFibers(); ++f) EXPECT_EQ(fibers.GetFiber(f), otherFibers.GetFiber(f)) << f;
}

struct FibreEdit {
    const char* name;
    // Edits the set; `file` and `otherFile` name two files of the same
    // layout (point and fibre counts, ids) with different points.
    std::function<void(CFibers& fibers, const std::string& file, const std::string& otherFile)> edit;
    // Writes through the references that GetFiber and GetPointCoords return,
    // which leave the revision as it is.
    bool throughReferences = false;
};

// GoogleTest finds this by argument lookup and uses it to print a parameter; otherwise it would
// show the raw bytes of the struct.
void PrintTo(const FibreEdit& edit, std::ostream* out) { *out << edit.name; }

class TraceMapAfterEditTest : public TempDirTest, public ::testing::WithParamInterface<FibreEdit>
{
};

// Compute, edit, compute again with the same map: it answers as a fresh map
// on the edited set.
TEST_P(TraceMapAfterEditTest, AnswersAsAFreshMap)
{
    const std::string file = Write("f.vtk", CurvedFibresText(2));
    const std::string otherFile = Write("g.vtk", CurvedFibresText(-3));
    CFibers fibers(file), asRead(file);
    CTraceMap map;
    map.SetFiber(&fibers);
    const unsigned long long revision = fibers.GetRevision();
    // Both orientations of the first fibres are remembered.
    Compute(map, fibers, kHeadSeed);
    Compute(map, fibers);
    // The reversals of a computation are not edits.
    EXPECT_EQ(fibers.GetRevision(), revision);
    // Guards the set-up: unless some fibre was turned, the edits would never meet a fibre whose
    // orientation differs from the file.
    int reversed = 0;
    for (int f = 0; f < fibers.GetNumFibers(); ++f) reversed += fibers.GetFiber(f) != asRead.GetFiber(f);
    ASSERT_GT(reversed, 0);

    zrn_test::CapturedStdoutOf([&] { GetParam().edit(fibers, file, otherFile); });
    // An edit through the methods must change the revision, and one through references must not.
    // The latter cases therefore check that the map notices changes the revision does not
    // announce.
    EXPECT_EQ(fibers.GetRevision() == revision, GetParam().throughReferences);
    // Taken after the edit but before the next computation, which may turn fibres, so both maps
    // start from the same state.
    CFibers edited(fibers);
    Compute(map, fibers);
    CTraceMap fresh;
    fresh.SetFiber(&edited);
    Compute(fresh, edited);
    // Two maps without any trace points would agree trivially.
    ASSERT_FALSE(fresh.GetTraceMapsPoints().empty());
    ExpectSameAnswers(map, fibers, fresh, edited);
}

// Returns a new value and leaves the set alone; the caller decides whether to store it through
// SetPointCoords or through a reference.
PointCoordType Moved(CFibers& fibers, int pointId, float dx, float dy, float dz)
{
    const PointCoordType& p = fibers.GetPointCoords(pointId);
    return PointCoordType(p.x + dx, p.y + dy, p.z + dz);
}

// Fibre 0 holds points 0..29, fibre f > 0 the points 30 + 40 (f - 1) onwards;
// fibres 0, 1 and 2 are reversed when the map last saw them.
const FibreEdit kFibreEdits[] = {
    {"SetPointCoordsInsideAFibre",
     [](CFibers& fibers, const std::string&, const std::string&) {
         // Point 90 is place 20 of fibre 2, well away from its ends, so the orientation cannot
         // give the change away.
         PointCoordType p = Moved(fibers, 30 + 40 + 20, 0, 0, 4);
         fibers.SetPointCoords(30 + 40 + 20, p);
     }},
    {"SetPointCoordsOfEveryPoint",
     [](CFibers& fibers, const std::string&, const std::string&) {
         // The shift depends on the id and runs from 0 to 0.6. An equal shift for all points would
         // leave every traced direction as it was.
         for (int id = 0; id < fibers.GetNumPoints(); ++id) {
             PointCoordType p = Moved(fibers, id, 0, 0.1f * static_cast<float>(id % 7), 0);
             fibers.SetPointCoords(id, p);
         }
     }},
    {"SetPointCoordsTurningAFibreAround",
     [](CFibers& fibers, const std::string&, const std::string&) {
         // The tail of fibre 3 onto the seed: the fibre is traced from there.
         PointCoordType p = kEditSeed;
         // Point 149 is the last of fibre 3, which starts at 110.
         fibers.SetPointCoords(30 + 80 + 39, p);
     }},
    {"Translate", [](CFibers& fibers, const std::string&, const std::string&) { fibers.Translate(3, -2, 5); }},
    {"ShortenFibers", [](CFibers& fibers, const std::string&, const std::string&) { fibers.ShortenFibers(4); }},
    {"ResamplePoints", [](CFibers& fibers, const std::string&, const std::string&) { fibers.ResamplePoints(2); }},
    {"ResampleLines", [](CFibers& fibers, const std::string&, const std::string&) { fibers.ResampleLines(2); }},
    {"RemoveShortFibers",
     [](CFibers& fibers, const std::string&, const std::string&) {
         // The threshold lies between the 30 points of fibre 0 and the 40 of the others. Once
         // fibre 0 is gone, each remaining fibre answers to the number below its old one.
         fibers.RemoveShortFibers(35 * fibers.GetResolution());
     }},
    {"SwapEndiansTwice",
     [](CFibers& fibers, const std::string&, const std::string&) {
         // The second swap restores the bytes, so the points end up as before, yet the revision
         // still has to change.
         fibers.SwapEndians();
         fibers.SwapEndians();
     }},
    {"AssignmentOfAnotherFile",
     [](CFibers& fibers, const std::string&, const std::string& otherFile) { fibers = CFibers(otherFile); }},
    {"AssignmentOfTheSameFileAgain",
     // The first computation's reversals are undone.
     [](CFibers& fibers, const std::string& file, const std::string&) { fibers = CFibers(file); }},
    {"AssignmentOfAnEditedCopy",
     [](CFibers& fibers, const std::string&, const std::string&) {
         // Point 160 is place 10 of fibre 4. The copy started out equal to the set, and assigning
         // it back must still give a revision other than the one noted before.
         CFibers copy(fibers);
         PointCoordType p = Moved(copy, 30 + 120 + 10, -5, 0, 0);
         copy.SetPointCoords(30 + 120 + 10, p);
         fibers = copy;
     }},
    {"PointMovedThroughItsReference",
     [](CFibers& fibers, const std::string&, const std::string&) {
         // The same move as in the first case, but without a change of revision, so it can be seen
         // only in the points.
         fibers.GetPointCoords(30 + 40 + 20) = Moved(fibers, 30 + 40 + 20, 0, 0, 4);
     },
     true},
    {"EveryPointMovedThroughItsReference",
     [](CFibers& fibers, const std::string&, const std::string&) {
         for (int id = 0; id < fibers.GetNumPoints(); ++id)
             fibers.GetPointCoords(id) = Moved(fibers, id, 0, 0.1f * static_cast<float>(id % 7), 0);
     },
     true},
    {"FibreTurnedAroundThroughAPointReference",
     // The head of fibre 0 onto the seed: the map turns the fibre back to the
     // order of the file, which it has traced before.
     [](CFibers& fibers, const std::string&, const std::string&) { fibers.GetPointCoords(0) = kEditSeed; },
     true},
    {"PointOfTheShuffledFibreMovedThroughItsReference",
     [](CFibers& fibers, const std::string&, const std::string&) {
         fibers.GetPointCoords(30 + 120 + 25) = Moved(fibers, 30 + 120 + 25, 0, 1, 0);
     },
     true},
    {"PointOfTheDescendingFibreMovedThroughItsReference",
     [](CFibers& fibers, const std::string&, const std::string&) {
         // Fibre 5 holds the ids 229 down to 190, so point 220 is at place 9, inside the first
         // window.
         fibers.GetPointCoords(30 + 160 + 30) = Moved(fibers, 30 + 160 + 30, 1, 0, 0);
     },
     true},
    {"InnerIdsReversedThroughTheFibreReference",
     [](CFibers& fibers, const std::string&, const std::string&) {
         // Size and both end ids stay the same, so comparing only those would miss the edit.
         std::vector<int>& fibre = fibers.GetFiber(3);
         std::reverse(fibre.begin() + 1, fibre.end() - 1);
     },
     true},
    {"IdReplacedThroughTheFibreReference",
     [](CFibers& fibers, const std::string&, const std::string&) { fibers.GetFiber(1)[20] = 30 + 160 + 20; },
     true},
    {"IdsOfTheShuffledFibreRestoredThroughItsReference",
     [](CFibers& fibers, const std::string&, const std::string&) {
         // Sorting just swaps 165 and 166 back. The fibre keeps its ends, its length and even its
         // collection of ids; only their order differs.
         std::vector<int>& fibre = fibers.GetFiber(4);
         std::sort(fibre.begin(), fibre.end());
     },
     true},
    {"IdOfTheDescendingFibreReplacedThroughItsReference",
     [](CFibers& fibers, const std::string&, const std::string&) { fibers.GetFiber(5)[8] = 30 + 20; },
     true},
    {"FibresReversedThroughTheirReferences",
     // Not edits of their points: remembered traces serve.
     [](CFibers& fibers, const std::string&, const std::string&) {
         // Fibre 0 goes back to the order of the file, while 4 and 5 leave it. The next
         // computation has to turn all three again.
         for (int f : {0, 4, 5}) std::reverse(fibers.GetFiber(f).begin(), fibers.GetFiber(f).end());
     },
     true},
};

INSTANTIATE_TEST_SUITE_P(EveryEdit, TraceMapAfterEditTest, ::testing::ValuesIn(kFibreEdits),
                         zrn_test::CaseName());

// A straight fibre along x whose points are all moved onto the z axis through
// their references after its feature was computed.
TEST_F(TraceMapTest, SeesFibresMovedThroughTheReferences)
{
    CFibers fibers(FiberFile({StraightLine(17, {1, 0, 0})}));
    CTraceMap map;
    map.SetFiber(&fibers);
    map.SetSeedPoint(Vector3D<float>(0, 0, 0));
    map.SetBundle(std::vector<int>{0});
    const std::vector<float> alongX = map.GetTraceMapFeatures();
    for (int id = 0; id < 17; ++id) fibers.GetPointCoords(id) = Vector3D<float>(0, 0, static_cast<float>(id));
    // Needed even though the bundle is the same: without it the map would hand back the feature it
    // has cached.
    map.SetBundle(std::vector<int>{0});

    CFibers copy(fibers);
    CTraceMap fresh;
    fresh.SetFiber(&copy);
    fresh.SetSeedPoint(Vector3D<float>(0, 0, 0));
    fresh.SetBundle(std::vector<int>{0});
    EXPECT_TRUE(SameBits(map.GetTraceMapFeatures(), fresh.GetTraceMapFeatures(), map.GetTraceMapsPoints(),
                         fresh.GetTraceMapsPoints()));
    // Makes sure the move mattered: the x direction fills entries 0 and 78, the z direction the
    // twelve pole entries.
    EXPECT_NE(map.GetTraceMapFeatures(), alongX);
}

// Handed another set, then the first again, and the first once more, the map
// answers as fresh maps on them.
TEST_F(TraceMapTest, AnswersForTheSetItIsHanded)
{
    // Both sets have the same counts and ids, so traces remembered for one would fit the other in
    // everything but the points.
    CFibers first(FiberFile(CurvedFibres(2))), second(FiberFile(CurvedFibres(-3), "g.vtk"));
    CTraceMap map;
    map.SetFiber(&first);
    Compute(map, first);
    for (CFibers* set : {&second, &first, &first}) {
        SCOPED_TRACE(set == &first ? "first" : "second");
        // Copied before the map computes, so the fresh map begins with the orientations that the
        // map under test finds.
        CFibers copy(*set);
        map.SetFiber(set);
        Compute(map, *set);
        CTraceMap fresh;
        fresh.SetFiber(&copy);
        Compute(fresh, copy);
        ExpectSameAnswers(map, *set, fresh, copy);
    }
}

} // namespace
