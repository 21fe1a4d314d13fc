/*
 * Shows a group of subjects side by side, one VTK view each, with a cortical surface, its fibre
 * bundles and a sphere per ROI. Loading goes through InitializeCurrentROIWnd, which reads the
 * vertex indices, builds the grid, then creates bundles, surfaces and spheres in that order,
 * because the spheres are placed on surface vertices. Afterwards, stepping through ROIs only
 * changes opacity and visibility of actors already loaded. The parts share parallel vectors in
 * which index i stands for the same subject, so a row must keep its place even when it has nothing
 * to draw. A linked camera drives the views through their repainters.
 */
#include "cviewerunit.h"

#include <cstdlib>
#include <iostream>

#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QVTKOpenGLNativeWidget.h>

#include <vtkCommand.h>
#include <vtkEventQtSlotConnect.h>
#include <vtkGenericOpenGLRenderWindow.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>
#include <vtkSphereSource.h>

#include "legacyPolyData.h"
#include "velmorCommon.h"

namespace
{

// Also sizes the table in GridShape: raising it without adding entries there leaves {0, 0} shapes,
// which give a grid without views.
const int kMaxSubWnds = 24;

// Renders one view once per event-loop pass however many camera events
// arrive in that pass. Renders caused by a render are not scheduled again.
class CViewRepainter : public QObject
{
    Q_OBJECT

public:
    // The view is the QObject parent, so deleting the view deletes its repainter too and nobody
    // else may delete it.
    explicit CViewRepainter(QVTKOpenGLNativeWidget* view) : QObject(view), view(view) {}

public slots:
    void RequestRender()
    {
        // A request made during a render is dropped, not postponed; otherwise the camera events
        // that a render causes would keep the views rendering without end.
        if (pending || renderingNow)
            return;
        pending = true;
        // A zero timer fires once the events already waiting are handled. With this object as
        // context, the call is cancelled if the view is deleted first.
        QTimer::singleShot(0, this, &CViewRepainter::RenderNow);
    }

private:
    void RenderNow()
    {
        pending = false;
        renderingNow = true;
        view->renderWindow()->Render();
        renderingNow = false;
    }

    QVTKOpenGLNativeWidget* view;
    bool pending = false;
    // Shared by the repainters of all views: with a linked camera, an event raised while one view
    // renders reaches the others too, and a flag per view would let them schedule a new round.
    static bool renderingNow;
};

bool CViewRepainter::renderingNow = false;

// Rows x columns of the grid for 1 to 24 subject views.
void GridShape(int n, int& rows, int& columns)
{
    static const int shapes[kMaxSubWnds + 1][2] = {
        {0, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 2}, {2, 3}, {2, 3}, {2, 4}, {2, 4}, {3, 3},
        {2, 5}, {3, 4}, {3, 4}, {3, 5}, {3, 5}, {3, 5}, {4, 4}, {3, 6}, {3, 6}, {4, 5},
        {4, 5}, {3, 7}, {4, 6}, {4, 6}, {4, 6}};
    // The index is not checked here; CreateLayout has refused n outside 1 to 24. A shape can have
    // more cells than n: n = 5 gives 2 x 3, so six views.
    rows = shapes[n][0];
    columns = shapes[n][1];
}

// Surfaces and bundles go through the checked loader; a file that is missing
// or damaged is reported and gives an empty polydata, and the viewer goes on.
vtkSmartPointer<vtkPolyData> LoadPolyData(const std::string& fileName)
{
    std::string problem;
    vtkSmartPointer<vtkPolyData> polyData = ZRN::ReadCheckedPolyData(fileName, problem, false);
    if (!polyData)
    {
        std::cerr << "Can not read polydata file " << fileName << ": " << problem << std::endl;
        polyData = vtkSmartPointer<vtkPolyData>::New();
    }
    return polyData;
}

// Actors at opacity 0 are also hidden: the picture is the same and a view
// then draws only what can be seen. Placeholders (no mapper) stay hidden.
void SetActorOpacity(vtkActor* actor, double opacity)
{
    actor->GetProperty()->SetOpacity(opacity);
    actor->SetVisibility(opacity > 0.0 && actor->GetMapper() != nullptr);
}

// Both ends are allowed. NaN fails both comparisons and is refused as well.
bool IsValidOpacity(float v)
{
    return v >= 0.0f && v <= 1.0f;
}

} // namespace

