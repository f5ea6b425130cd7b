/*
 * Keeps a local copy of the lobby server's clans and turns clicks into request messages. Answers
 * enter through OnApplicationMessage, which works out their length, and OnNetMessage passes them
 * to the readers, then refills the lists and recomputes the buttons. The clan map, the own clan id
 * and the two list selections are the shared state, and lists and buttons are derived from them. A
 * chosen clan takes precedence over the own clan, so own-clan and clan-list answers clear the
 * choice before refilling. The create-clan screen runs modally on top and sends its own request.
 */
#include "lobby/ClansWindow.h"

#include "gui/DDControls.h"
#include "gui/DDListBox.h"
#include "gui/MenuParts.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyModel.h"
#include "lobby/LobbyProtocol.h"
#include "lobby/LobbyWrappers.h"
#include "net/MenuControls.h"
#include "net/NetDPlay.h"
#include "shell/GameText.h"

#include "3derr.h"

#include <cstring>
#include <vector>

namespace {

// The layouts of the answers.
constexpr size_t kClanListHeader = 8;  // type, count
constexpr size_t kClanInfoHeader = 80; // type, clan id, flags, name[64], member count
// Three words take 12 bytes and the name 64, so the count sits at 76 and the first member starts
// at 80.
constexpr size_t kClanInfoCountAt = 76;

// Game texts of the window.
enum : int {
    TEXT_CLAN_NAME = 54,
    TEXT_CLAN_HEADING = 973,
    TEXT_MEMBER_HEADING = 974,
    TEXT_CLAN_OPEN = 975,
    TEXT_CLAN_CLOSED = 976,
};

constexpr const char* kModels = "clans ";

uint32_t Word(const uint8_t* p, size_t at) { return ReadLobbyWord(p + at); }

// A name of a fixed 64-byte field, kept to its 63 characters whether or not it ends in time.
std::string FieldName(const uint8_t* p)
{
    // The length search is bounded, so a field without a terminating zero is not read past its
    // end.
    const char* psz = reinterpret_cast<const char*>(p);
    return std::string(psz, strnlen(psz, kLobbyNameField - 1));
}

// The entries of a list whose count sits in the message: whether count entries of that size
// fit behind the header.
bool EntriesFit(size_t cb, size_t cbHeader, uint32_t dwCount, size_t cbEntry)
{
    // Dividing the room left, instead of multiplying the count, keeps a huge count from
    // overflowing; the first test keeps the subtraction from wrapping. With 100 bytes, a header of
    // 8 and entries of 40, 92 / 40 gives 2: a count of 2 passes, 3 is refused.
    return cb >= cbHeader && dwCount <= (cb - cbHeader) / cbEntry;
}

// The list's chosen entry's data; false when nothing is chosen.
bool SelectedData(const CDDListBox* pList, int32_t* pnData)
{
    if (!pList) return false;
    const int nSel = pList->GetCurSel();
    // An index outside the list counts as no choice, and *pnData then keeps the caller's value.
    if (nSel < 0 || nSel >= pList->GetCount()) return false;
    *pnData = int32_t(pList->GetItemData(nSel));
    return true;
}

// Empties a list with nothing chosen.
void EmptyList(CDDListBox* pList)
{
    pList->SetCurSel(-1);
    pList->ResetContent();
}

// Adds a name as text (never as a format) with its id.
void AddEntry(CDDListBox* pList, const std::string& name, int32_t nId)
{
    const int nIndex = pList->AddText(name.c_str());
    // The id is stored unsigned and cast back to int32_t when read, so a negative id survives the
    // round trip. A negative index means there is no entry to attach it to.
    if (nIndex >= 0) pList->SetItemData(nIndex, DWORD(uint32_t(nId)));
}

// Chooses the entry of that id once the list is filled (a full list has dropped its first
// entries by then, moving the others up); false when it is not listed.
bool ChooseEntry(CDDListBox* pList, int32_t nId)
{
    for (int i = 0; i < pList->GetCount(); ++i)
        if (int32_t(pList->GetItemData(i)) == nId) {
            pList->SetCurSel(i);
            return true;
        }
    return false;
}

// A list of the window between x and x2 under its heading in menu font 2; the list's scroll
// bar of the menu look.
CDDListBox* AddHeadedList(CDDWindow* pWindow, int x, int x2, int nHeading, int nId)
{
    // Both columns use the same heights, the heading ending at 140 where the list begins; only the
    // x range differs.
    CDDStatic* pHeading = new CDDStatic(x, 116, x2, 140, GetGameText(nHeading), WS_VISIBLE);
    pHeading->SetFonts(GetMenuFont(2), nullptr);
    pWindow->AddChild(pHeading);
    const CMenuScrollParts parts;
    CDDListBox* pList = new CDDListBox(x, 140, x2, 320, nId, kClanListCapacity);
    pWindow->AddChild(pList);
    return pList;
}

void SendClanRequest(const std::vector<uint32_t>& words)
{
    // Each word takes 4 bytes, so a request of three words is 12 bytes long.
    std::vector<uint8_t> message(words.size() * 4);
    for (size_t i = 0; i < words.size(); ++i) WriteLobbyWord(message.data() + 4 * i, words[i]);
    SendToLobby(message.data(), message.size(), false);
}

} // namespace

