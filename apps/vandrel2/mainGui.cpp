/*
 * Reads profile files that list surfaces and ROI fibre bundles per subject, and drives the render
 * grid `u1` from the main window's menus. A load action fills the lists in `data`, then
 * ProcessProfile clears the grid, ParserProfile parses and renders, and the window title is set
 * last. That title is also the key by which RecordROIs knows what it has recorded. A screenshot
 * run is a loop of signals: RecordROIs writes a line and a picture, ScreenShootDone steps to the
 * next ROI, and after a delay NextROIDone calls RecordROIs again.
 */
#include "mainGui.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>

#include <vtkCamera.h>
#include <vtkSmartPointer.h>

#include "cviewerunit.h"
#include "valueChanger.h"
#include "velmorCommon.h"

// The window's state behind the `data` pointer. The two nested tables are indexed in opposite
// order: fiberFiles[subject][roi], but roiSids[roi][subject].
class CPrivacyViewerMainWnd
{
public:
    CQValueChanger* fiberChanger = nullptr;
    CQValueChanger* surfChanger = nullptr;
    std::vector<std::string> surfaceFiles;
    std::vector<std::string> roiNames;
    std::vector<std::vector<std::string>> fiberFiles;
    std::vector<std::vector<int>> roiSids;
    // profiles[config][profile]; the title and the load slots use the first config's list,
    // profiles[0].
    std::vector<std::vector<std::string>> profiles;
    std::vector<std::string> configNames;
    int profileIdx = 0;
    std::string recordFileName = "_ROI_Recorded";
    std::string shotPrefix = "_Screen_Shot_";
    // Milliseconds between showing an ROI and announcing it with NextROIDone or PreviousROIDone.
    int stepDelayMs = 1500;
    // Window titles already written by RecordROIs; the count is also compared with the number of
    // ROIs to end a screenshot run.
    std::set<std::string> recordedTitles;
};

namespace
{

// Slider positions in thousandths: with the range 0 to 1 they mean opacities 0.15 and 1.0, the
// same values ResetOpacity sets.
const int kInitialSurfaceSlider = 150;
const int kInitialFiberSlider = 1000;

// Every non-empty line of a config or profile list, taken whole.
void ReadNonEmptyLines(const std::string& fileName, std::vector<std::string>& lines)
{
    std::fstream in;
    ZRN::OpenReadStrmAscii(in, fileName);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            lines.push_back(line);
    ZRN::CheckReadOrExit(in, fileName);
    in.close();
}

// Encodes the name in the form the local file system expects, since the standard streams take
// bytes and not a QString.
std::string FileNameOf(const QString& name)
{
    return QFile::encodeName(name).toStdString();
}

} // namespace

// For example "a.sid.42.vtk" gives 42: the digits start after ".sid." and stop at the next dot.
int VertexIndexOfBundleName(const std::string& bundleName)
{
    const std::string key = ".sid.";
    const std::size_t at = bundleName.find(key);
    if (at == std::string::npos)
        return -1;
    std::size_t pos = at + key.size();
    // The cast matters because std::isspace is undefined for negative values, which a plain char
    // may hold for non-ASCII bytes.
    while (pos < bundleName.size() && std::isspace(static_cast<unsigned char>(bundleName[pos])))
        ++pos;
    bool negative = false;
    if (pos < bundleName.size() && (bundleName[pos] == '+' || bundleName[pos] == '-'))
    {
        negative = bundleName[pos] == '-';
        ++pos;
    }
    long long value = 0;
    bool anyDigit = false;
    for (; pos < bundleName.size() && bundleName[pos] >= '0' && bundleName[pos] <= '9'; ++pos)
    {
        anyDigit = true;
        value = value * 10 + (bundleName[pos] - '0');
        // Checked after each digit, so a long run of digits leaves early and never overflows the
        // long long. The limit is 2147483648, one above INT_MAX, because the sign is not applied
        // yet and -2147483648 still fits in an int.
        if (value > static_cast<long long>(INT_MAX) + 1)
            return -1;
    }
    if (!anyDigit)
        return -1;
    if (negative)
        value = -value;
    // Catches the one value the loop lets through without a minus sign, 2147483648.
    if (value > INT_MAX || value < INT_MIN)
        return -1;
    return static_cast<int>(value);
}

