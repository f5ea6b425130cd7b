// A scene node that carries one light and moves it with itself.
#pragma once

#include "3DObject.h"
#include "Light.h"

class C3DLightObject : public C3DObject, public CLight {
public:
    C3DLightObject();
    ~C3DLightObject() override;
    void Prerender() override;
};
