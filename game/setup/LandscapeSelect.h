// The landscape preview, a widget that shows a landscape's preview model ("<library>Prev.a3d"
// of the landscape's own library) turning slowly in the engine's preview view; and the
// landscape selection screen, on which the player chooses the landscape of a match from the
// landscape files beside the program, with the number of players and the arena's size and
// height, and starts the match.
#pragma once

#include "gui/DDWindow.h"
#include "gui/MenuScreen.h"
#include "match/GameSetup.h"

#include "3DObject.h"
#include "Light.h"
#include "Model.h"

#include <cstdint>
#include <string>
#include <vector>

class CSpinningGlobe;

// A landscape name holds at most 63 characters (the settings' field and the widget's).
constexpr size_t kLandscapeNameChars = 63;

// The landscapes of a folder ("*.LND"): the names without the extension, sorted without
// regard to case. A name that is no plain file name or longer than 63 characters is left out.
std::vector<std::string> ListLandscapes(const char* pszFolder);
// The program folder's landscapes hold that name (case ignored): the only names the preview
// and the selection read files of.
bool IsListedLandscape(const char* pszName);

class LandscapePreview : public CDDWindow {
public:
    LandscapePreview(int left, int top, int right, int bottom, int nId, bool bHasLight);
    ~LandscapePreview() override;
    bool IsKindOf(const char* pszTypeName) const override { return DDTypeIs(pszTypeName, "LandscapePreview"); }
    void DrawBackground() override {}
    void DrawContents() override {}
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Update() override;

    // Shows the landscape's preview model, scaled by fScale across and fScale x fHeightScale
    // in height. The name asked for last (even when it could not be read) is not read again
    // until ResetView or Clear.
    void LoadLandscape(const char* pszName, float fScale, float fHeightScale);
    // The preview model of the libraries now open (switched to the landscape's): nonzero
    // when there is one.
    int LoadPreviewModel(const char* pszLibrary);
    void PlaceModel(float fScale, float fHeightScale);
    // Shows no model.
    void RemoveModel();
    int ResetView();
    void Clear();

    C3DObject* GetObject() { return &m_Object; }
    bool HasModel() const { return m_Object.pModel != nullptr; }
    const char* GetLandscape() const { return m_szLandscape; }
    // How often a landscape file was read (tests count the reads).
    int GetFileReads() const { return m_nFileReads; }

protected:
    void RemoveMaterials();

    DWORD m_dwLastTime = 0;
    int32_t m_bHasLight = 0;
    C3DModel m_Model;
    C3DObject m_Object;
    CLight m_Light;
    char m_szLandscape[64] = {};
    int m_nFileReads = 0;
};

enum : int {
    IDC_LAND_PLAYERS = 1032,
    IDC_LAND_PLAYERS_LABEL = 1019,
    IDC_LAND_SIZE = 1089,
    IDC_LAND_SIZE_LABEL = 1128,
    IDC_LAND_HEIGHT = 1090,
    IDC_LAND_HEIGHT_LABEL = 1129,
    IDC_LAND_PREVIEW = 1018,
    IDC_LAND_DESCRIPTION = 1035,
    IDC_LAND_GLOBE = 100,
    IDC_LAND_RIGHT = 101,
    IDC_LAND_LEFT = 102,
    IDC_LAND_TITLE = 103,
};

class CLandscapeSelectScreen : public CMenuScreen {
public:
    explicit CLandscapeSelectScreen(CGameSetup* pSetup);
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    void SelectLandscape(const char* pszName);
    int FindLandscape(const char* pszName) const;
    void SetPlayers(int n);
    void SetArenaSize(int n);
    void SetArenaHeight(int n);
    void UpdatePreviewScale();

    int32_t m_nCurrent = -1;
    std::vector<std::string> m_ppszLandscapes;
    CGameSetup* m_pSetup = nullptr;
    LandscapePreview* m_pPreview = nullptr;
    CSpinningGlobe* m_pGlobe = nullptr;
    // How often a landscape file was read (tests count the reads).
    int m_nFileReads = 0;
};

// Runs the screen: true after OK. Outside network play the set-up then counts one human
// and Arena.Players - 1 computer players (Arena.Players within 1..8 first), and 19055 (OK)
// or 19022 is posted.
bool RunLandscapeSelectScreen(CGameSetup* pSetup);
// What follows the screen outside network play: the set-up's counts from Arena.Players (kept
// within 1..8) and the command to post, 19055 after OK and 19022 after Back; 0 in network play,
// which leaves the set-up to the session.
int FinishLandscapeSelect(CGameSetup* pSetup, bool bChosen);