// State of the viewer. The actor vectors are indexed by view first; fiberActors[i][j] and
// sphereActors[i][j] belong to ROI j in view i, and code that walks them checks the bounds because
// the rows can differ in length.
class CPrivacyViewerUnit
{
public:
    // The count last asked for, not the number of views: after a request for 5, subWnds holds 6.
    int numSubWnds = 0;
    std::vector<QVTKOpenGLNativeWidget*> subWnds;
    std::vector<vtkSmartPointer<vtkRenderer>> renderers;
    std::vector<std::vector<vtkSmartPointer<vtkActor>>> fiberActors;
    std::vector<std::vector<vtkSmartPointer<vtkActor>>> sphereActors;
    std::vector<vtkSmartPointer<vtkActor>> surfActors;
    vtkSmartPointer<vtkEventQtSlotConnect> connector;
    int currentROIIdx = 0;
    // Indexed the other way round from the actors, ROI first: roiSids[2][5] is the vertex that
    // marks ROI 2 on surface 5.
    std::vector<std::vector<int>> roiSids;
    std::vector<std::string> roiNames;
    float surfOpacity = 1.0f;
    // Given to bundles when they are created; ShowROI sets 0 or 1 regardless of it.
    float fiberOpacity = 1.0f;
    // repainters[i] renders subWnds[i] on camera events; owned by the view.
    std::vector<CViewRepainter*> repainters;

    // Taken from the first view alone, so loops over another view's row must also test that row's
    // own size.
    std::size_t NumROIs() const { return fiberActors.empty() ? 0 : fiberActors[0].size(); }
};

CViewerUnit::CViewerUnit(QWidget* parent) : QWidget(nullptr)
{
    data = new CPrivacyViewerUnit;
    data->connector = vtkSmartPointer<vtkEventQtSlotConnect>::New();
    setParent(parent);
    // The count is still 0 here, so this returns at once; the grid is first built when a profile
    // is loaded.
    CreateLayout(data->numSubWnds);
}

CViewerUnit::~CViewerUnit()
{
    data->connector->Disconnect();
    delete data;
}

// Does not return: callers go on after it without a return of their own and rely on the process
// ending here.
void CViewerUnit::FatalBox(const char* title, const char* text)
{
    QMessageBox::critical(this, tr(title), tr(text), QMessageBox::Ok);
    std::exit(1);
}

bool CViewerUnit::CheckFiberActors()
{
    if (!data->fiberActors.empty())
        return true;
    QMessageBox::critical(this, tr("NoFiberActors"), tr("No fiber actors were found! I will do nothing."),
                          QMessageBox::Ok);
    return false;
}

// Renders immediately, without the repainter. Actor rows can outnumber the views, so an index past
// the last view is ignored.
void CViewerUnit::RenderView(std::size_t i)
{
    if (i < data->subWnds.size())
        data->subWnds[i]->renderWindow()->Render();
}

