// The computer player's think cycle and its surrender offer.
#include "CompPlayer.h"

#include "AIOrders.h"
#include "match/Countries.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "campaign/Career.h"
#include "match/Slices.h"
#include "objects/Armed.h"
#include "objects/GameObject.h"
#include "shell/GameText.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"

#include <cstdio>


// Runs one think cycle of a computer player and offers its surrender to the local player. Update
// first considers surrender, then waits for set-up, unit selection and the think interval, updates
// the tasks, and draws a domain and a template for a new plan unless a pending plan was just
// executed. The draws use no random source: two global counters, shared by the computer players,
// step through the weights. The order in which players think therefore affects what each one
// draws.
int32_t g_nDomainChoiceCounter = 59;
int32_t g_nTemplateChoiceCounter = 59;

namespace {
CSurrenderAnswerer* s_pSurrenderAnswerer = nullptr;
} // namespace

// The pointer is kept, not owned, so the answerer must outlive its use here; null brings back the
// dialog.
void SetSurrenderAnswerer(CSurrenderAnswerer* pAnswerer) { s_pSurrenderAnswerer = pAnswerer; }

namespace {

constexpr uint32_t kTypeArmed = 0x800;
constexpr int32_t kSurrenderRecheck = 750;
constexpr float kSurrenderRatio = 0.05f;
constexpr int kResignSize = 16;
constexpr int kAnswerYes = 6;

bool Alive(uint16_t oi) { return oi != kNoObject && GetGameObject(oi) != nullptr; }

// A null passed to a %s conversion is undefined behaviour, so a missing text becomes an empty one.
const char* TextOr(int nIndex)
{
    const char* psz = GetGameText(nIndex);
    return psz ? psz : "";
}

} // namespace

// From the same start values, the same weights drawn in the same order give the same choices
// again.
void ResetComputerPlayerDraws()
{
    g_nDomainChoiceCounter = 59;
    g_nTemplateChoiceCounter = 59;
}

// Steps the counter by 17 modulo the sum of the positive weights and picks the candidate whose
// running total first passes it. With weights 10, 30, 60 and the counter at 59, r is 76 and the
// totals 10, 40, 100 pick the third; the following draws give r = 93, the third again, then r =
// 10, the second, because 10 is not above 10. Candidates with zero or negative weight are never
// picked.
int DrawWeighted(const int32_t* anWeights, const int* anCandidates, int nCandidates, int32_t* pnCounter)
{
    int64_t nSum = 0;
    for (int i = 0; i < nCandidates; ++i)
        if (anWeights[i] > 0) nSum += anWeights[i];
    // Without a positive weight the result is 0, whether or not 0 is among the candidates, and the
    // counter stays as it was.
    if (nSum <= 0) return 0;
    // The sum is 64 bits wide so that large weights cannot overflow it; the remainder is then
    // stored as the next draw's starting point.
    const int64_t r = (int64_t(*pnCounter) + 17) % nSum;
    *pnCounter = int32_t(r);
    int64_t nTotal = 0;
    for (int i = 0; i < nCandidates; ++i) {
        if (anWeights[i] > 0) nTotal += anWeights[i];
        if (nTotal > r) return anCandidates[i];
    }
    return 0;
}

float GetArmedStrength(int nPlayer)
{
    if (nPlayer < 0 || nPlayer >= kPlayerCount) return 0.0f;
    float fSum = 0.0f;
    for (const auto& entry : g_aPlayers[nPlayer].m_ObjectsBySpec.m_BySpec) {
        for (const CGameObject* pObject : entry.second) {
            // The type bit is a cheap filter ahead of the dynamic_cast, which still decides
            // whether the object has firepower to add.
            if (!pObject || !(pObject->Type & kTypeArmed)) continue;
            if (const CArmed* pArmed = dynamic_cast<const CArmed*>(pObject)) fSum += float(pArmed->GetFirepower());
        }
    }
    return fSum;
}

float GetArmedStrengthRatio(int nPlayerA, int nPlayerB)
{
    return GetArmedStrength(nPlayerA) / GetArmedStrength(nPlayerB);
}

