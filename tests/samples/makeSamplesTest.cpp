// zrn-make-samples run as users run it: the files of a set, the same bytes on
// every run, and one-line errors with status 1 for bad command lines.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/programRun.h"
#include "support/tempDir.h"

namespace
{

using zrn_test::ProgramRun;
using zrn_test::ReadFile;
using zrn_test::RunProgram;

// Run starts the program with the fixture's own directory as its working directory, so a relative
// output name such as "one" on the command line and Path("one") in a test mean the same place. The
// tests judge a run by its exit status, the exact text of its two streams and the files it leaves
// behind.
class MakeSamplesTest : public zrn_test::TempDirTest
{
protected:
    ProgramRun Run(const std::vector<std::string>& args) { return RunProgram(ZRN_MAKE_SAMPLES, args, dir); }

    // The expected content of an output directory: 5 fixed names plus 2 for each of 11 subjects,
    // 27 in all. The first test compares this count with the directory entries, so a file added to
    // the set must be added here too.
    static std::vector<std::string> SetFiles()
    {
        std::vector<std::string> names = {"final.358.mat", "true.sub10.mat", "grid.mhd", "surfaces.list",
                                          "fibers.list"};
        for (int s = 0; s <= 10; ++s) {
            names.push_back("surf.sub" + std::to_string(s) + ".vtk");
            names.push_back("fiber.sub" + std::to_string(s) + ".vtk");
        }
        return names;
    }
};

TEST_F(MakeSamplesTest, WritesTheSameSetOnEveryRun)
{
    const ProgramRun first = Run({"--vertices", "1200", "--fibers", "40", "--seed", "11", "one"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "");
    EXPECT_NE(first.out.find("model 0: surf.sub0.vtk (1200 vertices), fiber.sub0.vtk (40 fibres, "),
              std::string::npos)
        << first.out;
    EXPECT_NE(first.out.find("landmarks: final.358.mat (358 x 10), true.sub10.mat; grid: grid.mhd ("),
              std::string::npos)
        << first.out;

    // The same values in another option order, with the directory given through Path. The two
    // outputs must match exactly, so the report may not mention the output directory.
    const ProgramRun second = Run({"--seed", "11", "--fibers", "40", Path("two"), "--vertices", "1200"});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, first.out);
    const ProgramRun reseeded = Run({"--vertices", "1200", "--fibers", "40", "--seed", "12", "three"});
    ASSERT_EQ(reseeded.status, 0) << reseeded.err;

    // Counting the entries catches a surplus file, which the loop over the known names would pass
    // over.
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Path("one"))) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, SetFiles().size());
    for (const std::string& name : SetFiles()) {
        SCOPED_TRACE(name);
        const std::string content = ReadFile(Path("one/" + name));
        EXPECT_FALSE(content.empty());
        EXPECT_EQ(content, ReadFile(Path("two/" + name)));
        // A new seed has to change the meshes, the fibres and the landmark matrix. The two lists
        // hold fixed file names, so they stay out of this check.
        if (name.find(".vtk") != std::string::npos || name == "final.358.mat") {
            EXPECT_NE(content, ReadFile(Path("three/" + name)));
        }
    }
    // Two lines of 14 characters make the 28. The entries are bare names, without the output
    // directory.
    EXPECT_EQ(ReadFile(Path("one/surfaces.list")).substr(0, 28), "surf.sub0.vtk\nsurf.sub1.vtk\n");
}

TEST_F(MakeSamplesTest, HelpGoesToTheStandardOutput)
{
    for (const char* help : {"-h", "--help"}) {
        const ProgramRun run = Run({help});
        EXPECT_EQ(run.status, 0);
        // rfind with start position 0 can match only at the very beginning, so this is a prefix
        // test.
        EXPECT_EQ(run.out.rfind("usage: zrn-make-samples [--vertices N] [--fibers N] [--seed N] OUTDIR\n", 0), 0u);
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(MakeSamplesTest, BadCommandLinesWriteNothing)
{
    { std::ofstream(Path("plainfile")) << "x"; }
    // The numeric rows include values just past a limit: 0 and 250001 fibres, 1000001 vertices,
    // and the seed 2^64, one more than 64 unsigned bits hold. The last two rows need the regular
    // file made above.
    const struct
    {
        std::vector<std::string> args;
        std::string message; // empty: the usage text
    } cases[] = {
        {{}, ""},
        {{"--vertices", "5", "out"}, "the vertex count must be from 1000 to 1000000, not 5"},
        {{"--vertices", "1000001", "out"}, "the vertex count must be from 1000 to 1000000, not 1000001"},
        {{"--fibers", "0", "out"}, "the fibre count must be from 1 to 250000, not 0"},
        {{"--fibers", "250001", "out"}, "the fibre count must be from 1 to 250000, not 250001"},
        {{"--fibers", "ten", "out"}, "option --fibers needs a whole number, not \"ten\""},
        {{"--vertices", "2000x", "out"}, "option --vertices needs a whole number, not \"2000x\""},
        {{"--vertices", "99999999999", "out"}, "option --vertices: 99999999999 is out of range (see --help)"},
        {{"--seed", "18446744073709551616", "out"}, "option --seed: 18446744073709551616 is out of range (see --help)"},
        {{"--seed", "-1", "out"}, "option --seed needs a whole number, not \"-1\""},
        {{"--seed", "", "out"}, "option --seed needs a whole number, not \"\""},
        {{"out", "--seed"}, "option --seed needs a value"},
        {{"--colour", "out"}, "unknown option --colour (see --help)"},
        {{"out", "again"}, "only one output directory may be given, not also again"},
        {{"plainfile"}, "can not create the output directory plainfile: Not a directory"},
        {{"plainfile/inner"}, "can not create the output directory plainfile/inner: Not a directory"},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& a : c.args)
            line += " [" + a + "]";
        SCOPED_TRACE(line);
        const ProgramRun run = Run(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        if (c.message.empty()) {
            EXPECT_EQ(run.err.rfind("usage: zrn-make-samples ", 0), 0u) << run.err;
        } else {
            EXPECT_EQ(run.err, "zrn-make-samples: " + c.message + "\n");
        }
        // The rows share one directory, so an "out" created by one bad command line would also
        // fail the rows after it.
        EXPECT_FALSE(std::filesystem::exists(Path("out")));
    }
}

} // namespace