// ---- The answers -------------------------------------------------------------------------------

bool ReadClanList(const uint8_t* p, size_t cb, LobbyClanMap* pClans)
{
    // The size is tested before the type word is read, so a message too short for the header is
    // refused unread.
    if (!p || cb < kClanListHeader || Word(p, 0) != LOBBY_CLAN_LIST) return false;
    const uint32_t dwCount = Word(p, 4);
    if (!EntriesFit(cb, kClanListHeader, dwCount, kLobbyClanListEntrySize)) return false;
    // The clans are gathered in a separate map and swapped in at the end, so the caller's map
    // changes in one step. Flags and members held before are lost with the swap and come back only
    // with a clan record.
    LobbyClanMap clans;
    for (uint32_t i = 0; i < dwCount; ++i) {
        const uint8_t* pEntry = p + kClanListHeader + kLobbyClanListEntrySize * i;
        CLobbyClan clan;
        clan.nClanId = int32_t(Word(pEntry, 0));
        clan.strName = FieldName(pEntry + 4);
        // If an id occurs twice, the later entry replaces the earlier one.
        clans[clan.nClanId] = clan;
    }
    pClans->swap(clans);
    return true;
}

bool ReadClanInfo(const uint8_t* p, size_t cb, LobbyClanMap* pClans, int32_t* pnClanId)
{
    if (!p || cb < kClanInfoHeader || Word(p, 0) != LOBBY_CLAN_INFO) return false;
    const uint32_t dwCount = Word(p, kClanInfoCountAt);
    // Every refusal happens before the map is touched, since the indexing below adds the clan when
    // it is new.
    if (!EntriesFit(cb, kClanInfoHeader, dwCount, kLobbyClanMemberSize)) return false;
    const int32_t nClanId = int32_t(Word(p, 4));
    CLobbyClan& clan = (*pClans)[nClanId];
    clan.nClanId = nClanId;
    clan.dwFlags = Word(p, 8);
    clan.strName = FieldName(p + 12);
    // Clearing first makes members who are no longer in the record disappear instead of lingering
    // beside the new ones.
    clan.members.clear();
    for (uint32_t i = 0; i < dwCount; ++i) {
        const uint8_t* pEntry = p + kClanInfoHeader + kLobbyClanMemberSize * i;
        CLobbyClanMember member;
        member.nUserId = int32_t(Word(pEntry, 0));
        member.dwFlags = Word(pEntry, 4);
        member.strName = FieldName(pEntry + 8);
        clan.members[member.nUserId] = member;
    }
    if (pnClanId) *pnClanId = nClanId;
    return true;
}

std::string BuildCreateClanMessage(uint32_t dpidOwn, const std::string& name)
{
    // The eight zero bytes make room for the two words, which are then written in place.
    std::string message(8, '\0');
    WriteLobbyWord(reinterpret_cast<uint8_t*>(&message[0]), LOBBY_CREATE_CLAN);
    WriteLobbyWord(reinterpret_cast<uint8_t*>(&message[4]), dpidOwn);
    // The name is cut at its first zero; without one, find returns npos and substr takes it whole.
    // "Wolves" gives 8 + 6 + 1 = 15 bytes.
    message += name.substr(0, name.find('\0'));
    message.push_back('\0');
    return message;
}

