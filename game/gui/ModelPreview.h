// The model preview: a small window that shows one 3D model in view 1 (the view all previews
// share) with its own scene root, two point lights and a coloured backdrop quad behind the model.
// The window itself draws the colour key, so that the 3D view shows through its parent.
#pragma once

#include "GameDialog.h"

#include "3DObject.h"
#include "ExecuteBuffer.h"
#include "Light.h"
#include "Material.h"

#include "win/windows.h"

#include <cstdint>

// A screen-space quad over the whole of view 1, drawn at the far plane with one flat colour.
class CPreviewBackdrop : public C3DObject {
public:
    // colour is 0x00BBGGRR.
    explicit CPreviewBackdrop(DWORD dwColour);
    ~CPreviewBackdrop() override;
    int Render() override;

    // Builds the quad for view 1's current rectangle.
    void Rebuild(DWORD dwColour);

    // Holds the Direct3D material whose handle the quad uses.
    CMaterial m_Material;
    DWORD m_dwColour = 0;
    // View 1's rectangle the quad was built for.
    int32_t m_nLeft = 0, m_nTop = 0, m_nRight = 0, m_nBottom = 0;
    CExecuteBuffer m_ExecuteBuffer;
};

class CModelPreviewWnd : public CGameDialog {
public:
    CModelPreviewWnd(int left, int top, int right, int bottom, int nId);
    ~CModelPreviewWnd() override;

    // A visible preview: gives view 1 this preview's rectangle, camera and scene, switches it
    // on and switches the lights on.
    void Activate();
    // Switches the lights off; while view 1 shows this preview, switches it off and takes the
    // scene from it.
    void Deactivate();
    // The shown model, or null when only the backdrop is there.
    C3DObject* GetModel() const;
    // Takes the shown model out of the scene; the caller owns it then.
    void DetachModel();
    // Deletes the shown model and shows pModel (taking ownership) in front of the view; null only
    // removes the shown model.
    void SetModel(C3DObject* pModel);

    C3DGroup* GetRoot() { return &m_Root; }
    CLight* GetLight(int i) { return &m_Lights[i]; }

private:
    CLight m_Lights[2];
    C3DGroup m_Root;
};

// The backdrop's colour (red 15, green 32, blue 63).
constexpr DWORD kPreviewBackdropColour = 0x3F200F;
// The view the previews draw into.
constexpr int kPreviewView = 1;

// Makes view 1 for the previews of the match's windows, switched off, when the display has none
// yet. Making a view sets the device's ambient light and the master light afresh: the match
// makes it before it lights its level.
void MakePreviewView();