// Mixes two ways of reading: tokens for the keyword, the count and the ROI blocks, but whole lines
// for the surfaces, so surface paths may contain blanks while bundle names may not. On failure the
// profile keeps what was read up to that point.
ProfileStatus ReadProfile(std::istream& in, CProfileContents& profile)
{
    std::string token;
    bool foundKeyword = false;
    while (in >> token)
    {
        if (token == "SURFACES")
        {
            foundKeyword = true;
            break;
        }
    }
    if (!foundKeyword)
        return ProfileStatus::NoKeyword;

    int count = 0;
    // A failed extraction can leave a nonzero number, such as INT_MAX on overflow, so the count is
    // put back to 0 and reported as invalid.
    if (!(in >> count))
        count = 0;
    profile.numSubjects = count;
    if (count < 1)
        return ProfileStatus::InvalidCount;

    // Whole lines from just after the count; the rest of the keyword's line comes first.
    std::string line;
    // With "SURFACES 2" alone on its line, the first getline returns the empty rest of that line,
    // which is skipped and not counted. A last path without a newline still counts, as it is
    // stored before the stream state is tested again.
    while (static_cast<int>(profile.surfaceFiles.size()) < count && in.good())
    {
        if (!std::getline(in, line))
            break;
        if (!line.empty())
            profile.surfaceFiles.push_back(line);
    }
    if (static_cast<int>(profile.surfaceFiles.size()) < count)
        return ProfileStatus::TooFewSurfaces;

    const std::size_t numSubjects = static_cast<std::size_t>(count);
    // One list per subject even when no ROI follows, so the size of fiberFiles equals the subject
    // count.
    profile.fiberFiles.assign(numSubjects, std::vector<std::string>());
    while (in >> token)
    {
        if (token != "ROI")
            continue;
        std::string name;
        if (!(in >> name))
            break;
        profile.roiNames.push_back(name);
        std::vector<int> sids(numSubjects, 0);
        for (std::size_t i = 0; i < numSubjects; ++i)
        {
            std::string bundleName;
            // Leaves roiNames one entry longer than roiSids, so the ROI tables must not be used
            // after this status; ParserProfile quits before it copies them.
            if (!(in >> bundleName))
                return ProfileStatus::TooFewFibers;
            // With two subjects, "ROI A x.sid.5 y.sid.7" adds the row {5, 7} to roiSids and
            // appends one name to each of fiberFiles[0] and fiberFiles[1]. A name without a usable
            // number stores -1.
            sids[i] = VertexIndexOfBundleName(bundleName);
            profile.fiberFiles[i].push_back(bundleName);
        }
        profile.roiSids.push_back(sids);
    }
    return ProfileStatus::Complete;
}

