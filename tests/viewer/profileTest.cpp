/*
 * Checks how a profile gets from text to the screen. The reader tests hand texts and bundle names
 * straight to ReadProfile and VertexIndexOfBundleName, without a window; the loading tests pick
 * files through the dialogs of a shown window and look at its grid, actors, title and ROI table.
 * Both depend on the vertex number in a bundle's file name, which fills the ROI table and decides
 * whether a view gets a sphere for that ROI. Loads that have to end the process run in the child
 * of a death test.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include <QPointer>
#include <QTest>
#include <QVTKOpenGLNativeWidget.h>

#include <vtkActor.h>
#include <vtkMapper.h>
#include <vtkPolyData.h>

#include "cviewerunit.h"
#include "mainGui.h"
#include "viewerFixtures.h"

namespace zrn_test
{
namespace
{

struct ProfileCase
{
    const char* description;
    const char* text;
    ProfileStatus status;
    // Whole lines with their blanks kept, as a surface path may contain spaces.
    std::vector<std::string> surfaces;
    std::vector<std::string> roiNames;
    // Nested the other way round from fiberFiles: first the ROI, then the subject. -1 stands for a
    // bundle name without a usable vertex number.
    std::vector<std::vector<int>> roiSids;
    std::vector<std::vector<std::string>> fiberFiles;  // per subject
};

TEST(ProfileReaderTest, ReadsTheTableOfProfileTexts)
{
    // Surfaces are read by line, bundle names as tokens between blanks. In the short-block case r0
    // needs two bundles: it takes x.sid.1.vtk and then the word ROI, which carries no number and
    // gives -1. What follows, r1 and two bundle names, is then stray text, so one ROI is left. In
    // the last case r1 keeps its name and its one bundle for subject 0 but gets no row in roiSids,
    // because its block is not whole.
    const ProfileCase cases[] = {
        {"as the generators write it",
         "SURFACES 2\ns0.vtk\ns1.vtk\nROI roi.0\n./fiber.roi.sub.0.sid.7.vtk\n./fiber.roi.sub.1.sid.9.vtk\n"
         "ROI roi.1\n./fiber.roi.sub.0.sid.10482.vtk\n./fiber.roi.sub.1.sid.0.vtk\n",
         ProfileStatus::Complete,
         {"s0.vtk", "s1.vtk"},
         {"roi.0", "roi.1"},
         {{7, 9}, {10482, 0}},
         {{"./fiber.roi.sub.0.sid.7.vtk", "./fiber.roi.sub.0.sid.10482.vtk"},
          {"./fiber.roi.sub.1.sid.9.vtk", "./fiber.roi.sub.1.sid.0.vtk"}}},
        {"everything before the keyword is ignored, SURFACESX is no keyword",
         "# notes SURFACESX 5\nSURFACES 1\nonly.vtk\nROI a\nx.sid.3.vtk\n", ProfileStatus::Complete,
         {"only.vtk"}, {"a"}, {{3}}, {{"x.sid.3.vtk"}}},
        {"blank lines skipped, a line of blanks is a path, ends of lines kept whole",
         "SURFACES 3\n\n first.vtk\n\n   \nthird file.vtk \nROI r\na.sid.1.vtk b.sid.2.vtk c.sid.3.vtk\n",
         ProfileStatus::Complete,
         {" first.vtk", "   ", "third file.vtk "}, {"r"}, {{1, 2, 3}}, {{"a.sid.1.vtk"}, {"b.sid.2.vtk"}, {"c.sid.3.vtk"}}},
        {"the rest of the keyword's line is the first surface line",
         "SURFACES 1 inline.vtk\nROI r\nb.sid.4.vtk\n", ProfileStatus::Complete,
         {" inline.vtk"}, {"r"}, {{4}}, {{"b.sid.4.vtk"}}},
        {"tokens outside blocks ignored, a trailing ROI without a name dropped",
         "SURFACES 1\ns.vtk\nstray words\nROI r0\nb.sid.5.vtk\nmore stray\nROI", ProfileStatus::Complete,
         {"s.vtk"}, {"r0"}, {{5}}, {{"b.sid.5.vtk"}}},
        {"a short block takes the next ROI keyword as a bundle name",
         "SURFACES 2\na.vtk\nb.vtk\nROI r0\nx.sid.1.vtk\nROI r1\ny.sid.2.vtk\nz.sid.3.vtk\n",
         ProfileStatus::Complete,
         {"a.vtk", "b.vtk"}, {"r0"}, {{1, -1}}, {{"x.sid.1.vtk"}, {"ROI"}}},
        {"names without a vertex number carry none",
         "SURFACES 4\na\nb\nc\nd\nROI r\nnosid.vtk a.sid.7x.vtk q.sid..vtk w.sid.99999999999.vtk\n",
         ProfileStatus::Complete,
         {"a", "b", "c", "d"}, {"r"}, {{-1, 7, -1, -1}},
         {{"nosid.vtk"}, {"a.sid.7x.vtk"}, {"q.sid..vtk"}, {"w.sid.99999999999.vtk"}}},
        {"no ROI block at all", "SURFACES 1\ns.vtk\n", ProfileStatus::Complete, {"s.vtk"}, {}, {}, {{}}},
        {"no keyword", "SURFACE 2\na\nb\n", ProfileStatus::NoKeyword, {}, {}, {}, {}},
        {"empty file", "", ProfileStatus::NoKeyword, {}, {}, {}, {}},
        {"no number after the keyword", "SURFACES\na.vtk\n", ProfileStatus::InvalidCount, {}, {}, {}, {}},
        {"a count of zero", "SURFACES 0\n", ProfileStatus::InvalidCount, {}, {}, {}, {}},
        {"a negative count", "SURFACES -3\na\nb\n", ProfileStatus::InvalidCount, {}, {}, {}, {}},
        {"a count that overflows", "SURFACES 99999999999\na\n", ProfileStatus::InvalidCount, {}, {}, {}, {}},
        {"three surfaces announced, two given", "SURFACES 3\na.vtk\nb.vtk\n", ProfileStatus::TooFewSurfaces,
         {"a.vtk", "b.vtk"}, {}, {}, {}},
        {"the last block one bundle short",
         "SURFACES 2\na\nb\nROI r0\nx.sid.1.vtk y.sid.2.vtk\nROI r1\nz.sid.3.vtk\n", ProfileStatus::TooFewFibers,
         {"a", "b"}, {"r0", "r1"}, {{1, 2}}, {{"x.sid.1.vtk", "z.sid.3.vtk"}, {"y.sid.2.vtk"}}},
    };
    for (const ProfileCase& c : cases)
    {
        SCOPED_TRACE(c.description);
        std::istringstream in(c.text);
        CProfileContents profile;
        // Fatal for the whole table: after a wrong status the lists are not worth comparing, and
        // the later cases do not run.
        ASSERT_EQ(ReadProfile(in, profile), c.status);
        EXPECT_EQ(profile.surfaceFiles, c.surfaces);
        EXPECT_EQ(profile.roiNames, c.roiNames);
        EXPECT_EQ(profile.roiSids, c.roiSids);
        // For the other results the bundle lists are not compared, so the empty braces in their
        // rows say nothing about them.
        if (c.status == ProfileStatus::Complete || c.status == ProfileStatus::TooFewFibers)
        {
            EXPECT_EQ(profile.fiberFiles, c.fiberFiles);
        }
    }
}

TEST(ProfileReaderTest, VertexIndexFollowsTheFirstSidMarker)
{
    // The number is read right after the first ".sid.": a leading blank or sign is accepted,
    // reading stops at the first character that is no digit, and no digits at all give -1. The
    // limits are those of a 32-bit int, so 2147483647 passes and 2147483648 gives -1. A negative
    // number such as -5 is returned as it stands, so a negative result is not always -1.
    const struct
    {
        const char* name;
        int vertex;
    } cases[] = {
        {"./fiber.roi.sub.3.sid.10482.vtk", 10482},
        {"a.sid.7x.vtk", 7},
        {"models/fiber.roi.sub.0.sid.0.vtk", 0},
        {"x.sid.1.sid.2.vtk", 1},
        {"a.sid.+8.vtk", 8},
        {"a.sid. 9.vtk", 9},
        {"a.sid.-5.vtk", -5},
        {"a.sid.2147483647.vtk", 2147483647},
        {"a.sid.2147483648.vtk", -1},
        {"a.sid.-2147483649.vtk", -1},
        {"a.sid.123456789012345678901234567890.vtk", -1},
        {"a.sid..vtk", -1},
        {"a.sid.", -1},
        {"a.sid.x.vtk", -1},
        {"fiber.roi.sub.3.vtk", -1},
        {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VertexIndexOfBundleName(c.name), c.vertex) << c.name;
}

// The window is a member, so each test gets a new one, built with the fixture before SetUp runs
// and still alive during TearDown. SetUp shows it, and the tests can start with a dialog at once.
class ProfileLoadingTest : public ViewerTest
{
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        ShowActive(&window);
    }

    CViewerMainWnd window;
};

TEST_F(ProfileLoadingTest, CancelledProfileDialogChangesNothing)
{
    // An empty path stands for cancelling. LoadConfig and LoadProfile use different texts in their
    // boxes, so each has its own expectation.
    watchdog.ExpectFileDialog(QString());
    watchdog.ExpectBox("Invalid config Name", "Please select a valid config file");
    window.LoadConfig();
    EXPECT_EQ(window.windowTitle(), "Vandrel");
    EXPECT_EQ(window.u1->layout(), nullptr);
    // Choosing a profile disables this action, so finding it enabled shows that the cancelled load
    // stopped before that.
    EXPECT_TRUE(window.actionNextROIConfig->isEnabled());

    watchdog.ExpectFileDialog(QString());
    watchdog.ExpectBox("Invalid profile Name", "Please select a valid profile file");
    window.LoadProfile();
    EXPECT_EQ(window.windowTitle(), "Vandrel");
}

TEST_F(ProfileLoadingTest, GeneratorProfileOfElevenSubjectsLoadsIntoThreeByFour)
{
    // Eleven views do not fill a rectangle: three rows of four give 12 places, and the last view
    // stays without actors. The 358 ROIs put as many bundles and as many spheres into each of the
    // other views.
    const FixtureProfile fixture = MakeProfile("eleven.profile", 11, 358);
    LoadThroughDialog(window, watchdog, fixture.profilePath);
    EXPECT_EQ(window.windowTitle().toStdString(), fixture.profilePath + " : roi.0");

    QGridLayout* grid = qobject_cast<QGridLayout*>(window.u1->layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->columnCount(), 4);
    const std::vector<QVTKOpenGLNativeWidget*> views = Views(window.u1);
    ASSERT_EQ(views.size(), 12u);
    for (int i = 0; i < 11; ++i)
    {
        vtkActor* surface = window.u1->GetSurfActors()[i];
        EXPECT_EQ(BundlesOf(views[i], surface).size(), 358u) << "view " << i;
        EXPECT_EQ(SpheresOf(views[i]).size(), 358u) << "view " << i;
    }
    EXPECT_TRUE(ActorsOf(views[11]).empty());
    // The expected numbers come from the fixture writer, the actual ones from the bundle file
    // names, so this covers the way through the profile text as well.
    EXPECT_EQ(window.u1->GetROISids(), fixture.roiSids);
    EXPECT_EQ(window.u1->GetROIIdx(), 0);
    EXPECT_FALSE(window.actionNextROIConfig->isEnabled());
    EXPECT_FALSE(window.actionPreviousROIConfig->isEnabled());
}

TEST_F(ProfileLoadingTest, SameSurfacesKeepGridAndSurfacesAndShowTheNewROIs)
{
    const FixtureProfile first = MakeProfile("a.profile", 3, 2);
    // The second profile names the same surfaces with ROIs of its own.
    std::string second = "SURFACES 3\n";
    for (const std::string& surface : first.surfaceFiles)
        second += surface + "\n";
    // ROIs 0 and 2 use the bundles of the first profile's ROI 0, ROIs 1 and 3 those of its ROI 1.
    // No new bundle files are needed, yet the ROI count goes from 2 to 4, so leftovers of the
    // first profile would show in the counts below.
    for (int k = 0; k < 4; ++k)
    {
        second += "ROI other." + std::to_string(k) + "\n";
        for (int s = 0; s < 3; ++s)
            second += Path("fiber.roi.sub." + std::to_string(s) + ".sid." +
                           std::to_string(first.roiSids[k % 2][s]) + ".vtk\n");
    }
    WriteText("b.profile", second);

    LoadThroughDialog(window, watchdog, first.profilePath);
    const std::vector<QVTKOpenGLNativeWidget*> views = Views(window.u1);
    // Copies of the smart pointers keep the first actors alive, so a new actor can not turn up at
    // an old address and pass for the same one.
    const std::vector<vtkSmartPointer<vtkActor>> surfaces = window.u1->GetSurfActors();
    // Leaves ROI 0 before the second load; otherwise the check that the index returns to 0 would
    // prove nothing.
    window.NextWindow();

    LoadThroughDialog(window, watchdog, Path("b.profile"));
    // Compares the widget pointers, so views that were rebuilt with equal contents would fail.
    EXPECT_EQ(Views(window.u1), views);
    EXPECT_EQ(window.u1->GetSurfActors(), surfaces);
    EXPECT_EQ(window.windowTitle().toStdString(), Path("b.profile") + " : other.0");
    EXPECT_EQ(window.u1->GetROIIdx(), 0);
    for (std::size_t i = 0; i < views.size(); ++i)
    {
        EXPECT_EQ(BundlesOf(views[i], surfaces[i]).size(), 4u);
        EXPECT_EQ(SpheresOf(views[i]).size(), 4u);
    }
}

TEST_F(ProfileLoadingTest, AnotherSubjectCountReplacesTheWholeGrid)
{
    const FixtureProfile two = MakeProfile("two.profile", 2, 2);
    // The prefix gives these surfaces names of their own. With the default one, both profiles
    // would share their first two surface files.
    const FixtureProfile five = MakeProfile("five.profile", 5, 3, "other");
    LoadThroughDialog(window, watchdog, two.profilePath);
    // A QPointer turns null when its widget is deleted, so the old views can be asked about after
    // the load without touching freed memory.
    std::vector<QPointer<QVTKOpenGLNativeWidget>> old;
    for (QVTKOpenGLNativeWidget* view : Views(window.u1))
        old.push_back(view);
    ASSERT_EQ(old.size(), 2u);

    LoadThroughDialog(window, watchdog, five.profilePath);
    for (const QPointer<QVTKOpenGLNativeWidget>& view : old)
        EXPECT_TRUE(view.isNull()) << "the old views are deleted";
    QGridLayout* grid = qobject_cast<QGridLayout*>(window.u1->layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->columnCount(), 3);
    const std::vector<QVTKOpenGLNativeWidget*> views = Views(window.u1);
    // Five subjects need two rows of three, which leaves one view over; the loop below therefore
    // stops at 5.
    ASSERT_EQ(views.size(), 6u);
    for (int i = 0; i < 5; ++i)
    {
        // The actor list and the views must be in the same subject order: both sides have to lead
        // to the same polydata object, not just to equal data.
        EXPECT_EQ(window.u1->GetSurfActors()[i]->GetMapper()->GetInput(),
                  ActorsOf(views[i])[0]->GetMapper()->GetInput());
        EXPECT_EQ(SpheresOf(views[i]).size(), 3u);
    }
    EXPECT_EQ(window.windowTitle().toStdString(), five.profilePath + " : roi.0");

    // And back to two subjects.
    LoadThroughDialog(window, watchdog, two.profilePath);
    EXPECT_EQ(Views(window.u1).size(), 2u);
    EXPECT_EQ(window.u1->GetSurfActors().size(), 2u);
}

TEST_F(ProfileLoadingTest, ProfileListShowsTheFirstProfileOfTheFirstConfig)
{
    const FixtureProfile first = MakeProfile("my first.profile", 2, 2);
    const FixtureProfile second = MakeProfile("second.profile", 2, 3);
    // Blank lines must be skipped in lists and in configs, and names with spaces must stay whole.
    // The second entries differ from the first in ROI count, so showing the wrong one would fail
    // the comparison of the ROI table.
    WriteText("config one", "\n" + first.profilePath + "\n\n" + second.profilePath + "\n");
    WriteText("config two", second.profilePath + "\n");
    WriteText("list", "\nconfig one\n\nconfig two\n");
    watchdog.ExpectFileDialog(QString::fromStdString(Path("list")));
    window.actionLoadConfigs->trigger();
    EXPECT_EQ(window.windowTitle().toStdString(), first.profilePath + " : roi.0");
    EXPECT_EQ(window.u1->GetROISids(), first.roiSids);
    EXPECT_TRUE(window.actionNextROIConfig->isEnabled()) << "a list leaves the config actions as they are";
    // Steps within the first profile; the second one named in the config is not reached this way.
    window.NextWindow();
    EXPECT_EQ(window.windowTitle().toStdString(), first.profilePath + " : roi.1");
}

TEST_F(ProfileLoadingTest, ListOrConfigNamingNoProfileShowsABoxAndKeepsTheShownProfile)
{
    const FixtureProfile shown = MakeProfile("shown.profile", 2, 2);
    LoadThroughDialog(window, watchdog, shown.profilePath);
    window.NextWindow();
    const QString title = window.windowTitle();

    // The first list does name a profile, but only in its second config. The box is expected all
    // the same, since a first config without an entry is not passed over.
    WriteText("empty config", "\n\n");
    WriteText("second config", shown.profilePath + "\n");
    WriteText("list with empty first config", "empty config\nsecond config\n");
    WriteText("empty list", "\n");
    for (const char* list : {"list with empty first config", "empty list"})
    {
        SCOPED_TRACE(list);
        watchdog.ExpectFileDialog(QString::fromStdString(Path(list)));
        watchdog.ExpectBox("No Profile", "No profile is named in the profile list, I will do nothing.");
        window.LoadConfigs();
        EXPECT_EQ(window.windowTitle(), title);
        // Index 1 is where the step before the loop left the viewer; a load that gave up must not
        // have reset it to 0.
        EXPECT_EQ(window.u1->GetROIIdx(), 1);
        // The earlier profile table is still in place: stepping retitles from it.
        window.NextWindow();
        EXPECT_EQ(window.windowTitle().toStdString(), shown.profilePath + " : roi.0");
        // With two ROIs this second step returns from 0 to 1, the state the next round of the loop
        // expects.
        window.NextWindow();
    }
}

TEST_F(ProfileLoadingTest, LoadProfileAlsoReadsTheChosenFileAsAConfig)
{
    const FixtureProfile fixture = MakeProfile("direct.profile", 1, 2);
    // The chosen path is the profile itself, with no list or config in between.
    watchdog.ExpectFileDialog(QString::fromStdString(fixture.profilePath));
    window.LoadProfile();
    EXPECT_EQ(window.windowTitle().toStdString(), fixture.profilePath + " : roi.0");
    EXPECT_EQ(window.u1->GetROISids(), fixture.roiSids);
}

using ProfileLoadingDeathTest = ProfileLoadingTest;

// A profile list, config or profile that is a FIFO or a device ends the viewer
// with the opener's message, one that cannot be read (the first bytes of
// /proc/self/mem never can) with the reader's. Each child carries an alarm, so
// that a load that blocks or reads for ever fails instead of hanging.
TEST_F(ProfileLoadingDeathTest, ListsAndProfilesThatAreNotRegularFilesEndTheViewer)
{
    // Opening a FIFO for reading normally waits for a writer, and here there is none, so a load
    // that simply opened it would hang.
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    // The files put the FIFO at different depths. "fifo config list" names it where a config is
    // expected; "fifo profile list" names a proper config, which in turn names the FIFO as the
    // profile. The unreadable pair does the latter with /proc/self/mem.
    WriteText("fifo config list", Path("fifo") + "\n");
    WriteText("fifo config", Path("fifo") + "\n");
    WriteText("fifo profile list", Path("fifo config") + "\n");
    WriteText("unreadable config", "/proc/self/mem\n");
    WriteText("unreadable profile list", Path("unreadable config") + "\n");
    // A death test runs in a directory of its own: the FIFO's name is matched by its end.
    const std::string fifo = "Error while opening file :/.*/fifo\n";
    const struct
    {
        const char* what;
        std::string list;    // chosen through "Load profile list"; empty: the profile is chosen
        std::string profile; // chosen through "Load a profile"
        std::string message; // a regex over the error stream
    } cases[] = {
        {"a FIFO as the list", Path("fifo"), "", fifo},
        {"/dev/zero as the list", "/dev/zero", "", "Error while opening file :/dev/zero"},
        {"a FIFO as a config", Path("fifo config list"), "", fifo},
        {"a FIFO as a listed profile", Path("fifo profile list"), "", fifo},
        {"a FIFO as the profile", "", Path("fifo"), fifo},
        {"/dev/zero as the profile", "", "/dev/zero", "Error while opening file :/dev/zero"},
        {"an unreadable list", "/proc/self/mem", "", "Error while reading file :/proc/self/mem"},
        {"an unreadable profile", Path("unreadable profile list"), "", "Error while reading file :/proc/self/mem"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // With the threadsafe style set in main, the child runs the binary again and repeats this
        // test up to this statement, so it makes the FIFO and the lists for itself. A load that
        // returns leads to status 0 instead of the expected 1 and so fails the case.
        EXPECT_EXIT(
            {
                alarm(10);
                if (c.list.empty())
                    LoadThroughDialog(window, watchdog, c.profile);
                else
                {
                    watchdog.ExpectFileDialog(QString::fromStdString(c.list));
                    window.LoadConfigs();
                }
                std::cerr << "returned without ending the process" << std::endl;
                std::exit(0);
            },
            ::testing::ExitedWithCode(1), c.message);
    }
}

