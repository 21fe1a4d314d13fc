#include "traceMap.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <iostream>

#include <vtkIdList.h>

#include "fibers.h"
#include "velmorCommon.h"
#include "zrPCA.h"

namespace ZRN
{

// The trace points of one fibre in one point order, and the sample-direction
// entries that they count for (all trace points together, repeats kept).
struct CFiberTrace {
    bool traced = false;
    bool counted = false;
    std::vector<Vector3D<float>> tracePoints;
    std::vector<int> sampleHits;
};

// Traces of one fibre id, for the point order first met (head .. tail) and
// for its reversal. While the fibre set keeps its revision its fibres change
// only by reversals in place, so the two end ids and the size tell the order
// apart.
struct CFiberTraces {
    int head = -1;
    int tail = -1;
    std::size_t size = 0;
    CFiberTrace forward;
    CFiberTrace reversed;
};

class CPrivacyTraceMap
{
  public:
    std::vector<float> feature;
    std::vector<int> bundle;
    std::vector<std::vector<Vector3D<float>>> allTracePoints;
    Vector3D<float> seed;
    std::vector<Vector3D<float>> polars;
    int interval = 8;
    float angleStep = 0.5235988f;
    float densityRadius = 0.3f;
    double nAllTracePoints = 0;
    CPCA pca;
    CFibers* pFibers = nullptr;
    bool isDoneSetSeed = false;
    bool isDoneSetBundle = false;
    bool isDoneSetFibers = false;
    bool isDoneDoMapCalculation = false;

    // Remembered traces, by fibre id (a deque: growing it keeps references),
    // of the fibre set whose revision is tracedRevision (0 before the first
    // computation: revisions start at 1 and name one set in one state).
    std::deque<CFiberTraces> traces;
    unsigned long long tracedRevision = 0;
    // Traces of fibres whose first and last point ids coincide (their order
    // cannot be told from the ends); rebuilt by every computation.
    std::deque<CFiberTrace> unrememberedTraces;
    // The traces of the last computation that gave trace points, in bundle
    // order; allTracePoints is filled from them on request.
    std::vector<const CFiberTrace*> bundleTraces;
    bool allTracePointsPending = false;
    std::vector<int> counts;
    std::vector<std::vector<double>> window;
    std::vector<std::vector<double>> basis;

    // A new bundle of fibre ids, in the given order: the feature is computed afresh.
    template <typename Iterator>
    void TakeBundle(Iterator begin, Iterator end)
    {
        bundle.assign(begin, end);
        isDoneSetBundle = true;
        isDoneDoMapCalculation = false;
    }

    void FillAllTracePoints()
    {
        if (!allTracePointsPending) return;
        allTracePoints.clear();
        allTracePoints.reserve(bundleTraces.size());
        for (const CFiberTrace* trace : bundleTraces) allTracePoints.push_back(trace->tracePoints);
        allTracePointsPending = false;
    }
};

void CTraceMap::Reinitialized()
{
    data->feature.clear();
    data->bundle.clear();
    data->allTracePoints.clear();
    data->bundleTraces.clear();
    data->allTracePointsPending = false;
    data->nAllTracePoints = 0;
}

void CTraceMap::CalculatePolars()
{
    const int n = static_cast<int>(6.2831852 / static_cast<double>(data->angleStep) + 0.5);
    data->polars.clear();
    data->polars.reserve(static_cast<std::size_t>(n) * n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const float a = static_cast<float>(i) * data->angleStep;
            const float b = static_cast<float>(j) * data->angleStep;
            const double cosA = std::cos(static_cast<double>(a));
            const double sinA = std::sin(static_cast<double>(a));
            const double cosB = std::cos(static_cast<double>(b));
            const double sinB = std::sin(static_cast<double>(b));
            data->polars.emplace_back(static_cast<float>(cosB * cosA), static_cast<float>(cosB * sinA),
                                      static_cast<float>(sinB));
        }
    }
}

CTraceMap::CTraceMap() : data(new CPrivacyTraceMap) { CalculatePolars(); }

CTraceMap::CTraceMap(const CTraceMap& oth) : data(new CPrivacyTraceMap) { *this = oth; }

CTraceMap::~CTraceMap() { delete data; }

