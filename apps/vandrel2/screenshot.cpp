/*
 * Takes a picture of the primary screen or of a chosen widget, shows it scaled and saves it as
 * PNG. The constructor takes the first picture from the screen; the button then starts a timer
 * whose shot grabs the widget given to SetCurrentActiveScreen. originalPixmap holds the picture at
 * full size, and both the label and the saved files are made from it, so scaling never reduces
 * what is saved.
 */
#include "screenshot.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

Screenshot::Screenshot() : QWidget(nullptr)
{
    screenshotLabel = new QLabel(this);
    screenshotLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    screenshotLabel->setAlignment(Qt::AlignCenter);
    screenshotLabel->setMinimumSize(240, 160);

    optionsGroupBox = new QGroupBox(tr("Options"), this);
    delaySpinBox = new QSpinBox(optionsGroupBox);
    delaySpinBox->setSuffix(tr(" s"));
    delaySpinBox->setMaximum(60);
    connect(delaySpinBox, SIGNAL(valueChanged(int)), this, SLOT(updateCheckBox()));
    delaySpinBoxLabel = new QLabel(tr("Screenshot Delay:"), optionsGroupBox);
    hideThisWindowCheckBox = new QCheckBox(tr("Hide This Window"), optionsGroupBox);

    optionsGroupBoxLayout = new QGridLayout;
    optionsGroupBoxLayout->addWidget(delaySpinBoxLabel, 0, 0);
    optionsGroupBoxLayout->addWidget(delaySpinBox, 0, 1);
    optionsGroupBoxLayout->addWidget(hideThisWindowCheckBox, 1, 0, 1, 2);
    optionsGroupBox->setLayout(optionsGroupBoxLayout);

    newScreenshotButton = new QPushButton(tr("New Screenshot"), this);
    connect(newScreenshotButton, SIGNAL(clicked()), this, SLOT(newScreenshot()));
    saveScreenshotButton = new QPushButton(tr("Save Screenshot"), this);
    connect(saveScreenshotButton, SIGNAL(clicked()), this, SLOT(saveScreenshot()));
    quitScreenshotButton = new QPushButton(tr("Quit"), this);
    connect(quitScreenshotButton, SIGNAL(clicked()), this, SLOT(close()));

    buttonsLayout = new QHBoxLayout;
    buttonsLayout->addStretch();
    buttonsLayout->addWidget(newScreenshotButton);
    buttonsLayout->addWidget(saveScreenshotButton);
    buttonsLayout->addWidget(quitScreenshotButton);

    mainLayout = new QVBoxLayout;
    mainLayout->addWidget(screenshotLabel);
    mainLayout->addWidget(optionsGroupBox);
    mainLayout->addLayout(buttonsLayout);
    setLayout(mainLayout);

    // Runs while the delay is still 0, so the first picture is taken without a beep. The value set
    // next also triggers updateCheckBox.
    shootScreen();
    delaySpinBox->setValue(1);

    setWindowTitle(tr("Screenshot"));
    resize(300, 200);
}

void Screenshot::SetCurrentActiveScreen(QWidget* widget)
{
    currentActiveScreen = widget;
}

void Screenshot::SaveScreenShot(QString fileName)
{
    originalPixmap.save(fileName, "png");
}

// Returns false and keeps the old picture when no widget is set or it has been destroyed.
bool Screenshot::grabActiveScreen()
{
    if (currentActiveScreen.isNull())
        return false;
    originalPixmap = currentActiveScreen->grab();
    updateScreenshotLabel();
    return true;
}

// Ends what newScreenshot began: the button is enabled and the window shown again even when
// nothing could be grabbed.
void Screenshot::ShootShowCurrentActiveScreen()
{
    grabActiveScreen();
    newScreenshotButton->setDisabled(false);
    show();
}

void Screenshot::ShootCurrentActiveScreen()
{
    grabActiveScreen();
}

void Screenshot::resizeEvent(QResizeEvent* /*event*/)
{
    const QPixmap shown = screenshotLabel->pixmap(Qt::ReturnByValue);
    // A 1920x1080 picture in a 240x160 label is shown at 240x135. If the label only grows to
    // 240x200 the result is the same, and the smooth rescaling is skipped.
    const QSize scaledSize = originalPixmap.size().scaled(screenshotLabel->size(), Qt::KeepAspectRatio);
    if (shown.isNull() || scaledSize != shown.size())
        updateScreenshotLabel();
}

void Screenshot::newScreenshot()
{
    if (hideThisWindowCheckBox->isChecked())
        hide();
    // Stays disabled until the timer fires, so the button cannot start a second shot meanwhile.
    newScreenshotButton->setDisabled(true);
    QTimer::singleShot(delaySpinBox->value() * 1000, Qt::PreciseTimer, this,
                       &Screenshot::ShootShowCurrentActiveScreen);
}

void Screenshot::saveScreenshot()
{
    const QString format = "png";
    const QString initialPath = QDir::currentPath() + tr("/untitled.") + format;
    const QString fileName = QFileDialog::getSaveFileName(
        this, tr("Save As"), initialPath,
        tr("%1 Files (*.%2);;All Files (*)").arg(format.toUpper()).arg(format));
    // An empty name means the dialog was cancelled. The format is passed explicitly, so the data
    // is PNG whatever suffix is typed.
    if (!fileName.isEmpty())
        originalPixmap.save(fileName, format.toLatin1().constData());
}

void Screenshot::shootScreen()
{
    if (delaySpinBox->value() != 0)
        QApplication::beep();
    QScreen* screen = QGuiApplication::primaryScreen();
    // Window id 0 stands for the whole screen; without a screen the earlier picture is kept.
    if (screen)
        originalPixmap = screen->grabWindow(0);
    updateScreenshotLabel();
    newScreenshotButton->setDisabled(false);
    if (hideThisWindowCheckBox->isChecked())
        show();
}

void Screenshot::updateCheckBox()
{
    // Hiding is offered only with a delay. Disabling the box does not clear a tick already set.
    hideThisWindowCheckBox->setDisabled(delaySpinBox->value() == 0);
}

void Screenshot::updateScreenshotLabel()
{
    screenshotLabel->setPixmap(
        originalPixmap.scaled(screenshotLabel->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
