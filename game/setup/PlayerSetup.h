// The player set-up screen: before a match the player chooses his weapon set, his country
// (on the spinning globe or with the arrows), his colour scheme, the camouflage pattern of
// that scheme and his insignia, and may import pictures of his own. The choice goes into a
// slot of the game set-up and, after OK, into section "Player" of the settings file, from
// which it is read the next time. In network play colours and insignia that other players
// show are not offered.
#pragma once

#include "gui/DDWindow.h"
#include "gui/MenuScreen.h"
#include "match/GameSetup.h"
#include "setup/Strengths.h"

#include "surface.h"

#include <cstdint>
#include <string>
#include <vector>

class ColoredGraph;
class CDDScrollBar;
class CMenuModel;
class CNetPlayerTable;
class CSpinningGlobe;
class WeaponCamoPreview;

enum : int {
    IDC_SETUP_WEAPONSET = 101,   // 101 to 104
    IDC_SETUP_GLOBE = 110,
    IDC_SETUP_IMPORT_INSIGNIA = 111,
    IDC_SETUP_IMPORT_CAMO = 112,
    IDC_SETUP_INSIGNIA = 113,
    IDC_SETUP_INSIGNIA_BAR = 115,
    IDC_SETUP_CAMO_BAR = 116,
    IDC_SETUP_RIGHT = 117,
    IDC_SETUP_LEFT = 118,
    IDC_SETUP_COUNTRY_NAME = 119,
    IDC_SETUP_COLOUR = 120,      // 120 to 127: colour schemes 1 to 8
};


// The picture of the chosen insignia, with the "cannot be used" mark over it.
class CPictureFrame : public CDDWindow {
public:
    CPictureFrame(int left, int top, int right, int bottom, int nId);
    bool IsKindOf(const char*) const override { return false; }
    void DrawBackground() override {}
    void DrawContents() override;

    CSurface* m_pPicture = nullptr;
    CSurface* m_pOverlay = nullptr;
    bool m_bSourceRect = false;
    RECT m_rcSource = {0, 0, 0, 0};
};

class CPlayerSetupScreen : public CMenuScreen {
public:
    CPlayerSetupScreen(CGameSetup* pSetup, int nPlayer);
    ~CPlayerSetupScreen() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // The network session's messages: players that come and go (3, 5), a set-up announced
    // (1010), custom pictures cleared (1017).
    void OnSystemMessage(void* pConnection, void* pMessage, uint32_t dwFrom, uint32_t dwTo) override;
    void OnApplicationMessage(void* pConnection, void* pMessage, uint32_t dwFrom, uint32_t dwTo) override;
    virtual void SetColour(int nColour);

    void SetWeaponSet(int k);
    void SetCountry(int nCountry);
    // The three graphs of the slot's country and weapon set.
    void UpdateGraphs();
    void SetInsignia(int i);
    void SetCamo(int i);
    void ImportInsignia();
    void ImportCamo();
    // Runs the insignia's or the camouflage's import screen and takes what it picked.
    void ImportPicture(bool bCamo);
    // What the import screens' OK hands over: the picture is named by its identity, copied
    // into "logos" or "camos" and registered (once, however often it comes), and the list
    // shows it (an insignia is chosen). False, with nothing registered, when the copy failed.
    bool TakeImportedInsignia(const char* pszPath, const char* pszName, const char* pszFolder);
    bool TakeImportedCamo(const char* pszPath, const char* pszName, const char* pszFolder);
    void BuildInsigniaList();
    void BuildCamoList(int nColour);
    void UpdatePreview();
    // Writes the slot's choice into section "Player"; false when it could not be written.
    bool WriteChoice();
    // A failure of the preview's libraries: said in a box, and the screen ends as Back does.
    void LibrariesFailed(const std::string& path);

    // Network play (Part of the set-up's rules with other players).
    void RefreshNetworkChoices();
    bool IsInsigniaUnique() const;
    void ReapplyInsignia();
    // The network table the screen reads (the session's unless a test gives its own).
    void SetNetPlayerTable(const CNetPlayerTable* pTable) { m_pNetTable = pTable; }
    const CNetPlayerTable& NetTable() const;

    CSetupPlayer& Slot() { return m_pSetup->m_aPlayers[m_nPlayer]; }

    std::vector<std::string> m_apszInsignias;
    std::vector<CSurface> m_pInsigniaSurfaces;
    CSurface m_surfBadInsignia;
    int32_t m_nPreviewWeaponSet = 1;
    int32_t m_nInsignia = 0;
    std::vector<std::string> m_apszCamos;
    int32_t m_nCamo = 0;
    int32_t m_nColour = -1;
    CDDScrollBar* m_pInsigniaBar = nullptr;
    CDDScrollBar* m_pCamoBar = nullptr;
    StrengthTable m_aStrengths = {};
    ColoredGraph* m_pGraph2 = nullptr;
    ColoredGraph* m_pGraph1 = nullptr;
    ColoredGraph* m_pGraph3 = nullptr;
    CMenuModel* m_pCannon = nullptr;
    int32_t m_nPlayer = 0;
    CGameSetup* m_pSetup = nullptr;
    CSpinningGlobe* m_pGlobe = nullptr;
    WeaponCamoPreview* m_pPreview = nullptr;
    CPictureFrame* m_pFrame = nullptr;
    const CNetPlayerTable* m_pNetTable = nullptr;
};

// Runs the screen for a slot of the set-up: true after OK. Outside network play it posts
// 19023 after OK, and after Back 19030 (boot camp) or 19021.
bool RunPlayerSetupScreen(CGameSetup* pSetup, int nPlayer);
// The front end's next command after the screen: 0 in network play (the session's screens
// take the result), else 19023 after OK and after Back 19030 for boot camp (game format 1)
// or 19021.
int PlayerSetupNextCommand(bool bOk, int nGameFormat);

// The index 0..7 of the id among a team's eight members; -1 when absent or for id 0.
int FindTeamMember(const int32_t anMembers[8], int32_t dpid);
// All 155 design rows of a player's army set to 0.
void ClearUnitRoster(uint8_t* pRoster);
constexpr size_t kUnitRosterBytes = 155 * 464;

// Which colours the local player may choose in network play: bit c for colour c (1..8);
// *pbMayChoose says whether he chooses at all (a member of a team that shares its settings
// does not, unless he leads it).
uint32_t AvailableColours(const CNetPlayerTable& table, bool* pbMayChoose);
// No other player outside the local player's team shows that insignia (case ignored).
bool IsInsigniaUniqueIn(const CNetPlayerTable& table, const char* pszInsignia);
// The set-up screen offers Back: always outside network play and without a row of his own;
// with one only after he announced a camouflage and his pictures are his alone.
bool SetupOffersBack(const CNetPlayerTable& table);