CTraceMap& CTraceMap::operator=(const CTraceMap& oth)
{
    if (this == &oth) return *this;
    oth.data->FillAllTracePoints();
    ForgetTraces();
    data->pFibers = oth.data->pFibers;
    data->interval = oth.data->interval;
    data->angleStep = oth.data->angleStep;
    data->densityRadius = oth.data->densityRadius;
    data->nAllTracePoints = oth.data->nAllTracePoints;
    data->seed = oth.data->seed;
    data->bundle = oth.data->bundle;
    data->feature = oth.data->feature;
    data->allTracePoints = oth.data->allTracePoints;
    data->bundleTraces.clear();
    data->allTracePointsPending = false;
    data->polars = oth.data->polars;
    data->isDoneSetSeed = oth.data->isDoneSetSeed;
    data->isDoneSetBundle = oth.data->isDoneSetBundle;
    data->isDoneSetFibers = oth.data->isDoneSetFibers;
    data->isDoneDoMapCalculation = oth.data->isDoneDoMapCalculation;
    return *this;
}

// Drops every remembered trace, keeping the last result readable.
void CTraceMap::ForgetTraces()
{
    data->FillAllTracePoints();
    data->bundleTraces.clear();
    data->traces.clear();
    data->unrememberedTraces.clear();
}

void CTraceMap::SetFiber(CFibers* theFiber)
{
    if (theFiber == nullptr) ExitWithMessage(std::cerr, "Invalid Fiber Pointer");
    data->pFibers = theFiber;
    data->isDoneSetFibers = true;
}

void CTraceMap::SetBundle(const std::vector<int>& bundle)
{
    Reinitialized();
    data->TakeBundle(bundle.begin(), bundle.end());
}

void CTraceMap::SetBundle(const std::set<int>& bundle)
{
    Reinitialized();
    data->TakeBundle(bundle.begin(), bundle.end());
}

void CTraceMap::SetBundle(const std::list<int>& bundle)
{
    Reinitialized();
    data->TakeBundle(bundle.begin(), bundle.end());
}

void CTraceMap::SetBundle(vtkSmartPointer<vtkIdList>& bundle)
{
    Reinitialized();
    const vtkIdType count = bundle != nullptr ? bundle->GetNumberOfIds() : 0;
    const vtkIdType* ids = count > 0 ? bundle->GetPointer(0) : nullptr;
    data->TakeBundle(ids, ids + count);
}

void CTraceMap::SetAngleStep(float step)
{
    float newStep = step;
    if (static_cast<double>(step) > 3.1415926) {
        std::cout << "warning: will transfer to ringe [0 Pai]" << std::endl;
        newStep = static_cast<float>(step * 3.1415926 / 180.0);
    }
    // n x n sample directions, n = 6.2831852 / step + 0.5 truncated: at most 3162 x 3162.
    if (!(newStep > 0.0f) || !(6.2831852 / static_cast<double>(newStep) + 0.5 < 3163.0))
        ExitWithMessage(std::cerr, "Invalid angle step: ", step);
    ForgetTraces();
    data->angleStep = newStep;
    CalculatePolars();
}

void CTraceMap::SetSegLength(int length)
{
    if (length < 1) ExitWithMessage(std::cerr, "Invalid segment length: ", length);
    ForgetTraces();
    data->interval = length;
}

void CTraceMap::SetDensityRadius(float radius)
{
    ForgetTraces();
    data->densityRadius = radius;
}

void CTraceMap::SetSeedPoint(const Vector3D<float>& seed)
{
    if (!data->isDoneSetSeed || seed != data->seed) {
        data->seed = seed;
        data->isDoneSetSeed = true;
        data->isDoneDoMapCalculation = false;
    }
}

const std::vector<std::vector<Vector3D<float>>>& CTraceMap::GetTraceMapsPoints()
{
    data->FillAllTracePoints();
    return data->allTracePoints;
}

const std::vector<float>& CTraceMap::GetTraceMapFeatures()
{
    DoTraceMap();
    return data->feature;
}

void CTraceMap::DoTraceMap()
{
    if (data->isDoneDoMapCalculation) return;
    if (!data->isDoneSetBundle || !data->isDoneSetFibers || !data->isDoneSetSeed)
        ExitWithMessage(std::cout, "Something not set. I will quit calculation of tracemaps.");
    data->allTracePoints.clear();
    data->bundleTraces.clear();
    data->unrememberedTraces.clear();
    data->nAllTracePoints = 0;
    if (data->pFibers->GetRevision() != data->tracedRevision) {
        // Another fibre set, or this one edited since its traces were taken.
        data->traces.clear();
        data->tracedRevision = data->pFibers->GetRevision();
    }
    for (int fiberId : data->bundle) {
        const CFiberTrace* trace = TracingSingleFiber(fiberId);
        if (trace != nullptr && !trace->tracePoints.empty()) {
            data->nAllTracePoints += static_cast<double>(trace->tracePoints.size());
            data->bundleTraces.push_back(trace);
        }
    }
    data->allTracePointsPending = true;
    CalculateFeatures();
    data->isDoneDoMapCalculation = true;
}

