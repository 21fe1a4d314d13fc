#ifndef VANDREL2_SCREENSHOT_H
#define VANDREL2_SCREENSHOT_H

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

// A tool window that grabs the desktop or a chosen widget after a delay,
// shows the picture scaled and saves it as PNG.
class Screenshot : public QWidget
{
    Q_OBJECT

public:
    Screenshot();

    // The widget that the delayed shots grab. Held through a guarded pointer:
    // once that widget is destroyed, the shots leave the picture unchanged.
    void SetCurrentActiveScreen(QWidget* widget);
    void SaveScreenShot(QString fileName);

public slots:
    void ShootShowCurrentActiveScreen();
    void ShootCurrentActiveScreen();

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void newScreenshot();
    void saveScreenshot();
    void shootScreen();
    void updateCheckBox();

private:
    void updateScreenshotLabel();
    bool grabActiveScreen();

    QPixmap originalPixmap;
    QLabel* screenshotLabel;
    QGroupBox* optionsGroupBox;
    QSpinBox* delaySpinBox;
    QLabel* delaySpinBoxLabel;
    QCheckBox* hideThisWindowCheckBox;
    QPushButton* newScreenshotButton;
    QPushButton* saveScreenshotButton;
    QPushButton* quitScreenshotButton;
    QVBoxLayout* mainLayout;
    QGridLayout* optionsGroupBoxLayout;
    QHBoxLayout* buttonsLayout;
    QPointer<QWidget> currentActiveScreen;
};

#endif
