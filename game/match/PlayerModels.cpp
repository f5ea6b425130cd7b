// Player model and texture sets: the per-player camouflage textures, the shared model cache
// with per-player texture swaps, the door and resource pile models.
#include "match/PlayerModels.h"

#include "match/ComponentData.h"
#include "match/GameSetup.h"
#include "match/LoadScreen.h"
#include "match/Player.h"
#include "objects/KindLookup.h"
#include "objects/UnitRecord.h"
#include "setup/Camouflage.h"
#include "shell/GameText.h"
#include "shell/TraceFile.h"

#include "DataLibrary.h"
#include "Direct3DDevice.h"
#include "EngineConfig.h"
#include "Model.h"
#include "PlayerColour.h"
#include "Texture.h"
#include "bmpconv.h"
#include "directx.h"
#include "surface.h"

#include "win/windows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

// Turns the players' camouflage and insignia choices into texture files in the data folder, then
// loads the models that wear them. BuildPlayerTextures has to run before LoadArmyModels, because
// the materials made here read those files back by the names BuildCamoTextureName works out. Unit
// models are shared through a cache: the first request for a name sets the model's own materials,
// and later requests add texture swaps to the requesting player instead. Door models are loaded
// per player and pile models per resource kind, into objects that are refilled for the next match.
// At the end, the swaps are released and the written files are deleted through the remembered
// paths.
std::map<std::string, C3DModel*> g_UnitModelCache;
// Full paths of written textures, allocated with new[] by RememberTexture; null marks a free slot.
char* g_CreatedTextures[kCreatedTextureSlots] = {};
// The four door tables are indexed by player. An entry stays null until LoadArmyModels first
// reaches that player.
C3DModel* g_apDoorClosed[8] = {};
C3DModel* g_apDoorOpening[8] = {};
C3DModel* g_apDoorSideClosed[8] = {};
C3DModel* g_apDoorSideOpening[8] = {};
C3DModel* g_ResourcePileModels[kResourceKinds] = {};
int32_t g_ResourceColours[kResourceKinds] = {};
const char* g_ResourceNames[kResourceKinds] = {};

namespace {

// COLORREF keeps red in the low byte, but these three values read the same in either byte order.
constexpr COLORREF kKeyGreen = 0x00FF00;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kNearBlack = 0x0F0F0F;

// The sum of humans and computers is clamped, so the result can be used directly as a loop bound
// over g_aPlayers.
int UsedPlayers()
{
    return std::clamp(g_GameSetup.m_nHumans + g_GameSetup.m_nComputers, 0, kPlayerCount);
}

// ---- surfaces -------------------------------------------------------------------------------

// A locked surface's pixels in the surface's own format.
class LockedPixels {
public:
    // The pixels are held from here to the destructor. DirectDraw does not blit a locked surface,
    // so users keep the object in a short block that ends before the next blit or save.
    explicit LockedPixels(CSurface& s) : m_pSurface(s.m_lpSurface), m_View(GetDIB(s.m_lpSurface))
    {
        // Without a bitmap header or pixels the sizes stay 0, which makes IsValid false and Inside
        // false for every point.
        if (m_View.pbmi && m_View.pvBits) {
            m_nWidth = m_View.pbmi->bmiHeader.biWidth;
            m_nHeight = m_View.GetHeight();
            m_nBytes = m_View.pbmi->bmiHeader.biBitCount / 8;
        }
    }
    ~LockedPixels() { ReleaseDIB(m_pSurface, &m_View); }
    bool IsValid() const { return m_nBytes >= 1 && m_nBytes <= 4 && m_View.lPitch > 0; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_nWidth && y < m_nHeight; }
    uint32_t Get(int x, int y) const
    {
        // Pixels of 1 to 4 bytes land in the low bytes of a zeroed value, so the result compares
        // directly with what MapColor gives. There is no range check here: callers test IsValid
        // and the coordinates first.
        uint32_t v = 0;
        std::memcpy(&v, At(x, y), size_t(m_nBytes));
        return v;
    }
    void Set(int x, int y, uint32_t v) { std::memcpy(At(x, y), &v, size_t(m_nBytes)); }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }

private:
    uint8_t* At(int x, int y) const
    {
        // Rows are lPitch bytes apart, which may be more than width times pixel size. At 2 bytes
        // per pixel and a pitch of 512, pixel (3, 2) is at byte 2 * 512 + 3 * 2 = 1030.
        return static_cast<uint8_t*>(m_View.pvBits) + size_t(y) * size_t(m_View.lPitch) + size_t(x) * size_t(m_nBytes);
    }
    IDirectDrawSurface* m_pSurface;
    SurfaceDib m_View;
    int m_nWidth = 0, m_nHeight = 0, m_nBytes = 0;
};

void MakeBlank(CSurface& s, int nSize, COLORREF colour)
{
    // The old surface goes first, so a failed Create leaves an empty surface that later steps
    // recognise by its null m_lpSurface.
    s.Release();
    if (s.Create(nSize, nSize)) s.Fill(colour);
}

