/*
 * Shows a chassis model with a turret attached to it in the engine's preview view, textured with a
 * chosen camouflage. SetPreview does the building: it opens the libraries, takes the old objects
 * and materials down, loads the models when the weapon set changed, makes the materials again,
 * mounts the turret and paints the insignia last. LoadCamouflagedModel leaves two things behind
 * for later steps: the index of the chassis material that PaintInsignia draws on, and the
 * descriptions RemoveMaterials needs. Update turns both objects by the menu clock, and WndProc
 * turns a click into a command for the parent.
 */
#include "CamoPreview.h"

#include "LibrarySwitch.h"
#include "PreviewView.h"

#include "gui/Menu3D.h"
#include "setup/Camouflage.h"

#include "3derr.h"
#include "Camera.h"
#include "DataLibrary.h"
#include "Direct3DDevice.h"
#include "DebugStream.h"
#include "Material.h"
#include "ModelData.h"
#include "PlayerColour.h"
#include "Viewport.h"
#include "surface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kPreviewView = kPreviewViewIndex;
constexpr float kTilt = 0.5235988f;           // 30 degrees
constexpr float kTurnPerMs = 0.87266463f / 1000.0f;   // 50 degrees a second

const char* const kSource = "camoprev";

// Reads a model of the models library with its preparation left for later; false when the
// library has no such member or it does not read.
bool LoadDeferredModel(C3DModel* pModel, const char* pszName)
{
    if (!g_ModelsLibrary.IsOpen() || g_ModelsLibrary.FindEntry(pszName) < 0) return false;
    const void* pData = g_ModelsLibrary.ReadMember(pszName);
    if (!pData) return false;
    // The flag is global, so its old value goes back after the load and other models load as
    // before.
    const int nSaved = g_bDeferModelPrepare;
    g_bDeferModelPrepare = 1;
    CMemoryModelSource source(pData, g_ModelsLibrary.GetCurrentSize());
    const int nRead = pModel->Load(&source);
    g_bDeferModelPrepare = nSaved;
    // The source reads from the member's memory, so the member may be freed only after Load has
    // returned.
    g_ModelsLibrary.FreeMember();
    return nRead != 0;
}

// Clears the whole field first, so nothing of a longer old name remains. A name that fills the
// field has no terminator, which is why readers use a buffer one byte larger.
void SetTexture(CMaterialDesc& d, const char* pszName)
{
    std::memset(d.m_szTexture, 0, sizeof d.m_szTexture);
    std::memcpy(d.m_szTexture, pszName, std::min(std::strlen(pszName), sizeof d.m_szTexture));
}

// The line number and the expression are labels the callers pass as literals; they only mark the
// log entry.
void ReportDraw(int nLine, const char* pszExpression, HRESULT hr)
{
    DebugStreamPrintf(g_DebugStream, "%s(%d): Error:   _  %d\n", kSource, nLine, int(hr));
    DebugStreamPrintf(g_DebugStream, "%s: %s\n", pszExpression, GetDirectXErrorText(hr));
}

} // namespace

// Each rectangle is 24 x 24 texels, for example 90 to 114 across and 130 to 154 down. A set
// outside 1 to 4 gets a count of 0, so PaintInsignia's loop paints nothing.
InsigniaPlaces GetInsigniaPlaces(int nWeaponSet)
{
    InsigniaPlaces places;
    switch (nWeaponSet) {
    case 1: places = {1, {RECT{90, 130, 114, 154}}}; break;
    case 2: places = {2, {RECT{90, 130, 114, 154}, RECT{115, 230, 139, 254}}}; break;
    case 3: places = {2, {RECT{170, 17, 194, 41}, RECT{146, 148, 170, 172}}}; break;
    case 4: places = {1, {RECT{146, 148, 170, 172}}}; break;
    default: break;
    }
    return places;
}

// The rectangle must be set before SetUpView, which hands the screen rectangle to the view.
// m_nWeaponSet still is 0, so the first SetPreview for a set of 1 to 4 counts as a change and
// loads the models.
WeaponCamoPreview::WeaponCamoPreview(int nId)
{
    SetRect(350, 161, 597, 384, false, true);
    SetId(nId);
    SetUpView();
    m_dwStyle |= WS_VISIBLE;
    m_dwLastTime = 0;
    m_nChassisMaterial = -1;
}

