/*
 * Lets the player pick the countries of the computer allies for a tournament with teams of two or
 * four. The arrows, the globe and the list all set m_nSelected, and Update then derives the button
 * states, the list selection and the globe links from it and from the list. The list itself is the
 * only store of the choice until OK, when StoreAllies copies it into the set-up. OK is accepted
 * only with exactly m_nAllies entries.
 */
#include "CampaignScreens.h"

#include "gui/BitmapButton.h"
#include "gui/DDControls.h"
#include "gui/DDListBox.h"
#include "gui/Menu3D.h"
#include "gui/MenuParts.h"
#include "match/Countries.h"
#include "match/GameSetup.h"
#include "setup/SpinningGlobe.h"
#include "shell/GameText.h"

#include <cstdio>
#include <tuple>

namespace {

const Vec3 kGlobePlace(-181.0f, 67.0f, -114.0f);

// Changes just the visible bit and keeps the other styles; an id without a control is ignored.
// Nothing is redrawn here, so callers follow up with Draw.
void SetVisible(CDDDialog* pScreen, int nId, bool bVisible)
{
    if (CDDWindow* p = pScreen->GetDlgItem(nId))
        p->SetStyle(bVisible ? (p->GetStyle() | WS_VISIBLE) : (p->GetStyle() & ~WS_VISIBLE));
}

bool IsCountry(int n) { return n >= 1 && n <= kCountryCount; }

} // namespace

// The count leaves out the player: 1 for teams of two, 3 for teams of four, 0 without either flag.
// If both flags are set, the smaller team wins.
int AllyCountOfFlags(uint32_t dwFlags)
{
    if (dwFlags & TFLAG_TWO_A_TEAM) return 1;
    if (dwFlags & TFLAG_FOUR_A_TEAM) return 3;
    return 0;
}

CSelectAlliesScreen::CSelectAlliesScreen(CGameSetup* pSetup) : m_pSetup(pSetup)
{
    m_nAllies = AllyCountOfFlags(uint32_t(pSetup->m_Settings.m_nTournamentFlags));
    LoadBackgroundModels("selectallies");
    AddOKButton();
    AddBackButton();
    // In this set-up the m_nTeam field of slot 0 carries a country index, not a team index.
    m_nPlayerCountry = pSetup->m_aPlayers[0].m_nTeam;
    // The player's own country, or the first when the set-up holds none.
    m_nSelected = IsCountry(m_nPlayerCountry) ? m_nPlayerCountry : 1;
    CMenuScrollParts scrollParts;
    AddCampaignLabel(this, 88, 82, 224, 102, 0, GetGameText(425), SS_CENTER, 3);
    m_pGlobe = new CSpinningGlobe(&kGlobePlace, IDC_ALLY_GLOBE);
    AddChild(m_pGlobe);
    m_LoopModels.push_back(m_pGlobe->GetGlobe());
    m_pGlobe->SelectCountry(m_nSelected);
    AddCampaignLabel(this, 270, 170, 500, 195, IDC_ALLY_COUNTRY, "", 0, 4);
    for (const auto& [nId, pszModel, nKey] : {std::tuple<int, const char*, int>{IDC_ALLY_LEFT, "left", VK_LEFT},
                                              {IDC_ALLY_RIGHT, "right", VK_RIGHT}}) {
        C3DButton* pArrow = new C3DButton(&kGlobePlace, nId, pszModel, nullptr);
        pArrow->m_nHotKey = nKey;
        AddChild(pArrow);
        m_LoopModels.push_back(pArrow->m_pModel);
    }
    for (const auto& [nId, nText, nTop] : {std::tuple<int, int, int>{IDC_ALLY_ADD, 426, 280}, {IDC_ALLY_REMOVE, 427, 320}}) {
        CBitmapButton* pButton = new CBitmapButton(269, nTop, 419, nTop + 20, nId, GetGameText(nText), nullptr);
        pButton->SetFonts(GetMenuFont(2), GetMenuFont(3));
        pButton->SetColors(COLORREF(0), COLORREF(-1));
        AddChild(pButton);
    }
    AddCampaignLabel(this, 415, 240, 585, 260, 0, GetGameText(428), SS_CENTER, 3);
    m_pList = new CDDListBox(415, 260, 585, 360, IDC_ALLY_LIST, 128);
    m_pList->SetColors(COLORREF(0), COLORREF(-1));
    m_pList->SetFonts(GetMenuFont(2), GetMenuFont(3));
    m_pList->SetStyle(WS_VISIBLE | WS_TABSTOP);
    AddChild(m_pList);
    char sz[320];
    std::snprintf(sz, sizeof sz, "%s: %s", GetGameText(429), IsCountry(m_nPlayerCountry) ? GetCountryName(m_nPlayerCountry) : "");
    AddCampaignLabel(this, 60, 340, 600, 365, 0, sz, 0, 2);
    std::snprintf(sz, sizeof sz, "%s: %d", GetGameText(430), int(m_nAllies));
    AddCampaignLabel(this, 60, 365, 600, 390, 0, sz, 0, 2);
    // Comes last because Update uses the list, the globe and the buttons created above. It also
    // sets their first visibility: with no allies to pick, OK shows at once and Add stays hidden.
    Update();
    Draw(true);
}

