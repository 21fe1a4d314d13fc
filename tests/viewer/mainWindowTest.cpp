/*
 * Drives the viewer's main window through key presses, menu actions, slots and dialogs, and checks
 * its title, actors, cameras, opacities and recorded files. Each test builds its own window; those
 * that need data call LoadProfile, which writes a profile, shows the window and picks the file
 * through the open dialog. Dialogs and message boxes are announced to the watchdog before the call
 * that opens them. Expected titles are put together from the fixture's profile path and an ROI
 * index, so the fixture has to hold the profile on screen.
 */
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QVTKOpenGLNativeWidget.h>

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkRenderer.h>

#include "cviewerunit.h"
#include "mainGui.h"
#include "support/files.h"
#include "valueChanger.h"
#include "viewerFixtures.h"

namespace zrn_test
{
namespace
{

class MainWindowTest : public ViewerTest
{
protected:
    // A loaded two-subject, three-ROI profile in a shown, active window.
    void LoadProfile(CViewerMainWnd& window, int subjects = 2, int rois = 3)
    {
        fixture = MakeProfile("first.profile", subjects, rois);
        ShowActive(&window);
        LoadThroughDialog(window, watchdog, fixture.profilePath);
        // The stepping tests count from here: a load leaves ROI 0 shown. A fatal failure returns
        // from this helper only, not from the test that called it.
        ASSERT_EQ(window.windowTitle().toStdString(), fixture.profilePath + " : roi.0");
    }
    // Follows the names WriteFixtureProfile gives its ROIs, "roi." and the index, and has a
    // meaning only once the fixture is filled.
    std::string TitleOf(int roi) const { return fixture.profilePath + " : roi." + std::to_string(roi); }

