#ifndef ZRN_JOINTMODEL_H
#define ZRN_JOINTMODEL_H

// One subject's cortical surface joined with its fibre tracts (and optionally
// a BOLD series and a segmentation volume): where every fibre's ends cross the
// surface, which fibres end in each triangle and in each grid cube, and the
// fibre bundle around a vertex.

#include <list>
#include <set>
#include <string>
#include <vector>

#include "Vector3D.h"
#include "indexer.h"
#include "newimage/newimage.h"

namespace ZRN
{

class CTriSurface;
class CFibers;
class CJointModel;
class CJointModelPrivacy;

// Vertex class filter of the functional clustering.
enum Mode { GYRI = 0, SULCI = 1, ALL = 2 };

// One fibre end's crossing of the surface. Until a crossing is found it is
// invalid, with triangle -1 and point (0, 0, 0).
class CIntersectionType
{
  public:
    CIntersectionType() : isValid(false), cellId(-1), coord{0.0f, 0.0f, 0.0f} {}
    ~CIntersectionType() {}

    bool IsValid() const { return isValid; }
    int GetCellId() const { return cellId; }
    Vector3D<float> GetCoord() const { return Vector3D<float>(coord[0], coord[1], coord[2]); }
    float* GetCoordFloat() { return coord; }
    // Grid cube of the crossing point, (0, 0, 0) until IndexingIntersectionsOnCell.
    const Vector3D<unsigned long>& GetIndex() const { return index; }

  private:
    friend class CJointModel;
    bool isValid;
    int cellId;
    float coord[3];
    Vector3D<unsigned long> index;
};

class CJointModel
{
  public:
    // Reads the surface, then the fibres, and builds the crossings and the
    // per-triangle fibre lists.
    CJointModel(std::string surfaceName, std::string fibersName);
    // Also reads the segmentation volume and the BOLD series (centred).
    CJointModel(std::string surfaceName, std::string fibersName, std::string boldsName, std::string dtiGMName);
    // Copies the given objects; the crossings use the surface file as stored.
    CJointModel(CTriSurface& surface, CFibers& fibers);
    CJointModel(CTriSurface& surface, CFibers& fibers, NEWIMAGE::volume4D<float>& bolds,
                NEWIMAGE::volume<float>& dtiGM);
    ~CJointModel();
    CJointModel(const CJointModel&) = delete;
    CJointModel& operator=(const CJointModel&) = delete;

    // Crossings and per-triangle lists (built by construction; calls do nothing then).
    void FindFiberSurfIntersections();
    void FindFibersOnCells();
    // Crossing points as legacy polydata vertices: per fibre its valid front
    // crossing, then its valid rear crossing.
    void SaveALLIntersectionPoints(std::string fileName);
    void SavePartialIntersectionPoints(const std::vector<int>& fidList, std::string fileName);
    void SavePartialIntersectionPoints(const std::set<int>& fidList, std::string fileName);
    std::vector<CIntersectionType>& GetFrontIntersectingCellOfFibers();
    std::vector<CIntersectionType>& GetRearIntersectingCellOfFibers();
    std::vector<std::vector<int>>& GetIntersectingFibersOfCells();
    CIntersectionType& GetFrontIntersectingCellOfFiber(int fiberId);
    CIntersectionType& GetRearIntersectingCellOfFiber(int fiberId);
    std::vector<int>& GetIntersectingFibersOfCell(int cellId);

    CTriSurface& GetSurface();
    CFibers& GetFibers();
    std::vector<float>& GetFoldingPattern();
    NEWIMAGE::volume4D<float>& GetBOLDs();
    NEWIMAGE::volume<float>& GetGM();
    int GetNumSurfacePoints() const;
    int GetNumSurfaceCells() const;
    int GetNumTimeSeries() const;
    int GetNumFibers() const;
    int GetNumSurfaceGyriPoints() const;
    int GetNumSurfaceSulciPoints() const;
    Vector3D<float>& GetOffSet();
    void SetOffSet(Vector3D<float>& offSet);
    void SetOffSet(float x, float y, float z);
    void CalculateFiberDensity(std::vector<float>& density, int range);

    // Grid and grid cubes.
    void SetIndexer(CIndexer indexer);
    CIndexer& GetIndexer();
    void CalculateFibersInsideCubics();
    const std::set<int>& GetFibersInsideCubicByCenterCoord(const Vector3D<float>& coord);
    const std::set<int>& GetFibersInsideCubicByIndexGrid(const Vector3D<unsigned long>& grid);
    const std::set<int>& GetFibersInsideCubeFront(int fiberId);
    void IndexingIntersectionsOnCell();