// The order matters: the turret is detached before either object is destroyed, and the materials
// are removed while the models still hold them, before Free. Clearing the capture keeps
// g_pCaptureWnd from pointing at a destroyed widget.
WeaponCamoPreview::~WeaponCamoPreview()
{
    ReleaseView();
    if (m_Turret.pParent) m_Chassis.Detach(&m_Turret, 0);
    m_Turret.Destroy();
    m_Chassis.Destroy();
    RemoveMaterials(&m_ChassisModel, &m_ChassisMade);
    RemoveMaterials(&m_TurretModel, &m_TurretMade);
    m_ChassisModel.Free();
    m_TurretModel.Free();
    for (CLight& light : m_aLights) {
        light.SwitchOff();
        light.Destroy();
    }
    if (g_pCaptureWnd == this) g_pCaptureWnd = nullptr;
}

// May be called again after ReleaseView. Type, direction and colour of each light are set before
// it is switched on.
void WeaponCamoPreview::SetUpView()
{
    TakePreviewView(GetScreenRect(), &m_Chassis, 1000.0f / g_fFarPlane, 1000.0f);
    const struct {
        Vec3 vDirection;
        DWORD dwColour;
    } lights[3] = {{Vec3(0.0f, -1.0f, 0.0f), 0xFFFFFF}, {Vec3(-1.0f, -1.0f, 1.0f), 0xB4B4B4}, {Vec3(0.0f, 0.0f, 1.0f), 0xDCDCDC}};
    for (int i = 0; i < 3; ++i) {
        CLight& light = m_aLights[i];
        light.m_nViewport = kPreviewView;
        light.SetType(D3DLIGHT_DIRECTIONAL);
        light.SetDirection(lights[i].vDirection);
        light.SetColour(lights[i].dwColour);
        light.SwitchOn();
    }
    // The toolkit draws nothing of the widget: the 3D picture shows through.
    m_dwState |= DDWS_CONTAINER;
}

// The lights are only switched off, not destroyed, so SetUpView can switch them on again; the
// destructor destroys them.
void WeaponCamoPreview::ReleaseView()
{
    ReleasePreviewView(&m_Chassis);
    for (CLight& light : m_aLights) light.SwitchOff();
}

// Material i is removed with description i, so both lists must keep the same order. Clearing the
// descriptions makes a second call remove nothing. The model's material entries stay in place, and
// LoadCamouflagedModel uses them to recognise a rebuild.
void WeaponCamoPreview::RemoveMaterials(C3DModel* pModel, std::vector<CMaterialDesc>* pMade)
{
    CMaterial* pMaterials = pModel->GetMaterials();
    for (size_t i = 0; pMaterials && i < pMade->size() && i < pModel->m_Materials.size(); ++i)
        RemoveMaterial(&pMaterials[i], &(*pMade)[i]);
    pMade->clear();
}