// An unchanged count keeps the present views and their cameras. Otherwise the connector is cut
// before the views go, since it points at repainters that die with them.
void CViewerUnit::CreateLayout(int n)
{
    if (n == data->numSubWnds || n < 1)
        return;
    data->numSubWnds = n;

    // A grid of another size replaces the old one: its views go first.
    data->connector->Disconnect();
    for (QVTKOpenGLNativeWidget* view : data->subWnds)
        delete view;
    data->subWnds.clear();
    data->renderers.clear();
    data->repainters.clear();
    // QWidget does not accept a new layout while it still has one, so the old grid must go before
    // setLayout below.
    delete layout();

    if (n > kMaxSubWnds)
        FatalBox("Invalid Subwindows", "the number of subwindows is invalid, and I will quit.");

    int rows = 0;
    int columns = 0;
    GridShape(n, rows, columns);
    QGridLayout* grid = new QGridLayout;
    // Fills every cell of the shape, including spare ones. View, renderer and repainter are
    // appended together, which keeps their indices equal; LinkCamera depends on that.
    for (int r = 0; r < rows; ++r)
    {
        for (int c = 0; c < columns; ++c)
        {
            QVTKOpenGLNativeWidget* view = new QVTKOpenGLNativeWidget();
            vtkSmartPointer<vtkRenderer> renderer = vtkSmartPointer<vtkRenderer>::New();
            vtkSmartPointer<vtkGenericOpenGLRenderWindow> window =
                vtkSmartPointer<vtkGenericOpenGLRenderWindow>::New();
            window->AddRenderer(renderer);
            view->setRenderWindow(window);
            data->renderers.push_back(renderer);
            data->subWnds.push_back(view);
            data->repainters.push_back(new CViewRepainter(view));
            grid->addWidget(view, r, c);
        }
    }
    setLayout(grid);
}

void CViewerUnit::CreateSurfsRendering(std::vector<std::string>& surfFiles)
{
    if (!data->surfActors.empty())
    {
        // If CreateLayout has replaced the renderers since, the old actors are in none of the new
        // ones and removing them has no effect.
        for (std::size_t i = 0; i < data->surfActors.size() && i < data->renderers.size(); ++i)
            data->renderers[i]->RemoveActor(data->surfActors[i]);
        data->surfActors.clear();
    }
    for (std::size_t i = 0; i < surfFiles.size(); ++i)
    {
        vtkSmartPointer<vtkPolyDataMapper> mapper = vtkSmartPointer<vtkPolyDataMapper>::New();
        mapper->SetInputData(LoadPolyData(surfFiles[i]));
        // Colours come from cell scalars; a surface without them shows the light grey set below.
        mapper->SetScalarModeToUseCellData();
        vtkSmartPointer<vtkActor> actor = vtkSmartPointer<vtkActor>::New();
        actor->SetMapper(mapper);
        actor->GetProperty()->SetColor(0.9, 0.9, 0.9);
        // A surface beyond the last view is not drawn but is still stored, so that index i keeps
        // meaning subject i.
        if (i < data->renderers.size())
            data->renderers[i]->AddActor(actor);
        data->surfActors.push_back(actor);
    }
}

// Appends one row per subject. Row i matches view i only if fiberActors was empty before, so
// CleanupPreviousROIProfile has to run between two profiles.
void CViewerUnit::CreateFibersRendering(std::vector<std::vector<std::string>>& fiberFiles)
{
    if (data->subWnds.empty())
        FatalBox("NoWindow", "no subwindows are created, and I will quit.");
    for (std::size_t i = 0; i < fiberFiles.size(); ++i)
    {
        std::vector<vtkSmartPointer<vtkActor>> row;
        row.reserve(fiberFiles[i].size());
        for (const std::string& fileName : fiberFiles[i])
        {
            vtkSmartPointer<vtkPolyDataMapper> mapper = vtkSmartPointer<vtkPolyDataMapper>::New();
            mapper->SetInputData(LoadPolyData(fileName));
            mapper->ColorByArrayComponent(0, 0);
            vtkSmartPointer<vtkActor> actor = vtkSmartPointer<vtkActor>::New();
            actor->SetMapper(mapper);
            SetActorOpacity(actor, data->fiberOpacity);
            row.push_back(actor);
            if (i < data->renderers.size())
                data->renderers[i]->AddActor(actor);
        }
        data->fiberActors.push_back(row);
    }
}