// Pure black becomes near black, so that it survives colour keying against black.
void LiftBlack(CSurface& s)
{
    const uint32_t black = s.MapColor(0), lifted = s.MapColor(kNearBlack);
    LockedPixels p(s);
    if (!p.IsValid()) return;
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x)
            if (p.Get(x, y) == black) p.Set(x, y, lifted);
}

// A keyed blit onto a rectangle that must lie inside the target.
void BlitKeyed(CSurface& target, const RECT& rcDest, CSurface& source, const RECT* pSource)
{
    // A rectangle that does not fit is skipped, not clipped. This is how the 8 x 8 blanks for
    // missing textures pass through: every insignia rectangle reaches beyond 8 pixels, so nothing
    // is drawn on them.
    const RECT all = target.GetRect();
    if (!source.m_lpSurface || !target.m_lpSurface || rcDest.left < 0 || rcDest.top < 0 ||
        rcDest.right > all.right || rcDest.bottom > all.bottom)
        return;
    target.Blt(&rcDest, source, pSource, DDBLT_WAIT | DDBLT_KEYSRC);
}

void CopyInside(CSurface& target, const RECT& rcDest, CSurface& source, const RECT& rcSource)
{
    // Tests the right and bottom edges alone; the left and top edges in kCamoCopies are all zero
    // or more. A custom picture too small for a patch simply does not supply it.
    const RECT t = target.GetRect(), s = source.GetRect();
    if (rcDest.right > t.right || rcDest.bottom > t.bottom || rcSource.right > s.right || rcSource.bottom > s.bottom)
        return;
    target.Blt(&rcDest, source, &rcSource, DDBLT_WAIT);
}

// Writes the surface as a 24-bit BMP file; false when it cannot be read or written.
bool SaveSurface(CSurface& s, const char* pszPath)
{
    SurfaceDib source = GetDIB(s.m_lpSurface);
    bool bSaved = false;
    SurfaceDib target;
    if (source.pbmi && source.pvBits) {
        // CBitmapError is caught here so that control reaches the clean-up below, which frees the
        // copy and gives back the source on success and failure alike.
        try {
            target = CreateBitmapView(source.pbmi->bmiHeader.biWidth, source.GetHeight(), 24);
            bSaved = ConvertBitmapFormat(source, target) && FlipDIBVertically(&target) &&
                     SaveBitmapFile(pszPath, target);
        } catch (const CBitmapError& error) {
            TracePrint(1, "Could not write %s: %s", pszPath, error.what());
        }
    }
    target.Free();
    ReleaseDIB(s.m_lpSurface, &source);
    return bSaved;
}

// Library reading switched off (and the textures folder pointed at the data folder) while
// the object lives.
class DataFolderReads {
public:
    explicit DataFolderReads(bool bTextures) : m_bTextures(bTextures)
    {
        // The previous values are saved, not assumed, so the destructor restores whatever the
        // configuration held before.
        m_bLibrary = g_EngineConfig.ReadFromLibrary;
        g_EngineConfig.ReadFromLibrary = 0;
        if (!bTextures) return;
        std::memcpy(m_szTextures, g_EngineConfig.Textures, sizeof m_szTextures);
        // GetDataFolder writes straight into the configuration's folder buffer, so the old text
        // must have been copied out before this call.
        GetDataFolder(g_EngineConfig.Textures);
        m_bCache = g_bTextureCacheEnabled;
        g_bTextureCacheEnabled = 0;
    }
    ~DataFolderReads()
    {
        g_EngineConfig.ReadFromLibrary = m_bLibrary;
        if (!m_bTextures) return;
        std::memcpy(g_EngineConfig.Textures, m_szTextures, sizeof m_szTextures);
        g_bTextureCacheEnabled = m_bCache;
    }

private:
    bool m_bTextures;
    uint8_t m_bLibrary = 0;
    char m_szTextures[sizeof g_EngineConfig.Textures] = {};
    int32_t m_bCache = 0;
};

bool InTextureLibrary(const char* pszName)
{
    // This test separates standard camouflage and insignia from custom ones. An empty name or a
    // closed library counts as custom.
    return pszName && pszName[0] && g_TextureLibrary.IsOpen() && g_TextureLibrary.FindEntry(pszName) >= 0;
}

// A picture of the data folder's subfolder, read from disk; plain names only.
bool LoadFromDataSubfolder(CSurface& s, const char* pszFolder, const char* pszName)
{
    // The name comes from the player's settings and is joined to a path, so anything but a plain
    // .bmp name is refused before the disk is touched.
    if (!IsPlainFileName(pszName, ".bmp")) return false;
    char szName[64];
    std::snprintf(szName, sizeof szName, "%s\\%s", pszFolder, pszName);
    DataFolderReads reads(false);
    return s.LoadBitmap(szName) != FALSE;
}

// The list position of the player's camouflage scheme (1 for a camouflage without id);
// -1 when the scheme is not listed.
int CamoSchemePosition(const CPlayer& p)
{
    int nId = GetCamoId(p.m_szCamoFile);
    if (nId == -1) nId = 1;
    return GetCamoIndexById(nId);
}

