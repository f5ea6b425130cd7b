/*
 * Leads the player through the choice of joining or hosting, the protocol and the connection
 * details, and leaves the answers in the connection request. A settings screen loads the saved
 * values into the request, shows them, and on OK reads the controls back, checks them and saves
 * them if asked. The TCP/IP screen extends each of these steps with the host address, which only a
 * joining player has. The menus reset the global play state and close old connections before a new
 * choice is made. A separate wait window is drawn directly, outside any modal loop.
 */
#include "net/ConnectScreens.h"

#include "gui/ButtonMenu.h"
#include "gui/DDControls.h"
#include "lobby/LobbyLoginWindow.h"
#include "lobby/LobbySeams.h"
#include "match/MatchStart.h"
#include "net/LockStep.h"
#include "net/NetSeams.h"
#include "net/Sessions.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include "3derr.h"

#include <cstdio>
#include <cstring>

namespace {

// Matches the 64-byte name arrays of the request, which are filled with this as their size; the
// two must change together.
constexpr int kFieldChars = 64;
constexpr const char* kSection = "MultiPlay";

void CopyText(char* pszField, const char* pszText)
{
    // Text beyond 63 bytes is cut and the field is always terminated; null gives an empty field.
    std::snprintf(pszField, kFieldChars, "%s", pszText ? pszText : "");
}

} // namespace

// ---- The base screen ----------------------------------------------------------------------

CConnectionSettingsScreen::CConnectionSettingsScreen(CNetConnectRequest* pRequest, const char* pszScreenName)
    : m_pRequest(pRequest)
{
    // Room for a screen name of up to 10 characters, "J.bmp" and the terminator. "TCPIP" gives
    // "TCPIP.bmp" for the host and "TCPIPJ.bmp" for a joining player.
    char szTexture[16];
    std::snprintf(szTexture, sizeof szTexture, "%s%s", pszScreenName, IsHosting() ? ".bmp" : "J.bmp");
    AddTextureSubstitution("modem.bmp", szTexture);
    LoadBackgroundModels("multi");
    AddOKButton();
    AddBackButton();
    AddEditRow(0, CONNECT_NAME_EDIT);
    if (IsHosting()) AddEditRow(1, CONNECT_SESSION_EDIT);
    CDDCheckBox* pSave = new CDDCheckBox(0, 442, 200, 472, GetGameText(367), CONNECT_SAVE_BOX);
    pSave->SetFonts(GetMenuFont(2), GetMenuFont(3));
    pSave->SetColors(COLORREF(-1), COLORREF(-1));
    // With no stored setting the box starts ticked.
    pSave->SetCheck(ReadIniInt(kSection, "Save", 1) != 0 ? 1 : 0);
    AddChild(pSave);
}

CDDEdit* CConnectionSettingsScreen::AddEditRow(int nRow, int nId)
{
    // Row 0 spans y 119 to 143 and row 1 spans 179 to 203. Row 1 holds the session name when
    // hosting and the TCP/IP address when joining, so the two never meet.
    const int top = 119 + 60 * nRow;
    CDDEdit* pEdit = new CDDEdit(320, top, 520, top + 24, "", nId, kFieldChars);
    pEdit->SetStyle(WS_VISIBLE | WS_TABSTOP);
    pEdit->SetFonts(GetMenuFont(2), GetMenuFont(2));
    AddChild(pEdit);
    return pEdit;
}

void CConnectionSettingsScreen::SetEditText(int nId, const char* pszText)
{
    if (CDDWindow* pEdit = GetDlgItem(nId)) pEdit->SetText(pszText);
}

void CConnectionSettingsScreen::ReadEditText(int nId, char* pszBuffer, int cbBuffer)
{
    // Emptied first, so a control that does not exist reads as empty text, not as whatever the
    // buffer held.
    pszBuffer[0] = 0;
    if (GetDlgItem(nId)) GetDlgItemText(nId, pszBuffer, cbBuffer);
}

bool CConnectionSettingsScreen::Validate() const
{
    // A session name is asked only of the host, since a joining player has no field for it.
    return m_pRequest->m_szPlayerName[0] && (!IsHosting() || m_pRequest->m_szSessionName[0]);
}

void CConnectionSettingsScreen::ShowRequest()
{
    SetEditText(CONNECT_NAME_EDIT, m_pRequest->m_szPlayerName);
    if (IsHosting()) SetEditText(CONNECT_SESSION_EDIT, m_pRequest->m_szSessionName);
}

void CConnectionSettingsScreen::ReadControls()
{
    ReadEditText(CONNECT_NAME_EDIT, m_pRequest->m_szPlayerName, kFieldChars);
    if (IsHosting()) ReadEditText(CONNECT_SESSION_EDIT, m_pRequest->m_szSessionName, kFieldChars);
}

