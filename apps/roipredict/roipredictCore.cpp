/*
 * Predicts landmark vertices on a new surface and builds the landmark model those predictions are
 * compared with. Building averages, per ROI, the vertex coordinates and sums the trace-map
 * features over the model subjects. Prediction starts at the surface vertex closest to the
 * averaged coordinate and keeps the nearby vertex whose features differ least from the model's.
 * Row q of the features, the coordinates and the predictions stands for the same landmark
 * throughout. The predicted vertices then become the last column of the ROI matrix, and the two
 * distances go to files of their own.
 */
#include "roipredictCore.h"

#include <iostream>
#include <list>
#include <set>

#include "bundleRule.h"
#include "jointModel.h"
#include "roipredictOptions.h"
#include "traceMap.h"
#include "triSurface.h"
#include "velmorCommon.h"

using namespace ZRN;

namespace
{

// The best distance before the first candidate; an ROI without candidates keeps it.
const float kNoDistanceYet = 100000000.0f;
// Length of the zero vectors the features are summed into, so it has to fit what
// GetTraceMapFeatures returns.
const std::size_t kFeatureLength = 144;

// Both model builders call this first: it rules out a division by zero models and vertex indices
// outside a surface. Rows may hold more values than there are models; the surplus is not read.
void CheckBuilderInputs(std::vector<CJointModel*>& models, std::vector<std::vector<int>>& roiIndices)
{
    if (models.empty())
        ExitWithMessage(std::cout, "no model subjects to build the landmark model from");
    for (std::size_t i = 0; i < roiIndices.size(); ++i)
    {
        if (roiIndices[i].size() < models.size())
            ExitWithMessage(std::cout, "roi matrix row ", i, " has ", roiIndices[i].size(),
                            " vertices, fewer than the ", models.size(), " model subjects");
        for (std::size_t j = 0; j < models.size(); ++j)
        {
            const int vertex = roiIndices[i][j];
            const int numPoints = models[j]->GetSurface().GetNumOfPoints();
            if (vertex < 0 || vertex >= numPoints)
                ExitWithMessage(std::cout, "roi ", i, ": vertex ", vertex, " is not on the surface of model ", j, " (",
                                numPoints, " vertices)");
        }
    }
}

} // namespace

// PredictLandmarks reads three numbers from each coordinate row and the feature row of the same
// index, so surplus feature rows are harmless but missing ones are not.
void CheckLandmarkModel(const std::vector<std::vector<float>>& features,
                        const std::vector<std::vector<float>>& coords)
{
    for (std::size_t q = 0; q < coords.size(); ++q)
        if (coords[q].size() < 3)
            ExitWithMessage(std::cout, "coordinate model row ", q, " has ", coords[q].size(),
                            " numbers, needs x, y and z");
    if (features.size() < coords.size())
        ExitWithMessage(std::cout, "the feature model has ", features.size(), " rows, fewer than the ", coords.size(),
                        " rows of the coordinate model");
}

void ReadROIMatrix(const std::string& fileName, std::vector<std::vector<int>>& roiMatrix)
{
    roiMatrix.clear();
    ReadIntMatrix(fileName, roiMatrix);
    if (roiMatrix.empty())
        ExitWithMessage(std::cout, "the roi matrix ", fileName, " is empty");
    // Row 0 has to be the longest because ExtendROIMatrix takes the width from it and would cut
    // longer rows.
    for (std::size_t k = 1; k < roiMatrix.size(); ++k)
        if (roiMatrix[k].size() > roiMatrix[0].size())
            ExitWithMessage(std::cout, "the roi matrix ", fileName, ": row ", k, " has ", roiMatrix[k].size(),
                            " values, more than the ", roiMatrix[0].size(), " of its first row");
    // Bounds the zeros that ExtendROIMatrix will add. A row of 1000 values followed by 99 rows of
    // one value holds 1099 values but needs 98901 zeros, about 90 per value, and is refused.
    if (PaddingOutgrowsMatrix(roiMatrix))
        ExitWithMessage(std::cout, "the roi matrix ", fileName,
                        ": its short rows need more than 16 zeros per value it holds to reach the length of its "
                        "first row");
}

