/*
 * Exercises the grid of render views in CViewerUnit, first on bare units and then on a window with
 * a loaded profile. CreateLayout turns a subject count into rows and columns and fills every cell
 * with a view, so there can be more views than subjects. Once data is loaded, a subject's view
 * holds its surface plus a fiber bundle and a marker sphere per ROI, and stepping through the ROIs
 * shows up as changed actor opacities. The later tests cover the shared camera, the rendered
 * pixels and the setup of a whole unit in one call.
 */
#include <QGridLayout>
#include <QPointer>
#include <QTest>
#include <QVTKOpenGLNativeWidget.h>

#include <vtkActor.h>
#include <vtkCallbackCommand.h>
#include <vtkCamera.h>
#include <vtkGenericOpenGLRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkRendererCollection.h>

#include "cviewerunit.h"
#include "mainGui.h"
#include "viewerFixtures.h"

namespace zrn_test
{
namespace
{

// Works on units without a parent window or loaded data, so it needs nothing beyond the base
// fixture.
class RenderGridTest : public ViewerTest
{
};

TEST_F(RenderGridTest, LayoutTableForOneToTwentyFourSubjects)
{
    // Rows and columns indexed by subject count; entry 0 is filler, as the loop starts at 1. The
    // cells may outnumber the subjects: 7 subjects get 2 x 4 = 8 views, one of them spare.
    const int shapes[25][2] = {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 2}, {2, 3}, {2, 3}, {2, 4}, {2, 4},
                               {3, 3}, {2, 5}, {3, 4}, {3, 4}, {3, 5}, {3, 5}, {3, 5}, {4, 4}, {3, 6},
                               {3, 6}, {4, 5}, {4, 5}, {3, 7}, {4, 6}, {4, 6}, {4, 6}};
    for (int n = 1; n <= 24; ++n)
    {
        SCOPED_TRACE(n);
        // A new unit for each count, so that replacing older views plays no part here.
        CViewerUnit unit(nullptr);
        EXPECT_EQ(unit.layout(), nullptr);
        unit.CreateLayout(n);
        QGridLayout* grid = qobject_cast<QGridLayout*>(unit.layout());
        ASSERT_NE(grid, nullptr);
        const int rows = shapes[n][0];
        const int columns = shapes[n][1];
        EXPECT_EQ(grid->rowCount(), rows);
        EXPECT_EQ(grid->columnCount(), columns);
        const std::vector<QVTKOpenGLNativeWidget*> views = Views(&unit);
        ASSERT_EQ(static_cast<int>(views.size()), rows * columns);
        for (int i = 0; i < rows * columns; ++i)
        {
            // Views run row by row: with 3 columns, view 4 sits in row 4 / 3 = 1 and column 4 % 3
            // = 1.
            EXPECT_EQ(grid->itemAtPosition(i / columns, i % columns)->widget(), views[i]) << "view " << i;
            EXPECT_EQ(views[i]->renderWindow()->GetRenderers()->GetNumberOfItems(), 1);
            EXPECT_TRUE(ActorsOf(views[i]).empty());
        }
    }
}

TEST_F(RenderGridTest, SameZeroOrNegativeCountChangesNothing)
{
    CViewerUnit unit(nullptr);
    // Before a layout exists, zero and negative counts must not create one. Later, they and a
    // repeated count must keep the same grid and the very same view objects, which are compared by
    // pointer.
    unit.CreateLayout(0);
    unit.CreateLayout(-4);
    EXPECT_EQ(unit.layout(), nullptr);
    unit.CreateLayout(5);
    QLayout* grid = unit.layout();
    const std::vector<QVTKOpenGLNativeWidget*> views = Views(&unit);
    unit.CreateLayout(5);
    unit.CreateLayout(0);
    unit.CreateLayout(-1);
    EXPECT_EQ(unit.layout(), grid);
    EXPECT_EQ(Views(&unit), views);
}

TEST_F(RenderGridTest, AnotherCountReplacesTheViews)
{
    CViewerUnit unit(nullptr);
    unit.CreateLayout(3);
    // QPointer turns null when its widget is destroyed, where a raw pointer would dangle. The test
    // runs no event loop after the second CreateLayout, so the old views must already be gone when
    // that call returns.
    std::vector<QPointer<QVTKOpenGLNativeWidget>> old;
    for (QVTKOpenGLNativeWidget* view : Views(&unit))
        old.push_back(view);
    unit.CreateLayout(17);
    for (const QPointer<QVTKOpenGLNativeWidget>& view : old)
        EXPECT_TRUE(view.isNull());
    // 17 subjects get 3 x 6 = 18 views. The findChildren search covers the unit's whole widget
    // tree, so the same count there shows that no old view stays behind as a child.
    EXPECT_EQ(Views(&unit).size(), 18u);
    EXPECT_EQ(unit.findChildren<QVTKOpenGLNativeWidget*>().size(), 18);
}

class LoadedGridTest : public ViewerTest
{
protected:
    void Load(int subjects, int rois)
    {
        fixture = MakeProfile("grid.profile", subjects, rois);
        ShowActive(&window);
        LoadThroughDialog(window, watchdog, fixture.profilePath);
        // Fetched after loading, because a different subject count replaces the views and older
        // pointers would dangle.
        views = Views(window.u1);
        Settle();
    }
    CViewerUnit* Unit() { return window.u1; }
    // View and surface actor with the same index belong to the same subject. The surface is handed
    // over so that it can be told apart from the bundles, which come back in ROI order.
    std::vector<vtkActor*> Bundles(int subject)
    {
        return BundlesOf(views[subject], Unit()->GetSurfActors()[subject]);
    }
    // Opacity of every bundle of every subject view.
    std::vector<std::vector<double>> BundleOpacities()
    {
        std::vector<std::vector<double>> all;
        // Runs over the surfaces and not over the views, since spare views have no subject: 5
        // subjects have 5 surfaces but 6 views.
        for (std::size_t s = 0; s < Unit()->GetSurfActors().size(); ++s)
        {
            std::vector<double> row;
            for (vtkActor* actor : Bundles(static_cast<int>(s)))
                row.push_back(OpacityOf(actor));
            all.push_back(row);
        }
        return all;
    }
    // Expected opacities, one row per subject and one column per ROI, with only column k nonzero.
    // Shown(2, 3, 1, 0.5) gives {0, 0.5, 0} twice.
    std::vector<std::vector<double>> Shown(int subjects, int rois, int k, double value = 1.0)
    {
        std::vector<std::vector<double>> all(subjects, std::vector<double>(rois, 0.0));
        for (auto& row : all)
            row[k] = value;
        return all;
    }