bool WeaponCamoPreview::SetPreview(int nWeaponSet, char* pszCamo, const char* pszInsignia, std::string* pstrFailed)
{
    // Compared before the member is overwritten. With the same set, only the materials are made
    // again, from the models already in memory.
    const bool bChanged = nWeaponSet != m_nWeaponSet;
    m_nWeaponSet = nWeaponSet;
    CLibraryGuard libraries(true, true, false);
    std::string failed;
    bool bLoaded = false;
    if (libraries.OpenConfigured(&failed)) {
        if (m_Turret.pParent) m_Chassis.Detach(&m_Turret, 0);
        // The yaw angles outlive Destroy, so a new camouflage does not make the vehicle jump back
        // to its starting angle.
        const float fChassisYaw = m_Chassis.eRot.y, fTurretYaw = m_Turret.eRot.y;
        m_Chassis.Destroy();
        m_Turret.Destroy();
        RemoveMaterials(&m_ChassisModel, &m_ChassisMade);
        RemoveMaterials(&m_TurretModel, &m_TurretMade);
        if (bChanged) {
            m_ChassisModel.Free();
            m_TurretModel.Free();
        }
        char szChassis[32], szTurret[32];
        // Weapon set 2 gives "2vhtk2.a3d" and "2flm2.a3d".
        std::snprintf(szChassis, sizeof szChassis, "%d%s.a3d", nWeaponSet, "vhtk2");
        std::snprintf(szTurret, sizeof szTurret, "%dflm2.a3d", nWeaponSet);
        // The turret is loaded only if the chassis succeeded; if either fails, nothing is shown.
        bLoaded = LoadCamouflagedModel(&m_ChassisModel, &m_ChassisMade, szChassis, nWeaponSet, pszCamo, true, bChanged) &&
                  LoadCamouflagedModel(&m_TurretModel, &m_TurretMade, szTurret, nWeaponSet, pszCamo, false, bChanged);
        if (bLoaded) {
            m_Chassis.Init(&m_ChassisModel, nullptr, 0x10000000);
            m_Turret.Init(&m_TurretModel, nullptr, 0x10000000);
            m_vTurretMount = Vec3(0.0f, 0.0f, 0.0f);
            m_ChassisModel.FindPoint("t1", &m_vTurretMount);
            m_Turret.SetPosition(m_vTurretMount);
            m_Chassis.Attach(&m_Turret, 0);
            m_Chassis.Show();
            m_Turret.Show();
            // The vehicle is lowered by half its larger vertical extent: bounds from -1 to 3 give
            // h = 3 and a height of -1.5. The z position d is chosen per weapon set.
            const float h = std::max(std::fabs(m_ChassisModel.m_vBoundsMin.y), std::fabs(m_ChassisModel.m_vBoundsMax.y));
            const float d = (nWeaponSet == 1 || nWeaponSet == 2) ? 33.0f : nWeaponSet == 3 ? 26.0f : nWeaponSet == 4 ? 32.0f : 35.0f;
            m_Chassis.SetPosition(0.0f, -h / 2.0f, d);
            m_Chassis.SetRotationOrder(513);
            // Only the chassis gets the tilt; the turret is given just its own yaw.
            m_Chassis.SetRotation(kTilt, fChassisYaw, 0.0f);
            m_Turret.SetRotationOrder(513);
            m_Turret.SetRotation(0.0f, fTurretYaw, 0.0f);
            // Comes last because it needs the finished chassis material and its index.
            PaintInsignia(pszInsignia);
        }
    }
    // The libraries come back on every path.
    if (!libraries.Restore() && failed.empty()) failed = libraries.Failed();
    // Only library failures make the result false. A model that cannot be read leaves the preview
    // empty, is traced and still returns true.
    if (!failed.empty()) {
        if (pstrFailed) *pstrFailed = failed;
        return false;
    }
    return true;
}