void RememberTexture(int* pnSlot, const char* pszPath)
{
    // With all slots taken the path is not kept, and the file on disk stays as it is.
    if (*pnSlot >= kCreatedTextureSlots) return;
    const size_t n = std::strlen(pszPath) + 1;
    char* p = new char[n];
    std::memcpy(p, pszPath, n);
    g_CreatedTextures[(*pnSlot)++] = p;
}

// Writes a per-match texture under a plain name into the data folder and remembers it.
void WriteTexture(CSurface& s, const char* pszName, int* pnSlot)
{
    if (!IsPlainFileName(pszName, ".bmp") || !s.m_lpSurface) {
        TracePrint(1, "Texture %s not written", pszName);
        return;
    }
    char szPath[MAX_PATH];
    GetDataFolder(szPath);
    AppendPath(szPath, pszName);
    // The path is remembered after a successful save, so the clean-up list holds files that were
    // really written here.
    if (SaveSurface(s, szPath))
        RememberTexture(pnSlot, szPath);
    else
        TracePrint(1, "Could not write the texture %s", szPath);
}

struct InsigniaRects {
    RECT rcVehicle, rcBuilding;
    int nSize;
};
// One row per texture level, from 256 pixels down to 32. Coordinates halve from row to row and
// round down: the vehicle's left edge goes 170, 85, 42, 21 and the insignia size 24, 12, 6, 3.
const InsigniaRects kInsigniaRects[4] = {
    {{170, 215, 194, 239}, {34, 104, 58, 128}, 24},
    {{85, 107, 97, 119}, {17, 52, 29, 64}, 12},
    {{42, 53, 48, 59}, {8, 26, 14, 32}, 6},
    {{21, 26, 24, 29}, {4, 13, 7, 16}, 3},
};

struct CamoCopy {
    RECT rcSource, rcDest;
};
// One list per model set, in pixels of 256 x 256 textures. Most patches keep their size, such as
// 33 x 52 in the first list, while others are stretched: the fourth list's first patch goes from
// 58 x 64 to 68 x 66.
const std::vector<CamoCopy> kCamoCopies[4] = {
    {{{148, 145, 180, 209}, {160, 0, 192, 64}}, {{148, 145, 181, 197}, {31, 170, 64, 222}}},
    {{{87, 94, 119, 158}, {160, 0, 192, 64}}, {{87, 94, 98, 136}, {0, 40, 11, 82}}, {{87, 94, 108, 136}, {39, 40, 60, 82}}},
    {{{2, 2, 34, 54}, {160, 0, 192, 64}}, {{2, 2, 64, 20}, {0, 204, 62, 222}}, {{2, 2, 6, 28}, {252, 0, 256, 26}}},
    {{{0, 66, 58, 130}, {0, 31, 68, 97}}, {{0, 66, 17, 130}, {205, 174, 222, 256}}},
};

// The result serves both as a digit in file names and, less one, as the index into kCamoCopies, so
// it must stay within 1 to 4.
int ModelSetDigit(const CPlayer& p) { return std::clamp(int(p.m_nModels), 1, 4); }

