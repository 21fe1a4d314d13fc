// Fibre labels from the set's own file, moving, shortening, thinning and
// pruning the fibres, and line colours.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <list>
#include <set>
#include <sstream>

#include "fibers.h"
#include "modelsTestSupport.h"
#include "support/childRun.h"
#include "support/tempDir.h"

using ZRN::CFibers;
using ZRN::PointCoordType;
using zrn_test::ChildResult;
using zrn_test::FibersOf;
using zrn_test::RunInChild;
using zrn_test::TempDir;
using zrn_test::WriteFile;

namespace
{

// An ASCII set whose fibre f has sizes[f] points, numbered on from the
// previous fibre's: point j of fibre f at (2 j, f, 0) with colour
// (j / 10, f / 10, 0.5). Fibre 0 spaces its points 2 apart: resolution 2.
// extraBlock goes between the lines and the colours.
std::string FiberSetText(const std::vector<int>& sizes, const std::string& extraBlock = "")
{
    // The three sections are gathered side by side in one pass, because the POINTS and LINES
    // headers state totals that are known only once the loop has ended.
    std::ostringstream points, lines, colours;
    int numPoints = 0, numIds = 0;
    for (std::size_t f = 0; f < sizes.size(); ++f)
    {
        // A LINES row opens with its own point count and then lists the ids: sizes {3, 2} give "3
        // 0 1 2" and "2 3 4".
        lines << sizes[f];
        for (int j = 0; j < sizes[f]; ++j)
        {
            points << 2 * j << " " << f << " 0\n";
            colours << j / 10.0 << " " << f / 10.0 << " 0.5\n";
            // The id counter is not reset between fibres, so no two fibres share a point, and an
            // id that a test expects can be worked out by adding up the sizes before it.
            lines << " " << numPoints++;
        }
        lines << "\n";
        // The second number of the LINES header counts the leading sizes as well as the ids: sizes
        // {3, 2} give 4 + 3 = 7.
        numIds += sizes[f] + 1;
    }
    // extraBlock is pasted in directly before POINT_DATA, so a block that is not empty has to end
    // with a newline or the two keywords would run together.
    return "# vtk DataFile Version 2.0\nall fibers\nASCII\nDATASET POLYDATA\nPOINTS " + std::to_string(numPoints) +
           " float\n" + points.str() + "LINES " + std::to_string(sizes.size()) + " " + std::to_string(numIds) + "\n" +
           lines.str() + extraBlock + "POINT_DATA " + std::to_string(numPoints) +
           "\nCOLOR_SCALARS  pointColor 3\n" + colours.str();
}

std::string LabelBlock(std::size_t numFibers, const std::string& values)
{
    // The header's count and the values are independent of each other and the values go in
    // verbatim. Tests can therefore announce five labels and supply too few, too many or
    // unreadable ones.
    return "CELL_DATA " + std::to_string(numFibers) + "\nSCALARS fiberLabel int 1\nLOOKUP_TABLE default\n" + values +
           "\n";
}

class FiberEditTest : public zrn_test::TempDirTest
{
};

// The (x, y) of every point of every fibre: which original point it is.
std::vector<std::vector<std::pair<float, float>>> PlacesOf(CFibers& fibers)
{
    // Ids change when an edit renumbers the points, but coordinates travel along. With x = 2 j and
    // y = f, the place (6, 2) is point 3 of original fibre 2 whatever its id is now.
    std::vector<std::vector<std::pair<float, float>>> all;
    for (int f = 0; f < fibers.GetNumFibers(); ++f)
    {
        // The entry is added before the points are read, so a fibre left without points still
        // shows up as an empty list and the fibre count stays visible in comparisons.
        all.emplace_back();
        for (int id : fibers.GetFiber(f))
            all.back().emplace_back(fibers.GetPointCoords(id).x, fibers.GetPointCoords(id).y);
    }
    return all;
}

// Every point used once, in fibre order: ids 0 .. numPoints - 1.
void ExpectRenumbered(CFibers& fibers)
{
    // The counter runs on across fibres, so a gap, a repeated id or a fibre out of order all fail
    // here.
    int next = 0;
    for (int f = 0; f < fibers.GetNumFibers(); ++f)
        for (int id : fibers.GetFiber(f))
            EXPECT_EQ(id, next++);
    // Equality with the point count proves that no unused points remain behind the ones the fibres
    // refer to.
    EXPECT_EQ(fibers.GetNumPoints(), next);
}

// ---------------------------------------------------------------- labels

TEST_F(FiberEditTest, LabelsComeFromTheNamedBlockOfTheSetsFile)
{
    struct Case
    {
        std::string block;
        std::string name;
        std::vector<int> expected;
    };
    // The second row shows that line breaks between values do not matter and that values beyond
    // the number of fibres are ignored. Where reading stops early, the labels not reached are 0,
    // and the ones already read are kept.
    const std::vector<Case> cases = {
        {LabelBlock(5, "3 1 4 1 5"), "fiberLabel", {3, 1, 4, 1, 5}},
        {LabelBlock(5, "3\n1 4\n1 5 9 9"), "fiberLabel", {3, 1, 4, 1, 5}},
        {LabelBlock(5, "3 1 4 1 5"), "bundleLabel", {0, 0, 0, 0, 0}}, // no such block
        {"", "fiberLabel", {0, 0, 0, 0, 0}},
        {LabelBlock(5, "3 x 4 1 5"), "fiberLabel", {3, 0, 0, 0, 0}},           // extraction stops
        {LabelBlock(5, "3 99999999999 4 1 5"), "fiberLabel", {3, 0, 0, 0, 0}}, // out of int range
    };
    // The set is read from a well-formed file; the label reader reads the
    // file as it is when called, malformed label blocks included.
    for (const Case& c : cases)
    {
        // A new set for each row starts without labels, so a result cannot be left over from the
        // row before.
        CFibers fibers(Write("labelled.vtk", FiberSetText({10, 2, 7, 6, 5})));
        // Writing under the same name replaces the file the set was built from. ReadFiberLabel
        // goes back to that file, which is how it meets the block although the set was constructed
        // without one.
        Write("labelled.vtk", FiberSetText({10, 2, 7, 6, 5}, c.block));
        fibers.ReadFiberLabel(c.name);
        EXPECT_EQ(fibers.GetALLFiberLabel(), c.expected) << c.block;
    }
    // A block shorter than the set (the file ends) fills what it holds.
    CFibers fibers(Write("short.vtk", FiberSetText({3, 2, 2})));
    // Here the block follows the colours instead of preceding them, so the text really ends after
    // "7 8" and the third label stays 0.
    Write("short.vtk", FiberSetText({3, 2, 2}) + LabelBlock(3, "7 8"));
    fibers.ReadFiberLabel("fiberLabel");
    EXPECT_EQ(fibers.GetALLFiberLabel(), (std::vector<int>{7, 8, 0}));
}

TEST_F(FiberEditTest, LabelAccessors)
{
    CFibers fibers(Write("labelled.vtk", FiberSetText({10, 2, 7, 6, 5}, LabelBlock(5, "3 1 4 1 5"))));
    fibers.ReadFiberLabel("fiberLabel");
    // GetFiberLabel hands out a reference, so the assignment changes the label held by the set
    // itself.
    fibers.GetFiberLabel(1) = 8;
    fibers.SetFiberLabel(2, 9);
    EXPECT_EQ(fibers.GetALLFiberLabel(), (std::vector<int>{3, 8, 9, 1, 5}));
    std::vector<int> all = {1, 1, 2, 2, 1};
    // This overload replaces all labels at once; the vector must have as many entries as the set
    // already holds, here five.
    fibers.SetFiberLabel(all);
    EXPECT_EQ(fibers.GetALLFiberLabel(), all);
}

TEST_F(FiberEditTest, LabelMisuseEndsWithAMessage)
{
    const std::string ascii = Write("set.vtk", FiberSetText({3, 2}));
    const std::string binary = Path("set-binary.vtk");
    {
        CFibers fibers(ascii);
        // With false as the second argument the set is written in binary form, which is what the
        // first case below needs to be turned down by the label reader.
        fibers.SaveAllFibers(binary, false);
    }
    struct Case
    {
        // The body runs in a child process because the misuse ends the process; run directly, it
        // would take the test program down with it.
        std::function<void()> body;
        const char* out;
        const char* err;
    };
    const std::vector<Case> cases = {
        {[&] {
             CFibers fibers(binary);
             fibers.ReadFiberLabel("fiberLabel");
         },
         "Error! Only supports ascii mode now.\n", ""},
        {[&] {
             CFibers fibers(ascii);
             // The set has two fibres, but its label list stays empty until labels are read or a
             // read is tried, so even id 0 is out of range.
             fibers.GetFiberLabel(0); // no labels read
         },
         "", "Wrong fiber id: 0 (0 labels held)\n"},
        {[&] {
             CFibers fibers(ascii);
             // The file has no label block, yet the call leaves one zero label per fibre. That is
             // why the next message speaks of 2 labels held, with id 2 just past the end.
             fibers.ReadFiberLabel("fiberLabel");
             fibers.SetFiberLabel(2, 1);
         },
         "", "Wrong fiber id: 2 (2 labels held)\n"},
        {[&] {
             CFibers fibers(ascii);
             fibers.ReadFiberLabel("fiberLabel");
             std::vector<int> three(3, 1);
             fibers.SetFiberLabel(three);
         },
         "", "Assertion failed: allLabels.size()==m_data->fiberLabel.size()\n"},
        {[&] {
             CFibers fibers(ascii);
             PointCoordType red(1, 0, 0);
             // No line colour was set before, and the message still counts 2: the colours are
             // sized to the number of fibres before the id is checked.
             fibers.SetLineColor(-1, red);
         },
         "", "Wrong fiber id: -1 (2 line colours held)\n"},
    };
    for (const Case& c : cases)
    {
        const ChildResult result = RunInChild(c.body);
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.exitCode, 1);
        // Both streams are compared in full, so a message that moves to the other stream, or an
        // additional line, fails the test.
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
}

// ---------------------------------------------------------------- moving and shortening

TEST_F(FiberEditTest, TranslateMovesEveryPoint)
{
    CFibers fibers(Write("set.vtk", FiberSetText({3, 2})));
    fibers.Translate(1.5f, -2, 0.25f);
    // Point 4 is the second point of fibre 1, at (2, 1, 0), and ends at (3.5, -1, 0.25). These
    // numbers are exact in binary floating point, which allows EXPECT_EQ.
    const PointCoordType& p = fibers.GetPointCoords(4);
    EXPECT_EQ(p.x, 2 + 1.5f);
    EXPECT_EQ(p.y, 1 - 2.0f);
    EXPECT_EQ(p.z, 0.25f);
    EXPECT_EQ(fibers.GetNumPoints(), 5);
}

TEST_F(FiberEditTest, ShortenCutsBothEndsOfLongFibresOnly)
{
    // Fibres of 10, 2, 7, 6, 5 points: ids 0-9, 10-11, 12-18, 19-24, 25-29.
    CFibers fibers(Write("set.vtk", FiberSetText({10, 2, 7, 6, 5})));
    // Zero and negative amounts are accepted and change nothing.
    fibers.ShortenFibers(0);
    fibers.ShortenFibers(-2);
    EXPECT_EQ(fibers.GetFiberSize(0), 10);
    // A fibre is cut when it has more than 2 * 3 = 6 points. Ten points leave four and seven leave
    // one, while the fibre of six, which would be left empty, stays whole.
    fibers.ShortenFibers(3);
    EXPECT_EQ(FibersOf(fibers), (std::vector<std::vector<int>>{
                                    {3, 4, 5, 6}, {10, 11}, {15}, {19, 20, 21, 22, 23, 24}, {25, 26, 27, 28, 29}}));
    EXPECT_EQ(fibers.GetNumPoints(), 30); // the cut points stay, unused
    // Cutting the ends does not alter the distance between neighbouring points, so the resolution
    // stays as it was.
    EXPECT_EQ(fibers.GetResolution(), 2.0f);
}

// ---------------------------------------------------------------- thinning and pruning

TEST_F(FiberEditTest, ResamplePointsKeepsEveryDthPointButNeverTheLast)
{
    CFibers fibers(Write("set.vtk", FiberSetText({10, 2, 7, 6, 5})));
    testing::internal::CaptureStdout();
    fibers.ResamplePoints(3);
    // The last part of the message is the degree times the old resolution, printed as a product
    // and not worked out.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Resampling points by 3 , now resolution: 3*2\n");
    using Places = std::vector<std::vector<std::pair<float, float>>>;
    // A fibre of n points keeps n / 3 of them, rounded down, at positions 0, 3, 6 and so on. Ten
    // points keep 0, 3 and 6 but not 9; two points keep none, and that fibre remains as an empty
    // one.
    EXPECT_EQ(PlacesOf(fibers), (Places{{{0, 0}, {6, 0}, {12, 0}}, {}, {{0, 2}, {6, 2}}, {{0, 3}, {6, 3}}, {{0, 4}}}));
    EXPECT_EQ(fibers.GetNumFibers(), 5);
    ExpectRenumbered(fibers);
    // Neighbouring points are now three old steps of 2 apart.
    EXPECT_EQ(fibers.GetResolution(), 6.0f);
    // Colours travel with their points: fibre 0's third point was position 6.
    const PointCoordType& colour = fibers.GetPointColorAscii(2);
    EXPECT_FLOAT_EQ(colour.x, 0.6f);
    EXPECT_FLOAT_EQ(colour.z, 0.5f);
}

TEST_F(FiberEditTest, ResampleLinesKeepsEveryDthFibre)
{
    CFibers fibers(Write("set.vtk", FiberSetText({3, 1, 2, 4, 3, 2, 5, 1, 1, 1},
                                                 LabelBlock(10, "10 11 12 13 14 15 16 17 18 19"))));
    fibers.ReadFiberLabel("fiberLabel");
    testing::internal::CaptureStdout();
    fibers.ResampleLines(3);
    // The count is 10 / 3 rounded down, so fibres 0, 3 and 6 stay and fibre 9 goes, although 9 is
    // a multiple of 3.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Resampling lines by 3 ,now has 3 \\10\n");
    using Places = std::vector<std::vector<std::pair<float, float>>>;
    // The y values 0, 3 and 6 tell which original fibres were kept.
    EXPECT_EQ(PlacesOf(fibers), (Places{{{0, 0}, {2, 0}, {4, 0}},
                                        {{0, 3}, {2, 3}, {4, 3}, {6, 3}},
                                        {{0, 6}, {2, 6}, {4, 6}, {6, 6}, {8, 6}}}));
    ExpectRenumbered(fibers);
    EXPECT_EQ(fibers.GetResolution(), 2.0f);
    // Labels keep the old fibre order.
    EXPECT_EQ(fibers.GetFiberLabel(1), 11);
    // All ten labels survive although three fibres are left. New fibre 1 is old fibre 3, whose
    // label was 13, so after this edit a fibre id must not be used to look up its label.
    EXPECT_EQ(fibers.GetALLFiberLabel().size(), 10u);
}

TEST_F(FiberEditTest, RemoveShortFibersCountsPointsThroughTheResolution)
{
    CFibers fibers(Write("set.vtk", FiberSetText({10, 2, 7, 6, 5}, LabelBlock(5, "3 1 4 1 5"))));
    fibers.ReadFiberLabel("fiberLabel");
    testing::internal::CaptureStdout();
    fibers.RemoveShortFibers(10.0f); // 10 / 2 = 5 points: fibres of 6 or more stay
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "removing short fibers...3\\5\n");
    std::vector<int> sizes;
    for (int f = 0; f < fibers.GetNumFibers(); ++f)
        sizes.push_back(fibers.GetFiberSize(f));
    // The fibre with exactly 5 points is removed too, since the comparison is strict.
    EXPECT_EQ(sizes, (std::vector<int>{10, 7, 6}));
    // Ids 0 to 9 belong to the first fibre, so point 10 opens the second remaining one, which was
    // fibre 2 and has y = 2.
    EXPECT_EQ(fibers.GetPointCoords(10).y, 2.0f);
    ExpectRenumbered(fibers);
    EXPECT_EQ(fibers.GetFiberLabel(1), 1); // the old fibre 1's label

