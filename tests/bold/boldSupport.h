#ifndef ZRN_TESTS_BOLD_BOLDSUPPORT_H
#define ZRN_TESTS_BOLD_BOLDSUPPORT_H

#include <string>
#include <vector>

#include "jointTestSupport.h"
#include "newimage/newimage.h"

namespace zrn_test
{

// A BOLD series of the given grid, voxel size and frame count, all 0.
inline NEWIMAGE::volume4D<float> Series(int n, float voxelSize, int frames)
{
    NEWIMAGE::volume4D<float> bolds(n, n, n, frames);
    bolds.setdims(voxelSize, voxelSize, voxelSize, 1);
    return bolds;
}

inline void SetVoxelSeries(NEWIMAGE::volume4D<float>& bolds, int x, int y, int z, const std::vector<float>& values)
{
    for (std::size_t t = 0; t < values.size(); ++t) bolds(x, y, z, static_cast<int>(t)) = values[t];
}

} // namespace zrn_test

#endif