void CConnectionSettingsScreen::SaveSettings() const
{
    WriteIniString(kSection, "Name", m_pRequest->m_szPlayerName);
    if (IsHosting()) WriteIniString(kSection, "Session", m_pRequest->m_szSessionName);
}

void CConnectionSettingsScreen::LoadSettings()
{
    CopyText(m_pRequest->m_szPlayerName, ReadIniString(kSection, "Name", ""));
    // The default name lets a host go on without typing one.
    if (IsHosting()) CopyText(m_pRequest->m_szSessionName, ReadIniString(kSection, "Session", "unnamed"));
}

// The saved values overwrite those in the request before the controls are filled from it, so names
// set there earlier do not survive this call.
int CConnectionSettingsScreen::Run()
{
    LoadSettings();
    ShowRequest();
    return DoModal();
}

LRESULT CConnectionSettingsScreen::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        switch (LOWORD(wParam)) {
        case 1: {
            // The request takes the typed text even when the check below then keeps the screen
            // open.
            ReadControls();
            // Incomplete details keep the screen, without a word.
            if (!Validate()) return 1;
            const CDDToggle* pSave = dynamic_cast<const CDDToggle*>(GetDlgItem(CONNECT_SAVE_BOX));
            // A missing box, or a control of another type, counts as unticked.
            const bool bSave = pSave && pSave->GetCheck();
            // The tick itself is stored either way, so an unticked box is remembered. The names
            // saved earlier then stay in the settings unchanged.
            WriteIniInt(kSection, "Save", bSave ? 1 : 0);
            if (bSave) SaveSettings();
            EndDialog(1);
            return 1;
        }
        // Back leaves without reading the controls or saving anything.
        case 2:
            EndDialog(2);
            return 1;
        case CONNECT_SAVE_BOX:
            Draw(true);
            return 1;
        default: break;
        }
    }
    return CMenuScreen::WndProc(msg, wParam, lParam);
}

// ---- TCP/IP -------------------------------------------------------------------------------

CTcpIpSettingsScreen::CTcpIpSettingsScreen(CNetConnectRequest* pRequest) : CConnectionSettingsScreen(pRequest, "TCPIP")
{
    // A host needs no address, so neither the field nor its hint is made.
    if (IsHosting()) return;
    AddEditRow(1, CONNECT_ADDRESS_EDIT);
    // The hint beside the address: an empty one looks for sessions on the local network.
    AddIntroModel("leaveblank1.a3d")->SetAnimMode(1, true);
    AddLoopModel("leaveblank2.a3d")->SetAnimMode(2, false);
    AddOutroModel("leaveblank1.a3d")->SetAnimMode(4, true);
}

void CTcpIpSettingsScreen::ShowRequest()
{
    CConnectionSettingsScreen::ShowRequest();
    if (!IsHosting()) SetEditText(CONNECT_ADDRESS_EDIT, m_pRequest->m_Settings.m_strHostAddress.c_str());
}

void CTcpIpSettingsScreen::ReadControls()
{
    CConnectionSettingsScreen::ReadControls();
    if (IsHosting()) return;
    // The address is kept as a string, so the text passes through a local buffer; ReadEditText
    // terminates it even if the field is missing.
    char szAddress[kFieldChars];
    ReadEditText(CONNECT_ADDRESS_EDIT, szAddress, kFieldChars);
    m_pRequest->m_Settings.m_strHostAddress = szAddress;
}

void CTcpIpSettingsScreen::SaveSettings() const
{
    CConnectionSettingsScreen::SaveSettings();
    if (!IsHosting()) WriteIniString(kSection, "HostIP", m_pRequest->m_Settings.m_strHostAddress.c_str());
}

void CTcpIpSettingsScreen::LoadSettings()
{
    CConnectionSettingsScreen::LoadSettings();
    if (!IsHosting()) {
        char szAddress[kFieldChars];
        CopyText(szAddress, ReadIniString(kSection, "HostIP", ""));
        m_pRequest->m_Settings.m_strHostAddress = szAddress;
    }
}

// ---- The menus ----------------------------------------------------------------------------

bool RunJoinBackMenu()
{
    // Buttons are numbered from 101 without counting the empty places: 101 is join and 102 is
    // host. Any other result means going back.
    const int nChoice = RunButtonMenu("MultiPl.bmp", nullptr, "join", "host", nullptr, "back", nullptr);
    // Joining does not clear the flag, so RunHostJoinMenu clears it before this menu opens.
    if (nChoice == 102) g_ConnectRequest.m_dwFlags |= CONNECT_HOST;
    return nChoice == 101 || nChoice == 102;
}