// Returns false with an empty string when the country has no name, and the caller then drops the
// offer. Players are numbered from 0 but shown from 1. The two languages place the country name
// differently, hence the separate formats.
bool FormatSurrenderQuestion(char* pszOut, size_t cbOut, int nCountry, int nPlayer, bool bFrench)
{
    if (!pszOut || cbOut == 0) return false;
    pszOut[0] = '\0';
    const char* pszCountry = bFrench ? GetCountryNameFrenchOf(nCountry) : GetCountryName(nCountry);
    if (!pszCountry || !*pszCountry) return false;
    // snprintf cuts a long text at the buffer's end.
    if (bFrench)
        std::snprintf(pszOut, cbOut, "Acceptez-vous la reddition %s (%s %d)?", pszCountry, TextOr(413), nPlayer + 1);
    else
        std::snprintf(pszOut, cbOut, "%s (%s %d) %s?", TextOr(1258), TextOr(413), nPlayer + 1, pszCountry);
    return true;
}

void CCompPlayer::CheckSurrender()
{
    if (IsMultiplayerGame() || g_bNetworkGame || g_bPlayingReplay) return;
    if (g_nAISlice <= m_nNextSurrenderCheck) return;
    // Set before the remaining tests, so a check that ends early also waits more than 750 slices
    // for the next one.
    m_nNextSurrenderCheck = g_nAISlice + kSurrenderRecheck;
    const int nLocal = int(g_nLocalPlayer);
    if (nLocal < 0 || nLocal >= kPlayerCount || nLocal == m_nPlayer) return;
    // A match watched without a human seat has a computer player at the local seat: nobody
    // there is asked.
    if (g_aPlayers[nLocal].m_bComputer) return;
    if (g_GameRules.SameTeam(m_nPlayer, nLocal)) return;
    // A strength of 40 against 1000 gives 0.04 and passes on to the question; 60 against 1000
    // gives 0.06 and ends the check.
    const float fRatio = GetArmedStrengthRatio(m_nPlayer, nLocal);
    // No strength on either side gives no number: it counts as beaten.
    if (fRatio >= kSurrenderRatio) return;
    // While the entry door stands, no surrender is offered, however weak the player is.
    if (Alive(m_oiEntryDoor)) return;
    char szQuestion[512];
    if (!FormatSurrenderQuestion(szQuestion, sizeof(szQuestion), g_aPlayers[m_nPlayer].m_nCountry, m_nPlayer,
                                 g_bLang3 != 0))
        return;
    const int nAnswer =
        s_pSurrenderAnswerer ? s_pSurrenderAnswerer->AnswerSurrender(szQuestion) : ShowSurrenderDialog(szQuestion);
    if (nAnswer == kAnswerYes) AcceptSurrender();
}

int CCompPlayer::Update()
{
    CheckSurrender();
    if (!m_bSetUp) {
        // Set-up is started at slice 0 and nowhere else in this method; until m_bSetUp holds,
        // calls end here.
        if (g_nAISlice == 0) SetUpForMatch();
        return 0;
    }
    if (g_GameRules.HasSelectionTime() && !g_GameRules.IsSelectionDone(m_nPlayer)) return 0;
    const uint32_t dwInterval = uint32_t(GetPlayerDivision()) * 450u;
    if (g_dwGameTime < uint32_t(m_dwLastThinkTime) + dwInterval) return 0;
    m_dwLastThinkTime = int32_t(g_dwGameTime);
    // Tasks are updated on each think, before the plan, so they also run in cycles that draw
    // nothing new.
    UpdateAllTasks();
    if (ExecutePendingPlan()) return 0;
    const int nDomain = ChooseDomain();
    UpdateTemplateWeights(nDomain);
    const int nTemplate = ChooseTemplate(nDomain);
    // The plan is stored for a later think to execute. Its time lies 10 before the next think is
    // due: with a division of 2 the interval is 900, so a think at 5000 stores 5890 and the next
    // comes at 5900 or later.
    m_anPendingPlan[0] = 1;
    m_anPendingPlan[1] = int32_t(g_dwGameTime + dwInterval - 10u);
    m_anPendingPlan[2] = nDomain;
    m_anPendingPlan[3] = nTemplate;
    return 0;
}

void CCompPlayer::UpdateAllTasks()
{
    for (int nDomain = 0; nDomain < kAIDomainCount; ++nDomain)
        for (int nRole = 0; nRole < kAITaskRoles; ++nRole) m_aChains[nRole][nDomain].UpdateAll();
}

