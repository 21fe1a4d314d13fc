// BOLD mapping onto the surface: the searches along fibres and normals, the
// relaxed search, geometric smoothing and the settings of the clustering.

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>

#include <nifti1_io.h>

#include "boldSupport.h"
#include "fibers.h"
#include "jointModel.h"
#include "triSurface.h"

namespace
{

using namespace ZRN;
using zrn_test::Point;
using zrn_test::SetVoxelSeries;
using zrn_test::Triangle;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Writes a BOLD series as a NIfTI-1 file through niftilib.
void WriteSeriesFile(const NEWIMAGE::volume4D<float>& bolds, const std::string& path)
{
    const int dims[8] = {4, bolds.xsize(), bolds.ysize(), bolds.zsize(), bolds.tsize(), 1, 1, 1};
    nifti_image* image = nifti_make_new_nim(dims, DT_FLOAT32, 1);
    ASSERT_NE(image, nullptr);
    image->dx = image->pixdim[1] = bolds.xdim();
    image->dy = image->pixdim[2] = bolds.ydim();
    image->dz = image->pixdim[3] = bolds.zdim();
    image->nu = image->nv = image->nw = 1;
    for (int d = 5; d < 8; ++d) image->dim[d] = 1;
    ASSERT_EQ(nifti_set_filenames(image, path.c_str(), 0, 1), 0);
    std::memcpy(image->data, bolds.raw().data(), bolds.raw().size() * sizeof(float));
    nifti_image_write(image);
    nifti_image_free(image);
}

// A square of two triangles (vertices 0 to 3, z = 0, normals +z), an
// isolated vertex 4 at (5, 5, 5) and a far triangle of vertices 5 to 7.
// Fibre 0 rises through triangle 0 at (0.4, 0.4): z = -1, 1, 2, 3; fibre 1
// crosses at the same point with z = -3, -2, -1, 1, 2, 3 (ends equally far
// from vertex 0).
// With the origin at (-1, -1, -1) world point p lies in segmentation voxel
// round(p + 1); segmentation voxels of 1 and BOLD voxels of 2 put segmentation
// voxel i in BOLD voxel trunc(i / 2 + 0.5). Grey matter: (1, 1, 3), on fibre 0
// at z = 2, and (4, 3, 3), beside the normal of vertex 3.
class MappingTest : public zrn_test::TempDirTest
{
  protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        setenv("FSLOUTPUTTYPE", "NIFTI", 1);
        const std::vector<Point> points = {{0, 0, 0},  {2, 0, 0},  {0, 2, 0},  {2, 2, 0},
                                           {5, 5, 5},  {20, 20, 20}, {21, 20, 20}, {20, 21, 20}};
        const std::vector<Triangle> triangles = {{0, 1, 2}, {1, 3, 2}, {5, 6, 7}};
        surfaceFile = Write("surface.vtk", zrn_test::SurfaceText(points, triangles, {-1, -1, 1, 1, 1, 0, -1, 1}));
        fiberFile = Write("fibers.vtk",
                          zrn_test::FiberTextFromPolylines(
                              {{{0.4f, 0.4f, -1}, {0.4f, 0.4f, 1}, {0.4f, 0.4f, 2}, {0.4f, 0.4f, 3}},
                               {{0.4f, 0.4f, -3}, {0.4f, 0.4f, -2}, {0.4f, 0.4f, -1}, {0.4f, 0.4f, 1},
                                {0.4f, 0.4f, 2}, {0.4f, 0.4f, 3}}}));
        seg.reinitialize(8, 8, 8);
        seg.setdims(1, 1, 1);
        seg(1, 1, 3) = 1;
        seg(4, 3, 3) = 1;
        bolds = zrn_test::Series(4, 2.0f, 4);
        SetVoxelSeries(bolds, 1, 1, 2, {5, 1, 2, 4}); // centred: 2 -2 -1 1
        SetVoxelSeries(bolds, 1, 1, 1, {7, 7, 7, 9}); // centred: -0.5 -0.5 -0.5 1.5; no grey matter
        SetVoxelSeries(bolds, 2, 2, 2, {1, 3, 5, 7}); // centred: -3 -1 1 3
        SetVoxelSeries(bolds, 3, 3, 3, {0, 0, 0, 4}); // frame 0 is 0: kept as it is
    }

