// Benchmark of the joint model and the trace map on one large sample subject
// (default 150,000 vertices and 100,000 fibres, the new subject of a sample set):
//   - loading the surface file and the fibre file alone (the yardstick);
//   - building the joint model from the two files, and what it adds to the
//     loads (neighbours, normals, cell locator, crossings, per-triangle lists),
//     split by phase: surface read and check, VTK parse, surface model,
//     neighbours, folding scan, normals, cell locator, fibre load, and the
//     crossings with the per-triangle lists;
//   - the same crossings walked segment by segment with a plain cell locator,
//     which must give identical tables;
//   - the grid-cube table with 2.5-unit cubes;
//   - 3-ring bundles and trace maps for the candidates of a prediction run
//     (the 4-ring of every landmark), cold and warm, both bundle methods;
//   - peak memory.
//
// bench-joint [-v vertices] [-f fibres] [-p] workdir     (-p: skip the plain locator walk)

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <list>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <vtkCellLocator.h>
#include <vtkSmartPointer.h>

#include "benchSupport.h"
#include "bundleRule.h"
#include "fibers.h"
#include "indexer.h"
#include "jointModel.h"
#include "legacyPolyData.h"
#include "sampleData.h"
#include "support/crossingWalk.h"
#include "traceMap.h"
#include "triSurface.h"

using namespace ZRN;
using namespace ZrnBench;