void BuildTexturesOf(const CPlayer& p, int* pnSlot)
{
    const int L = GetTextureLevel(), nSize = GetTextureLevelSize(L), s = ModelSetDigit(p);
    const bool bStandard = InTextureLibrary(p.m_szCamoFile);
    CSysMemSurface V, C, B, I, R;
    bool bCustom = false;

    // 1. The vehicle texture.
    char szVehicle[32];
    // The vehicle file name carries the model set at index 6 and the texture level at index 7. A
    // custom "mycamouf.bmp" with set 2 at level 1 becomes "mycamo21.bmp". BuildCamoTextureName
    // makes the same change, and the two must agree or the model will not find the file written
    // here.
    std::snprintf(szVehicle, sizeof szVehicle, "%s", p.m_szCamoFile);
    const size_t nLength = std::strlen(szVehicle);
    // Shorter names have no index 7 to overwrite and are kept unchanged.
    if (nLength >= 8) {
        szVehicle[6] = char('0' + s);
        if (bStandard) {
            if (char* pszDot = std::strrchr(szVehicle, '.'); pszDot && pszDot > szVehicle) pszDot[-1] = char('0' + L);
        } else {
            szVehicle[7] = char('0' + L);
        }
    }
    if (bStandard) {
        if (!V.LoadTextureBitmap(szVehicle)) MakeBlank(V, nSize, 0);
    } else if (LoadFromDataSubfolder(V, "camos", p.m_szCamoFile)) {
        if (L == 1) {
            // A second, untouched copy of the picture is kept as the source of the building
            // patches, since V is about to receive the insignia. bCustom stays false at other
            // levels because the patch coordinates fit level 1 alone.
            bCustom = LoadFromDataSubfolder(C, "camos", p.m_szCamoFile);
        } else {
            V.Resize(nSize, nSize);
        }
    } else {
        MakeBlank(V, 8, 0);
    }

    // 2. The building texture.
    char szBuilding[32];
    // Camouflage 3 with set 2 at level 1 gives "03bld21.bmp". When that is not found, the scheme's
    // list position replaces the camouflage number.
    std::snprintf(szBuilding, sizeof szBuilding, "%02dbld%d%d.bmp", int(p.m_nCamouflage) % 100, s, L);
    if (!B.LoadTextureBitmap(szBuilding)) {
        const int n = CamoSchemePosition(p);
        if (n > 0) {
            std::snprintf(szBuilding, sizeof szBuilding, "%02dbld%d%d.bmp", n % 100, s, L);
            if (!B.LoadTextureBitmap(szBuilding)) MakeBlank(B, 8, 0);
        } else {
            MakeBlank(B, 8, 0);
        }
    }

    // 3. The insignia; a missing one is a blank (fully keyed) 24 x 24.
    if (!InTextureLibrary(p.m_szInsigniaFile) || !I.LoadTextureBitmap(p.m_szInsigniaFile)) {
        if (LoadFromDataSubfolder(I, "logos", p.m_szInsigniaFile))
            I.ResizeKeyed(24, 24, kWhite);
        else
            MakeBlank(I, 24, kKeyGreen);
    }

    // 4. The insignia turned a quarter.
    MakeBlank(R, 24, kKeyGreen);
    {
        const uint32_t black = I.MapColor(0), lifted = I.MapColor(kNearBlack);
        LockedPixels in(I), out(R);
        if (in.IsValid() && out.IsValid())
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 24; ++x)
                    if (in.Inside(x, y)) {
                        const uint32_t v = in.Get(x, y);
                        // Pixel (x, y) moves to (23 - y, x): (0, 0) goes to (23, 0), and (23, 0)
                        // to (23, 23). Source pixels outside a smaller picture are skipped and
                        // leave the key green showing.
                        out.Set(23 - y, x, v == black ? lifted : v);
                    }
    }

    // 5.-8. The insignia onto the vehicle texture.
    const InsigniaRects& rects = kInsigniaRects[L - 1];
    // This follows the turn because the turn reads a 24 x 24 picture. R keeps its 24 pixels, and
    // the blit shrinks it to the vehicle rectangle.
    if (rects.nSize != 24) I.ResizeKeyed(rects.nSize, rects.nSize, kKeyGreen);
    R.SetColorKey(kKeyGreen);
    BlitKeyed(V, rects.rcVehicle, R, nullptr);
    if (bCustom) {
        const uint32_t green = V.MapColor(kKeyGreen);
        LockedPixels v(V);
        // At level 1 the custom picture was not resized, so it may have fewer than 256 rows;
        // Inside then skips this pixel.
        if (v.IsValid() && v.Inside(0, 255)) v.Set(0, 255, green);
    }
    WriteTexture(V, szVehicle, pnSlot);

    // 9. A custom camouflage's patches onto the building texture.
    if (bCustom) {
        LiftBlack(C);
        // The patches come from C, so the insignia drawn on the vehicle texture is not carried
        // onto the building.
        for (const CamoCopy& c : kCamoCopies[s - 1]) CopyInside(B, c.rcDest, C, c.rcSource);
    }
    // 10. The insignia onto the building texture.
    I.SetColorKey(kKeyGreen);
    BlitKeyed(B, rects.rcBuilding, I, nullptr);
    WriteTexture(B, szBuilding, pnSlot);

    for (CSurface* pSurface : {&V, &C, &B, &I, &R}) pSurface->Release();
}

// ---- models ---------------------------------------------------------------------------------

int g_nLoadStep = 0;
void Step(int n = 1)
{
    // The counter runs on across all players of one load; LoadArmyModels sets it back to 0 before
    // showing the load screen.
    g_nLoadStep += n;
    SetLoadProgress(g_nLoadStep);
}

// The digit before the name's last "." (the texture's variant).
char* DigitBeforeDot(char* pszName)
{
    // Returns a pointer into the caller's buffer, so the digit can be changed in place. A name
    // without a dot, or starting with its only dot, gives null.
    char* pszDot = std::strrchr(pszName, '.');
    return pszDot && pszDot > pszName ? pszDot - 1 : nullptr;
}

void SetTextureName(CMaterialDesc& d, const char* pszName)
{
    // The field is fixed in size and padded with zeros. A name that fills it has no terminator,
    // which is why readers use GetTextureName with a buffer one byte longer.
    std::memset(d.m_szTexture, 0, sizeof d.m_szTexture);
    std::memcpy(d.m_szTexture, pszName, std::min(std::strlen(pszName), sizeof d.m_szTexture));
}

void MakeMaterial(CMaterial& m, CMaterialDesc& d, bool bFromDataFolder)
{
    // Without a Direct3D device no material is created; the callers keep the material list empty
    // in that case.
    if (!g_lpD3D1) return;
    if (bFromDataFolder) {
        DataFolderReads reads(true);
        m.Create(d);
    } else {
        m.Create(d);
    }
}