// Needs the surfaces and ROI indices in place, and appends rows as CreateFibersRendering does.
// With no surface actors it creates no spheres.
void CViewerUnit::CreateSphereRendering(float radius, float resolution)
{
    if (data->subWnds.empty())
        FatalBox("NoWindow", "no subwindows are created, and I will quit.");
    if (data->roiSids.empty())
        FatalBox("NoROIIDs", "no sid for ROIs are created, need call SetROISids()");

    for (std::size_t i = 0; i < data->surfActors.size(); ++i)
    {
        // A surface that failed to load is an empty polydata with 0 points, so its ROIs all become
        // placeholders.
        vtkPolyData* surface = vtkPolyData::SafeDownCast(data->surfActors[i]->GetMapper()->GetInput());
        const vtkIdType numPoints = surface ? surface->GetNumberOfPoints() : 0;
        std::vector<vtkSmartPointer<vtkActor>> row;
        row.reserve(data->roiSids.size());
        for (const std::vector<int>& sids : data->roiSids)
        {
            vtkSmartPointer<vtkActor> actor = vtkSmartPointer<vtkActor>::New();
            // A line of indices too short for this subject counts as -1. With 100 points, 99 is
            // the last index accepted and 100 gives a placeholder.
            const int sid = i < sids.size() ? sids[i] : -1;
            if (sid < 0 || sid >= numPoints)
            {
                // No vertex to mark: an invisible placeholder keeps the ROI indices aligned.
                actor->SetVisibility(false);
                row.push_back(actor);
                continue;
            }
            vtkSmartPointer<vtkSphereSource> sphere = vtkSmartPointer<vtkSphereSource>::New();
            sphere->SetRadius(radius);
            // The fraction is cut off, and only the phi resolution is set; theta keeps VTK's
            // default.
            sphere->SetPhiResolution(static_cast<int>(resolution));
            sphere->SetCenter(surface->GetPoint(sid));
            vtkSmartPointer<vtkPolyDataMapper> mapper = vtkSmartPointer<vtkPolyDataMapper>::New();
            mapper->SetInputConnection(sphere->GetOutputPort());
            actor->SetMapper(mapper);
            actor->GetProperty()->SetColor(1.0, 1.0, 0.0);
            row.push_back(actor);
            if (i < data->renderers.size())
                data->renderers[i]->AddActor(actor);
            sphere->Update();
        }
        data->sphereActors.push_back(row);
    }
}

// Stores the indices only; spheres are made from them when CreateSphereRendering runs.
void CViewerUnit::SetROISids(std::vector<std::vector<int>>& sids)
{
    data->roiSids = sids;
}

// A live reference: changes by the caller alter the stored indices but do not move spheres already
// made.
std::vector<std::vector<int>>& CViewerUnit::GetROISids()
{
    return data->roiSids;
}

// When the current ROI has no indices, the result is a shared static vector, emptied at each such
// call so that anything an earlier caller wrote into it is gone.
std::vector<int>& CViewerUnit::GetCurrentROISidx()
{
    static std::vector<int> none;
    const std::size_t k = static_cast<std::size_t>(data->currentROIIdx);
    if (k >= data->roiSids.size())
    {
        none.clear();
        return none;
    }
    return data->roiSids[k];
}

void CViewerUnit::SetROINames(std::vector<std::string>& names)
{
    data->roiNames = names;
}

// Names are set apart from the actors by SetROINames, so the list can be shorter than the ROIs;
// the shared string returned then is emptied first.
std::string& CViewerUnit::GetCurrentROIName()
{
    static std::string none;
    const std::size_t k = static_cast<std::size_t>(data->currentROIIdx);
    if (k >= data->roiNames.size())
    {
        none.clear();
        return none;
    }
    return data->roiNames[k];
}

int CViewerUnit::GetROIIdx()
{
    return data->currentROIIdx;
}

std::vector<vtkSmartPointer<vtkActor>>& CViewerUnit::GetSurfActors()
{
    return data->surfActors;
}