    testing::internal::CaptureStdout();
    // The length divided by the spacing is far beyond the range of int here, and the result still
    // has to be that all three fibres go.
    fibers.RemoveShortFibers(1e30f); // more points than any fibre holds
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "removing short fibers...0\\3\n");
    EXPECT_EQ(fibers.GetNumPoints(), 0);

    // A set without fibres has no spacing and nothing to remove.
    CFibers empty(Write("empty.vtk", FiberSetText({})));
    testing::internal::CaptureStdout();
    // The missing spacing does not end the program in this case, unlike for a set that does have
    // fibres but whose spacing is 0.
    empty.RemoveShortFibers(10.0f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "removing short fibers...0\\0\n");
}

TEST_F(FiberEditTest, EditedBinarySetKeepsItsByteColoursAndSaves)
{
    CFibers ascii(Write("set.vtk", FiberSetText({3, 1, 2, 4})));
    const std::string binary = Path("set-binary.vtk");
    ascii.SaveAllFibers(binary, false);
    CFibers fibers(binary);
    testing::internal::CaptureStdout();
    // Of the sizes 3, 1, 2 and 4 the fibres with 3 and 2 points stay, which makes the 5 points
    // asserted below.
    fibers.ResampleLines(2); // fibres 0 and 2
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(fibers.GetNumPoints(), 5);
    // Fibre 2's point 0: colour (0, 0.2, 0.5) as bytes.
    EXPECT_EQ(fibers.GetPointColorBinary(3).x, 0);
    // 0.2 * 255 is 51, and 0.5 * 255 = 127.5 is cut to 127, not rounded up.
    EXPECT_EQ(fibers.GetPointColorBinary(3).y, 51);
    EXPECT_EQ(fibers.GetPointColorBinary(3).z, 127);
    // For a set read from binary the float colour is the byte divided by 255.
    EXPECT_FLOAT_EQ(fibers.GetPointColorAscii(3).y, 51 / 255.0f);

    // The writers reflect the edit.
    const std::string saved = Path("saved.vtk");
    fibers.SaveAllFibers(saved, true);
    CFibers reread(saved);
    // Reading the saved file back yields consecutive ids for the two remaining fibres, so neither
    // removed fibres nor their points were written.
    EXPECT_EQ(FibersOf(reread), (std::vector<std::vector<int>>{{0, 1, 2}, {3, 4}}));
    EXPECT_EQ(reread.GetPointCoords(4).x, 2.0f);
    EXPECT_EQ(reread.GetPointCoords(4).y, 2.0f);
}