void CSelectAlliesScreen::Update()
{
    // The 3D buttons find where they are on the screen in their own update: without it OK and
    // the arrows could not be clicked.
    CMenuScreen::Update();
    const char* pszName = GetCountryName(m_nSelected);
    SetDlgItemText(IDC_ALLY_COUNTRY, pszName);
    const int i = m_pList->FindString(pszName);
    SetVisible(this, IDC_ALLY_ADD, m_nSelected != m_nPlayerCountry && m_pList->GetCount() < m_nAllies && i == -1);
    // Choosing a country that is already an ally selects its row, so that Remove acts on it. For
    // other countries the list selection stays as it was.
    if (i >= 0) m_pList->SetCurSel(i);
    SetVisible(this, IDC_ALLY_REMOVE, m_pList->GetCount() > 0 && m_pList->GetCurSel() >= 0);
    SetVisible(this, IDC_CAMPAIGN_OK, m_pList->GetCount() == m_nAllies);
    m_pGlobe->SelectCountry(m_nSelected);
    // The links are rebuilt from the whole list on each update, so the old ones go first;
    // otherwise a removed ally would keep its line.
    m_pGlobe->ClearLinks();
    for (int n = 0; n < m_pList->GetCount(); ++n)
        m_pGlobe->AddCountryLink(m_nPlayerCountry, GetCountryIndex(m_pList->GetItemText(n)), 0xFFFFFFFF);
}

// Repeats the conditions under which Update shows the button, so a change to one must be made to
// the other. Refusing a country already listed keeps the allies distinct.
void CSelectAlliesScreen::AddAlly()
{
    // Add is hidden when the country cannot be taken; a keyboard press must not add it either.
    const char* pszName = GetCountryName(m_nSelected);
    if (m_nSelected != m_nPlayerCountry && m_pList->GetCount() < m_nAllies && m_pList->FindString(pszName) < 0)
        m_pList->AddText(pszName);
    Update();
    Draw(true);
}

// Removes the row selected in the list, which need not be the country in m_nSelected. Without a
// selection it only refreshes.
void CSelectAlliesScreen::RemoveAlly()
{
    if (m_pList->GetCurSel() >= 0) m_pList->DeleteString(m_pList->GetCurSel());
    Update();
    Draw(true);
}

// The list holds names, so each is turned back into a country index before it goes into the first
// reserved field of m_aTeams. The extra limits keep both the list and the slot array within
// bounds.
void CSelectAlliesScreen::StoreAllies()
{
    for (int i = 0; i < m_nAllies && i < m_pList->GetCount() && i < kSetupSlots; ++i)
        m_pSetup->m_aTeams[i].m_anReserved[0] = GetCountryIndex(m_pList->GetItemText(i));
}

LRESULT CSelectAlliesScreen::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_COMMAND) return CMenuScreen::WndProc(msg, wParam, lParam);
    switch (int(LOWORD(wParam))) {
    case IDC_CAMPAIGN_OK:
        // OK by keyboard with too few allies is ignored: the team would lack members.
        if (m_pList->GetCount() != m_nAllies) return 1;
        StoreAllies();
        EndDialog(1);
        return 1;
    case IDC_CAMPAIGN_BACK: EndDialog(2); return 1;
    case IDC_ALLY_LIST:
        if (HIWORD(wParam) == 1 && m_pList->GetCurSel() >= 0) {
            const int n = GetCountryIndex(m_pList->GetItemText(m_pList->GetCurSel()));
            if (IsCountry(n)) m_nSelected = n;
            Update();
            Draw(true);
        }
        return 1;
    case IDC_ALLY_ADD: AddAlly(); return 1;
    case IDC_ALLY_REMOVE: RemoveAlly(); return 1;
    // The globe sends the clicked country in the high word; a value outside the country range
    // leaves the selection unchanged.
    case IDC_ALLY_GLOBE: {
        const int n = int(HIWORD(wParam));
        if (IsCountry(n)) m_nSelected = n;
        Update();
        Draw(true);
        return 1;
    }
    case IDC_ALLY_LEFT:
        // Stepping left from country 1 wraps to the last one, and the right arrow wraps the other
        // way, so m_nSelected stays a valid index.
        m_nSelected = m_nSelected - 1 < 1 ? kCountryCount : m_nSelected - 1;
        Update();
        Draw(true);
        return 1;
    case IDC_ALLY_RIGHT:
        m_nSelected = m_nSelected + 1 > kCountryCount ? 1 : m_nSelected + 1;
        Update();
        Draw(true);
        return 1;
    default: break;
    }
    return CMenuScreen::WndProc(msg, wParam, lParam);
}
