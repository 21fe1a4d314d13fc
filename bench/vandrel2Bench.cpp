// Viewer benchmark: time to load a profile into the render grid and time per
// ROI step, in a real window (needs an X display: run it under
// scripts/with-display.sh or tests/viewer/privateDisplay.sh).
//   bench-vandrel2 [profile]
// Without a profile it writes eleven subjects with 358 ROIs (sphere surfaces
// of 9802 vertices, bundles of 30 to 32 fibres of 30 points) into a temporary
// directory and loads that.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTest>
#include <QVTKOpenGLNativeWidget.h>

#include <vtkRenderWindow.h>

#include "cviewerunit.h"
#include "fixtureData.h"
#include "mainGui.h"

namespace
{

const int kSubjects = 11;
const int kROIs = 358;
const int kSteps = 40;

// Lets the queued renders run, then waits until every view has drawn.
void FinishRendering(CViewerUnit* unit)
{
    QCoreApplication::processEvents();
    for (QVTKOpenGLNativeWidget* view : unit->findChildren<QVTKOpenGLNativeWidget*>())
    {
        view->makeCurrent();
        view->renderWindow()->WaitForCompletion();
        view->doneCurrent();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QSurfaceFormat::setDefaultFormat(QVTKOpenGLNativeWidget::defaultFormat());
    QApplication app(argc, argv);
    if (argc > 2)
    {
        std::cerr << "usage: bench-vandrel2 [profile]" << std::endl;
        return 1;
    }

    QTemporaryDir dir;
    std::string profile;
    if (argc == 2)
    {
        profile = argv[1];
    }
    else
    {
        zrn_test::FixtureShape shape;
        shape.thetaResolution = 100;
        shape.phiResolution = 100;
        shape.fibersPerBundle = 30;
        shape.pointsPerFiber = 30;
        QElapsedTimer writing;
        writing.start();
        profile = zrn_test::WriteFixtureProfile(dir.path().toStdString() + "/", "bench.profile", kSubjects, kROIs,
                                                "surf", shape)
                      .profilePath;
        std::cout << "fixture: " << kSubjects << " subjects, " << kROIs << " ROIs, "
                  << zrn_test::SurfacePointCount(shape) << " vertices per surface, written in "
                  << writing.elapsed() / 1000.0 << " s" << std::endl;
    }

    CViewerMainWnd window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
    {
        std::cerr << "bench-vandrel2: the window was not shown (no display?)" << std::endl;
        return 1;
    }

    QElapsedTimer clock;
    clock.start();
    window.ProcessProfile(window.u1, profile);
    window.LinkCamera();
    FinishRendering(window.u1);
    const double loadSeconds = clock.elapsed() / 1000.0;
    const std::size_t numROIs = window.u1->GetROISids().size();
    const std::size_t numSubjects = window.u1->GetSurfActors().size();

    std::vector<double> steps;
    for (int i = 0; i < kSteps; ++i)
    {
        clock.restart();
        window.NextWindow();
        FinishRendering(window.u1);
        steps.push_back(clock.nsecsElapsed() / 1e9);
    }
    std::sort(steps.begin(), steps.end());
    double sum = 0.0;
    for (double s : steps)
        sum += s;

    std::printf("vandrel2 load: %.2f s (%zu subjects, %zu ROIs; target under 10 s)\n", loadSeconds, numSubjects,
                numROIs);
    std::printf("vandrel2 step: mean %.3f s, median %.3f s, max %.3f s over %d steps (target under 0.5 s)\n",
                sum / steps.size(), steps[steps.size() / 2], steps.back(), kSteps);
    return 0;
}
