#ifndef ZRN_TRACEMAP_H
#define ZRN_TRACEMAP_H

// The trace-map feature: a fibre bundle and a seed point turned into a density
// of local fibre directions over fixed sample directions (144 by default),
// normalised to sum 1. Every bundle fibre is first oriented to start at its
// end nearer the seed, in place in the caller's fibre set.

#include <list>
#include <set>
#include <vector>

#include <vtkSmartPointer.h>

#include "Vector3D.h"

class vtkIdList;

namespace ZRN
{

class CFibers;
class CPrivacyTraceMap;
struct CFiberTrace;

class CTraceMap
{
  private:
    // Orients the fibre (reversing it in the fibre set when its tail is
    // strictly nearer the seed) and gives its trace points with the sample
    // directions each counts for, remembered while the fibre keeps its ids
    // and their coordinates; null when it gives no trace point (a fibre
    // shorter than the segment length is left as it is).
    const CFiberTrace* TracingSingleFiber(int fiberId);
    void TraceOrientedFiber(const std::vector<int>& fiber, CFiberTrace& trace);
    void CountSampleDirections(CFiberTrace& trace);
    void ForgetTraces();
    void CalculateFeatures();
    void Reinitialized();
    void CalculatePolars();

  public:
    CTraceMap();
    CTraceMap(const CTraceMap& oth);
    ~CTraceMap();

    // The fibre set stays the caller's and must outlive every computation.
    void SetFiber(CFibers* theFiber);
    void SetBundle(const std::vector<int>& bundle);
    void SetBundle(const std::set<int>& bundle);
    void SetBundle(const std::list<int>& bundle);
    void SetBundle(vtkSmartPointer<vtkIdList>& bundle);
    // Radians; a step above pi is taken as degrees (with a warning). A step
    // that is not positive, or that would give more than ten million sample
    // directions, ends the process.
    void SetAngleStep(float step);
    // Half window length in points, at least 1.
    void SetSegLength(int length);
    void SetDensityRadius(float radius);
    void SetSeedPoint(const Vector3D<float>& seed);

    const std::vector<std::vector<Vector3D<float>>>& GetTraceMapsPoints();
    const std::vector<float>& GetTraceMapFeatures();
    void DoTraceMap();

    CTraceMap& operator=(const CTraceMap& oth);

  private:
    CPrivacyTraceMap* data;
};

} // namespace ZRN

#endif
