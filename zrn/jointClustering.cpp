// Functional clustering of the joint model's surface vertices by the correlation of their BOLD series.

#include "jointModel.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <list>
#include <map>
#include <utility>

#include "ColorSchemeRGB.h"
#include "jointModelPrivacy.h"
#include "velmorCommon.h"

namespace ZRN
{

// ---------------------------------------------------------------- functional clustering

namespace
{

// Marks a slot without a centre: position 0 of the list MergeCluters returns, and the merged
// entries of the list it was given. It is above any int vertex count, so RequireCentres refuses it
// if such a slot is checked.
const unsigned int kNoCentre = 4294967295u;

// The correlations in this file are taken here over one window, timeSeriesStart to timeSeriesEnd,
// so the scores used for pairing, classifying, merging and pruning can be compared with each
// other.
float SeriesCorrelation(const CJointModelPrivacy& d, int a, int b)
{
    return AbsCoorelOfTwoCenteredSeries(d.vertexTimeSeries[a], d.vertexTimeSeries[b], d.timeSeriesStart,
                                        d.timeSeriesEnd);
}

// Checks from position first onwards, so that a list with a placeholder in slot 0 can be passed
// with first set to 1.
void RequireCentres(const std::vector<unsigned int>& centres, std::size_t first, int numPoints)
{
    for (std::size_t k = first; k < centres.size(); ++k)
        if (centres[k] >= static_cast<unsigned int>(numPoints))
            ExitWithMessage(std::cerr, "Invalid cluster centre: ", centres[k]);
}

} // namespace

// Any value other than 1 and -1 selects the whole surface. The mode decides which vertices
// IsVertexRightMode lets through and which prefix ColoringTopClusters gives its file.
void CJointModel::SetMode(int m)
{
    if (m == 1) {
        data->mode = SULCI;
        std::cout << "Find network on sulci vertices" << std::endl;
    } else if (m == -1) {
        data->mode = GYRI;
        std::cout << "Find network on gyri vertices" << std::endl;
    } else {
        data->mode = ALL;
        std::cout << "Find network on whole surface vertices" << std::endl;
    }
}

// The folding values are compared exactly with -1 and 1. A vertex with another value, such as 0,
// takes part in whole-surface mode and in neither of the others.
bool CJointModel::IsVertexRightMode(int pointId) const
{
    if (data->mode == GYRI) return data->foldingPattern[pointId] == -1.0f;
    if (data->mode == SULCI) return data->foldingPattern[pointId] == 1.0f;
    return true;
}

// Turns the corners of the listed triangles into gyri vertices. Reading stops at the end of the
// file or at the first token that is not an integer, and a file that cannot be opened gives an
// empty list, which changes no vertex.
void CJointModel::MakeUpMisClassification(std::string fileName)
{
    std::vector<float>& folding = data->surface.GetPointDataScalar("SulciORGyri");
    std::vector<int> cellIds;
    std::ifstream in(fileName.c_str());
    int id;
    while (in >> id) cellIds.push_back(id);
    // Checked before any vertex changes.
    for (int cell : cellIds)
        if (cell < 0 || cell >= data->numSurfaceCells)
            ExitWithMessage(std::cerr, "Invalid triangle id in ", fileName, ": ", cell);
    for (int cell : cellIds) {
        const CellType& corners = data->surface.GetCell(cell);
        for (int v : {corners.x, corners.y, corners.z}) {
            // The class is held twice, in the surface's scalar and in foldingPattern, and both are
            // set so that they agree. The mode test reads foldingPattern.
            if (v >= 0 && static_cast<std::size_t>(v) < folding.size()) folding[v] = -1.0f;
            data->foldingPattern[v] = -1.0f;
        }
    }
    const std::vector<float>& pattern = data->foldingPattern;
    // Counted afresh rather than adjusted in the loop, because neighbouring triangles share
    // corners and a vertex may have been gyri already.
    data->numSurfaceGyriPoints = static_cast<int>(std::count(pattern.begin(), pattern.end(), -1.0f));
    data->numSurfaceSulciPoints = static_cast<int>(std::count(pattern.begin(), pattern.end(), 1.0f));
}

// Collects the vertex pairs whose correlation exceeds correlThresh as three parallel lists.
// Vertices appear there under compact ids, and index2SurfaceId maps those back. It must be empty
// on entry, because the ids count from 0 while the vector is appended to.
void CJointModel::GetCorrelation(std::list<int>& v1, std::list<int>& v2, std::list<float>& corr,
                                 std::vector<unsigned int>& index2SurfaceId)
{
    const int numPoints = data->numSurfacePoints;
    int classSize = 0;
    for (int v = 0; v < numPoints; ++v)
        if (IsVertexRightMode(v)) ++classSize;
    const int wanted = data->numSamples;
    // The random draw could not complete, or the full class is not the sample.
    if (wanted < 0 || wanted > classSize || (!data->needSampling && wanted != classSize))
        ExitWithMessage(std::cerr, "Can not select ", wanted, " samples among the ", classSize,
                        " vertices of the chosen class");

    std::vector<int> selection;
    selection.reserve(static_cast<std::size_t>(wanted));
    if (data->needSampling) {
        // Seeding from the clock makes the sample differ between runs, and it resets the generator
        // for the whole process. Two calls within the same second start from the same seed.
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        std::vector<char> chosen(static_cast<std::size_t>(numPoints), 0);
        // Draws until enough distinct vertices of the right class are found. This can finish
        // because wanted was checked against classSize, but it rejects more draws the closer the
        // two are.
        while (static_cast<int>(selection.size()) < wanted) {
            const int v = std::rand() % numPoints;
            if (chosen[v] || !IsVertexRightMode(v)) continue;
            chosen[v] = 1;
            selection.push_back(v);
        }
    } else {
        for (int v = 0; v < numPoints; ++v)
            if (IsVertexRightMode(v)) selection.push_back(v);
    }

    // A vertex gets its compact id when it first appears in a kept pair, and one without such a
    // pair gets none. With selection 40, 7, 12 and the pairs 40-12 and 7-12 kept, 40 becomes 0, 12
    // becomes 1 and 7 becomes 2. Then v1 holds 0, 2, v2 holds 1, 1 and index2SurfaceId holds 40,
    // 12, 7.
    std::vector<int> compactId(static_cast<std::size_t>(numPoints), -1);
    int nextId = 0;
    auto compact = [&](int v) {
        if (compactId[v] < 0) {
            compactId[v] = nextId++;
            index2SurfaceId.push_back(static_cast<unsigned int>(v));
        }
        return compactId[v];
    };
    for (int i = 0; i < wanted; ++i) {
        if (i % 1000 == 0) std::cout << i << " " << corr.size() << std::endl;
        for (int j = i + 1; j < wanted; ++j) {
            const float r = SeriesCorrelation(*data, selection[i], selection[j]);
            // Written as a negated test so that a NaN correlation is dropped too.
            if (!(r > data->correlThresh)) continue;
            // Two separate statements fix the numbering order. As arguments of a single call they
            // could be evaluated either way round.
            const int first = compact(selection[i]);
            const int second = compact(selection[j]);
            v1.push_back(first);
            v2.push_back(second);
            corr.push_back(r);
        }
    }
}

// Gives each vertex of the chosen class that is not in the index map the label of its best
// correlated centre. Vertices in the map keep the label they have.
void CJointModel::ClassifyUnselectedVertices(std::vector<unsigned int>& clusterIndexMapSurfacePointID,
                                             std::vector<unsigned int>& centersId)
{
    std::cout << centersId << std::endl;
    if (centersId.empty()) ExitWithMessage(std::cerr, "No cluster centres to classify the vertices by");
    RequireCentres(centersId, 0, data->numSurfacePoints);
    std::vector<char> selected(static_cast<std::size_t>(data->numSurfacePoints), 0);
    // An id beyond the surface is ignored here, whereas a bad centre is refused above, because
    // centres are used to index the time series.
    for (unsigned int v : clusterIndexMapSurfacePointID)
        if (v < selected.size()) selected[v] = 1;
    CTriSurface& surface = data->surface;
    std::vector<float> scores(centersId.size());
    for (int v = 0; v < data->numSurfacePoints; ++v) {
        if (selected[v] || !IsVertexRightMode(v)) continue;
        for (std::size_t c = 0; c < centersId.size(); ++c)
            scores[c] = SeriesCorrelation(*data, v, static_cast<int>(centersId[c]));
        float best;
        int index;
        findMaxValueAndIndex(scores, best, index);
        // The label written is the centre's vertex id, not a cluster number. MergeCluters later
        // turns such ids into 1, 2, 3 and so on, which the smoothing and pruning steps expect.
        surface.SetPointLabel(v, static_cast<int>(centersId[index]));
    }
}

void CJointModel::ReLabelClusters(int tobeKill, int dst)
{
    std::vector<int>& labels = data->surface.GetAllPointLabel();
    long changed = 0;
    for (int& label : labels)
        if (label == tobeKill) {
            label = dst;
            ++changed;
        }
    std::cout << changed << " vertices with label " << tobeKill << " were replaced by " << dst << std::endl;
}

// Repeatedly joins the two most correlated centres while they exceed simThreshold, then renumbers
// the survivors from 1. Centres are compared by their own series, which merging does not alter.
// The one earlier in centersId survives, so the order of the input matters.
void CJointModel::MergeCluters(std::vector<unsigned int>& centersId, std::vector<unsigned int>& newCenterIds,
                               float simThreshold)
{
    RequireCentres(centersId, 0, data->numSurfacePoints);
    const std::size_t count = centersId.size();
    // The centres' series do not change while merging: small sets keep their correlations.
    const std::size_t kMaxCached = 2048;
    // Just the part with a below b is filled, so correlation must be called with the smaller
    // position first, as the loops below do. At the limit of 2048 centres the table takes 16 MiB.
    // Larger sets compute each value on demand.
    std::vector<float> cached;
    if (count <= kMaxCached) {
        cached.assign(count * count, 0.0f);
        for (std::size_t a = 0; a < count; ++a)
            for (std::size_t b = a + 1; b < count; ++b)
                cached[a * count + b] =
                    SeriesCorrelation(*data, static_cast<int>(centersId[a]), static_cast<int>(centersId[b]));
    }
    auto correlation = [&](std::size_t a, std::size_t b) {
        if (!cached.empty()) return cached[a * count + b];
        return SeriesCorrelation(*data, static_cast<int>(centersId[a]), static_cast<int>(centersId[b]));
    };

    std::vector<char> merged(count, 0);
    std::vector<std::pair<std::size_t, std::size_t>> merges; // (merged, absorbing), in merge order
    while (true) {
        float best = -100;
        std::size_t bestOuter = count, bestInner = count;
        for (std::size_t outer = 0; outer < count; ++outer) {
            if (merged[outer]) continue;
            for (std::size_t inner = outer + 1; inner < count; ++inner) {
                if (merged[inner]) continue;
                const float r = correlation(outer, inner);
                if (r > best) {
                    best = r;
                    bestOuter = outer;
                    bestInner = inner;
                }
            }
        }
        // With no pair left (or none above -100) nothing can merge, whatever the threshold.
        if (bestInner == count || !(best > simThreshold)) break;
        merged[bestInner] = 1;
        merges.push_back({bestInner, bestOuter});
        std::cout << "merge " << centersId[bestInner] << " to " << centersId[bestOuter] << " (Correl=" << best << ")"
                  << std::endl;
    }

    // Slot 0 is filled so that newCenterIds[label] is the centre of that label, with 0 left for
    // vertices without a cluster. This holds if the vector is empty on entry. PruneSmallClusters
    // checks for the resulting size of numClusters + 1.
    newCenterIds.push_back(kNoCentre);
    std::map<int, int> newLabelOf; // centre vertex id -> new label, by increasing id
    int numClusters = 0;
    for (std::size_t c = 0; c < count; ++c) {
        if (merged[c]) continue;
        ++numClusters;
        newCenterIds.push_back(centersId[c]);
        newLabelOf.emplace(static_cast<int>(centersId[c]), numClusters);
    }
    data->numClusters = numClusters;
    std::cout << "number of clusters after merging: " << numClusters << std::endl;

    // Replayed in merge order so that chains end at a survivor. If 90 merged into 20 and then 20
    // into 50, label 90 becomes 20 and then 50. In reverse order it would stop at 20, which is no
    // longer a centre.
    for (const auto& merge : merges)
        ReLabelClusters(static_cast<int>(centersId[merge.first]), static_cast<int>(centersId[merge.second]));
    // Done in a second loop, because the relabelling above still needs the ids of centres that
    // were absorbed.
    for (const auto& merge : merges) centersId[merge.first] = kNoCentre;

    // One simultaneous mapping from centre ids to new labels.
    std::vector<int>& labels = data->surface.GetAllPointLabel();
    std::map<int, long> replaced;
    // Each label is looked up once by its old value. If centres 2 and 1 become labels 1 and 2,
    // replacing them one after the other would turn 2 into 1 and then back into 2. Labels that are
    // not a surviving centre stay as they are.
    for (int& label : labels) {
        auto found = newLabelOf.find(label);
        if (found == newLabelOf.end()) continue;
        ++replaced[found->first];
        label = found->second;
    }
    for (const auto& entry : newLabelOf)
        std::cout << replaced[entry.first] << " vertices with label " << entry.first << " were replaced by "
                  << entry.second << std::endl;

    std::cout << "New cluster Ids: " << std::endl << newCenterIds << std::endl;
}

// Gives each vertex of the chosen class the label most frequent among its neighbours of that
// class, iterN times over. Needs labels in 0 to numClusters, so it belongs after MergeCluters.
// Label 0 votes like any other and can spread.
void CJointModel::SmoothingByVoting(int iterN)
{
    CTriSurface& surface = data->surface;
    std::vector<int>& labels = surface.GetAllPointLabel();
    const int numClusters = data->numClusters;
    std::vector<int> votes(static_cast<std::size_t>(numClusters) + 1);
    std::list<int>& ring = data->ringScratch;
    for (int pass = 1; pass <= iterN; ++pass) {
        std::cout << "Smoothing iteration # :" << pass << std::endl;
        // Votes are read from a copy of the last pass, so the result does not depend on the order
        // in which the vertices are visited.
        const std::vector<int> previous = labels;
        for (int v = 0; v < data->numSurfacePoints; ++v) {
            if (!IsVertexRightMode(v)) continue;
            ring.clear();
            if (data->smoothRange >= 1) surface.GetNeighboringPointsOfPoint(v, ring, data->smoothRange);
            std::fill(votes.begin(), votes.end(), 0);
            for (int n : ring) {
                const int label = previous[n];
                // Labels outside 0 .. numClusters do not vote.
                if (label < 0 || label > numClusters || !IsVertexRightMode(n)) continue;
                ++votes[label];
            }
            // No vote at all leaves every counter 0, and label 0 wins.
            int most, winner;
            findMaxValueAndIndex(votes, most, winner);
            labels[v] = winner;
        }
    }
}

// Dissolves clusters of at most sizeThresh vertices and hands out their vertices one at a time, so
// one cluster may be split among several others. Surviving labels are not renumbered and
// numClusters stays the same, which leaves gaps.
void CJointModel::PruneSmallClusters(std::vector<unsigned int>& centersId, int sizeThresh)
{
    // Labels index centersId directly below, so the list must have the layout MergeCluters gives
    // it, with the placeholder in slot 0.
    if (centersId.size() != static_cast<std::size_t>(data->numClusters) + 1)
        ExitWithMessage(std::cerr, "Cluster centre list of ", centersId.size(), " entries for ", data->numClusters,
                        " clusters");
    RequireCentres(centersId, 1, data->numSurfacePoints);
    std::vector<int>& labels = data->surface.GetAllPointLabel();
    const std::size_t numLabels = centersId.size();
    std::vector<int> sizes(numLabels, 0);
    for (int label : labels)
        if (label >= 0 && static_cast<std::size_t>(label) < numLabels) ++sizes[label];
    std::cout << "clusterID   clusterSize" << std::endl;
    for (std::size_t k = 1; k < numLabels; ++k) std::cout << k << " " << sizes[k] << std::endl;

    // Mark in increasing size (lowest label first among equals) while at most
    // sizeThresh; every label is marked at most once, so any threshold ends.
    std::vector<char> marked(numLabels, 0);
    std::vector<int> pruned;
    while (true) {
        // Here 0 means that no candidate was found, which works because label 0 is not a cluster
        // and the search starts at 1. With sizes 5, 3, 5, 40 for labels 1 to 4 and a threshold of
        // 10, labels 2, 1 and 3 are marked in that order and 4 ends the loop.
        std::size_t smallest = 0;
        for (std::size_t k = 1; k < numLabels; ++k)
            if (!marked[k] && (smallest == 0 || sizes[k] < sizes[smallest])) smallest = k;
        if (smallest == 0 || sizes[smallest] > sizeThresh) break;
        std::cout << "cluster " << smallest << " will be pruned, size: " << sizes[smallest] << std::endl;
        marked[smallest] = 1;
        pruned.push_back(static_cast<int>(smallest));
    }
    std::sort(pruned.begin(), pruned.end());

    std::vector<float> scores(numLabels);
    for (int label : pruned) {
        for (int v = 0; v < data->numSurfacePoints; ++v) {
            if (labels[v] != label) continue;
            scores[0] = -100;
            // Marking was finished before any vertex moves, so a vertex is not sent to a cluster
            // that is dissolved later, as long as one cluster is left unmarked. The score of -100
            // lies below any correlation.
            for (std::size_t k = 1; k < numLabels; ++k)
                scores[k] = marked[k] ? -100.0f : SeriesCorrelation(*data, v, static_cast<int>(centersId[k]));
            float best;
            int index;
            findMaxValueAndIndex(scores, best, index);
            labels[v] = index;
        }
    }
}

void CJointModel::RemoveSmallIsolatedRegion(int sizeThresh)
{
    // Here the threshold compares unsigned: a negative one exceeds every region.
    data->surface.RemoveSmallIsolatedLabeledRegion(sizeThresh < 0 ? INT_MAX : sizeThresh);
}

void CJointModel::AssignColor2Cluster(Vector3D<float>& color, int clusterlabel)
{
    CTriSurface& surface = data->surface;
    for (int v = 0; v < data->numSurfacePoints; ++v)
        if (surface.GetPointLabel(v) == clusterlabel) surface.SetPointColor(v, color);
}

// Label 0 is treated as background, which fits the cluster labels starting at 1.
void CJointModel::SetBackGroundColor(Vector3D<float>& color) { AssignColor2Cluster(color, 0); }

void CJointModel::ColoringTopClusters(int num)
{
    CColorSchemeRGB colors;
    const unsigned int maxColors = colors.GetMaxNumOfColors();
    // A negative num turns into a very large unsigned value and is therefore cut to maxColors as
    // well.
    if (static_cast<unsigned int>(num) > maxColors) {
        std::cerr << "Warning: support maximum clusters : " << maxColors << std::endl
                  << "I will select only the top  " << maxColors << " clusters." << std::endl;
        num = static_cast<int>(maxColors);
    }
    const int numClusters = data->numClusters;
    if (numClusters < num) {
        std::cerr << "Not enough clusters. I will select all of the clusters; " << std::endl;
        num = numClusters;
    }

    std::vector<int> sizes(static_cast<std::size_t>(numClusters) + 1, 0);
    for (int label : data->surface.GetAllPointLabel())
        if (label >= 0 && label <= numClusters) ++sizes[label];
    // Keeps the background from being picked ahead of a cluster that has vertices.
    sizes[0] = 0;

    const char* prefix = data->mode == GYRI ? "gyri" : data->mode == SULCI ? "sulci" : "all";
    const std::string sizeFile = std::string(prefix) + "ClusterSize.txt";
    // The name has no directory, so the file lands in the working directory and replaces one from
    // an earlier run in the same mode.
    std::ofstream out(sizeFile.c_str(), std::ios::out | std::ios::trunc);
    if (out) {
        for (int k = 1; k <= numClusters; ++k)
            if (sizes[k] != 0) out << k << " " << sizes[k] << "\n";
        // Closing flushes the buffer, so a failed write, for instance on a full disk, shows in the
        // test that follows. The stream then stays in its failed state and the warning below is
        // printed too. Colouring goes on either way.
        out.close();
        if (!out) DiscardFailedOutput(sizeFile);
    }
    if (!out) std::cerr << "Warning: can not write the cluster size file " << sizeFile << std::endl;

    for (int i = 0; i < num; ++i) {
        int largest, label;
        findMaxValueAndIndex(sizes, largest, label);
        Vector3D<float> color = colors.GetColorByIndex(i);
        AssignColor2Cluster(color, label);
        // Takes the label out of later rounds, as -1 is below any count. Sizes 12, 40, 7 for
        // labels 1 to 3 with num 2 give colour 0 to label 2 and colour 1 to label 1. This spoils
        // the counts, so the file has to be written before the loop.
        sizes[label] = -1;
    }
}

} // namespace ZRN