    FixtureProfile fixture;
};

TEST_F(MainWindowTest, StartsWithTheFormTitleAndHiddenChangers)
{
    CViewerMainWnd window;
    EXPECT_EQ(window.objectName(), "MainWindow");
    EXPECT_EQ(window.size(), QSize(781, 569));
    EXPECT_EQ(window.windowTitle(), "Vandrel");
    EXPECT_EQ(window.parentWidget(), nullptr);

    EXPECT_EQ(window.centralWidget(), window.centralwidget);
    EXPECT_EQ(window.centralwidget->layout(), window.verticalLayout_2);
    ASSERT_EQ(window.verticalLayout_2->count(), 1);
    EXPECT_EQ(window.verticalLayout_2->itemAt(0)->layout(), window.verticalLayout);
    ASSERT_EQ(window.verticalLayout->count(), 1);
    EXPECT_EQ(window.verticalLayout->itemAt(0)->widget(), window.u1);
    EXPECT_EQ(window.u1->objectName(), "u1");
    EXPECT_EQ(window.u1->parentWidget(), window.centralwidget);
    EXPECT_EQ(window.u1->layout(), nullptr) << "no grid before the first profile";
    EXPECT_EQ(window.menuBar(), window.menubar);
    EXPECT_EQ(window.statusBar(), window.statusbar);

    CQValueChanger* fibre = FindChanger("Adjust Fiber Opacity (1/1000)");
    CQValueChanger* surface = FindChanger("Adjust Surface Opacity (1/1000)");
    ASSERT_NE(fibre, nullptr);
    ASSERT_NE(surface, nullptr);
    EXPECT_FALSE(fibre->isVisible());
    EXPECT_FALSE(surface->isVisible());
    // The sliders count thousandths: 1000 is fully opaque, and 150 stands for the surface opacity
    // of 0.15 that GetValue returns.
    EXPECT_EQ(fibre->horizontalSlider->value(), 1000);
    EXPECT_EQ(surface->horizontalSlider->value(), 150);
    EXPECT_FLOAT_EQ(surface->GetValue(), 0.15f);

    window.actionAdjust_Fiber_Opacity->trigger();
    EXPECT_TRUE(fibre->isVisible());
    window.actionAdjust_Surface_Opacity->trigger();
    EXPECT_TRUE(surface->isVisible());
}

TEST_F(MainWindowTest, ActionsCarryTheirTextsAndShortcutsInFormOrder)
{
    struct Expected
    {
        const char* name;
        const char* text;
        const char* shortcut;
    };
    // Compared by position, so the rows must stand in the order in which the window holds its
    // actions. An added action with an object name also changes the count of 20 below.
    const Expected expected[] = {
        {"actionConnect_Camera", "Connect Camera", ""},
        {"actionAdjust_Fiber_Opacity", "Adjust Fiber Opacity", ""},
        {"actionAdjust_Surface_Opacity", "Adjust Surface Opacity", ""},
        {"actionLoadConfig", "Load a profile", "Ctrl+P"},
        {"actionDisconnect_Camera", "Disconnect Camera", ""},
        {"action_Quit", "&Quit", "Ctrl+Q"},
        {"actionAddSurfaceOverlay", "Overlay Surface", ""},
        {"actionRemoveSurfaceOverlay", "Remove Surface Overlay", ""},
        {"actionLoadConfigs", "Load profile list", "Meta+P"},
        {"actionNextROIConfig", "Next Config", "Right"},
        {"actionPreviousROIConfig", "Previous Config", "Left"},
        {"actionTopN", "Top", "9"},
        {"actionMiddleN", "Middle", "6"},
        {"actionBottomN", "Bottom", "3"},
        {"actionTopP", "Top", "7"},
        {"actionMiddleP", "Middle", "4"},
        {"actionBottomP", "Bottom", "1"},
        {"actionReset_Opacity", "Reset Opacity", ""},
        {"actionRecord_ROI", "Record ROI", "Enter"},
        {"actionTake_Snapshot", "ShootAllScreen", "S"},
    };
    CViewerMainWnd window;
    // Direct children only, so that actions owned by the menus stay out; those without an object
    // name are dropped in the loop.
    const QList<QAction*> actions = window.findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly);
    QList<QAction*> own;
    for (QAction* action : actions)
        if (!action->objectName().isEmpty())
            own.append(action);
    // Fatal, because the loop below indexes the list up to 19.
    ASSERT_EQ(own.size(), 20);
    for (int i = 0; i < 20; ++i)
    {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(own[i]->objectName(), expected[i].name);
        EXPECT_EQ(own[i]->text(), expected[i].text);
        // An empty string gives an empty key sequence, which equals the shortcut of an action that
        // has none.
        EXPECT_EQ(own[i]->shortcut(), QKeySequence(expected[i].shortcut));
        EXPECT_TRUE(own[i]->isEnabled());
    }
    EXPECT_EQ(QKeySequence("Enter"), QKeySequence(Qt::Key_Enter)) << "the keypad Enter, not Return";
}

TEST_F(MainWindowTest, MenusHoldTheirEntriesInOrder)
{
    CViewerMainWnd window;
    // Separators become "-" so that their places are compared too, and a submenu appears under its
    // title.
    auto entries = [](QMenu* menu) {
        QStringList texts;
        for (QAction* action : menu->actions())
            texts.append(action->isSeparator() ? "-" : action->text());
        return texts;
    };
    QStringList bar;
    for (QAction* action : window.menubar->actions())
        bar.append(action->text());
    EXPECT_EQ(bar, QStringList({"&File", "View", "About", "ROI"}));
    EXPECT_EQ(window.menubar->geometry(), QRect(0, 0, 781, 24));

    EXPECT_EQ(entries(window.menu_File), QStringList({"Load a profile", "Load profile list", "-", "&Quit"}));
    EXPECT_EQ(entries(window.menuView),
              QStringList({"Next ROI Candidate...", "Previous ROI Candidate...", "-", "-", "Connect Camera",
                           "Disconnect Camera", "-", "Adjust Surface Opacity", "Adjust Fiber Opacity",
                           "Reset Opacity", "-", "Overlay Surface", "Remove Surface Overlay", "Next Config",
                           "Previous Config"}));
    EXPECT_TRUE(entries(window.menuAbout_2).isEmpty());
    EXPECT_EQ(entries(window.menuROI), QStringList({"Record ROI", "ShootAllScreen"}));
    // Both submenus show the same texts, Top, Middle and Bottom, so the actions themselves are
    // compared; a comparison of texts would not notice that the two sets were swapped.
    EXPECT_EQ(window.menuNext_Window->actions(),
              QList<QAction*>({window.actionTopN, window.actionMiddleN, window.actionBottomN}));
    EXPECT_EQ(window.menuPrevious_Window->actions(),
              QList<QAction*>({window.actionTopP, window.actionMiddleP, window.actionBottomP}));
    EXPECT_EQ(window.menuNext_Window->parent(), window.menuView);
    EXPECT_EQ(window.menuPrevious_Window->parent(), window.menuView);
}

TEST_F(MainWindowTest, BeforeAnyProfileTheSlotsShowBoxesAndChangeNothing)
{
    CViewerMainWnd window;
    ShowActive(&window);
    const QString noFibres = "No fiber actors were found! I will do nothing.";
    const QString noSurfaces = "No surf actors were found! I will do nothing.";

    // Each announcement belongs to the call right after it. The digit keys step through the ROIs,
    // 9 forward and 1 back, and without a profile there are no bundles to step through.
    watchdog.ExpectBox("NoFiberActors", noFibres);
    PressKey(&window, Qt::Key_9);
    watchdog.ExpectBox("NoFiberActors", noFibres);
    PressKey(&window, Qt::Key_1);
    watchdog.ExpectBox("NoFiberActors", noFibres);
    window.AdjustOpacityFiber(0.5f);
    watchdog.ExpectBox("NoSurfActors", noSurfaces);
    window.AdjustOpacitySurface(0.5f);
    watchdog.ExpectBox("NoSurfActors", noSurfaces);
    window.actionAddSurfaceOverlay->trigger();
    watchdog.ExpectBox("NoSurfActors", noSurfaces);
    window.actionRemoveSurfaceOverlay->trigger();
    // ResetOpacity deals with both kinds of actor, so a single call needs two boxes announced.
    watchdog.ExpectBox("NoFiberActors", noFibres);
    watchdog.ExpectBox("NoSurfActors", noSurfaces);
    window.ResetOpacity();
    // An announcement left over would mean that one of the calls stayed silent.
    EXPECT_EQ(watchdog.PendingExpectations(), 0);

    window.ChangeWindowTitle();
    EXPECT_EQ(window.windowTitle(), "Vandrel");
    EXPECT_EQ(window.u1->GetROIIdx(), 0);

    // Recording without a profile: no title stored, no line, no picture.
    PressKey(&window, Qt::Key_Enter, Qt::KeypadModifier);
    window.RecordROIs();
    // Any file in the working directory counts as written by a recording, so the test must start
    // in a directory without files and create none itself.
    EXPECT_TRUE(QDir::current().entryList(QDir::Files).isEmpty());

    // The connected camera actions have no views to work on.
    window.actionConnect_Camera->trigger();
    window.actionDisconnect_Camera->trigger();
    EXPECT_EQ(window.u1->layout(), nullptr);
}

TEST_F(MainWindowTest, StepKeysMoveThroughTheROIsBothWaysAndRetitle)
{
    CViewerMainWnd window;
    LoadProfile(window);
    struct Step
    {
        Qt::Key key;
        int roi;
    };
    // The keys 9, 6 and 3 go forward and 7, 4 and 1 go back, over three ROIs. Starting from 0, the
    // third key wraps from 2 to 0, the fourth wraps back from 0 to 2, and the last one wraps
    // again.
    const Step steps[] = {{Qt::Key_9, 1}, {Qt::Key_6, 2}, {Qt::Key_3, 0}, {Qt::Key_7, 2},
                          {Qt::Key_4, 1}, {Qt::Key_1, 0}, {Qt::Key_1, 2}};
    for (const Step& step : steps)
    {
        PressKey(&window, step.key);
        EXPECT_EQ(window.u1->GetROIIdx(), step.roi) << "after key " << step.key;
        EXPECT_EQ(window.windowTitle().toStdString(), TitleOf(step.roi));
    }
    // The same steps from the menus.
    window.actionTopN->trigger();
    EXPECT_EQ(window.windowTitle().toStdString(), TitleOf(0));
    window.actionBottomP->trigger();
    EXPECT_EQ(window.windowTitle().toStdString(), TitleOf(2));
}

TEST_F(MainWindowTest, TitleKeepsItsTextWhenTheGridHoldsNoROINames)
{
    CViewerMainWnd window;
    LoadProfile(window);
    window.NextWindow();
    window.u1->CleanupPreviousROIProfile();  // surfaces stay, ROI names go
    // With no ROI name to show, the call must leave the earlier title alone instead of building
    // one that ends in an empty name.
    window.ChangeWindowTitle();
    EXPECT_EQ(window.windowTitle().toStdString(), TitleOf(1));
    EXPECT_TRUE(window.u1->GetCurrentROIName().empty());
    EXPECT_TRUE(window.u1->GetCurrentROISidx().empty());
    window.RecordROIs();
    EXPECT_FALSE(FileExists("_ROI_Recorded")) << "nothing to record without ROIs";
}

TEST_F(MainWindowTest, EveryStepSignalsItsOwnDoneAfterTheDelay)
{
    CViewerMainWnd window;
    LoadProfile(window);
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> nextDoneAt;
    std::vector<qint64> previousDoneAt;
    QObject::connect(&window, &CViewerMainWnd::NextROIDone, [&] { nextDoneAt.push_back(clock.elapsed()); });
    QObject::connect(&window, &CViewerMainWnd::PreviousROIDone, [&] { previousDoneAt.push_back(clock.elapsed()); });

    std::vector<qint64> nextAt;
    // The later steps are taken while the first signal is still pending, about 300 ms into a delay
    // of about 1500 ms. A single timer restarted by each step would lose a signal here.
    window.NextWindow();
    nextAt.push_back(clock.elapsed());
    QTest::qWait(300);
    window.NextWindow();
    nextAt.push_back(clock.elapsed());
    window.PreviousWindow();
    const qint64 previousAt = clock.elapsed();
    // Fatal, because the checks below index both vectors.
    ASSERT_TRUE(QTest::qWaitFor([&] { return nextDoneAt.size() == 2 && previousDoneAt.size() == 1; }, 5000));
    for (int i = 0; i < 2; ++i)
    {
        // The start time is read after the step has returned, when a little of the delay may
        // already be over; the 2 ms allow for that.
        EXPECT_GE(nextDoneAt[i] - nextAt[i], 1500 - 2) << "step " << i;
        EXPECT_LT(nextDoneAt[i] - nextAt[i], 2500) << "step " << i;
    }
    EXPECT_GE(previousDoneAt[0] - previousAt, 1500 - 2);
    // Gives a surplus signal the time to arrive before the final count.
    QTest::qWait(300);
    EXPECT_EQ(nextDoneAt.size(), 2u) << "one signal per step";
}

TEST_F(MainWindowTest, RecordKeyIsTheKeypadEnterOnly)
{
    CViewerMainWnd window;
    LoadProfile(window);
    // Counting the triggers as well as looking for the file tells a key that never reached the
    // action from a recording that wrote nothing.
    QSignalSpy recorded(window.actionRecord_ROI, &QAction::triggered);
    PressKey(&window, Qt::Key_Return);
    EXPECT_EQ(recorded.count(), 0);
    EXPECT_FALSE(FileExists("_ROI_Recorded"));
    PressKey(&window, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(recorded.count(), 1);
    EXPECT_TRUE(FileExists("_ROI_Recorded"));
}

TEST_F(MainWindowTest, ConfigKeysAndResetOpacityDoNothingAndQuitCloses)
{
    CViewerMainWnd window;
    LoadProfile(window);
    PressKey(&window, Qt::Key_6);
    CQValueChanger* fibre = FindChanger("Adjust Fiber Opacity (1/1000)");
    fibre->horizontalSlider->setValue(400);
    // Key 6 stepped from ROI 0 to ROI 1, so bundle 1 is the shown one, and slider position 400
    // gives it an opacity of 0.4.
    const double bundleOpacity = OpacityOf(BundlesOf(Views(window.u1)[0], window.u1->GetSurfActors()[0])[1]);
    EXPECT_FLOAT_EQ(bundleOpacity, 0.4f);

    QSignalSpy right(window.actionNextROIConfig, &QAction::triggered);
    QSignalSpy left(window.actionPreviousROIConfig, &QAction::triggered);
    // "Load a profile" disabled the two config actions.
    EXPECT_FALSE(window.actionNextROIConfig->isEnabled());
    EXPECT_FALSE(window.actionPreviousROIConfig->isEnabled());
    // A disabled action ignores its shortcut. Both are enabled by hand to show that the keys do
    // arrive and still change nothing.
    window.actionNextROIConfig->setEnabled(true);
    window.actionPreviousROIConfig->setEnabled(true);
    PressKey(&window, Qt::Key_Right);
    PressKey(&window, Qt::Key_Left);
    EXPECT_EQ(right.count(), 1);
    EXPECT_EQ(left.count(), 1);
    // None of these calls may move the ROI index from 1 or the opacity from 0.4. The action is not
    // equal to calling the slot ResetOpacity, which puts the surfaces back to 0.15 in
    // SurfaceSliderAndOverlaysSetEverySurface.
    window.actionReset_Opacity->trigger();
    window.NextConfig();
    window.PreviousConfig();
    window.NextAndShoot();
    EXPECT_EQ(window.u1->GetROIIdx(), 1);
    EXPECT_EQ(window.windowTitle().toStdString(), TitleOf(1));
    EXPECT_FLOAT_EQ(OpacityOf(BundlesOf(Views(window.u1)[0], window.u1->GetSurfActors()[0])[1]), 0.4f);

    PressKey(&window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(MainWindowTest, OpacityChangersDoNotKeepTheViewerRunning)
{
    CViewerMainWnd window;
    ShowActive(&window);
    window.actionAdjust_Fiber_Opacity->trigger();
    window.actionAdjust_Surface_Opacity->trigger();
    // The event loop ends when the main window closes, though both changers are shown.
    QTimer::singleShot(50, &window, [&] { window.close(); });
    // The guard goes with the window: left running, it would end the event
    // loops of a later test.
    QTimer::singleShot(5000, &window, [] { qApp->exit(7); });
    // The result is 0 when closing the main window ends the event loop, and 7 when the guard timer
    // had to end it after five seconds.
    EXPECT_EQ(qApp->exec(), 0);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(MainWindowTest, FibreSliderChangesOnlyTheShownBundles)
{
    CViewerMainWnd window;
    LoadProfile(window);
    CQValueChanger* fibre = FindChanger("Adjust Fiber Opacity (1/1000)");
    window.NextWindow();
    fibre->horizontalSlider->setValue(500);
    for (QVTKOpenGLNativeWidget* view : Views(window.u1))
    {
        // The first actor of a view is its surface; the bundles follow in ROI order, so index 1 is
        // the ROI reached by the one step above.
        const std::vector<vtkActor*> bundles = BundlesOf(view, ActorsOf(view)[0]);
        ASSERT_EQ(bundles.size(), 3u);
        EXPECT_DOUBLE_EQ(OpacityOf(bundles[0]), 0.0);
        // 0.5 has an exact value in float and in double, so this comparison needs no cast, unlike
        // those with 0.15 and 0.6 in the next test.
        EXPECT_DOUBLE_EQ(OpacityOf(bundles[1]), 0.5);
        EXPECT_DOUBLE_EQ(OpacityOf(bundles[2]), 0.0);
        // The shown ROI's sphere stays at 1.0 while its bundle is at 0.5: the slider does not
        // reach the spheres.
        for (vtkActor* sphere : SpheresOf(view))
            EXPECT_DOUBLE_EQ(OpacityOf(sphere), sphere == SpheresOf(view)[1] ? 1.0 : 0.0);
    }
    window.NextWindow();
    for (QVTKOpenGLNativeWidget* view : Views(window.u1))
    {
        const std::vector<vtkActor*> bundles = BundlesOf(view, ActorsOf(view)[0]);
        EXPECT_DOUBLE_EQ(OpacityOf(bundles[1]), 0.0);
        EXPECT_DOUBLE_EQ(OpacityOf(bundles[2]), 1.0) << "the next ROI is shown fully opaque";
    }
}

TEST_F(MainWindowTest, SurfaceSliderAndOverlaysSetEverySurface)
{
    CViewerMainWnd window;
    LoadProfile(window, 3, 2);
    CQValueChanger* surface = FindChanger("Adjust Surface Opacity (1/1000)");
    auto surfaceOpacities = [&] {
        std::vector<double> values;
        for (vtkActor* actor : window.u1->GetSurfActors())
            values.push_back(OpacityOf(actor));
        return values;
    };
    // The opacity passes through a float on its way to the actor. 0.15f widened to double differs
    // from 0.15, and vectors compare exactly, so the expected value has to take the same way.
    EXPECT_EQ(surfaceOpacities(), std::vector<double>(3, static_cast<double>(0.15f)));

    surface->horizontalSlider->setValue(600);
    EXPECT_EQ(surfaceOpacities(), std::vector<double>(3, static_cast<double>(0.6f)));
    window.actionAddSurfaceOverlay->trigger();
    EXPECT_EQ(surfaceOpacities(), std::vector<double>(3, 1.0));
    window.actionRemoveSurfaceOverlay->trigger();
    EXPECT_EQ(surfaceOpacities(), std::vector<double>(3, 0.0));
    EXPECT_EQ(surface->horizontalSlider->value(), 600) << "the overlays do not move the slider";

    // The slot sets the actors but not the slider, so afterwards the surfaces are at 0.15 while
    // the slider still stands at 600.
    window.ResetOpacity();
    EXPECT_EQ(surfaceOpacities(), std::vector<double>(3, static_cast<double>(0.15f)));
    EXPECT_EQ(surface->horizontalSlider->value(), 600);
}

TEST_F(MainWindowTest, CameraActionsUnlinkAndRelinkTheViews)
{
    CViewerMainWnd window;
    LoadProfile(window, 3, 2);
    const std::vector<QVTKOpenGLNativeWidget*> views = Views(window.u1);
    ASSERT_EQ(views.size(), 3u);
    vtkCamera* loaded = RendererOf(views[0])->GetActiveCamera();
    for (QVTKOpenGLNativeWidget* view : views)
        EXPECT_EQ(RendererOf(view)->GetActiveCamera(), loaded) << "a load links all views";

    window.actionDisconnect_Camera->trigger();
    // A set drops duplicates, so a size of 3 means that no two views share a camera.
    std::set<vtkCamera*> own;
    for (QVTKOpenGLNativeWidget* view : views)
        own.insert(RendererOf(view)->GetActiveCamera());
    EXPECT_EQ(own.size(), 3u);
    EXPECT_EQ(own.count(loaded), 0u);

    window.actionConnect_Camera->trigger();
    vtkCamera* linked = RendererOf(views[0])->GetActiveCamera();
    EXPECT_EQ(own.count(linked), 0u) << "a new camera";
    for (QVTKOpenGLNativeWidget* view : views)
        EXPECT_EQ(RendererOf(view)->GetActiveCamera(), linked);
}

TEST_F(MainWindowTest, LoadShortcutsOpenTheirDialogs)
{
    CViewerMainWnd window;
    ShowActive(&window);
    QString caption;
    // An empty path stands for a cancelled dialog. The callback reads the caption while the dialog
    // is still there, and the box about the missing choice follows it.
    watchdog.ExpectFileDialog(QString(), [&](QFileDialog* dialog) { caption = dialog->windowTitle(); });
    watchdog.ExpectBox("Invalid config Name", "Please select a valid config file");
    PressKey(&window, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(caption, "Open roi config");
    EXPECT_EQ(window.windowTitle(), "Vandrel");

    // The second load goes through three levels: the list names configA, configA names the
    // profile, and the profile names surfaces and bundles. The result is kept in the fixture
    // because TitleOf reads its path.
    fixture = MakeProfile("listed.profile", 1, 2);
    WriteText("configA", fixture.profilePath + "\n");
    WriteText("profiles.list", "configA\n");
    watchdog.ExpectFileDialog(QString::fromStdString(Path("profiles.list")),
                              [&](QFileDialog* dialog) { caption = dialog->windowTitle(); });
    PressKey(&window, Qt::Key_P, Qt::MetaModifier);
    EXPECT_EQ(caption, "Open roi configs");
    EXPECT_EQ(window.windowTitle().toStdString(), TitleOf(0));
}

} // namespace
} // namespace zrn_test
