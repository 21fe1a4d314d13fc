// roipredict: predicts the landmarks (ROIs) of a landmark model on a new
// subject's surface from its fibre tracts, and appends the predictions as a
// new column of the ROI vertex-index matrix.

#include <iostream>
#include <string>
#include <vector>

#include "bundleRule.h"
#include "indexer.h"
#include "jointModel.h"
#include "roipredictCore.h"
#include "roipredictOptions.h"
#include "tictoc.h"
#include "traceMap.h"
#include "velmorCommon.h"

using namespace ZRN;

tictoc timer;

int main(int argc, char** argv)
{
    timer.tic();

    ParseRoipredictCommandLine(argc, argv);
    std::vector<std::string> inputs(argv + 1, argv + 5);
    if (hvernFiberOpt.set())
        inputs.push_back(hvernFiberOpt.value());
    const bool updatesROIMatrix = CheckResultsSpareInputs(argv[5], inputs, roiFileOpt.value());

    std::vector<std::vector<float>> features;
    std::vector<std::vector<float>> coords;
    ReadFloatMatrix(argv[1], features);
    ReadFloatMatrix(argv[2], coords);
    CheckLandmarkModel(features, coords);
    {
        // A mistyped "-r" name must not throw away the whole prediction run.
        std::vector<std::vector<int>> roiMatrix;
        ReadROIMatrix(roiFileOpt.value(), roiMatrix);
    }

    const bool useGridCubes = hvernFiberOpt.set();
    CIndexer* indexer = useGridCubes ? NewBundleGrid(hvernFiberOpt.value()) : nullptr;

    CJointModel model(argv[3], argv[4]);
    model.FindFiberSurfIntersections();
    model.FindFibersOnCells();
    if (useGridCubes)
    {
        model.SetIndexer(*indexer);
        model.CalculateFibersInsideCubics();
    }

    CTraceMap traceMap;
    traceMap.SetFiber(&model.GetFibers());

    LandmarkPredictions predictions;
    PredictLandmarks(model, traceMap, features, coords, scopeOpt.value(), nbrSizeOpt.value(), useGridCubes,
                     predictions);

    std::vector<std::vector<int>> roiMatrix;
    ReadROIMatrix(roiFileOpt.value(), roiMatrix);
    std::vector<std::vector<int>> extended;
    ExtendROIMatrix(roiMatrix, predictions.vertices, extended);
    SavePredictionResults(argv[5], updatesROIMatrix, extended, predictions);

    delete indexer;
    timer.toc();
    std::cout << "time taken : " << timer.totalTimeSec() << std::endl;
    return 0;
}
