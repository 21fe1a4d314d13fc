// ostrel run as users run it, on copies of the hand-made strip subject of
// stripFixture.h. Its 3-ring bundles, worked out from the strip's rings:
//   per triangle: vertex 0 {Z}, 10 {Z, X}, 20 {X}, 24 and 32 {};
//   by grid cubes ("-M"): vertex 0 {Z}, 10 {X}, 20 {X}, 24 {X}, 32 {}.
// Each fibre has 18 points.

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vtkPolyData.h>

#include "profileTestSupport.h"
#include "stripFixture.h"

using namespace zrn_test;

namespace
{

// The build must define OSTREL_BINARY as the path of the program under test. The tests start it as
// a separate process, so they see its exit status, its two output streams and the files it leaves.
const std::string kOstrel = OSTREL_BINARY;
// Turns an expected fibre count into an expected point count, for example 2 fibres into 36 points.
// It must agree with the fibres that StripFibersText() writes.
const int kFiberPoints = 18;

// Two subjects "a" and "b", both the strip.
class OstrelRun : public WorkDirTest
{
protected:
    // This override hides the base version from gtest, so the base set-up has to be called by
    // hand, and before the first file is written.
    void SetUp() override
    {
        WorkDirTest::SetUp();
        // The files of "c" are written for all tests, but the lists below name just "a" and "b". A
        // test brings in "c" by rewriting the lists, as UseThreeSubjects does.
        for (const char* name : {"a", "b", "c"})
        {
            Write(std::string(name) + ".surf.vtk", zrn_test::StripSurfaceText());
            Write(std::string(name) + ".fibers.vtk", zrn_test::StripFibersText());
        }
        Write("strip.mhd", zrn_test::StripGridText());
        Write("surfs.list", "a.surf.vtk\nb.surf.vtk\n");
        Write("fibers.list", "a.fibers.vtk\nb.fibers.vtk\n");
    }

    // Writes the matrix to rois.mat, replacing that of an earlier call, and runs the program with
    // the standard four file words. The two list files are used as they stand, so a test that
    // needs other lists must write them before this call. A profile left by an earlier call stays
    // in place unless the run replaces it.
    ProgramRun Ostrel(const std::string& matrix, const std::vector<std::string>& options = {})
    {
        Write("rois.mat", matrix);
        std::vector<std::string> args = {"surfs.list", "fibers.list", "rois.mat", "out.profile"};
        // Options go after the four file words, the order the program's usage text gives.
        args.insert(args.end(), options.begin(), options.end());
        return Run(kOstrel, args);
    }