// Leaves currentROIIdx alone, so stepping goes on from the old position. A k that matches no ROI
// hides the bundles and spheres it visits.
void CViewerUnit::ShowROI(int k)
{
    if (!CheckFiberActors())
        return;
    const std::size_t numROIs = data->NumROIs();
    for (std::size_t i = 0; i < data->fiberActors.size(); ++i)
    {
        std::vector<vtkSmartPointer<vtkActor>>& fibers = data->fiberActors[i];
        // The count comes from view 0, so a shorter row here ends the loop early; sphere rows
        // follow the index file and are tested separately.
        for (std::size_t j = 0; j < numROIs && j < fibers.size(); ++j)
        {
            const double opacity = static_cast<int>(j) == k ? 1.0 : 0.0;
            SetActorOpacity(fibers[j], opacity);
            if (i < data->sphereActors.size() && j < data->sphereActors[i].size())
                SetActorOpacity(data->sphereActors[i][j], opacity);
        }
        RenderView(i);
    }
}

void CViewerUnit::ShowNextROI()
{
    if (!CheckFiberActors())
        return;
    const int numROIs = static_cast<int>(data->NumROIs());
    // Wraps around: with 3 ROIs, index 2 goes to 0. An index left too high also returns to 0.
    if (numROIs > 0)
        data->currentROIIdx = data->currentROIIdx >= numROIs - 1 ? 0 : data->currentROIIdx + 1;
    ShowROI(data->currentROIIdx);
}

void CViewerUnit::ShowPrexROI()
{
    if (!CheckFiberActors())
        return;
    const int numROIs = static_cast<int>(data->NumROIs());
    // With 3 ROIs, index 0 goes to 2. The test for a count above 0 keeps an empty profile from
    // setting the index to -1.
    if (numROIs > 0)
        data->currentROIIdx = data->currentROIIdx <= 0 ? numROIs - 1 : data->currentROIIdx - 1;
    ShowROI(data->currentROIIdx);
}

// Every view: all fibre bundles hidden, all ROI spheres at sphereOpacity.
void CViewerUnit::HideFibersShowSpheres(double sphereOpacity)
{
    if (!CheckFiberActors())
        return;
    for (std::size_t i = 0; i < data->fiberActors.size(); ++i)
    {
        for (vtkActor* actor : data->fiberActors[i])
            SetActorOpacity(actor, 0.0);
        if (i < data->sphereActors.size())
            for (vtkActor* actor : data->sphereActors[i])
                SetActorOpacity(actor, sphereOpacity);
        RenderView(i);
    }
}

// Affects the spheres of all ROIs but not the current index, so the next step continues from the
// ROI chosen before.
void CViewerUnit::ShowAllROIs()
{
    HideFibersShowSpheres(1.0);
}

void CViewerUnit::RemoveAllROIs()
{
    HideFibersShowSpheres(0.0);
}

// Changes the bundles of the current ROI only, and stores the value for bundles created later.
// Moving to another ROI shows that one at full opacity.
void CViewerUnit::ChangeFiberOpacity(float v)
{
    if (!IsValidOpacity(v))
    {
        QMessageBox::critical(this, tr("InvalidOpacity4Fibers"),
                              tr("the opacity of fiers is invalid! I will do nothing."), QMessageBox::Ok);
        return;
    }
    if (!CheckFiberActors())
        return;
    data->fiberOpacity = v;
    const std::size_t k = static_cast<std::size_t>(data->currentROIIdx);
    for (std::size_t i = 0; i < data->fiberActors.size(); ++i)
    {
        // A subject with fewer bundles than the current index is left unchanged, yet its view is
        // still rendered.
        if (k < data->fiberActors[i].size())
            SetActorOpacity(data->fiberActors[i][k], v);
        RenderView(i);
    }
}

void CViewerUnit::ChangeSurfOpacity(float v)
{
    if (!IsValidOpacity(v))
    {
        QMessageBox::critical(this, tr("InvalidOpacity4Surfs"),
                              tr("the opacity of surface is invalid! I will do nothing."), QMessageBox::Ok);
        return;
    }
    if (data->surfActors.empty())
    {
        QMessageBox::critical(this, tr("NoSurfActors"), tr("No surf actors were found! I will do nothing."),
                              QMessageBox::Ok);
        return;
    }
    data->surfOpacity = v;
    for (std::size_t i = 0; i < data->surfActors.size(); ++i)
    {
        SetActorOpacity(data->surfActors[i], v);
        RenderView(i);
    }
}

