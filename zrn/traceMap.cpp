#include "traceMap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iostream>
#include <utility>

#include <vtkIdList.h>

#include "fibers.h"
#include "velmorCommon.h"
#include "zrPCA.h"

namespace ZRN
{

// The trace points of one fibre in one point order, and the sample directions
// that they count for, each with the number of trace points that do.
struct CFiberTrace {
    bool traced = false;
    bool counted = false;
    std::vector<Vector3D<float>> tracePoints;
    std::vector<std::pair<int, int>> sampleHits;
};

// The point ids a fibre's traces were taken from and the coordinates of those
// points. Ids that run up by one from firstId (a fibre's points are usually
// stored together, in order) are kept as that run alone.
class CTraceSource
{
  public:
    // How a fibre lists the source's ids, their points holding every bit of
    // the source's coordinates.
    enum Match { none, inOrder, reversed };

    // points: the set's numPoints points, in id order.
    Match Compare(const std::vector<int>& fiber, const Vector3D<float>* points, std::size_t numPoints) const
    {
        const std::size_t k = fiber.size();
        if (k == 0 || coords.size() != k) return none;
        if (ids.empty()) {
            const int lastId = firstId + static_cast<int>(k) - 1;
            const Match match =
                fiber[0] == firstId ? RunMatches(fiber, firstId, 1, inOrder) : RunMatches(fiber, lastId, -1, reversed);
            if (match == none || static_cast<std::size_t>(firstId) + k > numPoints ||
                std::memcmp(points + firstId, coords.data(), k * sizeof(Vector3D<float>)) != 0)
                return none;
            return match;
        }
        Match match = none;
        if (std::equal(fiber.begin(), fiber.end(), ids.begin()))
            match = inOrder;
        else if (std::equal(fiber.begin(), fiber.end(), ids.rbegin()))
            match = reversed;
        for (std::size_t j = 0; match != none && j < k; ++j)
            if (static_cast<std::size_t>(ids[j]) >= numPoints ||
                std::memcmp(points + ids[j], &coords[j], sizeof(Vector3D<float>)) != 0)
                match = none;
        return match;
    }

    // Takes the fibre as the source and tells how the fibre lists it. A fibre
    // naming an id out of range leaves no source: it is traced afresh each time.
    Match Take(const std::vector<int>& fiber, const Vector3D<float>* points, std::size_t numPoints)
    {
        const std::size_t k = fiber.size();
        ids.clear();
        coords.resize(k);
        for (std::size_t i = 0; i < k; ++i) {
            if (fiber[i] < 0 || static_cast<std::size_t>(fiber[i]) >= numPoints) {
                coords.clear();
                return inOrder;
            }
            coords[i] = points[fiber[i]];
        }
        if (RunMatches(fiber, fiber[0], 1, inOrder) == inOrder) {
            firstId = fiber[0];
            return inOrder;
        }
        if (RunMatches(fiber, fiber[0], -1, reversed) == reversed) {
            firstId = fiber[k - 1];
            std::reverse(coords.begin(), coords.end());
            return reversed;
        }
        ids = fiber;
        return inOrder;
    }

  private:
    // match when the fibre lists start, start + step, start + 2 step, ...
    static Match RunMatches(const std::vector<int>& fiber, int start, int step, Match match)
    {
        // Unsigned, so that any ids wrap instead of overflowing; in blocks of
        // eight, which the compiler turns into vector instructions.
        const int* f = fiber.data();
        const std::size_t n = fiber.size();
        const unsigned s = static_cast<unsigned>(step);
        unsigned id = static_cast<unsigned>(start);
        unsigned differ = 0;
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8, id += 8 * s)
            for (unsigned j = 0; j < 8; ++j) differ |= static_cast<unsigned>(f[i + j]) ^ (id + j * s);
        for (; i < n; ++i, id += s) differ |= static_cast<unsigned>(f[i]) ^ id;
        return differ == 0 ? match : none;
    }

    int firstId = 0;
    std::vector<int> ids;
    std::vector<Vector3D<float>> coords;
};

// Traces of one fibre id, for its source's order and for the reversal of it.
// They hold while the fibre lists its source, however the set was changed.
struct CFiberTraces {
    CTraceSource source;
    CFiberTrace inOrder;
    CFiberTrace reversed;
};

namespace
{

// The smallest float n >= 0 whose square root is not below radius: for every
// float n >= 0 or NaN, std::sqrt(n) < radius exactly when n < the bound (the
// square root rounds monotonically, and the bits of non-negative floats order
// as their values).
float SquaredDistanceBound(float radius)
{
    // The bits of 0 and of infinity, whose root is below no radius.
    std::uint32_t below = 0, notBelow = 0x7f800000;
    float n;
    std::memcpy(&n, &below, sizeof n);
    if (!(std::sqrt(n) < radius)) return 0;
    while (notBelow - below > 1) {
        const std::uint32_t middle = below + (notBelow - below) / 2;
        std::memcpy(&n, &middle, sizeof n);
        (std::sqrt(n) < radius ? below : notBelow) = middle;
    }
    std::memcpy(&n, &notBelow, sizeof n);
    return n;
}

} // namespace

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
    // A direction lies within densityRadius exactly when its squared distance
    // is below this.
    float squaredDistanceBound = SquaredDistanceBound(0.3f);
    double nAllTracePoints = 0;
    CPCA pca;
    CFibers* pFibers = nullptr;
    bool isDoneSetSeed = false;
    bool isDoneSetBundle = false;
    bool isDoneSetFibers = false;
    bool isDoneDoMapCalculation = false;

    // Remembered traces, by fibre id (a deque: growing it keeps references),
    // of the fibre set whose revision is tracedRevision (0 before the first
    // computation: revisions start at 1). Another set, or an edit made by the
    // set's own operations, drops them all, so that they never outgrow one
    // set; whether a trace still holds is told by its source alone.
    std::deque<CFiberTraces> traces;
    unsigned long long tracedRevision = 0;
    // The traces of the last computation that gave trace points, in bundle
    // order; allTracePoints is filled from them on request.
    std::vector<const CFiberTrace*> bundleTraces;
    bool allTracePointsPending = false;
    std::vector<int> counts;
    // Zero between countings of one trace's sample directions.
    std::vector<int> traceCounts;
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

    // Copying is put off until the points are asked for or the traces are about to be dropped; the
    // pointers in bundleTraces must still be valid at that moment.
    void FillAllTracePoints()
    {
        if (!allTracePointsPending) return;
        allTracePoints.clear();
        allTracePoints.reserve(bundleTraces.size());
        for (const CFiberTrace* trace : bundleTraces) allTracePoints.push_back(trace->tracePoints);
        allTracePointsPending = false;
    }
};