// ---- The clans window ------------------------------------------------------------------------------

CClansWindow::CClansWindow()
{
    // The lists have to exist before the last call, because UpdateButtons reads their selections.
    LoadBackgroundModels(kModels);
    AddBackButton();
    m_pClanList = AddHeadedList(this, 80, 260, TEXT_CLAN_HEADING, CLANS_CLAN_LIST);
    m_pMemberList = AddHeadedList(this, 300, 480, TEXT_MEMBER_HEADING, CLANS_MEMBER_LIST);
    // The buttons start hidden; the update shows those the situation allows.
    AddChild(new CDDButton(510, 140, 630, 164, "Join Clan", CLANS_JOIN, 0));
    // Join and Leave share one rectangle: Join needs a clan that is not the own one, Leave needs
    // the own one, so they never show together.
    AddChild(new CDDButton(510, 140, 630, 164, "Leave Clan", CLANS_LEAVE, 0));
    AddChild(new CDDButton(510, 170, 630, 194, "Create Clan", CLANS_CREATE, 0));
    // This shares its place with Create Clan, which shows only without an own clan, while the
    // toggle needs the administrator of the own clan.
    AddChild(new CDDCheckButton(510, 170, 630, 194, GetGameText(TEXT_CLAN_CLOSED), CLANS_OPEN_TOGGLE, 0));
    AddChild(new CDDButton(510, 200, 630, 224, "boot member", CLANS_BOOT, 0));
    AddChild(new CDDButton(510, 230, 630, 254, "make admin", CLANS_MAKE_ADMIN, 0));
    RequestClans();
    // No answer has been taken yet, so the map is empty and only Create Clan is shown.
    UpdateButtons();
}

const CLobbyClan* CClansWindow::FindClan(int32_t nClanId) const
{
    // A lookup with find leaves the map unchanged for an unknown id. The returned pointer holds
    // only until the clan leaves the map, so it is not to be kept across an answer.
    const auto it = m_Clans.find(nClanId);
    return it == m_Clans.end() ? nullptr : &it->second;
}

int32_t CClansWindow::GetSelectedClan() const
{
    int32_t nClanId = 0;
    // With no choice and no own clan the result is kNoClan, so callers test for 1 or more before
    // looking the clan up.
    return SelectedData(m_pClanList, &nClanId) ? nClanId : m_nOwnClan;
}

bool CClansWindow::GetSelectedMember(int32_t* pnUserId) const { return SelectedData(m_pMemberList, pnUserId); }

bool CClansWindow::IsButtonShown(int nId)
{
    const CDDWindow* pButton = GetDlgItem(nId);
    // A control that does not exist counts as hidden.
    return pButton && (pButton->GetStyle() & WS_VISIBLE) != 0;
}

// With nothing chosen, GetSelectedClan falls back to the own clan, so the next refill selects that
// one.
void CClansWindow::ClearClanSelection() { m_pClanList->SetCurSel(-1); }

void CClansWindow::FillClanList()
{
    // The id is read before the list is emptied, because emptying also drops the selection.
    const int32_t nRemembered = GetSelectedClan();
    EmptyList(m_pClanList);
    for (const auto& [nClanId, clan] : m_Clans) AddEntry(m_pClanList, clan.strName, nClanId);
    // The former choice is restored by id, else the own clan is chosen. With clan 7 chosen and own
    // clan 3, a new list without 7 selects 3; if neither is listed, nothing is chosen.
    if (!ChooseEntry(m_pClanList, nRemembered)) ChooseEntry(m_pClanList, m_nOwnClan);
    // The members depend on the clan just chosen, so their list is filled last.
    FillMemberList();
}