    // The model over the volumes in memory, origin set, first frame ignored.
    std::unique_ptr<CJointModel> Model()
    {
        CTriSurface surface(surfaceFile);
        CFibers fibers(fiberFile);
        auto model = std::make_unique<CJointModel>(surface, fibers, bolds, seg);
        model->SetOffSet(-1, -1, -1);
        model->SetVolume2Del(1);
        return model;
    }

    std::string surfaceFile, fiberFile;
    NEWIMAGE::volume<float> seg;
    NEWIMAGE::volume4D<float> bolds;
};

using Series = std::vector<float>;

TEST_F(MappingTest, VerticesTakeTheSeriesFoundAlongFibresAndNormals)
{
    ASSERT_EQ(NEWIMAGE::save_volume(seg, Path("seg.nii")), 0);
    WriteSeriesFile(bolds, Path("bold.nii"));
    CJointModel model(surfaceFile, fiberFile, Path("bold.nii"), Path("seg.nii"));
    model.SetOffSet(-1, -1, -1);
    model.SetVolume2Del(1);
    EXPECT_EQ(model.GetBoldDimX(), 2.0f);
    ASSERT_EQ(model.GetIntersectingFibersOfCell(0), (std::vector<int>{0, 0, 1, 1}));

    CaptureStdout();
    CaptureStderr();
    model.WarpingBoldsOnSurface();
    const std::string out = GetCapturedStdout();
    const std::string err = GetCapturedStderr();
    // Vertices 0 to 2 touch triangle 0 and walk fibre 0 from its head (fibre 1
    // is as near and listed later); the strict search passes (1, 1, 2), which
    // has a signal but no grey matter, and takes (1, 1, 3) in BOLD voxel (1, 1, 2).
    for (int v : {0, 1, 2}) EXPECT_EQ(model.GetVertexTimeSeris(v), (Series{-2, -1, 1})) << v;
    // Vertex 3 has no crossing: no probe along its normal is grey matter, but
    // the cube of half-width 1 at the first probe holds (4, 3, 3), BOLD (2, 2, 2).
    EXPECT_EQ(model.GetVertexTimeSeris(3), (Series{-1, 1, 3}));
    // The isolated vertex and the far triangle keep zeros of full length.
    for (int v : {4, 5, 6, 7}) EXPECT_EQ(model.GetVertexTimeSeris(v), (Series{0, 0, 0})) << v;
    EXPECT_EQ(err, "Warning: isolated vertex found, id: 4\n");
    EXPECT_EQ(out, "BadFiberWarping: 0\nBadNormalWarping: 0.75\nWarpingFailure: 0.375\n");
}

TEST_F(MappingTest, FailedSearchesAndEmptyRoutesInTheStatistics)
{
    auto model = Model();
    model->SetOffSet(100, 100, 100); // every probe outside the volumes
    CaptureStdout();
    CaptureStderr();
    model->WarpingBoldsOnSurface();
    EXPECT_EQ(GetCapturedStdout(), "BadFiberWarping: 1\nBadNormalWarping: 1\nWarpingFailure: 0.875\n");
    GetCapturedStderr();

    // A model without volumes maps series of length 0, every search failing.
    CTriSurface surface(surfaceFile);
    CFibers fibers(fiberFile);
    CJointModel plain(surface, fibers);
    CaptureStdout();
    CaptureStderr();
    plain.WarpingBoldsOnSurface();
    EXPECT_EQ(GetCapturedStdout(), "BadFiberWarping: 1\nBadNormalWarping: 1\nWarpingFailure: 0.875\n");
    GetCapturedStderr();
    EXPECT_TRUE(plain.GetVertexTimeSeris(0).empty());

    // No fibre crosses: no vertex takes the fibre route, whose ratio is 0 / 0;
    // along the normals vertices 0 and 3 find grey matter.
    CFibers apart(Write("apart.vtk", zrn_test::FiberTextFromPolylines({{{30, 30, 30}, {31, 31, 31}}})));
    CJointModel normalOnly(surface, apart, bolds, seg);
    normalOnly.SetOffSet(-1, -1, -1);
    volatile float zero = 0;
    std::ostringstream expected;
    expected << "BadFiberWarping: " << zero / zero << "\nBadNormalWarping: " << 5.0f / 7.0f
             << "\nWarpingFailure: " << 5.0f / 8.0f << "\n";
    CaptureStdout();
    CaptureStderr();
    normalOnly.WarpingBoldsOnSurface();
    EXPECT_EQ(GetCapturedStdout(), expected.str());
    GetCapturedStderr();
}

