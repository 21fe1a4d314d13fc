// zrn-score-landmarks: how far the predictions of a roipredict run land from
// the true landmark vertices of the subject. Reads the subject's surface, the
// true vertices (first column of a text matrix, one row per ROI) and the
// extended matrix (".allMat", predictions in the last column).

#include <iostream>
#include <string>
#include <vector>

#include "landmarkScore.h"
#include "triSurface.h"
#include "velmorCommon.h"

using namespace ZRN;

namespace
{

// Column `last ? back : front` of every row.
std::vector<int> Column(const std::vector<std::vector<int>>& matrix, bool last, const char* fileName)
{
    std::vector<int> column;
    for (const std::vector<int>& row : matrix)
    {
        if (row.empty())
            ExitWithMessage(std::cerr, "an empty row in ", fileName);
        column.push_back(last ? row.back() : row.front());
    }
    return column;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        ExitWithMessage(std::cerr, "usage: zrn-score-landmarks surface.vtk true.mat predicted.allMat");
    std::vector<std::vector<int>> truth, predicted;
    ReadIntMatrix(argv[2], truth);
    ReadIntMatrix(argv[3], predicted);
    CTriSurface surface(argv[1]);

    LandmarkScore score;
    const std::string problem =
        ScoreLandmarks(surface, Column(truth, false, argv[2]), Column(predicted, true, argv[3]), score);
    if (!problem.empty())
        ExitWithMessage(std::cerr, problem);

    std::cout << "landmarks: " << score.landmarks << " (" << score.withoutPrediction << " without prediction)\n"
              << "distance to the true vertex: median " << score.medianDistance << ", 90th percentile "
              << score.percentile90Distance << " (mean edge length " << score.meanEdgeLength << ")\n"
              << "within one ring of the true vertex: " << 100.0 * score.shareWithinOneRing << " %" << std::endl;
    return 0;
}
