// The landscape preview, a widget that shows a landscape's preview model ("<library>Prev.a3d"
// of the landscape's own library) turning slowly in the engine's preview view. The set-up and
// campaign screens show it, and the top-down map is built on it. Only landscapes beside the
// program, by a name their list holds, are read.
#pragma once

#include "gui/DDWindow.h"

#include "3DObject.h"
#include "Light.h"
#include "Model.h"

#include <cstdint>
#include <string>
#include <vector>

class CLandscapeFile;

// A landscape name holds at most 63 characters (the settings' field and the widget's).
constexpr size_t kLandscapeNameChars = 63;

// The landscapes of a folder ("*.LND"): the names without the extension, sorted without
// regard to case. A name that is no plain file name or longer than 63 characters is left out.
std::vector<std::string> ListLandscapes(const char* pszFolder);
// The program folder's landscapes hold that name (case ignored): the only names the preview
// and the selection read files of.
bool IsListedLandscape(const char* pszName);
// Reads the landscape file of a listed name beside the program; false when it cannot be read.
bool ReadLandscapeFile(const char* pszName, CLandscapeFile* pFile);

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
