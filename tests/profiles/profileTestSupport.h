#ifndef TESTS_PROFILES_PROFILETESTSUPPORT_H
#define TESTS_PROFILES_PROFILETESTSUPPORT_H

// What the profile-generator tests share: a temporary working directory per
// test, file helpers, the program's own progress lines, and the fibre-bundle
// files read back through VTK's own legacy reader.

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vtkCellArray.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataReader.h>

#include "support/fullFileSystem.h"
#include "support/programRun.h"
#include "support/tempDir.h"

namespace zrn_test
{

inline int CountLines(const std::string& text)
{
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

// The lines the generators print themselves, in order; what the library
// prints while it builds the models is left out.
inline std::string OwnLines(const std::string& out)
{
    static const char* const kOwn[] = {"all surfs: ", "all fibers: ", "**************************************",
                                       "building joint model : ", "roi number : ", "subject number :", "index: "};
    std::istringstream in(out);
    std::string line, kept;
    while (std::getline(in, line))
        for (const char* own : kOwn)
            if (line.rfind(own, 0) == 0)
            {
                kept += line + "\n";
                break;
            }
    return kept;
}

// Whether the stop printed exactly one line of its own after the last
// progress line, holding `fragment`.
inline bool StoppedWith(const ProgramRun& run, const std::string& fragment)
{
    const std::string& out = run.out;
    if (out.empty() || out.back() != '\n')
        return false;
    const std::size_t start = out.find_last_of('\n', out.size() - 2);
    const std::string last = out.substr(start == std::string::npos ? 0 : start + 1);
    return run.status == 1 && last.find(fragment) != std::string::npos && CountLines(last) == 1;
}

// An output of a run named as one of its inputs, under another spelling or
// through a link.
struct OutputOverInput
{
    const char* what;
    const char* profile;
    const char* alias; // made a link to target before the run; nullptr: none
    const char* target;
    LinkKind kind;
    std::vector<std::string> options;
    std::string clash; // the output, then the input
};

// A file a run reads named as a FIFO or a device.
struct NotRegularInput
{
    const char* what;
    std::vector<std::string> args; // "fifo" is made by the test
    std::string file;              // the name the message holds
};

class WorkDirTest : public TempDirTest
{
public:
    using TempDirTest::Path;
    using TempDirTest::Write;
    std::string Read(const std::string& name) const { return ReadFile(Path(name)); }
    bool Exists(const std::string& name) const { return FileExists(Path(name)); }

    // The names of the bundle files the run left in the working directory.
    std::set<std::string> BundleFiles() const
    {
        std::set<std::string> names;
        if (DIR* d = opendir(dir.c_str()))
        {
            while (dirent* entry = readdir(d))
            {
                const std::string name = entry->d_name;
                if (name.rfind("fiber.roi.", 0) == 0)
                    names.insert(name);
            }
            closedir(d);
        }
        return names;
    }

    ProgramRun Run(const std::string& program, const std::vector<std::string>& args) const
    {
        return RunProgram(program, args, dir);
    }

    // Each case, after prepare(), run with the inputs, the case's profile and
    // its options: the run stops with the clash before it builds a joint model
    // or writes anything, the input unchanged.
    void ExpectEachOutputOverInputStops(const std::string& program, const std::vector<std::string>& inputs,
                                        const std::vector<OutputOverInput>& cases,
                                        const std::function<void()>& prepare)
    {
        for (const OutputOverInput& c : cases)
        {
            prepare();
            if (c.alias)
                Link(c.target, c.alias, c.kind);
            const std::string input = c.alias ? c.target : std::string(c.profile).substr(2);
            const std::string before = Read(input);
            const std::set<std::string> bundlesBefore = BundleFiles();
            std::vector<std::string> args = inputs;
            args.push_back(c.profile);
            args.insert(args.end(), c.options.begin(), c.options.end());
            const ProgramRun run = Run(program, args);
            EXPECT_TRUE(StoppedWith(run, "the output " + c.clash + ", which it would overwrite, i'll quit"))
                << c.what << "\n" << run.out.substr(run.out.size() > 300 ? run.out.size() - 300 : 0);
            // Checked before the first joint model is built.
            EXPECT_EQ(run.out.find("building joint model"), std::string::npos) << c.what;
            EXPECT_EQ(Read(input), before) << c.what;
            EXPECT_EQ(BundleFiles(), bundlesBefore) << c.what;
            if (c.alias)
                std::remove(Path(c.alias).c_str());
            EXPECT_FALSE(Exists("out.profile")) << c.what;
        }
    }

    // Each case, after prepare(), ends at once with the opener's message, before
    // any profile line; a time limit turns a blocked run into a failure.
    void ExpectEachNotRegularInputStops(const std::string& program, const std::vector<NotRegularInput>& cases,
                                        const std::function<void()>& prepare)
    {
        for (const NotRegularInput& c : cases)
        {
            prepare();
            ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0) << c.what;
            const ProgramRun run = RunProgram(program, c.args, dir, {20, -1});
            EXPECT_FALSE(run.timedOut) << c.what;
            EXPECT_EQ(run.status, 1) << c.what;
            EXPECT_NE(run.err.find("Error while opening file :" + c.file + "\n"), std::string::npos)
                << c.what << ": " << run.err;
            EXPECT_EQ(run.out.find("index: "), std::string::npos) << c.what;
            EXPECT_FALSE(Exists("out.profile")) << c.what;
            std::remove(Path("fifo").c_str());
        }
    }
};

struct BundleCounts
{
    bool read = false;
    long points = -1;
    long lines = -1;
};

inline BundleCounts ReadBundle(const std::string& fileName, vtkPolyData* copy = nullptr)
{
    vtkNew<vtkPolyDataReader> reader;
    reader->SetFileName(fileName.c_str());
    reader->Update();
    BundleCounts counts;
    vtkPolyData* data = reader->GetOutput();
    if (reader->GetErrorCode() != 0 || data == nullptr)
        return counts;
    counts.read = true;
    counts.points = data->GetNumberOfPoints();
    counts.lines = data->GetNumberOfLines();
    if (copy != nullptr)
        copy->DeepCopy(data);
    return counts;
}

} // namespace zrn_test

#endif