TEST_F(ProfileLoadingTest, DamagedOrMissingBundlesGiveEmptyBundlesAndTheViewerGoesOn)
{
    // Only the surfaces and the bundles of this profile are used; the profile that gets loaded is
    // put together by hand below.
    const FixtureProfile fixture = MakeProfile("base.profile", 2, 1);
    // The header announces 900 points and the file ends there, so the reader runs out of data.
    WriteText(Path("broken.sid.3.vtk"), "# vtk DataFile Version 2.0\nall fibers\nBINARY\nDATASET POLYDATA\nPOINTS 900 float\n");
    std::string text = "SURFACES 2\n" + fixture.surfaceFiles[0] + "\n" + fixture.surfaceFiles[1] + "\n";
    text += "ROI good\n" + Path("fiber.roi.sub.0.sid." + std::to_string(fixture.roiSids[0][0]) + ".vtk") + "\n" +
            Path("fiber.roi.sub.1.sid." + std::to_string(fixture.roiSids[0][1]) + ".vtk") + "\n";
    text += "ROI damaged\n" + Path("broken.sid.3.vtk") + "\n" + Path("missing.sid.4.vtk") + "\n";
    // Two ways to get no sphere: the first name has no ".sid." part and gives -1, the second gives
    // 999999, which lies beyond the surface's points.
    text += "ROI nosphere\n" + Path("fiber.roi.sub.0.vtk") + "\n" + Path("far.sid.999999.vtk") + "\n";
    // A FIFO is refused without blocking; fibres of none and of one point are shown.
    ASSERT_EQ(mkfifo(Path("fifo.sid.5.vtk").c_str(), 0600), 0);
    // Three lines of one, no and two points. The size 6 counts all integers of the section: 1 0,
    // then 0, then 2 1 2.
    WriteText(Path("short.sid.6.vtk"), "# vtk DataFile Version 2.0\nall fibers\nASCII\nDATASET POLYDATA\n"
                                       "POINTS 3 float\n0 0 0\n1 0 0\n2 0 0\nLINES 3 6\n1 0 \n0 \n2 1 2 \n");
    text += "ROI special\n" + Path("fifo.sid.5.vtk") + "\n" + Path("short.sid.6.vtk") + "\n";
    WriteText("mixed.profile", text);

    // The messages about refused bundles go to the error stream, so it is captured just around the
    // load.
    testing::internal::CaptureStderr();
    LoadThroughDialog(window, watchdog, Path("mixed.profile"));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("broken.sid.3.vtk"), std::string::npos) << errors;
    EXPECT_NE(errors.find("missing.sid.4.vtk"), std::string::npos) << errors;
    EXPECT_NE(errors.find("fifo.sid.5.vtk: not a regular file"), std::string::npos) << errors;
    // Very short fibres are valid input, so this file must not be mentioned.
    EXPECT_EQ(errors.find("short.sid.6.vtk"), std::string::npos) << errors;

    const std::vector<QVTKOpenGLNativeWidget*> views = Views(window.u1);
    ASSERT_EQ(views.size(), 2u);
    for (int s = 0; s < 2; ++s)
    {
        const std::vector<vtkActor*> bundles = BundlesOf(views[s], window.u1->GetSurfActors()[s]);
        // One bundle actor for each of the four ROIs, even where the file gave nothing; without
        // the empty ones the later indices would shift.
        ASSERT_EQ(bundles.size(), 4u);
        EXPECT_GT(bundles[0]->GetMapper()->GetInput()->GetNumberOfPoints(), 0);
        EXPECT_EQ(bundles[1]->GetMapper()->GetInput()->GetNumberOfPoints(), 0) << "an empty bundle";
        // ROI 3 is the FIFO for subject 0, which gives no cells, and the short file for subject 1,
        // whose three lines all count as cells, the one without points included.
        EXPECT_EQ(bundles[3]->GetMapper()->GetInput()->GetNumberOfCells(), s == 0 ? 0 : 3);
    }
    // Subject 0: ROIs "good" and "damaged" have spheres (vertex 3 exists), "nosphere" has none;
    // subject 1: only "good" (vertex 4 and 999999 are fine and outside the surface respectively).
    EXPECT_EQ(SpheresOf(views[0]).size(), 3u);
    // Three of four for both subjects: the ROI "special" adds vertex 5 for subject 0 and vertex 6
    // for subject 1, and "nosphere" adds none.
    EXPECT_EQ(SpheresOf(views[1]).size(), 3u);
    // The table keeps the numbers as read from the names, also those for which no sphere could be
    // placed.
    EXPECT_EQ(window.u1->GetROISids(),
              (std::vector<std::vector<int>>{
                  {fixture.roiSids[0][0], fixture.roiSids[0][1]}, {3, 4}, {-1, 999999}, {5, 6}}));

    // Every ROI index still lines up: stepping shows each ROI's own bundle and sphere.
    window.NextWindow();
    window.NextWindow();
    EXPECT_EQ(window.windowTitle().toStdString(), Path("mixed.profile") + " : nosphere");
    for (int s = 0; s < 2; ++s)
    {
        // The shown ROI has no sphere, so all three must be hidden. If spheres were looked up by
        // their place in the view, index 2 would wrongly bring up the one of "special".
        for (vtkActor* sphere : SpheresOf(views[s]))
            EXPECT_FALSE(sphere->GetVisibility());
        const std::vector<vtkActor*> bundles = BundlesOf(views[s], window.u1->GetSurfActors()[s]);
        // An empty bundle is still switched to full opacity like any other when its ROI is shown.
        EXPECT_DOUBLE_EQ(OpacityOf(bundles[2]), 1.0);
    }
}

} // namespace
} // namespace zrn_test
