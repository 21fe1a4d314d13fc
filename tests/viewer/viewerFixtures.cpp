/*
 * Lets viewer tests drive real windows unattended and look at what was drawn. A timer-driven
 * watchdog answers modal windows from a queue filled by the test, and the fixture checks at the
 * end that the queue is used up and nothing else appeared. The free functions reach through a
 * view's render window to its first renderer, sort its actors into spheres and bundles, and judge
 * grabbed images pixel by pixel.
 */
#include "viewerFixtures.h"

#include <iostream>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QVTKOpenGLNativeWidget.h>

#include <vtkActorCollection.h>
#include <vtkAlgorithm.h>
#include <vtkMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkRendererCollection.h>

#include "cviewerunit.h"
#include "mainGui.h"
#include "valueChanger.h"

namespace zrn_test
{

ModalWatchdog::ModalWatchdog()
{
    // A modal window runs its own event loop, which still delivers timer events, so Poll can
    // answer it while the test is blocked in the call that opened it.
    connect(&timer, &QTimer::timeout, this, &ModalWatchdog::Poll);
    timer.start(20);
}

ModalWatchdog::~ModalWatchdog() = default;

void ModalWatchdog::ExpectBox(const QString& title, const QString& text)
{
    expectations.append({true, title, text, QString(), nullptr});
}

void ModalWatchdog::ExpectFileDialog(const QString& fileName, std::function<void(QFileDialog*)> inspect)
{
    expectations.append({false, QString(), QString(), fileName, inspect});
}

// Handles at most one modal window per tick. Only the head of the queue is compared, so a box that
// comes out of order is recorded as unexpected and the expectation stays pending.
void ModalWatchdog::Poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;

    if (QMessageBox* box = qobject_cast<QMessageBox*>(modal))
    {
        const QString description = box->windowTitle() + " / " + box->text();
        seen.append(description);
        if (printBoxes)
            std::cerr << "box: " << description.toStdString() << std::endl;
        if (!expectations.isEmpty() && expectations.first().isBox && expectations.first().title == box->windowTitle() &&
            expectations.first().text == box->text())
            expectations.removeFirst();
        else
            unexpected.append(description);
        // A box without an Ok button is still ended, so that the blocked caller returns.
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        if (ok)
            ok->click();
        else
            box->done(0);
        return;
    }
    if (QFileDialog* dialog = qobject_cast<QFileDialog*>(modal))
    {
        // When a box is due next, the dialog is cancelled and that expectation is kept.
        if (expectations.isEmpty() || expectations.first().isBox)
        {
            unexpected.append("file dialog / " + dialog->windowTitle());
            dialog->reject();
            return;
        }
        // The entry is copied and taken off the queue first, so inspect may change the queue
        // without invalidating it.
        const Expectation expected = expectations.takeFirst();
        if (expected.inspect)
            expected.inspect(dialog);
        const QString fileName = expected.fileName;
        if (fileName.isEmpty())
        {
            dialog->reject();
            return;
        }
        // This is the object name of the line edit in Qt's own file dialog; a dialog without it
        // gets the name through selectFile.
        QLineEdit* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (edit)
            edit->setText(fileName);
        else
            dialog->selectFile(fileName);
        // accept is protected in QFileDialog, so it is invoked by name. Queuing it lets Poll
        // return before the dialog closes.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        return;
    }
    unexpected.append("modal window / " + modal->windowTitle());
    modal->close();
}

void ViewerTest::SetUp()
{
    ASSERT_TRUE(tempDir.isValid());
    previousDir = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(tempDir.path()));
}

void ViewerTest::TearDown()
{
    // These are EXPECT checks, not ASSERT, so that the working directory is restored even when
    // they fail, before tempDir is destroyed.
    EXPECT_TRUE(watchdog.Unexpected().isEmpty()) << watchdog.Unexpected().join("; ").toStdString();
    EXPECT_EQ(watchdog.PendingExpectations(), 0) << "expected boxes or dialogs did not appear";
    QDir::setCurrent(previousDir);
}

std::string ViewerTest::Path(const std::string& name) const
{
    return tempDir.path().toStdString() + "/" + name;
}

FixtureProfile ViewerTest::MakeProfile(const std::string& name, int subjects, int rois,
                                       const std::string& surfacePrefix)
{
    return WriteFixtureProfile(tempDir.path().toStdString() + "/", name, subjects, rois, surfacePrefix);
}

