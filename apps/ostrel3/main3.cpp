// ostrel3: merges five landmark predictions over the same ten model subjects
// into one viewer profile of fifteen subjects (the models, then the five
// predicted subjects) and, on request, saves the fibre bundles.

#include <iostream>
#include <string>
#include <vector>

#include "bundleRule.h"
#include "indexer.h"
#include "jointModel.h"
#include "ostrel3Options.h"
#include "profileWriter.h"
#include "subjectMerge.h"
#include "velmorCommon.h"

using namespace ZRN;

int main(int argc, char** argv)
{
    ParseOstrel3CommandLine(argc, argv);

    std::vector<std::string> allSurfList;
    std::vector<std::string> allFiberList;
    ReadNameList(argv[1], allSurfList);
    ReadNameList(argv[2], allFiberList);

    std::vector<std::string> surfNames;
    std::vector<std::string> fiberNames;
    CheckFiveResults(argv[1], allSurfList);
    GetUniqueNames(allSurfList, surfNames);
    CheckFiveResults(argv[2], allFiberList);
    GetUniqueNames(allFiberList, fiberNames);

    const bool useGridCubes = hvernFiberOpt.set();
    CIndexer* grid = useGridCubes ? NewBundleGrid(hvernFiberOpt.value()) : nullptr;

    std::cout << "all surfs: " << surfNames.size() << std::endl;
    std::cout << "all fibers: " << fiberNames.size() << std::endl;
    if (surfNames.size() != fiberNames.size())
        ExitWithMessage(std::cout, "the merged surface list names ", surfNames.size(),
                        " subjects, but the merged fibre list ", fiberNames.size(), ", i'll quit");

    // Everything the output names need is read before the first joint model is built.
    std::vector<std::string> allMatList;
    ReadNameList(argv[3], allMatList);
    CheckFiveResults(argv[3], allMatList);
    std::vector<std::vector<int>> roiIdx;
    // The merged lists hold the first lists whole and one name of each other list.
    const std::size_t firstListLength = surfNames.size() - (kMergedResults - 1);
    MergeROIMatrices(allMatList, firstListLength, roiIdx);
    CheckROIMatrixNotEmpty(roiIdx);
    CheckROIMatrixRows(roiIdx, surfNames);

    const int subNum = static_cast<int>(roiIdx[0].size());
    ProfileColumns columns;
    for (int s = 0; s < subNum; ++s)
    {
        const bool predicted = s >= kPredictedPosition;
        columns.prefixes.push_back(predicted ? prefixPredictOpt.value() : prefixMdlOpt.value());
        columns.saved.push_back(saveFibersOpt.set() && (!generateFiber4PredictedSubOpt.set() || predicted));
    }
    std::vector<std::string> inputs(argv + 1, argv + 4);
    for (const std::vector<std::string>* names : {&allSurfList, &allFiberList, &allMatList, &surfNames, &fiberNames})
        inputs.insert(inputs.end(), names->begin(), names->end());
    if (useGridCubes)
        inputs.push_back(hvernFiberOpt.value());
    CheckProfileOutputsSpareInputs(argv[4], roiIdx, columns, inputs);

    std::vector<CJointModel*> jointModels;
    BuildJointModels(surfNames, fiberNames, grid, jointModels);
    PrintROIMatrixCounts(roiIdx);
    CheckProfileInputs(roiIdx, columns, jointModels);
    WriteProfile(argv[4], roiIdx, surfNames, columns, jointModels, useGridCubes);

    DeleteJointModels(jointModels);
    delete grid;
    return 0;
}
