#ifndef ZRN_TESTS_JOINT_JOINTTESTSUPPORT_H
#define ZRN_TESTS_JOINT_JOINTTESTSUPPORT_H

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "support/streams.h"
#include "support/tempDir.h"

namespace zrn_test
{

using Point = std::array<float, 3>;
using Triangle = std::array<int, 3>;

// Two rows of five vertices, id 5 j + i at (i, j, 0), and the eight
// triangles (i, i + 1, i + 5), (i + 5, i + 1, i + 6) of the four columns.
inline void TwoRowStrip(std::vector<Point>& points, std::vector<Triangle>& triangles)
{
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 5; ++i) points.push_back({float(i), float(j), 0});
    for (int i = 0; i < 4; ++i) {
        triangles.push_back({i, i + 1, i + 5});
        triangles.push_back({i + 5, i + 1, i + 6});
    }
}

// A surface file in the surface model's own ASCII layout (one vertex and one
// triangle per line), with a "SulciORGyri" block when folding is given.
inline std::string SurfaceText(const std::vector<Point>& points, const std::vector<Triangle>& triangles,
                               const std::vector<float>& folding = {})
{
    std::ostringstream out;
    out.precision(9); // every float exactly
    out << "# vtk DataFile Version 2.0\nBrain surface \nASCII\nDATASET POLYDATA\n";
    out << "POINTS " << points.size() << " FLOAT\n";
    for (const Point& p : points) out << p[0] << " " << p[1] << " " << p[2] << "\n";
    out << "POLYGONS " << triangles.size() << " " << 4 * triangles.size() << "\n";
    for (const Triangle& t : triangles) out << "3 " << t[0] << " " << t[1] << " " << t[2] << "\n";
    if (!folding.empty()) {
        out << "POINT_DATA " << points.size() << "\n";
        out << "SCALARS SulciORGyri float\n LOOKUP_TABLE default\n";
        for (float f : folding) out << f << "\n";
    }
    return out.str();
}

// An ASCII fibre file; fibre f is the list of its point ids.
inline std::string FiberText(const std::vector<Point>& points, const std::vector<std::vector<int>>& fibers)
{
    std::ostringstream out;
    out.precision(9); // every float exactly
    out << "# vtk DataFile Version 2.0\nall fibers\nASCII\nDATASET POLYDATA\n";
    out << "POINTS " << points.size() << " float\n";
    for (const Point& p : points) out << p[0] << " " << p[1] << " " << p[2] << "\n";
    std::size_t total = 0;
    for (const auto& f : fibers) total += f.size() + 1;
    out << "LINES " << fibers.size() << " " << total << "\n";
    for (const auto& f : fibers) {
        out << f.size() << " ";
        for (int id : f) out << id << " ";
        out << "\n";
    }
    return out.str();
}

// Fibres given as point lists, stored with consecutive point ids.
inline std::string FiberTextFromPolylines(const std::vector<std::vector<Point>>& polylines)
{
    std::vector<Point> points;
    std::vector<std::vector<int>> fibers;
    for (const auto& line : polylines) {
        std::vector<int> ids;
        for (const Point& p : line) {
            ids.push_back(static_cast<int>(points.size()));
            points.push_back(p);
        }
        fibers.push_back(ids);
    }
    return FiberText(points, fibers);
}

} // namespace zrn_test

#endif