void CClansWindow::FillMemberList()
{
    int32_t nRemembered = 0;
    const bool bRemembered = GetSelectedMember(&nRemembered);
    EmptyList(m_pMemberList);
    const int32_t nClanId = GetSelectedClan();
    const CLobbyClan* pClan = nClanId >= 1 ? FindClan(nClanId) : nullptr;
    // A clan known only from the clan list has no members here until its record arrives, so the
    // list stays empty until then.
    if (pClan)
        for (const auto& [nUserId, member] : pClan->members) AddEntry(m_pMemberList, member.strName, nUserId);
    // If the shown clan has changed, the remembered user is usually not listed and no member is
    // chosen.
    if (bRemembered) ChooseEntry(m_pMemberList, nRemembered);
    UpdateButtons();
}

void CClansWindow::UpdateButtons()
{
    const int32_t nOwnUser = g_LobbyModel.m_nUserId;
    const int32_t nClanId = GetSelectedClan();
    const CLobbyClan* pClan = nClanId >= 1 ? FindClan(nClanId) : nullptr;
    const bool bOpen = pClan && (pClan->dwFlags & kClanFlagOpen);
    const bool bMine = pClan && nClanId == m_nOwnClan;
    // Administration is recognised only while the own clan is the shown one and its record, with
    // the own user in it, has been received.
    bool bAdmin = false;
    if (bMine) {
        const auto it = pClan->members.find(nOwnUser);
        bAdmin = it != pClan->members.end() && (it->second.dwFlags & kClanMemberAdmin);
    }
    int32_t nMember = 0;
    // The own user does not count as a choice, so an administrator is not offered to boot or
    // promote himself.
    const bool bChosen = GetSelectedMember(&nMember) && nMember != nOwnUser;
    ShowControl(GetDlgItem(CLANS_JOIN), bOpen && !bMine);
    ShowControl(GetDlgItem(CLANS_LEAVE), bMine);
    ShowControl(GetDlgItem(CLANS_CREATE), m_nOwnClan < 1);
    ShowControl(GetDlgItem(CLANS_BOOT), bAdmin && bChosen);
    ShowControl(GetDlgItem(CLANS_MAKE_ADMIN), bAdmin && bChosen);
    if (CDDCheckButton* pToggle = dynamic_cast<CDDCheckButton*>(GetDlgItem(CLANS_OPEN_TOGGLE))) {
        ShowControl(pToggle, bAdmin);
        // The check and the text are set from the clan's flags each time, which overrides the flip
        // a click has made once the record is in.
        pToggle->SetCheck(bAdmin && bOpen ? 1 : 0);
        pToggle->SetText(GetGameText(bOpen ? TEXT_CLAN_OPEN : TEXT_CLAN_CLOSED));
    }
    Draw(true);
}

void CClansWindow::RequestClans() { SendClanRequest({LOBBY_CLAN_LIST_REQUEST, g_LobbyModel.m_dpidOwn}); }

void CClansWindow::RequestClan(int32_t nClanId)
{
    // This lets callers pass the own or the selected clan without testing for kNoClan.
    if (nClanId < 1) return;
    SendClanRequest({LOBBY_CLAN_REQUEST, g_LobbyModel.m_dpidOwn, uint32_t(nClanId)});
}

void CClansWindow::SendOperation(int32_t nUserId, int32_t nClanId, uint32_t dwOperation)
{
    // Unlike the other requests, this one carries the user id in its second word, not the own
    // DPID.
    SendClanRequest({LOBBY_CLAN_OPERATION, uint32_t(nUserId), uint32_t(nClanId), dwOperation});
}

