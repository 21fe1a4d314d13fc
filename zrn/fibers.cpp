// The fibre model: its copies, revisions and byte order, and access to its fibres and points.

#include "fibers.h"

#include <atomic>
#include <cstdlib>
#include <iostream>

#include "fibersPrivacy.h"
#include "legacyFormat.h"
#include "velmorCommon.h"

namespace ZRN
{

namespace
{

// One counter for every fibre set of the process, so that a revision is never
// given twice: not to two states of one set, nor to two sets.
std::atomic<unsigned long long> lastRevision{0};

} // namespace

// The atomic increment returns a different value to each caller even when threads create sets at
// the same time. The first revision given is 1.
unsigned long long NextRevision()
{
    return ++lastRevision;
}

// Copies the whole record, so the two sets share no points or fibres. The copy brings the other
// set's revision along, which must be replaced to keep revisions unique.
CFibers::CFibers(const CFibers& other) : m_data(new CFibersPrivacy(*other.m_data))
{
    m_data->revision = NextRevision();
}

CFibers& CFibers::operator=(const CFibers& other)
{
    // Self-assignment changes nothing, so the revision is kept as well.
    if (this != &other)
    {
        *m_data = *other.m_data;
        m_data->revision = NextRevision();
    }
    return *this;
}

CFibers::~CFibers()
{
    delete m_data;
}

unsigned long long CFibers::GetRevision() const
{
    return m_data->revision;
}

// Applying it twice restores the values. In between, the ids inside the fibres are not usable as
// indices; the counts and colours are untouched.
void CFibers::SwapEndians()
{
    m_data->revision = NextRevision();
    ReverseBytes32(m_data->allPoints.data(), 3ULL * m_data->allPoints.size());
    for (std::vector<int>& fiber : m_data->allFibers)
        ReverseBytes32(fiber.data(), fiber.size());
}

// ---------------------------------------------------------------- access

std::vector<int>& CFibers::GetFiber(int fiberId)
{
    // The bound is numFibers, not allFibers.size(), so every edit must keep the two equal.
    if (fiberId < 0 || fiberId >= m_data->numFibers)
    {
        std::cerr << "Wrong fiber id: " << fiberId << std::endl
                  << "Should be within the range of " << 0 << " and " << m_data->numFibers;
        std::exit(1);
    }
    return m_data->allFibers[fiberId];
}

float CFibers::GetFiberLength(int fiberId) const
{
    const std::vector<int>& fiber = m_data->allFibers[fiberId];
    float length = 0;
    // Starting at 1 makes a fibre of no or one point 0 long. Points at 0, 3 and 7 on one axis give
    // 3 + 4 = 7.
    for (std::size_t i = 1; i < fiber.size(); ++i)
        length += DistanceVector3D(m_data->allPoints[fiber[i - 1]], m_data->allPoints[fiber[i]]);
    return length;
}

int CFibers::GetFiberSize(int fiberId) const
{
    return static_cast<int>(m_data->allFibers[fiberId].size());
}

const std::string& CFibers::GetFiberName() const
{
    return m_data->fileName;
}

PointCoordType& CFibers::GetPointCoords(int pointId)
{
    if (pointId < 0 || pointId >= m_data->numPoints)
    {
        std::cerr << "Wrong point id: " << pointId << std::endl
                  << "Should be within the range of " << 0 << " and " << m_data->numPoints;
        std::exit(1);
    }
    return m_data->allPoints[pointId];
}

void CFibers::SetPointCoords(int pointId, PointCoordType& coords)
{
    // Goes through GetPointCoords for its range check, so a bad id ends the process before
    // anything changes.
    GetPointCoords(pointId) = coords;
    m_data->revision = NextRevision();
}

PointCoordType& CFibers::GetPointColorAscii(int pointId)
{
    // The first call on a set with pending float colours converts all its points, not just this
    // one. The id is not checked here.
    return m_data->FloatColors()[pointId];
}

Vector3D<unsigned char>& CFibers::GetPointColorBinary(int pointId)
{
    return m_data->allPointsColorsBinary[pointId];
}

int CFibers::GetNumFibers()
{
    return m_data->numFibers;
}

int CFibers::GetNumPoints()
{
    return m_data->numPoints;
}

// A setter despite its name: it records the flag and swaps nothing.
void CFibers::IsSwapNeeded(bool swap)
{
    m_data->needSwap = swap;
}

float CFibers::GetResolution()
{
    CFibersPrivacy& d = *m_data;
    // 0 also means not yet computed, so a first fibre whose points all coincide is measured again
    // at each call.
    if (d.resolution != 0 || d.allFibers.empty())
        return d.resolution;
    const std::vector<int>& fiber = d.allFibers[0];
    if (fiber.size() < 2)
        return d.resolution; // no spacing defined: stays 0
    float sum = 0;
    for (std::size_t i = 1; i < fiber.size(); ++i)
        sum += (d.allPoints[fiber[i]] - d.allPoints[fiber[i - 1]]).Norm();
    // n points have n - 1 gaps: a sum of 6 over 4 points gives 2.
    d.resolution = sum / static_cast<float>(fiber.size() - 1);
    return d.resolution;
}

} // namespace ZRN