// Resigns through the same order path as other computer orders instead of changing the match state
// here. The player number fills the last four of the message's 16 bytes.
void CCompPlayer::AcceptSurrender()
{
    alignas(4) uint8_t ab[kResignSize] = {};
    CGameMessage* pMessage = reinterpret_cast<CGameMessage*>(ab);
    pMessage->Clear(CMD_RESIGN, kResignSize);
    WriteMessageI32(ab, 12, m_nPlayer);
    IssueComputerOrder(pMessage);
}

// Looping over domains rather than over the three m_anDomain entries counts a domain once even if
// it is entered twice. Without a match the draw yields 0.
int CCompPlayer::ChooseDomain()
{
    int32_t anWeights[kAIDomainCount];
    int anCandidates[kAIDomainCount];
    int n = 0;
    for (int nDomain = 0; nDomain < kAIDomainCount; ++nDomain) {
        if (m_anDomain[0] != nDomain && m_anDomain[1] != nDomain && m_anDomain[2] != nDomain) continue;
        anWeights[n] = m_Prefs.m_aDomains[nDomain].m_nWeight;
        anCandidates[n] = nDomain;
        ++n;
    }
    return DrawWeighted(anWeights, anCandidates, n, &g_nDomainChoiceCounter);
}

void CCompPlayer::UpdateTemplateWeights(int nDomain)
{
    if (nDomain < 0 || nDomain >= kAIDomainCount) return;
    // Indexed by domain: 0 vehicle factory, 1 shipyard, 2 hangar. Member pointers let the static
    // table serve each player object.
    static const uint16_t CCompPlayer::*const kFactory[kAIDomainCount] = {
        &CCompPlayer::m_oiVehicleFactory, &CCompPlayer::m_oiShipyard, &CCompPlayer::m_oiHanger};
    const bool bFactory = Alive(this->*kFactory[nDomain]);
    // In capture the flag with 10 flags or fewer, the templates of the default case drop to weight
    // 0 even with a standing factory.
    const bool bUsable =
        bFactory && (!g_GameRules.IsCaptureTheFlag() || g_GameRules.GetFlagCount() > 10);
    const bool bBaseReady = !IsBaseIncomplete() && Alive(m_oiEntryDoor);
    CAIUnitTemplate* aTemplates = m_Prefs.m_aDomains[nDomain].m_aTemplates;
    for (int t = 0; t < kAITemplateCount; ++t) {
        CAIUnitTemplate& tpl = aTemplates[t];
        switch (t) {
        case 0: tpl.m_nWeight = tpl.m_nBaseWeight; break;
        case 2: tpl.m_nWeight = bBaseReady ? tpl.m_nBaseWeight : 0; break;
        case 9: case 10: case 11: tpl.m_nWeight = bFactory ? tpl.m_nBaseWeight : 0; break;
        // These two keep whatever weight they already have; the draw in ChooseTemplate still
        // includes them.
        case 15: case 16: break;
        default: tpl.m_nWeight = bUsable ? tpl.m_nBaseWeight : 0; break;
        }
    }
}

// Reads the current weights, so UpdateTemplateWeights must have run for the same domain first, as
// Update does. Candidates equal their indices, and template 0 is also the result when no weight is
// positive.
int CCompPlayer::ChooseTemplate(int nDomain)
{
    if (nDomain < 0 || nDomain >= kAIDomainCount) return 0;
    int32_t anWeights[kAITemplateCount];
    int anCandidates[kAITemplateCount];
    for (int t = 0; t < kAITemplateCount; ++t) {
        anWeights[t] = m_Prefs.m_aDomains[nDomain].m_aTemplates[t].m_nWeight;
        anCandidates[t] = t;
    }
    return DrawWeighted(anWeights, anCandidates, kAITemplateCount, &g_nTemplateChoiceCounter);
}

bool CCompPlayer::IsBaseIncomplete() const
{
    if (!Alive(m_oiOilRefinery) || !Alive(m_oiPowerStation)) return true;
    for (uint16_t oi : m_aoiStandardBuilding)
        if (!Alive(oi)) return true;
    return false;
}