// Loads a model file with preparation deferred; null (nothing kept) when it fails.
C3DModel* LoadDeferred(const char* pszFile, C3DModel* pInto = nullptr)
{
    // Deferring leaves time to rewrite the material descriptions before the caller runs Prepare.
    // The flag is put back on both outcomes, so other loads keep their own setting.
    const int bDefer = g_bDeferModelPrepare;
    g_bDeferModelPrepare = 1;
    C3DModel* pModel = pInto ? pInto : new C3DModel;
    const int nLoaded = LoadGameModel(pModel, pszFile);
    g_bDeferModelPrepare = bDefer;
    if (nLoaded) return pModel;
    // A model passed in belongs to the caller and survives a failed load; one allocated here is
    // deleted.
    if (!pInto) delete pModel;
    return nullptr;
}

// The door and pile models live for the whole program and are reloaded for each match:
// they stay out of the engine's model list, whose clean-up would leave these tables
// pointing at deleted models.
C3DModel* NewOwnedModel() { return ::new C3DModel; }

C3DModel* LoadArmyModel(const char* pszName, int nPlayer, uint32_t dwCode)
{
    // Progress advances even for an empty name, because the load range counts table entries, not
    // models found.
    Step();
    return pszName && pszName[0] ? LoadUnitModel(pszName, nPlayer, dwCode) : nullptr;
}

} // namespace

// Resolution 0 gives level 1 and 3 gives level 4; values outside are clamped, so the level can
// index kInsigniaRects after subtracting 1.
int GetTextureLevel() { return std::clamp(int(g_EngineConfig.TextureResolution), 0, 3) + 1; }

// Level 1 is 512 >> 1 = 256 pixels, level 4 is 512 >> 4 = 32.
int GetTextureLevelSize(int nLevel) { return 512 >> std::clamp(nLevel, 1, 4); }

// ---- resources -----------------------------------------------------------------------------

C3DModel* GetResourcePileModel(int nKind)
{
    return nKind >= 0 && nKind < kResourceKinds ? g_ResourcePileModels[nKind] : nullptr;
}

void LoadResourcePileModel(int nKind, const char* pszName)
{
    if (nKind < 0 || nKind >= kResourceKinds || !pszName) return;
    char szFile[64];
    std::snprintf(szFile, sizeof szFile, "1%s.a3d", pszName);
    // The object is created once and filled again on later calls, so pointers obtained through
    // GetResourcePileModel keep pointing at the same object.
    if (!g_ResourcePileModels[nKind]) g_ResourcePileModels[nKind] = NewOwnedModel();
    LoadGameModel(g_ResourcePileModels[nKind], szFile);
}

void InitResourceTables()
{
    static const int32_t s_anColours[kResourceKinds] = {0x000000, 0x000000, 0x00C4FF, 0x808080, 0xFF8000, 0x0040D1,
                                                         0xFFFF80, 0x141414, 0x000080, 0x606060, 0x000000};
    static const int s_anTexts[kResourceKinds] = {903, 905, 59, 62, 126, 129, 904, 127, 42, 128, 906};
    for (int i = 0; i < kResourceKinds; ++i) {
        g_ResourceColours[i] = s_anColours[i];
        // The table keeps the text pointer, not a copy, so it is refreshed at each match load.
        g_ResourceNames[i] = GetGameText(s_anTexts[i]);
    }
    // Five kinds get a pile model here. For a kind never loaded, GetResourcePileModel returns null
    // and callers must allow for that.
    LoadResourcePileModel(9, "coal");
    LoadResourcePileModel(5, "iron_ore");
    LoadResourcePileModel(4, "phosnit");
    LoadResourcePileModel(3, "steel");
    LoadResourcePileModel(2, "ammo");
}

// ---- textures ------------------------------------------------------------------------------

int BuildCamoTextureName(char* pszName, int nPlayer, uint32_t dwTypeCode, int)
{
    // Bad arguments return 0 and leave the name alone. Otherwise the name is replaced, and the
    // result is 1 for a building texture and 0 for a vehicle one.
    if (!pszName || nPlayer < 0 || nPlayer >= kPlayerCount) return 0;
    const CPlayer& p = g_aPlayers[nPlayer];
    const bool bStandard = InTextureLibrary(p.m_szCamoFile);
    // The old name is read before it is overwritten. The checks run left to right, so a name
    // shorter than three characters is not read past its end.
    const bool bNamesBuilding = bStandard ? pszName[0] && pszName[1] && pszName[2] == 'b'
                                          : std::strlen(pszName) >= 5 && std::strncmp(pszName + 2, "bld", 3) == 0;
    // Bit 0x100 alone marks a building: 0x101 has it, 0xAA01 and 0x8801 do not. Codes 0x202 and
    // 0x80A01 lack it too, but can wear either texture, so the material's current name decides.
    const bool bBuilding = ((dwTypeCode & ~0xFFu) & 0x100) != 0 ||
                           ((dwTypeCode == 0x202 || dwTypeCode == 0x80A01) && bNamesBuilding);
    const int L = GetTextureLevel(), s = ModelSetDigit(p);
    char szName[32];
    if (bStandard) {
        std::snprintf(szName, sizeof szName, bBuilding ? "%02dbld%d%d.bmp" : "%02dchas%d%d.bmp",
                      int(p.m_nCamouflage) % 100, s, L);
    } else if (bBuilding) {
        // A scheme that is not listed gives -1, which is raised to 0 and produces a name starting
        // with "00bld".
        std::snprintf(szName, sizeof szName, "%02dbld%d%d.bmp", std::max(CamoSchemePosition(p), 0) % 100, s, L);
    } else {
        std::snprintf(szName, sizeof szName, "%s", p.m_szCamoFile);
        if (std::strlen(szName) >= 8) {
            szName[6] = char('0' + s);
            szName[7] = char('0' + L);
        }
    }
    // Texture names of the model format hold 14 characters at most.
    const size_t n = std::min<size_t>(std::strlen(szName), 14);
    // With the terminator this writes up to 15 bytes, so the caller's buffer must hold at least
    // that many.
    std::memcpy(pszName, szName, n);
    pszName[n] = '\0';
    return bBuilding ? 1 : 0;
}

