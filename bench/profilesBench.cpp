// Benchmark of the profile generators on large sample subjects (default eleven
// subjects of 150,000 vertices and 100,000 fibres). Generates the sample set
// once into the work directory, times the loading of one subject's two files
// alone (the yardstick), then runs the real programs and reports, per run,
// wall time, peak memory, the time per joint model and the time spent on the
// profile and its bundle files:
//   ostrel with per-triangle bundles and with "-M", each without and with "-f";
//   ostrel3 with "-M" on fifteen subjects (the four further results predict
//   model subjects 1 to 4 again), without "-f".
//
// bench-profiles [-v vertices] [-f fibres] [-q] workdir     (-q: ostrel without "-f" only)

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "benchSupport.h"
#include "sampleData.h"
#include "velmorCommon.h"

using namespace ZRN;
using namespace ZrnBench;

namespace
{

struct RunFigures
{
    int status = -1;
    double wall = 0;
    long peakKiB = 0;
    std::vector<double> models; // seconds per joint model, in build order
    double profile = 0;         // from the matrix counts to the end: checks, profile, bundles, clean-up
};

// Runs program in workDir with its standard output timed line by line (and
// copied to logName).
RunFigures RunProfileGenerator(const std::string& program, const std::vector<std::string>& args,
                               const std::string& workDir, const std::string& logName)
{
    RunFigures figures;
    Clock::time_point modelStart, counts;
    bool inModels = false, seenCounts = false;
    const TimedRun run = RunTimed(program, args, workDir, logName, [&](const char* line, Clock::time_point now) {
        const bool modelLine = std::strncmp(line, "building joint model : ", 23) == 0;
        const bool countsLine = std::strncmp(line, "roi number : ", 13) == 0;
        if ((modelLine || countsLine) && inModels)
            figures.models.push_back(Seconds(modelStart, now));
        if (modelLine)
        {
            inModels = true;
            modelStart = now;
        }
        if (countsLine && !seenCounts)
        {
            inModels = false;
            seenCounts = true;
            counts = now;
        }
    });
    figures.status = run.status;
    figures.wall = run.wall;
    figures.peakKiB = run.peakKiB;
    figures.profile = seenCounts ? Seconds(counts, run.end) : 0;
    return figures;
}

// Removes the bundle files of an earlier run; returns the count and bytes of
// those present before.
void BundleFiles(const std::string& directory, bool remove, long& count, double& bytes)
{
    count = 0;
    bytes = 0;
    DIR* d = opendir(directory.c_str());
    if (d == nullptr)
        return;
    while (dirent* entry = readdir(d))
    {
        const std::string name = directory + "/" + entry->d_name;
        struct stat st;
        if (std::strncmp(entry->d_name, "fiber.roi.", 10) != 0 || stat(name.c_str(), &st) != 0)
            continue;
        ++count;
        bytes += static_cast<double>(st.st_size);
        if (remove)
            std::remove(name.c_str());
    }
    closedir(d);
}

void Report(const std::string& title, const RunFigures& f, const std::string& bundleDir, double yardstick)
{
    long count = 0;
    double bytes = 0;
    BundleFiles(bundleDir, true, count, bytes);
    double total = 0, slowest = 0;
    for (double t : f.models)
    {
        total += t;
        slowest = std::max(slowest, t);
    }
    const double mean = f.models.empty() ? 0 : total / static_cast<double>(f.models.size());
    std::cout << "\n" << title << ":" << (f.status == 0 ? "" : " FAILED, see the log") << "\n  wall time        "
              << f.wall << " s"
              << "\n  peak memory      " << f.peakKiB / 1024.0 / 1024.0 << " GiB"
              << "\n  joint models     " << f.models.size() << " in " << total << " s: " << mean << " s each ("
              << mean / yardstick << " x the load of its two files), slowest " << slowest << " s"
              << "\n  profile, bundles, clean-up " << f.profile << " s";
    if (count > 0)
        std::cout << ": " << count << " bundle files, " << bytes / 1024.0 / 1024.0 << " MiB";
    std::cout << std::endl;
}

void WriteText(const std::string& name, const std::string& text)
{
    std::ofstream out(name, std::ios::binary);
    out << text;
}

} // namespace