void CClansWindow::OnCommand(int nId)
{
    const int32_t nOwnUser = g_LobbyModel.m_nUserId;
    switch (nId) {
    case CLANS_JOIN: {
        const int32_t nClanId = GetSelectedClan();
        SendOperation(nOwnUser, nClanId, CLANOP_JOIN);
        // The own clan is set without waiting for the server; a later own-clan answer overwrites
        // it.
        m_nOwnClan = nClanId;
        SendOperation(nOwnUser, nClanId, CLANOP_JOINED);
        RequestClans();
        break;
    }
    case CLANS_LEAVE:
        // The request needs the own clan id, so it goes out before the id is forgotten.
        SendOperation(nOwnUser, m_nOwnClan, CLANOP_LEAVE);
        m_nOwnClan = kNoClan;
        RequestClans();
        UpdateButtons();
        break;
    case CLANS_CREATE: {
        // The server answers a new clan with the own clan and the list at once: on a near
        // server they come while the create-clan screen still plays its way out, and this
        // window, beneath it on the stack, takes them then. The own clan is forgotten only
        // when no answer told it meanwhile, else the founder would stay clanless here.
        const int nAnswersBefore = m_nOwnClanAnswers;
        if (RunCreateClanWindow()) {
            if (m_nOwnClanAnswers == nAnswersBefore) m_nOwnClan = kNoClan;
            ClearClanSelection();
            FillClanList();
        }
        break;
    }
    case CLANS_BOOT:
    case CLANS_MAKE_ADMIN: {
        int32_t nMember = 0;
        if (!GetSelectedMember(&nMember)) break;
        if (nId == CLANS_BOOT) {
            // A boot is the leave operation sent with the other member's user id.
            SendOperation(nMember, m_nOwnClan, CLANOP_LEAVE);
        } else {
            // The new administrator is named before the own user gives the role up, so the
            // requests do not ask for a clan without one in between.
            SendOperation(nMember, m_nOwnClan, CLANOP_MAKE_ADMIN);
            SendOperation(nOwnUser, m_nOwnClan, CLANOP_GIVE_UP_ADMIN);
        }
        RequestClan(m_nOwnClan);
        break;
    }
    case CLANS_OPEN_TOGGLE: {
        // The toggle has flipped with the click: checked now means it read closed when clicked.
        const CDDToggle* pToggle = dynamic_cast<const CDDToggle*>(GetDlgItem(CLANS_OPEN_TOGGLE));
        // An unchecked or absent toggle sends the close operation.
        SendOperation(nOwnUser, m_nOwnClan, pToggle && pToggle->GetCheck() ? CLANOP_OPEN : CLANOP_CLOSE);
        RequestClan(m_nOwnClan);
        break;
    }
    // A click on a clan only asks for its record; the member list is refilled when that answer is
    // taken.
    case CLANS_CLAN_LIST: RequestClan(GetSelectedClan()); break;
    case CLANS_MEMBER_LIST: UpdateButtons(); break;
    default: break;
    }
}

LRESULT CClansWindow::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        const int nId = int(LOWORD(wParam));
        switch (nId) {
        case 2:
            EndDialog(2);
            return 1;
        case CLANS_JOIN:
        case CLANS_LEAVE:
        case CLANS_CREATE:
        case CLANS_BOOT:
        case CLANS_MAKE_ADMIN:
        case CLANS_OPEN_TOGGLE:
            // A button acts only while it shows.
            if (IsButtonShown(nId)) OnCommand(nId);
            // The command counts as handled even when the button is hidden, so it does not reach
            // the base class.
            return 1;
        case CLANS_CLAN_LIST:
        case CLANS_MEMBER_LIST: OnCommand(nId); return 1;
        default: break;
        }
    }
    return CMenuScreen::WndProc(msg, wParam, lParam);
}

void CClansWindow::OnApplicationMessage(void* pConnection, void* pMessage, uint32_t, uint32_t)
{
    // Only the lobby connection carries the answers; what it offers the screens has passed the
    // lobby's checked reader, so the entries its count gives lie inside the message.
    if (pConnection != &g_LobbyDPlay || !pMessage) return;
    const auto* p = static_cast<const uint8_t*>(pMessage);
    switch (Word(p, 0)) {
    case LOBBY_OWN_CLAN: OnNetMessage(p, kClanListHeader); break;
    // No length comes with the message, so it is rebuilt from the count: the header plus that many
    // entries.
    case LOBBY_CLAN_LIST: OnNetMessage(p, kClanListHeader + size_t(Word(p, 4)) * kLobbyClanListEntrySize); break;
    case LOBBY_CLAN_INFO:
        OnNetMessage(p, kClanInfoHeader + size_t(Word(p, kClanInfoCountAt)) * kLobbyClanMemberSize);
        break;
    default: break;
    }
}

