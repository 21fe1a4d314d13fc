#ifndef VANDREL2_CVIEWERUNIT_H
#define VANDREL2_CVIEWERUNIT_H

#include <string>
#include <vector>

#include <QWidget>

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkSmartPointer.h>

class CPrivacyViewerUnit;

// The grid of up to 24 linked 3-D views, one per subject: each shows the
// subject's surface, one fibre-bundle actor and one marker sphere per ROI;
// one ROI at a time is shown in every view.
class CViewerUnit : public QWidget
{
    Q_OBJECT

public:
    explicit CViewerUnit(QWidget* parent);
    ~CViewerUnit() override;

    void CreateLayout(int n);
    void CreateSurfsRendering(std::vector<std::string>& surfFiles);
    void CreateFibersRendering(std::vector<std::vector<std::string>>& fiberFiles);
    void CreateSphereRendering(float radius, float resolution);

    void SetROISids(std::vector<std::vector<int>>& sids);
    std::vector<std::vector<int>>& GetROISids();
    // The current ROI's vertex index on every subject (empty when no ROI is loaded).
    std::vector<int>& GetCurrentROISidx();
    void SetROINames(std::vector<std::string>& names);
    // The current ROI's name (empty when no ROI is loaded).
    std::string& GetCurrentROIName();
    int GetROIIdx();
    std::vector<vtkSmartPointer<vtkActor>>& GetSurfActors();

    void ShowROI(int k);
    void ShowNextROI();
    void ShowPrexROI();
    void ShowAllROIs();
    void RemoveAllROIs();

    void ChangeFiberOpacity(float v);
    void ChangeSurfOpacity(float v);
    void AddSurfaceOverlay();
    void RemoveSurfOverlay();

    void LinkCamera(vtkSmartPointer<vtkCamera>& camera);
    void LinkCamera();
    void DisconnectCamera();

    void CleanupPreviousROIProfile();
    void InitializeCurrentROIWnd(std::vector<std::string>& surfFiles,
                                 std::vector<std::vector<std::string>>& fiberFiles, std::string& sidFile);

private:
    bool CheckFiberActors();
    void RenderView(std::size_t i);
    void HideFibersShowSpheres(double sphereOpacity);
    void FatalBox(const char* title, const char* text);

    CPrivacyViewerUnit* data;
};

#endif