int main(int argc, char** argv)
{
    bool quick = false;
    const BenchArgs args = ReadBenchArgs(argc, argv, "usage: bench-profiles [-v vertices] [-f fibres] [-q] workdir",
                                         [&](const std::string& word, int&) {
                                             if (word != "-q")
                                                 return false;
                                             quick = true;
                                             return true;
                                         });
    const Samples::Params& params = args.params;
    const std::string& workDir = args.workDir;

    const std::string setDir = workDir + "/v" + std::to_string(params.vertices) + ".f" +
                               std::to_string(params.fibers);
    Samples::SampleSetFiles files = Samples::SampleSetFileNames(setDir);
    std::cout << "subjects: " << Samples::kSubjects << " of " << params.vertices << " vertices, " << params.fibers
              << " fibres; " << Samples::kROIs << " ROIs" << std::endl;
    if (!Exists(files.surfaceList) || !Exists(files.fiberList) || !Exists(files.trueROIs) ||
        !Exists(files.gridHeader))
    {
        const Clock::time_point t0 = Clock::now();
        std::ostringstream log;
        files = Samples::WriteSampleSet(params, setDir, log);
        std::cout << "generated the sample set: " << Seconds(t0, Clock::now()) << " s" << std::endl;
    }

    // ostrel's matrix: the ten models and the new subject's true vertices.
    std::vector<std::vector<int>> roiMatrix, truth;
    ReadIntMatrix(files.roiMatrix, roiMatrix);
    ReadIntMatrix(files.trueROIs, truth);
    for (std::size_t k = 0; k < roiMatrix.size() && k < truth.size(); ++k)
        roiMatrix[k].push_back(truth[k][0]);
    SaveIntMatrix(setDir + "/all.allMat", roiMatrix);

    // ostrel3's inputs: result j (1 to 4) names model subject j in position 10.
    std::vector<std::string> surfNames, fiberNames;
    ReadNameList(files.surfaceList, surfNames);
    ReadNameList(files.fiberList, fiberNames);
    std::string surfLists, fiberLists, matLists;
    for (int j = 0; j < 5; ++j)
    {
        std::vector<std::string> surfs = surfNames, fibers = fiberNames;
        std::vector<std::vector<int>> mat = roiMatrix;
        if (j > 0)
        {
            surfs[Samples::kNewSubject] = surfNames[j];
            fibers[Samples::kNewSubject] = fiberNames[j];
            for (std::vector<int>& row : mat)
                row[Samples::kNewSubject] = row[j];
        }
        const std::string n = std::to_string(j);
        SaveNameList(setDir + "/result" + n + ".surfs", surfs);
        SaveNameList(setDir + "/result" + n + ".fibers", fibers);
        SaveIntMatrix(setDir + "/result" + n + ".allMat", mat);
        surfLists += "result" + n + ".surfs\n";
        fiberLists += "result" + n + ".fibers\n";
        matLists += "result" + n + ".allMat\n";
    }
    WriteText(setDir + "/surfs.lists", surfLists);
    WriteText(setDir + "/fibers.lists", fiberLists);
    WriteText(setDir + "/mats.lists", matLists);

    // The yardstick: one subject's two files loaded by the library's models alone.
    const LoadTimes loads = TimeLoads(files.surfaces[0], files.fibers[0]);
    const double load = loads.surface + loads.fibres;
    std::cout << "load of one subject's files alone: surface " << loads.surface << " s, fibres " << loads.fibres
              << " s, together " << load << " s" << std::endl;

    const std::string bundleDir = setDir + "/bundles";
    mkdir(bundleDir.c_str(), 0755);
    long stale = 0;
    double staleBytes = 0;
    BundleFiles(bundleDir, true, stale, staleBytes);
    const std::vector<std::string> prefixes = {"-p", "bundles/", "-P", "bundles/"};
    const std::string grid = "grid.mhd";

    struct Run
    {
        const char* title;
        const char* program;
        std::vector<std::string> args;
        bool quick;
    };
    const std::vector<std::string> ostrelInputs = {"surfaces.list", "fibers.list", "all.allMat", "ostrel.profile"};
    const std::vector<std::string> ostrel3Inputs = {"surfs.lists", "fibers.lists", "mats.lists", "ostrel3.profile"};
    auto with = [](std::vector<std::string> base, const std::vector<std::string>& more) {
        base.insert(base.end(), more.begin(), more.end());
        return base;
    };
    const Run runs[] = {
        {"ostrel, per-triangle bundles", OSTREL_BINARY, ostrelInputs, true},
        {"ostrel, grid-cube bundles (-M)", OSTREL_BINARY, with(ostrelInputs, {"-M", grid}), true},
        {"ostrel -f, per-triangle bundles", OSTREL_BINARY, with(with(ostrelInputs, {"-f"}), prefixes), false},
        {"ostrel -f, grid-cube bundles (-M)", OSTREL_BINARY, with(with(ostrelInputs, {"-f", "-M", grid}), prefixes),
         false},
        {"ostrel3, grid-cube bundles (-M), fifteen subjects", OSTREL3_BINARY, with(ostrel3Inputs, {"-M", grid}),
         false},
    };
    int run = 0;
    for (const Run& r : runs)
    {
        if (quick && !r.quick)
            continue;
        const RunFigures f =
            RunProfileGenerator(r.program, r.args, setDir, setDir + "/run" + std::to_string(run++) + ".log");
        Report(r.title, f, bundleDir, load);
    }
    return 0;
}