// Makes one material per description, swapping in the camouflage where a textured material carries
// a player flag. pszCamo may be changed in place, so it must be writable.
bool WeaponCamoPreview::LoadCamouflagedModel(C3DModel* pModel, std::vector<CMaterialDesc>* pMade, const char* pszFile,
                                             int nWeaponSet, char* pszCamo, bool bChassis, bool bLoad)
{
    g_bPlayerTextures = 1;
    if (bLoad && !LoadDeferredModel(pModel, pszFile)) {
        EngineTrace("The preview's model %s cannot be read", pszFile);
        return false;
    }
    // Without a reload the model may be empty from an earlier failed load; that counts as a
    // failure here.
    if (pModel->m_MaterialDescs.empty() && pModel->m_Vertices.empty() && pModel->m_Children.empty()) return false;
    if (bChassis) m_nChassisMaterial = -1;
    const size_t nMaterials = pModel->m_MaterialDescs.size();
    // A model made afresh has no materials yet; one rebuilt keeps its entries, whose textures
    // tell which material carried the camouflage before.
    const bool bHadMaterials = pModel->m_Materials.size() == nMaterials;
    // Without a Direct3D object the list stays empty: no material is created below, though the
    // descriptions are still recorded.
    if (!bHadMaterials) pModel->m_Materials.assign(g_lpD3D1 ? nMaterials : 0, CMaterial());
    pMade->clear();
    for (size_t i = 0; i < nMaterials; ++i) {
        // The changes go into this copy. The model's own description keeps its texture name and
        // player flags, so the next call without a reload finds the same materials again.
        CMaterialDesc d = pModel->m_MaterialDescs[i];
        char szTexture[sizeof d.m_szTexture + 1];
        d.GetTextureName(szTexture);
        const bool bTextured = d.m_bTextured && szTexture[0];
        const bool bCamo = bTextured && (d.m_dwMaterialFlags & (MATF_PLAYERCOLOUR | MATF_PLAYERTEXTURE));
        bool bCustom = false;
        if (bCamo && pszCamo) {
            // Takes the first camouflaged chassis material that still has a surface from an
            // earlier build. After a fresh load there is none, the index stays -1 and
            // PaintInsignia returns at once.
            if (bChassis && m_nChassisMaterial == -1 && bHadMaterials && i < pModel->m_Materials.size() &&
                pModel->m_Materials[i].m_Texture.GetSurface())
                m_nChassisMaterial = int32_t(i);
            if (g_TextureLibrary.IsOpen() && g_TextureLibrary.FindEntry(pszCamo) >= 0) {
                // A library texture exists per weapon set: for set 3, "xxchas11.bmp" becomes
                // "xxchas31.bmp". The caller's buffer is changed, so the lookup for the next
                // material already uses the new name.
                if (std::strlen(pszCamo) >= 8) {
                    pszCamo[6] = char('0' + nWeaponSet);
                    pszCamo[7] = '1';
                }
            } else {
                bCustom = true;
            }
            SetTexture(d, pszCamo);
            d.m_dwMaterialFlags &= ~uint32_t(MATF_COLORKEY);
        }
        if (bTextured) {
            d.m_dwMaterialFlags &= ~uint32_t(MATF_PLAYERCOLOUR);
            d.m_dwColour = 0xFFFFFF;
            d.m_dwPower = 0;
        }
        pModel->m_MaterialDescs[i].m_dwMaterialFlags =
            (pModel->m_MaterialDescs[i].m_dwMaterialFlags & ~uint32_t(MATF_PLAYERTEXTURE)) |
            (d.m_dwMaterialFlags & MATF_PLAYERTEXTURE);
        if (i < pModel->m_Materials.size()) {
            // A picture outside the library is read from the data folder's "camos" folder, and
            // only under a name that passes the check. The loose file reading lasts just for this
            // Create.
            if (bCustom && IsRegistryPictureName(pszCamo)) {
                char szFolder[MAX_PATH];
                GetDataFolder(szFolder);
                AppendPath(szFolder, "camos\\");
                CLooseFileReads reads(szFolder);
                pModel->m_Materials[i].Create(d);
            } else if (!bCustom) {
                pModel->m_Materials[i].Create(d);
            } else {
                // A name that could climb out of the camouflage folder is never read.
                EngineTrace("The camouflage \"%s\" is no plain picture name: not shown", pszCamo);
                CMaterialDesc plain = d;
                plain.m_bTextured = 0;
                plain.m_szTexture[0] = '\0';
                // The recorded description must match the one the material was created from,
                // because RemoveMaterials uses it later.
                d = plain;
                pModel->m_Materials[i].Create(d);
            }
        }
        pMade->push_back(d);
    }
    // Runs the preparation that LoadDeferredModel put off, now that the materials are in place.
    pModel->Prepare();
    return true;
}