void BuildPlayerTextures()
{
    // Frees the remembered paths of an earlier build; the files themselves are not deleted here.
    for (char*& p : g_CreatedTextures) {
        delete[] p;
        p = nullptr;
    }
    // One slot counter runs through all players, each of whom adds at most two paths: vehicle,
    // then building.
    int nSlot = 0;
    for (int i = 0; i < UsedPlayers(); ++i) BuildTexturesOf(g_aPlayers[i], &nSlot);
}

// ---- models ---------------------------------------------------------------------------------

C3DModel* LoadUnitModel(const char* pszName, int nPlayer, uint32_t dwTypeCode)
{
    if (!pszName || nPlayer < 0 || nPlayer >= kPlayerCount) return nullptr;
    C3DModel* pModel = nullptr;
    bool bFirst = false;
    // The key is the name alone, without player or type code, so everyone asking for the same name
    // shares one model.
    if (auto it = g_UnitModelCache.find(pszName); it != g_UnitModelCache.end()) {
        pModel = it->second;
    } else {
        pModel = LoadDeferred((std::string(pszName) + ".a3d").c_str());
        if (!pModel) return nullptr;
        g_UnitModelCache[pszName] = pModel;
        bFirst = true;
    }
    // Sized once, on the first load. Texture swaps are given addresses inside this list, so
    // resizing it later would leave them pointing at freed memory.
    if (bFirst) pModel->m_Materials.assign(g_lpD3D1 ? pModel->m_MaterialDescs.size() : 0, CMaterial());
    for (size_t i = 0; i < pModel->m_MaterialDescs.size(); ++i) {
        // A copy, so that a later player's texture name does not overwrite the shared description.
        CMaterialDesc d = pModel->m_MaterialDescs[i];
        char szTexture[sizeof d.m_szTexture + 1];
        d.GetTextureName(szTexture);
        const bool bTextured = d.m_bTextured && szTexture[0];
        const bool bCamo = bTextured && (d.m_dwMaterialFlags & (MATF_PLAYERCOLOUR | MATF_PLAYERTEXTURE));
        if (bCamo) {
            char* pszDigit = DigitBeforeDot(szTexture);
            const int nVariant = pszDigit ? *pszDigit - '1' : 0;
            const int bBuilding = BuildCamoTextureName(szTexture, nPlayer, dwTypeCode, nVariant);
            SetTextureName(d, szTexture);
            // The colour key stays on building textures and is dropped for vehicle ones.
            if ((d.m_dwMaterialFlags & MATF_COLORKEY) && !bBuilding) d.m_dwMaterialFlags &= ~uint32_t(MATF_COLORKEY);
            // The player colour flag is cleared just below, so this flag is what lets the next
            // player's request recognise the material as camouflaged.
            d.m_dwMaterialFlags |= MATF_PLAYERTEXTURE;
        }
        if (bTextured) {
            d.m_dwMaterialFlags &= ~uint32_t(MATF_PLAYERCOLOUR);
            // Full white with no specular replaces the file's material colour on textured parts.
            d.m_dwColour = 0xFFFFFF;
            d.m_dwSpecular = 0;
        }
        if (bFirst) {
            pModel->m_MaterialDescs[i] = d;
            if (i < pModel->m_Materials.size()) MakeMaterial(pModel->m_Materials[i], pModel->m_MaterialDescs[i], bCamo);
        } else if (bCamo && i < pModel->m_Materials.size()) {
            // The model already wears the first requester's texture. If player 0 loaded it and
            // player 1 asks next, player 1's material is built separately and handed over as a
            // swap.
            CMaterial mine;
            MakeMaterial(mine, d, true);
            g_bPlayerTextures = 1;
            g_aPlayers[nPlayer].AddTextureSwap(&pModel->m_Materials[i], &mine, d);
        }
    }
    if (bFirst) {
        // Preparation was deferred and must follow the description changes above. It and the
        // scaling run on first load alone; scaling a cached model twice would multiply its
        // thresholds by 2.25 instead of 1.5.
        pModel->Prepare();
        if ((dwTypeCode & ~0xFFu) & 0x100) ScaleBuildingModel(pModel);
    }
    return pModel;
}

