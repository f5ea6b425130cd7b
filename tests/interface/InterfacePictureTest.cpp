// Pictures of the match screen's windows drawn with the starter pictures, on a small world of
// their own (no level: the 3D view stays black): the button bar with its twelve tabs, the
// four tabs without the economy and the replay form; the command panel for a truck and a
// factory; radio lines; information rows; the resource window; the exit dialog; the camera
// bar; the chat bar; the replay bar and its note dialog; the save-replay dialog.
#include "InterfaceTestWorld.h"

#include "gui/InterfaceWindow.h"
#include "interface/CameraBar.h"
#include "interface/ChatBar.h"
#include "interface/CommandPanel.h"
#include "interface/ExitDialog.h"
#include "interface/ObjectIdList.h"
#include "interface/RadioMessages.h"
#include "interface/ReplayBar.h"
#include "interface/ResourceWindow.h"
#include "interface/SaveReplayDialog.h"
#include "interface/UnitInfoWindow.h"
#include "match/GameSetup.h"
#include "match/Replay.h"

#include <cstring>

namespace {

using namespace uitest;

class InterfacePictureTest : public InterfaceScreen {
protected:
    void SetUp() override
    {
        InterfaceScreen::SetUp();
        const std::pair<int, const char*> texts[] = {
            {62, "Steel"},     {59, "Ammunition"}, {42, "Fuel"},    {392, "Power"},   {128, "Coal"},
            {129, "Iron ore"}, {126, "Phosnit"},   {180, "Credits"}, {422, "Minutes left"}, {378, "under attack"},
            {379, "engaging the enemy"}, {380, "ready"}, {861, "Leave the match?"}, {866, "Slice"},
            {867, "Replay"}, {877, "Everybody"}, {851, "Save the replay under this name:"}, {293, "Save"},
            {850, "Cancel"}, {853, "Add a note to the replay"}, {854, "Type the note."}, {855, "On the screen"},
            {856, "In a message box"}, {857, "As a chat line"}, {1260, "Monday"}, {1266, "January"}};
        for (const auto& [n, psz] : texts) SetGameText(n, psz);
        std::snprintf(g_szReplayName, sizeof(g_szReplayName), "%s", "corpus door");
    }
    void Settings(int nOptions, int nUnitFlags, int nPlayStyle = 1, int nTimeTotal = -1)
    {
        CGameSettings s = g_GameRules.GetSettings();
        s.m_nOptions = nOptions;
        s.m_nUnitFlags = nUnitFlags;
        s.m_nPlayStyle = nPlayStyle;
        s.m_nTimeTotal = nTimeTotal;
        g_GameRules.SetSettings(s);
    }
    // Draws the screen's windows and compares a part of it.
    void Expect(const RECT& r, const char* pszName)
    {
        Frame();
        guitest::ExpectPicture(g_lpBackBuffer, r, pszName);
    }
    static RECT RectOf(CDDWindow* w) { return w->GetScreenRect(); }
};

constexpr int kEconomy = 0x1;

TEST_F(InterfacePictureTest, TheButtonBarsThreeForms)
{
    Settings(kEconomy, 0xFF);
    ASSERT_NE(Screen(), nullptr);
    Expect({0, 444, 640, 480}, "bar_twelve_tabs");
    DestroyMasterInterface();
    Settings(0, 0, 0);
    ASSERT_NE(Screen(), nullptr);
    Expect({0, 444, 640, 480}, "bar_four_tabs");
    DestroyMasterInterface();
    g_bPlayingReplay = 1;
    g_bFullScreen = 0;
    g_nReplaySlices = 400;
    g_nAISlice = 100;
    ASSERT_NE(Screen(), nullptr);
    Expect({0, 444, 640, 480}, "bar_replay");
    DestroyMasterInterface();
    g_bPlayingReplay = 0;
    g_bFullScreen = 1;
}

TEST_F(InterfacePictureTest, TheCommandPanelForATruckAndAFactory)
{
    Settings(kEconomy, 0);
    CGameObject* pTruck = Birth(0, kTruck);
    CGameObject* pFactory = Birth(0, kFactory, 700.0f, 700.0f);
    ASSERT_NE(Screen(), nullptr);
    for (CGameObject* p : {pTruck, pFactory}) {
        SelectSingleObject(p, false);
        g_pCommandPanel->SetCurrentUnit(p->m_oi, true);
        g_pCommandPanel->Show();
        RECT r = RectOf(g_pCommandPanel);
        r.right = r.left + 200;
        Expect(r, p == pTruck ? "command_panel_truck" : "command_panel_factory");
    }
}

TEST_F(InterfacePictureTest, RadioLinesInformationRowsAndResources)
{
    Settings(kEconomy, 0, 1, 30);
    CGameObject* pTank = Birth(0, kTank);
    CGameObject* pTruck = Birth(0, kTruck, 900.0f, 300.0f);
    g_aPlayers[0].m_anStocks[STOCK_CREDITS] = 12500;
    g_aPlayers[0].m_anStocks[STOCK_STEEL] = 800;
    g_dwGameTime = 100000;
    ASSERT_NE(Screen(), nullptr);
    g_pRadioMsgWindow->PostEvent(3, pTank->m_oi);
    g_pRadioMsgWindow->PostEvent(5, pTruck->m_oi);
    g_pRadioMsgWindow->PushEntry(0, "Bob> meet at the bridge", 0xFFFF, false);
    g_dwGameTime += 1000;
    // The command panel's own refresh of the rows has run in this game time: the rows below stay.
    Frame();
    g_pUnitInfoWindow->Show();
    g_pUnitInfoWindow->DeleteAll();
    g_pUnitInfoWindow->AddTextRow("Name", "Tank");
    g_pUnitInfoWindow->AddRow("Health", 30, 60, 0x0000FF, 0x00FF00);
    g_pUnitInfoWindow->AddFloatRow("Fuel", 2.5f, 3.0f, 0x0000FF, 0x00FF00);
    g_pUnitInfoWindow->FitToRows();
    g_dwGameTime += 1;
    g_pResourceWindow->UpdateValues();
    Expect(RectOf(g_pRadioMsgWindow), "radio_lines");
    Expect(RectOf(g_pUnitInfoWindow), "information_rows");
    Expect(RectOf(g_pResourceWindow), "resource_window");
}

TEST_F(InterfacePictureTest, TheExitDialogTheCameraBarAndTheChatBar)
{
    Settings(0, 0);
    ASSERT_NE(Screen(), nullptr);
    auto* pExit = dynamic_cast<CExitDialog*>(GetMasterInterface()->FindChild(kExitDialogId));
    ASSERT_NE(pExit, nullptr);
    pExit->Show();
    Expect(RectOf(pExit), "exit_dialog");
    pExit->Hide();
    CDDWindow* pCameraBar = g_pButtonBar->FindChild(kCameraBarId);
    ASSERT_NE(pCameraBar, nullptr);
    Expect(RectOf(pCameraBar), "camera_bar");
    ToggleChatBar();
    g_pChatBar->GetInput()->SetText("ready when you are");
    Expect(RectOf(g_pChatBar), "chat_bar");
}

// The modal dialogs: pictured from their first idle turn, then closed.
template <class Dialog>
class Pictured : public Dialog {
public:
    explicit Pictured(const char* pszName) : m_pszName(pszName) {}
    void OnIdle() override
    {
        if (!m_bTaken) {
            m_bTaken = true;
            RunScreenBlits();
            guitest::ExpectPicture(g_lpPrimary, this->GetScreenRect(), m_pszName);
        }
        this->EndDialog(IDCANCEL);
    }

private:
    const char* m_pszName;
    bool m_bTaken = false;
};

TEST_F(InterfacePictureTest, TheReplaysNoteDialogAndTheSaveReplayDialog)
{
    {
        Pictured<CReplayMessageDialog> note("note_dialog");
        note.UseOwnMessageLoop();
        note.DoModal();
    }
    {
        Pictured<CSaveReplayDialog> save("save_replay_dialog");
        // The name of a fixed day, the caret after it (the dialog's own is today's).
        const char* pszName = "Monday January 5 12_30_0 2025 ReplayFile";
        save.SetDlgItemText(kSaveReplayEditId, pszName);
        if (auto* pEdit = dynamic_cast<CDDEdit*>(save.GetDlgItem(kSaveReplayEditId)))
            pEdit->SetSel(int(std::strlen(pszName)), int(std::strlen(pszName)));
        save.UseOwnMessageLoop();
        save.DoModal();
    }
}

} // namespace
