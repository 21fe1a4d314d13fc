// ostrel3 run as users run it: five results over the same ten models merged
// into one profile of fifteen subjects. The strip subject of stripFixture.h
// stands in for every subject where only names matter; a generated sample set
// shows that every merged subject keeps its own surface, fibres and vertices.

#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "profileTestSupport.h"
#include "sampleData.h"
#include "stripFixture.h"

using namespace zrn_test;

namespace
{

const std::string kOstrel3 = OSTREL3_BINARY;
// Rows the merged matrix takes from each later result; the first matrix may hold more.
const int kROIs = 358;

std::string SurfName(int result, int subject)
{
    return "surf." + std::to_string(result) + "." + std::to_string(subject) + ".vtk";
}

std::string FiberName(int result, int subject)
{
    return "fibers." + std::to_string(result) + "." + std::to_string(subject) + ".vtk";
}

// Five results on strip copies. Result j names its own surface and fibre
// files; matrix j holds (k + s + j) % 33 at row k, column s, so that the
// merged matrix holds (k + s) % 33 at every row k below 358 and column s.
class Ostrel3Run : public WorkDirTest
{
public: // the cases of InputLimitsStopTheRun change the files through these
    // Writes five results of eleven subjects each. Every list and matrix is complete, but surface
    // and fibre files exist only for the fifteen subjects that end up in the merged set.
    void SetUp() override
    {
        WorkDirTest::SetUp();
        for (int j = 0; j < 5; ++j)
        {
            WriteResultLists(j, 11);
            // Result 0 gives all 11 subjects and results 1 to 4 give just subject 10, so 11 + 4 =
            // 15 pairs are written. The later lists still name their ten models, for which no file
            // exists; a run that opened one would not find it.
            for (int s = 0; s < 11; ++s)
                if (j == 0 || s == 10)
                {
                    Write(SurfName(j, s), zrn_test::StripSurfaceText());
                    Write(FiberName(j, s), zrn_test::StripFibersText());
                }
            // Column 10 of matrix j becomes merged column 10 + j and holds (k + 10 + j) % 33,
            // which is (k + s) % 33 for s = 10 + j. The offset j in the formula is there for this.
            WriteMatrix(j, kROIs, 11);
        }
        WriteListOfLists("surf.lists", "surf", 5);
        WriteListOfLists("fiber.lists", "fiber", 5);
        WriteListOfLists("mat.lists", "mat", 5);
    }

    // Writes the surface list and the fibre list of result j with the same number of names, one
    // per line. The files named are not created, so a caller that adds a subject has to write them
    // too.
    void WriteResultLists(int j, int subjects)
    {
        std::string surfs, fibers;
        for (int s = 0; s < subjects; ++s)
        {
            surfs += SurfName(j, s) + "\n";
            fibers += FiberName(j, s) + "\n";
        }
        Write("surf." + std::to_string(j) + ".list", surfs);
        Write("fiber." + std::to_string(j) + ".list", fibers);
    }

    // longRow, when given, holds one value more.
    void WriteMatrix(int j, int rows, int columns, const std::string& extraRows = "", int longRow = -1)
    {
        std::ostringstream text;
        for (int k = 0; k < rows; ++k)
        {
            // The comparison adds 1 for the chosen row and 0 for the others; the default of -1
            // matches no row.
            for (int s = 0; s < columns + (k == longRow); ++s)
                text << (k + s + j) % 33 << " ";
            text << "\n";
        }
        // extraRows goes in as it is, behind the regular rows, so it must bring its own line
        // breaks.
        Write("mat." + std::to_string(j) + ".allMat", text.str() + extraRows);
    }

    void WriteListOfLists(const std::string& name, const std::string& kind, int entries)
    {
        std::string text;
        for (int j = 0; j < entries; ++j)
            text += kind + "." + std::to_string(j) + (kind == "mat" ? ".allMat\n" : ".list\n");
        Write(name, text);
    }

    // A fresh working directory with the five standard results.
    void Reset()
    {
        // A change made by an earlier case, such as an added file or a shorter list, goes with the
        // old directory.
        WorkDirTest::TearDown();
        SetUp();
    }

    ProgramRun Ostrel3(const std::vector<std::string>& options = {}) { return Ostrel3Named("out.profile", options); }