TEST_F(FiberEditTest, LineColoursAreSizedOnFirstUse)
{
    CFibers fibers(Write("set.vtk", FiberSetText({3, 1, 2, 4, 3, 2, 5})));
    PointCoordType red(1, 0, 0);
    // SetLineColor is called without NeedLineColor before it and has to size the colours itself,
    // one for each of the 7 fibres.
    fibers.SetLineColor(5, red);
    fibers.NeedLineColor(); // already sized: nothing
    // Id 7 is the first one past the end. The call ends its process, hence the child.
    const ChildResult pastEnd = RunInChild([&] { fibers.SetLineColor(7, red); });
    EXPECT_EQ(pastEnd.exitCode, 1);
    EXPECT_EQ(pastEnd.err, "Wrong fiber id: 7 (7 line colours held)\n");
}

// Users that remember what they computed from a set (the trace map) rely on
// the revision: every edit takes one never seen before, and reading, saving,
// labels, line colours and reversals through GetFiber keep it.
TEST_F(FiberEditTest, RevisionMovesWithEveryEditAndOnlyThen)
{
    const std::string path = Write("set.vtk", FiberSetText({10, 2, 7, 6, 5}, LabelBlock(5, "3 1 4 1 5")));
    CFibers fibers(path);
    // Revisions seen so far are collected here; insert(...).second is true only for a value not
    // yet in the set, so one line both checks and records.
    std::set<unsigned long long> seen = {fibers.GetRevision()};
    const CFibers copy(fibers);
    EXPECT_TRUE(seen.insert(copy.GetRevision()).second) << "a copy";

    const unsigned long long revision = fibers.GetRevision();
    PointCoordType grey(0.5f, 0.5f, 0.5f);
    std::list<int> some = {3, 1};
    fibers.GetFiber(2);
    fibers.GetPointCoords(4);
    fibers.GetResolution();
    // Reversing through the reference changes the order of the points without a new revision, so
    // whatever is remembered under a revision must not depend on a fibre's direction.
    std::reverse(fibers.GetFiber(0).begin(), fibers.GetFiber(0).end());
    fibers.ReadFiberLabel("fiberLabel");
    fibers.SetFiberLabel(1, 6);
    fibers.NeedLineColor();
    fibers.SetLineColor(2, grey);
    fibers.IsSwapNeeded(false);
    fibers.SaveAllFibers(Path("all.vtk"), false); // recomputes the byte colours
    fibers.SaveFibers(some, Path("some.vtk"), true);
    EXPECT_EQ(fibers.GetRevision(), revision);

    // The same file read again gets a different revision: the number identifies a set's state, not
    // its contents.
    const CFibers other(path);
    const unsigned long long otherRevision = other.GetRevision();
    EXPECT_TRUE(seen.insert(otherRevision).second) << "another set";
    // The edits run one after another on the same set, so their order matters. SwapEndians comes
    // twice so that the later edits compute with coordinates in their usual byte order, and each
    // swap must take its own revision.
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"SetPointCoords", [&] { fibers.SetPointCoords(4, grey); }},
        {"Translate", [&] { fibers.Translate(1, 0, 0); }},
        {"ShortenFibers", [&] { fibers.ShortenFibers(1); }},
        {"SwapEndians", [&] { fibers.SwapEndians(); }},
        {"SwapEndians back", [&] { fibers.SwapEndians(); }},
        {"ResamplePoints", [&] { fibers.ResamplePoints(2); }},
        {"ResampleLines", [&] { fibers.ResampleLines(2); }},
        {"RemoveShortFibers", [&] { fibers.RemoveShortFibers(1); }},
        {"assignment", [&] { fibers = other; }},
    };
    for (const auto& edit : edits)
    {
        ::testing::internal::CaptureStdout();
        edit.second();
        ::testing::internal::GetCapturedStdout();
        // For the assignment this also shows that the source's revision is not copied:
        // otherRevision is already in seen, so taking it over would make the insertion fail.
        EXPECT_TRUE(seen.insert(fibers.GetRevision()).second) << edit.first;
    }
    EXPECT_EQ(other.GetRevision(), otherRevision) << "the source of an assignment";
}

