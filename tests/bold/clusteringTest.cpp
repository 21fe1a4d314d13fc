// Functional clustering on a strip of ten vertices whose series are set by
// hand: vertex classes, the gyral correction, the pair list, classification,
// merging, voting, pruning, small regions and the coloured top clusters.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>

#include "boldSupport.h"
#include "support/fullFileSystem.h"
#include "fibers.h"
#include "jointModel.h"
#include "triSurface.h"
#include "velmorCommon.h"

namespace
{

using namespace ZRN;
using zrn_test::Point;
using zrn_test::Triangle;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

using Series = std::vector<float>;
using Labels = std::vector<int>;

// Three mutually orthogonal centred series.
const Series P = {1, -1, 1, -1};
// Each series sums to zero and has squares adding up to 4, so two different ones correlate at 0
// and one with itself or its negative at an absolute value of 1.
const Series Q = {1, 1, -1, -1};
const Series R = {1, -1, -1, 1};

// Weighted sum, frame by frame. The length comes from x, so y must be at least as long. Centred
// inputs give a centred result, which the correlation function expects. Mix(-1, P, 0, Q) is simply
// -P, used to show that the sign of a correlation does not matter.
Series Mix(float a, const Series& x, float b, const Series& y)
{
    Series out(x.size());
    for (std::size_t t = 0; t < x.size(); ++t) out[t] = a * x[t] + b * y[t];
    return out;
}

// The strip of 8 triangles over the lattice (i, j), i = 0..4, j = 0..1, vertex
// i + 5j; triangle 2i = (i, i+1, i+5), 2i+1 = (i+5, i+1, i+6). Ring 1:
// 0: 1 5 | 1: 0 5 6 2 | 2: 1 6 7 3 | 3: 2 7 8 4 | 4: 3 8 9
// 5: 0 1 6 | 6: 5 1 2 7 | 7: 6 2 3 8 | 8: 7 3 4 9 | 9: 8 4
// Vertices 0 to 4 are gyral, 5 to 9 sulcal. A BOLD series of four frames
// sets the analysis window to 0..4; all vertex series start as zeros.
class ClusteringTest : public zrn_test::TempDirTest
{
  protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        std::vector<Point> lattice;
        std::vector<Triangle> triangles;
        zrn_test::TwoRowStrip(lattice, triangles);
        surfaceFile =
            Write("strip.vtk", zrn_test::SurfaceText(lattice, triangles, {-1, -1, -1, -1, -1, 1, 1, 1, 1, 1}));
        bareSurfaceFile = Write("bare.vtk", zrn_test::SurfaceText(lattice, triangles));
        fiberFile = Write("fibers.vtk", zrn_test::FiberTextFromPolylines({{{9, 9, 9}, {9, 9, 10}}}));
        model = Build(surfaceFile);
    }

    // Builds a model over a one-voxel, four-frame BOLD volume without running the mapping, so the
    // vertex series hold only what the tests put there.
    std::unique_ptr<CJointModel> Build(const std::string& surfaceName)
    {
        CTriSurface surface(surfaceName);
        CFibers fibers(fiberFile);
        // The qualified zrn_test::Series is the function that makes a volume; plain Series in this
        // file is the vector of one vertex's values.
        NEWIMAGE::volume4D<float> bolds = zrn_test::Series(1, 1, 4);
        NEWIMAGE::volume<float> seg(1, 1, 1);
        auto built = std::make_unique<CJointModel>(surface, fibers, bolds, seg);
        // Every vertex needs all four frames, because correlations run over frames 0 to 3 even for
        // vertices a test never sets.
        for (int v = 0; v < built->GetNumSurfacePoints(); ++v) built->GetVertexTimeSeris(v) = Series(4, 0.0f);
        return built;
    }

    void SetSeries(int v, const Series& s) { model->GetVertexTimeSeris(v) = s; }
    // Replaces the whole label list, so the argument must have one entry per vertex, ten on the
    // strip.
    void SetLabels(const Labels& labels) { model->GetSurface().GetAllPointLabel() = labels; }
    Labels GetLabels() { return model->GetSurface().GetAllPointLabel(); }

