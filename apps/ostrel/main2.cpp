// ostrel: turns a landmark prediction into a viewer profile and, on request,
// one fibre-bundle file per ROI and subject. The subjects are those of the
// surface and fibre lists, in the column order of the ROI vertex-index matrix;
// the last column is the predicted subject.

#include <iostream>
#include <string>
#include <vector>

#include "bundleRule.h"
#include "indexer.h"
#include "jointModel.h"
#include "ostrelOptions.h"
#include "profileWriter.h"
#include "velmorCommon.h"

using namespace ZRN;

// The steps run from cheap to costly: lists and matrix are read and checked, output names are
// compared with the inputs, and only then are joint models built and the profile written.
int main(int argc, char** argv)
{
    ParseOstrelCommandLine(argc, argv);

    // Without "-M" the grid stays null, which BuildJointModels takes as the sign to skip the
    // cubes.
    const bool useGridCubes = hvernFiberOpt.set();
    CIndexer* grid = useGridCubes ? NewBundleGrid(hvernFiberOpt.value()) : nullptr;

    std::vector<std::string> surfNames;
    std::vector<std::string> fiberNames;
    ReadNameList(argv[1], surfNames);
    std::cout << "all surfs: " << surfNames.size() << std::endl;
    ReadNameList(argv[2], fiberNames);
    std::cout << "all fibers: " << fiberNames.size() << std::endl;
    // Models pair surface i with fibre file i, so surplus surfaces are allowed but surplus fibre
    // files are not.
    if (surfNames.size() < fiberNames.size())
        ExitWithMessage(std::cout, "the surface list names ", surfNames.size(), " subjects, fewer than the ",
                        fiberNames.size(), " of the fibre list, i'll quit");

    // Everything the output names need is read before the first joint model is built.
    std::vector<std::vector<int>> roiIdx;
    ReadIntMatrix(argv[3], roiIdx);
    CheckROIMatrixNotEmpty(roiIdx);
    if (transposedMatOpt.value())
    {
        for (std::size_t s = 1; s < roiIdx.size(); ++s)
            if (roiIdx[s].size() > roiIdx[0].size())
                ExitWithMessage(std::cout, "row ", s, " of the transposed ROI matrix holds ", roiIdx[s].size(),
                                " values, more than the ", roiIdx[0].size(), " of row 0, i'll quit");
        if (PaddingOutgrowsMatrix(roiIdx))
            ExitWithMessage(std::cout, "the short rows of the transposed ROI matrix need more than 16 zeros per "
                                       "value it holds to reach the length of row 0, i'll quit");
        // The swap empties roiIdx as the target and keeps the subject rows as the source: 11 rows
        // of 358 values become 358 rows of 11.
        std::vector<std::vector<int>> bySubject;
        bySubject.swap(roiIdx);
        TransposeMatrix(bySubject, roiIdx);
    }
    CheckROIMatrixRows(roiIdx, surfNames);

    const int subNum = static_cast<int>(roiIdx[0].size());
    const bool onlyOneSubject = generateFiber4PredictedSubOpt.set();
    ProfileColumns columns;
    for (int s = 0; s < subNum; ++s)
    {
        // With 11 columns only s = 10 takes the "-P" prefix.
        columns.prefixes.push_back(s == subNum - 1 ? prefixPredictOpt.value() : prefixMdlOpt.value());
        // "-t" only narrows what "-f" switches on; by itself it saves nothing.
        columns.saved.push_back(saveFibersOpt.set() &&
                                (!onlyOneSubject || s == generateFiber4PredictedSubOpt.value()));
    }
    // The range covers argv[1] to argv[3]; argv[4] is the profile, an output.
    std::vector<std::string> inputs(argv + 1, argv + 4);
    // Surfaces beyond the fibre list are never loaded by a model, so they are left out here.
    inputs.insert(inputs.end(), surfNames.begin(), surfNames.begin() + fiberNames.size());
    inputs.insert(inputs.end(), fiberNames.begin(), fiberNames.end());
    if (useGridCubes)
        inputs.push_back(hvernFiberOpt.value());
    CheckProfileOutputsSpareInputs(argv[4], roiIdx, columns, inputs);

    std::vector<CJointModel*> jointModels;
    BuildJointModels(surfNames, fiberNames, grid, jointModels);
    PrintROIMatrixCounts(roiIdx);
    // The vertex ranges are known only from the loaded surfaces, so this check has to wait for the
    // models, yet must precede WriteProfile, which opens the profile.
    CheckProfileInputs(roiIdx, columns, jointModels);
    WriteProfile(argv[4], roiIdx, surfNames, columns, jointModels, useGridCubes);

    DeleteJointModels(jointModels);
    delete grid;
    return 0;
}
