// The 3D widgets of the front-end menus: the full-screen window that owns an engine
// viewport (C3DWindow), the scene node that owns and animates menu models (CMenuModel),
// the model-only toggle button (C3DButton), the label with a plate model (C3DStatic), and
// the loading of menu models with texture-name substitution.
//
// The menu scene uses screen-sized units: x = screen x - 320, y = 240 - screen y, the camera
// at z = -screen height with an orthographic projection. Menu animations run on their own
// clock, g_dwMenuTime, which the match never reads.
#pragma once

#include "DDControls.h"

#include "3DObject.h"

#include <cstdint>
#include <vector>

class C3DModel;

// One texture-name replacement of a menu screen (names of at most 12 characters).
struct CTextureSubstitution {
    char m_szTexture[13] = {};
    char m_szReplacement[13] = {};
};
typedef std::vector<CTextureSubstitution> CTextureSubstitutionList;

// The clock of every menu animation: set from timeGetTime by the 3D window when it is made
// and before each of its frames, and 0 when it goes. Kept apart from the match clock.
extern DWORD g_dwMenuTime;

// The replacement of a texture name (compared ignoring case), or null.
const char* FindTextureSubstitution(const CTextureSubstitutionList* pList, const char* pszTexture);
// Renames the model's textures by the list, then makes the materials unless preparation is
// deferred. A null model does nothing.
void ApplyTextureSubstitutions(C3DModel* pModel, const CTextureSubstitutionList* pList);
// Reads a model from the models library: 1 when read, 0 when not.
int LoadMenuModelFile(C3DModel* pModel, const char* pszName, const CTextureSubstitutionList* pList);
// Bounds over the animation's end pose and back-to-front order of the parts.
void PrepareMenuModel(C3DModel* pModel);
void ComputeAnimatedBounds(C3DModel* pModel, DWORD dwTime);
int CompareModelDepth(const C3DModel* a, const C3DModel* b);

class CMenuModel : public C3DObject {
public:
    CMenuModel();
    using C3DObject::Animate;
    ~CMenuModel() override;

    bool AddModel(const CTextureSubstitutionList* pList, const char* pszFormat, ...)
        __attribute__((format(printf, 3, 4)));
    void SetAnimMode(int nMode, bool bBoth);
    int GetAnimMode() const;
    void SetFrameRange(int nFirst, int nLast);
    void SetFrameRange(const int range[2]) { SetFrameRange(range[0], range[1]); }
    int GetCurrentFrame() const;
    int GetFirstFrame() const;
    int GetLastFrame() const;
    DWORD GetAnimationEnd() const;
    void Animate();

    std::vector<C3DModel*> m_Models;
};

class C3DWindow : public CDDWindow, public C3DGroup {
public:
    explicit C3DWindow(int nViewport);
    ~C3DWindow() override;
    bool IsKindOf(const char*) const override { return false; }
    void Draw(bool) override {}
    void DrawBackground() override {}
    void DrawContents() override {}
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Update() override {}
    void Prerender() override;

    void SetUpView(int nViewport);
    void ReleaseView();

    int32_t m_nViewport = 0;
    C3DObject* m_pSavedRoot = nullptr;
};

// Segment ends on a button model's frame line.
enum : int {
    BTNFRAME_REST = 0,
    BTNFRAME_HIGHLIGHT = 166,
    BTNFRAME_PRESS = 333,
    BTNFRAME_RELEASE = 500,
    BTNFRAME_LEAVE = 666,
};

class C3DButton : public CDDCheckButton {
public:
    C3DButton(int nId, const char* pszName, const CTextureSubstitutionList* pList);
    C3DButton(const Vec3* pPos, int nId, const char* pszName, const CTextureSubstitutionList* pList);
    bool IsKindOf(const char* pszTypeName) const override;
    void Draw(bool) override {}
    void DrawBackground() override {}
    void DrawContents() override {}
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Update() override;
    void SetCheck(int nCheck) override;

    void Create(const Vec3* pPos, int nId, const char* pszName, const CTextureSubstitutionList* pList);
    void SetHitRect(int left, int top, int right, int bottom);
    const RECT& HitRect() const { return m_rcWindow; }
    void AnimateHighlight();
    void AnimatePress();
    void AnimateNormal();
    void ResetSelectionHighlight();

    uint8_t m_bFixedRect = 0;
    int32_t m_nHotKey = 0;
    uint8_t m_bChecked = 0;
    uint8_t m_bHighlighted = 0;
    int32_t m_aSegments[4][2] = {};
    CMenuModel* m_pModel = nullptr;

private:
    void Click();
};

class C3DStatic : public CDDStatic {
public:
    C3DStatic(int left, int top, int right, int bottom, const char* pszText, uint32_t dwStyle,
              const char* pszModelName, const CTextureSubstitutionList* pList);
    bool IsKindOf(const char* pszTypeName) const override;
    void Update() override;

    CMenuModel* m_pModel = nullptr;
};
