/*
 * Finds the landscape files beside the program and shows the preview model of one of them as a
 * slowly turning object. LoadLandscape checks the name against the list, reads the file to learn
 * its library, opens that library under a guard, loads and places the model, and then puts the
 * former libraries back. The widget owns the model, the object and the light, while the view they
 * appear in is taken by ResetView and given back by Clear. Update turns the object by the menu
 * clock.
 */
#include "LandscapePreview.h"

#include "LibrarySwitch.h"
#include "PreviewView.h"

#include "setup/FolderSearch.h"

#include "gui/Menu3D.h"
#include "landscape/LandscapeFile.h"
#include "match/LevelLoad.h"
#include "shell/Shell.h"

#include "3derr.h"
#include "win/platform.h"
#include "Material.h"
#include "Viewport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

constexpr int kPreviewView = kPreviewViewIndex;
// Angles are in radians: the tilt is 30 degrees.
constexpr float kTilt = 0.5235988f;
// 50 degrees a second, so a full turn takes 7.2 seconds.
constexpr float kTurnPerMs = 0.87266463f / 1000.0f;

bool EqualNoCase(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

} // namespace

bool ReadLandscapeFile(const char* pszName, CLandscapeFile* pFile)
{
    char szPath[MAX_PATH];
    GetExeFolder(szPath);
    AppendPath(szPath, pszName);
    // The bound is the room left in the buffer less one for the terminator, so a long path is cut
    // short and never written past the end.
    std::strncat(szPath, ".LND", sizeof szPath - std::strlen(szPath) - 1);
    std::string host;
    return PlatformMapPath(szPath, &host) && pFile->Load(host.c_str());
}

std::vector<std::string> ListLandscapes(const char* pszFolder)
{
    std::vector<std::string> names;
    for (const FoundFile& f : FindFiles(pszFolder, "*.LND")) {
        if (f.bFolder) continue;
        // Only names that fit the settings' field and name nothing but a file beside the program.
        if (f.stem.empty() || f.stem.size() > kLandscapeNameChars || !IsPlainLevelName(f.stem.c_str())) {
            EngineTrace("The landscape file \"%s\" is left out: its name is too long or no plain file name", f.name.c_str());
            continue;
        }
        names.push_back(f.stem);
    }
    // Names that differ only in case compare as equal, and the stable sort leaves them in the
    // order the search found them.
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    return names;
}

bool IsListedLandscape(const char* pszName)
{
    if (!pszName || !*pszName) return false;
    char szFolder[MAX_PATH];
    GetExeFolder(szFolder);
    // The folder is searched anew on each call, so files added or removed while the program runs
    // are noticed, at the cost of a directory scan.
    for (const std::string& name : ListLandscapes(szFolder))
        if (EqualNoCase(name.c_str(), pszName)) return true;
    return false;
}


LandscapePreview::LandscapePreview(int left, int top, int right, int bottom, int nId, bool bHasLight)
    : m_bHasLight(bHasLight ? 1 : 0)
{
    // The rectangle has to be set before ResetView, which takes the preview view for the widget's
    // screen rectangle.
    SetRect(left, top, right, bottom, false, true);
    SetId(nId);
    ResetView();
    m_dwStyle |= WS_VISIBLE;
    m_dwLastTime = 0;
    m_szLandscape[0] = '\0';
}

LandscapePreview::~LandscapePreview()
{
    Clear();
    m_Light.Destroy();
    // If the widget dies between button down and button up, the global capture pointer would
    // otherwise still point at it.
    if (g_pCaptureWnd == this) g_pCaptureWnd = nullptr;
}

int LandscapePreview::ResetView()
{
    TakePreviewView(GetScreenRect(), &m_Object, 1.0f, 15000.0f);
    if (m_bHasLight) {
        m_Light.m_nViewport = kPreviewView;
        m_Light.SetType(D3DLIGHT_DIRECTIONAL);
        m_Light.SetDirection(Vec3(0.0f, -1.0f, 0.0f));
        m_Light.SetColour(0xB4B4B4);
        m_Light.SwitchOn();
    }
    m_dwState |= DDWS_CONTAINER;
    m_szLandscape[0] = '\0';
    return 1;
}

void LandscapePreview::RemoveMaterials()
{
    // Materials and their descriptions are paired by index, so the loop stops at the end of the
    // shorter list.
    CMaterial* pMaterials = m_Model.GetMaterials();
    for (size_t i = 0; pMaterials && i < m_Model.m_Materials.size() && i < m_Model.m_MaterialDescs.size(); ++i)
        RemoveMaterial(&pMaterials[i], &m_Model.m_MaterialDescs[i]);
    // The model's own copies go too: C3DModel::Free keeps them, and the next model of as
    // many materials would draw with these removed ones instead of making its own.
    m_Model.m_Materials.clear();
}

void LandscapePreview::Clear()
{
    if (m_bHasLight) m_Light.SwitchOff();
    // The view is released while the object still has its model; RemoveModel empties the object
    // afterwards.
    ReleasePreviewView(&m_Object);
    RemoveModel();
    m_szLandscape[0] = '\0';
}

void LandscapePreview::RemoveModel()
{
    // The object goes first because it refers to the model, and the materials go before Free
    // because removing them needs the model's descriptions.
    m_Object.Destroy();
    RemoveMaterials();
    m_Model.Free();
    // The emptied object shows no model: it must not keep pointing at the freed one.
    m_Object.pModel = nullptr;
}

