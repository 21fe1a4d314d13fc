#ifndef ROIPREDICT_ROIPREDICTCORE_H
#define ROIPREDICT_ROIPREDICTCORE_H

// The work of roipredict that tests link: input checks, the per-ROI candidate
// search, the extended ROI matrix, the result files, and the two builders of
// the landmark model (mean ROI coordinates and summed trace-map features over
// the model subjects), which the program's command line never calls.

#include <string>
#include <vector>

#include "Vector3D.h"

namespace ZRN
{
class CJointModel;
class CTraceMap;
}

// What the prediction keeps per ROI, in ROI order.
struct LandmarkPredictions
{
    std::vector<int> vertices;             // the winner, -1 when the ROI had no candidate
    std::vector<float> featureDistances;   // the winner's L1 feature distance
    std::vector<float> spaceDistances;     // winner to model coordinate; -1 without a winner
};

// Every coordinate row holds x, y, z and the feature model has a row for every
// coordinate row; otherwise one line on the standard output and status 1.
void CheckLandmarkModel(const std::vector<std::vector<float>>& features,
                        const std::vector<std::vector<float>>& coords);

// Reads the ROI vertex-index matrix (opener's message and status 1 when it
// cannot be opened) and checks it: an empty matrix, a row longer than the
// first row, or short rows that need more zeros to reach the first row's
// length than PaddingOutgrowsMatrix allows, is one line on the standard output
// and status 1.
void ReadROIMatrix(const std::string& fileName, std::vector<std::vector<int>>& roiMatrix);

// For each coordinate row, the candidate within `scope` rings of the vertex
// nearest the model coordinate whose bundle (radius `nbrSize` rings, by grid
// cubes when useGridCubes) has the trace-map feature nearest the model feature
// by L1 distance; the first candidate in ring order wins ties. Prints one
// "prediction index :" line per ROI. The trace map must already hold the
// model's fibre set.
void PredictLandmarks(ZRN::CJointModel& model, ZRN::CTraceMap& traceMap,
                      const std::vector<std::vector<float>>& features,
                      const std::vector<std::vector<float>>& coords, int scope, int nbrSize, bool useGridCubes,
                      LandmarkPredictions& predictions);

// Every row one value longer than the first row of roiMatrix, shorter rows
// padded with zeros; the last value of row k is the prediction of ROI k, or -1
// for a row without a prediction.
void ExtendROIMatrix(const std::vector<std::vector<int>>& roiMatrix, const std::vector<int>& predictedVertices,
                     std::vector<std::vector<int>>& extended);

// Stops the run (one line on the standard output, status 1) when two result
// files of `prefix` are one file, or one of them is the same file as one of
// the inputs or as the "-r" matrix; the ".allMat" result alone may be the "-r"
// matrix, which it then updates: returns whether it is.
bool CheckResultsSpareInputs(const std::string& prefix, const std::vector<std::string>& inputs,
                             const std::string& roiMatrixFile);

// Prints "save results.." and writes prefix + ".allMat", ".spaceDis" and
// ".featureDis", in this order. An ".allMat" that updates the "-r" matrix
// (CheckResultsSpareInputs) replaces it only once written completely
// (ReplaceFileByWriting); on failure the matrix stays as it was and "Error
// while writing file :" and the name end the run with status 1.
void SavePredictionResults(const std::string& prefix, bool updatesROIMatrix,
                           std::vector<std::vector<int>>& extended, LandmarkPredictions& predictions);

// The landmark model builders. models[j] is model subject j; roiIndices[i][j]
// the vertex of ROI i on model j. Each appends one entry per matrix row.
// An empty model list, a row with fewer values than there are models, or a
// vertex outside a model's surface is one line on the standard output and
// status 1, before anything is computed.
void CalculateROIStdCoord(std::vector<ZRN::CJointModel*>& models, std::vector<std::vector<int>>& roiIndices,
                          std::vector<ZRN::Vector3D<float>>& coords);
// Reads the "-M" option (hvernFiberOpt) to choose the bundle method; with it
// every model must already hold its grid.
void CalculateAverageROITraceMap(std::vector<ZRN::CJointModel*>& models,
                                 std::vector<std::vector<int>>& roiIndices,
                                 std::vector<std::vector<float>>& features);

// Writes the two model files as text matrices: one row of x, y, z per ROI, and
// one row of feature values per ROI.
void SaveLandmarkModel(const std::string& featuresFile, const std::string& coordsFile,
                       std::vector<std::vector<float>>& features, std::vector<ZRN::Vector3D<float>>& coords);

#endif
