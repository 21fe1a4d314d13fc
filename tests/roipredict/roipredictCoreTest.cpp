// The landmark model builders, in process and through the model tool, on the
// strip subject of stripFixture.h.

#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "jointModel.h"
#include "roipredictCore.h"
#include "roipredictOptions.h"
#include "stripFixture.h"
#include "support/programRun.h"
#include "support/streams.h"
#include "support/tempDir.h"
#include "velmorCommon.h"

using namespace zrn_test;
using ZRN::CJointModel;
using ZRN::Vector3D;

namespace
{

// Radius-3 per-triangle bundles: vertex 6 holds fibre Z alone, vertex 16 (seed
// (8, 0, 0), nearer X's tail, so X is reversed to run along -(1, 0, 1)) X
// alone, vertices 24 and 27 nothing.
std::vector<float> ReversedXFeature()
{
    std::vector<float> feature(144, 0.0f);
    for (int k : {7, 8, 82, 83})
        feature[k] = 0.25f;
    return feature;
}

class Builders : public zrn_test::TempDirTest
{
protected:
    void SetUp() override
    {
        zrn_test::TempDirTest::SetUp();
        WriteStripSubject(dir);
    }

    std::unique_ptr<CJointModel> Model() { return std::make_unique<CJointModel>(dir + "/surf.vtk", dir + "/fibers.vtk"); }
};

void ExpectFeature(const std::vector<float>& actual, const std::vector<float>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k)
        if (expected[k] == 0.0f)
            EXPECT_EQ(actual[k], 0.0f) << "entry " << k;
        else
            EXPECT_FLOAT_EQ(actual[k], expected[k]) << "entry " << k;
}

TEST_F(Builders, OneModelGivesItsVertexAndItsFeatureNormalisedAgain)
{
    auto model = Model();
    std::vector<CJointModel*> models = {model.get()};
    std::vector<std::vector<int>> rois = {{6}, {24}};
    std::vector<Vector3D<float>> coords = {Vector3D<float>(9, 9, 9)};
    std::vector<std::vector<float>> features = {{1.0f}};

    testing::internal::CaptureStdout();
    CalculateROIStdCoord(models, rois, coords);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Compute ROI std coords...\n"
                                                      "ROI index :0\n3 0 0\n3 0 0 On Average\n"
                                                      "ROI index :1\n12 0 0\n12 0 0 On Average\n");
    testing::internal::CaptureStdout();
    CalculateAverageROITraceMap(models, rois, features);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "compute cpc features ...  \n");

    // Appended after what the vectors held.
    ASSERT_EQ(coords.size(), 3u);
    EXPECT_EQ(coords[1], Vector3D<float>(3, 0, 0));
    EXPECT_EQ(coords[2], Vector3D<float>(12, 0, 0));
    ASSERT_EQ(features.size(), 3u);
    ExpectFeature(features[1], PoleFeature());
    ExpectFeature(features[2], std::vector<float>(144, 0.0f)); // an empty bundle everywhere stays all zero
}

TEST_F(Builders, TwoModelsAverageTheCoordinatesAndShareTheFeature)
{
    auto first = Model();
    auto second = Model();
    std::vector<CJointModel*> models = {first.get(), second.get()};
    // ROI 0: Z alone on the first model, X alone on the second; ROI 1: the
    // second model's bundle is empty, so the first alone shapes the row; ROI 2:
    // both empty.
    std::vector<std::vector<int>> rois = {{6, 16}, {6, 24, 99}, {24, 27}};
    std::vector<Vector3D<float>> coords;
    std::vector<std::vector<float>> features;
    CalculateROIStdCoord(models, rois, coords);
    CalculateAverageROITraceMap(models, rois, features);

    ASSERT_EQ(coords.size(), 3u);
    EXPECT_EQ(coords[0], Vector3D<float>(5.5f, 0, 0));
    EXPECT_EQ(coords[1], Vector3D<float>(7.5f, 0, 0));
    EXPECT_EQ(coords[2], Vector3D<float>(12.5f, 0.5f, 0));

    std::vector<float> shared = PoleFeature();
    for (std::size_t k = 0; k < shared.size(); ++k)
        shared[k] = (shared[k] + ReversedXFeature()[k]) / 2;
    ASSERT_EQ(features.size(), 3u);
    ExpectFeature(features[0], shared);
    ExpectFeature(features[1], PoleFeature());
    ExpectFeature(features[2], std::vector<float>(144, 0.0f));
}

// Gives "-M" in this process, as the command line would; called inside a
// death test, it stays in the child and the other tests run without it.
void SetGridOptionForTest(const std::string& header)
{
    Utilities::OptionParser parser("test", "test");
    parser.add(hvernFiberOpt);
    std::vector<std::string> words = {"test", "-M", header};
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    parser.parse_command_line(static_cast<int>(argv.size()), argv.data(), 0);
}