void ScaleBuildingModel(C3DModel* pModel)
{
    if (!pModel) return;
    if ((pModel->m_dwFlags & MODELF_LOD) && pModel->m_pSwitch)
        pModel->m_pSwitch->SetThreshold(pModel->m_pSwitch->GetThreshold() * 1.5f);
    // Walks the whole tree, so every nested part with a detail switch is scaled: a threshold of
    // 100 becomes 150.
    for (auto& pChild : pModel->m_Children) ScaleBuildingModel(static_cast<C3DModel*>(pChild.get()));
}

void LoadDoorModel(C3DModel* pModel, const char* pszFileName, int nPlayer)
{
    // Loads into the table's existing object. On failure the function returns before the materials
    // are touched.
    if (!pModel || !LoadDeferred(pszFileName, pModel)) return;
    pModel->m_Materials.assign(g_lpD3D1 ? pModel->m_MaterialDescs.size() : 0, CMaterial());
    for (size_t i = 0; i < pModel->m_MaterialDescs.size(); ++i) {
        // A reference, unlike in LoadUnitModel: a door model belongs to one player, so its
        // description can be changed in place and no swaps are needed.
        CMaterialDesc& d = pModel->m_MaterialDescs[i];
        char szTexture[sizeof d.m_szTexture + 1];
        d.GetTextureName(szTexture);
        const bool bTextured = d.m_bTextured && szTexture[0];
        const bool bCamo = bTextured && (d.m_dwMaterialFlags & MATF_PLAYERCOLOUR);
        if (bCamo) {
            if (char* pszDigit = DigitBeforeDot(szTexture)) *pszDigit = '1';
            // Type code 0x101 has the building bit, so doors take the player's building texture
            // whatever the old name says.
            BuildCamoTextureName(szTexture, nPlayer, 0x101, 0);
            SetTextureName(d, szTexture);
        }
        if (bTextured) {
            d.m_dwMaterialFlags &= ~uint32_t(MATF_PLAYERCOLOUR);
            d.m_dwColour = 0xFFFFFF;
            d.m_dwSpecular = 0;
        }
        if (i < pModel->m_Materials.size()) MakeMaterial(pModel->m_Materials[i], d, bCamo);
    }
    pModel->Prepare();
}