CViewerMainWnd::CViewerMainWnd() : QMainWindow(nullptr)
{
    // Allocated first, because the rest of the constructor and the slots keep their state in it.
    data = new CPrivacyViewerMainWnd;
    setupUi(this);

    data->fiberChanger = new CQValueChanger(0, 1);
    data->fiberChanger->setToolTip(tr("Adjust Fiber Opacity (1/1000)"));
    data->surfChanger = new CQValueChanger(0, 1);
    data->surfChanger->setToolTip(tr("Adjust Surface Opacity (1/1000)"));
    // The changers never keep the viewer running once the main window is closed.
    data->fiberChanger->setAttribute(Qt::WA_QuitOnClose, false);
    data->surfChanger->setAttribute(Qt::WA_QuitOnClose, false);

    // Set before the signals are connected, so these starting positions do not call the opacity
    // slots while nothing is loaded. ParserProfile reads the surface value later.
    data->surfChanger->horizontalSlider->setValue(kInitialSurfaceSlider);
    data->fiberChanger->horizontalSlider->setValue(kInitialFiberSlider);

    connect(data->fiberChanger, SIGNAL(ValueChanged(float)), this, SLOT(AdjustOpacityFiber(float)));
    connect(data->surfChanger, SIGNAL(ValueChanged(float)), this, SLOT(AdjustOpacitySurface(float)));
    connect(actionLoadConfig, SIGNAL(triggered(bool)), this, SLOT(LoadConfig()));
    connect(actionLoadConfigs, SIGNAL(triggered(bool)), this, SLOT(LoadConfigs()));
    connect(actionAdjust_Fiber_Opacity, SIGNAL(triggered(bool)), this, SLOT(ShowAdjustOpacityFiber()));
    connect(actionAdjust_Surface_Opacity, SIGNAL(triggered(bool)), this, SLOT(ShowAdjustOpacitySurface()));
    connect(actionTopN, SIGNAL(triggered(bool)), this, SLOT(NextWindow()));
    connect(actionTopP, SIGNAL(triggered(bool)), this, SLOT(PreviousWindow()));
    connect(actionMiddleN, SIGNAL(triggered(bool)), this, SLOT(NextWindow()));
    connect(actionMiddleP, SIGNAL(triggered(bool)), this, SLOT(PreviousWindow()));
    connect(actionBottomN, SIGNAL(triggered(bool)), this, SLOT(NextWindow()));
    connect(actionBottomP, SIGNAL(triggered(bool)), this, SLOT(PreviousWindow()));
    connect(actionAddSurfaceOverlay, SIGNAL(triggered(bool)), this, SLOT(AddSurfOverlay()));
    connect(actionRemoveSurfaceOverlay, SIGNAL(triggered(bool)), this, SLOT(RemoveSurfOverlay()));
    connect(actionConnect_Camera, SIGNAL(triggered(bool)), this, SLOT(LinkCamera()));
    connect(actionDisconnect_Camera, SIGNAL(triggered(bool)), this, SLOT(DisconnectCamera()));
    connect(actionRecord_ROI, SIGNAL(triggered(bool)), this, SLOT(RecordROIs()));
    connect(actionTake_Snapshot, SIGNAL(triggered(bool)), this, SLOT(ShootScreenAll()));
    connect(action_Quit, SIGNAL(triggered(bool)), this, SLOT(close()));

    setWindowTitle(tr("Vandrel"));
}

CViewerMainWnd::~CViewerMainWnd()
{
    // The changers are created without a parent here, so no Qt parent deletes them; they must go
    // before `data`, which holds their pointers.
    delete data->fiberChanger;
    delete data->surfChanger;
    delete data;
}

void CViewerMainWnd::CriticalBox(const char* title, const char* text)
{
    QMessageBox::critical(this, tr(title), tr(text), QMessageBox::Ok);
}

// Waits until the box is dismissed, then ends the process with status 1. As it never returns,
// ParserProfile's switch needs no break after it.
void CViewerMainWnd::FatalBox(const char* title, const char* text)
{
    CriticalBox(title, text);
    std::exit(1);
}

void CViewerMainWnd::ShowAdjustOpacityFiber()
{
    data->fiberChanger->show();
}

void CViewerMainWnd::ShowAdjustOpacitySurface()
{
    data->surfChanger->show();
}

void CViewerMainWnd::AdjustOpacityFiber(float opacity)
{
    u1->ChangeFiberOpacity(opacity);
    update();
}

// Both ends of the range 0 to 1 are accepted; a value outside it ends the program.
void CViewerMainWnd::AdjustOpacitySurface(float opacity)
{
    if (opacity > 1.0f || opacity < 0.0f)
        FatalBox("Invalid Opacity", "the opacity of surface is invalid, and I will quit.");
    u1->ChangeSurfOpacity(opacity);
    update();
}

void CViewerMainWnd::ResetOpacity()
{
    AdjustOpacityFiber(1.0f);
    AdjustOpacitySurface(0.15f);
}

