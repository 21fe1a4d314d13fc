#ifndef ZRN_TOOLS_LANDMARKSCORE_H
#define ZRN_TOOLS_LANDMARKSCORE_H

// How far predicted landmark vertices land from the true ones on a subject's
// surface: Euclidean distances between predicted and true vertex, and how
// many predictions are the true vertex or one of its neighbours.

#include <string>
#include <vector>

namespace ZRN
{
class CTriSurface;
}

struct LandmarkScore
{
    int landmarks = 0;
    int withoutPrediction = 0; // prediction -1: counted as infinitely far
    float medianDistance = 0;
    float percentile90Distance = 0;
    double shareWithinOneRing = 0; // 0 to 1
    float meanEdgeLength = 0;      // of the surface, for scale
};

// truth[k] and predicted[k] are the true and predicted vertex of landmark k.
// Returns an empty string and fills score, or a one-line problem (lengths
// differ, no landmark, a vertex outside the surface).
std::string ScoreLandmarks(ZRN::CTriSurface& surface, const std::vector<int>& truth, const std::vector<int>& predicted,
                           LandmarkScore& score);

#endif