bool ShowConnectionSettingsScreen(CNetConnectRequest* pRequest)
{
    CloseLocalConnection();
    CloseLobbyConnection();
    // Both lobby bits must be set; one alone leads to the ordinary settings screen.
    if ((pRequest->m_dwFlags & CONNECT_LOBBY) == CONNECT_LOBBY) return RunLobbyLoginWindow(pRequest);
    // Only TCP/IP is offered here: the other providers do not initialise.
    if (pRequest->m_Settings.m_nKind != NETKIND_TCPIP) return false;
    CTcpIpSettingsScreen screen(pRequest);
    return screen.Run() == 1;
}

// ---- The shell's seams --------------------------------------------------------------------

int RunHostJoinMenu()
{
    // A choice left from an earlier visit would otherwise still count as hosting or as the lobby.
    g_ConnectRequest.m_dwFlags &= ~(CONNECT_HOST | CONNECT_LOBBY);
    g_bLobbyMode = 0;
    g_bNetworkPlay = 0;
    g_dpidLocalPlayer = 0;
    g_dpidHost = -2;
    g_bIsHost = 0;
    const bool bOn = RunJoinBackMenu();
    // Network play is switched on only after a choice, so going back leaves it off.
    if (bOn) g_bNetworkPlay = 1;
    return bOn ? 1 : 0;
}

bool RunProtocolMenu()
{
    CloseMasterConnection();
    EnumServiceProviders();
    // Each provider has its place in the menu's picture; the buttons count from 101 in order.
    static const char* const kLabels[4] = {"TCP/IP", "IPX", "Modem", "Serial"};
    // Places follow the kind, while button numbers skip the missing providers, so anKinds maps a
    // button back to its kind. With TCP/IP and Modem available, button 102 is index 1 and gives
    // kind 2.
    const char* apszPlaces[6] = {};
    int anKinds[4] = {};
    int nButtons = 0;
    for (int nKind = 0; nKind < 4; ++nKind)
        if (g_dwAvailableProviders & (1u << nKind)) {
            apszPlaces[nKind] = kLabels[nKind];
            anKinds[nButtons++] = nKind;
        }
    apszPlaces[4] = "Back";
    const int nChoice = RunButtonMenu("prot.bmp", apszPlaces) - 101;
    // Back comes after the provider buttons, so its index equals nButtons and is refused here.
    // With TCP/IP alone, Back is 102, index 1.
    if (nChoice < 0 || nChoice >= nButtons) return false;
    g_ConnectRequest.m_Settings.m_nKind = anKinds[nChoice];
    return true;
}

bool RunConnectionSettingsScreen() { return ShowConnectionSettingsScreen(&g_ConnectRequest); }

// ---- The wait window ------------------------------------------------------------------------

namespace {

// A full screen of "mmbg.bmp" with one line of text centred over the band from y 300 to 340.
// It is made at its first use and kept for the rest of the run (its pictures go with the
// display, FreeWaitWindow); it is never closed, the next screen draws over it.
class CWaitWindow : public CDDDialog {
public:
    CWaitWindow()
    {
        SetRect(0, 0, 640, 480, true, true);
        const RECT& r = m_rcClient;
        SetBackgroundImage("mmbg.bmp", int(r.right), int(r.bottom));
        m_pText = new CDDStatic(0, 300, 640, 340, " ", WS_VISIBLE | SS_CENTER);
        m_pText->SetColors(m_pText->m_crText, 0xFFFFFFFF);
        AddChild(m_pText);
        SetStyle(m_dwStyle | WS_VISIBLE);
    }
    // A dialog draws itself only while it runs modally; this one never does.
    void Draw(bool bErase) override { CDDWindow::Draw(bErase); }
    // The font is looked up at each showing, because the window outlives the menus that supply it.
    void Show(const char* pszText)
    {
        // The settings screens' font while the menus have theirs (the toolkit's own before).
        if (CBitmapFont* pFont = GetMenuFont(2)) m_pText->SetFonts(pFont, nullptr);
        // Null or empty text becomes a single blank, as in the constructor.
        m_pText->SetText(pszText && *pszText ? pszText : " ");
        Draw(true);
    }

private:
    CDDStatic* m_pText = nullptr;
};

CWaitWindow* s_pWaitWindow = nullptr;

} // namespace

void ShowWaitWindow(const char* pszText)
{
    EngineTrace("Please wait: %s", pszText ? pszText : "");
    // Made on demand, so a showing after FreeWaitWindow builds a fresh window.
    if (!s_pWaitWindow) s_pWaitWindow = new CWaitWindow;
    s_pWaitWindow->Show(pszText);
}

void FreeWaitWindow()
{
    delete s_pWaitWindow;
    // Without this reset the next ShowWaitWindow would use the deleted window. Calling this with
    // no window made does nothing.
    s_pWaitWindow = nullptr;
}
