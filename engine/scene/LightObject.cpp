// The light-carrying node.
#include "LightObject.h"

C3DLightObject::C3DLightObject() { Show(); }

C3DLightObject::~C3DLightObject()
{
    CLight::SwitchOff();
    CLight::SetActive(false);
    CLight::Destroy();
    C3DObject::Destroy();
}

void C3DLightObject::Prerender()
{
    // Read before the base call, so the test further down uses the state the node had on entry.
    const bool bMoved = (dwFlags & NODE_MOVED) != 0;
    C3DObject::Prerender();
    const bool bInViewport = (m_D3DLight.m_dwFlags & LIGHTF_INVIEWPORT) != 0;
    if (bInViewport != IsVisible()) {
        if (IsVisible())
            SwitchOn();
        else
            SwitchOff();
    }
    if (bMoved) {
        CLight::SetPosition(*GetWorldPosition());
        // The third row of the world matrix is the node's own z axis: the light shines along it.
        CLight::SetDirection(Vec3(mWorld._31, mWorld._32, mWorld._33));
    }
    // Last, so that culling and SetLight use this frame's position.
    CLight::Update();
}