    // Replaces both lists. With fibreLists other than 3 the third subject has a surface but no
    // fibres, so no model can be built for it. The names stand on one line here and on separate
    // lines in SetUp, so both layouts get used.
    void UseThreeSubjects(int fibreLists = 3)
    {
        Write("surfs.list", "a.surf.vtk b.surf.vtk c.surf.vtk\n");
        Write("fibers.list", fibreLists == 3 ? "a.fibers.vtk b.fibers.vtk c.fibers.vtk\n"
                                             : "a.fibers.vtk b.fibers.vtk\n");
    }
};

// The row must bring its own newline, since none is added between copies; 0 rows give an empty
// text.
std::string RepeatedRows(int rows, const std::string& row)
{
    std::string text;
    for (int k = 0; k < rows; ++k)
        text += row;
    return text;
}

TEST_F(OstrelRun, WritesTheProfileAndReportsEveryStep)
{
    // Two ROIs on vertex 7 of subject a; five words run with every default.
    const ProgramRun run = Ostrel("7 9\n7 4\n");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // A matrix row is an ROI and a column is a subject: row 0, "7 9", puts roi.0 on vertex 7 of
    // subject 0 and on vertex 9 of subject 1. The vertex number becomes the "sid" part of the
    // name.
    EXPECT_EQ(Read("out.profile"), "SURFACES 2\n"
                                   "a.surf.vtk\n"
                                   "b.surf.vtk\n"
                                   "ROI roi.0\n"
                                   "./fiber.roi.sub.0.sid.7.vtk\n"
                                   "./fiber.roi.sub.1.sid.9.vtk\n"
                                   "ROI roi.1\n"
                                   "./fiber.roi.sub.0.sid.7.vtk\n"
                                   "./fiber.roi.sub.1.sid.4.vtk\n");
    // The whole report is compared, so its order and uneven spacing count too: "roi number : 2"
    // has a blank after the colon and "subject number :2" has none.
    EXPECT_EQ(OwnLines(run.out), "all surfs: 2\n"
                                 "all fibers: 2\n"
                                 "**************************************\n"
                                 "building joint model : 0\n"
                                 "**************************************\n"
                                 "building joint model : 1\n"
                                 "roi number : 2\n"
                                 "subject number :2\n"
                                 "index: 0\n"
                                 "index: 1\n");
    // The profile names four bundle entries, yet without "-f" none of those files is written.
    EXPECT_TRUE(BundleFiles().empty());
}

TEST_F(OstrelRun, PrefixesAreUsedAsGiven)
{
    struct Case
    {
        std::vector<std::string> options;
        std::string subject0, subject1;
    };
    // A prefix is put before the file name as plain text with no slash added, so "out" gives
    // "outfiber.roi...". A prefix not given stays "./", and of two "-p" the last one counts. The
    // directories need not exist, because nothing is saved without "-f".
    const Case cases[] = {
        {{"-p", "models/", "-P", "pred/"}, "models/fiber.roi.sub.0.sid.7.vtk", "pred/fiber.roi.sub.1.sid.9.vtk"},
        {{"-p", "out", "-P", "x"}, "outfiber.roi.sub.0.sid.7.vtk", "xfiber.roi.sub.1.sid.9.vtk"},
        {{"-P", "/abs/dir/"}, "./fiber.roi.sub.0.sid.7.vtk", "/abs/dir/fiber.roi.sub.1.sid.9.vtk"},
        {{"-p", "a/", "-p", "b/"}, "b/fiber.roi.sub.0.sid.7.vtk", "./fiber.roi.sub.1.sid.9.vtk"},
    };
    for (const Case& c : cases)
    {
        const ProgramRun run = Ostrel("7 9\n", c.options);
        ASSERT_EQ(run.status, 0) << c.options[0] << run.err;
        // The other lines are the same for all cases, so a difference can come from the two bundle
        // names alone.
        EXPECT_EQ(Read("out.profile"),
                  "SURFACES 2\na.surf.vtk\nb.surf.vtk\nROI roi.0\n" + c.subject0 + "\n" + c.subject1 + "\n");
    }
}

TEST_F(OstrelRun, OnlyTheLastColumnTakesThePredictedPrefix)
{
    UseThreeSubjects();
    // This must follow UseThreeSubjects, which would overwrite the list. It names four surfaces
    // for three matrix columns; extra.vtk is never created, and the run must still succeed.
    Write("surfs.list", "a.surf.vtk b.surf.vtk c.surf.vtk extra.vtk\n");
    const ProgramRun run = Ostrel("-1 0 12\n", {"-p", "models/", "-P", "pred/"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The number of subjects comes from the columns, so the fourth surface is left out and
    // "SURFACES 3" is written. "-P" applies to column 2, the last, and "-p" to columns 0 and 1.
    // Vertex -1 is copied into its name unchecked because no bundle is saved.
    EXPECT_EQ(Read("out.profile"), "SURFACES 3\na.surf.vtk\nb.surf.vtk\nc.surf.vtk\nROI roi.0\n"
                                   "models/fiber.roi.sub.0.sid.-1.vtk\n"
                                   "models/fiber.roi.sub.1.sid.0.vtk\n"
                                   "pred/fiber.roi.sub.2.sid.12.vtk\n");
}

TEST_F(OstrelRun, ProfileOfElevenSubjectsAnd358ROIs)
{
    std::string surfs, fibers, row;
    for (int s = 0; s < 11; ++s)
    {
        surfs += "a.surf.vtk\n";
        fibers += "a.fibers.vtk\n";
        // Subject s gets vertex s in all rows, so a swapped column would show up as a name whose
        // "sub" and "sid" numbers differ.
        row += std::to_string(s) + " ";
    }
    Write("surfs.list", surfs);
    Write("fibers.list", fibers);
    const ProgramRun run = Ostrel(RepeatedRows(358, row + "\n"));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string profile = Read("out.profile");
    // One "SURFACES" line, 11 surface names, and 358 blocks of one "ROI" line and 11 bundle names:
    // 1 + 11 + 358 * 12 = 4308.
    EXPECT_EQ(CountLines(profile), 4308);
    // rfind with start 0 can match at the very beginning alone, so this tests how the text starts
    // without searching the rest.
    EXPECT_EQ(profile.rfind("SURFACES 11\n", 0), 0u);
    std::string lastBlock = "ROI roi.357\n";
    for (int s = 0; s < 11; ++s)
        lastBlock += "./fiber.roi.sub." + std::to_string(s) + ".sid." + std::to_string(s) + ".vtk\n";
    // Without this check a profile shorter than the block would make the unsigned subtraction
    // below wrap around, and substr would throw instead of giving a plain failure.
    ASSERT_GT(profile.size(), lastBlock.size());
    EXPECT_EQ(profile.substr(profile.size() - lastBlock.size()), lastBlock);
    EXPECT_NE(OwnLines(run.out).find("building joint model : 10\nroi number : 358\nsubject number :11\n"),
              std::string::npos);
}

TEST_F(OstrelRun, TransposedMatrixGivesTheSameProfile)
{
    ASSERT_EQ(Ostrel("1 2\n3 4\n5 6\n").status, 0);
    // The first profile has to be read now, since the second run writes to the same file.
    const std::string byROI = Read("out.profile");
    // With "-T" a row is a subject and a column is an ROI, so column 0 (1 and 2) becomes the
    // former row "1 2". The empty line in front is skipped here, whereas
    // InputLimitsStopBeforeTheProfile expects a blank first line to be refused without "-T".
    const ProgramRun run = Ostrel("\n1 3 5\n2 4 6\n", {"-T"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Read("out.profile"), byROI);
    EXPECT_NE(run.out.find("roi number : 3\nsubject number :2\n"), std::string::npos);
}

TEST_F(OstrelRun, ShortTransposedRowLeavesZeros)
{
    const ProgramRun run = Ostrel("1 3 5\n2\n", {"-T"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Row 0 sets the number of ROIs to 3. Subject 1 gives a value for roi.0 alone, so its vertices
    // for roi.1 and roi.2 are filled in as 0, which is a real vertex number and not a mark for
    // "none".
    EXPECT_EQ(Read("out.profile"), "SURFACES 2\na.surf.vtk\nb.surf.vtk\n"
                                   "ROI roi.0\n./fiber.roi.sub.0.sid.1.vtk\n./fiber.roi.sub.1.sid.2.vtk\n"
                                   "ROI roi.1\n./fiber.roi.sub.0.sid.3.vtk\n./fiber.roi.sub.1.sid.0.vtk\n"
                                   "ROI roi.2\n./fiber.roi.sub.0.sid.5.vtk\n./fiber.roi.sub.1.sid.0.vtk\n");
}

TEST_F(OstrelRun, SavesThe3RingBundleOfEveryROIVertex)
{
    struct Case
    {
        std::vector<std::string> options;
        long fibresAt0, fibresAt10, fibresAt24, fibresAt32;
    };
    // The counts follow from the sets at the top of the file. By triangles vertex 10 has Z and X,
    // so 2 fibres, and vertex 24 has none; by grid cubes both have X alone, so 1 each. Vertices 10
    // and 24 are therefore what tells the two methods apart.
    const Case cases[] = {
        {{"-f"}, 1, 2, 0, 0},
        {{"-f", "-M", "strip.mhd"}, 1, 1, 1, 0},
    };
    for (const Case& c : cases)
    {
        const ProgramRun run = Ostrel("0 10\n24 32\n", c.options);
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        // Column 0 of the matrix holds 0 and 24, which go to subject 0; column 1 holds 10 and 32,
        // which go to subject 1.
        const std::pair<std::string, long> expected[] = {{"fiber.roi.sub.0.sid.0.vtk", c.fibresAt0},
                                                         {"fiber.roi.sub.1.sid.10.vtk", c.fibresAt10},
                                                         {"fiber.roi.sub.0.sid.24.vtk", c.fibresAt24},
                                                         {"fiber.roi.sub.1.sid.32.vtk", c.fibresAt32}};
        // Vertices without fibres get a file as well, so there are four files even where two or
        // one of the bundles are empty.
        EXPECT_EQ(BundleFiles().size(), 4u);
        for (const auto& [name, fibres] : expected)
        {
            const BundleCounts counts = ReadBundle(Path(name));
            // Some bundles are expected to hold 0 fibres, so a count alone could not tell an empty
            // bundle from a file that failed to read.
            EXPECT_TRUE(counts.read) << name;
            EXPECT_EQ(counts.lines, fibres) << name << " " << c.options.size();
            EXPECT_EQ(counts.points, fibres * kFiberPoints) << name << " " << c.options.size();
        }
    }
}

TEST_F(OstrelRun, BundleFileHoldsTheFibrePoints)
{
    // Vertex 0 holds fibre Z alone: 18 points on the line x = 1.25, y = 0.25, big-endian in the file.
    ASSERT_EQ(Ostrel("0 0\n", {"-f"}).status, 0);
    vtkNew<vtkPolyData> bundle;
    ASSERT_TRUE(ReadBundle(Path("fiber.roi.sub.0.sid.0.vtk"), bundle).read);
    // An assertion and not an expectation, because the loop below asks for points 0 to 17 and must
    // not run past the end of a shorter bundle.
    ASSERT_EQ(bundle->GetNumberOfPoints(), kFiberPoints);
    for (vtkIdType p = 0; p < kFiberPoints; ++p)
    {
        double point[3];
        bundle->GetPoint(p, point);
        EXPECT_FLOAT_EQ(point[0], 1.25);
        EXPECT_FLOAT_EQ(point[1], 0.25);
        // The points are one unit apart and centred on 0: p = 0 gives z = -8.5 and p = 17 gives z
        // = 8.5. A wrong byte order or a changed point order would fail here.
        EXPECT_FLOAT_EQ(point[2], p - 8.5);
    }
    // Both subjects are copies of one strip and use the same vertex, so their bundles must match
    // byte for byte.
    EXPECT_EQ(Read("fiber.roi.sub.0.sid.0.vtk"), Read("fiber.roi.sub.1.sid.0.vtk"));
}

TEST_F(OstrelRun, TwoROIsOnOneVertexShareTheirBundleFile)
{
    const ProgramRun run = Ostrel("10 0\n10 20\n", {"-f"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string profile = Read("out.profile");
    EXPECT_EQ(profile, "SURFACES 2\na.surf.vtk\nb.surf.vtk\n"
                       "ROI roi.0\n./fiber.roi.sub.0.sid.10.vtk\n./fiber.roi.sub.1.sid.0.vtk\n"
                       "ROI roi.1\n./fiber.roi.sub.0.sid.10.vtk\n./fiber.roi.sub.1.sid.20.vtk\n");
    // The profile has four bundle lines but three distinct names, since subject 0 sits on vertex
    // 10 in both ROIs.
    EXPECT_EQ(BundleFiles(), (std::set<std::string>{"fiber.roi.sub.0.sid.10.vtk", "fiber.roi.sub.1.sid.0.vtk",
                                                    "fiber.roi.sub.1.sid.20.vtk"}));
    // Vertex 10 has 2 fibres. A count of 4 would mean that the second ROI had added its bundle to
    // the file instead of leaving it with one copy.
    EXPECT_EQ(ReadBundle(Path("fiber.roi.sub.0.sid.10.vtk")).lines, 2);
}

TEST_F(OstrelRun, SaveOptionsChooseTheSubjects)
{
    UseThreeSubjects();
    struct Case
    {
        std::vector<std::string> options;
        std::set<std::string> saved;
    };
    // The matrix below is the single row "0 10 20", so each subject has one bundle and the set of
    // saved files shows directly which subjects were chosen.
    const std::string sub0 = "fiber.roi.sub.0.sid.0.vtk", sub1 = "fiber.roi.sub.1.sid.10.vtk",
                      sub2 = "fiber.roi.sub.2.sid.20.vtk";
    // "-f" turns saving on and "-t" narrows it to one subject, in either order; "-t" alone saves
    // nothing. Index 99 matches none of the three subjects and is no error, and "0x1" is read as
    // hexadecimal 1.
    const Case cases[] = {
        {{}, {}},
        {{"-f"}, {sub0, sub1, sub2}},
        {{"-f", "-t", "2"}, {sub2}},
        {{"-t", "1", "-f"}, {sub1}},
        {{"-t", "2"}, {}},
        {{"-f", "-t", "99"}, {}},
        {{"-f", "-t", "0x1"}, {sub1}},
    };
    std::string firstProfile;
    for (const Case& c : cases)
    {
        const ProgramRun run = Ostrel("0 10 20\n", c.options);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(BundleFiles(), c.saved) << c.options.size();
        const std::string profile = Read("out.profile");
        // The first case, run without options, supplies the reference; what is saved must not
        // change the profile of the later cases.
        if (firstProfile.empty())
            firstProfile = profile;
        EXPECT_EQ(profile, firstProfile);
        // The cases share one directory, so the saved files are removed here; otherwise the next
        // case would count them as its own.
        for (const std::string& name : c.saved)
            std::remove(Path(name).c_str());
    }
}

TEST_F(OstrelRun, InputLimitsStopBeforeTheProfile)
{
    struct Case
    {
        // Names the case in failure messages and has no effect on the run.
        const char* what;
        std::string surfs, fibers, matrix;
        std::vector<std::string> options;
        std::string message;
    };
    const std::string ab = "a.surf.vtk b.surf.vtk\n", abFibres = "a.fibers.vtk b.fibers.vtk\n";
    // The padding limit is 16 zeros per value. Row 0 has 5000 values and 4000 rows have one, so
    // 9000 values allow 144000 zeros, while the short rows would need 4000 * 4999 = 19996000.
    std::string wideRowOverShortRows; // about 2 x 10^7 zeros of padding from 18 kB
    for (int i = 0; i < 5000; ++i)
        wideRowOverShortRows += "1 ";
    wideRowOverShortRows += "\n";
    for (int i = 0; i < 4000; ++i)
        wideRowOverShortRows += "1\n";
    // Model and vertex limits matter for subjects that are saved, hence the "-f" in those cases.
    // Vertex 33 is the first one refused, as vertex 32 is saved in other tests. The "-T" case with
    // two values in row 0 and three in row 1 fails because row 0 fixes the width.
    const Case cases[] = {
        {"fewer surfaces than fibres", "a.surf.vtk\n", abFibres, "1 2\n", {}, "surface list names 1"},
        {"transposed row longer than row 0", ab, abFibres, "1 2\n3 4 5\n", {"-T"}, "row 1 of the transposed"},
        {"transposed short rows needing far more zeros than values", ab, abFibres, wideRowOverShortRows, {"-T"},
         "short rows of the transposed ROI matrix need more than 16 zeros per value"},
        {"row shorter than row 0", ab, abFibres, "1 2\n3\n", {}, "row 1 of the ROI matrix holds 1 values"},
        {"fewer surfaces than columns", ab, abFibres, "1 2 3\n", {}, "surface list names 2 subjects"},
        {"saved subject without model", "a.surf.vtk b.surf.vtk c.surf.vtk\n", abFibres, "1 2 3\n", {"-f"},
         "subject 2 cannot be saved"},
        {"saved vertex below the surface", ab, abFibres, "1 2\n3 -1\n", {"-f"}, "vertex -1"},
        {"saved vertex beyond the surface", ab, abFibres, "1 33\n", {"-f", "-t", "1"}, "vertex 33"},
        {"blank first line", ab, abFibres, "  \n1 2\n", {}, "error input matrix, i'll quit"},
        {"no row", ab, abFibres, "\n\n", {}, "error input matrix, i'll quit"},
    };
    for (const Case& c : cases)
    {
        // Both lists are written again for each case, since the cases differ in them and all run
        // in one directory.
        Write("surfs.list", c.surfs);
        Write("fibers.list", c.fibers);
        const ProgramRun run = Ostrel(c.matrix, c.options);
        EXPECT_TRUE(StoppedWith(run, c.message)) << c.what << "\n" << run.out;
        // Nothing removes out.profile between cases, so once one case wrote it the later ones
        // would fail here too.
        EXPECT_FALSE(Exists("out.profile")) << c.what;
        EXPECT_TRUE(BundleFiles().empty()) << c.what;
    }
    // The list lengths are checked before any model is built.
    Write("surfs.list", "a.surf.vtk\n");
    // fibers.list still holds the two names of the last case, so one surface now stands against
    // two fibre files.
    EXPECT_EQ(Ostrel("1 2\n").out.find("building joint model"), std::string::npos);
}

TEST_F(OstrelRun, UnsavedSubjectsNeedNoModelNorVertex)
{
    UseThreeSubjects(2);
    // Subject 2 has no fibres and its vertex is -5, and either would stop the run if it were
    // saved. "-t 1" limits saving to subject 1, so both are accepted.
    const ProgramRun run = Ostrel("1 2 -5\n", {"-f", "-t", "1"});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(BundleFiles(), std::set<std::string>{"fiber.roi.sub.1.sid.2.vtk"});
    // The unsaved subject still gets its profile line, with the negative vertex written as given.
    EXPECT_NE(Read("out.profile").find("./fiber.roi.sub.2.sid.-5.vtk\n"), std::string::npos);
}

TEST_F(OstrelRun, UnreadableInputsStopTheRun)
{
    struct Case
    {
        const char* what;
        std::string surfs, fibers;
        std::vector<std::string> args;
        std::string message; // on the error stream
    };
    const Case cases[] = {
        {"missing surface list", "", "", {"none.list", "fibers.list", "rois.mat", "out.profile"},
         "Error while opening file :none.list"},
        {"missing matrix", "", "", {"surfs.list", "fibers.list", "none.mat", "out.profile"},
         "Error while opening file :none.mat"},
        {"missing grid header", "", "", {"surfs.list", "fibers.list", "rois.mat", "out.profile", "-M", "none.mhd"},
         "none.mhd"},
        {"missing surface", "a.surf.vtk none.vtk\n", "", {"surfs.list", "fibers.list", "rois.mat", "out.profile"},
         ""},
        {"missing fibres", "", "a.fibers.vtk none.vtk\n", {"surfs.list", "fibers.list", "rois.mat", "out.profile"},
         ""},
    };
    // Written once for the whole loop, because Run is called directly here and leaves rois.mat
    // alone, unlike Ostrel.
    Write("rois.mat", "1 2\n");
    for (const Case& c : cases)
    {
        // A case sets just the list it wants to spoil; the other falls back to two good names, so
        // that one input at a time is bad.
        Write("surfs.list", c.surfs.empty() ? "a.surf.vtk b.surf.vtk\n" : c.surfs);
        Write("fibers.list", c.fibers.empty() ? "a.fibers.vtk b.fibers.vtk\n" : c.fibers);
        const ProgramRun run = Run(kOstrel, c.args);
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
        EXPECT_FALSE(Exists("out.profile")) << c.what;
    }
}

// The profile or a saved bundle file that is one of the inputs, under
// another spelling or through a link, stops the run before anything is
// written, the input unchanged.
TEST_F(OstrelRun, OutputsOverInputsStopTheRun)
{
    // A case with nullptr makes no link: its profile word already names an input with an added
    // "./". The others give a link name and its target. Symbolic and hard links, and plain
    // spellings, all reach the same file by different names, so comparing the words alone would
    // not find the clash.
    const std::vector<OutputOverInput> cases = {
        {"profile is the matrix", "./rois.mat", nullptr, nullptr, LinkKind::Symbolic, {},
         "./rois.mat is the same file as the input rois.mat"},
        {"profile links to the surface list", "out.profile", "out.profile", "surfs.list", LinkKind::Symbolic, {},
         "out.profile is the same file as the input surfs.list"},
        {"profile is a hard link of the fibre list", "out.profile", "out.profile", "fibers.list", LinkKind::Hard, {},
         "out.profile is the same file as the input fibers.list"},
        {"profile is a listed surface", "./b.surf.vtk", nullptr, nullptr, LinkKind::Symbolic, {},
         "./b.surf.vtk is the same file as the input b.surf.vtk"},
        {"profile links to a listed fibre file", "out.profile", "out.profile", "a.fibers.vtk", LinkKind::Symbolic, {},
         "out.profile is the same file as the input a.fibers.vtk"},
        {"profile is the grid header", "./strip.mhd", nullptr, nullptr, LinkKind::Symbolic, {"-M", "strip.mhd"},
         "./strip.mhd is the same file as the input strip.mhd"},
        {"saved bundle links to a fibre file", "out.profile", "fiber.roi.sub.1.sid.9.vtk", "b.fibers.vtk",
         LinkKind::Symbolic, {"-f"}, "./fiber.roi.sub.1.sid.9.vtk is the same file as the input b.fibers.vtk"},
        {"saved bundle is the matrix", "out.profile", "fiber.roi.sub.0.sid.7.vtk", "rois.mat", LinkKind::Hard,
         {"-f", "-t", "0"}, "./fiber.roi.sub.0.sid.7.vtk is the same file as the input rois.mat"},
    };
    // The bundle names in the last two cases depend on this matrix: row "7 9" yields sub.0.sid.7
    // and sub.1.sid.9. Changing its numbers would turn those links into unrelated files.
    ExpectEachOutputOverInputStops(kOstrel, {"surfs.list", "fibers.list", "rois.mat"}, cases,
                                   [&] { Write("rois.mat", "7 9\n7 4\n"); });
}

// The profile and a saved bundle that are one file stop the run before any
// joint model is built; without "-f" the name is no bundle and the run goes on.
TEST_F(OstrelRun, AProfileNamedAsASavedBundleStopsTheRun)
{
    // The directory has to exist, because a path such as "d/../name" cannot be resolved through a
    // missing one; "-P d//" also saves into it.
    ASSERT_EQ(mkdir(Path("d").c_str(), 0755), 0);
    Write("rois.mat", "7 9\n7 4\n");
    // The last two cases spell one file in two ways, for example "d/name" and "d//name". Neither
    // the profile nor the bundle exists yet, so the clash must be found before there is a file to
    // compare.
    const struct
    {
        const char* profile;
        std::vector<std::string> options;
        std::string bundle;
    } cases[] = {
        {"fiber.roi.sub.0.sid.7.vtk", {"-f"}, "./fiber.roi.sub.0.sid.7.vtk"},
        {"d/../fiber.roi.sub.1.sid.4.vtk", {"-f", "-t", "1"}, "./fiber.roi.sub.1.sid.4.vtk"},
        {"d/fiber.roi.sub.1.sid.9.vtk", {"-f", "-P", "d//"}, "d//fiber.roi.sub.1.sid.9.vtk"},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> args = {"surfs.list", "fibers.list", "rois.mat", c.profile};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // Run is called directly because Ostrel fixes the profile's name as out.profile.
        const ProgramRun run = Run(kOstrel, args);
        EXPECT_TRUE(StoppedWith(run, "the output " + c.bundle + " is the same file as the output " + c.profile +
                                         ", which it would overwrite, i'll quit"))
            << c.profile << "\n" << run.out;
        EXPECT_EQ(run.out.find("building joint model"), std::string::npos) << c.profile;
        EXPECT_FALSE(Exists(c.profile)) << c.profile;
        EXPECT_TRUE(BundleFiles().empty()) << c.profile;
    }
    const ProgramRun unsaved = Run(kOstrel, {"surfs.list", "fibers.list", "rois.mat", "fiber.roi.sub.0.sid.7.vtk"});
    EXPECT_EQ(unsaved.status, 0) << unsaved.out;
    // The file bears a bundle's name but starts as a profile does, which shows that the name
    // itself is not refused.
    EXPECT_EQ(Read("fiber.roi.sub.0.sid.7.vtk").rfind("SURFACES 2\n", 0), 0u);
}

TEST_F(OstrelRun, InputsThatAreNotRegularFilesStopTheRun)
{
    // Opening a FIFO that has no writer blocks, and /dev/zero never ends, so a program that simply
    // read these inputs would hang or keep growing instead of stopping.
    const std::vector<NotRegularInput> cases = {
        {"surface list", {"fifo", "fibers.list", "rois.mat", "out.profile"}, "fifo"},
        {"fibre list", {"surfs.list", "fifo", "rois.mat", "out.profile"}, "fifo"},
        {"fibre list of zeros", {"surfs.list", "/dev/zero", "rois.mat", "out.profile"}, "/dev/zero"},
        {"matrix", {"surfs.list", "fibers.list", "fifo", "out.profile"}, "fifo"},
        {"matrix of zeros", {"surfs.list", "fibers.list", "/dev/zero", "out.profile"}, "/dev/zero"},
        {"grid header", {"surfs.list", "fibers.list", "rois.mat", "out.profile", "-M", "fifo"}, "fifo"},
        {"listed fibre file", {"surfs.list", "fifo.list", "rois.mat", "out.profile"}, "fifo"},
    };
    Write("rois.mat", "7 9\n");
    // The list itself is a regular file and its first name is good, so this case reaches the check
    // of the names inside a list.
    Write("fifo.list", "a.fibers.vtk fifo\n");
    ExpectEachNotRegularInputStops(kOstrel, cases, [] {});
}

TEST_F(OstrelRun, AMatrixThatCannotBeReadStopsTheRun)
{
    // The first bytes of /proc/self/mem can never be read.
    const ProgramRun run = Run(kOstrel, {"surfs.list", "fibers.list", "/proc/self/mem", "out.profile"});
    EXPECT_EQ(run.status, 1);
    // The file opens and then fails on reading, so the message must be the one for reading, not
    // the "Error while opening file" of a missing matrix.
    EXPECT_EQ(run.err, "Error while reading file :/proc/self/mem\n");
    // The matrix is read before the models are built, so a bad one ends the run early.
    EXPECT_EQ(run.out.find("building joint model"), std::string::npos);
    EXPECT_FALSE(Exists("out.profile"));
}

TEST_F(OstrelRun, NamesOverUnrelatedOrUnwrittenFilesPass)
{
    // A bundle name that is an input is no output without "-f"; an existing
    // profile that is no input is replaced.
    zrn_test::LinkFile("b.fibers.vtk", Path("fiber.roi.sub.1.sid.9.vtk"), zrn_test::LinkKind::Symbolic);
    Write("out.profile", "old\n");
    // The link above leads to this input, so a bundle written under the linked name would
    // overwrite it. Its text is kept to be compared after the run.
    const std::string fibres = Read("b.fibers.vtk");
    const ProgramRun run = Ostrel("7 9\n");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(Read("out.profile"), "SURFACES 2\na.surf.vtk\nb.surf.vtk\nROI roi.0\n./fiber.roi.sub.0.sid.7.vtk\n"
                                   "./fiber.roi.sub.1.sid.9.vtk\n");
    EXPECT_EQ(Read("b.fibers.vtk"), fibres);
}

TEST_F(OstrelRun, UnwritableFilesStopTheRun)
{
    Write("rois.mat", "0 10\n24 32\n");
    ProgramRun run = Run(kOstrel, {"surfs.list", "fibers.list", "rois.mat", "no/such/dir/out.profile"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Error while opening file :no/such/dir/out.profile"), std::string::npos);

    // A bundle that cannot be written ends the run; the profile keeps the lines written so far.
    run = Run(kOstrel, {"surfs.list", "fibers.list", "rois.mat", "out.profile", "-f", "-P", "no/such/dir/"});
    EXPECT_EQ(run.status, 1);
    // The profile line of a bundle is written before the bundle itself, so the name of the failed
    // one is still listed, while roi.1 is never reached.
    EXPECT_EQ(Read("out.profile"), "SURFACES 2\na.surf.vtk\nb.surf.vtk\nROI roi.0\n./fiber.roi.sub.0.sid.0.vtk\n"
                                   "no/such/dir/fiber.roi.sub.1.sid.10.vtk\n");
    // The bundle saved before the failure stays; the run does not undo earlier files.
    EXPECT_EQ(BundleFiles(), std::set<std::string>{"fiber.roi.sub.0.sid.0.vtk"});
}

// A profile or bundle that opens but cannot take its bytes ends the run with
// the write check's message and leaves the link as it was. After a failed
// profile no bundle is written; after a failed bundle the profile keeps the
// lines written so far.
TEST_F(OstrelRun, WritesLinkedToDevFullEndTheRun)
{
    Write("rois.mat", "0 10\n24 32\n");
    const std::vector<std::string> args = {"surfs.list", "fibers.list", "rois.mat", "out.profile", "-f"};
    // /dev/full can be opened but refuses written bytes with "no space left", so the failure comes
    // from the write check and not from opening.
    zrn_test::LinkFile("/dev/full", Path("out.profile"), zrn_test::LinkKind::Symbolic);
    ProgramRun run = Run(kOstrel, args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Error while writing file :out.profile\n");
    EXPECT_EQ(zrn_test::LinkTarget(Path("out.profile")), "/dev/full");
    EXPECT_EQ(BundleFiles(), std::set<std::string>{});

    // Removes the link itself and not its target, so that the second run can create a normal
    // profile and get as far as the bundles.
    std::remove(Path("out.profile").c_str());
    zrn_test::LinkFile("/dev/full", Path("fiber.roi.sub.1.sid.10.vtk"), zrn_test::LinkKind::Symbolic);
    run = Run(kOstrel, args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Error while writing file :./fiber.roi.sub.1.sid.10.vtk\n");
    EXPECT_EQ(zrn_test::LinkTarget(Path("fiber.roi.sub.1.sid.10.vtk")), "/dev/full");
    EXPECT_EQ(Read("out.profile"), "SURFACES 2\na.surf.vtk\nb.surf.vtk\nROI roi.0\n./fiber.roi.sub.0.sid.0.vtk\n"
                                   "./fiber.roi.sub.1.sid.10.vtk\n");
    // The second name is the link made above, which is still in the directory; it does not mean
    // that a bundle was saved.
    EXPECT_EQ(BundleFiles(), (std::set<std::string>{"fiber.roi.sub.0.sid.0.vtk", "fiber.roi.sub.1.sid.10.vtk"}));
}

TEST_F(OstrelRun, AFullFileSystemLeavesNoProfileNorBundle)
{
    const zrn_test::FullFileSystem full(Path("full"));
    // Mounting needs rights that a normal user lacks, so the test is skipped there instead of
    // failing.
    if (!full.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (mounting needs root)";
    Write("rois.mat", "0 10\n24 32\n");
    const ProgramRun run =
        Run(kOstrel, {"surfs.list", "fibers.list", "rois.mat", "full/out.profile", "-f", "-p", "full/", "-P", "full/"});
    EXPECT_EQ(run.status, 1);
    // Both prefixes point to the full file system too, but the profile is written first, so the
    // message names the profile.
    EXPECT_EQ(run.err, "Error while writing file :full/out.profile\n");
    // Here the profile is a new regular file, and a failed write must not leave it behind empty or
    // cut short. In the /dev/full test the output is a link and stays.
    EXPECT_EQ(full.Files(), std::vector<std::string>{});
}

TEST_F(OstrelRun, UsageAndOptionErrors)
{
    Write("rois.mat", "1 2\n");
    // One file word short of the four required, which makes the program print its usage on the
    // error stream and end with status 1.
    const ProgramRun usage = Run(kOstrel, {"surfs.list", "fibers.list", "rois.mat"});
    EXPECT_EQ(usage.status, 1);
    EXPECT_EQ(usage.err.rfind("\nthis app generates profile for vandrel2 after the prediction pipeline \n"
                              " the profile contains 11 subjects, the first 10 are models, and the 11th one is "
                              "the predicted subject.\n\nUsage: \nappName allSurf allFibers allMat outputProfile "
                              "[options] \n",
                              0),
              0u)
        << usage.err;
    EXPECT_NE(usage.err.find("\t-t\tthe index of sub whose fibers will be saved"), std::string::npos);
    EXPECT_TRUE(usage.out.empty());

    struct Case
    {
        std::vector<std::string> options;
        std::string message;
    };
    // "-p" stands last and so lacks its value. "ten" is no number, though "0x1" is accepted
    // elsewhere. In the last case the valid "-f" before the unknown "-s" does not save the run.
    const Case cases[] = {
        {{"-x"}, "-x: Option doesn't exist!"},
        {{"-p"}, "-p: Missing non-optional argument!"},
        {{"-t", "ten"}, "-t: Couldn't set_value! valstr=\"ten\"!"},
        {{"-f", "-s"}, "-s: Option doesn't exist!"},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> args = {"surfs.list", "fibers.list", "rois.mat", "out.profile"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProgramRun run = Run(kOstrel, args);
        EXPECT_EQ(run.status, 1) << c.message;
        // The newline is part of the search, so the message must end its line with nothing added
        // after it.
        EXPECT_NE(run.err.find(c.message + "\n"), std::string::npos) << run.err;
        EXPECT_FALSE(Exists("out.profile"));
    }

    // "-h" and "-v" change nothing; the first word not starting with "-" ends the options.
    const ProgramRun run = Run(kOstrel, {"surfs.list", "fibers.list", "rois.mat", "out.profile", "-h", "-v",
                                         "stop", "-f"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Had the "-f" after "stop" been read, the matrix "1 2" would have given two bundle files.
    EXPECT_TRUE(BundleFiles().empty());
}

} // namespace