TEST_F(FiberEditTest, PreconditionsEndWithAMessage)
{
    const std::string path = Write("set.vtk", FiberSetText({10, 2}));
    // The first fibre has a single point, so no spacing can be measured on it and the resolution
    // is 0, even though the second fibre has four points.
    const std::string single = Write("single.vtk", FiberSetText({1, 4}));
    struct Case
    {
        std::function<void(CFibers&)> body;
        std::string file;
        const char* out;
        std::string err;
    };
    // ResamplePoints prints its line before it checks the degree, so that text is expected along
    // with the failure. The other three print nothing before they stop.
    const std::vector<Case> cases = {
        {[](CFibers& f) { f.ResamplePoints(1); }, path, "Resampling points by 1 , now resolution: 1*2\n",
         "Assertion failed: resampelDegree>1\n"},
        {[](CFibers& f) { f.ResampleLines(0); }, path, "", "Assertion failed: resampelDegree>1\n"},
        {[](CFibers& f) { f.RemoveShortFibers(0); }, path, "", "Assertion failed: minFiberLength>0\n"},
        {[](CFibers& f) { f.RemoveShortFibers(5); }, single, "",
         "Can not remove short fibers of " + single + ": the point spacing is 0, so no length can be counted in points\n"},
    };
    for (const Case& c : cases)
    {
        // The set is built inside the child, so the compared output covers reading the file as
        // well as the failing call.
        const ChildResult result = RunInChild([&] {
            CFibers fibers(c.file);
            c.body(fibers);
        });
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
}

} // namespace