    // Bundles; results are added to what the container holds.
    void GetFibersBySidNeighborhood(int vertexId, int ring, std::set<int>& results);
    void GetFibersBySidNeighborhood(int vertexId, int ring, std::vector<int>& results);
    void GetHalvernFibersBySidNeighborhood(int vertexId, int ring, std::set<int>& results);
    void GetHalvernFibersBySidNeighborhood(int vertexId, int ring, std::vector<int>& results);
    void GetFibersByVerticeList(std::list<int>& vertices, std::vector<int>& result);
    void SaveFibersInsideCubic(Vector3D<unsigned long>& grid, std::string fileName);
    void GetUnIntersectedFibers(std::string fileName);

    // Surface voxel mask and per-fibre cube paths.
    void FindSurfaceVolumeIntersection();
    bool IsAIntersectionGrid(Vector3D<unsigned long>& grid);
    void BuildFiberEdgeIndiceWIndexer();
    int SaveVolSurfX(std::string fileName);

    // Fibres with a point in a voxel of a label volume.
    void GetFibersInsideROI(NEWIMAGE::volume<float>& roi, std::list<int>& results);
    void GetFibersInsideROI(NEWIMAGE::volume<float>& roi, std::list<int>& results, int label);
    void GetFibersInsideROI(NEWIMAGE::volume<float>& roi, std::list<int>& candidates, std::list<int>& results);
    void GetFibersInsideROI(NEWIMAGE::volume<float>& roi, std::list<int>& candidates, std::list<int>& results,
                            int label);

    // BOLD mapping onto the surface.
    void WarpingBoldsOnSurface();
    void GeometricSmoothing();
    int GetBolds4Failures(int pointId, std::vector<float>& timeSeries, int nbrSize, int fiberId, int firstPointsNum);
    int GetVolume2Del();
    void SetVolume2Del(int vol2del);
    float GetAbsCorrelThresh();
    void SetAbsCorrelThresh(float thresh);
    int GetNumSamples();
    void SetNumSamples(int num);
    void SetTimePointRange4SimCalc(int start, int end);
    float GetBoldDimX();
    float GetBoldDimY();
    float GetBoldDimZ();
    int GetSmoothingRange();
    void SetSmoothingRange(int range);
    float GetSmoothingSigma();
    void SetSmoothingSigma(float sigma);
    std::vector<float>& GetVertexTimeSeris(int vertexId) const;

    // Functional clustering.
    void SetMode(int m);
    void MakeUpMisClassification(std::string fileName);
    void GetCorrelation(std::list<int>& v1, std::list<int>& v2, std::list<float>& corr,
                        std::vector<unsigned int>& index2SurfaceId);
    void ClassifyUnselectedVertices(std::vector<unsigned int>& clusterIndexMapSurfacePointID,
                                    std::vector<unsigned int>& centersId);
    void MergeCluters(std::vector<unsigned int>& centersId, std::vector<unsigned int>& newCenterIds,
                      float simThreshold);
    void SmoothingByVoting(int iterN);
    void PruneSmallClusters(std::vector<unsigned int>& centersId, int sizeThresh);
    void RemoveSmallIsolatedRegion(int sizeThresh);
    void ColoringTopClusters(int num);
    void SetBackGroundColor(Vector3D<float>& color);

  private:
    void InitData(std::string surfaceName);
    void CenteringBolds();
    void GetImageCoordDti(Vector3D<float>& phisicalCoord, Vector3D<int>& imageCoord);
    void ReadVolumes(std::string boldsName, std::string dtiGMName);
    void SetVolumeGeometry();
    void BuildCellLocator();

    int GetGMBoldsByFiber(int pointId, int fiberId, std::vector<float>& timeSeries, int nbrSize, int firstPointsNum);
    int GetGMBoldsByNormal(int pointId, int nbrSize, std::vector<float>& timeSeries, float searchStep, int maxStep);
    float GetGaussianKenerlValue(float x, float sigma);

    bool IsVertexRightMode(int pointId) const;
    void ReLabelClusters(int tobeKill, int dst);
    void AssignColor2Cluster(Vector3D<float>& color, int clusterlabel);

    CJointModelPrivacy* data;
};

} // namespace ZRN

#endif
