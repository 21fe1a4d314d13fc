#ifndef ZRN_TOOLS_SAMPLEDATA_H
#define ZRN_TOOLS_SAMPLEDATA_H

// Deterministic sample subjects: a folded, closed, brain-sized cortical surface
// and fibre tracts between its regions, for ten model subjects and one new
// subject. Every subject shares the mesh (vertex i corresponds across subjects),
// the folding and the connectivity pattern; each has its own smooth deformation
// and its own draw of fibres. The same parameters always give the same numbers:
// all randomness comes from a seeded splitmix64 stream.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "bundleRule.h"

namespace ZRN
{
namespace Samples
{

constexpr int kModelSubjects = 10;
constexpr int kSubjects = kModelSubjects + 1; // the models, then the new subject
constexpr int kNewSubject = kModelSubjects;
constexpr int kROIs = 358;

constexpr int kMinVertices = 1000;
constexpr int kMaxVertices = 1000000;
constexpr int kMinFibers = 1;
constexpr int kMaxFibers = 250000;

struct Params
{
    int vertices = 10000;
    int fibers = 10000;
    std::uint64_t seed = 1;
};

// Empty when the parameters are usable, else a one-line description.
std::string CheckParams(const Params& params);

using Point = std::array<float, 3>;
using Triangle = std::array<int, 3>;
using Color = std::array<unsigned char, 3>;

// One subject in memory. Fibre f is points [fiberStarts[f], fiberStarts[f + 1])
// of fiberPoints, head first; fiberStarts has one entry more than there are fibres.
struct Subject
{
    std::vector<Point> vertices;
    std::vector<Triangle> triangles; // outward-facing, the same for every subject
    std::vector<float> sulciOrGyri;  // -1 gyral, 1 sulcal, per vertex
    std::vector<Point> fiberPoints;
    std::vector<Color> fiberColors; // per fibre point: |local direction| x 255
    std::vector<int> fiberStarts;

    int NumFibers() const { return fiberStarts.empty() ? 0 : static_cast<int>(fiberStarts.size()) - 1; }
};

// Builds what all subjects share (mesh, folding, landmarks, connectivity) once;
// subjects are then made one at a time, in any order.
class CSampleGenerator
{
public:
    explicit CSampleGenerator(const Params& params); // throws std::invalid_argument unless CheckParams passes
    ~CSampleGenerator();
    CSampleGenerator(const CSampleGenerator&) = delete;
    CSampleGenerator& operator=(const CSampleGenerator&) = delete;

    const Params& GetParams() const;
    int GetNumVertices() const;
    const std::vector<Triangle>& GetTriangles() const;

    // The subject's surface and fibres; subject is 0 .. kSubjects - 1.
    Subject MakeSubject(int subject) const;
    // Only the surface part (no fibres), much cheaper.
    Subject MakeSurface(int subject) const;

    // Row k: landmark k's vertex on each model subject, the true vertex
    // jittered by at most one ring per subject.
    std::vector<std::vector<int>> ModelROIMatrix() const;
    // Landmark k's true vertex, the same index on every subject.
    const std::vector<int>& TrueROIVertices() const;

private:
    struct Shared;
    Shared* data;
};

// A voxel grid covering points: origin, cells of the bundle grid's edge (so
// that the programs' grid, which keeps the voxel counts, covers them too),
// voxel counts.
struct Grid
{
    std::array<float, 3> offset{};
    std::array<float, 3> spacing{kBundleGridCell, kBundleGridCell, kBundleGridCell};
    std::array<unsigned long, 3> size{};
};

// Bounds accumulated over subjects, with a margin, turned into a grid.
class CBounds
{
public:
    void Add(const std::vector<Point>& points);
    Grid MakeGrid(float margin) const;

private:
    bool empty = true;
    std::array<float, 3> low{};
    std::array<float, 3> high{};
};

// Writes a subject's surface in the surface model's own ASCII layout, with
// its "SulciORGyri" block, and its fibres as a BINARY fibre file, through the
// library's models. A scratch file beside the output is used and removed.
void WriteSurfaceFile(const Subject& subject, const std::string& fileName);
void WriteFiberFile(Subject& subject, const std::string& fileName); // releases the subject's fibres

// MetaImage header of the grid: "Offset", "ElementSpacing", "DimSize".
void WriteGridHeader(const Grid& grid, const std::string& fileName);

// The names of a written sample set, as paths inside its directory.
struct SampleSetFiles
{
    std::string directory;
    std::vector<std::string> surfaces; // kSubjects entries, the new subject last
    std::vector<std::string> fibers;
    std::string surfaceList;  // "surfaces.list": the surface file names, one a line
    std::string fiberList;    // "fibers.list"
    std::string roiMatrix;    // "final.358.mat": kROIs rows, kModelSubjects columns
    std::string gridHeader;   // "grid.mhd"
    std::string trueROIs;     // "true.sub10.mat": one column, the new subject's true vertices
};

// The file names of a set in directory (nothing is written).
SampleSetFiles SampleSetFileNames(const std::string& directory);

// Generates and writes a whole set into directory (created when missing),
// one subject at a time; one progress line per subject on log.
SampleSetFiles WriteSampleSet(const Params& params, const std::string& directory, std::ostream& log);

} // namespace Samples
} // namespace ZRN

#endif
