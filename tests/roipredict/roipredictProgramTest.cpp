// roipredict run as users run it, on the hand-made strip subject of
// stripFixture.h, whose winners are worked out in the comments below.

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stripFixture.h"
#include "support/caseNames.h"
#include "support/fullFileSystem.h"
#include "support/programRun.h"
#include "support/tempDir.h"

using namespace zrn_test;

namespace
{

const std::string kProgram = ROIPREDICT_BINARY;

// Only the program's own progress lines, in order.
std::string OwnLines(const std::string& out)
{
    std::istringstream in(out);
    std::string line, kept;
    while (std::getline(in, line))
        if (line.rfind("prediction index :", 0) == 0 || line == "save results.." || line.rfind("time taken : ", 0) == 0)
            kept += line + "\n";
    return kept;
}

// The names in dir, sorted.
std::vector<std::string> FilesIn(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string ZeroRow()
{
    return FeatureRow(std::vector<float>(144, 0.0f));
}

// Three ROIs:
//  0: model coordinate (5, 0, 0), centre vertex 10, the pole feature (a bundle of
//     fibre Z alone matches it exactly). Its 4-ring, in ring order, is
//     8 9 11 12 | 6 7 13 14 | 4 5 15 16 | 2 3 17 18.
//  1: (50, 50, 0), centre the isolated vertex 32: no candidate.
//  2: (0.1, 0.2, 0), centre vertex 0, an all-zero feature (an empty bundle
//     matches it exactly). Its 4-ring is 2 1 | 3 4 | 5 6 | 7 8.
class RoipredictRun : public zrn_test::TempDirTest
{
protected:
    void SetUp() override
    {
        zrn_test::TempDirTest::SetUp();
        WriteStripSubject(dir);
        WriteFile(dir + "/features.mdl", FeatureRow(PoleFeature()) + ZeroRow() + ZeroRow());
        WriteFile(dir + "/coords.mdl", "5 0 0 \n50 50 0 \n0.1 0.2 0 \n");
        WriteFile(dir + "/rois.mat", "1 2 \n3 4 \n5 6 \n");
    }

    ProgramRun Run(const std::vector<std::string>& options, const std::string& features = "features.mdl",
                   const std::string& coords = "coords.mdl")
    {
        std::vector<std::string> args = {features, coords, "surf.vtk", "fibers.vtk", dir + "/out"};
        args.insert(args.end(), options.begin(), options.end());
        return RunProgram(kProgram, args, dir);
    }

    std::string Output(const std::string& ending) { return ReadFile(dir + "/out" + ending); }

    bool AnyOutput()
    {
        return Exists(dir + "/out.allMat") || Exists(dir + "/out.spaceDis") || Exists(dir + "/out.featureDis");
    }
};

struct ResultCase
{
    const char* name;
    std::vector<std::string> options;
    const char* candidates; // the "prediction index" lines
    const char* allMat;
    const char* spaceDis;
    const char* featureDis;
};

void PrintTo(const ResultCase& c, std::ostream* os)
{
    *os << c.name;
}

// Per-triangle bundles: Z lies in the bundle of vertices 0..6 (radius 1),
// 0..8 (radius 2), 0..10 (radius 3); X in that of 12..18, 10..20, 8..22.
const ResultCase kResultCases[] = {
    // Radius 3. ROI 0: 8 9 hold Z and X, 11 12 X alone, 6 Z alone: 6 wins at
    // distance 0, 2 from (5, 0, 0); 4 5 2 3 tie with it later. ROI 2: every
    // candidate holds Z (distance 1): the first, 2, wins.
    {"Defaults", {"-r", "rois.mat"},
     "prediction index :0 candis: 16\nprediction index :1 candis: 0\nprediction index :2 candis: 8\n",
     "1 2 6 \n3 4 -1 \n5 6 2 \n", "2\n-1\n0.921954\n", "0\n1e+08\n1\n"},
    // Radius 1. ROI 2: 2 1 3 4 5 6 hold Z, 7 is the first empty bundle.
    {"BundleRadius1", {"-r", "rois.mat", "-R", "1"},
     "prediction index :0 candis: 16\nprediction index :1 candis: 0\nprediction index :2 candis: 8\n",
     "1 2 6 \n3 4 -1 \n5 6 7 \n", "2\n-1\n3.00832\n", "0\n1e+08\n0\n"},
    // Radius 2. ROI 0: the first candidate, 8, already holds Z alone.
    {"BundleRadius2", {"-r", "rois.mat", "-R", "2"},
     "prediction index :0 candis: 16\nprediction index :1 candis: 0\nprediction index :2 candis: 8\n",
     "1 2 8 \n3 4 -1 \n5 6 2 \n", "1\n-1\n0.921954\n", "0\n1e+08\n1\n"},
    // One search ring. ROI 0: 8 (Z and X: X counts in 4 entries, so the
    // distance is 2 * 4 / 16) beats 11 and 12 (X alone, distance 2).
    {"SearchScope1", {"-r", "rois.mat", "-s", "1"},
     "prediction index :0 candis: 4\nprediction index :1 candis: 0\nprediction index :2 candis: 2\n",
     "1 2 8 \n3 4 -1 \n5 6 2 \n", "1\n-1\n0.921954\n", "0.5\n1e+08\n1\n"},
    // Grid cubes, radius 1: a bundle holds the fibres of the cubes of the ring-1
    // vertices. ROI 0: 8 9 11 6 7 empty, 12 13 14 X, 4 (neighbour 2 and 3 in
    // cube 0) Z alone. ROI 2: 2 1 3 4 5 reach cube 0, 6 is the first empty one.
    {"GridCubes", {"-r", "rois.mat", "-R", "1", "-M", "strip.mhd"},
     "prediction index :0 candis: 16\nprediction index :1 candis: 0\nprediction index :2 candis: 8\n",
     "1 2 4 \n3 4 -1 \n5 6 6 \n", "3\n-1\n2.90689\n", "0\n1e+08\n0\n"},
    // "-h" changes nothing; a repeated option takes its last value.
    {"HelpAndRepeatedOption", {"-h", "-r", "none.mat", "-s", "1", "-r", "rois.mat", "-s", "4"},
     "prediction index :0 candis: 16\nprediction index :1 candis: 0\nprediction index :2 candis: 8\n",
     "1 2 6 \n3 4 -1 \n5 6 2 \n", "2\n-1\n0.921954\n", "0\n1e+08\n1\n"},
};

class RoipredictResults : public RoipredictRun, public testing::WithParamInterface<ResultCase>
{
};

TEST_P(RoipredictResults, WritesTheExpectedFilesAndLines)
{
    const ResultCase& c = GetParam();
    const ProgramRun run = Run(c.options);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(Output(".allMat"), c.allMat);
    EXPECT_EQ(Output(".spaceDis"), c.spaceDis);
    EXPECT_EQ(Output(".featureDis"), c.featureDis);

    const std::string own = OwnLines(run.out);
    EXPECT_EQ(own.substr(0, own.find("save results..")), c.candidates);
    EXPECT_TRUE(std::regex_search(own, std::regex("\nsave results..\ntime taken : [0-9.e+-]+\n$"))) << own;
    // The stopwatch line is the last thing the program prints.
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\ntime taken : [0-9.e+-]+\n$"))) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Options, RoipredictResults, testing::ValuesIn(kResultCases),
                         zrn_test::CaseName());

// The ROI matrix: read from "final.358.mat" in the working directory by
// default; rows are padded to the first row's length; only its own rows are
// written, while the distance files keep one line per ROI; a row without a
// prediction gets -1.
struct MatrixCase
{
    const char* name;
    const char* matrix;
    const char* allMat;
};

void PrintTo(const MatrixCase& c, std::ostream* os)
{
    *os << c.name;
}

const MatrixCase kMatrixCases[] = {
    {"SameRows", "1 2 \n3 4 \n5 6 \n", "1 2 6 \n3 4 -1 \n5 6 2 \n"},
    {"FewerRows", "1 2\n3 4\n", "1 2 6 \n3 4 -1 \n"},
    {"ShorterRow", "1 2 \n3\n5 6 \n", "1 2 6 \n3 0 -1 \n5 6 2 \n"},
    {"MoreRows", "1\n2\n3\n4\n", "1 6 \n2 -1 \n3 2 \n4 -1 \n"},
    {"NoColumnsYet", " \n \n", "6 \n-1 \n"},
};

class RoipredictMatrix : public RoipredictRun, public testing::WithParamInterface<MatrixCase>
{
};

TEST_P(RoipredictMatrix, ExtendsTheDefaultMatrix)
{
    WriteFile(dir + "/final.358.mat", GetParam().matrix);
    const ProgramRun run = Run({});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(Output(".allMat"), GetParam().allMat);
    EXPECT_EQ(Output(".spaceDis"), "2\n-1\n0.921954\n");
    EXPECT_EQ(Output(".featureDis"), "0\n1e+08\n1\n");
}

INSTANTIATE_TEST_SUITE_P(Rows, RoipredictMatrix, testing::ValuesIn(kMatrixCases),
                         zrn_test::CaseName());

TEST_F(RoipredictRun, ExtraCoordinatesAndFeatureRowsAreIgnored)
{
    WriteFile(dir + "/coords.mdl", "5 0 0 7 \n");
    WriteFile(dir + "/features.mdl", FeatureRow(PoleFeature()) + ZeroRow());
    const ProgramRun run = Run({"-r", "rois.mat"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Output(".allMat"), "1 2 6 \n3 4 -1 \n5 6 -1 \n");
    EXPECT_EQ(Output(".spaceDis"), "2\n");
    EXPECT_EQ(Output(".featureDis"), "0\n");
}

TEST_F(RoipredictRun, TooFewWordsPrintTheUsage)
{
    for (int words = 0; words <= 4; ++words)
    {
        std::vector<std::string> args = {"features.mdl", "coords.mdl", "surf.vtk", "fibers.vtk"};
        args.resize(words);
        const ProgramRun run = RunProgram(kProgram, args, dir);
        EXPECT_EQ(run.status, 1) << words;
        EXPECT_EQ(run.out, "") << words;
        EXPECT_NE(run.err.find("\nthis app predicts the roi using MERIDAX\n\nUsage: \n"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("\t-R\tthe nbr size for fiber extraction, default: 3 rings\n"), std::string::npos);
    }
    EXPECT_FALSE(AnyOutput());
}

struct FailureCase
{
    const char* name;
    std::vector<std::string> args; // "@" stands for the output prefix
    bool onErrorStream;
    const char* message; // a regex over the whole stream
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

const FailureCase kFailureCases[] = {
    {"UnknownOption", {"features.mdl", "coords.mdl", "surf.vtk", "fibers.vtk", "@", "-x"}, true,
     "^-x: Option doesn't exist!\n$"},
    {"MissingValue", {"features.mdl", "coords.mdl", "surf.vtk", "fibers.vtk", "@", "-s"}, true,
     "^-s: Missing non-optional argument!\n$"},
    {"BadInteger", {"features.mdl", "coords.mdl", "surf.vtk", "fibers.vtk", "@", "-R", "3.5"}, true,
     "^-R: Couldn't set_value! valstr=\"3.5\"!\n$"},
    {"NoFeatureModel", {"nothing.mdl", "coords.mdl", "surf.vtk", "fibers.vtk", "@"}, true,
     "^Error while opening file :nothing.mdl\n$"},
    {"NoCoordinateModel", {"features.mdl", "nothing.mdl", "surf.vtk", "fibers.vtk", "@"}, true,
     "^Error while opening file :nothing.mdl\n$"},
    {"NoSurface", {"features.mdl", "coords.mdl", "nothing.vtk", "fibers.vtk", "@", "-r", "rois.mat"}, true,
     "nothing.vtk"},
    {"NoFibers", {"features.mdl", "coords.mdl", "surf.vtk", "nothing.vtk", "@", "-r", "rois.mat"}, true,
     "nothing.vtk"},
    {"NoGridHeader", {"features.mdl", "coords.mdl", "surf.vtk", "fibers.vtk", "@", "-r", "rois.mat", "-M", "no.mhd"},
     true, "^Error while opening file :no.mhd\n$"},
    // Checked before the surface is even read.
    {"NoROIMatrix", {"features.mdl", "coords.mdl", "nothing.vtk", "fibers.vtk", "@"}, true,
     "^Error while opening file :final.358.mat\n$"},
    {"NoOutputDirectory", {"features.mdl", "coords.mdl", "surf.vtk", "fibers.vtk", "nodir/out", "-r", "rois.mat"},
     true, "^Error while opening file :nodir/out.allMat\n$"},
    {"SearchScope0", {"features.mdl", "coords.mdl", "surf.vtk", "fibers.vtk", "@", "-r", "rois.mat", "-s", "0"}, true,
     "^unaccepted range, it should >=1\n$"},
    {"BundleRadius0", {"features.mdl", "coords.mdl", "surf.vtk", "fibers.vtk", "@", "-r", "rois.mat", "-R", "0"}, true,
     "^unaccepted range, it should >=1\n$"},
};

class RoipredictFailure : public RoipredictRun, public testing::WithParamInterface<FailureCase>
{
};

TEST_P(RoipredictFailure, EndsWithOneMessageAndStatus1)
{
    const FailureCase& c = GetParam();
    std::vector<std::string> args = c.args;
    for (std::string& a : args)
        if (a == "@")
            a = dir + "/out";
    const ProgramRun run = RunProgram(kProgram, args, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(std::regex_search(c.onErrorStream ? run.err : run.out, std::regex(c.message)))
        << "stdout:\n" << run.out << "stderr:\n" << run.err;
    EXPECT_FALSE(AnyOutput());
}

INSTANTIATE_TEST_SUITE_P(Inputs, RoipredictFailure, testing::ValuesIn(kFailureCases),
                         zrn_test::CaseName());

TEST_F(RoipredictRun, SearchScope0EndsAtTheFirstROIAndBundleRadius0AtItsFirstCandidate)
{
    ProgramRun run = Run({"-r", "rois.mat", "-s", "0"});
    EXPECT_EQ(OwnLines(run.out), "");
    run = Run({"-r", "rois.mat", "-R", "0"});
    EXPECT_EQ(OwnLines(run.out), "prediction index :0 candis: 16\n");
}

TEST_F(RoipredictRun, ACoordinateFarFromTheSurfaceHasNoCentre)
{
    WriteFile(dir + "/coords.mdl", "5 0 0 \n2000000 0 0 \n");
    const ProgramRun run = Run({"-r", "rois.mat"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(std::regex_search(run.out, std::regex("prediction index :0 candis: 16\nInvalid pointid :-1\n$")))
        << run.out;
    EXPECT_FALSE(AnyOutput());
}

TEST_F(RoipredictRun, AFeatureRowOfTheWrongLengthEndsAtItsFirstCandidate)
{
    std::vector<float> shortRow(143, 0.0f);
    WriteFile(dir + "/features.mdl", FeatureRow(PoleFeature()) + ZeroRow() + FeatureRow(shortRow));
    const ProgramRun run = Run({"-r", "rois.mat"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "length is not equal!\n");
    EXPECT_EQ(OwnLines(run.out),
              "prediction index :0 candis: 16\nprediction index :1 candis: 0\nprediction index :2 candis: 8\n");
    EXPECT_FALSE(AnyOutput());
}

// A result file that is one of the inputs (under another spelling, or
// through a link) is refused before anything is read or written.
struct OutputOverInputCase
{
    const char* name;
    const char* ending;       // the result file that is the input
    const char* input;        // the input as the command line names it
    const char* linkedInput;  // nullptr: the input is spelled as the result file; else the file it links to
    zrn_test::LinkKind kind;
    std::vector<std::string> options;
};

void PrintTo(const OutputOverInputCase& c, std::ostream* os)
{
    *os << c.name;
}

const OutputOverInputCase kOutputOverInputCases[] = {
    // The ".allMat" alone may update the "-r" matrix.
    {"SpaceDisIsTheROIMatrix", ".spaceDis", "./out.spaceDis", nullptr, zrn_test::LinkKind::Hard,
     {"-r", "./out.spaceDis"}},
    {"SpaceDisLinksToTheFeatureModel", ".spaceDis", "features.mdl", "features.mdl", zrn_test::LinkKind::Symbolic,
     {"-r", "rois.mat"}},
    {"FeatureDisIsTheSurface", ".featureDis", "surf.vtk", "surf.vtk", zrn_test::LinkKind::Hard, {"-r", "rois.mat"}},
    {"FeatureDisLinksToTheFibres", ".featureDis", "fibers.vtk", "fibers.vtk", zrn_test::LinkKind::Symbolic,
     {"-r", "rois.mat"}},
    {"AllMatLinksToTheGridHeader", ".allMat", "strip.mhd", "strip.mhd", zrn_test::LinkKind::Symbolic,
     {"-r", "rois.mat", "-M", "strip.mhd"}},
};

class RoipredictOutputOverInput : public RoipredictRun, public testing::WithParamInterface<OutputOverInputCase>
{
};

TEST_P(RoipredictOutputOverInput, IsRefusedAndTheInputKept)
{
    const OutputOverInputCase& c = GetParam();
    const std::string result = dir + "/out" + c.ending;
    if (c.linkedInput)
        Link(c.linkedInput, std::string("out") + c.ending, c.kind);
    else
        WriteFile(result, ReadFile(dir + "/rois.mat"));
    const std::string before = ReadFile(result);
    const ProgramRun run = Run(c.options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "the output " + result + " is the same file as the input " + c.input +
                           ", which it would overwrite\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFile(result), before);
    for (const char* ending : {".allMat", ".spaceDis", ".featureDis"}) {
        if (std::string(ending) != c.ending) {
            EXPECT_FALSE(Exists(dir + "/out" + ending)) << ending;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Results, RoipredictOutputOverInput, testing::ValuesIn(kOutputOverInputCases),
                         zrn_test::CaseName());

TEST_F(RoipredictRun, ResultsReplaceUnrelatedFiles)
{
    WriteFile(dir + "/out.allMat", "old\n");
    zrn_test::LinkFile("other.txt", dir + "/out.spaceDis", zrn_test::LinkKind::Symbolic);
    WriteFile(dir + "/other.txt", "old\n");
    const ProgramRun run = Run({"-r", "rois.mat"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(Output(".allMat"), "1 2 6 \n3 4 -1 \n5 6 2 \n");
    EXPECT_EQ(Output(".spaceDis"), "2\n-1\n0.921954\n");
}

// A result that opens but cannot take its lines ends the run at that file:
// the message, status 1, the link it was left as, the results before it
// complete and those after it not begun.
TEST_F(RoipredictRun, AResultLinkedToDevFullEndsTheRun)
{
    const std::pair<const char*, const char*> results[] = {
        {".allMat", "1 2 6 \n3 4 -1 \n5 6 2 \n"}, {".spaceDis", "2\n-1\n0.921954\n"}, {".featureDis", "0\n1e+08\n1\n"}};
    for (std::size_t failing = 0; failing < 3; ++failing)
    {
        SCOPED_TRACE(results[failing].first);
        for (const auto& result : results)
            std::remove((dir + "/out" + result.first).c_str());
        const std::string name = dir + "/out" + results[failing].first;
        zrn_test::LinkFile("/dev/full", name, zrn_test::LinkKind::Symbolic);
        const ProgramRun run = Run({"-r", "rois.mat"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "Error while writing file :" + name + "\n");
        EXPECT_EQ(zrn_test::LinkTarget(name), "/dev/full");
        for (std::size_t k = 0; k < failing; ++k)
            EXPECT_EQ(Output(results[k].first), results[k].second);
        for (std::size_t k = failing + 1; k < 3; ++k)
            EXPECT_FALSE(Exists(dir + "/out" + results[k].first)) << results[k].first;
    }
}

TEST_F(RoipredictRun, AFullFileSystemLeavesNoResult)
{
    const zrn_test::FullFileSystem full(dir + "/full");
    if (!full.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (mounting needs root)";
    const ProgramRun run = RunProgram(
        kProgram, {"features.mdl", "coords.mdl", "surf.vtk", "fibers.vtk", full.Path("out"), "-r", "rois.mat"}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Error while writing file :" + full.Path("out.allMat") + "\n");
    EXPECT_EQ(full.Files(), std::vector<std::string>{});
}

// Inputs refused before any long work: the model checks come before the
// surface is read (a missing surface would report otherwise), the matrix
// checks before any output.
struct EarlyCheckCase
{
    const char* name;
    const char* features;
    const char* coords;
    const char* matrix;
    const char* message;
};

void PrintTo(const EarlyCheckCase& c, std::ostream* os)
{
    *os << c.name;
}

// A row of 5000 values over 4000 rows of one: about 2 x 10^7 zeros of padding
// from a file of 18 kB.
const std::string kWideRowOverShortRows = [] {
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "1 ";
    text += "\n";
    for (int i = 0; i < 4000; ++i)
        text += "1\n";
    return text;
}();

const EarlyCheckCase kEarlyCheckCases[] = {
    {"ShortCoordinateRow", nullptr, "5 0 0 \n50 50 \n", nullptr,
     "coordinate model row 1 has 2 numbers, needs x, y and z\n"},
    {"EmptyCoordinateRow", nullptr, "5 0 0 \n \n", nullptr, "coordinate model row 1 has 0 numbers, needs x, y and z\n"},
    {"FewerFeatureRows", "0 0\n", nullptr, nullptr,
     "the feature model has 1 rows, fewer than the 3 rows of the coordinate model\n"},
    {"EmptyROIMatrix", nullptr, nullptr, "\n", "the roi matrix rois.mat is empty\n"},
    {"LongerROIRow", nullptr, nullptr, "1 2\n3 4 5\n",
     "the roi matrix rois.mat: row 1 has 3 values, more than the 2 of its first row\n"},
    // A small file must not ask for rows times columns of zeros.
    {"FarMorePaddingThanValues", nullptr, nullptr, kWideRowOverShortRows.c_str(),
     "the roi matrix rois.mat: its short rows need more than 16 zeros per value it holds to reach the length of its "
     "first row\n"},
};

class RoipredictEarlyCheck : public RoipredictRun, public testing::WithParamInterface<EarlyCheckCase>
{
};

TEST_P(RoipredictEarlyCheck, RefusesBeforeReadingTheSurface)
{
    const EarlyCheckCase& c = GetParam();
    if (c.features)
        WriteFile(dir + "/features.mdl", c.features);
    if (c.coords)
        WriteFile(dir + "/coords.mdl", c.coords);
    if (c.matrix)
        WriteFile(dir + "/rois.mat", c.matrix);
    const ProgramRun run = RunProgram(
        kProgram, {"features.mdl", "coords.mdl", "nothing.vtk", "nothing.vtk", dir + "/out", "-r", "rois.mat"}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, c.message);
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(AnyOutput());
}

INSTANTIATE_TEST_SUITE_P(Inputs, RoipredictEarlyCheck, testing::ValuesIn(kEarlyCheckCases),
                         zrn_test::CaseName());

// Inputs that are not regular files are refused when they are opened: a
// FIFO would block, /dev/zero would be read until memory runs out. A time
// limit turns a regression into a failure instead of a hang.
struct NotRegularCase
{
    const char* name;
    const char* option; // the option that names the input; nullptr: a positional word
    int position;       // of the positional word replaced
    const char* file;   // "fifo" (made by the test) or a device
    bool polydata;      // refused by the polydata reader, not by the file opener
};

void PrintTo(const NotRegularCase& c, std::ostream* os)
{
    *os << c.name;
}

const NotRegularCase kNotRegularCases[] = {
    {"FeatureModelFifo", nullptr, 0, "fifo", false},
    {"CoordinateModelFifo", nullptr, 1, "fifo", false},
    {"CoordinateModelDevZero", nullptr, 1, "/dev/zero", false},
    {"SurfaceFifo", nullptr, 2, "fifo", true},
    {"SurfaceDevZero", nullptr, 2, "/dev/zero", true},
    {"FibresFifo", nullptr, 3, "fifo", false},
    {"FibresDevZero", nullptr, 3, "/dev/zero", false},
    {"ROIMatrixFifo", "-r", 0, "fifo", false},
    {"ROIMatrixDevZero", "-r", 0, "/dev/zero", false},
    {"GridHeaderFifo", "-M", 0, "fifo", false},
    {"GridHeaderDevZero", "-M", 0, "/dev/zero", false},
};

class RoipredictNotRegular : public RoipredictRun, public testing::WithParamInterface<NotRegularCase>
{
};

TEST_P(RoipredictNotRegular, IsRefusedWithoutBlocking)
{
    const NotRegularCase& c = GetParam();
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    std::vector<std::string> args = {"features.mdl", "coords.mdl", "surf.vtk", "fibers.vtk", dir + "/out", "-r",
                                     "rois.mat"};
    if (c.option == nullptr)
        args[c.position] = c.file;
    else if (std::string(c.option) == "-r")
        args.back() = c.file;
    else
        args.insert(args.end(), {c.option, c.file});
    const ProgramRun run = RunProgram(kProgram, args, dir, {20, -1});
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.polydata ? std::string("Can not read polydata file ") + c.file + ": not a regular file\n"
                                  : std::string("Error while opening file :") + c.file + "\n");
    EXPECT_FALSE(AnyOutput());
}

INSTANTIATE_TEST_SUITE_P(Inputs, RoipredictNotRegular, testing::ValuesIn(kNotRegularCases), zrn_test::CaseName());

// A model that cannot be read (the first bytes of /proc/self/mem never can) is
// a failure, not an empty model with nothing to predict.
TEST_F(RoipredictRun, AModelThatCannotBeReadEndsTheRun)
{
    for (const std::string which : {"features", "coords"})
    {
        const ProgramRun run = which == "features" ? Run({"-r", "rois.mat"}, "/proc/self/mem")
                                                   : Run({"-r", "rois.mat"}, "features.mdl", "/proc/self/mem");
        EXPECT_EQ(run.status, 1) << which;
        EXPECT_EQ(run.err, "Error while reading file :/proc/self/mem\n") << which;
        EXPECT_EQ(OwnLines(run.out), "") << which;
        EXPECT_FALSE(AnyOutput()) << which;
    }
}

// Two results that are one file (a link to a result still to be written, a
// hard link of an existing one) are refused before anything is read.
TEST_F(RoipredictRun, ResultsThatAreOneFileAreRefused)
{
    const struct
    {
        const char* other; // the result out.featureDis is a second name of
        zrn_test::LinkKind kind;
    } cases[] = {{"out.spaceDis", zrn_test::LinkKind::Symbolic}, {"out.allMat", zrn_test::LinkKind::Hard}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.other);
        for (const char* ending : {".allMat", ".spaceDis", ".featureDis"})
            std::remove((dir + "/out" + ending).c_str());
        if (c.kind == zrn_test::LinkKind::Hard)
            WriteFile(dir + "/" + c.other, "old\n");
        Link(c.other, "out.featureDis", c.kind);
        const ProgramRun run = RunProgram(
            kProgram, {"features.mdl", "coords.mdl", "nothing.vtk", "nothing.vtk", dir + "/out", "-r", "rois.mat"}, dir);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "the output " + dir + "/out.featureDis is the same file as the output " + dir + "/" +
                               c.other + ", which it would overwrite\n");
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(Exists(dir + "/" + c.other), c.kind == zrn_test::LinkKind::Hard);
        if (c.kind == zrn_test::LinkKind::Hard)
        {
            EXPECT_EQ(ReadFile(dir + "/" + c.other), "old\n");
        }
    }
}

// The ".allMat" result that names the "-r" matrix is the matrix updated with
// the new column: written to a new file beside the matrix (through a link,
// beside the file it names) and renamed over it, its permission bits kept.
TEST_F(RoipredictRun, TheAllMatUpdatesTheROIMatrixInPlace)
{
    ASSERT_EQ(mkdir((dir + "/m").c_str(), 0755), 0);
    const struct
    {
        const char* what;
        const char* matrix; // the file that holds the matrix
        const char* link;   // nullptr: the prefix names the matrix itself; else a link to it named by the prefix
        const char* roiOption;
    } cases[] = {
        {"the matrix itself", "acc.allMat", nullptr, "acc.allMat"},
        {"another spelling", "acc.allMat", nullptr, "./acc.allMat"},
        {"the result a link to the matrix", "m/real.mat", "acc.allMat", "m/real.mat"},
        {"the matrix named through the link", "m/real.mat", "acc.allMat", "acc.allMat"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (const char* name : {"acc.allMat", "acc.spaceDis", "acc.featureDis", "m/real.mat"})
            std::remove((dir + "/" + name).c_str());
        WriteFile(dir + "/" + c.matrix, ReadFile(dir + "/rois.mat"));
        ASSERT_EQ(chmod((dir + "/" + c.matrix).c_str(), 0604), 0);
        if (c.link)
            Link(std::string("m/real.mat"), c.link, zrn_test::LinkKind::Symbolic);
        const ProgramRun run = RunProgram(
            kProgram, {"features.mdl", "coords.mdl", "surf.vtk", "fibers.vtk", "acc", "-r", c.roiOption}, dir);
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(ReadFile(dir + "/" + c.matrix), "1 2 6 \n3 4 -1 \n5 6 2 \n");
        EXPECT_EQ(ReadFile(dir + "/acc.spaceDis"), "2\n-1\n0.921954\n");
        struct stat info;
        ASSERT_EQ(lstat((dir + "/" + c.matrix).c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0604u);
        if (c.link)
        {
            EXPECT_EQ(zrn_test::LinkTarget(dir + "/" + c.link), "m/real.mat");
        }
        EXPECT_EQ(FilesIn(dir + "/m"), c.link ? std::vector<std::string>{"real.mat"} : std::vector<std::string>{});
    }
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"acc.allMat", "acc.featureDis", "acc.spaceDis", "coords.mdl",
                                                      "features.mdl", "fibers.vtk", "m", "rois.mat", "strip.mhd",
                                                      "surf.vtk"}));
}

// An update that cannot be written leaves the matrix as it was and no new file.
TEST_F(RoipredictRun, AFailedInPlaceUpdateKeepsTheROIMatrix)
{
    // Longer than the 100 bytes the disk takes (which the message fits in).
    const std::string row = "100001 100002 100003 100004 100005 100006 100007 100008 100009 \n";
    const std::string matrix = row + row + row;
    WriteFile(dir + "/acc.allMat", matrix);
    const std::vector<std::string> args = {"features.mdl", "coords.mdl", "surf.vtk", "fibers.vtk", "acc",
                                           "-r",           "acc.allMat"};
    ProgramRun run = RunProgram(kProgram, args, dir, {0, 100});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Error while writing file :acc.allMat\n");
    EXPECT_EQ(ReadFile(dir + "/acc.allMat"), matrix);
    EXPECT_FALSE(Exists(dir + "/acc.spaceDis"));

    const zrn_test::FullFileSystem full(dir + "/full", {{"acc.allMat", matrix}});
    if (!full.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (mounting needs root)";
    run = RunProgram(kProgram,
                     {"features.mdl", "coords.mdl", "surf.vtk", "fibers.vtk", "full/acc", "-r", "full/acc.allMat"}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Error while writing file :full/acc.allMat\n");
    EXPECT_EQ(full.Files(), std::vector<std::string>{"acc.allMat"});
    EXPECT_EQ(ReadFile(full.Path("acc.allMat")), matrix);
}

} // namespace