// Refused inputs end the process with one line on the standard output; the
// death tests send it to the error stream (StdoutToStderr) to match it.
TEST_F(Builders, RefuseInputsTheyCannotAverage)
{
    auto model = Model();
    std::vector<CJointModel*> none;
    std::vector<CJointModel*> two = {model.get(), model.get()};
    std::vector<std::vector<int>> rois = {{6, 16}, {6}};
    std::vector<std::vector<int>> outside = {{6, 33}};
    std::vector<std::vector<int>> negative = {{-1, 6}};
    std::vector<Vector3D<float>> coords;
    std::vector<std::vector<float>> features;

    EXPECT_EXIT((StdoutToStderr(), CalculateROIStdCoord(none, rois, coords)), testing::ExitedWithCode(1),
                "(^|\n)no model subjects to build the landmark model from\n");
    EXPECT_EXIT((StdoutToStderr(), CalculateAverageROITraceMap(two, rois, features)), testing::ExitedWithCode(1),
                "(^|\n)roi matrix row 1 has 1 vertices, fewer than the 2 model subjects\n");
    EXPECT_EXIT((StdoutToStderr(), CalculateROIStdCoord(two, outside, coords)), testing::ExitedWithCode(1),
                "(^|\n)roi 0: vertex 33 is not on the surface of model 1 \\(33 vertices\\)\n");
    EXPECT_EXIT((StdoutToStderr(), CalculateAverageROITraceMap(two, negative, features)), testing::ExitedWithCode(1),
                "(^|\n)roi 0: vertex -1 is not on the surface of model 0 \\(33 vertices\\)\n");
    EXPECT_TRUE(coords.empty());
    EXPECT_TRUE(features.empty());
}

TEST_F(Builders, GridCubeBundlesNeedEveryModelsGrid)
{
    auto model = Model();
    std::vector<CJointModel*> models = {model.get()};
    std::vector<std::vector<int>> rois = {{6}};
    std::vector<std::vector<float>> features;
    const std::string header = dir + "/strip.mhd";
    EXPECT_EXIT((StdoutToStderr(), SetGridOptionForTest(header), CalculateAverageROITraceMap(models, rois, features)),
                testing::ExitedWithCode(1), "(^|\n)please specify indexer, i will quit\n");
}

// The model tool: the lists' first entries as models, written as the two
// model files; with "-M" the builders take grid-cube bundles. At vertex 10
// the per-triangle bundle of radius 3 holds Z and X, the grid-cube bundle X
// alone (running along +(1, 0, 1) from seed (5, 0, 0)).
std::string ModelFileRow(const std::vector<float>& values)
{
    std::ostringstream out;
    for (float v : values)
        out << v << " ";
    out << "\n";
    return out.str();
}

TEST_F(Builders, ModelToolWritesBothModelFilesForEitherBundleMethod)
{
    WriteFile(dir + "/surfaces.list", dir + "/surf.vtk\n" + dir + "/surf.vtk\nunused.vtk\n");
    WriteFile(dir + "/fibers.list", dir + "/fibers.vtk " + dir + "/fibers.vtk\n");
    WriteFile(dir + "/rois.mat", "10 10\n6 16\n");

    std::vector<float> both(144, 0.0f), xAlone(144, 0.0f);
    for (int k = 3; k < 144; k += 12)
        both[k] = 0.0625f;
    for (int k : {1, 2, 76, 77})
    {
        both[k] = 0.0625f;
        xAlone[k] = 0.25f;
    }
    std::vector<float> shared = PoleFeature();
    for (std::size_t k = 0; k < shared.size(); ++k)
        shared[k] = (shared[k] + ReversedXFeature()[k]) / 2;

    ProgramRun run = RunProgram(MAKE_LANDMARK_MODEL_BINARY,
                                {"surfaces.list", "fibers.list", "rois.mat", "features.mdl", "coords.mdl"}, dir);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(ReadFile(dir + "/coords.mdl"), "5 0 0 \n5.5 0 0 \n");
    EXPECT_EQ(ReadFile(dir + "/features.mdl"), ModelFileRow(both) + ModelFileRow(shared));

    run = RunProgram(MAKE_LANDMARK_MODEL_BINARY,
                     {"surfaces.list", "fibers.list", "rois.mat", "features.mdl", "coords.mdl", "-M", "strip.mhd"}, dir);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(ReadFile(dir + "/coords.mdl"), "5 0 0 \n5.5 0 0 \n");
    EXPECT_EQ(ReadFile(dir + "/features.mdl").substr(0, ModelFileRow(xAlone).size()), ModelFileRow(xAlone));
}

TEST_F(Builders, ModelToolNeedsAModelForEveryColumn)
{
    WriteFile(dir + "/surfaces.list", dir + "/surf.vtk\n");
    WriteFile(dir + "/fibers.list", dir + "/fibers.vtk\n");
    WriteFile(dir + "/rois.mat", "10 10\n");
    const ProgramRun run = RunProgram(MAKE_LANDMARK_MODEL_BINARY,
                                      {"surfaces.list", "fibers.list", "rois.mat", "features.mdl", "coords.mdl"}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "the roi matrix has 2 columns, but the lists name 1 surfaces and 1 fibre sets\n");
}

} // namespace