// Clears the results and the bundle but keeps the remembered traces, so fibres shared with the
// next bundle need not be traced again.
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
    // Direction (i, j) is stored at index i * n + j. With n = 12, i = 1 and j = 0 give index 12
    // and (0.866, 0.5, 0). Both angles run the full circle, so directions repeat: i = 7, j = 6
    // gives the same one at index 90.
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
    data->squaredDistanceBound = oth.data->squaredDistanceBound;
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
    data->squaredDistanceBound = SquaredDistanceBound(radius);
}

void CTraceMap::SetSeedPoint(const Vector3D<float>& seed)
{
    // The seed only decides from which end a fibre is read, so remembered traces survive a new
    // one, and setting the same seed again keeps the finished feature.
    if (!data->isDoneSetSeed || seed != data->seed) {
        data->seed = seed;
        data->isDoneSetSeed = true;
        data->isDoneDoMapCalculation = false;
    }
}

// Computes nothing new: after SetBundle the list stays empty until DoTraceMap has run.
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
    data->nAllTracePoints = 0;
    if (data->pFibers->GetRevision() != data->tracedRevision) {
        // Another fibre set, or this one edited by its own operations.
        data->traces.clear();
        data->tracedRevision = data->pFibers->GetRevision();
    }
    for (int fiberId : data->bundle) {
        const CFiberTrace* trace = TracingSingleFiber(fiberId);
        if (trace != nullptr) {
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
    // Windows of 2 x interval points centred every interval points: at least one fits.
    const bool traced = k > 2 * static_cast<std::size_t>(data->interval);

    if (traced && static_cast<std::size_t>(fiberId) >= data->traces.size())
        data->traces.resize(static_cast<std::size_t>(fiberId) + 1);
    const std::size_t numPoints = static_cast<std::size_t>(fibers.GetNumPoints());
    const Vector3D<float>* points = numPoints > 0 ? &fibers.GetPointCoords(0) : nullptr;
    // Compared before the fibre is oriented: the comparison brings in the
    // points that the orientation reads next.
    CTraceSource::Match match = traced ? data->traces[fiberId].source.Compare(fiber, points, numPoints)
                                       : CTraceSource::none;

    const float d1 = DistanceVector3D(fibers.GetPointCoords(fiber[0]), data->seed);
    const float d2 = DistanceVector3D(fibers.GetPointCoords(fiber[k - 1]), data->seed);
    if (d2 < d1) {
        std::reverse(fiber.begin(), fiber.end());
        if (match != CTraceSource::none)
            match = match == CTraceSource::inOrder ? CTraceSource::reversed : CTraceSource::inOrder;
    }
    if (!traced) return nullptr;

    CFiberTraces& known = data->traces[fiberId];
    if (match == CTraceSource::none) {
        match = known.source.Take(fiber, points, numPoints);
        known.inOrder.traced = false;
        known.reversed.traced = false;
    }
    CFiberTrace* trace = match == CTraceSource::inOrder ? &known.inOrder : &known.reversed;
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
    // The bound keeps fiber[j + interval] inside the fibre. With interval 8, 16 points give no
    // window, 17 give one at j = 8, and 25 give two at j = 8 and 16.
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
        // A principal axis has no preferred sign, so it is flipped when it opposes r, the
        // direction from the window's start towards its end. This makes the result depend on point
        // order, hence the separate traces for each order.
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
    std::vector<int>& counts = data->traceCounts;
    counts.resize(polars.size());
    const float bound = data->squaredDistanceBound;
    for (const Vector3D<float>& t : trace.tracePoints)
        for (std::size_t q = 0; q < polars.size(); ++q)
            if ((polars[q] - t).NormSquare() < bound && counts[q]++ == 0)
                trace.sampleHits.emplace_back(static_cast<int>(q), 0);
    for (std::pair<int, int>& hit : trace.sampleHits) {
        hit.second = counts[hit.first];
        counts[hit.first] = 0;
    }
    trace.counted = true;
}

void CTraceMap::CalculateFeatures()
{
    const std::size_t n = data->polars.size();
    data->feature.assign(n, 0.0f);
    if (data->nAllTracePoints == 0) return;
    data->counts.assign(n, 0);
    for (const CFiberTrace* trace : data->bundleTraces)
        for (const std::pair<int, int>& hit : trace->sampleHits) data->counts[hit.first] += hit.second;
    for (std::size_t q = 0; q < n; ++q)
        data->feature[q] = static_cast<float>(static_cast<double>(data->counts[q]) / data->nAllTracePoints);
    StatsNormalizeHist(data->feature);
}

} // namespace ZRN
