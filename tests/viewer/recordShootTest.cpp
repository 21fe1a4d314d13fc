/*
 * Checks how the main window records ROIs: a text line per new title in _ROI_Recorded and a PNG
 * per recorded ROI, triggered by the keypad Enter key or by the timed run behind S and
 * ShootScreenAll. The fixture loads a generated profile through the file dialog, and most results
 * are compared with text built by Line(). File names are relative, so the tests rely on a working
 * directory free of older records. The run is driven by timers, 3 s before the first record and
 * 1.5 s per step, and the waits are chosen around those delays.
 */
#include <algorithm>
#include <cstdio>

#include <QElapsedTimer>
#include <QTest>

#include "cviewerunit.h"
#include "mainGui.h"
#include "support/files.h"
#include "viewerFixtures.h"

namespace zrn_test
{
namespace
{

class RecordShootTest : public ViewerTest
{
protected:
    void Load(const std::string& name = "three.profile", int subjects = 2, int rois = 3)
    {
        fixture = MakeProfile(name, subjects, rois);
        ShowActive(&window);
        LoadThroughDialog(window, watchdog, fixture.profilePath);
    }
    // Builds the expected record line: the window title followed directly by the vertex indices,
    // with a space after each index but none before the first. With indices 12 and 40, the line of
    // ROI 1 ends in "roi.112 40 " and a newline.
    std::string Line(int roi) const
    {
        std::string line = fixture.profilePath + " : roi." + std::to_string(roi);
        for (int sid : fixture.roiSids[roi])
            line += std::to_string(sid) + " ";
        return line + "\n";
    }
    static std::string Shot(int roi) { return "_Screen_Shot_roi." + std::to_string(roi) + ".png"; }
    static std::string Record() { return ReadFile("_ROI_Recorded"); }
    // Counts newline characters, so a line counts only once it is terminated.
    static int RecordLines()
    {
        const std::string text = Record();
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }
    // Waits until the record holds `lines` lines and then a little longer, to
    // see that the chain stopped there.
    static bool WaitForLines(int lines, int timeoutMs)
    {
        // qWaitFor keeps the event loop running, so the chain's timers can fire while this polls.
        // The 1900 ms that follow exceed one 1500 ms step, which gives an unwanted further record
        // time to appear; callers then check the content.
        const bool reached = QTest::qWaitFor([&] { return RecordLines() >= lines; }, timeoutMs);
        QTest::qWait(1900);
        return reached;
    }
    // Gives a null image when the file is missing or unreadable.
    QImage Picture(int roi) const { return QImage(QString::fromStdString(Shot(roi))); }

    CViewerMainWnd window;
    FixtureProfile fixture;
};

TEST_F(RecordShootTest, RecordWritesTheTitleAndVertexIndicesAndAPictureOnce)
{
    Load();
    testing::internal::CaptureStdout();
    PressKey(&window, Qt::Key_Enter, Qt::KeypadModifier);
    // The second press meets a title that is already recorded, so it must add neither a line nor
    // another "shooting done".
    PressKey(&window, Qt::Key_Enter, Qt::KeypadModifier);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Record(), Line(0));
    EXPECT_EQ(out, "shooting done: _Screen_Shot_roi.0.png\n");

    const QImage picture = Picture(0);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), window.size()) << "the main window's whole area";
    EXPECT_GT(CountYellowPixels(picture), 20);

    // Another ROI appends its own line.
    PressKey(&window, Qt::Key_9);
    PressKey(&window, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(Record(), Line(0) + Line(1));
    EXPECT_TRUE(FileExists(Shot(1)));
    EXPECT_NE(Picture(0), Picture(1));
}

TEST_F(RecordShootTest, ShootAllRecordsEveryROIOnceFromTheShownOne)
{
    Load();
    QElapsedTimer clock;
    clock.start();
    PressKey(&window, Qt::Key_S);
    QTest::qWait(2700);
    EXPECT_FALSE(FileExists("_ROI_Recorded")) << "the first record waits 3 s";
    ASSERT_TRUE(WaitForLines(3, 8000));
    // 3000 ms before the first record plus two steps of 1500 ms for the other two ROIs: at least
    // 6000 ms.
    EXPECT_GE(clock.elapsed(), 3000 + 2 * 1500);
    EXPECT_EQ(Record(), Line(0) + Line(1) + Line(2));
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(FileExists(Shot(k))) << Shot(k);
    EXPECT_EQ(window.u1->GetROIIdx(), 0) << "the run ends back at its first ROI";
    EXPECT_EQ(window.windowTitle().toStdString(), fixture.profilePath + " : roi.0");

    // Connected and quiet: a step to an unrecorded title would run again; a known one does not.
    PressKey(&window, Qt::Key_9);
    // Longer than one 1500 ms step, so a record triggered by the key press would show by now.
    QTest::qWait(1800);
    EXPECT_EQ(RecordLines(), 3);
}

TEST_F(RecordShootTest, ShootAllFromTheSecondROIRecordsTwoThenZero)
{
    Load();
    // Key 6 moves from ROI 0 to ROI 1 here. The run then goes 1, 2, wraps to 0 and ends at 1,
    // where it began.
    PressKey(&window, Qt::Key_6);
    window.ShootScreenAll();
    ASSERT_TRUE(WaitForLines(3, 11000));
    EXPECT_EQ(Record(), Line(1) + Line(2) + Line(0));
    EXPECT_EQ(window.u1->GetROIIdx(), 1);
}