void ViewerTest::ShowActive(QWidget* window)
{
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

void ViewerTest::PressKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // Pending activation events are handled first, so that the active window compared below is up
    // to date.
    QCoreApplication::processEvents();
    if (QApplication::activeWindow() != window)
    {
        window->activateWindow();
        // A failed ASSERT returns from this helper only: the key is not sent, but the calling test
        // goes on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    QTest::keyClick(window, key, modifiers);
}

CQValueChanger* ViewerTest::FindChanger(const QString& toolTip)
{
    // Changers are separate top-level windows, told apart by tool tip alone. With duplicates the
    // first one found wins, and without a match the result is null.
    for (QWidget* widget : QApplication::topLevelWidgets())
    {
        CQValueChanger* changer = qobject_cast<CQValueChanger*>(widget);
        if (changer && changer->toolTip() == toolTip)
            return changer;
    }
    return nullptr;
}

std::vector<QVTKOpenGLNativeWidget*> ViewerTest::Views(CViewerUnit* unit)
{
    // In the order the grid was filled: row by row.
    std::vector<QVTKOpenGLNativeWidget*> views;
    QLayout* grid = unit->layout();
    // A unit without a layout gives an empty list, and grid items that are not views are skipped.
    for (int i = 0; grid && i < grid->count(); ++i)
        if (QVTKOpenGLNativeWidget* view = qobject_cast<QVTKOpenGLNativeWidget*>(grid->itemAt(i)->widget()))
            views.push_back(view);
    return views;
}

void ViewerTest::Settle(int ms)
{
    QTest::qWait(ms);
}

vtkRenderer* RendererOf(QVTKOpenGLNativeWidget* view)
{
    return view->renderWindow()->GetRenderers()->GetFirstRenderer();
}

std::vector<vtkActor*> ActorsOf(QVTKOpenGLNativeWidget* view)
{
    std::vector<vtkActor*> actors;
    vtkActorCollection* collection = RendererOf(view)->GetActors();
    // The traversal position is kept inside the collection, so it must be reset before each walk.
    collection->InitTraversal();
    while (vtkActor* actor = collection->GetNextActor())
        actors.push_back(actor);
    return actors;
}

double OpacityOf(vtkActor* actor)
{
    return actor->GetProperty()->GetOpacity();
}

namespace
{
// Recognises a sphere by the algorithm that feeds its mapper directly. An actor with no mapper or
// no input is not a sphere, so BundlesOf counts it as a bundle.
bool IsSphere(vtkActor* actor)
{
    vtkMapper* mapper = actor->GetMapper();
    return mapper && mapper->GetInputAlgorithm() && mapper->GetInputAlgorithm()->IsA("vtkSphereSource");
}
} // namespace

// The surface is left out by pointer, so the caller must pass this view's own surface actor or it
// is returned among the bundles.
std::vector<vtkActor*> BundlesOf(QVTKOpenGLNativeWidget* view, vtkActor* surface)
{
    std::vector<vtkActor*> bundles;
    for (vtkActor* actor : ActorsOf(view))
        if (actor != surface && !IsSphere(actor))
            bundles.push_back(actor);
    return bundles;
}

std::vector<vtkActor*> SpheresOf(QVTKOpenGLNativeWidget* view)
{
    std::vector<vtkActor*> spheres;
    for (vtkActor* actor : ActorsOf(view))
        if (IsSphere(actor))
            spheres.push_back(actor);
    return spheres;
}

void LoadThroughDialog(CViewerMainWnd& window, ModalWatchdog& watchdog, const std::string& profilePath)
{
    // The expectation is queued before the trigger, because the dialog may open and block inside
    // it.
    watchdog.ExpectFileDialog(QString::fromStdString(profilePath));
    window.actionLoadConfig->trigger();
    // Without a window manager the closed dialog leaves no window active.
    if (window.isVisible())
    {
        QCoreApplication::processEvents();
        window.activateWindow();
        (void)QTest::qWaitForWindowActive(&window); // best effort: no window manager to grant focus
    }
}

QImage GrabView(QVTKOpenGLNativeWidget* view)
{
    return view->grabFramebuffer();
}

bool IsBlank(const QImage& image)
{
    if (image.isNull())
        return true;
    // Blank means one uniform colour, whatever it is: the first pixel that differs from the
    // top-left one settles it.
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return false;
    return true;
}

int CountYellowPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
    {
        for (int x = 0; x < image.width(); ++x)
        {
            const QRgb c = image.pixel(x, y);
            // The limits are strict: (255, 255, 0) counts, while white fails on blue and a red of
            // exactly 180 fails too.
            if (qRed(c) > 180 && qGreen(c) > 180 && qBlue(c) < 90)
                ++count;
        }
    }
    return count;
}

} // namespace zrn_test