void LoadArmyModels(int nPlayerCount)
{
    nPlayerCount = std::clamp(nPlayerCount, 0, kPlayerCount);
    TracePrint(1, "Num of players to load models for is %d", nPlayerCount);
    // The last match's models go: a run of many matches would otherwise keep every one.
    FreeUnitModels();

    // The stored counts are limited to the table sizes, so the loops below stay inside the arrays.
    auto specCount = [](int p) { return std::min<int>(g_anUnitSpecCount[p], kMaxUnitSpecs); };
    auto hasBaseModel = [](const UnitSpec& kind) { return kind.pszBaseModelName && kind.pszBaseModelName[0]; };
    int nRange = 0;
    for (int p = 0; p < nPlayerCount; ++p)
        for (int i = 0; i < specCount(p); ++i)
            if (hasBaseModel(g_aUnitSpecs[p][i])) nRange += g_aUnitSpecs[p][i].nCategory == 6 ? 2 : 1;
    // Player 0's table counts stand for every player in this estimate. With 10 chassis, 20 weapons
    // and 5 shells, two players add 2 * (9 + 35) = 88.
    if (nPlayerCount > 0)
        nRange += nPlayerCount * (9 + g_anChassisCount[0] + g_anWeaponCount[0] + g_anShellCount[0]);
    g_nLoadStep = 0;
    ShowLoadScreen(GetGameText(1077), nRange);

    for (int p = 0; p < nPlayerCount; ++p) {
        const int s = ModelSetDigit(g_aPlayers[p]);
        for (int i = 0; i < std::min<int>(g_anShellCount[p], kShellRecords); ++i) {
            ShellSpec& shell = g_aShells[p][i];
            shell.pModel = LoadArmyModel(shell.pszModelName, p, 0x607);
        }
        // The built-in weapons after them get their models below.
        for (int i = 0; i < std::min<int>(g_anWeaponCount[p], kReadWeaponRecords); ++i) {
            WeaponRecord& weapon = g_aWeapons[p][i];
            weapon.pModel = LoadArmyModel(weapon.pszModelName, p, 0x8801);
        }
        for (int i = 0; i < std::min<int>(g_anChassisCount[p], kChassisRecords); ++i) {
            ChassisRecord& chassis = g_aChassis[p][i];
            // Kind 9 is textured as a building and kind 5 by its texture name, while the rest get
            // vehicle textures.
            const uint32_t dwCode = chassis.nKind == 9 ? 0x101 : chassis.nKind == 5 ? 0x80A01 : 0xAA01;
            chassis.pModel = LoadArmyModel(chassis.pszModelName, p, dwCode);
        }
        // The units that are not built from parts.
        UnitSpec* aSpecs = g_aUnitSpecs[p];
        const int nSpecs = specCount(p);
        for (int i = 0; i < nSpecs; ++i) {
            UnitSpec& kind = aSpecs[i];
            if (!hasBaseModel(kind)) continue;
            const uint32_t dwType = uint32_t(kind.nTypeCode);
            const uint32_t dwCode = (dwType & 0x100) ? 0x101 : dwType == 0x202 ? 0x202 : 0xAA01;
            kind.pModel = LoadArmyModel(kind.pszBaseModelName, p, dwCode);
            // The second model has the base name plus "B". It is looked up in the library first,
            // so units without one keep pConstructionModel as it was.
            const std::string strSecond = std::string(kind.pszBaseModelName) + "B";
            if (g_EngineConfig.ReadFromLibrary && g_ModelsLibrary.IsOpen() &&
                g_ModelsLibrary.FindEntry((strSecond + ".a3d").c_str()) >= 0) {
                Step();
                kind.pConstructionModel = LoadUnitModel(strSecond.c_str(), p, dwType == 0x202 ? 0x202 : 0x101);
            }
        }
        // Special models of some kinds: weapons of their designs, the paratroopers' drop.
        auto weaponModel = [&](int32_t nType, int nWeapon, const char* pszFormat) {
            const int i = FindSpecIndexByType(nType, aSpecs, nSpecs);
            if (i < 0) return;
            // A kind built from parts has the slots of its design, another kind its own.
            const DesignRecord* pDesign = aSpecs[i].pDesign;
            const WeaponRecord* pSlot = aSpecs[i].apWeapons[nWeapon];
            // For a kind with a design, a slot beyond the design's weapon count is treated as
            // absent and nothing is loaded.
            if (pDesign) pSlot = nWeapon < int(pDesign->nWeaponCount) ? pDesign->apWeapons[nWeapon] : nullptr;
            if (!pSlot) return;
            // The slot points into this player's weapon table.
            WeaponRecord& weapon = g_aWeapons[p][pSlot - g_aWeapons[p]];
            char szName[32];
            std::snprintf(szName, sizeof szName, pszFormat, s);
            weapon.pModel = LoadUnitModel(szName, p, 0x8801);
        };
        // These models are named after the player's model set, "2repturret" for set 2, and are
        // assigned after the weapon loop, so they replace any model it gave the same record.
        for (int32_t nType : {0x203, 0x80201}) {
            weaponModel(nType, 0, "%drepturret");
            weaponModel(nType, 1, "%drepmuzzle");
        }
        weaponModel(0x205, 0, "%dMine");
        if (const int i = FindSpecIndexByType(0x19A02, aSpecs, nSpecs); i >= 0)
            aSpecs[i].pConstructionModel = LoadUnitModel("paras", p, 0x19A02);
        weaponModel(0x80202, 0, "%dradar");
        weaponModel(0x206, 0, "%dradar");
        // The special models take no steps of their own; the bar moves once for the whole group.
        Step(8);
        // Doors.
        C3DModel** aapDoors[4] = {g_apDoorClosed, g_apDoorOpening, g_apDoorSideClosed, g_apDoorSideOpening};
        static const char* const s_apszDoors[4] = {"door_closed.a3d", "door_opening.a3d", "door_side_closed.a3d",
                                                   "door_side_opending.a3d"};
        for (int d = 0; d < 4; ++d) {
            // Allocated the first time a player index is used and kept between matches;
            // LoadDoorModel then refills the object.
            if (!aapDoors[d][p]) aapDoors[d][p] = NewOwnedModel();
            char szFile[64];
            std::snprintf(szFile, sizeof szFile, "%d%s", s, s_apszDoors[d]);
            LoadDoorModel(aapDoors[d][p], szFile, p);
        }
        Step(4);
    }
    InitResourceTables();
}

void FreeUnitModels()
{
    // The cache owns these models. Pointers held in the shell, weapon, chassis and unit tables are
    // dead after this, until LoadArmyModels assigns them again.
    for (auto& [name, pModel] : g_UnitModelCache)
        delete pModel;
    g_UnitModelCache.clear();
}

void FreeDoorModels()
{
    // Free empties the models while the objects stay allocated, so the table entries remain valid
    // for the next load. The objects came from the global new and are not deleted here.
    for (C3DModel** aDoors : {g_apDoorClosed, g_apDoorOpening, g_apDoorSideClosed, g_apDoorSideOpening})
        for (int p = 0; p < kPlayerCount; ++p)
            if (aDoors[p]) aDoors[p]->Free();
}

void FreePileModels()
{
    for (C3DModel* pModel : g_ResourcePileModels)
        if (pModel) pModel->Free();
}

void CleanupCreatedTextures()
{
    // The swaps' materials were made from the written textures, so they are released before those
    // files are removed.
    for (CPlayer& p : g_aPlayers) p.ReleaseTextureSwaps();
    for (int i = 0; i < kCreatedTextureSlots / 2; ++i) {
        char*& pszPath = g_CreatedTextures[i];
        if (!pszPath) continue;
        // A file that is already gone is no error; its path is still freed and the slot set to
        // null.
        if (GetFileAttributesA(pszPath) != INVALID_FILE_ATTRIBUTES) DeleteFileA(pszPath);
        delete[] pszPath;
        pszPath = nullptr;
    }
    TracePrint(1, "Cleanup up Created Textures");
}