    // The four positional words come first; the options have to follow them, since the program
    // reads options only after those words.
    ProgramRun Ostrel3Named(const std::string& profile, const std::vector<std::string>& options)
    {
        std::vector<std::string> args = {"surf.lists", "fiber.lists", "mat.lists", profile};
        args.insert(args.end(), options.begin(), options.end());
        return Run(kOstrel3, args);
    }
};

// Compares the whole profile and the program's own output with texts built from the merging rule:
// subjects 0 to 10 from result 0, then subject 10 of results 1 to 4 as 11 to 14.
TEST_F(Ostrel3Run, MergesFiveResultsIntoFifteenSubjects)
{
    const ProgramRun run = Ostrel3({"-p", "models/", "-P", "pred/"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    std::string expected = "SURFACES 15\n";
    for (int s = 0; s < 11; ++s)
        expected += SurfName(0, s) + "\n";
    for (int j = 1; j < 5; ++j)
        expected += SurfName(j, 10) + "\n";
    for (int k = 0; k < kROIs; ++k)
    {
        expected += "ROI roi." + std::to_string(k) + "\n";
        for (int s = 0; s < 15; ++s)
            expected += std::string(s > 9 ? "pred/" : "models/") + "fiber.roi.sub." + std::to_string(s) + ".sid." +
                        std::to_string((k + s) % 33) + ".vtk\n";
    }
    const std::string profile = Read("out.profile");
    // One heading and 15 surfaces, then 358 blocks of one heading and 15 fibre names: 16 + 358 *
    // 16 = 5744.
    EXPECT_EQ(CountLines(profile), 5744);
    EXPECT_EQ(profile, expected);

    std::string own = "all surfs: 15\nall fibers: 15\n";
    for (int i = 0; i < 15; ++i)
        own += "**************************************\nbuilding joint model : " + std::to_string(i) + "\n";
    own += "roi number : 358\nsubject number :15\n";
    for (int k = 0; k < kROIs; ++k)
        own += "index: " + std::to_string(k) + "\n";
    EXPECT_EQ(OwnLines(run.out), own);
}

// A 359th row in the first matrix makes one more ROI, with all 15 values taken from that row
// alone.
TEST_F(Ostrel3Run, RowsBeyond358OfTheOtherMatricesAreNeverRead)
{
    // One value is too short for a row of a result, so the run can succeed just because this row
    // is skipped.
    WriteMatrix(2, kROIs, 11, "1\n");
    WriteMatrix(0, kROIs, 11, "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14\n");
    const ProgramRun run = Ostrel3();
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("roi number : 359\nsubject number :15\n"), std::string::npos);
    const std::string profile = Read("out.profile");
    EXPECT_EQ(CountLines(profile), 5744 + 16);
    std::string lastBlock = "ROI roi.358\n";
    for (int s = 0; s < 15; ++s)
        lastBlock += "./fiber.roi.sub." + std::to_string(s) + ".sid." + std::to_string(s) + ".vtk\n";
    EXPECT_EQ(profile.substr(profile.size() - lastBlock.size()), lastBlock);
}

TEST_F(Ostrel3Run, SaveOptionsChooseTheSubjects)
{
    struct Case
    {
        std::vector<std::string> options;
        int firstSaved; // lowest subject with bundle files, 15 for none
    };
    // "-s" alone saves nothing: it narrows what "-f" saves from all 15 subjects to 10 to 14. "-M"
    // changes how fibres are found, not which subjects are saved.
    const Case cases[] = {{{}, 15}, {{"-s"}, 15}, {{"-f"}, 0}, {{"-f", "-s"}, 10}, {{"-s", "-f", "-M", "strip.mhd"}, 10}};
    Write("strip.mhd", zrn_test::StripGridText());
    std::string firstProfile;
    for (const Case& c : cases)
    {
        const ProgramRun run = Ostrel3(c.options);
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        std::set<int> subjects;
        const std::set<std::string> files = BundleFiles();
        for (const std::string& name : files)
        {
            // Cuts off the fixed start of the name; stoi then reads the subject and stops at the
            // next dot, so "fiber.roi.sub.12.sid.3.vtk" gives 12.
            subjects.insert(std::stoi(name.substr(std::string("fiber.roi.sub.").size())));
            // All cases share one directory, so a file left here would count for the next case
            // too.
            std::remove(Path(name).c_str());
        }
        std::set<int> expected;
        for (int s = c.firstSaved; s < 15; ++s)
            expected.insert(s);
        EXPECT_EQ(subjects, expected) << c.options.size();
        // Every column runs over the 33 strip vertices: one file per subject and vertex.
        EXPECT_EQ(files.size(), 33u * expected.size());
        const std::string profile = Read("out.profile");
        if (firstProfile.empty())
            firstProfile = profile;
        EXPECT_EQ(profile, firstProfile);
    }
}

TEST_F(Ostrel3Run, InputLimitsStopTheRun)
{
    struct Case
    {
        const char* what;
        std::function<void(Ostrel3Run&)> change;
        std::string message;
    };
    // A change keeps the rest of the set in order so that the intended check is the one that
    // fails. The extra name in the first surface list gives 12 + 4 = 16 merged surfaces, and the
    // long row 5 holds 11 + 1 = 12 values.
    const Case cases[] = {
        {"four surface lists", [](Ostrel3Run& t) { t.WriteListOfLists("surf.lists", "surf", 4); },
         "surf.lists names 4 files"},
        {"six fibre lists", [](Ostrel3Run& t) { t.WriteListOfLists("fiber.lists", "fiber", 6); },
         "fiber.lists names 6 files"},
        {"later surface list of ten", [](Ostrel3Run& t) { t.WriteResultLists(3, 10); }, "surf.3.list names 10"},
        {"merged lists of different length",
         [](Ostrel3Run& t) { t.Write("surf.0.list", t.Read("surf.0.list") + "extra.vtk\n"); },
         "merged surface list names 16"},
        {"four matrices", [](Ostrel3Run& t) { t.WriteListOfLists("mat.lists", "mat", 4); },
         "mat.lists names 4 files"},
        {"first matrix of 357 rows", [](Ostrel3Run& t) { t.WriteMatrix(0, 357, 11); }, "mat.0.allMat holds 357 rows"},
        {"later matrix of 357 rows", [](Ostrel3Run& t) { t.WriteMatrix(4, 357, 11); }, "mat.4.allMat holds 357 rows"},
        {"later matrix with a short row", [](Ostrel3Run& t) { t.WriteMatrix(2, kROIs, 10); },
         "row 0 of mat.2.allMat holds 10 values"},
        {"first lists longer than the first matrix's rows",
         [](Ostrel3Run& t) {
             // Both lists grow to 12 names, and the two files for the new subject are written too,
             // so the one thing left wrong is the matrix with its 11 columns.
             t.WriteResultLists(0, 12);
             t.Write(SurfName(0, 11), zrn_test::StripSurfaceText());
             t.Write(FiberName(0, 11), zrn_test::StripFibersText());
         },
         "row 0 of mat.0.allMat holds 11 values, but the first surface and fibre lists name 12"},
        {"first matrix with one long row",
         [](Ostrel3Run& t) { t.WriteMatrix(0, kROIs, 11, "", 5); },
         "row 5 of mat.0.allMat holds 12 values"},
        {"short row beyond 358 in the first matrix", [](Ostrel3Run& t) { t.WriteMatrix(0, kROIs, 11, "1 2 3\n"); },
         "row 358 of the ROI matrix holds 3 values"},
    };
    for (const Case& c : cases)
    {
        // Each change starts from the standard files, or the damage of the case before could
        // trigger its own message.
        Reset();
        c.change(*this);
        // With "-f" a run that got too far would also leave bundle files, which the last check
        // looks for.
        const ProgramRun run = Ostrel3({"-f"});
        EXPECT_TRUE(StoppedWith(run, c.message)) << c.what << "\n" << run.out.substr(run.out.size() > 300 ? run.out.size() - 300 : 0);
        // Every limit the names rely on is checked before the first joint model is built.
        EXPECT_EQ(run.out.find("building joint model"), std::string::npos) << c.what;
        EXPECT_FALSE(Exists("out.profile")) << c.what;
        EXPECT_TRUE(BundleFiles().empty()) << c.what;
    }
}

// The profile or a saved bundle file that is one of the inputs (the lists of
// lists, the lists, the matrices, the merged surface and fibre files), under
// another spelling or through a link, stops the run before anything is
// written, the input unchanged.
TEST_F(Ostrel3Run, OutputsOverInputsStopTheRun)
{
    // A case without link names gives the input directly as the profile. The saved bundle of
    // subject 12 at vertex 12 is a real output: row 0 holds (0 + 12) % 33 = 12 in column 12.
    const std::vector<OutputOverInput> cases = {
        {"profile is the list of matrices", "./mat.lists", nullptr, nullptr, LinkKind::Symbolic, {},
         "./mat.lists is the same file as the input mat.lists"},
        {"profile links to a later surface list", "out.profile", "out.profile", "surf.3.list", LinkKind::Symbolic, {},
         "out.profile is the same file as the input surf.3.list"},
        {"profile is a hard link of a later matrix", "out.profile", "out.profile", "mat.4.allMat", LinkKind::Hard, {},
         "out.profile is the same file as the input mat.4.allMat"},
        {"profile is a merged fibre file", "./fibers.2.10.vtk", nullptr, nullptr, LinkKind::Symbolic, {},
         "./fibers.2.10.vtk is the same file as the input fibers.2.10.vtk"},
        {"saved bundle links to the list of fibre lists", "out.profile", "fiber.roi.sub.12.sid.12.vtk", "fiber.lists",
         LinkKind::Symbolic, {"-f", "-s"}, "./fiber.roi.sub.12.sid.12.vtk is the same file as the input fiber.lists"},
    };
    ExpectEachOutputOverInputStops(kOstrel3, {"surf.lists", "fiber.lists", "mat.lists"}, cases, [&] { Reset(); });
}

// The profile and a saved bundle that are one file stop the run before any
// joint model is built.
TEST_F(Ostrel3Run, AProfileNamedAsASavedBundleStopsTheRun)
{
    // Row 0 puts vertex 12 in column 12, so with "-f" this name is also one of the bundles to be
    // saved. Here the clash is between two outputs, which no comparison with the inputs would
    // find.
    const ProgramRun run = Ostrel3Named("fiber.roi.sub.12.sid.12.vtk", {"-f", "-s"});
    EXPECT_TRUE(StoppedWith(run, "the output ./fiber.roi.sub.12.sid.12.vtk is the same file as the output "
                                 "fiber.roi.sub.12.sid.12.vtk, which it would overwrite, i'll quit"))
        << run.out;
    EXPECT_EQ(run.out.find("building joint model"), std::string::npos);
    EXPECT_TRUE(BundleFiles().empty());
}

TEST_F(Ostrel3Run, InputsThatAreNotRegularFilesStopTheRun)
{
    const std::vector<NotRegularInput> cases = {
        {"list of surface lists", {"fifo", "fiber.lists", "mat.lists", "out.profile"}, "fifo"},
        {"list of surface lists of zeros", {"/dev/zero", "fiber.lists", "mat.lists", "out.profile"}, "/dev/zero"},
        {"list of fibre lists", {"surf.lists", "fifo", "mat.lists", "out.profile"}, "fifo"},
        {"list of matrices", {"surf.lists", "fiber.lists", "fifo", "out.profile"}, "fifo"},
        {"list of matrices of zeros", {"surf.lists", "fiber.lists", "/dev/zero", "out.profile"}, "/dev/zero"},
        {"listed matrix", {"surf.lists", "fiber.lists", "fifo.lists", "out.profile"}, "fifo"},
        {"listed surface list", {"fifo.lists", "fiber.lists", "mat.lists", "out.profile"}, "fifo"},
    };
    // The list keeps five names, so the count is right and the run gets as far as the entry that
    // is a fifo.
    Write("fifo.lists", "mat.0.allMat\nmat.1.allMat\nfifo\nmat.3.allMat\nmat.4.allMat\n");
    // The last case is held back, because it needs fifo.lists to name surface lists instead of
    // matrices.
    ExpectEachNotRegularInputStops(kOstrel3, {cases.begin(), cases.end() - 1}, [] {});
    Write("fifo.lists", "surf.0.list\nsurf.1.list\nsurf.2.list\nfifo\nsurf.4.list\n");
    ExpectEachNotRegularInputStops(kOstrel3, {cases.back()}, [] {});
}

// A read error must not pass for the end of a short matrix: the run reports the file by name and
// stops before the joint models are built.
TEST_F(Ostrel3Run, AMatrixThatCannotBeReadStopsTheRun)
{
    // The first bytes of /proc/self/mem can never be read.
    Write("mat.lists", "mat.0.allMat\nmat.1.allMat\n/proc/self/mem\nmat.3.allMat\nmat.4.allMat\n");
    const ProgramRun run = Ostrel3();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Error while reading file :/proc/self/mem\n");
    EXPECT_EQ(run.out.find("building joint model"), std::string::npos);
    EXPECT_FALSE(Exists("out.profile"));
}

// A profile that cannot take its lines: on a link to /dev/full (which stays),
// on a disk that fills after 8 kB, and on a full file system.
TEST_F(Ostrel3Run, AProfileThatCannotBeWrittenEndsTheRun)
{
    // Opening /dev/full works and writing to it fails, so the error appears in the writing itself.
    zrn_test::LinkFile("/dev/full", Path("out.profile"), zrn_test::LinkKind::Symbolic);
    ProgramRun run = Ostrel3();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Error while writing file :out.profile\n");
    // The link must survive the failed run, while the regular file of the next part must be gone.
    EXPECT_EQ(zrn_test::LinkTarget(Path("out.profile")), "/dev/full");

    // Without this the next run would write through the link to /dev/full again and not meet the
    // size limit.
    std::remove(Path("out.profile").c_str());
    // The profile's 5744 lines take far more than 8192 bytes, so the limit is hit part of the way
    // through and the started file has to be gone afterwards.
    run = RunProgram(kOstrel3, {"surf.lists", "fiber.lists", "mat.lists", "out.profile"}, dir, {0, 8192});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Error while writing file :out.profile\n");
    EXPECT_FALSE(Exists("out.profile"));

    const zrn_test::FullFileSystem full(Path("full"));
    // The two parts above have already been checked at this point, so a machine without the right
    // to mount skips just the last one.
    if (!full.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (mounting needs root)";
    run = Run(kOstrel3, {"surf.lists", "fiber.lists", "mat.lists", "full/out.profile"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Error while writing file :full/out.profile\n");
    EXPECT_EQ(full.Files(), std::vector<std::string>{});
}

TEST_F(Ostrel3Run, UsageAndOptionErrors)
{
    const ProgramRun usage = Run(kOstrel3, {"surf.lists", "fiber.lists", "mat.lists"});
    EXPECT_EQ(usage.status, 1);
    // rfind with position 0 can match only at the start, so a result of 0 means that the text
    // begins with the usage.
    EXPECT_EQ(usage.err.rfind("\nthis app generates profile for vandrel2 after the prediction pipeline. \n"
                              " there are 15 subjects, the first 10 are models, and the rest are predicted "
                              "subjects.\n\nUsage: \nappName allSurfList allFibersList allMatList outputProfile "
                              "[options] \n the allMatList contains five filenames of predicted *.allMat file. \n",
                              0),
              0u)
        << usage.err;
    EXPECT_NE(usage.err.find("\t-s\tonly save predicted subjects"), std::string::npos);

    for (const char* option : {"-T", "-t"})
    {
        const ProgramRun run = Ostrel3({option});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(std::string(option) + ": Option doesn't exist!\n"), std::string::npos) << run.err;
        EXPECT_FALSE(Exists("out.profile"));
    }
}

// Five results over one generated sample set: result j (j = 1..4) predicts
// model subject j again, at that subject's own landmark vertices. Merged
// subject 10 + j is then model subject j, so its bundle files must equal
// those of subject j byte for byte.
class Ostrel3SampleRun : public WorkDirTest
{
};

// Uses generated subjects that differ, where the strip would hide a mix-up: identical subjects
// give the same bundle whichever one is used.
TEST_F(Ostrel3SampleRun, EveryMergedSubjectKeepsItsOwnModelAndVertices)
{
    ZRN::Samples::Params params;
    params.vertices = 1000;
    params.fibers = 1500;
    std::ostringstream log;
    const ZRN::Samples::SampleSetFiles files = ZRN::Samples::WriteSampleSet(params, dir, log);

    std::vector<std::vector<int>> models;
    {
        std::ifstream in(files.roiMatrix);
        std::string line;
        while (std::getline(in, line))
        {
            std::istringstream values(line);
            models.emplace_back();
            for (int v; values >> v;)
                models.back().push_back(v);
        }
    }
    std::vector<int> truth;
    {
        std::ifstream in(files.trueROIs);
        for (int v; in >> v;)
            truth.push_back(v);
    }
    ASSERT_EQ(models.size(), 358u);
    ASSERT_EQ(truth.size(), 358u);

    const std::string surfaces = Read("surfaces.list"), fibers = Read("fibers.list");
    std::string surfLists, fiberLists, matLists;
    for (int j = 0; j < 5; ++j)
    {
        std::vector<std::string> surfNames, fiberNames;
        std::istringstream s(surfaces), f(fibers);
        for (std::string name; s >> name;)
            surfNames.push_back(name);
        for (std::string name; f >> name;)
            fiberNames.push_back(name);
        ASSERT_EQ(surfNames.size(), 11u);
        std::ostringstream matrix;
        for (int k = 0; k < 358; ++k)
        {
            for (int m = 0; m < 10; ++m)
                matrix << models[k][m] << " ";
            // For j = 2, column 10 repeats column 2, just as surface and fibre entry 10 repeat
            // entry 2; all three must name the same subject or the bundles would differ.
            matrix << (j == 0 ? truth[k] : models[k][j]) << " \n";
        }
        if (j > 0)
        {
            surfNames[10] = surfNames[j];
            fiberNames[10] = fiberNames[j];
        }
        std::string surfText, fiberText;
        for (int s = 0; s < 11; ++s)
        {
            surfText += surfNames[s] + "\n";
            fiberText += fiberNames[s] + "\n";
        }
        const std::string n = std::to_string(j);
        Write("surf." + n + ".list", surfText);
        Write("fiber." + n + ".list", fiberText);
        Write("mat." + n + ".allMat", matrix.str());
        surfLists += "surf." + n + ".list\n";
        fiberLists += "fiber." + n + ".list\n";
        matLists += "mat." + n + ".allMat\n";
    }
    Write("surf.lists", surfLists);
    Write("fiber.lists", fiberLists);
    Write("mat.lists", matLists);

    const ProgramRun run = Run(kOstrel3, {"surf.lists", "fiber.lists", "mat.lists", "out.profile", "-f"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    std::istringstream profile(Read("out.profile"));
    std::string line;
    std::getline(profile, line);
    EXPECT_EQ(line, "SURFACES 15");
    std::vector<std::string> merged;
    for (int s = 0; s < 15 && std::getline(profile, line); ++s)
        merged.push_back(line);
    for (int j = 1; j < 5; ++j)
        EXPECT_EQ(merged[10 + j], merged[j]);
    // Result 0 keeps the predicted subject of its own, so its surface must not be that of model 0.
    EXPECT_NE(merged[10], merged[0]);

    long nonEmpty = 0;
    for (int k = 0; k < 358; ++k)
    {
        ASSERT_TRUE(std::getline(profile, line));
        ASSERT_EQ(line, "ROI roi." + std::to_string(k));
        std::vector<std::string> names(15);
        for (std::string& name : names)
            ASSERT_TRUE(std::getline(profile, name));
        EXPECT_EQ(names[10], "./fiber.roi.sub.10.sid." + std::to_string(truth[k]) + ".vtk");
        for (int j = 1; j < 5; ++j)
        {
            // The names differ in the subject number alone, as subjects j and 10 + j share the
            // vertex; their contents are compared next.
            ASSERT_EQ(names[10 + j], "./fiber.roi.sub." + std::to_string(10 + j) + ".sid." +
                                         std::to_string(models[k][j]) + ".vtk");
            const std::string model = Read(names[j]);
            // Two empty texts would be equal too, so the model's file must hold something first.
            ASSERT_FALSE(model.empty()) << names[j];
            EXPECT_EQ(Read(names[10 + j]), model) << names[10 + j];
        }
        const BundleCounts counts = ReadBundle(Path(names[10]));
        EXPECT_TRUE(counts.read) << names[10];
        // Adds 1 for a bundle with at least one line; more than 179 of 358 means more than half.
        nonEmpty += counts.lines > 0;
    }
    EXPECT_FALSE(std::getline(profile, line));
    // The generated fibres reach most landmarks.
    EXPECT_GT(nonEmpty, 179);
}

} // namespace
