#ifndef VANDREL2_MAINGUI_H
#define VANDREL2_MAINGUI_H

#include <istream>
#include <string>
#include <vector>

#include <QMainWindow>

#include "ui_mainGui.h"

class CPrivacyViewerMainWnd;
class CViewerUnit;

// What a profile holds, as the viewer reads it.
struct CProfileContents
{
    int numSubjects = 0;                               // the count after "SURFACES"
    std::vector<std::string> surfaceFiles;             // one per subject
    std::vector<std::string> roiNames;                 // in file order
    std::vector<std::vector<std::string>> fiberFiles;  // per subject, per ROI
    std::vector<std::vector<int>> roiSids;             // per ROI, per subject
};

// How far a profile could be read; each failure names the first part missing.
enum class ProfileStatus
{
    Complete,
    NoKeyword,        // no "SURFACES" token
    InvalidCount,     // the subject count is below 1
    TooFewSurfaces,   // fewer surface lines than the count
    TooFewFibers      // the last ROI block ends before one bundle name per subject
};

// Reads a profile: tokens up to "SURFACES" and its count, the surface paths
// as whole non-empty lines, then "ROI" blocks of a name and one bundle-file
// name per subject. Fills `profile` as far as it gets.
ProfileStatus ReadProfile(std::istream& in, CProfileContents& profile);

// The vertex index carried by a bundle-file name: the decimal integer after
// the first ".sid." (leading blanks, an optional sign, then digits up to the
// first non-digit). -1 when the name has no ".sid.", no digits there, or a
// number that does not fit in an int.
int VertexIndexOfBundleName(const std::string& bundleName);

// The viewer's main window: menus and shortcuts, the render grid `u1`, the two
// opacity changers and the loaded profiles.
class CViewerMainWnd : public QMainWindow, public Ui::MainWindow
{
    Q_OBJECT

public:
    CViewerMainWnd();
    ~CViewerMainWnd() override;

    void ParserProfile(CViewerUnit* unit, std::string& profileName);
    void ReadAllConfigProfiles();
    void TakeTheShootAtBackground();
    void AddSurfOverlay(CPrivacyViewerMainWnd* record, CViewerUnit* unit);
    void RemoveSurfOverlay(CPrivacyViewerMainWnd* record, CViewerUnit* unit);

signals:
    void ScreenShootDone();
    void NextROIDone();
    void PreviousROIDone();

public slots:
    void ShootScreenAll();
    void ChangeWindowTitle();
    void AdjustOpacitySurface(float opacity);
    void ShowAdjustOpacitySurface();
    void AdjustOpacityFiber(float opacity);
    void ShowAdjustOpacityFiber();
    void ProcessProfile(CViewerUnit* unit, std::string profileName);
    void AddSurfOverlay();
    void RemoveSurfOverlay();
    void LinkCamera();
    void DisconnectCamera();
    void NextWindow();
    void PreviousWindow();
    void NextConfig();
    void PreviousConfig();
    void LoadConfig();
    void LoadConfigs();
    void LoadProfile();
    void ResetOpacity();
    void RecordROIs();
    void NextAndShoot();

private:
    void CriticalBox(const char* title, const char* text);
    [[noreturn]] void FatalBox(const char* title, const char* text);

    CPrivacyViewerMainWnd* data;
};

#endif
