// The bundle rule of the programs: ring count, grid cell and bundle method.

#include "bundleRule.h"

#include "indexer.h"
#include "jointModel.h"

namespace ZRN
{

CIndexer* NewBundleGrid(const std::string& headerFile)
{
    CIndexer* grid = new CIndexer(headerFile);
    grid->SetDims(Vector3D<float>(kBundleGridCell, kBundleGridCell, kBundleGridCell));
    return grid;
}

void GetVertexBundle(CJointModel& model, int vertexId, int rings, bool byGridCubes, std::set<int>& bundle)
{
    bundle.clear();
    if (byGridCubes)
        model.GetHalvernFibersBySidNeighborhood(vertexId, rings, bundle);
    else
        model.GetFibersBySidNeighborhood(vertexId, rings, bundle);
}

} // namespace ZRN