    CViewerMainWnd window;
    FixtureProfile fixture;
    std::vector<QVTKOpenGLNativeWidget*> views;
};

TEST_F(LoadedGridTest, SteppingWrapsBothWaysAndShowROIDoesNotMoveTheIndex)
{
    Load(2, 3);
    EXPECT_EQ(BundleOpacities(), Shown(2, 3, 0));
    // Loading starts at ROI 0, so a step back wraps to 3 - 1 = 2, and the step forward from 2
    // wraps to 0.
    Unit()->ShowPrexROI();
    EXPECT_EQ(Unit()->GetROIIdx(), 2);
    EXPECT_EQ(BundleOpacities(), Shown(2, 3, 2));
    Unit()->ShowNextROI();
    EXPECT_EQ(Unit()->GetROIIdx(), 0);
    Unit()->ShowNextROI();
    EXPECT_EQ(Unit()->GetROIIdx(), 1);
    EXPECT_EQ(Unit()->GetCurrentROIName(), "roi.1");
    EXPECT_EQ(Unit()->GetCurrentROISidx(), fixture.roiSids[1]);

    Unit()->ShowROI(2);
    EXPECT_EQ(Unit()->GetROIIdx(), 1);
    EXPECT_EQ(BundleOpacities(), Shown(2, 3, 2));
    for (int s = 0; s < 2; ++s)
    {
        const std::vector<vtkActor*> spheres = SpheresOf(views[s]);
        ASSERT_EQ(spheres.size(), 3u);
        for (int j = 0; j < 3; ++j)
        {
            EXPECT_DOUBLE_EQ(OpacityOf(spheres[j]), j == 2 ? 1.0 : 0.0);
            EXPECT_EQ(spheres[j]->GetVisibility() != 0, j == 2) << "hidden when fully transparent";
        }
    }

    // Showing all ROIs concerns the marker spheres: they all become opaque, while every bundle
    // goes to 0.
    Unit()->ShowAllROIs();
    EXPECT_EQ(BundleOpacities(), std::vector<std::vector<double>>(2, std::vector<double>(3, 0.0)));
    for (vtkActor* sphere : SpheresOf(views[1]))
        EXPECT_DOUBLE_EQ(OpacityOf(sphere), 1.0);
    Unit()->RemoveAllROIs();
    for (vtkActor* sphere : SpheresOf(views[1]))
        EXPECT_DOUBLE_EQ(OpacityOf(sphere), 0.0);
}

TEST_F(LoadedGridTest, OpacityChangesTouchTheShownBundlesAndRejectOutOfRange)
{
    Load(2, 3);
    Unit()->ShowNextROI();
    // 0.5 is exact in both float and double, so the opacity tables can be compared with plain
    // equality.
    Unit()->ChangeFiberOpacity(0.5f);
    EXPECT_EQ(BundleOpacities(), Shown(2, 3, 1, 0.5));
    Unit()->ShowNextROI();
    EXPECT_EQ(BundleOpacities(), Shown(2, 3, 2)) << "the next ROI is fully opaque";

    // Each box is announced before the call that opens it. One value lies below 0 and the other
    // above 1, and neither may change an opacity.
    watchdog.ExpectBox("InvalidOpacity4Fibers", "the opacity of fiers is invalid! I will do nothing.");
    Unit()->ChangeFiberOpacity(-0.1f);
    watchdog.ExpectBox("InvalidOpacity4Surfs", "the opacity of surface is invalid! I will do nothing.");
    Unit()->ChangeSurfOpacity(1.2f);
    EXPECT_EQ(BundleOpacities(), Shown(2, 3, 2));
    // The expected value is widened from float, because 0.15f as a double differs from the double
    // 0.15.
    for (vtkActor* surface : Unit()->GetSurfActors())
        EXPECT_DOUBLE_EQ(OpacityOf(surface), static_cast<double>(0.15f));

    // The limits 0 and 1 are themselves valid. Two steps from ROI 0 have made ROI 2 current, hence
    // bundle 2 in the checks.
    Unit()->ChangeFiberOpacity(0.0f);
    EXPECT_FALSE(Bundles(0)[2]->GetVisibility()) << "a fully transparent bundle is hidden";
    Unit()->ChangeFiberOpacity(1.0f);
    EXPECT_TRUE(Bundles(0)[2]->GetVisibility());
}

TEST_F(LoadedGridTest, LinkedCameraRendersEachViewOncePerEventLoopPass)
{
    Load(3, 2);
    // One counter per view, sized up front: the callbacks hold pointers to the elements, so the
    // vector must not be resized while they are attached.
    std::vector<int> renders(views.size(), 0);
    std::vector<vtkSmartPointer<vtkCallbackCommand>> observers;
    for (std::size_t i = 0; i < views.size(); ++i)
    {
        vtkSmartPointer<vtkCallbackCommand> count = vtkSmartPointer<vtkCallbackCommand>::New();
        count->SetClientData(&renders[i]);
        count->SetCallback([](vtkObject*, unsigned long, void* counter, void*) { ++*static_cast<int*>(counter); });
        views[i]->renderWindow()->AddObserver(vtkCommand::EndEvent, count);
        observers.push_back(count);
    }
    // The smart pointer keeps this camera alive after the views let go of it, so the later address
    // comparison and the Elevation call stay valid.
    vtkSmartPointer<vtkCamera> camera = RendererOf(views[0])->GetActiveCamera();
    for (int i = 0; i < 10; ++i)
        camera->Azimuth(3.0);
    EXPECT_EQ(renders, std::vector<int>(views.size(), 0)) << "no render inside the camera events";
    // The ten camera changes may only request a render. One pass of the event loop then renders
    // each view once, not ten times.
    QCoreApplication::processEvents();
    EXPECT_EQ(renders, std::vector<int>(views.size(), 1));
    QTest::qWait(200);
    EXPECT_EQ(renders, std::vector<int>(views.size(), 1)) << "renders do not schedule further renders";

    // Unlinked views each look through a camera of their own.
    Unit()->DisconnectCamera();
    for (QVTKOpenGLNativeWidget* view : views)
        EXPECT_NE(RendererOf(view)->GetActiveCamera(), camera.Get());

    // Linking again follows the new camera only.
    vtkSmartPointer<vtkCamera> shared = vtkSmartPointer<vtkCamera>::New();
    Unit()->LinkCamera(shared);
    QTest::qWait(50);
    // Baseline taken after the event loop has run, so that renders caused by the linking itself
    // are not counted below.
    const std::vector<int> afterLink = renders;
    shared->Elevation(4.0);
    camera->Elevation(4.0);
    QTest::qWait(50);
    for (std::size_t i = 0; i < views.size(); ++i)
    {
        EXPECT_EQ(RendererOf(views[i])->GetActiveCamera(), shared.Get());
        EXPECT_EQ(renders[i], afterLink[i] + 1);
    }
    // The counters are local to this test while the window is a fixture member that outlives them.
    // A render after this point would otherwise write through a dangling pointer.
    for (std::size_t i = 0; i < views.size(); ++i)
        views[i]->renderWindow()->RemoveObserver(observers[i]);
}

TEST_F(LoadedGridTest, PicturesShowEverySubjectTheMarkerAndTheStep)
{
    // 5 subjects get a 2 x 3 grid, so the view at index 5 has no subject.
    Load(5, 3);
    ASSERT_EQ(views.size(), 6u);
    std::vector<QImage> first;
    for (int i = 0; i < 6; ++i)
    {
        const QImage picture = GrabView(views[i]);
        ASSERT_FALSE(picture.isNull());
        if (i < 5)
        {
            EXPECT_FALSE(IsBlank(picture)) << "subject view " << i;
            EXPECT_GT(CountYellowPixels(picture), 20) << "marker sphere in view " << i;
        }
        else
        {
            EXPECT_TRUE(IsBlank(picture)) << "the view beyond the subjects stays empty";
        }
        first.push_back(picture);
    }
    window.NextWindow();
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(GrabView(views[i]), first[i]) << "ROI 0 and ROI 1 look alike in view " << i;

    // Without the marker sphere the view has no yellow.
    Unit()->RemoveAllROIs();
    EXPECT_EQ(CountYellowPixels(GrabView(views[0])), 0);
}

TEST_F(LoadedGridTest, InitializeCurrentROIWndSetsUpAWholeUnitInOneCall)
{
    fixture = MakeProfile("init.profile", 2, 2);
    // The fixture lists indices by ROI and then subject, but the files are needed by subject and
    // then ROI, so the loop swaps the two. With rows {4, 7} and {9, 2}, subject 0 gets the files
    // for 4 and 9, while the matrix text keeps one line per ROI: "4 7 " and "9 2 ".
    std::vector<std::vector<std::string>> fiberFiles(2);
    std::string matrix;
    for (const std::vector<int>& row : fixture.roiSids)
    {
        for (int s = 0; s < 2; ++s)
        {
            fiberFiles[s].push_back(Path("fiber.roi.sub." + std::to_string(s) + ".sid." + std::to_string(row[s]) + ".vtk"));
            matrix += std::to_string(row[s]) + " ";
        }
        matrix += "\n";
    }
    WriteText("sids.mat", matrix);
    std::vector<std::string> surfaces = fixture.surfaceFiles;
    std::string sidFile = Path("sids.mat");

    CViewerUnit unit(nullptr);
    unit.InitializeCurrentROIWnd(surfaces, fiberFiles, sidFile);
    EXPECT_EQ(unit.GetROISids(), fixture.roiSids);
    const std::vector<QVTKOpenGLNativeWidget*> unitViews = Views(&unit);
    ASSERT_EQ(unitViews.size(), 2u);
    for (int s = 0; s < 2; ++s)
    {
        EXPECT_EQ(BundlesOf(unitViews[s], unit.GetSurfActors()[s]).size(), 2u);
        EXPECT_EQ(SpheresOf(unitViews[s]).size(), 2u);
    }
}

} // namespace
} // namespace zrn_test
