// The top-down map: a second 3D view of the battlefield seen straight from above, drawn into
// engine viewport 2 and docked on the map window. Its window part is the landscape preview
// widget (the preview model is the map's terrain); its 3D part is the root of viewport 2's
// scene, whose pre-render and render draw the map. One map exists at a time, in
// g_pTopdownMap; everything else reaches it only through that pointer.
#pragma once

#include "interface/map/MapGeometry.h"
#include "setup/LandscapePreview.h"

#include "3DObject.h"
#include "3dmath.h"

#include "win/d3d.h"
#include "win/windows.h"

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

class C3DLightObject;
class CGameObject;
class CLightGroup;
class CResourceDeposit;
class CTunnelSection;
class CTunnel_Item;

// The map's frame clock: three values the map does not read, the current and the previous
// time in seconds, one unused value and the bounds of the scroll smoothing's step.
struct Topdown_Clock {
    float afUnused[3] = {1.0f, 0.0f, 1.0f};
    float fNow = 0.0f;
    float fLast = 0.0f;
    float fUnused = 0.0f;
    float fMinStep = 0.0f;
    float fMaxStep = 1.5f;
};

// A sampled filter: its taps (2D points or floats) and the time one tap stands for.
template <class T>
struct Topdown_Filter {
    std::deque<T> Taps;
    float fStep = 1.0f / 64.0f;
};

// The value of a ping keyframe: colour, size and rotation.
struct Ping_Key {
    uint8_t bValid = 0;
    Vec3 vColour;
    float fSize = 0.0f;
    float fRotation = 0.0f;
    Ping_Key() = default;
    Ping_Key(float size, float rotation, const Vec3& colour)
        : bValid(1), vColour(colour), fSize(size), fRotation(rotation)
    {
    }
    // Not valid, size and rotation 0; the colour stays.
    void Clear();
};

// How the pings of one kind animate: keyframes by time in seconds since the ping started,
// and the texture the ping is drawn with.
struct Ping_Style {
    using Keys = std::map<float, Ping_Key>;
    Keys m_Keys;
    IDirect3DTexture2* m_pTexture = nullptr;
    // t clamped into the keyframes' time range.
    float Clamp_Time(float t) const;
    // The last key not later than t and the one after it (end when none).
    std::pair<Keys::const_iterator, Keys::const_iterator> Find_Keys(float t) const;
};

// A ping in flight.
struct Timed_Ping {
    uint8_t bHasColour = 0;
    Vec3 vColour;
    IDirect3DTexture2* pTexture = nullptr;
    const Ping_Style* pStyle = nullptr;
    PingInfo Info;
    float fStart = 0.0f;
};

// The record of one drawn unit marker, kept for picking.
struct Topdown_Marker : Topdown_Placement {
    const std::vector<Vec3>* pShape = nullptr;
    uint16_t wObject = 0xFFFF;
};

// A fixed pool of marker records: the first nUsed are this frame's.
struct Topdown_MarkerPool {
    int32_t nUsed = 0;
    int32_t nCapacity = 0;
    std::vector<Topdown_Marker> Records;
};

constexpr int kTopdownMarkerCapacity = 10000;
constexpr int kTopdownViewport = 2;

class _Topdown_Map : public LandscapePreview, public C3DObject {
public:
    _Topdown_Map();
    ~_Topdown_Map() override;
    _Topdown_Map(const _Topdown_Map&) = delete;
    _Topdown_Map& operator=(const _Topdown_Map&) = delete;

    // The 3D part's frame work (the engine calls them with the root of viewport 2).
    void Prerender() override { PreRender(); }
    int Render() override;

    // ---- the map object ----------------------------------------------------------------
    void Clear();
    void SetUpLevel();
    Vec3* Get_Player_Color(Vec3* pOut, int nPlayer) const;
    float* GetVisibleWorldRect(float out[4]);

    // ---- operations --------------------------------------------------------------------
    void Activate(bool bOn);
    void Show(bool bOwnRect);
    void Set_View_Rect(const float rect[4]);
    void Load_Landscape(const std::string& name);
    void Set_Zoom(float fZoom);
    void Look_At(const float pt[2]);
    void Jump_To(const float pt[2]);
    float* Clamp_Centre(float out[2], const float pt[2], bool bInset) const;
    float* Get_Centre(float out[2]) const;
    void Update_Scroll();
    float* Get_Units_Per_Pixel(float out[2]) const;
    void Screen_To_World(Vec3* pOut, int x, int y) const;
    void Get_Units_In_Rect(const RECT* pRect, std::vector<uint16_t>* pOut);
    uint16_t Pick_Object(int x, int y);
    void Add_Ping(int nKind, const PingInfo* pInfo);
    void Add_Timed_Ping(int nKind, const PingInfo* pInfo, const Vec3* pColour);
    void Expire_Pings();
    void Rebuild_Deposits();

