// The base of the full-screen front-end menus: a 640 x 480 dialog whose first child is the
// 3D window drawing the animated background, with three lists of menu models played in the
// screen's three phases (intro once, loop while the dialog runs, outro once).
#pragma once

#include "DDDialog.h"
#include "IdleDemoTimer.h"
#include "Menu3D.h"

#include "3dmath.h"

#include <cstdint>
#include <memory>
#include <vector>

class CBitmapFont;
class C3DModel;

enum : int32_t {
    MENUPHASE_INTRO = 0,
    MENUPHASE_RUNNING = 1,
    MENUPHASE_OUTRO = 2,
};

class CMenuScreen : public CDDDialog {
public:
    CMenuScreen();
    ~CMenuScreen() override;

    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Draw(bool bErase) override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnIdle() override;
    virtual void OnSystemMessage(void* pConnection, void* pMessage, uint32_t dwFrom, uint32_t dwTo);
    virtual void OnApplicationMessage(void* pConnection, void* pMessage, uint32_t dwFrom, uint32_t dwTo);

    void LoadBackgroundModels(const char* pszPrefix);
    CMenuModel* AddIntroModel(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    CMenuModel* AddLoopModel(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    CMenuModel* AddOutroModel(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    C3DButton* AddTextButton(const char* pszModelName, int nId, int nLeft, int nRight);
    C3DButton* AddOKButton(int nUnused = 0);
    C3DButton* AddBackButton(int nUnused = 0);
    void AddTextureSubstitution(const char* pszName, const char* pszReplacement);
    // The wandering pointer of the background: "reddot.a3d" drifting to random places and
    // now and then leaving a "shot.a3d" mark.
    void EnablePointer();
    int DoModal();
    // Starts the idle timer of the automatic demo: when it runs out the screen ends as if
    // cancelled, with the demo flag set.
    void InstallIdleDemoTimer(uint32_t dwPeriodMs);
    int GetPhase() const { return m_nPhase; }

    C3DWindow* m_p3DWindow = nullptr;
    CTextureSubstitutionList m_TextureSubstitutions;
    std::vector<CMenuModel*> m_IntroModels;
    std::vector<CMenuModel*> m_LoopModels;
    std::vector<CMenuModel*> m_OutroModels;
    int32_t m_nPhase = MENUPHASE_INTRO;
    uint8_t m_bPointer = 0;
    // Screen units from the centre (x to the right, y upwards) and the pointer's depth.
    Vec3 m_vPointerTarget;
    CMenuModel* m_pPointerModel = nullptr;
    C3DModel* m_pShotModel = nullptr;
    // A screen runs once: its buttons keep pointers to the loop models it frees at the end.
    uint8_t m_bHasRun = 0;
    std::unique_ptr<CIdleDemoTimer> m_pIdleDemoTimer;

protected:
    CMenuModel* AddListModel(std::vector<CMenuModel*>& list, int nMode, const char* pszName);
    void StartModelList(std::vector<CMenuModel*>& list, bool bOnlyLooping);
    void DestroyModelList(std::vector<CMenuModel*>& list);
    std::vector<CMenuModel*>& GetActiveModelList();
    // The intro or outro goes on: its models still play and no quit or close request waits.
    bool PhaseGoesOn();
    void PlayFrame();
    // The pause of an intro or outro frame while the program is not active.
    static constexpr DWORD kInactiveFrameMs = 10;
    // A running menu whose frames wait for the display's vertical blank draws at every
    // fourth one (15 frames a second at 60 Hz): after a frame it rests this long, past the
    // third blank, before it draws again. Its pictures move slowly and each frame is still
    // the picture of the moment it is drawn; the pointer is moved on the screen by the mouse
    // engine between frames, and input is answered before the frame it shows in.
    static constexpr DWORD kRunningRestMs = 50;
    DWORD m_dwFrameEnd = 0;
    bool m_bRestBroken = false; // a message ended this rest early; the next one is kept whole
    bool RunningFrameDue();
    void UpdatePointer();
    static bool IsModelListStopped(const std::vector<CMenuModel*>& list);
};

// The screens inside CMenuScreen::DoModal, oldest first.
extern std::vector<CMenuScreen*> g_MenuScreenStack;
// The pointer's current speed in screen units per second, shared by every screen.
extern float g_fPointerSpeed;

// The front end's menu fonts by slot: 2 "FntMM" (menu text), 3 "FntMMH" (highlighted menu
// text), 4 "Font15" (small text), 5 "Font25" (titles); slots 0 and 1 stay empty. A font
// that cannot be read leaves its slot empty, and drawing with an empty slot draws nothing.
// Loading again while the fonts are loaded does nothing. "FntMMH" is held once more than
// the others, so that one FreeMenuFonts leaves it loaded; a further FreeMenuFonts (or the
// next load) lets go of it too.
void LoadMenuFonts();
CBitmapFont* GetMenuFont(int nIndex);
void FreeMenuFonts();
constexpr int kMenuFontCount = 6;

// Writes the total and free texture memory with a label to the trace.
void LogTextureMemory(const char* pszLabel);