    // Clusters 1, 2, ... for the centres in list order; the tests give them
    // series that never correlate above 0.99, so nothing merges.
    std::vector<unsigned int> Clusters(std::vector<unsigned int> centres)
    {
        // The centres are taken by value because merging overwrites absorbed entries. The result
        // has a filler at index 0, so that label k finds its centre at index k: {5, 6, 7} gives
        // {4294967295, 5, 6, 7}. Call this before SetLabels: the merge also relabels vertices that
        // carry a centre's id, and it fixes the cluster count that voting, pruning and colouring
        // rely on.
        std::vector<unsigned int> newIds;
        CaptureStdout();
        model->MergeCluters(centres, newIds, 0.99f);
        GetCapturedStdout();
        return newIds;
    }

    // Formats the value with default stream precision, as the merge log prints it, so the expected
    // text needs no digits rounded by hand.
    static std::string Correl(const Series& a, const Series& b)
    {
        std::ostringstream out;
        out << AbsCoorelOfTwoCenteredSeries(a, b, 0, 4);
        return out.str();
    }

    std::string surfaceFile, bareSurfaceFile, fiberFile;
    std::unique_ptr<CJointModel> model;
};

TEST_F(ClusteringTest, ModesSelectVertexClasses)
{
    // The sign convention matches the folding values: 1 for sulci, -1 for gyri. The 2 shows that a
    // value outside -1 to 1 falls back to the whole surface.
    const struct {
        int m;
        const char* line;
    } cases[] = {{1, "Find network on sulci vertices\n"},
                 {-1, "Find network on gyri vertices\n"},
                 {0, "Find network on whole surface vertices\n"},
                 {2, "Find network on whole surface vertices\n"}};
    for (const auto& c : cases) {
        CaptureStdout();
        model->SetMode(c.m);
        EXPECT_EQ(GetCapturedStdout(), c.line);
    }
}

TEST_F(ClusteringTest, GyralCorrectionMarksTheListedTriangles)
{
    model = Build(Write("folded.vtk", zrn_test::SurfaceText({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 0}},
                                                              {{0, 1, 2}, {1, 3, 2}}, {1, 1, 1, 0, 0})));
    // Construction counts every vertex that is not gyral as sulcal, the two zeros included, hence
    // 5. The recount after the correction takes only values of 1, which leaves vertex 0 alone and
    // puts vertex 4 in neither class.
    EXPECT_EQ(model->GetNumSurfaceSulciPoints(), 5);
    // Triangle 1 = (1, 3, 2); the read stops at the first token that is no integer.
    model->MakeUpMisClassification(Write("ids.txt", "1\n1 junk 0\n"));
    // Listing triangle 1 twice changes nothing. The 0 behind the junk is never read; otherwise
    // vertex 0 would have become -1 as well.
    EXPECT_EQ(model->GetFoldingPattern(), (Series{1, -1, -1, -1, 0}));
    // The folding values live both in the model and in the surface's point data; the correction
    // has to update the two together.
    EXPECT_EQ(model->GetSurface().GetPointDataScalar("SulciORGyri"), (Series{1, -1, -1, -1, 0}));
    EXPECT_EQ(model->GetNumSurfaceGyriPoints(), 3);
    EXPECT_EQ(model->GetNumSurfaceSulciPoints(), 1);

    // A missing or empty list only recounts.
    model->MakeUpMisClassification(Path("none.txt"));
    EXPECT_EQ(model->GetNumSurfaceGyriPoints(), 3);

    // The surface has triangles 0 and 1, so id 2 is the first one out of range. The exit happens
    // in a child process, so the valid 0 before it does not alter this model.
    EXPECT_EXIT(model->MakeUpMisClassification(Write("bad.txt", "0 2")), ::testing::ExitedWithCode(1),
                "^Invalid triangle id in .*bad.txt: 2\n$");
}