// Draws straight onto the chassis texture's surface, in the places for the current weapon set. A
// missing material, surface or name ends it quietly.
void WeaponCamoPreview::PaintInsignia(const char* pszInsignia)
{
    if (m_nChassisMaterial < 0 || size_t(m_nChassisMaterial) >= m_ChassisModel.m_Materials.size() || !pszInsignia ||
        !*pszInsignia)
        return;
    IDirectDrawSurface* pChassisTexture = m_ChassisModel.m_Materials[size_t(m_nChassisMaterial)].m_Texture.GetSurface();
    if (!pChassisTexture) return;
    IDirectDrawSurface4* pChassisSurf = nullptr;
    HRESULT hr = pChassisTexture->QueryInterface(IID_IDirectDrawSurface4, reinterpret_cast<void**>(&pChassisSurf));
    if (hr != DD_OK || !pChassisSurf) {
        ReportDraw(405, "Chassis_Texture->QueryInterface(IID_IDirectDrawSurface4, (void **)&Chassis_Surf)", hr);
        return;
    }
    DDSURFACEDESC2 ddsd = {};
    // DirectDraw requires the structure's size to be filled in before the call.
    ddsd.dwSize = sizeof ddsd;
    hr = pChassisSurf->GetSurfaceDesc(&ddsd);
    if (hr != DD_OK) {
        ReportDraw(407, "Chassis_Surf->GetSurfaceDesc(&ddsd)", hr);
        pChassisSurf->Release();
        return;
    }
    CSurface insignia;
    {
        // The insignia is loaded in the chassis texture's pixel format, since Blt is not a format
        // converter. The block ends the guard's scope right after the load.
        DDPIXELFORMAT format = ddsd.ddpfPixelFormat;
        CSurfaceFormatGuard guard(&format);
        insignia.LoadTextureBitmap(pszInsignia);
    }
    if (!insignia.m_lpSurface) {
        pChassisSurf->Release();
        return;
    }
    IDirectDrawSurface4* pInsigSurf = nullptr;
    hr = insignia.m_lpSurface->QueryInterface(IID_IDirectDrawSurface4, reinterpret_cast<void**>(&pInsigSurf));
    if (hr != DD_OK || !pInsigSurf) {
        ReportDraw(414, "cssInsig.GetSurface()->QueryInterface(IID_IDirectDrawSurface4, (void **)&Insig_Surf)", hr);
        pChassisSurf->Release();
        insignia.Release();
        return;
    }
    const InsigniaPlaces places = GetInsigniaPlaces(m_nWeaponSet);
    for (int i = 0; i < places.nCount; ++i) {
        RECT dest = places.arc[i];
        // A null source rectangle means the whole insignia, stretched to the place. A failed blit
        // is logged and the next place is still tried.
        hr = pChassisSurf->Blt(&dest, pInsigSurf, nullptr, 0, nullptr);
        if (hr != DD_OK)
            ReportDraw(i + 1 < places.nCount ? (m_nWeaponSet == 2 ? 423 : 428) : 435,
                       i + 1 < places.nCount ? "Chassis_Surf->Blt(&rcDest2, Insig_Surf, NULL, NULL, NULL)"
                                             : "Chassis_Surf->Blt(&rcDest, Insig_Surf, NULL, NULL, NULL)",
                       hr);
    }
    // Each QueryInterface added a reference, so both interfaces are released apart from the
    // insignia surface itself.
    pInsigSurf->Release();
    pChassisSurf->Release();
    insignia.Release();
}

void WeaponCamoPreview::Update()
{
    const DWORD dwNow = g_dwMenuTime;
    // Unsigned subtraction stays right when the clock wraps around.
    const DWORD dwElapsed = dwNow - m_dwLastTime;
    m_dwLastTime = dwNow;
    const float fTurn = float(dwElapsed) * kTurnPerMs;
    m_Chassis.RotateY(fTurn);
    // In 100 ms the chassis turns 5 degrees and the turret 2.5 degrees of its own.
    m_Turret.RotateY(fTurn / 2.0f);
}

// A click counts only when the press and the release both reach this widget and the pointer is
// still over it. Button messages return 1 as handled, others 0.
LRESULT WeaponCamoPreview::WndProc(UINT msg, WPARAM, LPARAM lParam)
{
    if (msg == WM_LBUTTONDOWN) {
        g_pCaptureWnd = this;
        return 1;
    }
    if (msg == WM_LBUTTONUP) {
        // Read before the capture is dropped, since the test below depends on it.
        const bool bPressed = g_pCaptureWnd == this;
        if (bPressed) g_pCaptureWnd = nullptr;
        const int x = int(LOWORD(lParam)), y = int(HIWORD(lParam));
        if (bPressed && m_nId != -1 && PtInWindow(x, y) && m_pParent)
            DDSendMessage(m_pParent, WM_COMMAND, WPARAM(m_nId), 0);
        return 1;
    }
    return 0;
}
