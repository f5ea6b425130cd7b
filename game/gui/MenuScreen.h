// The base of the full-screen front-end menus: a 640 x 480 dialog whose first child is the
// 3D window drawing the animated background, with three lists of menu models played in the
// screen's three phases (intro once, loop while the dialog runs, outro once).
#pragma once

#include "DDDialog.h"
#include "Menu3D.h"

#include <cstdint>
#include <vector>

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
    int DoModal();
    int GetPhase() const { return m_nPhase; }

    C3DWindow* m_p3DWindow = nullptr;
    CTextureSubstitutionList m_TextureSubstitutions;
    std::vector<CMenuModel*> m_IntroModels;
    std::vector<CMenuModel*> m_LoopModels;
    std::vector<CMenuModel*> m_OutroModels;
    int32_t m_nPhase = MENUPHASE_INTRO;
    // A screen runs once: its buttons keep pointers to the loop models it frees at the end.
    uint8_t m_bHasRun = 0;

protected:
    CMenuModel* AddListModel(std::vector<CMenuModel*>& list, int nMode, const char* pszName);
    void StartModelList(std::vector<CMenuModel*>& list, bool bOnlyLooping);
    void DestroyModelList(std::vector<CMenuModel*>& list);
    std::vector<CMenuModel*>& GetActiveModelList();
    void PlayFrame();
    static bool IsModelListStopped(const std::vector<CMenuModel*>& list);
};

// The screens inside CMenuScreen::DoModal, oldest first.
extern std::vector<CMenuScreen*> g_MenuScreenStack;

// Writes the total and free texture memory with a label to the trace.
void LogTextureMemory(const char* pszLabel);
