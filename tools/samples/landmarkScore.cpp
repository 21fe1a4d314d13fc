/*
 * Scores predicted landmark vertices against the true ones. All input is checked first, so a
 * returned problem leaves the score untouched. One pass then collects a distance per landmark and
 * counts hits within one ring; the sorted distances give the percentiles, and a walk over the
 * triangles gives the mean edge length.
 */
#include "landmarkScore.h"

#include <algorithm>
#include <limits>
#include <list>

#include "triSurface.h"

using namespace ZRN;

namespace
{

// Nearest-rank percentile of sorted values.
float Percentile(const std::vector<float>& sorted, double share)
{
    // Adding 0.999999 before truncating rounds up: 0.5 x 5 = 2.5 gives rank 3, while 0.9 x 10 = 9
    // stays 9. The list must not be empty.
    std::size_t rank = static_cast<std::size_t>(share * sorted.size() + 0.999999);
    rank = std::max<std::size_t>(rank, 1);
    return sorted[std::min(rank, sorted.size()) - 1];
}

} // namespace

std::string ScoreLandmarks(CTriSurface& surface, const std::vector<int>& truth, const std::vector<int>& predicted,
                           LandmarkScore& score)
{
    if (truth.empty() || truth.size() != predicted.size())
        return "the true and the predicted landmarks must be as many, and at least one";
    const int numPoints = surface.GetNumOfPoints();
    for (std::size_t k = 0; k < truth.size(); ++k)
        if (truth[k] < 0 || truth[k] >= numPoints || predicted[k] < -1 || predicted[k] >= numPoints)
            return "landmark " + std::to_string(k) + ": a vertex is not on the surface";

    surface.BuildNeighbors();
    score = LandmarkScore();
    score.landmarks = static_cast<int>(truth.size());
    std::vector<float> distances;
    int withinOneRing = 0;
    std::list<int> ring;
    for (std::size_t k = 0; k < truth.size(); ++k)
    {
        if (predicted[k] < 0)
        {
            ++score.withoutPrediction;
            // Infinity sorts last, so misses push the percentiles up: with 2 of 4 missing the
            // median is still finite, with 3 of 4 it is infinite.
            distances.push_back(std::numeric_limits<float>::infinity());
            continue;
        }
        distances.push_back(DistanceVector3D(surface.GetPointCoords(truth[k]), surface.GetPointCoords(predicted[k])));
        ring.clear();
        surface.GetNeighboringPointsOfPoint(truth[k], ring, 1);
        if (predicted[k] == truth[k] || std::find(ring.begin(), ring.end(), predicted[k]) != ring.end())
            ++withinOneRing;
    }
    std::sort(distances.begin(), distances.end());
    score.medianDistance = Percentile(distances, 0.5);
    score.percentile90Distance = Percentile(distances, 0.9);
    // Landmarks without a prediction stay in the divisor: 6 hits among 10 landmarks give 0.6,
    // however many of the rest are missing.
    score.shareWithinOneRing = static_cast<double>(withinOneRing) / truth.size();

    double edgeSum = 0;
    long edges = 0;
    for (int c = 0; c < surface.GetNumOfCells(); ++c)
    {
        const CellType& t = surface.GetCell(c);
        edgeSum += DistanceVector3D(surface.GetPointCoords(t.x), surface.GetPointCoords(t.y));
        edgeSum += DistanceVector3D(surface.GetPointCoords(t.y), surface.GetPointCoords(t.z));
        edgeSum += DistanceVector3D(surface.GetPointCoords(t.z), surface.GetPointCoords(t.x));
        // Edges are counted per triangle, so one shared by two triangles weighs twice as much as a
        // border edge.
        edges += 3;
    }
    score.meanEdgeLength = edges ? static_cast<float>(edgeSum / edges) : 0.0f;
    return "";
}
