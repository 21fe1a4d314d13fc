#ifndef ZRN_TESTS_SUPPORT_CROSSINGWALK_H
#define ZRN_TESTS_SUPPORT_CROSSINGWALK_H

// The reference for the joint model's crossings, as the search is stated:
// each fibre walked segment by segment from either end, every segment handed
// to a cell locator set up as the model sets up its own; the first hit is the
// walk's crossing. The crossing test and the joint-model benchmark both
// compare the model's tables with it.

#include <array>
#include <cstring>
#include <vector>

#include <vtkCellLocator.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "fibers.h"
#include "jointModel.h"

namespace zrn_test
{

struct WalkCrossing
{
    bool found = false;
    int cellId = -1;
    float coord[3] = {0, 0, 0};
};

inline vtkSmartPointer<vtkCellLocator> PlainCellLocator(vtkPolyData* surface)
{
    vtkSmartPointer<vtkCellLocator> locator = vtkSmartPointer<vtkCellLocator>::New();
    locator->SetDataSet(surface);
    locator->CacheCellBoundsOn();
    locator->AutomaticOn();
    locator->BuildLocator();
    return locator;
}

// Per fibre, the crossing of the front walk (from the first point) and of
// the rear walk (from the last).
inline std::vector<std::array<WalkCrossing, 2>> WalkCrossings(vtkCellLocator* locator, ZRN::CFibers& fibers)
{
    std::vector<std::array<WalkCrossing, 2>> crossings(static_cast<std::size_t>(fibers.GetNumFibers()));
    for (int f = 0; f < fibers.GetNumFibers(); ++f)
    {
        const std::vector<int>& ids = fibers.GetFiber(f);
        const int n = static_cast<int>(ids.size());
        for (int walk = 0; walk < 2; ++walk)
        {
            WalkCrossing& crossing = crossings[f][walk];
            for (int k = 0; k + 1 < n && !crossing.found; ++k)
            {
                const ZRN::PointCoordType& a = fibers.GetPointCoords(ids[walk == 0 ? k : n - 1 - k]);
                const ZRN::PointCoordType& b = fibers.GetPointCoords(ids[walk == 0 ? k + 1 : n - 2 - k]);
                double p1[3] = {a.x, a.y, a.z}, p2[3] = {b.x, b.y, b.z}, x[3], pcoords[3], t;
                int subId;
                vtkIdType cellId;
                if (locator->IntersectWithLine(p1, p2, 0.001, t, x, pcoords, subId, cellId))
                {
                    crossing.found = true;
                    crossing.cellId = static_cast<int>(cellId);
                    for (int i = 0; i < 3; ++i)
                        crossing.coord[i] = static_cast<float>(x[i]);
                }
            }
        }
    }
    return crossings;
}

// The model's crossing is the walk's: none for none, else the same cell at
// the same float coordinates, bit for bit.
inline bool SameCrossing(const ZRN::CIntersectionType& model, const WalkCrossing& walk)
{
    if (model.IsValid() != walk.found)
        return false;
    if (!walk.found)
        return true;
    const ZRN::Vector3D<float> p = model.GetCoord();
    const float coord[3] = {p.x, p.y, p.z};
    return model.GetCellId() == walk.cellId && std::memcmp(coord, walk.coord, sizeof coord) == 0;
}

} // namespace zrn_test

#endif