void CViewerMainWnd::AddSurfOverlay()
{
    AddSurfOverlay(data, u1);
}

void CViewerMainWnd::RemoveSurfOverlay()
{
    RemoveSurfOverlay(data, u1);
}

void CViewerMainWnd::AddSurfOverlay(CPrivacyViewerMainWnd* /*record*/, CViewerUnit* unit)
{
    unit->AddSurfaceOverlay();
}

void CViewerMainWnd::RemoveSurfOverlay(CPrivacyViewerMainWnd* /*record*/, CViewerUnit* unit)
{
    unit->RemoveSurfOverlay();
}

void CViewerMainWnd::LinkCamera()
{
    vtkSmartPointer<vtkCamera> camera = vtkSmartPointer<vtkCamera>::New();
    // The local smart pointer gives up its reference on return, so the camera lives on only if
    // something behind `u1` holds its own.
    u1->LinkCamera(camera);
}

void CViewerMainWnd::DisconnectCamera()
{
    u1->DisconnectCamera();
}

// The title must change before NextROIDone is emitted, because RecordROIs takes it as its key. The
// timer hands control back to the event loop, so the new ROI can be painted before it is grabbed.
// It also keeps the screenshot loop from nesting calls deeper with each ROI.
void CViewerMainWnd::NextWindow()
{
    u1->ShowNextROI();
    ChangeWindowTitle();
    QTimer::singleShot(data->stepDelayMs, Qt::PreciseTimer, this, [this] { emit NextROIDone(); });
}

void CViewerMainWnd::PreviousWindow()
{
    u1->ShowPrexROI();
    ChangeWindowTitle();
    QTimer::singleShot(data->stepDelayMs, Qt::PreciseTimer, this, [this] { emit PreviousROIDone(); });
}

void CViewerMainWnd::NextConfig() {}

void CViewerMainWnd::PreviousConfig() {}

void CViewerMainWnd::NextAndShoot() {}

// Builds "<profile path> : <ROI name>". Without surface actors the title ends after the colon;
// with surfaces but an empty ROI name the old title stays.
void CViewerMainWnd::ChangeWindowTitle()
{
    // Before any profile is loaded, or without ROI names, the title stays.
    if (data->profiles.empty() || data->profileIdx < 0 ||
        static_cast<std::size_t>(data->profileIdx) >= data->profiles[0].size())
        return;
    std::string title = data->profiles[0][data->profileIdx] + " : ";
    if (!u1->GetSurfActors().empty())
    {
        const std::string& roiName = u1->GetCurrentROIName();
        if (roiName.empty())
            return;
        title += roiName;
    }
    setWindowTitle(tr(title.c_str()));
    update();
}

// Treats the chosen file itself as the only profile, a list of one, so stepping between configs is
// switched off. Cancelling the dialog leaves the current state as it was.
void CViewerMainWnd::LoadConfig()
{
    const QString name = QFileDialog::getOpenFileName(this, tr("Open roi config"), "./", tr("config(*)"));
    if (name.isEmpty())
    {
        CriticalBox("Invalid config Name", "Please select a valid config file");
        return;
    }
    const std::string fileName = FileNameOf(name);
    data->configNames.assign(1, fileName);
    data->profileIdx = 0;
    data->profiles.assign(1, std::vector<std::string>(1, fileName));
    ProcessProfile(u1, data->profiles[0][0]);
    LinkCamera();
    actionNextROIConfig->setEnabled(false);
    actionPreviousROIConfig->setEnabled(false);
}