TEST_F(ClusteringTest, PairListOfTheWholeGyralClass)
{
    SetSeries(0, P);
    SetSeries(1, Q);
    SetSeries(2, Mix(-1, P, 0, Q));
    SetSeries(3, Q);
    SetSeries(5, P); // sulcal: not selected
    CaptureStdout();
    // The mode has to come first: the sample count is capped by the size of the class chosen at
    // that moment, here 8 down to the 5 gyral vertices.
    model->SetMode(-1);
    model->SetNumSamples(8);
    GetCapturedStdout();
    ASSERT_EQ(model->GetNumSamples(), 5);

    std::list<int> v1, v2;
    std::list<float> corr;
    std::vector<unsigned int> index2SurfaceId;
    CaptureStdout();
    model->GetCorrelation(v1, v2, corr, index2SurfaceId);
    EXPECT_EQ(GetCapturedStdout(), "0 0\n");
    // Pairs (0, 2) and (1, 3); compact ids in order of first appearance.
    EXPECT_EQ(v1, (std::list<int>{0, 2}));
    EXPECT_EQ(v2, (std::list<int>{1, 3}));
    EXPECT_EQ(index2SurfaceId, (std::vector<unsigned int>{0, 2, 1, 3}));
    ASSERT_EQ(corr.size(), 2u);
    for (float r : corr) EXPECT_NEAR(r, 1.0f, 1e-6);

    // The full class only: a smaller count is refused.
    model->SetNumSamples(2);
    // SetNumSamples accepts the 2; the refusal comes only when the pairs are computed.
    EXPECT_EXIT(model->GetCorrelation(v1, v2, corr, index2SurfaceId), ::testing::ExitedWithCode(1),
                "^Can not select 2 samples among the 5 vertices of the chosen class\n$");
}

TEST_F(ClusteringTest, RandomSampleGivesTheSamePairsInSomeOrder)
{
    SetSeries(0, P);
    SetSeries(2, Mix(-1, P, 0, Q));
    SetSeries(6, Q);
    SetSeries(9, Q);
    SetSeries(4, R);
    model->SetNumSamples(10);
    std::list<int> v1, v2;
    std::list<float> corr;
    std::vector<unsigned int> index2SurfaceId;
    CaptureStdout();
    model->GetCorrelation(v1, v2, corr, index2SurfaceId);
    GetCapturedStdout();
    // The draw order decides both the compact ids and which vertex of a pair comes first, so pairs
    // are compared as a set of surface ids with the smaller one in front.
    std::set<std::pair<unsigned, unsigned>> pairs;
    for (auto a = v1.begin(), b = v2.begin(); a != v1.end(); ++a, ++b) {
        const unsigned x = index2SurfaceId.at(*a), y = index2SurfaceId.at(*b);
        pairs.insert({std::min(x, y), std::max(x, y)});
    }
    EXPECT_EQ(pairs, (std::set<std::pair<unsigned, unsigned>>{{0, 2}, {6, 9}}));
    // Vertex 4 holds R, which is orthogonal to P and Q, so it is sampled but appears in no pair
    // and must be absent here.
    EXPECT_EQ(std::set<unsigned>(index2SurfaceId.begin(), index2SurfaceId.end()), (std::set<unsigned>{0, 2, 6, 9}));

    // A draw that could never complete is refused instead of running forever:
    // a surface without folding values has no sulcal vertex.
    auto bare = Build(bareSurfaceFile);
    CaptureStdout();
    bare->SetMode(1);
    GetCapturedStdout();
    EXPECT_EXIT(bare->GetCorrelation(v1, v2, corr, index2SurfaceId), ::testing::ExitedWithCode(1),
                "^Can not select 20000 samples among the 0 vertices of the chosen class\n$");
    CaptureStderr();
    model->SetNumSamples(11);
    GetCapturedStderr();
    EXPECT_EXIT(model->GetCorrelation(v1, v2, corr, index2SurfaceId), ::testing::ExitedWithCode(1),
                "^Can not select -990 samples among the 10 vertices");
}

