// The capture-the-flag flag: holder and time held, from the objects of its map square.
#include "interface/InterfaceSeams.h"
#include "objects/Flag.h"

#include "landscape/Landscape.h"
#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "gui/GuiSeams.h"

#include "LightObject.h"
#include "Model.h"
#include "PlayerColour.h"

#include <algorithm>
#include <cmath>

// Runs the capture-the-flag flags, which share one loaded model and are built from a position
// alone. Each slice step first credits the time since the last step to whoever held the flag until
// now, and only then walks the square's chain for a new holder, so a change of hands counts from
// the step that notices it. The constructor hands the shared model to the node, so LoadFlagModel
// has to run before flags are made.
C3DModel* g_pFlagModel = nullptr;

namespace {

constexpr uint32_t kKindFlag = 0x20000000;
constexpr int kRadioFlagTaken = 15;
// "Flag.Flag": a flag nobody stands near goes back to neutral.
constexpr int32_t kFlagReturnsToNeutral = 0x2;

} // namespace

CPlayerColour* GetNeutralFlagColour()
{
    // Made on the first call and kept until the program ends, so flags may hold the pointer
    // without owning it.
    static CPlayerColour* s_pNeutral = [] {
        auto* p = new CPlayerColour;
        p->m_dwColour = 0xFFFFFF;
        return p;
    }();
    return s_pNeutral;
}

void LoadFlagModel()
{
    // Freeing first also clears the pointer, so a failed load leaves null and not the previous
    // model.
    FreeFlagModel();
    auto* pModel = new C3DModel;
    if (LoadGameModel(pModel, "Flag.a3d"))
        g_pFlagModel = pModel;
    else
        delete pModel;
}

void FreeFlagModel()
{
    delete g_pFlagModel;
    g_pFlagModel = nullptr;
}

CFlag::CFlag(const Vec3& vPos) : CGameObject(nullptr, nullptr)
{
    Init(g_pFlagModel, GetNeutralFlagColour(), kKindFlag);
    SetPosition(vPos);
    if (g_pLandscape) {
        g_pLandscape->AssignToTile(this);
        g_pLandscape->PlaceOnGround(this, 0, 0.0f);
    }
    Show();
    // Only the square's number is stored; the flag does not join the chain, so its own step never
    // meets it there.
    m_wSquare = ComputeMapSquare(vPos.x, vPos.z);
    m_dwLastUpdate = g_dwGameTime;

    auto* pLight = new C3DLightObject;
    CLightDesc desc;
    desc.m_nType = 1;
    desc.m_dwColour = 0xFFFFFF;
    desc.m_vPosition = Vec3();
    desc.m_vDirection = Vec3();
    desc.m_fRange = 20.0f;
    desc.m_fAttenuation0 = 1.0f;   // full intensity
    desc.m_fAttenuation1 = 0.0f;
    desc.m_fAttenuation2 = 0.0f;
    desc.m_fTheta = 0.0f;
    desc.m_fPhi = 0.0f;
    pLight->SetDesc(desc);
    Attach(pLight, 0);
}

CFlag::~CFlag() = default;

int CFlag::UpdateSlice(int)
{
    if (m_nHolder >= 0 && m_nHolder < kPlayerCount) {
        // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 gives 32.
        const uint32_t dwHeld = g_dwGameTime - m_dwLastUpdate;
        m_adwTimeHeld[m_nHolder] += dwHeld;
        int32_t& nPlayerTime = g_aPlayers[m_nHolder].m_anPeriod[STAT_FLAG_TIME];
        nPlayerTime = int32_t(uint32_t(nPlayerTime) + dwHeld);
    }
    m_dwLastUpdate = g_dwGameTime;

    bool abCounted[kPlayerCount] = {};
    const CGameSettings& settings = g_GameRules.GetSettings();
    const float fRadius = float(settings.m_nFlagRadius);
    if (MapSquare* pSquare = m_wSquare != kNoObject ? GetMapSquare(m_wSquare) : nullptr) {
        int nSteps = 0;
        for (CGameObject* p = pSquare->pFirstObject; p && nSteps < kLoopSentryLimit; p = p->m_pNextInSquare, ++nSteps) {
            const float dx = std::fabs(vPos.x - p->vWorldPos.x), dz = std::fabs(vPos.z - p->vWorldPos.z);
            // Distance without a square root: the longer side plus half the shorter. For 30 and 40
            // this gives 55 where the true distance is 50; it never comes out too short.
            const float d = dx + dz - std::min(dx, dz) / 2.0f;
            // An object exactly at the radius is outside, and ownerless objects cannot take the
            // flag.
            if (!(d < fRadius) || p->m_wPlayer >= kPlayerCount)
                continue;
            const int nOwner = p->m_wPlayer;
            abCounted[nOwner] = true;
            // The holder changes while the chain is walked, so each object is compared with the
            // one that counted before it, not with the holder at the start of the step.
            if (nOwner != m_nHolder)
                PostRadioEvent(kRadioFlagTaken, p->m_oi);
            m_nHolder = nOwner;
            pPlayerColour = &g_aPlayers[nOwner];
        }
    }
    const int nCounted = int(std::count(std::begin(abCounted), std::end(abCounted), true));
    m_bContested = nCounted > 1 ? 1 : 0;
    // Without this setting an abandoned flag keeps its last holder, who goes on gathering time.
    if (nCounted == 0 && (settings.m_nFlagFlag & kFlagReturnsToNeutral)) {
        m_nHolder = -1;
        pPlayerColour = GetNeutralFlagColour();
    }
    return 1;
}
