// The camouflage preview of the player set-up: the vehicle of a weapon set ("%dvhtk2.a3d"
// with the turret "%dflm2.a3d" on its point "t1"), turning slowly in the engine's preview
// view, in the chosen camouflage, with the insignia painted on its chassis texture. The
// widget draws nothing itself: the 3D pass draws view 1 in its rectangle.
#pragma once

#include "gui/DDWindow.h"

#include "3DObject.h"
#include "Light.h"
#include "MaterialDesc.h"
#include "Model.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int kCamoPreviewId = 190;

class WeaponCamoPreview : public CDDWindow {
public:
    explicit WeaponCamoPreview(int nId);
    ~WeaponCamoPreview() override;
    bool IsKindOf(const char* pszTypeName) const override { return DDTypeIs(pszTypeName, "WeaponCamoPreview"); }
    void DrawBackground() override {}
    void DrawContents() override {}
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Update() override;

    // (Re)builds the model of weapon set 1..4 in the camouflage (a writable buffer of at
    // least 13 characters: a library texture's name gets the set's digit) with the insignia
    // (a texture of the library). The first build after loading the models shows no
    // insignia yet. False, with the library's path in *pstrFailed, when the models or the
    // textures library cannot be opened or put back; the libraries are put back on every path.
    bool SetPreview(int nWeaponSet, char* pszCamo, const char* pszInsignia, std::string* pstrFailed = nullptr);
    // Takes view 1 (again) for this widget, or gives it up.
    void SetUpView();
    void ReleaseView();

    // The material of the chassis that carries the insignia (-1 none).
    int GetChassisMaterial() const { return m_nChassisMaterial; }
    C3DObject* GetChassis() { return &m_Chassis; }
    C3DObject* GetTurret() { return &m_Turret; }
    int GetWeaponSet() const { return m_nWeaponSet; }

private:
    bool LoadCamouflagedModel(C3DModel* pModel, std::vector<CMaterialDesc>* pMade, const char* pszFile, int nWeaponSet,
                              char* pszCamo, bool bChassis, bool bLoad);
    void RemoveMaterials(C3DModel* pModel, std::vector<CMaterialDesc>* pMade);
    void PaintInsignia(const char* pszInsignia);

    DWORD m_dwLastTime = 0;
    int32_t m_nChassisMaterial = -1;
    C3DModel m_ChassisModel;
    C3DModel m_TurretModel;
    C3DObject m_Chassis;
    C3DObject m_Turret;
    CLight m_aLights[3];
    Vec3 m_vTurretMount;
    int32_t m_nWeaponSet = 0;
    // The descriptions the materials were made from, which their removal needs.
    std::vector<CMaterialDesc> m_ChassisMade;
    std::vector<CMaterialDesc> m_TurretMade;
};

// The rectangles of the chassis texture the insignia is painted into, by weapon set; the
// second (right) only for the sets that have two.
struct InsigniaPlaces {
    int nCount = 0;
    RECT arc[2] = {};
};
InsigniaPlaces GetInsigniaPlaces(int nWeaponSet);