TEST_F(ClusteringTest, UnselectedVerticesJoinTheMostCorrelatedCentre)
{
    SetSeries(1, Q);
    SetSeries(6, P);
    SetSeries(3, Mix(-1, P, 0, Q));
    SetSeries(4, Mix(1, P, 1, Q)); // as near to both centres
    SetSeries(8, Mix(0.2f, P, 1, Q));
    // At this stage a label is the vertex id of a centre, not a cluster number. The 77 and 55 are
    // markers: they must survive on vertex 2, which is selected, and on vertex 8, which is sulcal.
    SetLabels({0, 1, 77, 0, 0, 0, 6, 0, 55, 0});
    std::vector<unsigned int> selected = {1, 6, 2};
    std::vector<unsigned int> centres = {1, 6};
    CaptureStdout();
    model->SetMode(-1); // only gyral vertices 0, 3, 4 are labelled
    model->ClassifyUnselectedVertices(selected, centres);
    EXPECT_EQ(GetCapturedStdout(), "Find network on gyri vertices\n1 6 \n");
    // Vertex 0 has a zero series: every centre scores 0, the first wins.
    EXPECT_EQ(GetLabels(), (Labels{1, 1, 77, 6, 1, 0, 6, 0, 55, 0}));

    std::vector<unsigned int> none;
    EXPECT_EXIT(model->ClassifyUnselectedVertices(selected, none), ::testing::ExitedWithCode(1),
                "No cluster centres");
    std::vector<unsigned int> outside = {1, 10};
    EXPECT_EXIT(model->ClassifyUnselectedVertices(selected, outside), ::testing::ExitedWithCode(1),
                "Invalid cluster centre: 10\n");
}

TEST_F(ClusteringTest, MergingFollowsAbsorbedCentresToTheirFinalCentre)
{
    // Absolute correlations: 6 with 7 about 0.996, 5 with 6 about 0.894, 5 with 7 about 0.891, 7
    // with 8 about 0.089, the rest 0. Only the first three pass the threshold of 0.5, and the
    // third is moot once 7 has been absorbed.
    const Series c5 = P, c6 = Mix(1, P, 0.5f, Q), c7 = Mix(1, c6, 0.1f, R), c8 = R;
    SetSeries(5, c5);
    SetSeries(6, c6);
    SetSeries(7, c7);
    SetSeries(8, c8);
    SetLabels({6, 7, 8, 0, 0, 5, 6, 7, 8, 5});
    std::vector<unsigned int> centres = {5, 6, 7, 8};
    std::vector<unsigned int> newIds;
    CaptureStdout();
    model->MergeCluters(centres, newIds, 0.5f);
    const std::string out = GetCapturedStdout();
    // 7 joins 6 first (the strongest pair); later 6, holding 7's vertices, joins 5.
    EXPECT_EQ(out, "merge 7 to 6 (Correl=" + Correl(c6, c7) + ")\n" + "merge 6 to 5 (Correl=" + Correl(c5, c6) +
                       ")\n"
                       "number of clusters after merging: 2\n"
                       "2 vertices with label 7 were replaced by 6\n"
                       "4 vertices with label 6 were replaced by 5\n"
                       "6 vertices with label 5 were replaced by 1\n"
                       "2 vertices with label 8 were replaced by 2\n"
                       "New cluster Ids: \n4294967295 5 8 \n");
    EXPECT_EQ(GetLabels(), (Labels{1, 1, 2, 0, 0, 1, 1, 1, 2, 1}));
    EXPECT_EQ(newIds, (std::vector<unsigned int>{4294967295u, 5, 8}));
    // Absorbed centres are overwritten with 4294967295, the largest 32-bit unsigned value, while
    // the list keeps its length; newIds is the compact list to go on with.
    EXPECT_EQ(centres, (std::vector<unsigned int>{5, 4294967295u, 4294967295u, 8}));
}