// Reads two levels of lists: the chosen file names config files, and each of those names profiles.
// The first profile of the first config is shown.
void CViewerMainWnd::LoadConfigs()
{
    const QString name = QFileDialog::getOpenFileName(this, tr("Open roi configs"), "./", tr("configs(*)"));
    if (name.isEmpty())
        FatalBox("Invalid configs Name", "Please select a valid configs file");

    std::vector<std::string> configNames;
    ReadNonEmptyLines(FileNameOf(name), configNames);

    // The lists replace the current ones only when they name a profile to show.
    std::vector<std::string> previousConfigNames;
    std::vector<std::vector<std::string>> previousProfiles;
    // Swapping with empty lists both saves the old ones and clears `data`, which is needed because
    // ReadAllConfigProfiles appends. If the first config names no profile, swapping back restores
    // everything.
    previousConfigNames.swap(data->configNames);
    previousProfiles.swap(data->profiles);
    data->configNames = configNames;
    ReadAllConfigProfiles();
    if (data->profiles.empty() || data->profiles[0].empty())
    {
        data->configNames.swap(previousConfigNames);
        data->profiles.swap(previousProfiles);
        CriticalBox("No Profile", "No profile is named in the profile list, I will do nothing.");
        return;
    }
    data->profileIdx = 0;
    ProcessProfile(u1, data->profiles[0][0]);
    LinkCamera();
}

void CViewerMainWnd::LoadProfile()
{
    const QString name = QFileDialog::getOpenFileName(this, tr("Open profile"), "./", tr("profile(*)"));
    if (name.isEmpty())
    {
        CriticalBox("Invalid profile Name", "Please select a valid profile file");
        return;
    }
    const std::string fileName = FileNameOf(name);
    data->configNames.assign(1, fileName);
    data->profileIdx = 0;
    data->profiles.assign(1, std::vector<std::string>(1, fileName));
    ReadAllConfigProfiles();
    ProcessProfile(u1, data->profiles[0][0]);
    LinkCamera();
}

// Appends one list per config, an empty one for a config without entries, so profiles[i] matches
// configNames[i] when profiles was empty before the call.
void CViewerMainWnd::ReadAllConfigProfiles()
{
    for (const std::string& configName : data->configNames)
    {
        std::vector<std::string> profilePaths;
        ReadNonEmptyLines(configName, profilePaths);
        data->profiles.push_back(profilePaths);
    }
}

// Cleanup comes before the new data is parsed, and the title comes last because it needs the ROI
// that ParserProfile shows. The name is taken by value since ParserProfile wants a modifiable
// reference.
void CViewerMainWnd::ProcessProfile(CViewerUnit* unit, std::string profileName)
{
    unit->CleanupPreviousROIProfile();
    ParserProfile(unit, profileName);
    ChangeWindowTitle();
}

void CViewerMainWnd::ParserProfile(CViewerUnit* unit, std::string& profileName)
{
    // Kept for the comparison below: surfaces are rendered again only if none exist or the list of
    // files has changed, so profiles on the same subjects reuse them.
    const std::vector<std::string> previousSurfaces = data->surfaceFiles;
    data->surfaceFiles.clear();
    data->roiSids.clear();
    data->fiberFiles.clear();
    data->roiNames.clear();

    std::fstream in;
    ZRN::OpenReadStrmAscii(in, profileName);
    CProfileContents profile;
    const ProfileStatus status = ReadProfile(in, profile);
    ZRN::CheckReadOrExit(in, profileName);
    in.close();

    switch (status)
    {
    case ProfileStatus::NoKeyword:
        FatalBox("Invalid Profile Name",
                 "No keyword SURFACES found! Please a valid profile file, and I will quit");
    case ProfileStatus::InvalidCount:
        FatalBox("Invalid Subwindows", "the number of subwindows is invalid, and I will quit.");
    case ProfileStatus::TooFewSurfaces:
        FatalBox("profile error", "not enough surfaces found in the profile, and I will quit");
    case ProfileStatus::TooFewFibers:
    // TooFewFibers goes on for now, because the surfaces are complete and are rendered before the
    // program reports the error and quits.
    case ProfileStatus::Complete:
        break;
    }

    data->surfaceFiles = profile.surfaceFiles;
    unit->CreateLayout(profile.numSubjects);
    if (unit->GetSurfActors().empty() || data->surfaceFiles != previousSurfaces)
        unit->CreateSurfsRendering(data->surfaceFiles);

    if (status == ProfileStatus::TooFewFibers)
        FatalBox("profile error", "not enough fibers found in the profile, and I will quit");

    data->fiberFiles = profile.fiberFiles;
    data->roiNames = profile.roiNames;
    data->roiSids = profile.roiSids;

    // The names, vertex indices and fibres are handed over before ShowROI selects the first ROI.
    unit->CreateLayout(static_cast<int>(data->fiberFiles.size()));
    unit->SetROINames(data->roiNames);
    unit->SetROISids(data->roiSids);
    unit->CreateFibersRendering(data->fiberFiles);
    unit->CreateSphereRendering(6.0f, 30.0f);
    unit->ShowROI(0);
    // Takes the slider's current value, so an opacity the user has chosen carries over to the next
    // profile.
    unit->ChangeSurfOpacity(data->surfChanger->GetValue());
    unit->update();
}

