// Every text and polydata writer of the library on an output that cannot take
// its bytes: a link to /dev/full, a file-size limit (a disk that fills after
// a few bytes) and a small file system with no space left. Each writer ends
// with "Error while writing file :" and the name, status 1, and leaves no
// half-written file: a link to a device stays as it was, a regular file goes,
// and an append log keeps what it held before.
//
// The death tests fork (the default style), so that a file system is mounted
// once per test and not again in the child.

#include <unistd.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fibers.h"
#include "indexer.h"
#include "jointModel.h"
#include "jointTestSupport.h"
#include "support/files.h"
#include "support/fullFileSystem.h"
#include "support/programRun.h"
#include "support/streams.h"
#include "support/tempDir.h"
#include "triSurface.h"
#include "velmorCommon.h"

using namespace ZRN;
using zrn_test::Point;
using zrn_test::Triangle;

namespace
{

// The inputs of the model writers, in the test's directory.
struct Inputs
{
    std::string surface, fibers, header;
};

struct WriterCase
{
    const char* name;
    std::function<void(const Inputs&, const std::string&)> write;
    bool appends = false;
};

std::vector<std::vector<int>> IntRows()
{
    std::vector<std::vector<int>> rows(600);
    for (int r = 0; r < 600; ++r)
        rows[r] = {r, r + 1, r + 2};
    return rows;
}

std::vector<Vector3D<float>> PointList()
{
    std::vector<Vector3D<float>> points;
    for (int i = 0; i < 400; ++i)
        points.emplace_back(i * 0.5f, -i * 0.25f, 1.5f);
    return points;
}

const WriterCase kWriters[] = {
    {"IntMatrix", [](const Inputs&, const std::string& out) {
         std::vector<std::vector<int>> rows = IntRows();
         SaveIntMatrix(out, rows);
     }},
    {"FloatMatrix", [](const Inputs&, const std::string& out) {
         std::vector<std::vector<float>> rows(600, std::vector<float>{0.125f, -2.5f, 3.75f});
         SaveFloatMatrix(out, rows);
     }},
    {"Column", [](const Inputs&, const std::string& out) {
         std::vector<float> column(2000, 0.921954f);
         SaveStdVectorAsColumn(out, column);
     }},
    {"NameList", [](const Inputs&, const std::string& out) {
         std::vector<std::string> names(1000, "surf.sub.vtk");
         SaveNameList(out, names);
     }},
    {"ColouredVertices", [](const Inputs&, const std::string& out) {
         std::vector<Vector3D<float>> points = PointList(), colors(points.size(), Vector3D<float>(1, 0, 0));
         VisualizePointsUsingVerticeByVTKWithColors(points, colors, out);
     }},
    {"Spheres", [](const Inputs&, const std::string& out) {
         std::vector<Vector3D<float>> centres = PointList();
         VisualizePointsUsingSphereByVTK(centres, out, 1.0f, 6.0f);
     }},
    {"Surface", [](const Inputs& in, const std::string& out) {
         CTriSurface surface(in.surface);
         surface.NeedPointsColor(true);
         surface.SaveAs(out);
     }},
    {"SurfaceEdges", [](const Inputs& in, const std::string& out) {
         CTriSurface surface(in.surface);
         surface.BuildEdge();
         std::vector<bool> all(100000, true);
         surface.WriteLineBorders(all, out);
     }},
    {"CrossingPoints", [](const Inputs& in, const std::string& out) {
         CJointModel model(in.surface, in.fibers);
         model.SaveALLIntersectionPoints(out);
     }},
    {"FibreSetAscii", [](const Inputs& in, const std::string& out) { CFibers(in.fibers).SaveAllFibers(out, true); }},
    {"FibreSetBinary", [](const Inputs& in, const std::string& out) { CFibers(in.fibers).SaveAllFibers(out, false); }},
    {"FibreBundle", [](const Inputs& in, const std::string& out) {
         CFibers fibers(in.fibers);
         std::set<int> ids;
         for (int f = 0; f < fibers.GetNumFibers(); ++f)
             ids.insert(f);
         fibers.SaveFibers(ids, out);
     }},
    {"LabelledFibres", [](const Inputs& in, const std::string& out) {
         CFibers(in.fibers).SaveFibersWithLabel(out, 0);
     }},
    {"IndexerLog", [](const Inputs& in, const std::string& out) { CIndexer(in.header).OutputIndexerAppend(out); },
     true},
};

void PrintTo(const WriterCase& c, std::ostream* os)
{
    *os << c.name;
}

enum class Medium
{
    DevFullLink,
    FileSizeLimit,
    FullFileSystem
};

const char* MediumName(Medium m)
{
    switch (m)
    {
    case Medium::DevFullLink:
        return "DevFullLink";
    case Medium::FileSizeLimit:
        return "FileSizeLimit";
    case Medium::FullFileSystem:
        return "FullFileSystem";
    }
    return "";
}

void PrintTo(Medium m, std::ostream* os)
{
    *os << MediumName(m);
}

// What an append log holds before: a whole page, so that the block appended
// needs space of its own on the full file system.
const std::string kEarlierLog(4096, '#');
// The file-size limit: the earlier log and a part of the block appended to
// it; a part of every other output (each is larger); and room for the death
// test's own record of the message.
const long kSizeLimit = static_cast<long>(kEarlierLog.size()) + 40;

class WriteFailureTest : public zrn_test::TempDirTest,
                         public ::testing::WithParamInterface<std::tuple<WriterCase, Medium>>
{
  protected:
    void SetUp() override
    {
        zrn_test::TempDirTest::SetUp();
        // A 20 x 20 grid of vertices in the plane z = 0, and one fibre through
        // the middle of every square.
        std::vector<Point> points;
        std::vector<Triangle> triangles;
        const int n = 20;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                points.push_back({static_cast<float>(x), static_cast<float>(y), 0});
        std::vector<std::vector<Point>> fibres;
        for (int y = 0; y + 1 < n; ++y)
            for (int x = 0; x + 1 < n; ++x)
            {
                const int a = y * n + x;
                triangles.push_back({a, a + 1, a + n + 1});
                triangles.push_back({a, a + n + 1, a + n});
                const float cx = x + 0.3f, cy = y + 0.6f;
                fibres.push_back({{cx, cy, -1}, {cx, cy, 1}});
            }
        inputs.surface = Write("surf.vtk", zrn_test::SurfaceText(points, triangles));
        inputs.fibers = Write("fibers.vtk", zrn_test::FiberTextFromPolylines(fibres));
        inputs.header = Write("grid.mhd", "Offset = 0 0 0\nElementSpacing = 1 1 1\nDimSize = 20 20 2\n");
    }

    Inputs inputs;
};

TEST_P(WriteFailureTest, EndsWithTheMessageAndLeavesNoHalfWrittenFile)
{
    const WriterCase& writer = std::get<0>(GetParam());
    const Medium medium = std::get<1>(GetParam());
    std::string out = Path("out");
    std::unique_ptr<zrn_test::FullFileSystem> full;
    long sizeLimit = -1;
    switch (medium)
    {
    case Medium::DevFullLink:
        zrn_test::LinkFile("/dev/full", out, zrn_test::LinkKind::Symbolic);
        break;
    case Medium::FileSizeLimit:
        if (writer.appends)
            Write("out", kEarlierLog);
        sizeLimit = kSizeLimit;
        break;
    case Medium::FullFileSystem:
        full = std::make_unique<zrn_test::FullFileSystem>(
            Path("fs"), writer.appends ? std::vector<std::pair<std::string, std::string>>{{"out", kEarlierLog}}
                                       : std::vector<std::pair<std::string, std::string>>{});
        if (!full->Mounted())
            GTEST_SKIP() << "no tmpfs can be mounted here (mounting needs root)";
        out = full->Path("out");
        break;
    }

    const auto writeInChild = [&] {
        if (sizeLimit >= 0 && !zrn_test::LimitFileSize(sizeLimit))
            _exit(127);
        zrn_test::OnlyErrorStream();
        writer.write(inputs, out);
    };
    EXPECT_EXIT(writeInChild(), ::testing::ExitedWithCode(1),
                zrn_test::Exactly("Error while writing file :" + out + "\n"));

    if (medium == Medium::DevFullLink)
    {
        EXPECT_EQ(zrn_test::LinkTarget(out), "/dev/full");
    }
    else if (writer.appends)
    {
        EXPECT_EQ(zrn_test::ReadFile(out), kEarlierLog);
    }
    else
    {
        EXPECT_FALSE(zrn_test::FileExists(out));
    }
    if (full)
    {
        EXPECT_EQ(full->Files(), std::vector<std::string>(writer.appends ? 1 : 0, "out"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Writers, WriteFailureTest,
    ::testing::Combine(::testing::ValuesIn(kWriters),
                       ::testing::Values(Medium::DevFullLink, Medium::FileSizeLimit, Medium::FullFileSystem)),
    [](const ::testing::TestParamInfo<WriteFailureTest::ParamType>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + MediumName(std::get<1>(info.param));
    });

} // namespace