TEST_F(ClusteringTest, MergingWithoutPairsAboveTheThreshold)
{
    SetSeries(1, P);
    SetSeries(2, Q);
    SetLabels({0, 1, 2, 2, 1, 0, 0, 0, 0, 0});
    std::vector<unsigned int> centres = {2, 1};
    std::vector<unsigned int> newIds;
    CaptureStdout();
    model->MergeCluters(centres, newIds, 0.5f);
    const std::string out = GetCapturedStdout();
    // One simultaneous mapping: 2 -> 1 and 1 -> 2 swap, reported by centre id.
    EXPECT_EQ(out, "number of clusters after merging: 2\n"
                   "2 vertices with label 1 were replaced by 2\n"
                   "2 vertices with label 2 were replaced by 1\n"
                   "New cluster Ids: \n4294967295 2 1 \n");
    // Replacing the labels one after the other would fail here: turning 2 into 1 and then 1 into 2
    // would leave four vertices with label 2.
    EXPECT_EQ(GetLabels(), (Labels{0, 2, 1, 1, 2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(centres, (std::vector<unsigned int>{2, 1}));

    // Any threshold ends: below every correlation all centres join the first.
    std::vector<unsigned int> many = {1, 2, 3};
    newIds.clear();
    CaptureStdout();
    // An absolute correlation is never negative, so every pair qualifies, even those with the zero
    // series of vertex 3.
    model->MergeCluters(many, newIds, -1000);
    GetCapturedStdout();
    EXPECT_EQ(newIds, (std::vector<unsigned int>{4294967295u, 1}));
    std::vector<unsigned int> outside = {1, 10};
    EXPECT_EXIT(model->MergeCluters(outside, newIds, 0.5f), ::testing::ExitedWithCode(1),
                "^Invalid cluster centre: 10\n$");
}

TEST_F(ClusteringTest, VotingReadsTheLabelsOfThePassBefore)
{
    Clusters({0, 1, 2, 3, 4}); // five clusters (zero series never merge)
    // Only direct neighbours vote with a range of 1, which keeps the expected labels traceable
    // from the ring table above.
    model->SetSmoothingRange(1);
    const Labels start = {1, 2, 2, 5, 5, 5, 1, 5, 5, 2};
    SetLabels(start);
    CaptureStdout();
    model->SmoothingByVoting(1);
    EXPECT_EQ(GetCapturedStdout(), "Smoothing iteration # :1\n");
    // Vertex 0: 2 against 5, the lower label wins; vertex 1 still sees 1 at vertex 0.
    EXPECT_EQ(GetLabels(), (Labels{2, 1, 5, 5, 5, 1, 2, 5, 5, 5}));

    // Gyral mode: only gyral vertices vote and are relabelled.
    SetLabels(start);
    CaptureStdout();
    model->SetMode(-1);
    model->SmoothingByVoting(1);
    GetCapturedStdout();
    // Vertex 3 shows the difference: its sulcal neighbours 7 and 8, both labelled 5, no longer
    // count, so 2 and 5 tie and it takes 2 instead of 5.
    EXPECT_EQ(GetLabels(), (Labels{2, 1, 2, 2, 5, 5, 1, 5, 5, 2}));

    // Labels beyond the clusters do not vote.
    SetLabels({1, 99, 99, 5, 5, 5, 1, 5, 5, 2});
    CaptureStdout();
    model->SmoothingByVoting(1);
    GetCapturedStdout();
    // The only gyral neighbour of vertex 0 carries 99, so no valid vote remains and the vertex
    // falls to 0. Vertex 1 still gets a valid 1 from vertex 0.
    EXPECT_EQ(GetLabels()[0], 0);
    EXPECT_EQ(GetLabels()[1], 1);

    // Without rings nobody votes.
    CaptureStdout();
    model->SetMode(0);
    model->SetSmoothingRange(0);
    model->SmoothingByVoting(2);
    EXPECT_EQ(GetCapturedStdout(),
              "Find network on whole surface vertices\nSmoothing iteration # :1\nSmoothing iteration # :2\n");
    EXPECT_EQ(GetLabels(), Labels(10, 0));
}

TEST_F(ClusteringTest, PruningMovesSmallClustersToTheNearestCentre)
{
    SetSeries(5, P);
    SetSeries(6, Q);
    SetSeries(7, R);
    std::vector<unsigned int> centres = Clusters({5, 6, 7});
    // Vertex 5 is the centre of cluster 1 but is labelled 2 on purpose: as the sole member of
    // cluster 2 it has to move, and its series points clearly to label 1.
    SetLabels({1, 1, 1, 1, 1, 2, 3, 3, 3, 3});
    CaptureStdout();
    // A cluster is pruned when its size is at or below the threshold, so size 1 goes at threshold
    // 1.
    model->PruneSmallClusters(centres, 1);
    EXPECT_EQ(GetCapturedStdout(), "clusterID   clusterSize\n1 5\n2 1\n3 4\ncluster 2 will be pruned, size: 1\n");
    // Vertex 5 (series P) is nearest centre 5, of label 1.
    EXPECT_EQ(GetLabels(), (Labels{1, 1, 1, 1, 1, 1, 3, 3, 3, 3}));

    // Threshold 0 prunes only the now empty cluster.
    CaptureStdout();
    model->PruneSmallClusters(centres, 0);
    EXPECT_EQ(GetCapturedStdout(), "clusterID   clusterSize\n1 6\n2 0\n3 4\ncluster 2 will be pruned, size: 0\n");
    EXPECT_EQ(GetLabels(), (Labels{1, 1, 1, 1, 1, 1, 3, 3, 3, 3}));

    // A threshold above every count ends with every cluster pruned.
    CaptureStdout();
    model->PruneSmallClusters(centres, 2000000);
    GetCapturedStdout();
    EXPECT_EQ(GetLabels(), Labels(10, 0));

    // The list needs the filler plus one entry per cluster, four for the three clusters here; a
    // shorter one could not be indexed by label.
    std::vector<unsigned int> shorter = {4294967295u, 5};
    EXPECT_EXIT(model->PruneSmallClusters(shorter, 1), ::testing::ExitedWithCode(1),
                "^Cluster centre list of 2 entries for 3 clusters\n$");
}

TEST_F(ClusteringTest, SmallRegionsTakeTheirLongestBorder)
{
    SetLabels({1, 1, 1, 1, 1, 2, 2, 2, 2, 2});
    // Both regions have 5 vertices and survive a threshold of 5: unlike pruning, only regions
    // strictly below the threshold are removed.
    for (int threshold : {0, 1, 5}) {
        CaptureStdout();
        model->RemoveSmallIsolatedRegion(threshold);
        EXPECT_EQ(GetCapturedStdout(), "");
    }
    // A negative threshold exceeds every region.
    CaptureStdout();
    model->RemoveSmallIsolatedRegion(-1);
    // Nine edges cross between the rows, but the border is reported as 5, so each neighbouring
    // vertex counts once. Relabelling the first region joins it to the second, which therefore has
    // size 10 when its turn comes. It then covers the whole strip, finds no other label around it
    // and keeps its own.
    EXPECT_EQ(GetCapturedStdout(), "Delegate:0 Label:1 GroupSize:5\n"
                                   "Remove this region and Relabel it using neighbor label: 2\n"
                                   "Neighbors of this kind: 5\n"
                                   "Delegate:5 Label:2 GroupSize:10\n"
                                   "Remove this region and Relabel it using neighbor label: "
                                   "Warning! Isolated vertex: 5\n");
    EXPECT_EQ(GetLabels(), Labels(10, 2));
}

// ColoringTopClusters writes its size file under a relative name, so these tests run with the
// temporary directory as working directory.
class ColoringTest : public ClusteringTest
{
  protected:
    void SetUp() override
    {
        ClusteringTest::SetUp();
        // With a null buffer getcwd allocates the string itself, hence the free once it has been
        // copied.
        char* here = getcwd(nullptr, 0);
        previousDir = here;
        free(here);
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override
    {
        // The old directory is restored before the base class tears down, so that its clean-up
        // does not run from inside the test's directory.
        ASSERT_EQ(chdir(previousDir.c_str()), 0);
        ClusteringTest::TearDown();
    }
    Vector3D<float> Color(int v) { return model->GetSurface().GetPointColor(v); }
    std::string previousDir;
};

TEST_F(ColoringTest, LargestClustersTakeTheFirstColours)
{
    Clusters({5, 6, 7});
    SetLabels({1, 1, 1, 1, 1, 0, 3, 3, 3, 3});
    const Vector3D<float> grey(0.5f, 0.5f, 0.5f);
    for (int v = 0; v < 10; ++v) model->GetSurface().SetPointColor(v, grey);
    CaptureStderr();
    model->ColoringTopClusters(2);
    EXPECT_EQ(GetCapturedStderr(), "");
    // Each line is a label and its size, largest first. Background label 0 and the empty label 2
    // are not listed.
    EXPECT_EQ(Read(Path("allClusterSize.txt")), "1 5\n3 4\n");
    EXPECT_EQ(Color(0), Vector3D<float>(1, 0, 0));
    EXPECT_EQ(Color(6), Vector3D<float>(0, 1, 0));
    EXPECT_EQ(Color(5), grey);

    // Asking for more than there are: all three, then background label 0
    // (empty label 2 comes after it) takes the third colour.
    CaptureStdout();
    model->SetMode(-1);
    GetCapturedStdout();
    CaptureStderr();
    model->ColoringTopClusters(300);
    EXPECT_EQ(GetCapturedStderr(), "Warning: support maximum clusters : 255\n"
                                   "I will select only the top  255 clusters.\n"
                                   "Not enough clusters. I will select all of the clusters; \n");
    // The mode picks the file name but does not filter the sizes: cluster 3 still counts its four
    // sulcal vertices in gyral mode.
    EXPECT_EQ(Read(Path("gyriClusterSize.txt")), "1 5\n3 4\n");
    EXPECT_EQ(Color(5), Vector3D<float>(0, 0, 1));

    Vector3D<float> background(0.25f, 0.25f, 0.25f);
    model->SetBackGroundColor(background);
    EXPECT_EQ(Color(5), background);
    EXPECT_EQ(Color(0), Vector3D<float>(1, 0, 0));
}

TEST_F(ColoringTest, UnwritableSizeFileStillColours)
{
    Clusters({5, 6, 7});
    SetLabels({1, 1, 1, 1, 1, 0, 3, 3, 3, 3});
    // A directory of that name makes opening the file for writing fail, even for root.
    ASSERT_EQ(mkdir(Path("allClusterSize.txt").c_str(), 0755), 0);
    CaptureStderr();
    // A negative count is handled like one above the maximum: it becomes 255 and then all the
    // clusters there are.
    model->ColoringTopClusters(-1);
    EXPECT_EQ(GetCapturedStderr(), "Warning: support maximum clusters : 255\n"
                                   "I will select only the top  255 clusters.\n"
                                   "Not enough clusters. I will select all of the clusters; \n"
                                   "Warning: can not write the cluster size file allClusterSize.txt\n");
    EXPECT_EQ(Color(0), Vector3D<float>(1, 0, 0));
    EXPECT_EQ(Color(6), Vector3D<float>(0, 1, 0));
}

// A size file that opens but cannot take its lines: the same warning, no
// file left behind, and the colouring goes on.
TEST_F(ColoringTest, SizeFileThatCannotBeWrittenIsWarnedAboutAndRemoved)
{
    Clusters({5, 6, 7});
    const std::string warning = "Warning: can not write the cluster size file allClusterSize.txt\n";
    {
        SCOPED_TRACE("a link to /dev/full");
        SetLabels({1, 1, 1, 1, 1, 0, 3, 3, 3, 3});
        // /dev/full can be opened, but writes to it fail for lack of space, so the error shows
        // only once the lines are written out.
        zrn_test::LinkFile("/dev/full", Path("allClusterSize.txt"), zrn_test::LinkKind::Symbolic);
        CaptureStderr();
        model->ColoringTopClusters(2);
        EXPECT_EQ(GetCapturedStderr(), warning);
        // The clean-up must spare the link: the name still points to the device afterwards.
        EXPECT_EQ(zrn_test::LinkTarget(Path("allClusterSize.txt")), "/dev/full");
        EXPECT_EQ(Color(0), Vector3D<float>(1, 0, 0));
        EXPECT_EQ(Color(6), Vector3D<float>(0, 1, 0));
    }
    zrn_test::FullFileSystem full(Path("full"));
    // Skipping ends the test here, with the checks on the link already done.
    if (!full.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (mounting needs root)";
    SCOPED_TRACE("a full file system");
    // The sizes are swapped between labels 1 and 3, so red on vertex 0 now proves that colours
    // follow size and not label number.
    SetLabels({3, 3, 3, 3, 3, 0, 1, 1, 1, 1});
    ASSERT_EQ(chdir(Path("full").c_str()), 0);
    CaptureStderr();
    model->ColoringTopClusters(2);
    EXPECT_EQ(GetCapturedStderr(), warning);
    // Leave the full file system before it goes away: a mount that is still a working directory is
    // busy and cannot be unmounted normally.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    EXPECT_EQ(full.Files(), std::vector<std::string>{});
    EXPECT_EQ(Color(0), Vector3D<float>(1, 0, 0));
    EXPECT_EQ(Color(6), Vector3D<float>(0, 1, 0));
}

} // namespace
