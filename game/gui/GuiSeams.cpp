// Services of other parts of the game that the toolkit uses before their owners exist.
#include "GuiSeams.h"

#include "MessageBox.h"
#include "shell/ShellState.h"

#include "DataLibrary.h"
#include "EngineConfig.h"
#include "Model.h"
#include "ModelData.h"
#include "ShellServices.h"

#include <cstdio>
#include <cstdlib>

void CSelectionBox::Begin(int x, int y, int nButton)
{
    if (m_bPressed || m_nDragButton)
        return;
    m_bPressed = true;
    m_nButton = nButton;
    m_ptStart = m_ptCurrent = {x, y};
}

void CSelectionBox::Move(int x, int y)
{
    if (m_nDragButton) {
        m_ptCurrent = {x, y};
        return;
    }
    if (m_bPressed && (std::abs(x - m_ptStart.x) > 2 || std::abs(y - m_ptStart.y) > 2)) {
        m_nDragButton = m_nButton;
        m_ptCurrent = {x, y};
    }
}

void CSelectionBox::End(int x, int y, int nCursor)
{
    m_bPressed = false;
    if (m_nDragButton) {
        Move(x, y);
        SetGameCursor(nCursor);
        m_nDragButton = 0;
    }
}

CSysMemSurface* GrowSurfaceArray(CSysMemSurface* pArray, int* pCount, int n)
{
    CSysMemSurface* grown = new CSysMemSurface[static_cast<size_t>(*pCount + n)];
    for (int i = 0; i < *pCount; ++i)
        grown[i].m_lpSurface = pArray[i].m_lpSurface;
    delete[] pArray;
    *pCount += n;
    return grown;
}

int LoadGameModel(C3DModel* pModel, const char* pszFileName)
{
    if (!pModel || !pszFileName)
        return 0;
    int nResult = 0;
    if (g_EngineConfig.ReadFromLibrary) {
        if (g_ModelsLibrary.IsOpen() && g_ModelsLibrary.FindEntry(pszFileName) >= 0) {
            if (const void* pData = g_ModelsLibrary.ReadMember(pszFileName)) {
                CMemoryModelSource source(pData, g_ModelsLibrary.GetCurrentSize());
                nResult = pModel->Load(&source);
                g_ModelsLibrary.FreeMember();
            }
        }
    } else {
        char szPath[MAX_PATH];
        const int n = std::snprintf(szPath, sizeof(szPath), "%s%s", g_EngineConfig.Models, pszFileName);
        if (n > 0 && size_t(n) < sizeof(szPath))
            nResult = pModel->LoadFile(szPath);
    }
    if (nResult)
        return nResult;
    if (ShowMessageBox(g_hwndMain, MB_OKCANCEL, "Could not load model: %s", pszFileName) == IDCANCEL)
        std::exit(1);
    return 0;
}
