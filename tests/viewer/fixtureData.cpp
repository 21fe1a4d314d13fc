/*
 * Writes the viewer tests' input files: sphere surfaces as VTK polydata, fibre bundles that leave
 * a sphere vertex outward, and the profile text that names both. WriteFixtureProfile drives the
 * rest: it takes a vertex from RoiVertex for each ROI and subject, writes the bundle there, and
 * returns the paths and vertex numbers for a test to compare with. Surfaces and bundle start
 * points come from the same sphere builder, so a vertex number means the same point in both as
 * long as one shape is used. A failed write ends in FixtureFailure, which does not return.
 */
#include "fixtureData.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include <vtkPolyData.h>
#include <vtkPolyDataWriter.h>
#include <vtkSmartPointer.h>
#include <vtkSphereSource.h>

#include "fibers.h"
#include "support/files.h"

namespace zrn_test
{

namespace
{

const double kSphereRadius = 50.0;
const double kFibreStep = 3.0;

[[noreturn]] void FixtureFailure(const std::string& what)
{
    std::cerr << "fixture: " << what << std::endl;
    std::exit(2);
}

// The returned smart pointer holds a reference of its own, so the data outlives the source that
// made it.
vtkSmartPointer<vtkPolyData> FixtureSphere(double centreX, const FixtureShape& shape)
{
    vtkSmartPointer<vtkSphereSource> sphere = vtkSmartPointer<vtkSphereSource>::New();
    sphere->SetRadius(kSphereRadius);
    sphere->SetCenter(centreX, 0.0, 0.0);
    sphere->SetThetaResolution(shape.thetaResolution);
    sphere->SetPhiResolution(shape.phiResolution);
    sphere->Update();
    return sphere->GetOutput();
}

} // namespace

// The default shape gives 2 + 16 * 24 = 386. This has to equal the sphere's real point count,
// because RoiVertex wraps by it and its results serve as point ids.
int SurfacePointCount(const FixtureShape& shape)
{
    // Two poles and (phi - 2) rings of theta points.
    return 2 + (shape.phiResolution - 2) * shape.thetaResolution;
}

void WriteSurface(const std::string& fileName, double centreX, const FixtureShape& shape)
{
    vtkSmartPointer<vtkPolyDataWriter> writer = vtkSmartPointer<vtkPolyDataWriter>::New();
    // Recent VTK releases write cells as offset and connectivity arrays by default; this version
    // keeps the older layout of a count followed by point ids.
    writer->SetFileVersion(vtkDataWriter::VTK_LEGACY_READER_VERSION_4_2);
    writer->SetInputData(FixtureSphere(centreX, shape));
    writer->SetFileName(fileName.c_str());
    writer->SetFileTypeToASCII();
    if (writer->Write() != 1)
        FixtureFailure("can not write " + fileName);
}

namespace
{

// A fibre set as ASCII text, read by the fibre model and saved as a BINARY
// bundle of all its fibres, as the profile generators save theirs.
void WriteBundleAt(const std::string& fileName, const double p[3], int variant, const FixtureShape& shape)
{
    // p must not be the origin, as it is divided by its length; on a sphere around the origin the
    // quotient is the outward normal.
    const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    const double n[3] = {p[0] / length, p[1] / length, p[2] / length};
    // Variant 5 with the default shape gives 4 + 2 = 6 fibres, 72 points and a spread of 0.25.
    const int numFibers = shape.fibersPerBundle + variant % 3;
    const int numPoints = numFibers * shape.pointsPerFiber;
    const double spread = 0.15 + 0.1 * (variant % 4);

    std::ostringstream text;
    text << "# vtk DataFile Version 2.0\nall fibers\nASCII\nDATASET POLYDATA\n";
    text << "POINTS " << numPoints << " float\n";
    for (int f = 0; f < numFibers; ++f)
    {
        const double angle = 6.283185307179586 * f / numFibers;
        const double offset[3] = {spread * std::cos(angle), spread * std::sin(angle), spread * std::cos(2 * angle)};
        for (int k = 0; k < shape.pointsPerFiber; ++k)
        {
            const double t = kFibreStep * k;
            text << p[0] + t * (n[0] + offset[0]) << " " << p[1] + t * (n[1] + offset[1]) << " "
                 << p[2] + t * (n[2] + offset[2]) << "\n";
        }
    }
    // The second number counts every integer in the section: 72 point ids plus one length for each
    // of 6 fibres make 78.
    text << "LINES " << numFibers << " " << numFibers + numPoints << "\n";
    for (int f = 0; f < numFibers; ++f)
    {
        text << shape.pointsPerFiber << " ";
        for (int k = 0; k < shape.pointsPerFiber; ++k)
            text << f * shape.pointsPerFiber + k << " ";
        text << "\n";
    }
    text << "POINT_DATA " << numPoints << "\nCOLOR_SCALARS  pointColor 3\n";
    const double colours[3][3] = {{1.0, 0.1, 0.1}, {0.1, 1.0, 0.2}, {0.2, 0.3, 1.0}};
    for (int i = 0; i < numPoints; ++i)
    {
        const double* c = colours[(variant + i / shape.pointsPerFiber) % 3];
        text << c[0] << " " << c[1] << " " << c[2] << "\n";
    }

    const std::string asciiName = fileName + ".ascii";
    WriteText(asciiName, text.str());
    ZRN::CFibers fibers(asciiName);
    std::set<int> ids;
    for (int f = 0; f < numFibers; ++f)
        ids.insert(f);
    fibers.SaveFibers(ids, fileName);
    std::remove(asciiName.c_str());
}

} // namespace

void WriteBundle(const std::string& fileName, int vertex, int variant, const FixtureShape& shape)
{
    vtkSmartPointer<vtkPolyData> surface = FixtureSphere(0.0, shape);
    double p[3];
    surface->GetPoint(vertex % surface->GetNumberOfPoints(), p);
    WriteBundleAt(fileName, p, variant, shape);
}

// With the default shape, ROI 11 on subject 0 gets (407 + 5) % 386 = 26. As 37 and 386 share no
// factor, a subject's first 386 ROIs all get different vertices.
int RoiVertex(int roi, int subject, const FixtureShape& shape)
{
    return (roi * 37 + subject * 11 + 5) % SurfacePointCount(shape);
}

FixtureProfile WriteFixtureProfile(const std::string& dir, const std::string& name, int subjects, int rois,
                                   const std::string& surfacePrefix, const FixtureShape& shape)
{
    FixtureProfile fixture;
    vtkSmartPointer<vtkPolyData> sphere = FixtureSphere(0.0, shape);
    std::ostringstream profile;
    profile << "SURFACES " << subjects << "\n";
    for (int s = 0; s < subjects; ++s)
    {
        const std::string surface = dir + surfacePrefix + "." + std::to_string(s) + ".vtk";
        // An existing file is kept, here and for bundles below, so profiles in one directory can
        // share files; another shape needs another directory.
        if (!FileExists(surface))
            WriteSurface(surface, 0.0, shape);
        fixture.surfaceFiles.push_back(surface);
        profile << surface << "\n";
    }
    for (int k = 0; k < rois; ++k)
    {
        profile << "ROI roi." << k << "\n";
        std::vector<int> row;
        for (int s = 0; s < subjects; ++s)
        {
            const int vertex = RoiVertex(k, s, shape);
            const std::string bundle =
                dir + "fiber.roi.sub." + std::to_string(s) + ".sid." + std::to_string(vertex) + ".vtk";
            if (!FileExists(bundle))
                WriteBundleAt(bundle, sphere->GetPoint(vertex), vertex, shape);
            row.push_back(vertex);
            profile << bundle << "\n";
        }
        fixture.roiSids.push_back(row);
    }
    fixture.profilePath = dir + name;
    WriteText(fixture.profilePath, profile.str());
    return fixture;
}

void WriteText(const std::string& fileName, const std::string& text)
{
    std::ofstream out(fileName, std::ios::binary);
    out << text;
    out.close();
    // Closing first flushes the buffer, so a write that fails only at that point is seen here too.
    if (!out)
        FixtureFailure("can not write " + fileName);
}

} // namespace zrn_test
