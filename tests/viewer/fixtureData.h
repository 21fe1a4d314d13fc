#ifndef VANDREL2_TESTS_FIXTUREDATA_H
#define VANDREL2_TESTS_FIXTUREDATA_H

// Small viewer inputs written on the fly: sphere surfaces, fibre-bundle files
// written by the fibre model as the profile generators write them, and
// profiles in the generators' layout. Used by the viewer tests, the smoke
// test's fixture writer and the viewer benchmark. A write that fails ends the
// process with a message (status 2).

#include <string>
#include <vector>

namespace zrn_test
{

struct FixtureShape
{
    int thetaResolution = 24;  // sphere surface resolution
    int phiResolution = 18;
    int fibersPerBundle = 4;   // plus 0, 1 or 2 depending on the bundle
    int pointsPerFiber = 12;
};

// Number of points of a fixture surface of that shape.
int SurfacePointCount(const FixtureShape& shape = FixtureShape());

// A closed sphere surface of radius 50 around (centreX, 0, 0), as classic legacy ASCII polydata.
void WriteSurface(const std::string& fileName, double centreX = 0.0, const FixtureShape& shape = FixtureShape());

// A bundle of coloured fibres leaving `vertex` of the fixture surface
// outward; `variant` changes their number, spread and colour. BINARY, by the fibre model.
void WriteBundle(const std::string& fileName, int vertex, int variant, const FixtureShape& shape = FixtureShape());

// A whole profile in `dir` (absolute, ending in "/"): surfaces
// "<surfacePrefix>.<s>.vtk", one bundle per ROI and subject named as the
// generators name them ("fiber.roi.sub.<s>.sid.<v>.vtk") and the profile file.
// The vertex of ROI k on subject s is RoiVertex(k, s).
struct FixtureProfile
{
    std::string profilePath;
    std::vector<std::string> surfaceFiles;
    std::vector<std::vector<int>> roiSids;  // per ROI, per subject
};
int RoiVertex(int roi, int subject, const FixtureShape& shape = FixtureShape());
FixtureProfile WriteFixtureProfile(const std::string& dir, const std::string& name, int subjects, int rois,
                                   const std::string& surfacePrefix = "surf",
                                   const FixtureShape& shape = FixtureShape());

void WriteText(const std::string& fileName, const std::string& text);

} // namespace zrn_test

#endif