void CClansWindow::OnNetMessage(const uint8_t* p, size_t cb)
{
    // The type word itself needs 4 bytes; each case then checks the rest of its own layout.
    if (!p || cb < 4) return;
    switch (Word(p, 0)) {
    case LOBBY_OWN_CLAN:
        if (cb < 8) return;
        m_nOwnClan = int32_t(Word(p, 4));
        ++m_nOwnClanAnswers;
        ClearClanSelection();
        FillClanList();
        UpdateButtons();
        break;
    case LOBBY_CLAN_LIST:
        // After a refusal the map, the lists and the selection stay as they were.
        if (!ReadClanList(p, cb, &m_Clans)) {
            EngineTrace("A clan list of %zu bytes was refused: its clans do not fit it", cb);
            return;
        }
        ClearClanSelection();
        FillClanList();
        // The fresh list holds no flags or members, so the own clan's record is asked for again;
        // without it the administrator's buttons would stay hidden.
        RequestClan(m_nOwnClan);
        UpdateButtons();
        break;
    case LOBBY_CLAN_INFO: {
        int32_t nClanId = 0;
        if (!ReadClanInfo(p, cb, &m_Clans, &nClanId)) {
            EngineTrace("A clan record of %zu bytes was refused: its members do not fit it", cb);
            return;
        }
        EngineTrace("The clans window holds clan %d with %zu members", int(nClanId), m_Clans[nClanId].members.size());
        // The selection is not cleared here, unlike for the other two answers, so the clan whose
        // record the user asked for by clicking stays chosen.
        FillClanList();
        UpdateButtons();
        break;
    }
    default: break;
    }
}

bool RunClansWindow()
{
    CClansWindow window;
    return window.DoModal() == 1;
}

// ---- The create-clan screen -------------------------------------------------------------------------

CCreateClanWindow::CCreateClanWindow()
{
    LoadBackgroundModels(kModels);
    AddOKButton();
    AddBackButton();
    CDDStatic* pLabel = new CDDStatic(120, 120, 314, 144, GetGameText(TEXT_CLAN_NAME), WS_VISIBLE | SS_RIGHT);
    pLabel->SetFonts(GetMenuFont(2), nullptr);
    AddChild(pLabel);
    // The name's field holds what the answers' 64-byte name fields can carry.
    CDDEdit* pName = new CDDEdit(320, 120, 520, 144, "", CLANS_NAME_EDIT, int(kMaxClanNameLength));
    pName->SetStyle(WS_VISIBLE | WS_TABSTOP);
    pName->SetFonts(GetMenuFont(2), GetMenuFont(3));
    AddChild(pName);
    // This comes last because it reads the name field and shows or hides the OK button, which both
    // have to exist.
    UpdateOkButton();
}

std::string CCreateClanWindow::GetName()
{
    // The buffer starts zeroed, so a missing field gives an empty name and OK stays hidden.
    char szName[kLobbyNameField + 1] = {};
    if (GetDlgItem(CLANS_NAME_EDIT)) GetDlgItemText(CLANS_NAME_EDIT, szName, int(sizeof szName));
    return szName;
}

void CCreateClanWindow::UpdateOkButton()
{
    ShowMenuButton(this, 1, GetName().size() >= kMinClanNameLength);
    Draw(true);
}

LRESULT CCreateClanWindow::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        switch (LOWORD(wParam)) {
        case 1: {
            // The command is ignored while OK is hidden, which keeps a name below the minimum
            // length from being sent.
            if (!IsMenuButtonShown(this, 1)) return 1;
            const std::string message = BuildCreateClanMessage(g_LobbyModel.m_dpidOwn, GetName());
            SendToLobby(message.data(), message.size(), false);
            EndDialog(1);
            return 1;
        }
        case 2:
            EndDialog(2);
            return 1;
        // The field's message goes on to the base class after the button has been updated.
        case CLANS_NAME_EDIT: UpdateOkButton(); break;
        default: break;
        }
    }
    return CMenuScreen::WndProc(msg, wParam, lParam);
}

bool RunCreateClanWindow()
{
    CCreateClanWindow window;
    return window.DoModal() == 1;
}
