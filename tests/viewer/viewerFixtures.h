#ifndef VANDREL2_TESTS_VIEWERFIXTURES_H
#define VANDREL2_TESTS_VIEWERFIXTURES_H

// Shared helpers of the viewer tests: a private working directory, a watchdog
// that answers modal boxes and file dialogs, and picture checks on grabbed views.

#include <functional>
#include <string>
#include <vector>

#include <QDir>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "fixtureData.h"

class CViewerMainWnd;
class CViewerUnit;
class CQValueChanger;
class QVTKOpenGLNativeWidget;
class QFileDialog;
class QWidget;
class vtkActor;
class vtkRenderer;

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace zrn_test
{

// Answers the modal boxes and file dialogs that a test expects, in order, and
// closes (and records) any other one, so that a test fails instead of hanging.
class ModalWatchdog : public QObject
{
    Q_OBJECT

public:
    ModalWatchdog();
    ~ModalWatchdog() override;

    // A message box whose title and text are these; answered with Ok.
    void ExpectBox(const QString& title, const QString& text);
    // A file dialog; answered with this file name, or cancelled when empty.
    // `inspect`, when given, sees the dialog first.
    void ExpectFileDialog(const QString& fileName, std::function<void(QFileDialog*)> inspect = nullptr);

    // Boxes and dialogs that appeared without being expected (title / text).
    const QStringList& Unexpected() const { return unexpected; }
    int PendingExpectations() const { return expectations.size(); }
    // Every box seen, as "title / text".
    const QStringList& SeenBoxes() const { return seen; }
    // Also print every box seen on the error stream (subprocess tests).
    void SetPrintBoxes(bool print) { printBoxes = print; }

private slots:
    void Poll();

private:
    struct Expectation
    {
        bool isBox;
        QString title;
        QString text;
        QString fileName;
        std::function<void(QFileDialog*)> inspect;
    };
    QTimer timer;
    QList<Expectation> expectations;
    QStringList unexpected;
    QStringList seen;
    bool printBoxes = false;
};

// Every test runs in a fresh temporary working directory (the viewer writes
// its record and pictures there) with a watchdog on modal windows.
class ViewerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::string Path(const std::string& name) const;
    // A fixture profile in the test's directory.
    FixtureProfile MakeProfile(const std::string& name, int subjects, int rois,
                               const std::string& surfacePrefix = "surf");
    // Shows the window, makes it active and waits until it is exposed.
    static void ShowActive(QWidget* window);
    // A key click on the window, made active first: shortcuts reach only the
    // active window, and without a window manager a closed box or dialog
    // leaves none active.
    static void PressKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    static CQValueChanger* FindChanger(const QString& toolTip);
    static std::vector<QVTKOpenGLNativeWidget*> Views(CViewerUnit* unit);
    // Lets queued renders and timers run for a while.
    static void Settle(int ms = 50);

    QTemporaryDir tempDir;
    QString previousDir;
    ModalWatchdog watchdog;
};

// The renderer of a view and its actors in the order they were added.
vtkRenderer* RendererOf(QVTKOpenGLNativeWidget* view);
std::vector<vtkActor*> ActorsOf(QVTKOpenGLNativeWidget* view);
double OpacityOf(vtkActor* actor);
// The bundle actors (mapped polylines or empty polydata) and the marker
// spheres of a view, each in ROI order.
std::vector<vtkActor*> BundlesOf(QVTKOpenGLNativeWidget* view, vtkActor* surface);
std::vector<vtkActor*> SpheresOf(QVTKOpenGLNativeWidget* view);

// Loads a profile through "Load a profile" and its file dialog.
void LoadThroughDialog(CViewerMainWnd& window, ModalWatchdog& watchdog, const std::string& profilePath);

// Picture checks on a grabbed image.
QImage GrabView(QVTKOpenGLNativeWidget* view);
bool IsBlank(const QImage& image);
int CountYellowPixels(const QImage& image);

} // namespace zrn_test

#endif
