/*
 * Starts the viewer: the default surface format for VTK's OpenGL widget is set before QApplication
 * is constructed.
 */
#include <QApplication>
#include <QSurfaceFormat>
#include <QVTKOpenGLNativeWidget.h>

#include "mainGui.h"

int main(int argc, char** argv)
{
    QSurfaceFormat::setDefaultFormat(QVTKOpenGLNativeWidget::defaultFormat());
    QApplication app(argc, argv);
    CViewerMainWnd window;
    window.show();
    return app.exec();
}
