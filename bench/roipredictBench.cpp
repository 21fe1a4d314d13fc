// Benchmark of roipredict on a large sample subject (default 150,000 vertices,
// 100,000 fibres), with both bundle methods. Generates the new subject and one
// model subject, builds a landmark model from the model subject with the
// program's builders, times the loading of the two input files alone (the
// yardstick), then runs the real program and reports, per method, wall time,
// peak memory and the split between start-up (models, surface, fibres, joint
// model, cube table), the prediction loop and saving.
//
// bench-roipredict [-v vertices] [-f fibres] [-n rois] workdir

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "benchSupport.h"
#include "jointModel.h"
#include "roipredictCore.h"
#include "sampleData.h"
#include "velmorCommon.h"

using namespace ZRN;
using namespace ZrnBench;

namespace
{

// The three spans share their end points, so when both marker lines arrive they add up to wall: a
// first prediction at 40 s, saving at 100 s and the end at 103 s give 40, 60 and 3.
struct RunFigures
{
    double wall = 0;
    double startup = 0; // until the first "prediction index :" line
    double loop = 0;    // from there to "save results.."
    double saving = 0;  // from there to the end
    long peakKiB = 0;
    int status = -1;
};

// Splits one run into phases from the arrival times of two progress lines, which RunTimed passes
// to the lambda while the program is still running. The split is therefore only as exact as the
// program's flushing of its output into the pipe.
RunFigures RunRoipredict(const std::vector<std::string>& args, const std::string& logName)
{
    Clock::time_point firstPrediction, saveResults;
    bool seenPrediction = false, seenSave = false;
    // The empty work directory keeps the child in the caller's current directory, so relative file
    // names built from the stem mean the same in both processes.
    const TimedRun run = RunTimed(ROIPREDICT_BINARY, args, "", logName, [&](const char* line, Clock::time_point now) {
        // Only the first such line counts; later ones belong to the loop being timed.
        if (!seenPrediction && std::strncmp(line, "prediction index :", 18) == 0)
        {
            seenPrediction = true;
            firstPrediction = now;
        }
        if (!seenSave && std::strncmp(line, "save results..", 14) == 0)
        {
            seenSave = true;
            saveResults = now;
        }
    });
    // If neither marker arrives, both times fall back to the start, so start-up and loop are 0 and
    // the whole wall time shows as saving.
    if (!seenPrediction)
        firstPrediction = run.start;
    if (!seenSave)
        saveResults = run.start;
    RunFigures figures;
    figures.status = run.status;
    figures.wall = run.wall;
    figures.startup = Seconds(run.start, firstPrediction);
    figures.loop = Seconds(firstPrediction, saveResults);
    figures.saving = Seconds(saveResults, run.end);
    figures.peakKiB = run.peakKiB;
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    std::size_t numROIs = Samples::kROIs;
    const BenchArgs args =
        ReadBenchArgs(argc, argv, "usage: bench-roipredict [-v vertices] [-f fibres] [-n rois] workdir",
                      [&](const std::string& word, int& i) {
                          // Returning false, for an unknown word or a missing value, makes
                          // ReadBenchArgs print the usage and exit.
                          if (word != "-n" || i + 1 >= argc)
                              return false;
                          // i is the parser's own loop index, so advancing it here stops the value
                          // from being read again as the work directory.
                          const int value = std::atoi(argv[++i]);
                          // Zero, negative and non-numeric values all become 1, so at least one
                          // ROI is asked for.
                          numROIs = static_cast<std::size_t>(value > 0 ? value : 1);
                          return true;
                      });
    const Samples::Params& params = args.params;
    const std::string& workDir = args.workDir;
    std::error_code ignored;
    // The overload taking an error code does not throw on failure, and a directory that already
    // exists is no error.
    std::filesystem::create_directories(workDir, ignored);
    // The sizes are part of each name, so runs of different sizes can share a work directory: the
    // defaults give v150000.f100000.
    const std::string stem = workDir + "/v" + std::to_string(params.vertices) + ".f" + std::to_string(params.fibers);
    const std::string newSurface = stem + ".surf.new.vtk", newFibers = stem + ".fiber.new.vtk";
    const std::string modelSurface = stem + ".surf.model.vtk", modelFibers = stem + ".fiber.model.vtk";
    const std::string grid = stem + ".grid.mhd", rois = stem + ".rois.mat";
    const std::string features = stem + ".features.mdl", coords = stem + ".coords.mdl";

    std::cout << "subject: " << params.vertices << " vertices, " << params.fibers << " fibres; " << numROIs
              << " ROIs" << std::endl;
    // These two files are written last, so a set interrupted before them is generated again from
    // the start.
    if (!Exists(features) || !Exists(coords))
    {
        Clock::time_point t0 = Clock::now();
        Samples::CSampleGenerator generator(params);
        Samples::CBounds bounds;
        WriteSubjectFiles(generator, 0, modelSurface, modelFibers, &bounds);
        // Both subjects widen the same bounds, so the one grid made from them covers the model as
        // well as the new subject.
        WriteSubjectFiles(generator, Samples::kNewSubject, newSurface, newFibers, &bounds);
        Samples::WriteGridHeader(bounds.MakeGrid(5.0f), grid);
        std::vector<std::vector<int>> roiMatrix;
        // Keeps column 0 alone, because subject 0 is the only model here, and stops adding rows at
        // numROIs. Asking for more than the generator has yields all its rows.
        for (const std::vector<int>& row : generator.ModelROIMatrix())
            if (roiMatrix.size() < numROIs)
                roiMatrix.push_back({row[0]});
        SaveIntMatrix(rois, roiMatrix);
        std::cout << "generated the new subject and one model subject: " << Seconds(t0, Clock::now()) << " s"
                  << std::endl;

        // The clock restarts, so the second figure covers loading the model subject, running the
        // builders and saving, but not the generation.
        t0 = Clock::now();
        CJointModel model(modelSurface, modelFibers);
        // The builders take a list of models; its single entry matches the single column of
        // roiMatrix. The pointer refers to the local model, which outlives the calls.
        std::vector<CJointModel*> models = {&model};
        std::vector<Vector3D<float>> modelCoords;
        std::vector<std::vector<float>> modelFeatures;
        std::ofstream builderLog(stem + ".builders.log");
        // Sends what the builders print on std::cout to a log, keeping the figures readable.
        std::streambuf* coutBuffer = std::cout.rdbuf(builderLog.rdbuf());
        CalculateROIStdCoord(models, roiMatrix, modelCoords);
        CalculateAverageROITraceMap(models, roiMatrix, modelFeatures);
        // The old buffer must be back before builderLog goes out of scope, or std::cout would be
        // left writing to a destroyed buffer.
        std::cout.rdbuf(coutBuffer);
        SaveLandmarkModel(features, coords, modelFeatures, modelCoords);
        std::cout << "built the landmark model from the model subject: " << Seconds(t0, Clock::now()) << " s"
                  << std::endl;
    }

    // The yardstick: the two input files loaded by the library's models alone.
    const LoadTimes loads = TimeLoads(newSurface, newFibers);
    // Divisor for the loop figure below, and the part subtracted from start-up. It is measured in
    // this process, not in the program's run, hence the "about" in the report.
    const double load = loads.surface + loads.fibres;
    std::cout << "load of the inputs alone: surface " << loads.surface << " s, fibres " << loads.fibres
              << " s, together " << load << " s" << std::endl;

    struct Method
    {
        const char* name;
        std::vector<std::string> options;
    };
    const Method methods[] = {{"per-triangle bundles (default)", {}}, {"grid-cube bundles (-M)", {"-M", grid}}};
    for (const Method& method : methods)
    {
        // The positional arguments come first and the method's options are appended, so both runs
        // differ only in "-M" and its grid.
        std::vector<std::string> args = {features, coords, newSurface, newFibers, stem + ".out", "-r", rois};
        args.insert(args.end(), method.options.begin(), method.options.end());
        // Both methods use the same log name and RunTimed opens it for writing from scratch, so
        // afterwards the log holds the grid-cube run only.
        const RunFigures f = RunRoipredict(args, stem + ".log");
        std::cout << "\nroipredict, " << method.name << ":" << (f.status == 0 ? "" : " FAILED, see the log")
                  << "\n  wall time        " << f.wall << " s"
                  << "\n  peak memory      " << f.peakKiB / 1024.0 << " MiB"
                  << "\n  start-up         " << f.startup << " s (of which construction beyond loading about "
                  << f.startup - load << " s)"
                  << "\n  prediction loop  " << f.loop << " s (" << f.loop / load << " x the load of the inputs)"
                  << "\n  saving           " << f.saving << " s" << std::endl;
    }
    return 0;
}