TEST_F(MappingTest, ALaterMappingResizesAndOverwritesOnlyWhatItFinds)
{
    auto model = Model();
    testing::internal::CaptureStdout();
    CaptureStderr();
    model->WarpingBoldsOnSurface();
    model->GetVertexTimeSeris(5) = {9, 9, 9};
    model->SetVolume2Del(0);
    model->WarpingBoldsOnSurface();
    model->SetVolume2Del(4);
    GetCapturedStdout();
    GetCapturedStderr();
    EXPECT_EQ(model->GetVertexTimeSeris(0), (Series{2, -2, -1, 1}));
    // A failed search keeps what the series held, padded with zeros.
    EXPECT_EQ(model->GetVertexTimeSeris(5), (Series{9, 9, 9, 0}));
    CaptureStdout();
    CaptureStderr();
    model->WarpingBoldsOnSurface();
    GetCapturedStdout();
    GetCapturedStderr();
    EXPECT_TRUE(model->GetVertexTimeSeris(0).empty());
}

TEST_F(MappingTest, RelaxedSearchAcceptsAnySignal)
{
    auto model = Model();
    struct Case {
        const char* what;
        int vertex, nbrSize, fiber, firstPoints;
        int found;
        Series series;
    };
    const Case cases[] = {
        // Fibre 1's ends are equally far from vertex 0: walked from the tail,
        // whose end (0.4, 0.4, 3) lies in BOLD voxel (1, 1, 2).
        {"tail of a tie", 0, 0, 1, 5, 1, {-2, -1, 1}},
        // Fibre 0 has 4 points: only its end is probed; (0.4, 0.4, -1) has no
        // signal, so the last stage takes the vertex's own voxel, BOLD (1, 1, 1).
        {"short fibre", 0, 0, 0, 10, 1, {-0.5f, -0.5f, 1.5f}},
        // With firstPointsNum 4 or less no fibre point is probed either.
        {"no fibre probe", 0, 0, 1, 4, 1, {-0.5f, -0.5f, 1.5f}},
        // Along the normal of vertex 3 the second probe, (2, 2, 2), has a signal.
        {"normal", 3, 0, -1, 15, 1, {-1, 1, 3}},
        // The isolated vertex: no probe; its own voxel has a signal only in frame 3.
        {"frame 3", 4, 0, -1, 0, 1, {0, 0, 4}},
        // Vertex 5 lies outside both volumes.
        {"nothing", 5, 3, -1, 15, -1, {7, 7, 7}},
    };
    for (const Case& c : cases) {
        Series series(3, 7.0f);
        EXPECT_EQ(model->GetBolds4Failures(c.vertex, series, c.nbrSize, c.fiber, c.firstPoints), c.found) << c.what;
        EXPECT_EQ(series, c.series) << c.what;
    }
}

