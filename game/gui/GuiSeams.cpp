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

// With a count of 3 and n = 2, the result has five elements: the first three carry the old surface
// pointers and the last two are new. The old array is gone afterwards, so callers must replace
// their pointer with the result.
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
    // Null arguments fail quietly, without the message box below.
    if (!pModel || !pszFileName)
        return 0;
    int nResult = 0;
    // The setting picks one source and there is no fallback: a model missing from the library is
    // not looked for in the folder.
    if (g_EngineConfig.ReadFromLibrary) {
        if (g_ModelsLibrary.IsOpen() && g_ModelsLibrary.FindEntry(pszFileName) >= 0) {
            if (const void* pData = g_ModelsLibrary.ReadMember(pszFileName)) {
                CMemoryModelSource source(pData, g_ModelsLibrary.GetCurrentSize());
                nResult = pModel->Load(&source);
                // The member's data backs the memory source, so it is freed only after Load has
                // finished with it.
                g_ModelsLibrary.FreeMember();
            }
        }
    } else {
        char szPath[MAX_PATH];
        // snprintf returns the full length even when it cuts the text, so a path that does not fit
        // is treated as a failed load instead of opening a shortened name.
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