int LandscapePreview::LoadPreviewModel(const char* pszLibrary)
{
    // The old model is dropped before the new one is tried, so a missing file leaves the widget
    // with no model instead of the previous one.
    RemoveModel();
    char szMember[96];
    std::snprintf(szMember, sizeof szMember, "%sPrev.a3d", pszLibrary ? pszLibrary : "");
    if (!LoadMenuModelFile(&m_Model, szMember, nullptr)) {
        EngineTrace("%s does not exist", szMember);
        m_Model.Free();
        return 0;
    }
    m_Object.Init(&m_Model, nullptr, 0x10000000);
    m_Object.Show();
    // Moves the middle of the model's height to the origin: bounds of -10 and 30 give cy = 10, and
    // the object is placed at y = -10. It stands two radii away so that its size does not decide
    // how large it looks.
    const float cy = (m_Model.m_vBoundsMin.y + m_Model.m_vBoundsMax.y) / 2.0f;
    m_Object.SetPosition(0.0f, -cy, 2.0f * m_Object.fRadius);
    m_Object.SetRotationOrder(513);
    m_Object.SetRotation(kTilt, 0.0f, 0.0f);
    return 1;
}

void LandscapePreview::PlaceModel(float fScale, float fHeightScale)
{
    // The placing is rebuilt from nothing on each call, so scales never multiply up when a slider
    // is dragged. Only the yaw is carried over, because the SetRotation below would turn the model
    // back to its starting angle.
    const float fYaw = m_Object.eRot.y;
    const float m = (m_Model.m_vBoundsMin.y + m_Model.m_vBoundsMax.y) / 2.0f;
    m_Object.SetPosition(0.0f, -m, 2.0f * m_Object.fRadius);
    m_Object.SetRotationOrder(513);
    m_Object.SetRotation(kTilt, 0.0f, 0.0f);
    // Scaled in the model's own space: across by fScale, in height by fScale x fHeightScale.
    C3DMatrix scale(1);
    scale._11 = fScale;
    scale._22 = fScale * fHeightScale;
    scale._33 = fScale;
    C3DMatrix scaled(1);
    MatrixMultiply(&scaled, &scale, &m_Object.mLocal);
    scaled._14 = scaled._24 = scaled._34 = 0.0f;
    scaled._44 = 1.0f;
    m_Object.mLocal = scaled;
    // The matrix was written directly, past the object's own setters, so the object has to be told
    // that it moved.
    m_Object.SetMoved(true, true);
    m_Object.RotateY(fYaw);
}

void LandscapePreview::LoadLandscape(const char* pszName, float fScale, float fHeightScale)
{
    if (!pszName) return;
    // The same name returns here before the scales are looked at; to change only the scale, call
    // PlaceModel.
    if (m_szLandscape[0] && pszName[0] && EqualNoCase(m_szLandscape, pszName)) return;
    std::snprintf(m_szLandscape, sizeof m_szLandscape, "%.*s", int(kLandscapeNameChars), pszName);
    // Only a landscape beside the program, by a name the list holds: a name from elsewhere
    // (a peer's, a damaged record's) is never made into a path.
    if (!IsListedLandscape(pszName)) {
        EngineTrace("The landscape \"%.64s\" is not one of the program's: nothing is shown", pszName);
        return;
    }
    CLandscapeFile file;
    ++m_nFileReads;
    if (!ReadLandscapeFile(pszName, &file)) return;
    // One byte longer than the field and filled with zeros, so a name that fills the whole field
    // still ends in a terminator.
    char szLibrary[sizeof file.m_szName + 1] = {};
    std::memcpy(szLibrary, file.m_szName, sizeof file.m_szName);
    CLibraryGuard libraries(true, true, true);
    if (IsPlainLevelName(szLibrary) && libraries.OpenLandscape(szLibrary)) {
        LoadPreviewModel(szLibrary);
        PlaceModel(fScale, fHeightScale);
    } else {
        libraries.Restore();
        EngineTrace("Landscape Library: '%s' does not exist!", szLibrary);
        RemoveModel();
    }
    // Restore acts only once, so this second call after the failed branch merely returns the
    // earlier result.
    libraries.Restore();
    file.Clear();
}

void LandscapePreview::Update()
{
    const DWORD dwNow = g_dwMenuTime;
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 gives 32 ms.
    // The first call measures from 0, which only changes the starting angle.
    const DWORD dwElapsed = dwNow - m_dwLastTime;
    m_dwLastTime = dwNow;
    m_Object.RotateY(float(dwElapsed) * kTurnPerMs);
}

LRESULT LandscapePreview::WndProc(UINT msg, WPARAM, LPARAM lParam)
{
    if (msg == WM_LBUTTONDOWN) {
        // Taking the capture on button down makes a click count only if it began on this widget.
        g_pCaptureWnd = this;
        return 1;
    }
    if (msg == WM_LBUTTONUP) {
        if (g_pCaptureWnd == this) {
            g_pCaptureWnd = nullptr;
            const int x = int(LOWORD(lParam)), y = int(HIWORD(lParam));
            // A release outside the widget cancels the click, and a widget with the id -1 or
            // without a parent reports nothing.
            if (m_nId != -1 && PtInWindow(x, y) && m_pParent) DDSendMessage(m_pParent, WM_COMMAND, WPARAM(m_nId), 0);
        }
        return 1;
    }
    return 0;
}