    // ---- pre-render, unit scan and night lights ----------------------------------------
    void PreRender();
    void UpdateFrame();
    // A frame of the match left undrawn where nobody looks (headless, only the frames before
    // the input script's events drawn): what a drawn frame does to the map besides drawing it.
    // Its clock, smooth scroll and texture refresh step, and the units it shows are scanned,
    // at the frames they would be with every frame drawn.
    void StepUndrawnFrame();
    // Builds the filters when due and updates the map's frame; a failure is traced under the
    // caller's name and the frame recovered.
    void ReadyFrame(const char* pszCaller);
    // An empty step of every frame.
    virtual void OnFrameHook() {}
    void ScanUnits();
    // The night lights at the hour (0..24) of the map's day.
    void UpdateLights(float fHour);
    void UpdateLights();

    // ---- marker library ----------------------------------------------------------------
    void BuildMarkerLibrary();
    void BuildResourceTextures();
    void RegisterPingStyles();

    // ---- drawing -------------------------------------------------------------------------
    void Render_Frame();
    float* Get_Draw_Rect(float out[4]);
    void Render_Resources();
    void Render_Tunnels();
    void Render_Tunnel_Segment(const CTunnelSection* pSegment);
    void Render_Unit_In_Tunnel(const CTunnel_Item* pItem);
    void Render_Pings();
    void Render_Units();
    void Set_Unit_States(bool bBegin);
    void Render_Unit(CGameObject* pUnit);
    void Render_Unit_Marker(CGameObject* pUnit, const Vec3& position, const Vec3& angles);
    void Render_Camera_Arrow();
    void Render_View_Area();

    // ---- members, in declaration order ---------------------------------------------------
    bool m_bActive = true;
    bool m_bHasView = false;
    Topdown_Clock m_Clock;
    float m_vSpare[2] = {1.0f, 0.0f};
    float m_fSpare = 0.0f;
    Topdown_Filter<Point2> m_ScrollWeights;
    Topdown_Filter<float> m_SpareWeights;
    bool m_bFollowCamera = false;
    bool m_bSmoothScroll = false;
    float m_fUnitLightRadius = 400.0f;
    float m_fBuildingLightRadius = 500.0f;
    float m_fZoom = 1.0f;
    int32_t m_nPickX = 0, m_nPickY = 0;
    int32_t m_nPickState = 0;
    bool m_bOwnViewRect = false;
    IDirect3DDevice3* m_pDevice = nullptr;
    CLightGroup* m_pLights = nullptr;          // owned
    float m_fLastUnitScan = 0.0f;
    float m_fUnitScanInterval = 1.0f;
    float m_fLastTextureBuild = 0.0f;
    float m_fTextureInterval = 60.0f;
    std::list<uint16_t> m_Units;
    std::map<uint32_t, std::vector<Vec3>> m_Shapes;
    std::vector<Vec3> m_DefaultShape;
    C3DLightObject* m_pSunLight = nullptr;      // owned
    std::list<uint16_t> m_Picked;
    Point2 m_vTargetCentre;
    Point2 m_vCentre;
    Point2 m_vScrollVelocity;
    Topdown_Filter<Point2> m_ScrollHistory;
    Topdown_Filter<float> m_SpareHistory;
    std::string m_sLandscape;
    std::map<int, IDirect3DTexture2*> Resource_Textures;
    C3DMatrix Identity_Matrix;
    Topdown_MarkerPool m_Markers;
    std::vector<CResourceDeposit*> m_Deposits;
    std::map<int, std::list<Ping_Style>> m_PingStyles;
    std::list<Timed_Ping> m_TimedPings;
    std::vector<Vec3> m_PlayerColours;
    float m_fPingHeight = 100.0f;
    // The marker textures of Resource_Textures the map made itself (the others belong to
    // the pile models): only these are released.
    std::vector<IDirect3DTexture2*> m_OwnedTextures;

    // The scroll filters' one-time build (the first pre-render after the reset of the game
    // globals).
    void BuildFilters();

private:
    // The pre-render's recovery after a step threw.
    void RecoverFromFailedFrame();
    // A light group of the constructor's values, hung under the map's 3D part.
    void CreateLightGroup();
    // Detaches and deletes the light group and the sun light.
    void ReleaseLights();
    // Releases the marker textures the map made and empties the marker library (colours,
    // shapes, ping styles) and the pings that point at its styles.
    void ReleaseMarkerLibrary();
};

// The one map (null while there is none). DeleteTopdownMap deletes it, clears the pointer and
// the shown flag.
extern _Topdown_Map* g_pTopdownMap;
void DeleteTopdownMap();

// Whether the map is shown (flipped by ToggleTopdownMap; outlives the map object).
extern bool g_bTopdownMapShown;
// Flips the shown flag, creates the map when there is none, hides viewport 1 and switches
// the map on or off with the new flag.
void ToggleTopdownMap();
// Switches the map on when it is not shown, then exchanges the screen rectangles of viewports
// 0 and 2 and flips g_bViewsSwapped.
void SwapMainAndMapViews();
// Clears the view-swap flag.
void ResetViewSwap();
// The map's steps of the reset of the game globals: the map left from the last match goes,
// the views are unswapped and the next map builds its filters again.
void ResetTopdownMapGlobals();

// The frame time the pre-render uses as the map's clock (milliseconds).
DWORD TopdownFrameTime();
