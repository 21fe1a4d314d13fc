// Benchmark of the surface and fibre models on one large sample subject
// (default 150,000 vertices and 100,000 fibres):
//   - surface load (check + VTK read + model) beside VTK's own reader alone;
//   - fibre load, BINARY and ASCII, beside VTK's own reader on the same files;
//   - neighbour lists, then the 3-ring of every vertex (queries per second).
// Each load is timed three times and the best is printed.
//
// bench-models [-v vertices] [-f fibres] workdir

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <list>
#include <string>

#include <vtkPolyData.h>
#include <vtkPolyDataReader.h>
#include <vtkSmartPointer.h>

#include "benchSupport.h"
#include "fibers.h"
#include "legacyPolyData.h"
#include "sampleData.h"
#include "triSurface.h"

using ZrnBench::Clock;
using ZrnBench::Seconds;

namespace
{

double BestOfThree(const std::function<void()>& run)
{
    double best = 1e30;
    for (int i = 0; i < 3; ++i)
    {
        const Clock::time_point start = Clock::now();
        run();
        best = std::min(best, Seconds(start, Clock::now()));
    }
    return best;
}

long long FileSize(const std::string& name)
{
    struct stat st;
    return stat(name.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// VTK's legacy reader alone, as a yardstick (the files are our own, known good).
vtkIdType VtkRead(const std::string& name)
{
    auto reader = vtkSmartPointer<vtkPolyDataReader>::New();
    reader->SetFileName(name.c_str());
    reader->Update();
    return reader->GetOutput()->GetNumberOfPoints();
}

void Row(const char* what, double seconds, const std::string& file)
{
    std::printf("  %-34s %8.3f s   (%.1f MB)\n", what, seconds, FileSize(file) / 1e6);
}

} // namespace

int main(int argc, char** argv)
{
    const ZrnBench::BenchArgs args =
        ZrnBench::ReadBenchArgs(argc, argv, "usage: bench-models [-v vertices] [-f fibres] workdir");
    const ZRN::Samples::Params& params = args.params;
    const std::string& workdir = args.workDir;
    mkdir(workdir.c_str(), 0755);
    const std::string surfaceFile = workdir + "/bench.surface.vtk";
    const std::string binaryFibers = workdir + "/bench.fibers.bin.vtk";
    const std::string asciiFibers = workdir + "/bench.fibers.txt.vtk";

    std::printf("generating a subject: %d vertices, %d fibres\n", params.vertices, params.fibers);
    {
        ZRN::Samples::CSampleGenerator generator(params);
        ZrnBench::WriteSubjectFiles(generator, 0, surfaceFile, binaryFibers);
        ZRN::CFibers fibers(binaryFibers);
        fibers.SaveAllFibers(asciiFibers, true);
        std::printf("  %d fibre points, %.1f points a fibre\n", fibers.GetNumPoints(),
                    static_cast<double>(fibers.GetNumPoints()) / fibers.GetNumFibers());
    }

    std::printf("surface\n");
    int numPoints = 0;
    Row("model load (check, VTK, model)", BestOfThree([&] {
            ZRN::CTriSurface surface(surfaceFile);
            numPoints = surface.GetNumOfPoints();
        }),
        surfaceFile);
    Row("check alone", BestOfThree([&] {
            std::string problem;
            if (!ZRN::CheckLegacyPolyDataFile(surfaceFile, problem))
                std::exit(1);
        }),
        surfaceFile);
    Row("VTK reader alone", BestOfThree([&] { VtkRead(surfaceFile); }), surfaceFile);

    std::printf("fibres\n");
    Row("BINARY, CFibers", BestOfThree([&] { ZRN::CFibers fibers(binaryFibers); }), binaryFibers);
    Row("BINARY, VTK reader", BestOfThree([&] { VtkRead(binaryFibers); }), binaryFibers);
    Row("ASCII, CFibers", BestOfThree([&] { ZRN::CFibers fibers(asciiFibers); }), asciiFibers);
    Row("ASCII, VTK reader", BestOfThree([&] { VtkRead(asciiFibers); }), asciiFibers);

    std::printf("rings\n");
    ZRN::CTriSurface surface(surfaceFile);
    const Clock::time_point buildStart = Clock::now();
    surface.BuildNeighbors();
    std::printf("  %-34s %8.3f s\n", "neighbour lists", Seconds(buildStart, Clock::now()));
    long long ringVertices = 0;
    const double allRings = BestOfThree([&] {
        ringVertices = 0;
        std::list<int> ring;
        for (int v = 0; v < numPoints; ++v)
        {
            ring.clear();
            surface.GetNeighboringPointsOfPoint(v, ring, 3);
            ringVertices += static_cast<long long>(ring.size());
        }
    });
    std::printf("  %-34s %8.3f s   (%.0f queries/s, %.1f vertices a ring)\n", "3-ring of every vertex", allRings,
                numPoints / allRings, static_cast<double>(ringVertices) / numPoints);
    return 0;
}