TEST_F(MappingTest, LastStageSkipsFrameTwoAndReadsMissingFramesAsZero)
{
    for (int frames : {3, 4}) {
        for (int frame : {1, 2, 3}) {
            bolds = zrn_test::Series(4, 2.0f, frames);
            if (frame < frames) bolds(3, 3, 3, frame) = 5;
            auto model = Model();
            Series series(1, 7.0f);
            const int expected = frame == 2 || frame >= frames ? -1 : 1;
            EXPECT_EQ(model->GetBolds4Failures(4, series, 0, -1, 0), expected) << frames << " frames, frame " << frame;
        }
    }
}

TEST_F(MappingTest, HostileCubeWidthsStayBounded)
{
    auto model = Model();
    Series series(3, 7.0f);
    // The cube covers both volumes; the first voxel with a signal, z outermost,
    // is BOLD (1, 1, 1).
    EXPECT_EQ(model->GetBolds4Failures(5, series, 2000000000, -1, 0), 1);
    EXPECT_EQ(series, (Series{-0.5f, -0.5f, 1.5f}));
    EXPECT_EQ(model->GetBolds4Failures(5, series, -3, -1, 15), -1);
}

TEST_F(MappingTest, BadArgumentsAndVolumesAreRefused)
{
    auto model = Model();
    Series series(3);
    EXPECT_EXIT(model->GetBolds4Failures(8, series, 0, -1, 5), ::testing::ExitedWithCode(1),
                "^Invalid vertex id: 8\nShould be within range 0~8\n$");
    EXPECT_EXIT(model->GetBolds4Failures(0, series, 0, 2, 5), ::testing::ExitedWithCode(1),
                "^Invalid fiber id: 2\n$");
    EXPECT_EXIT(model->GetBolds4Failures(0, series, 0, -2, 5), ::testing::ExitedWithCode(1),
                "^Invalid fiber id: -2\n$");
    EXPECT_EXIT(model->GetVertexTimeSeris(-1), ::testing::ExitedWithCode(1),
                "^Invalid vertex id: -1\nShould be within range 0~8\n$");

    for (float bad : {0.0f, -2.0f, std::nanf(""), INFINITY}) {
        bolds.setdims(2, bad, 2, 1);
        auto hostile = Model();
        EXPECT_EXIT(hostile->WarpingBoldsOnSurface(), ::testing::ExitedWithCode(1),
                    "^Invalid voxel sizes for the BOLD mapping: 1 1 1 \\(segmentation\\), 2 .* 2 \\(BOLD\\)\n$");
        EXPECT_EXIT(hostile->GetBolds4Failures(0, series, 0, -1, 5), ::testing::ExitedWithCode(1),
                    "^Invalid voxel sizes for the BOLD mapping");
    }
}

TEST_F(MappingTest, SmoothingIsAGaussianMeanOfTheUnsmoothedSeries)
{
    auto model = Model();
    model->GetVertexTimeSeris(0) = {1, 0};
    model->GetVertexTimeSeris(1) = {0, 1};
    model->GetVertexTimeSeris(2) = {0, 0};
    model->GetVertexTimeSeris(3) = {4, 4};
    model->GetVertexTimeSeris(4) = {3, 3};
    model->SetSmoothingRange(1);
    EXPECT_EQ(model->GetSmoothingSigma(), 4.0f);
    model->SetSmoothingSigma(2.0f);
    CaptureStdout();
    model->GeometricSmoothing();
    EXPECT_EQ(GetCapturedStdout(), "smoothing...0\n");

    const double g2 = std::exp(-4.0 / 8.0);  // distance 2, sigma 2: exp(-0.5)
    const double g8 = std::exp(-8.0 / 8.0);  // distance sqrt(8)
    const double w0 = 1 + 2 * g2;            // vertex 0: ring 1, 2
    const double w3 = 1 + 2 * g2;            // vertex 3: ring 1, 2 at distance 2
    const double w1 = 1 + 2 * g2 + g8;       // vertex 1: ring 0, 3, 2 (2 at sqrt 8)
    EXPECT_NEAR(model->GetVertexTimeSeris(0)[0], 1 / w0, 1e-6);
    EXPECT_NEAR(model->GetVertexTimeSeris(0)[1], g2 / w0, 1e-6);
    EXPECT_NEAR(model->GetVertexTimeSeris(3)[0], 4 / w3, 1e-6);
    EXPECT_NEAR(model->GetVertexTimeSeris(3)[1], (4 + g2) / w3, 1e-6);
    EXPECT_NEAR(model->GetVertexTimeSeris(1)[0], (g2 + 4 * g2) / w1, 1e-6);
    EXPECT_NEAR(model->GetVertexTimeSeris(1)[1], (1 + 4 * g2) / w1, 1e-6);
    // Without ring vertices a series stays as it was.
    EXPECT_EQ(model->GetVertexTimeSeris(4), (Series{3, 3}));

    model->SetSmoothingRange(0);
    const Series before = model->GetVertexTimeSeris(1);
    CaptureStdout();
    model->GeometricSmoothing();
    GetCapturedStdout();
    EXPECT_EQ(model->GetVertexTimeSeris(1), before);
}