TEST_F(RecordShootTest, RepeatedShootAllAndEarlierRecordsNeverDoubleALine)
{
    Load();
    // Enter on ROI 0, then S twice: the first record of the run meets a known title.
    PressKey(&window, Qt::Key_Enter, Qt::KeypadModifier);
    PressKey(&window, Qt::Key_S);
    QTest::qWait(500);
    PressKey(&window, Qt::Key_S);
    // Returns about 5 s after the first S, past the 3 s delay counted from either press. A known
    // title neither writes a line nor steps on, so the record stays at one line.
    QTest::qWait(4500);
    EXPECT_EQ(Record(), Line(0));

    // A step to an unrecorded ROI resumes the connected chain from there.
    PressKey(&window, Qt::Key_9);
    // WaitForLines accepts "at least" the given count, so the third line may already arrive during
    // the extra wait of the first call.
    ASSERT_TRUE(WaitForLines(2, 4000));
    ASSERT_TRUE(WaitForLines(3, 4000));
    EXPECT_EQ(Record(), Line(0) + Line(1) + Line(2));

    // Reloading the same profile and shooting again records nothing new.
    LoadThroughDialog(window, watchdog, fixture.profilePath);
    // Titles begin with the profile path, so the same path yields titles that are already known.
    window.ShootScreenAll();
    QTest::qWait(5000);
    EXPECT_EQ(RecordLines(), 3);
}

TEST_F(RecordShootTest, TwoQuickShootAllsStillRecordEveryROIOnce)
{
    Load();
    window.ShootScreenAll();
    // The second call comes while the first is still within its 3 s delay; the overlap must not
    // lead to a duplicate line.
    QTest::qWait(1000);
    window.ShootScreenAll();
    ASSERT_TRUE(WaitForLines(3, 9000));
    QTest::qWait(1500);
    EXPECT_EQ(Record(), Line(0) + Line(1) + Line(2));
}

TEST_F(RecordShootTest, EndingBranchTakesNoPictureStopsAndForgetsTheTitles)
{
    // Two titles are recorded by hand under this profile, so the next new title is the third.
    // Against a profile with one ROI, 3 is more than 1, which leads into the ending branch.
    Load("first.profile", 1, 2);
    PressKey(&window, Qt::Key_Enter, Qt::KeypadModifier);
    PressKey(&window, Qt::Key_9);
    PressKey(&window, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(RecordLines(), 2);
    QTest::qWait(1700);  // the step's done signal passes before the chain is connected

    // A one-ROI profile: a third recorded title is more than it has ROIs.
    fixture = MakeProfile("second.profile", 1, 1);
    LoadThroughDialog(window, watchdog, fixture.profilePath);
    // Picture names hold the ROI name but not the profile, so roi.0 of both profiles shares one
    // file. The plain text put there reveals any overwriting.
    WriteText(Shot(0), "earlier picture");
    testing::internal::CaptureStdout();
    window.ShootScreenAll();
    QTest::qWait(3300);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no picture is taken";
    // The ending branch still writes its line, 2 + 1 = 3, although it takes no picture.
    EXPECT_EQ(RecordLines(), 3);
    EXPECT_EQ(ReadFile(Shot(0)), "earlier picture") << "the picture of the current ROI is not rewritten";
    QTest::qWait(1800);
    EXPECT_EQ(RecordLines(), 3) << "no step after the ending branch";

    // The titles were forgotten: the same ROI records again, and the chain is idle.
    PressKey(&window, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(RecordLines(), 4);
    QTest::qWait(1800);
    EXPECT_EQ(RecordLines(), 4);
    const std::string last = fixture.profilePath + " : roi.0" + std::to_string(fixture.roiSids[0][0]) + " \n";
    const std::string record = Record();
    // Guards the subtraction below: with a record shorter than the expected tail, the unsigned
    // position would wrap around and substr would throw.
    ASSERT_GE(record.size(), last.size());
    EXPECT_EQ(record.substr(record.size() - last.size()), last);
}

TEST_F(RecordShootTest, PictureNamesReplaceSlashesAndFailedSavesAreReported)
{
    fixture = MakeProfile("base.profile", 1, 1);
    const std::string bundle = Path("fiber.roi.sub.0.sid." + std::to_string(fixture.roiSids[0][0]) + ".vtk");
    // Written by hand to choose the ROI names, one of them with a slash that would otherwise act
    // as a directory separator in the picture name. Both ROIs can share one bundle file because
    // only the names matter here.
    WriteText("slash.profile", "SURFACES 1\n" + fixture.surfaceFiles[0] + "\nROI left/upper\n" + bundle +
                                   "\nROI plain\n" + bundle + "\n");
    ShowActive(&window);
    LoadThroughDialog(window, watchdog, Path("slash.profile"));

    testing::internal::CaptureStdout();
    PressKey(&window, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "shooting done: _Screen_Shot_left_upper.png\n");
    EXPECT_TRUE(FileExists("_Screen_Shot_left_upper.png"));

    // A directory in the picture's place: the save fails, is reported, and the chain goes on.
    ASSERT_TRUE(QDir::current().mkdir("_Screen_Shot_plain.png"));
    PressKey(&window, Qt::Key_9);
    window.ShootScreenAll();
    // Capturing may start after the run is requested, since the first picture comes about 3 s
    // later.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    QTest::qWait(3300);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.find("shooting done"), std::string::npos) << out;
    EXPECT_NE(err.find("shooting failed: _Screen_Shot_plain.png"), std::string::npos) << err;
    EXPECT_EQ(window.u1->GetROIIdx(), 0) << "the chain stepped on after the failed picture";
    // One line each for left/upper and plain: a failed picture does not keep its title out of the
    // record.
    EXPECT_EQ(RecordLines(), 2);
}

} // namespace
} // namespace zrn_test