// Appends one entry per coordinate row to each of the three prediction vectors. The inputs must
// have passed CheckLandmarkModel, and with useGridCubes the model must already have its fibres
// filed into the cubes.
void PredictLandmarks(CJointModel& model, CTraceMap& traceMap, const std::vector<std::vector<float>>& features,
                      const std::vector<std::vector<float>>& coords, int scope, int nbrSize, bool useGridCubes,
                      LandmarkPredictions& predictions)
{
    CTriSurface& surface = model.GetSurface();
    std::list<int> candidates;
    std::set<int> bundle;
    for (std::size_t q = 0; q < coords.size(); ++q)
    {
        VectorType modelCoord(coords[q][0], coords[q][1], coords[q][2]);
        // The averaged coordinate need not lie on this surface, so the search is centred on the
        // closest vertex.
        const int centre = surface.FindClosestSurfaceID(modelCoord);

        candidates.clear();
        surface.GetNeighboringPointsOfPoint(centre, candidates, scope);
        std::cout << "prediction index :" << q << " candis: " << candidates.size() << std::endl;

        float bestDistance = kNoDistanceYet;
        int bestVertex = -1;
        // In ring order: trace maps reorient fibres of the model in place.
        for (int candidate : candidates)
        {
            // Seed point and bundle both belong to the candidate and must be set before its
            // features are asked for; otherwise they would describe the previous candidate.
            traceMap.SetSeedPoint(surface.GetPointCoords(candidate));
            GetVertexBundle(model, candidate, nbrSize, useGridCubes, bundle);
            traceMap.SetBundle(bundle);
            const float distance = L1Distance(traceMap.GetTraceMapFeatures(), features[q]);
            // The strict comparison keeps the earliest of equal candidates: distances 0.5, 0.3,
            // 0.3 choose the second. A NaN distance is never smaller, so it cannot win.
            if (distance < bestDistance)
            {
                bestDistance = distance;
                bestVertex = candidate;
            }
        }

        // All three vectors grow together, even when no candidate won; the entry is then vertex
        // -1, feature distance kNoDistanceYet and space distance -1.
        predictions.vertices.push_back(bestVertex);
        predictions.featureDistances.push_back(bestDistance);
        // The test keeps -1 from being used as a vertex index.
        predictions.spaceDistances.push_back(bestVertex < 0 ? -1.0f
                                                            : (surface.GetPointCoords(bestVertex) - modelCoord).Norm());
    }
}

// Rows {5, 6, 7} and {8} with the single prediction 42 become {5, 6, 7, 42} and {8, 0, 0, -1}.
// Predictions beyond the last matrix row are dropped.
void ExtendROIMatrix(const std::vector<std::vector<int>>& roiMatrix, const std::vector<int>& predictedVertices,
                     std::vector<std::vector<int>>& extended)
{
    extended.clear();
    if (roiMatrix.empty())
        return;
    const std::size_t width = roiMatrix[0].size() + 1;
    for (std::size_t k = 0; k < roiMatrix.size(); ++k)
    {
        std::vector<int> row(width, 0);
        // The second condition reserves the last cell for the prediction, whatever the length of
        // the row.
        for (std::size_t c = 0; c < roiMatrix[k].size() && c + 1 < width; ++c)
            row[c] = roiMatrix[k][c];
        row[width - 1] = k < predictedVertices.size() ? predictedVertices[k] : -1;
        extended.push_back(row);
    }
}

// The ".allMat" result may be the ROI matrix file itself, which means updating it in place; any
// other overlap stops the run. That is why ".allMat" is compared with the inputs alone, while the
// distance files are compared with the ROI matrix as well.
bool CheckResultsSpareInputs(const std::string& prefix, const std::vector<std::string>& inputs,
                             const std::string& roiMatrixFile)
{
    const std::string allMat = prefix + ".allMat";
    const std::vector<std::string> distances = {prefix + ".spaceDis", prefix + ".featureDis"};
    std::vector<std::string> everyInput = inputs;
    everyInput.push_back(roiMatrixFile);
    for (const std::string& clash : {FindOutputOverOutput({allMat, distances[0], distances[1]}),
                                     FindOutputOverInput({allMat}, inputs), FindOutputOverInput(distances, everyInput)})
        if (!clash.empty())
            ExitWithMessage(std::cout, clash);
    // A reported clash is no error here: it tells the caller that the matrix is updated in place.
    return !FindOutputOverInput({allMat}, {roiMatrixFile}).empty();
}