namespace
{

// Library progress lines go to the standard output; the figures go to the error stream.
void Report(const std::string& line)
{
    std::cerr << line << std::endl;
}

std::string Fixed(double value, int decimals = 3)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Crossings of every fibre by the plain walk; returns the number of
// disagreements with the model's tables.
long PlainWalkDisagreements(CJointModel& model, const std::string& surfaceFile, double& seconds)
{
    const vtkSmartPointer<vtkCellLocator> locator =
        zrn_test::PlainCellLocator(ReadCheckedPolyDataOrExit(surfaceFile, false));
    const Clock::time_point start = Clock::now();
    const std::vector<std::array<zrn_test::WalkCrossing, 2>> walks =
        zrn_test::WalkCrossings(locator, model.GetFibers());
    seconds = Seconds(start, Clock::now());
    long disagreements = 0;
    for (int f = 0; f < static_cast<int>(walks.size()); ++f) {
        disagreements += zrn_test::SameCrossing(model.GetFrontIntersectingCellOfFiber(f), walks[f][0]) ? 0 : 1;
        disagreements += zrn_test::SameCrossing(model.GetRearIntersectingCellOfFiber(f), walks[f][1]) ? 0 : 1;
    }
    return disagreements;
}

// The steps of construction from the two files, one by one through the same
// calls the model makes; the crossings and per-triangle lists are what the
// whole construction takes beyond them.
void ReportConstructionPhases(const std::string& surfaceFile, const std::string& fiberFile, double construction)
{
    Clock::time_point start = Clock::now();
    std::string problem;
    CheckLegacyPolyDataFile(surfaceFile, problem);
    const double readCheck = Seconds(start, Clock::now());
    start = Clock::now();
    CPolyDataFile file = ReadCheckedPolyDataFileOrExit(surfaceFile, false);
    const double parse = Seconds(start, Clock::now()) - readCheck;
    start = Clock::now();
    CTriSurface surface(surfaceFile, file.polyData);
    const double model = Seconds(start, Clock::now());
    start = Clock::now();
    surface.BuildNeighbors();
    const double neighbours = Seconds(start, Clock::now());
    start = Clock::now();
    surface.ReadPointDataScalar("SulciORGyri", -1, file.bytes);
    const double scan = Seconds(start, Clock::now());
    start = Clock::now();
    surface.NeedPointsNormal(true, file.polyData);
    const double normals = Seconds(start, Clock::now());
    start = Clock::now();
    const vtkSmartPointer<vtkCellLocator> locator = zrn_test::PlainCellLocator(file.polyData);
    const double locatorBuild = Seconds(start, Clock::now());
    start = Clock::now();
    CFibers fibres(fiberFile);
    const double fibreLoad = Seconds(start, Clock::now());
    const double rest =
        construction - readCheck - parse - model - neighbours - scan - normals - locatorBuild - fibreLoad;
    Report("  construction by phase: surface read and check " + Fixed(readCheck) + " s, VTK parse " + Fixed(parse) +
           " s, surface model " + Fixed(model) + " s, neighbours " + Fixed(neighbours) + " s, folding scan " +
           Fixed(scan) + " s, normals " + Fixed(normals) + " s, cell locator " + Fixed(locatorBuild) +
           " s, fibre load " + Fixed(fibreLoad) + " s, crossings and per-triangle lists (the rest) " + Fixed(rest) +
           " s");
}

struct TraceFigures {
    long traceMaps = 0;
    double bundleSeconds = 0;
    double traceSeconds = 0;
    double bundleFibres = 0;
};

// One pass over the candidates: per candidate its bundle and trace map.
TraceFigures TracePass(CJointModel& model, CTraceMap& map, const std::vector<std::vector<int>>& candidates,
                       bool gridCubes, std::vector<float>& checksum)
{
    TraceFigures figures;
    CTriSurface& surface = model.GetSurface();
    checksum.assign(144, 0.0f);
    std::set<int> bundle;
    for (const std::vector<int>& roi : candidates) {
        for (int v : roi) {
            const Clock::time_point start = Clock::now();
            GetVertexBundle(model, v, kBundleRings, gridCubes, bundle);
            const Clock::time_point queried = Clock::now();
            map.SetSeedPoint(surface.GetPointCoords(v));
            map.SetBundle(bundle);
            const std::vector<float>& feature = map.GetTraceMapFeatures();
            const Clock::time_point traced = Clock::now();
            for (std::size_t q = 0; q < feature.size() && q < checksum.size(); ++q) checksum[q] += feature[q];
            figures.bundleSeconds += Seconds(start, queried);
            figures.traceSeconds += Seconds(queried, traced);
            figures.bundleFibres += static_cast<double>(bundle.size());
            ++figures.traceMaps;
        }
    }
    return figures;
}

void ReportPass(const std::string& name, const TraceFigures& figures)
{
    Report("  " + name + ": " + std::to_string(figures.traceMaps) + " trace maps, mean bundle " +
           Fixed(figures.bundleFibres / std::max(1L, figures.traceMaps), 0) + " fibres; bundles " +
           Fixed(figures.bundleSeconds) + " s, trace maps " + Fixed(figures.traceSeconds) + " s = " +
           Fixed(figures.traceMaps / std::max(1e-9, figures.traceSeconds), 0) + " trace maps/s (" +
           Fixed(figures.traceMaps / std::max(1e-9, figures.traceSeconds + figures.bundleSeconds), 0) +
           " per second with bundles)");
}

} // namespace

