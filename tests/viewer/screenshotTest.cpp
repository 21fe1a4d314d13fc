/*
 * Tests the Screenshot window: its starting state, the delay and hide controls, grabbing a chosen
 * widget, and saving through a file dialog. SetCurrentActiveScreen picks the widget, a shot
 * replaces the held picture, and SaveScreenShot writes that picture to a file. The tests mostly
 * judge a shot by saving it and reading the size or colour back.
 */
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QScreen>
#include <QTest>

#include "screenshot.h"
#include "viewerFixtures.h"

namespace zrn_test
{
namespace
{

class ScreenshotTest : public ViewerTest
{
protected:
    // Finds a button by its exact caption and returns null if there is none, so a changed caption
    // first shows in the null checks of the starting-state test.
    static QPushButton* Button(Screenshot& shot, const QString& text)
    {
        for (QPushButton* button : shot.findChildren<QPushButton*>())
            if (button->text() == text)
                return button;
        return nullptr;
    }
    // The current picture, read back through the window's own saver.
    QImage Picture(Screenshot& shot)
    {
        // Leaves picture.png behind in the test directory, so a test that lists the saved files
        // must not use this helper.
        const std::string file = Path("picture.png");
        shot.SaveScreenShot(QString::fromStdString(file));
        return QImage(QString::fromStdString(file));
    }
};

TEST_F(ScreenshotTest, StartsWithTheDesktopAndADelayOfOneSecond)
{
    Screenshot shot;
    EXPECT_EQ(shot.windowTitle(), "Screenshot");
    EXPECT_EQ(shot.parentWidget(), nullptr);

    QSpinBox* delay = shot.findChild<QSpinBox*>();
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(delay->value(), 1);
    EXPECT_EQ(delay->suffix(), " s");
    EXPECT_EQ(delay->minimum(), 0);
    EXPECT_EQ(delay->maximum(), 60);

    QCheckBox* hide = shot.findChild<QCheckBox*>();
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(hide->text(), "Hide This Window");
    EXPECT_TRUE(hide->isEnabled());
    EXPECT_FALSE(hide->isChecked());

    QLabel* preview = nullptr;
    // The preview is recognised by having a pixmap, which sets it apart from labels that hold only
    // text.
    for (QLabel* label : shot.findChildren<QLabel*>())
        if (!label->pixmap(Qt::ReturnByValue).isNull())
            preview = label;
    ASSERT_NE(preview, nullptr) << "the preview shows no picture";
    // The saved picture has the full screen size, whatever the size of the preview.
    EXPECT_EQ(Picture(shot).size(), QGuiApplication::primaryScreen()->size());

    ASSERT_NE(Button(shot, "New Screenshot"), nullptr);
    ASSERT_NE(Button(shot, "Save Screenshot"), nullptr);
    ASSERT_NE(Button(shot, "Quit"), nullptr);
    EXPECT_TRUE(Button(shot, "New Screenshot")->isEnabled());
}

TEST_F(ScreenshotTest, ZeroDelayDisablesHidingAndKeepsItsState)
{
    Screenshot shot;
    QSpinBox* delay = shot.findChild<QSpinBox*>();
    QCheckBox* hide = shot.findChild<QCheckBox*>();
    // Checked before the delay drops to 0, so the test can see that disabling the box does not
    // clear the mark.
    hide->setChecked(true);
    delay->setValue(0);
    EXPECT_FALSE(hide->isEnabled());
    delay->setValue(1);
    EXPECT_TRUE(hide->isEnabled());
    EXPECT_TRUE(hide->isChecked());
}

TEST_F(ScreenshotTest, DelayedShotHidesGrabsTheChosenWidgetAndShowsAgain)
{
    QWidget target;
    target.resize(123, 77);
    target.setStyleSheet("background: rgb(10, 200, 30)");
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));

    Screenshot shot;
    shot.SetCurrentActiveScreen(&target);
    ShowActive(&shot);
    shot.findChild<QCheckBox*>()->setChecked(true);
    shot.findChild<QSpinBox*>()->setValue(2);

    QElapsedTimer clock;
    clock.start();
    QPushButton* newShot = Button(shot, "New Screenshot");
    // The click takes effect at once: the window is hidden and the button disabled before the
    // event loop runs again. Disabling it prevents a second shot during the delay.
    newShot->click();
    EXPECT_FALSE(shot.isVisible());
    EXPECT_FALSE(newShot->isEnabled());
    QTest::qWait(1800);
    EXPECT_FALSE(shot.isVisible()) << "shown before the delay ran out";
    // 1800 ms have passed, so the 2 s delay ends about 200 ms into this wait; the rest is
    // allowance for a slow machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shot.isVisible(); }, 2000));
    EXPECT_GE(clock.elapsed(), 2000);
    EXPECT_TRUE(newShot->isEnabled());

    const QImage picture = Picture(shot);
    EXPECT_EQ(picture.size(), QSize(123, 77));
    // The point lies well inside the 123 x 77 area, and PNG is lossless, so the colour can be
    // compared exactly.
    EXPECT_EQ(picture.pixelColor(60, 40), QColor(10, 200, 30));
}

TEST_F(ScreenshotTest, ShotsOfADestroyedWidgetLeaveThePictureUnchanged)
{
    Screenshot shot;
    // Created on the heap so that it can be destroyed in mid-test while the Screenshot still
    // refers to it.
    QWidget* target = new QWidget;
    target->resize(64, 48);
    shot.SetCurrentActiveScreen(target);
    shot.ShootCurrentActiveScreen();
    EXPECT_EQ(Picture(shot).size(), QSize(64, 48));
    EXPECT_FALSE(shot.isVisible()) << "a plain shot does not show the window";

    delete target;
    shot.ShootCurrentActiveScreen();
    // With the target gone, this call still has to show the window, though the picture stays at 64
    // x 48.
    shot.ShootShowCurrentActiveScreen();
    EXPECT_EQ(Picture(shot).size(), QSize(64, 48));
    EXPECT_TRUE(shot.isVisible());
}

TEST_F(ScreenshotTest, SaveProposesUntitledPngInTheWorkingDirectory)
{
    Screenshot shot;
    QWidget target;
    target.resize(40, 30);
    shot.SetCurrentActiveScreen(&target);
    shot.ShootCurrentActiveScreen();

    QString proposed;
    QStringList filters;
    const std::string saved = Path("chosen.png");
    // The name and filters are copied inside the callback because the dialog is only available
    // there. value(0) yields an empty string if nothing is selected.
    watchdog.ExpectFileDialog(QString::fromStdString(saved), [&](QFileDialog* dialog) {
        proposed = dialog->selectedFiles().value(0);
        filters = dialog->nameFilters();
        EXPECT_EQ(dialog->windowTitle(), "Save As");
    });
    Button(shot, "Save Screenshot")->click();
    // Both sides are made absolute, so the check holds whether the dialog reports a full path or a
    // bare name.
    EXPECT_EQ(QFileInfo(proposed).absoluteFilePath(), QDir::current().absoluteFilePath("untitled.png"));
    EXPECT_EQ(filters, QStringList({"PNG Files (*.png)", "All Files (*)"}));
    const QImage image(QString::fromStdString(saved));
    EXPECT_EQ(image.size(), QSize(40, 30));

    watchdog.ExpectFileDialog(QString());  // cancelled: nothing saved
    Button(shot, "Save Screenshot")->click();
    // Only the file from the first save is there, so the cancelled dialog wrote nothing.
    EXPECT_EQ(QDir::current().entryList(QDir::Files), QStringList({"chosen.png"}));
}

} // namespace
} // namespace zrn_test
