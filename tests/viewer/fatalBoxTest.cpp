// The fatal paths end the process: each runs in a child process of its own,
// which must show the box (or print the message) and exit with status 1.
#include <functional>
#include <unistd.h>

#include <QTest>

#include "cviewerunit.h"
#include "mainGui.h"
#include "support/caseNames.h"
#include "viewerFixtures.h"

namespace zrn_test
{
namespace
{

// Every case drives a new window or viewer unit into a state that has to end the process. The
// parameterised test at the end starts a child process, turns on printing of message boxes and
// calls the case's function with the fixture and its watchdog. The error stream is then matched
// against the case's regex, and the exit status must be 1. A case that survives its fatal step
// reaches an exit with status 0 and so fails. Windows and units are created with new and not
// deleted, since the process is expected to end first.
struct FatalCase
{
    const char* name;
    // Everything the child does, from a fresh window to the fatal step.
    std::function<void(ViewerTest& test, ModalWatchdog& watchdog)> run;
    const char* message;  // regex over the child's error stream
};

// GoogleTest finds this through the namespace of FatalCase, so it must stay beside the struct.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const FatalCase& fatal, std::ostream* out)
{
    *out << fatal.name;
}

class FatalBoxTest : public ViewerTest, public ::testing::WithParamInterface<FatalCase>
{
public:
    using ViewerTest::MakeProfile;
    using ViewerTest::Path;
    ModalWatchdog& Watchdog() { return watchdog; }
};

// A window that loads `text` as a profile through its dialog.
void LoadProfileText(ViewerTest& test, ModalWatchdog& watchdog, const std::string& text)
{
    // The cast is unchecked and holds only because the parameterised test passes itself in. It is
    // needed to reach Path, which FatalBoxTest makes public for code outside the class.
    FatalBoxTest& fatal = static_cast<FatalBoxTest&>(test);
    WriteText(fatal.Path("bad.profile"), text);
    CViewerMainWnd* window = new CViewerMainWnd;
    window->show();
    LoadThroughDialog(*window, watchdog, fatal.Path("bad.profile"));
}

// Repeats the path of one generated surface, so a case can name many surfaces without a file for
// each.
std::string SurfaceLines(FatalBoxTest& test, int count)
{
    const FixtureProfile fixture = test.MakeProfile("one.profile", 1, 1);
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += fixture.surfaceFiles[0] + "\n";
    return lines;
}

// Boxes are printed as title, slash, text. The full stop is escaped because the string is used as
// a regex.
const char* const kInvalidSubwindows = "box: Invalid Subwindows / the number of subwindows is invalid, and I will quit\\.";

// The table is built before any fixture exists, so the functions capture nothing and receive the
// test and watchdog as arguments. In TooFewSurfaces the profile asks for 3 and gives two names
// around a blank line, so the blank line must not count as a surface.
const FatalCase kCases[] = {
    {"CountZero", [](ViewerTest& t, ModalWatchdog& w) { LoadProfileText(t, w, "SURFACES 0\nROI r\nx.sid.1.vtk\n"); },
     kInvalidSubwindows},
    {"CountNegative",
     [](ViewerTest& t, ModalWatchdog& w) { LoadProfileText(t, w, "SURFACES -2\na.vtk\nb.vtk\nROI r\nx\ny\n"); },
     kInvalidSubwindows},
    {"CountMissing", [](ViewerTest& t, ModalWatchdog& w) { LoadProfileText(t, w, "SURFACES\na.vtk\n"); },
     kInvalidSubwindows},
    {"TwentyFiveSubjects",
     [](ViewerTest& t, ModalWatchdog& w) {
         // All 25 names are present, so the number itself has to be the reason for refusal and not
         // a shortage of surfaces.
         LoadProfileText(t, w, "SURFACES 25\n" + SurfaceLines(static_cast<FatalBoxTest&>(t), 25));
     },
     kInvalidSubwindows},
    {"NoKeyword", [](ViewerTest& t, ModalWatchdog& w) { LoadProfileText(t, w, "SURFACE 1\na.vtk\n"); },
     "box: Invalid Profile Name / No keyword SURFACES found! Please a valid profile file, and I will quit"},
    {"TooFewSurfaces", [](ViewerTest& t, ModalWatchdog& w) { LoadProfileText(t, w, "SURFACES 3\na.vtk\n\nb.vtk\n"); },
     "box: profile error / not enough surfaces found in the profile, and I will quit"},
    {"TooFewFibers",
     [](ViewerTest& t, ModalWatchdog& w) {
         // Two surfaces call for two fibres in each ROI. Block r0 has both and r1 only one, so the
         // shortage appears only in the second block.
         LoadProfileText(t, w, "SURFACES 2\n" + SurfaceLines(static_cast<FatalBoxTest&>(t), 2) +
                                   "ROI r0\na.sid.1.vtk\nb.sid.2.vtk\nROI r1\nc.sid.3.vtk\n");
     },
     "box: profile error / not enough fibers found in the profile, and I will quit"},
    {"NoROIBlock",
     [](ViewerTest& t, ModalWatchdog& w) {
         LoadProfileText(t, w, "SURFACES 1\n" + SurfaceLines(static_cast<FatalBoxTest&>(t), 1));
     },
     "box: NoROIIDs / no sid for ROIs are created, need call SetROISids\\(\\)"},
    {"UnreadableProfile",
     [](ViewerTest& t, ModalWatchdog& w) {
         FatalBoxTest& test = static_cast<FatalBoxTest&>(t);
         // The files form a chain: the list names a config, and the config names a profile. Only
         // the last link is absent, so the first two must be read successfully before the failure.
         WriteText(test.Path("list"), test.Path("config") + "\n");
         WriteText(test.Path("config"), test.Path("missing.profile") + "\n");
         CViewerMainWnd* window = new CViewerMainWnd;
         window->show();
         // The answer has to be set up before LoadConfigs, because a modal dialog blocks the
         // caller once it is open.
         w.ExpectFileDialog(QString::fromStdString(test.Path("list")));
         window->LoadConfigs();
     },
     "Error while opening file :.*missing\\.profile"},
    {"UnreadableConfig",
     [](ViewerTest& t, ModalWatchdog& w) {
         FatalBoxTest& test = static_cast<FatalBoxTest&>(t);
         // Breaks the chain one link earlier than the case above: the list is readable, but the
         // config it names is not there.
         WriteText(test.Path("list"), test.Path("no such config") + "\n");
         CViewerMainWnd* window = new CViewerMainWnd;
         window->show();
         w.ExpectFileDialog(QString::fromStdString(test.Path("list")));
         window->LoadConfigs();
     },
     "Error while opening file :.*no such config"},
    {"ProfileListCancelled",
     [](ViewerTest&, ModalWatchdog& w) {
         CViewerMainWnd* window = new CViewerMainWnd;
         window->show();
         // An empty name plays the part of a dialog closed without a choice.
         w.ExpectFileDialog(QString());
         // Goes through the menu action, so the link from the action to its handler is exercised
         // as well.
         window->actionLoadConfigs->trigger();
     },
     "box: Invalid configs Name / Please select a valid configs file"},
    {"SurfaceOpacityAboveOne",
     [](ViewerTest&, ModalWatchdog&) {
         CViewerMainWnd* window = new CViewerMainWnd;
         window->AdjustOpacitySurface(1.5f);
     },
     "box: Invalid Opacity / the opacity of surface is invalid, and I will quit\\."},
    {"SurfaceOpacityBelowZero",
     [](ViewerTest&, ModalWatchdog&) {
         CViewerMainWnd* window = new CViewerMainWnd;
         // Just below the lower bound, so a check of the upper bound alone would not catch it.
         window->AdjustOpacitySurface(-0.01f);
     },
     "box: Invalid Opacity / the opacity of surface is invalid, and I will quit\\."},
    {"LayoutOfTwentyFive",
     [](ViewerTest&, ModalWatchdog&) {
         CViewerUnit* unit = new CViewerUnit(nullptr);
         // A valid grid comes first, so the refusal is tested on a unit that already has
         // subwindows.
         unit->CreateLayout(2);
         unit->CreateLayout(25);
     },
     kInvalidSubwindows},
    {"FibresWithoutGrid",
     [](ViewerTest&, ModalWatchdog&) {
         CViewerUnit* unit = new CViewerUnit(nullptr);
         // The file need not exist: the expected message is about the absent grid, which must be
         // noticed before the name matters.
         std::vector<std::vector<std::string>> files(1, std::vector<std::string>(1, "a.vtk"));
         unit->CreateFibersRendering(files);
     },
     "box: NoWindow / no subwindows are created, and I will quit\\."},
    {"SpheresWithoutGrid",
     [](ViewerTest&, ModalWatchdog&) {
         CViewerUnit* unit = new CViewerUnit(nullptr);
         unit->CreateSphereRendering(6.0f, 30.0f);
     },
     "box: NoWindow / no subwindows are created, and I will quit\\."},
    {"SpheresWithoutSids",
     [](ViewerTest&, ModalWatchdog&) {
         CViewerUnit* unit = new CViewerUnit(nullptr);
         // With a grid in place the check for subwindows passes, and the absent sids become the
         // reason to stop. The case above leaves this call out and gets the other message.
         unit->CreateLayout(1);
         unit->CreateSphereRendering(6.0f, 30.0f);
     },
     "box: NoROIIDs / no sid for ROIs are created, need call SetROISids\\(\\)"},
    {"InitializeWithoutSurfaces",
     [](ViewerTest&, ModalWatchdog&) {
         CViewerUnit* unit = new CViewerUnit(nullptr);
         std::vector<std::string> surfaces;
         std::vector<std::vector<std::string>> fibres;
         std::string sids = "sids";
         unit->InitializeCurrentROIWnd(surfaces, fibres, sids);
     },
     kInvalidSubwindows},
    {"InitializeWithTooManySurfaces",
     [](ViewerTest&, ModalWatchdog&) {
         CViewerUnit* unit = new CViewerUnit(nullptr);
         // The same count of 25 gives a different message here than through CreateLayout, so this
         // path must test the size before it lays out the grid.
         std::vector<std::string> surfaces(25, "s.vtk");
         std::vector<std::vector<std::string>> fibres;
         std::string sids = "sids";
         unit->InitializeCurrentROIWnd(surfaces, fibres, sids);
     },
     "box: Too many Subwindows / the number of subwindows is too much, and I will quit\\."},
    {"RecordFileUnopenable",
     [](ViewerTest& t, ModalWatchdog& w) {
         FatalBoxTest& test = static_cast<FatalBoxTest&>(t);
         const FixtureProfile fixture = test.MakeProfile("rec.profile", 1, 1);
         // A directory now holds the name that recording wants to use, so it cannot be opened as a
         // file for writing. Unlike removed permissions, this also works for a privileged user.
         QDir::current().mkdir("_ROI_Recorded");
         CViewerMainWnd* window = new CViewerMainWnd;
         window->show();
         LoadThroughDialog(*window, w, fixture.profilePath);
         // The exit check reads only the error stream, so descriptor 1 is pointed at it. This
         // happens in the child and leaves the parent's output as it was.
         dup2(STDERR_FILENO, STDOUT_FILENO);  // the message goes to the standard output
         window->RecordROIs();
     },
     "error while opening file _ROI_Recorded"},
};

TEST_P(FatalBoxTest, ShowsTheMessageAndExitsWithStatusOne)
{
    const FatalCase& fatal = GetParam();
    // The block runs only in the child, so the watchdog setting does not carry over to the parent.
    // Exit status 0 after the call marks a fatal path that returned, whatever it had printed.
    EXPECT_EXIT(
        {
            watchdog.SetPrintBoxes(true);
            fatal.run(*this, watchdog);
            std::cerr << "returned without ending the process" << std::endl;
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), fatal.message);
}

// The table must be defined above this in the same file, so that it is initialised before its
// cases are copied.
INSTANTIATE_TEST_SUITE_P(Viewer, FatalBoxTest, ::testing::ValuesIn(kCases),
                         zrn_test::CaseName());

} // namespace
} // namespace zrn_test