TEST_F(MappingTest, SettingsAndTheirLimits)
{
    auto model = Model();
    EXPECT_EQ(model->GetVolume2Del(), 1);
    model->SetVolume2Del(4);
    EXPECT_EQ(model->GetVolume2Del(), 4);
    EXPECT_EXIT(model->SetVolume2Del(5), ::testing::ExitedWithCode(1), "^Invalid number to ignore: 5\n$");
    EXPECT_EXIT(model->SetVolume2Del(-1), ::testing::ExitedWithCode(1), "^Invalid number to ignore: -1\n$");

    EXPECT_EQ(model->GetAbsCorrelThresh(), 0.3f);
    model->SetAbsCorrelThresh(1);
    model->SetAbsCorrelThresh(0);
    EXPECT_EQ(model->GetAbsCorrelThresh(), 0.0f);
    for (float bad : {-0.1f, 1.5f, std::nanf("")})
        EXPECT_EXIT(model->SetAbsCorrelThresh(bad), ::testing::ExitedWithCode(1), "^Invalid correlation threshold: ");

    model->SetTimePointRange4SimCalc(0, 4);
    EXPECT_EXIT(model->SetTimePointRange4SimCalc(2, 2), ::testing::ExitedWithCode(1),
                "^Assertion failed: start<end\n$");
    EXPECT_EXIT(model->SetTimePointRange4SimCalc(-1, 2), ::testing::ExitedWithCode(1),
                "^Assertion failed: start>=0\n$");
    EXPECT_EXIT(model->SetTimePointRange4SimCalc(1, 5), ::testing::ExitedWithCode(1),
                "^Assertion failed: end<=data->numTimeSeries\n$");

    EXPECT_EQ(model->GetSmoothingRange(), 3);
    EXPECT_EQ(model->GetNumSamples(), 20000);
}

TEST_F(MappingTest, SampleCountFollowsTheVertexClass)
{
    // 8 vertices: gyral 0, 1, 6; construction counts the 5 others as sulcal.
    auto model = Model();
    CaptureStdout();
    CaptureStderr();
    model->SetNumSamples(9);
    EXPECT_EQ(GetCapturedStderr(), "warning: too large sample number.\nwe will use all the surface points\n");
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(model->GetNumSamples(), 8 - 1000);

    model->SetNumSamples(8);
    EXPECT_EQ(model->GetNumSamples(), 8);

    CaptureStdout();
    model->SetMode(-1);
    model->SetNumSamples(4);
    EXPECT_EQ(GetCapturedStdout(), "Find network on gyri vertices\nwe have only 3 gyral vertices\n"
                                   "all gyral vertices are selected as samples\n");
    EXPECT_EQ(model->GetNumSamples(), 3);

    CaptureStdout();
    model->SetMode(1);
    model->SetNumSamples(6);
    EXPECT_EQ(GetCapturedStdout(), "Find network on sulci vertices\nwe have only 5 sulcal vertices\n"
                                   "all sulcal vertices are selected as samples\n");
    EXPECT_EQ(model->GetNumSamples(), 5);
}

} // namespace
