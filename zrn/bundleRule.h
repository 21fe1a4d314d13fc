#ifndef ZRN_BUNDLERULE_H
#define ZRN_BUNDLERULE_H

// The bundle rule of the programs: the fibre bundle of a vertex is taken over
// kBundleRings rings of the surface, per surface triangle or, when a grid
// header is given ("-M"), per cube of a grid whose cells measure
// kBundleGridCell on every axis.

#include <set>
#include <string>

namespace ZRN
{
class CIndexer;
class CJointModel;

constexpr int kBundleRings = 3;
constexpr float kBundleGridCell = 2.5f;

// The grid of the grid-cube bundles: the voxel counts and origin of the header
// (which the indexer prints), cells of kBundleGridCell on every axis. The
// caller deletes it.
CIndexer* NewBundleGrid(const std::string& headerFile);

// Empties bundle, then fills it with the fibres of the `rings`-ring
// neighbourhood of vertexId: by the grid cubes of the model's grid when
// byGridCubes, else by the surface triangles.
void GetVertexBundle(CJointModel& model, int vertexId, int rings, bool byGridCubes, std::set<int>& bundle);

} // namespace ZRN

#endif