// Appends one line per window title to the record file and then takes the picture. A title already
// recorded gives no line, no picture and no ScreenShootDone, so a running loop goes no further.
void CViewerMainWnd::RecordROIs()
{
    // Nothing to record before a profile is loaded.
    if (u1->GetROISids().empty())
        return;
    const std::string title = windowTitle().toStdString();
    if (data->recordedTitles.count(title) > 0)
        return;
    data->recordedTitles.insert(title);

    // Append mode keeps the lines of earlier runs.
    std::fstream out(data->recordFileName.c_str(), std::ios::out | std::ios::app);
    if (!out)
        ZRN::ExitWithMessage(std::cout, "error while opening file ", data->recordFileName);
    out << title;
    // Called by its qualified name so that the overload in ZRN is chosen without a using
    // directive.
    ZRN::operator<<(out, u1->GetCurrentROISidx());
    out << "\n";
    out.close();

    TakeTheShootAtBackground();
}

// With 3 ROIs, the third title still gets its picture, since 3 > 3 is false; a fourth one stops
// the run, though RecordROIs has already written its line.
void CViewerMainWnd::TakeTheShootAtBackground()
{
    // More titles than ROIs: titles of an earlier profile are still known.
    // The chain ends here, without a picture.
    if (data->recordedTitles.size() > data->roiSids.size())
    {
        // Undoes the two connections made in ShootScreenAll; clearing the titles afterwards lets a
        // later run record the same ROIs again.
        disconnect(this, &CViewerMainWnd::ScreenShootDone, this, &CViewerMainWnd::NextWindow);
        disconnect(this, &CViewerMainWnd::NextROIDone, this, &CViewerMainWnd::RecordROIs);
        data->recordedTitles.clear();
        return;
    }

    std::string roiName = u1->GetCurrentROIName();
    // A slash would be read as a directory separator: "a/b" is saved as "_Screen_Shot_a_b.png".
    for (char& c : roiName)
        if (c == '/')
            c = '_';
    const std::string fileName = data->shotPrefix + roiName + ".png";
    const QPixmap picture = grab();
    if (picture.save(QFile::decodeName(fileName.c_str()), "png"))
        std::cout << "shooting done: " << fileName << std::endl;
    else
        std::cerr << "shooting failed: " << fileName << std::endl;
    // Emitted after a failed save too, so one picture that cannot be written does not stop the
    // run.
    emit ScreenShootDone();
}

// Starts the loop with the ROI now shown, after three seconds. Connecting after the timer is set
// is early enough, because the timer fires only from the event loop. The unique connections keep a
// second trigger of the action from making each step run twice.
void CViewerMainWnd::ShootScreenAll()
{
    QTimer::singleShot(3000, Qt::PreciseTimer, this, &CViewerMainWnd::RecordROIs);
    connect(this, &CViewerMainWnd::ScreenShootDone, this, &CViewerMainWnd::NextWindow, Qt::UniqueConnection);
    connect(this, &CViewerMainWnd::NextROIDone, this, &CViewerMainWnd::RecordROIs, Qt::UniqueConnection);
}