// The surface actors stay in their renderers throughout; overlay on and off are just opacity 1 and
// 0, so nothing is reloaded.
void CViewerUnit::AddSurfaceOverlay()
{
    ChangeSurfOpacity(1.0f);
}

void CViewerUnit::RemoveSurfOverlay()
{
    ChangeSurfOpacity(0.0f);
}

void CViewerUnit::LinkCamera(vtkSmartPointer<vtkCamera>& camera)
{
    // Only the newest shared camera drives the views.
    data->connector->Disconnect();
    for (std::size_t i = 0; i < data->renderers.size(); ++i)
    {
        data->renderers[i]->SetActiveCamera(camera);
        // Each reset refits the same camera, so the framing that remains is that of the last view
        // with something visible.
        data->renderers[i]->ResetCamera();
        // The slot is looked up by its name at run time: renaming RequestRender without changing
        // this text still compiles but breaks the link.
        data->connector->Connect(camera, vtkCommand::AnyEvent, data->repainters[i], SLOT(RequestRender()));
    }
    // A view is connected only after its own reset, so a single view would have missed that event;
    // asking each repainter here makes sure that they all draw.
    for (CViewRepainter* repainter : data->repainters)
        repainter->RequestRender();
}

void CViewerUnit::LinkCamera()
{
    // The renderers hold references to the camera, which keep it alive after this local pointer is
    // gone.
    vtkSmartPointer<vtkCamera> camera = vtkSmartPointer<vtkCamera>::New();
    LinkCamera(camera);
}

// Gives each view a camera of its own, fitted to its own actors, so the views turn independently.
// These cameras have no repainter attached, hence the direct render.
void CViewerUnit::DisconnectCamera()
{
    for (std::size_t i = 0; i < data->renderers.size(); ++i)
    {
        vtkSmartPointer<vtkCamera> camera = vtkSmartPointer<vtkCamera>::New();
        data->renderers[i]->SetActiveCamera(camera);
        data->renderers[i]->ResetCamera();
        RenderView(i);
    }
}

// Surfaces and grid stay, as CreateSurfsRendering and CreateLayout replace their own. Actors must
// leave the renderers before the vectors are cleared, because a renderer keeps its own reference
// and would go on drawing them.
void CViewerUnit::CleanupPreviousROIProfile()
{
    for (std::size_t i = 0; i < data->renderers.size(); ++i)
    {
        if (i < data->fiberActors.size())
            for (vtkActor* actor : data->fiberActors[i])
                data->renderers[i]->RemoveActor(actor);
        if (i < data->sphereActors.size())
            for (vtkActor* actor : data->sphereActors[i])
                data->renderers[i]->RemoveActor(actor);
    }
    data->fiberActors.clear();
    data->roiNames.clear();
    data->roiSids.clear();
    data->sphereActors.clear();
    data->currentROIIdx = 0;
}

void CViewerUnit::InitializeCurrentROIWnd(std::vector<std::string>& surfFiles,
                                          std::vector<std::vector<std::string>>& fiberFiles, std::string& sidFile)
{
    const std::size_t n = surfFiles.size();
    // Tested here because CreateLayout silently ignores a count below 1. The upper limit is tested
    // before the count is narrowed to int.
    if (n == 0)
        FatalBox("Invalid Subwindows", "the number of subwindows is invalid, and I will quit.");
    if (n > static_cast<std::size_t>(kMaxSubWnds))
        FatalBox("Too many Subwindows", "the number of subwindows is too much, and I will quit.");
    ZRN::ReadIntMatrix(sidFile, data->roiSids);
    CreateLayout(static_cast<int>(n));
    CreateFibersRendering(fiberFiles);
    // Must come before the spheres, which take their centres from these surfaces; fiberFiles[i]
    // and surfFiles[i] must describe the same subject.
    CreateSurfsRendering(surfFiles);
    CreateSphereRendering(6.0f, 30.0f);
}

#include "cviewerunit.moc"
