#ifndef TESTS_ROIPREDICT_STRIPFIXTURE_H
#define TESTS_ROIPREDICT_STRIPFIXTURE_H

// A hand-made subject whose predictions can be worked out on paper.
//
// Surface: a flat strip of 16 columns in the plane z = 0. Column i holds the
// bottom vertex 2i at (i, 0, 0) and the top vertex 2i + 1 at (i, 1, 0); the
// triangles of column i are (2i, 2i + 2, 2i + 1) and (2i + 1, 2i + 2, 2i + 3).
// So an inner bottom vertex 2i has the neighbours [2i-2, 2i-1, 2i+1, 2i+2] and
// an inner top vertex 2i+1 the neighbours [2i-1, 2i, 2i+2, 2i+3], in this order.
// Vertex 32, at (50, 50, 0), belongs to no triangle: it has no neighbour.
//
// Fibres (18 points, 1-unit steps, so one trace point each):
//   fibre 0 "Z": along +z through (1.25, 0.25, 0), inside triangle 2 = (2, 4, 3);
//     both its ends are equally far from any point of the plane, so it is never
//     reversed and its direction (0, 0, 1) counts for the 12 pole entries
//     3, 15, ..., 135 of the feature, 1/12 each.
//   fibre 1 "X": along (1, 0, 1) / sqrt(2) through (7.25, 0.25, 0), inside
//     triangle 14 = (14, 16, 15); its direction is far from the poles.
//
// Per-triangle bundles of radius 1: Z is in the bundle of vertices 0..6, X in
// that of vertices 12..18. Radius 2: Z for 0..8, X for 10..20. Radius 3: no
// fibre reaches the bundles of vertices 23 and above.
//
// Grid "strip.mhd": origin (-1, -1, -10), 10 x 4 x 8 cells (2.5 units once the
// program sets the cell edge). All vertices lie in cubes (cx, 0, 4): columns 0-1
// in cx 0, 2-3 in 1, 4-6 in 2, 7-8 in 3, 9-11 in 4. Z is filed in cube (0, 0, 4),
// X in cubes (3, 0, 4) and (4, 0, 4).

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "../support/files.h"

namespace zrn_test
{

constexpr int kColumns = 16;
constexpr int kVertices = 2 * kColumns + 1; // the strip plus the isolated vertex
constexpr int kIsolatedVertex = 2 * kColumns;

inline std::string StripSurfaceText()
{
    std::ostringstream out;
    out << "# vtk DataFile Version 2.0\nstrip\nASCII\nDATASET POLYDATA\n";
    out << "POINTS " << kVertices << " float\n";
    for (int i = 0; i < kColumns; ++i)
        out << i << " 0 0\n" << i << " 1 0\n";
    out << "50 50 0\n";
    const int triangles = 2 * (kColumns - 1);
    out << "POLYGONS " << triangles << " " << 4 * triangles << "\n";
    for (int i = 0; i + 1 < kColumns; ++i)
    {
        out << "3 " << 2 * i << " " << 2 * i + 2 << " " << 2 * i + 1 << "\n";
        out << "3 " << 2 * i + 1 << " " << 2 * i + 2 << " " << 2 * i + 3 << "\n";
    }
    return out.str();
}

inline std::string StripFibersText()
{
    const int points = 18;
    const float s = static_cast<float>(1.0 / std::sqrt(2.0));
    std::ostringstream out;
    out.precision(9);
    out << "# vtk DataFile Version 2.0\nall fibers\nASCII\nDATASET POLYDATA\n";
    out << "POINTS " << 2 * points << " float\n";
    for (int k = 0; k < points; ++k)
        out << 1.25 << " " << 0.25 << " " << (k - 8.5) << "\n";
    for (int k = 0; k < points; ++k)
        out << 7.25 + (k - 8.5) * s << " " << 0.25 << " " << (k - 8.5) * s << "\n";
    out << "LINES 2 " << 2 + 2 * points << "\n";
    for (int f = 0; f < 2; ++f)
    {
        out << points << " ";
        for (int k = 0; k < points; ++k)
            out << f * points + k << " ";
        out << "\n";
    }
    return out.str();
}

inline std::string StripGridText()
{
    return "ObjectType = Image\nNDims = 3\nOffset = -1 -1 -10\nElementSpacing = 1 1 1\nDimSize = 10 4 8\n"
           "ElementType = MET_UCHAR\n";
}

// The feature of a bundle holding only fibre Z: 1/12 (as float) at the poles.
inline std::vector<float> PoleFeature()
{
    std::vector<float> feature(144, 0.0f);
    for (int k = 3; k < 144; k += 12)
        feature[k] = 1.0f / 12.0f;
    return feature;
}

// A feature row as text that reads back as exactly the same floats.
inline std::string FeatureRow(const std::vector<float>& feature)
{
    std::ostringstream out;
    out.precision(9);
    for (float v : feature)
        out << v << " ";
    out << "\n";
    return out.str();
}

// The strip's surface "surf.vtk", fibres "fibers.vtk" and grid "strip.mhd" in dir.
inline void WriteStripSubject(const std::string& dir)
{
    WriteFile(dir + "/surf.vtk", StripSurfaceText());
    WriteFile(dir + "/fibers.vtk", StripFibersText());
    WriteFile(dir + "/strip.mhd", StripGridText());
}

} // namespace zrn_test

#endif
