// Benchmark of roipredict on a large sample subject (default 150,000 vertices,
// 100,000 fibres), with both bundle methods. Generates the new subject and one
// model subject, builds a landmark model from the model subject with the
// program's builders, times the loading of the two input files alone (the
// yardstick), then runs the real program and reports, per method, wall time,
// peak memory and the split between start-up (models, surface, fibres, joint
// model, cube table), the prediction loop and saving.
//
// bench-roipredict [-v vertices] [-f fibres] [-n rois] workdir

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "fibers.h"
#include "jointModel.h"
#include "roipredictCore.h"
#include "sampleData.h"
#include "triSurface.h"
#include "velmorCommon.h"

using namespace ZRN;
using Clock = std::chrono::steady_clock;

namespace
{

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

bool Exists(const std::string& name)
{
    struct stat st;
    return stat(name.c_str(), &st) == 0;
}

struct RunFigures
{
    double wall = 0;
    double startup = 0; // until the first "prediction index :" line
    double loop = 0;    // from there to "save results.."
    double saving = 0;  // from there to the end
    long peakKiB = 0;
    int status = -1;
};

RunFigures RunRoipredict(const std::vector<std::string>& args, const std::string& logName)
{
    RunFigures figures;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return figures;
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0)
    {
        dup2(pipeFds[1], 1);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(ROIPREDICT_BINARY));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(ROIPREDICT_BINARY, argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    FILE* out = fdopen(pipeFds[0], "r");
    FILE* log = std::fopen(logName.c_str(), "w");
    Clock::time_point firstPrediction = start, saveResults = start;
    bool seenPrediction = false, seenSave = false;
    char line[4096];
    while (std::fgets(line, sizeof line, out))
    {
        const Clock::time_point now = Clock::now();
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
        if (log)
            std::fputs(line, log);
    }
    std::fclose(out);
    if (log)
        std::fclose(log);
    int status = 0;
    struct rusage usage;
    wait4(pid, &status, 0, &usage);
    const Clock::time_point end = Clock::now();
    figures.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    figures.wall = Seconds(start, end);
    figures.startup = Seconds(start, firstPrediction);
    figures.loop = Seconds(firstPrediction, saveResults);
    figures.saving = Seconds(saveResults, end);
    figures.peakKiB = usage.ru_maxrss;
    return figures;
}

void Usage()
{
    std::cerr << "usage: bench-roipredict [-v vertices] [-f fibres] [-n rois] workdir" << std::endl;
    std::exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    Samples::Params params;
    params.vertices = 150000;
    params.fibers = 100000;
    std::size_t numROIs = Samples::kROIs;
    std::string workDir;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        if ((a == "-v" || a == "-f" || a == "-n") && i + 1 < argc)
        {
            const int value = std::atoi(argv[++i]);
            if (a == "-v")
                params.vertices = value;
            else if (a == "-f")
                params.fibers = value;
            else
                numROIs = static_cast<std::size_t>(value > 0 ? value : 1);
        }
        else if (workDir.empty() && a[0] != '-')
            workDir = a;
        else
            Usage();
    }
    if (workDir.empty())
        Usage();
    const std::string problem = Samples::CheckParams(params);
    if (!problem.empty())
    {
        std::cerr << problem << std::endl;
        return 1;
    }
    std::error_code ignored;
    std::filesystem::create_directories(workDir, ignored);
    const std::string stem = workDir + "/v" + std::to_string(params.vertices) + ".f" + std::to_string(params.fibers);
    const std::string newSurface = stem + ".surf.new.vtk", newFibers = stem + ".fiber.new.vtk";
    const std::string modelSurface = stem + ".surf.model.vtk", modelFibers = stem + ".fiber.model.vtk";
    const std::string grid = stem + ".grid.mhd", rois = stem + ".rois.mat";
    const std::string features = stem + ".features.mdl", coords = stem + ".coords.mdl";

    std::cout << "subject: " << params.vertices << " vertices, " << params.fibers << " fibres; " << numROIs
              << " ROIs" << std::endl;
    if (!Exists(features) || !Exists(coords))
    {
        Clock::time_point t0 = Clock::now();
        Samples::CSampleGenerator generator(params);
        Samples::CBounds bounds;
        for (int subject : {0, Samples::kNewSubject})
        {
            Samples::Subject s = generator.MakeSubject(subject);
            bounds.Add(s.vertices);
            bounds.Add(s.fiberPoints);
            Samples::WriteSurfaceFile(s, subject == 0 ? modelSurface : newSurface);
            Samples::WriteFiberFile(s, subject == 0 ? modelFibers : newFibers);
        }
        Samples::WriteGridHeader(bounds.MakeGrid(5.0f), grid);
        std::vector<std::vector<int>> roiMatrix;
        for (const std::vector<int>& row : generator.ModelROIMatrix())
            if (roiMatrix.size() < numROIs)
                roiMatrix.push_back({row[0]});
        SaveIntMatrix(rois, roiMatrix);
        std::cout << "generated the new subject and one model subject: " << Seconds(t0, Clock::now()) << " s"
                  << std::endl;

        t0 = Clock::now();
        CJointModel model(modelSurface, modelFibers);
        std::vector<CJointModel*> models = {&model};
        std::vector<Vector3D<float>> modelCoords;
        std::vector<std::vector<float>> modelFeatures;
        std::ofstream builderLog(stem + ".builders.log");
        std::streambuf* coutBuffer = std::cout.rdbuf(builderLog.rdbuf());
        CalculateROIStdCoord(models, roiMatrix, modelCoords);
        CalculateAverageROITraceMap(models, roiMatrix, modelFeatures);
        std::cout.rdbuf(coutBuffer);
        SaveLandmarkModel(features, coords, modelFeatures, modelCoords);
        std::cout << "built the landmark model from the model subject: " << Seconds(t0, Clock::now()) << " s"
                  << std::endl;
    }

    // The yardstick: the two input files loaded by the library's models alone.
    Clock::time_point t0 = Clock::now();
    double surfaceLoad, fibreLoad;
    {
        CTriSurface surface(newSurface);
        surfaceLoad = Seconds(t0, Clock::now());
        t0 = Clock::now();
        CFibers fibres(newFibers);
        fibreLoad = Seconds(t0, Clock::now());
    }
    const double load = surfaceLoad + fibreLoad;
    std::cout << "load of the inputs alone: surface " << surfaceLoad << " s, fibres " << fibreLoad << " s, together "
              << load << " s" << std::endl;

    struct Method
    {
        const char* name;
        std::vector<std::string> options;
    };
    const Method methods[] = {{"per-triangle bundles (default)", {}}, {"grid-cube bundles (-M)", {"-M", grid}}};
    for (const Method& method : methods)
    {
        std::vector<std::string> args = {features, coords, newSurface, newFibers, stem + ".out", "-r", rois};
        args.insert(args.end(), method.options.begin(), method.options.end());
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
