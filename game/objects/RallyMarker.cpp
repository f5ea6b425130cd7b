// Rally markers: the waypoint model with a spinning light, selecting its building on a click.
#include "objects/RallyMarker.h"

#include "effects/EffectSeams.h"
#include "interface/InterfaceSeams.h"
#include "objects/WaypointDisplay.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"

#include "Model.h"

namespace {

// Builds the waypoint model for the local player, hangs a tinted light at its top and turns that
// light by elapsed game time on each render. Render finds the light again as the first child, so
// it relies on what the constructor attached. A click turns the stored object index into a
// building and selects it.
constexpr float kSpinPerSecond = 0.8975979f;
constexpr float kLightSize = 10.0f;

} // namespace

uint32_t RallyLightColour(uint32_t dwPlayerColour)
{
    // Halving rounds down: 0 becomes 127 and 255 stays 255, so pure red 0x0000FF gives 0xFF7F7F.
    const uint32_t r = ((dwPlayerColour & 0xFF) + 255) >> 1;
    const uint32_t g = ((dwPlayerColour >> 8 & 0xFF) + 255) >> 1;
    const uint32_t b = ((dwPlayerColour >> 16 & 0xFF) + 255) >> 1;
    return r << 16 | g << 8 | b;
}

float RallySpinAngle(uint32_t dwElapsedMs)
{
    return float(dwElapsedMs) / 1000.0f * kSpinPerSecond;
}

CRallyMarker::CRallyMarker() : CGameObject(nullptr, nullptr)
{
    m_oiMarkedObject = 0xFFFF;
    m_wPlayer = g_nLocalPlayer;
    CPlayer* pPlayer = g_nLocalPlayer < kPlayerCount ? &g_aPlayers[g_nLocalPlayer] : nullptr;
    Init(g_pWaypointModel, pPlayer, 1);
    const uint32_t dwColour = RallyLightColour(pPlayer ? pPlayer->GetColour() : 0xFFFFFF);
    C3DObject* pLight = CreateHeadLight(kLightSize, dwColour, 1);
    float fTop = 0.0f;
    if (pModel) {
        Vec3 vMin, vMax;
        pModel->GetBounds(&vMin, &vMax);
        fTop = vMax.y;
    }
    pLight->SetPosition(0.0f, fTop, 0.0f);
    Attach(pLight, 1);
    m_dwLastSpin = 0;
    m_bLightsOn = 1;
}

CRallyMarker::~CRallyMarker() = default;

int CRallyMarker::Render()
{
    if (C3DObject* pLight = pFirstChild) {
        // The unsigned difference stays right when the millisecond clock wraps past zero.
        pLight->RotateY(RallySpinAngle(g_dwGameTime - m_dwLastSpin));
        pLight->UpdateTransform(0);
        m_dwLastSpin = g_dwGameTime;
    }
    return C3DObject::Render();
}

bool CRallyMarker::OnClick()
{
    // 0xFFFF means no building is set; then, or when it is dead, the selection stays untouched.
    CGameObject* pBuilding = m_oiMarkedObject != 0xFFFF ? GetGameObject(m_oiMarkedObject) : nullptr;
    if (!pBuilding || !pBuilding->IsAlive())
        return false;
    SelectSingleObject(pBuilding, true);
    return true;
}
