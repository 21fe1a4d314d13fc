// zrn-make-landmark-model: builds the landmark model that roipredict reads
// ("features.mdl", "coords.mdl") from model subjects and their ROI matrix,
// with the prediction program's own builders. Model subject j is entry j of
// the surface and fibre lists; there are as many models as the ROI matrix has
// columns in its first row (further list entries, such as a new subject
// listed last, are not used).

#include <iostream>
#include <string>
#include <vector>

#include "bundleRule.h"
#include "indexer.h"
#include "jointModel.h"
#include "roipredictCore.h"
#include "roipredictOptions.h"
#include "utils/options.h"
#include "velmorCommon.h"

using namespace ZRN;

int main(int argc, char** argv)
{
    Utilities::OptionParser parser("builds the landmark model (feature and coordinate models) from model subjects",
                                   "zrn-make-landmark-model surfaces.list fibers.list final.358.mat features.mdl "
                                   "coords.mdl [-M grid.mhd] ");
    parser.add(hvernFiberOpt);
    Utilities::ParseAfterWordsOrExit(parser, argc, argv, 5);

    std::vector<std::string> surfaces, fibers;
    ReadNameList(argv[1], surfaces);
    ReadNameList(argv[2], fibers);
    std::vector<std::vector<int>> roiMatrix;
    ReadROIMatrix(argv[3], roiMatrix);
    const std::size_t numModels = roiMatrix[0].size();
    if (numModels == 0)
        ExitWithMessage(std::cerr, "the roi matrix ", argv[3], " has no column");
    if (surfaces.size() < numModels || fibers.size() < numModels)
        ExitWithMessage(std::cerr, "the roi matrix has ", numModels, " columns, but the lists name ", surfaces.size(),
                        " surfaces and ", fibers.size(), " fibre sets");

    CIndexer* indexer = hvernFiberOpt.set() ? NewBundleGrid(hvernFiberOpt.value()) : nullptr;
    std::vector<CJointModel*> models;
    for (std::size_t j = 0; j < numModels; ++j)
    {
        models.push_back(new CJointModel(surfaces[j], fibers[j]));
        if (indexer)
            models.back()->SetIndexer(*indexer);
    }

    std::vector<Vector3D<float>> coords;
    std::vector<std::vector<float>> features;
    CalculateROIStdCoord(models, roiMatrix, coords);
    CalculateAverageROITraceMap(models, roiMatrix, features);
    SaveLandmarkModel(argv[4], argv[5], features, coords);

    for (CJointModel* model : models)
        delete model;
    delete indexer;
    return 0;
}
