#ifndef ZRN_FIBERSPRIVACY_H
#define ZRN_FIBERSPRIVACY_H

// The private record of the fibre model and the helpers its sources share.

#include <cmath>
#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

#include "fibers.h"

namespace ZRN
{

static_assert(sizeof(Vector3D<float>) == 12 && std::is_trivially_copyable<Vector3D<float>>::value,
              "points are read and written as blocks of three floats");
static_assert(sizeof(Vector3D<unsigned char>) == 3 && std::is_trivially_copyable<Vector3D<unsigned char>>::value,
              "byte colours are read and written as blocks of three bytes");

// A revision never given before: one counter for every fibre set of the process.
unsigned long long NextRevision();

// Low 8 bits of the integer part (truncated toward zero) of value; 0 for a
// non-finite value. Exact for every finite double.
inline unsigned char LowByteOfTruncated(double value)
{
    if (!std::isfinite(value))
        return 0;
    double r = std::fmod(std::trunc(value), 256.0);
    if (r < 0)
        r += 256.0;
    return static_cast<unsigned char>(r);
}

class CFibersPrivacy
{
  public:
    std::vector<Vector3D<float>> allPoints;
    std::vector<std::vector<int>> allFibers;
    std::vector<Vector3D<float>> allPointsColorsAscii;
    std::vector<Vector3D<unsigned char>> allPointsColorsBinary;
    std::vector<Vector3D<float>> allLineColor;
    std::vector<int> fiberLabel;
    int numPoints = 0;
    int numFibers = 0;
    std::string fileName;
    bool needSwap = false;
    bool isASCII = true;
    bool hasPointColor = false;
    bool hasLineColor = false;
    bool hasLabel = false;
    float resolution = 0;
    // Taken anew by every edit of the points, the fibres or their ids.
    unsigned long long revision = NextRevision();
    // The float colours of a BINARY file are its bytes / 255, derived on
    // first use: most readers of such a file never look at them.
    bool floatColorsPending = false;

    std::vector<Vector3D<float>>& FloatColors()
    {
        if (floatColorsPending)
        {
            float scaled[256];
            for (int b = 0; b < 256; ++b)
                scaled[b] = static_cast<float>(b / 255.0);
            allPointsColorsAscii.clear();
            allPointsColorsAscii.reserve(allPointsColorsBinary.size());
            for (const Vector3D<unsigned char>& b : allPointsColorsBinary)
                allPointsColorsAscii.emplace_back(scaled[b.x], scaled[b.y], scaled[b.z]);
            floatColorsPending = false;
        }
        return allPointsColorsAscii;
    }
};

} // namespace ZRN

#endif