void SavePredictionResults(const std::string& prefix, bool updatesROIMatrix,
                           std::vector<std::vector<int>>& extended, LandmarkPredictions& predictions)
{
    std::cout << "save results.." << std::endl;
    const std::string allMat = prefix + ".allMat";
    // The flag from CheckResultsSpareInputs selects the way of writing. An in-place update goes
    // through ReplaceFileByWriting, and its failure ends the run before the distance files are
    // written.
    if (!updatesROIMatrix)
        SaveIntMatrix(allMat, extended);
    else if (!ReplaceFileByWriting(allMat, [&extended](std::ostream& out) { WriteIntMatrix(out, extended); }))
        ExitWithMessage(std::cerr, "Error while writing file :", allMat);
    SaveStdVectorAsColumn(prefix + ".spaceDis", predictions.spaceDistances);
    SaveStdVectorAsColumn(prefix + ".featureDis", predictions.featureDistances);
}

// Appends one mean position per ROI. Column j of the matrix has to belong to models[j].
void CalculateROIStdCoord(std::vector<CJointModel*>& models, std::vector<std::vector<int>>& roiIndices,
                          std::vector<Vector3D<float>>& coords)
{
    CheckBuilderInputs(models, roiIndices);
    std::cout << "Compute ROI std coords..." << std::endl;
    for (std::size_t i = 0; i < roiIndices.size(); ++i)
    {
        std::cout << "ROI index :" << i << std::endl;
        Vector3D<float> sum;
        for (std::size_t j = 0; j < models.size(); ++j)
        {
            const VectorType& vertexCoord = models[j]->GetSurface().GetPointCoords(roiIndices[i][j]);
            std::cout << vertexCoord << std::endl;
            sum += vertexCoord;
        }
        // For x values 10, 12 and 14 the sum 36 is divided by 3 and gives 12. The divisor cannot
        // be zero after CheckBuilderInputs.
        sum /= static_cast<float>(models.size());
        std::cout << sum << " On Average" << std::endl;
        coords.push_back(sum);
    }
}

void CalculateAverageROITraceMap(std::vector<CJointModel*>& models, std::vector<std::vector<int>>& roiIndices,
                                 std::vector<std::vector<float>>& features)
{
    CheckBuilderInputs(models, roiIndices);
    // The choice comes from the command line and not from the models, so with "-M" set the caller
    // must have filled their grid cubes beforehand.
    const bool useGridCubes = hvernFiberOpt.set();
    CTraceMap traceMap;
    std::cout << "compute cpc features ...  " << std::endl;

    // Model by model, so that the trace map keeps what it learnt about one
    // fibre set over all ROIs (handing it another set makes it forget). Each
    // ROI's sum still takes the models in order, and each model's fibres see
    // the ROIs' seeds in order: the result is that of ROI by ROI.
    std::vector<std::vector<float>> sums(roiIndices.size(), std::vector<float>(kFeatureLength, 0.0f));
    std::set<int> bundle;
    std::vector<float> feature;
    for (std::size_t j = 0; j < models.size(); ++j)
    {
        traceMap.SetFiber(&models[j]->GetFibers());
        for (std::size_t i = 0; i < roiIndices.size(); ++i)
        {
            const int vertex = roiIndices[i][j];
            traceMap.SetSeedPoint(models[j]->GetSurface().GetPointCoords(vertex));
            // The model is built with kBundleRings, whereas PredictLandmarks takes its ring count
            // as an argument; the features compare like with like when both are equal.
            GetVertexBundle(*models[j], vertex, kBundleRings, useGridCubes, bundle);
            traceMap.SetBundle(bundle);
            feature = traceMap.GetTraceMapFeatures();
            sums[i] += feature;
        }
    }
    for (std::vector<float>& sum : sums)
    {
        // The sum is not divided by the number of models; it is normalised in place and then
        // copied to the result.
        StatsNormalizeHist(sum);
        features.push_back(sum);
    }
}

// Both files keep the ROI order, which pairs their rows again when they are read for prediction.
// Each coordinate row gets the x, y and z that CheckLandmarkModel asks for.
void SaveLandmarkModel(const std::string& featuresFile, const std::string& coordsFile,
                       std::vector<std::vector<float>>& features, std::vector<Vector3D<float>>& coords)
{
    std::vector<std::vector<float>> coordRows;
    coordRows.reserve(coords.size());
    for (const Vector3D<float>& c : coords)
        coordRows.push_back({c.x, c.y, c.z});
    SaveFloatMatrix(featuresFile, features);
    SaveFloatMatrix(coordsFile, coordRows);
}