const CFiberTrace* CTraceMap::TracingSingleFiber(int fiberId)
{
    CFibers& fibers = *data->pFibers;
    std::vector<int>& fiber = fibers.GetFiber(fiberId);
    const std::size_t k = fiber.size();
    if (k < static_cast<std::size_t>(data->interval)) return nullptr;

    const float d1 = DistanceVector3D(fibers.GetPointCoords(fiber[0]), data->seed);
    const float d2 = DistanceVector3D(fibers.GetPointCoords(fiber[k - 1]), data->seed);
    if (d2 < d1) std::reverse(fiber.begin(), fiber.end());

    CFiberTrace* trace;
    if (fiber.front() == fiber.back()) {
        data->unrememberedTraces.emplace_back();
        trace = &data->unrememberedTraces.back();
    } else {
        if (static_cast<std::size_t>(fiberId) >= data->traces.size())
            data->traces.resize(static_cast<std::size_t>(fiberId) + 1);
        CFiberTraces& known = data->traces[fiberId];
        if (known.size == k && known.head == fiber.front() && known.tail == fiber.back()) {
            trace = &known.forward;
        } else if (known.size == k && known.head == fiber.back() && known.tail == fiber.front()) {
            trace = &known.reversed;
        } else {
            known = CFiberTraces();
            known.head = fiber.front();
            known.tail = fiber.back();
            known.size = k;
            trace = &known.forward;
        }
    }
    if (!trace->traced) TraceOrientedFiber(fiber, *trace);
    if (!trace->counted) CountSampleDirections(*trace);
    return trace;
}

// One unit direction per window of 2 x interval points, every interval points,
// signed to point along the fibre.
void CTraceMap::TraceOrientedFiber(const std::vector<int>& fiber, CFiberTrace& trace)
{
    CFibers& fibers = *data->pFibers;
    const long interval = data->interval;
    const long k = static_cast<long>(fiber.size());
    std::vector<std::vector<double>>& window = data->window;
    window.resize(static_cast<std::size_t>(2 * interval));
    for (std::vector<double>& row : window) row.resize(3);

    trace.tracePoints.clear();
    for (long j = interval; j < k - interval; j += interval) {
        Vector3D<float> r = fibers.GetPointCoords(fiber[j + interval]) - fibers.GetPointCoords(fiber[j - interval]);
        r.Normalize();
        for (long m = 0; m < 2 * interval; ++m) {
            const Vector3D<float>& p = fibers.GetPointCoords(fiber[j - interval + m]);
            window[m][0] = p.x;
            window[m][1] = p.y;
            window[m][2] = p.z;
        }
        data->pca.SetData(window);
        data->pca.DoPCA(data->basis);
        const std::vector<std::vector<double>>& basis = data->basis;
        Vector3D<float> t(static_cast<float>(basis[0][0]), static_cast<float>(basis[1][0]),
                          static_cast<float>(basis[2][0]));
        if (DotProduct(r, t) < 0) t = -1.0f * t;
        trace.tracePoints.push_back(t);
    }
    trace.traced = true;
    trace.counted = false;
}

void CTraceMap::CountSampleDirections(CFiberTrace& trace)
{
    trace.sampleHits.clear();
    const std::vector<Vector3D<float>>& polars = data->polars;
    for (const Vector3D<float>& t : trace.tracePoints)
        for (std::size_t q = 0; q < polars.size(); ++q)
            if ((polars[q] - t).Norm() < data->densityRadius) trace.sampleHits.push_back(static_cast<int>(q));
    trace.counted = true;
}

void CTraceMap::CalculateFeatures()
{
    const std::size_t n = data->polars.size();
    data->feature.assign(n, 0.0f);
    if (data->nAllTracePoints == 0) return;
    data->counts.assign(n, 0);
    for (const CFiberTrace* trace : data->bundleTraces)
        for (int q : trace->sampleHits) ++data->counts[q];
    for (std::size_t q = 0; q < n; ++q)
        data->feature[q] = static_cast<float>(static_cast<double>(data->counts[q]) / data->nAllTracePoints);
    StatsNormalizeHist(data->feature);
}

} // namespace ZRN
