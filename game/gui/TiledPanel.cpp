/*
 * Tiles the panel's picture over its own surface in client coordinates, and on each update draws
 * the contents again on top without asking for an erase.
 */
#include "TiledPanel.h"

#include "shell/Shell.h"

#include <algorithm>

// The match screen becomes the owner; the pointer is null while none exists.
CTiledPanel::CTiledPanel() { m_pOwner = g_pMasterInterface; }

bool CTiledPanel::IsKindOf(const char* pszTypeName) const
{
    return DDTypeIs(pszTypeName, "CTiledPanel") || CDDDialog::IsKindOf(pszTypeName);
}

void CTiledPanel::DrawBackground()
{
    if (!m_Surface.m_lpSurface) return;
    if (!m_Image.m_lpSurface) {
        CDDDialog::DrawBackground();
        return;
    }
    const int nWidth = m_rcClient.right - m_rcClient.left, nHeight = m_rcClient.bottom - m_rcClient.top;
    // A width of 150 gives tiles at 0, 64 and 128, the last one 22 wide.
    for (int y = 0; y < nHeight; y += kTile)
        for (int x = 0; x < nWidth; x += kTile) {
            // The last tiles of a row or column are cut at the window's edge.
            const int w = std::min(kTile, nWidth - x), h = std::min(kTile, nHeight - y);
            const RECT dest = {x, y, x + w, y + h};
            const RECT source = {0, 0, w, h};
            m_Surface.Blt(&dest, m_Image, &source, DDBLT_WAIT);
        }
}

LRESULT CTiledPanel::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The low word is the control's id, which also becomes the dialog's result.
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(LOWORD(wParam));
        return 1;
    }
    return CDDDialog::WndProc(msg, wParam, lParam);
}

void CTiledPanel::Update()
{
    CDDDialog::Update();
    Draw(false);
}