int main(int argc, char** argv)
{
    bool plainWalk = true;
    const BenchArgs args = ReadBenchArgs(argc, argv, "usage: bench-joint [-v vertices] [-f fibres] [-p] workdir",
                                         [&](const std::string& word, int&) {
                                             if (word != "-p") return false;
                                             plainWalk = false;
                                             return true;
                                         });
    const Samples::Params& params = args.params;
    const std::string& workDir = args.workDir;
    mkdir(workDir.c_str(), 0755);
    const std::string stem = workDir + "/joint.v" + std::to_string(params.vertices) + ".f" +
                             std::to_string(params.fibers) + ".s" + std::to_string(params.seed);
    const std::string surfaceFile = stem + ".surface.vtk", fiberFile = stem + ".fibers.vtk";
    const std::string gridFile = stem + ".grid.mhd";

    Samples::CSampleGenerator generator(params);
    if (!Exists(surfaceFile) || !Exists(fiberFile) || !Exists(gridFile)) {
        Report("writing the sample subject to " + stem + ".*");
        Samples::CBounds bounds;
        WriteSubjectFiles(generator, Samples::kNewSubject, surfaceFile, fiberFile, &bounds);
        Samples::WriteGridHeader(bounds.MakeGrid(5.0f), gridFile);
    }
    Report("joint model and trace map, " + std::to_string(params.vertices) + " vertices, " +
           std::to_string(params.fibers) + " fibres");

    // The yardstick: the two files loaded alone.
    const LoadTimes loads = TimeLoads(surfaceFile, fiberFile);
    const double surfaceLoad = loads.surface, fiberLoad = loads.fibres;
    Report("  surface load " + Fixed(surfaceLoad) + " s, fibre load " + Fixed(fiberLoad) + " s, together " +
           Fixed(surfaceLoad + fiberLoad) + " s");

    Clock::time_point start = Clock::now();
    CJointModel model(surfaceFile, fiberFile);
    const double construction = Seconds(start, Clock::now());
    const double added = construction - surfaceLoad - fiberLoad;
    int frontCrossings = 0, rearCrossings = 0;
    for (int f = 0; f < model.GetNumFibers(); ++f) {
        frontCrossings += model.GetFrontIntersectingCellOfFiber(f).IsValid();
        rearCrossings += model.GetRearIntersectingCellOfFiber(f).IsValid();
    }
    Report("  joint model from the files " + Fixed(construction) + " s = " +
           Fixed(construction / (surfaceLoad + fiberLoad), 2) + " x the loads (target 2.5); beyond the loads " +
           Fixed(added) + " s for neighbours, normals, locator and crossings; " + std::to_string(frontCrossings) +
           " front and " + std::to_string(rearCrossings) + " rear crossings");
    Report("  peak memory after construction " + std::to_string(PeakKiB() / 1024) + " MiB");
    ReportConstructionPhases(surfaceFile, fiberFile, construction);

    if (plainWalk) {
        double seconds = 0;
        const long disagreements = PlainWalkDisagreements(model, surfaceFile, seconds);
        Report("  plain locator walk of every segment " + Fixed(seconds) + " s; disagreements with the model: " +
               std::to_string(disagreements));
    }

    // The grid-cube table, as the programs build it.
    const std::unique_ptr<CIndexer> gridOwner(NewBundleGrid(gridFile));
    const CIndexer& grid = *gridOwner;
    model.SetIndexer(grid);
    start = Clock::now();
    model.CalculateFibersInsideCubics();
    Report("  grid-cube table (" + std::to_string(grid.GetSize().x) + " x " + std::to_string(grid.GetSize().y) +
           " x " + std::to_string(grid.GetSize().z) + " cubes of " + Fixed(kBundleGridCell, 1) + ") " + Fixed(Seconds(start, Clock::now())) + " s");
    Report("  peak memory after the cube table " + std::to_string(PeakKiB() / 1024) + " MiB");

    // The candidates of a prediction run: the 4-ring of every landmark vertex.
    std::vector<std::vector<int>> candidates;
    for (int vertex : generator.TrueROIVertices()) {
        std::list<int> ring;
        model.GetSurface().GetNeighboringPointsOfPoint(vertex, ring, 4);
        candidates.emplace_back(ring.begin(), ring.end());
    }

    CTraceMap map;
    map.SetFiber(&model.GetFibers());
    std::vector<float> cold, warm;
    ReportPass("per-triangle bundles, cold", TracePass(model, map, candidates, false, cold));
    ReportPass("per-triangle bundles, warm", TracePass(model, map, candidates, false, warm));
    ReportPass("grid-cube bundles, first pass", TracePass(model, map, candidates, true, cold));
    ReportPass("grid-cube bundles, warm", TracePass(model, map, candidates, true, warm));
    float sum = 0;
    for (float v : warm) sum += v;
    Report("  feature checksum " + Fixed(sum, 6) + "; peak memory " + std::to_string(PeakKiB() / 1024) + " MiB");
    return 0;
}
