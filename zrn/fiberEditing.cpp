// Fibre labels and editing: labels, translation, shortening, colours, resampling and removal.

#include "fibers.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <utility>

#include "fibersPrivacy.h"
#include "velmorCommon.h"

namespace ZRN
{

// ---------------------------------------------------------------- labels and editing

namespace
{

// Accepts ids 0 to size - 1 and ends the process otherwise. Callers pass the length of the very
// list they are about to index, which need not equal the fibre count.
void CheckFiberId(int fiberId, std::size_t size, const char* what)
{
    if (fiberId < 0 || static_cast<std::size_t>(fiberId) >= size)
        ExitWithMessage(std::cerr, "Wrong fiber id: ", fiberId, " (", size, " ", what, " held)");
}

// Replaces the point list by the points of the given fibres (old ids), copied
// in fibre order and renumbered from 0, and the fibres by the new ids.
void RebuildPoints(CFibersPrivacy& d, std::vector<std::vector<int>>& keptFibers)
{
    // Points are counted per use: one shared by two fibres counts twice, one used by no fibre is
    // dropped. Fibres {4, 7} and {7, 2} give 4 points.
    std::size_t total = 0;
    for (const std::vector<int>& fiber : keptFibers)
        total += fiber.size();
    const std::size_t oldCount = d.allPoints.size();
    // Colours are carried over only from a list with exactly one entry per old point, since they
    // are looked up by old point id. Float colours still marked pending are neither read nor
    // replaced.
    const bool floatColours = !d.floatColorsPending && d.allPointsColorsAscii.size() == oldCount;
    const bool byteColours = d.allPointsColorsBinary.size() == oldCount;
    std::vector<Vector3D<float>> points, colours;
    std::vector<Vector3D<unsigned char>> bytes;
    points.reserve(total);
    if (floatColours)
        colours.reserve(total);
    if (byteColours)
        bytes.reserve(total);
    int next = 0;
    for (std::vector<int>& fiber : keptFibers)
        for (int& id : fiber)
        {
            // The old id is used for the point and both colours before it is overwritten below.
            // Fibres {4, 7} and {7, 2} become {0, 1} and {2, 3}, over copies of the old points 4,
            // 7, 7 and 2.
            points.push_back(d.allPoints[id]);
            if (floatColours)
                colours.push_back(d.allPointsColorsAscii[id]);
            if (byteColours)
                bytes.push_back(d.allPointsColorsBinary[id]);
            id = next++;
        }
    d.allPoints.swap(points);
    // A list that did not match the old points is replaced by zeros, so that it has one entry per
    // new point.
    if (floatColours)
        d.allPointsColorsAscii.swap(colours);
    else if (!d.floatColorsPending)
        d.allPointsColorsAscii.assign(total, Vector3D<float>());
    if (byteColours)
        d.allPointsColorsBinary.swap(bytes);
    else
        d.allPointsColorsBinary.assign(total, Vector3D<unsigned char>());
    // The swap leaves the previous fibres in the caller's vector, which no longer holds the kept
    // set.
    d.allFibers.swap(keptFibers);
    d.numPoints = static_cast<int>(total);
    d.numFibers = static_cast<int>(d.allFibers.size());
    d.revision = NextRevision();
}

} // namespace

std::vector<int>& CFibers::GetALLFiberLabel()
{
    return m_data->fiberLabel;
}

int& CFibers::GetFiberLabel(int fiberId)
{
    // The bound is the length of the label list, so an empty list refuses every id.
    CheckFiberId(fiberId, m_data->fiberLabel.size(), "labels");
    return m_data->fiberLabel[fiberId];
}

void CFibers::SetFiberLabel(int fiberId, int label)
{
    GetFiberLabel(fiberId) = label;
}

void CFibers::SetFiberLabel(std::vector<int>& allLabels)
{
    RequirePrecondition(allLabels.size() == m_data->fiberLabel.size(), "allLabels.size()==m_data->fiberLabel.size()");
    m_data->fiberLabel = allLabels;
}

void CFibers::Translate(float dx, float dy, float dz)
{
    m_data->revision = NextRevision();
    // Walking the points and not the fibres moves a point shared by several fibres once.
    for (Vector3D<float>& p : m_data->allPoints)
    {
        p.x += dx;
        p.y += dy;
        p.z += dz;
    }
}

void CFibers::ShortenFibers(int n)
{
    if (n <= 0)
        return;
    m_data->revision = NextRevision();
    for (std::vector<int>& fiber : m_data->allFibers)
    {
        const std::size_t k = fiber.size();
        // A fibre that would lose all its points is left whole. With n = 3, a fibre of 6 points
        // stays as it is and one of 7 keeps its middle point.
        if (2 * static_cast<std::size_t>(n) >= k)
            continue;
        // Only ids are removed. The points stay in the point list, so the ids of other fibres and
        // the point colours remain valid.
        fiber.erase(fiber.end() - n, fiber.end());
        fiber.erase(fiber.begin(), fiber.begin() + n);
    }
}

void CFibers::NeedLineColor()
{
    CFibersPrivacy& d = *m_data;
    // Colours already set survive a repeated call.
    if (!d.allLineColor.empty())
        return;
    d.allLineColor.assign(d.numFibers, Vector3D<float>(0, 0, 0));
    d.hasLineColor = true;
}

void CFibers::SetLineColor(int fiberId, PointCoordType& color)
{
    CFibersPrivacy& d = *m_data;
    if (!d.hasLineColor)
    {
        d.allLineColor.assign(d.numFibers, Vector3D<float>(0, 0, 0));
        d.hasLineColor = true;
    }
    // The check follows the creation of the list, as an empty list would refuse every id.
    CheckFiberId(fiberId, d.allLineColor.size(), "line colours");
    d.allLineColor[fiberId] = color;
}

void CFibers::ResamplePoints(int resampelDegree)
{
    CFibersPrivacy& d = *m_data;
    const float res = GetResolution();
    std::cout << "Resampling points by " << resampelDegree << " , now resolution: " << resampelDegree << "*" << res
              << std::endl;
    RequirePrecondition(resampelDegree > 1, "resampelDegree>1");
    std::vector<std::vector<int>> kept(d.allFibers.size());
    for (std::size_t f = 0; f < d.allFibers.size(); ++f)
    {
        const std::vector<int>& fiber = d.allFibers[f];
        // Rounds down: 10 points at degree 3 keep positions 0, 3 and 6. A fibre shorter than the
        // degree becomes empty but keeps its place, so fibre ids do not shift.
        const std::size_t m = fiber.size() / resampelDegree;
        kept[f].reserve(m);
        for (std::size_t j = 0; j < m; ++j)
            kept[f].push_back(fiber[j * resampelDegree]);
    }
    RebuildPoints(d, kept);
    // Clearing the stored spacing first keeps the value from before the resampling out of the new
    // one.
    d.resolution = 0;
    d.resolution = GetResolution();
}

void CFibers::ResampleLines(int resampelDegree)
{
    CFibersPrivacy& d = *m_data;
    RequirePrecondition(resampelDegree > 1, "resampelDegree>1");
    const int oldCount = d.numFibers;
    const int m = oldCount / resampelDegree;
    std::cout << "Resampling lines by " << resampelDegree << " ,now has " << m << " \\" << oldCount << std::endl;
    std::vector<std::vector<int>> kept(m);
    for (int i = 0; i < m; ++i)
        kept[i] = d.allFibers[static_cast<std::size_t>(i) * resampelDegree];
    RebuildPoints(d, kept);
}

void CFibers::RemoveShortFibers(float minFiberLength)
{
    CFibersPrivacy& d = *m_data;
    RequirePrecondition(minFiberLength > 0, "minFiberLength>0");
    // The length is turned into a number of points through the stored spacing. A length of 10 at
    // spacing 3 gives 3.33, cut to 3, so fibres of 4 or more points stay.
    const float quotient = minFiberLength / d.resolution;
    if (!std::isfinite(quotient) && d.numFibers > 0)
        ExitWithMessage(std::cerr, "Can not remove short fibers of ", d.fileName, ": the point spacing is ",
                        d.resolution, ", so no length can be counted in points");
    // A quotient past the range of int keeps no fibre.
    const long long minNPoints = !(quotient < 2147483520.0f) ? std::numeric_limits<long long>::max()
                                                              : static_cast<long long>(quotient);
    // Taken now because RebuildPoints overwrites numFibers before the message is printed.
    const int oldCount = d.numFibers;
    std::vector<std::vector<int>> kept;
    // Moving empties the kept entries of d.allFibers, so that list is unusable until RebuildPoints
    // swaps in the new one.
    for (std::vector<int>& fiber : d.allFibers)
        if (static_cast<long long>(fiber.size()) > minNPoints)
            kept.push_back(std::move(fiber));
    RebuildPoints(d, kept);
    std::cout << "removing short fibers..." << d.numFibers << "\\" << oldCount << std::endl;
}

} // namespace ZRN
