// The whole chain on a small generated sample set: the landmark model built
// from the ten model subjects by the model tool, roipredict on the new
// subject, and the predictions scored against the subject's true vertices.

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "landmarkScore.h"
#include "sampleData.h"
#include "support/programRun.h"
#include "support/tempDir.h"
#include "triSurface.h"
#include "velmorCommon.h"

namespace
{

using zrn_test::ProgramRun;
using zrn_test::RunProgram;

// The first `rows` rows of a text matrix, into another file.
void CopyFirstRows(const std::string& from, const std::string& to, std::size_t rows)
{
    std::vector<std::vector<int>> matrix;
    ZRN::ReadIntMatrix(from, matrix);
    matrix.resize(std::min(rows, matrix.size()));
    ZRN::SaveIntMatrix(to, matrix);
}

TEST(RoipredictSampleSet, PredictionsLandNearTheTrueVertices)
{
    const zrn_test::TempDir temp;
    const std::string& dir = temp.Dir();
    ZRN::Samples::Params params;
    params.vertices = 3000;
    params.fibers = 3000;
    std::ofstream log(dir + "/samples.log");
    const ZRN::Samples::SampleSetFiles files = ZRN::Samples::WriteSampleSet(params, dir, log);

    // A hundred landmarks keep the run short.
    const std::size_t landmarks = 100;
    CopyFirstRows(files.roiMatrix, dir + "/rois.mat", landmarks);
    CopyFirstRows(files.trueROIs, dir + "/true.mat", landmarks);

    ProgramRun run = RunProgram(MAKE_LANDMARK_MODEL_BINARY,
                                {"surfaces.list", "fibers.list", "rois.mat", "features.mdl", "coords.mdl"}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    run = RunProgram(ROIPREDICT_BINARY,
                     {"features.mdl", "coords.mdl", files.surfaces.back(), files.fibers.back(), "new", "-r", "rois.mat"},
                     dir);
    ASSERT_EQ(run.status, 0) << run.err;

    std::vector<std::vector<int>> models, extended, truth;
    ZRN::ReadIntMatrix(dir + "/rois.mat", models);
    ZRN::ReadIntMatrix(dir + "/new.allMat", extended);
    ZRN::ReadIntMatrix(dir + "/true.mat", truth);
    ASSERT_EQ(extended.size(), landmarks);
    std::vector<int> predicted, trueVertices;
    for (std::size_t k = 0; k < landmarks; ++k)
    {
        ASSERT_EQ(extended[k].size(), models[k].size() + 1);
        EXPECT_TRUE(std::equal(models[k].begin(), models[k].end(), extended[k].begin())) << "row " << k;
        predicted.push_back(extended[k].back());
        trueVertices.push_back(truth[k][0]);
    }

    ZRN::CTriSurface surface(files.surfaces.back());
    LandmarkScore score;
    ASSERT_EQ(ScoreLandmarks(surface, trueVertices, predicted, score), "");
    // Measured on this set: 77 % within one ring, median about one edge. The
    // model coordinates alone (a blank feature model, where the first candidate
    // wins) put only about 8 % within one ring, so these bounds fail when the
    // features, the bundles or the ring order go wrong.
    EXPECT_EQ(score.withoutPrediction, 0);
    EXPECT_GE(score.shareWithinOneRing, 0.5);
    EXPECT_LE(score.medianDistance, 1.5f * score.meanEdgeLength);
}

} // namespace
