// What a player does in the editors' file dialog: types a name and confirms it, or picks a
// name in the list of files and confirms that.
#pragma once

#include "gui/DDListBox.h"
#include "interface/UnitDesignFileDialog.h"

#include <gtest/gtest.h>

namespace filedialogsteps {

inline void ConfirmTypedName(CUnitDesignFileDialog* p, const char* pszName)
{
    ASSERT_NE(p, nullptr);
    p->SetDlgItemText(IDC_UDF_NAME, pszName);
    p->WndProc(WM_COMMAND, WPARAM(uint32_t(IDC_UDF_NAME) | (uint32_t(EN_UPDATE) << 16)), 0);
    p->WndProc(WM_COMMAND, WPARAM(IDC_UDF_CONFIRM), 0);
}

inline void ConfirmListedName(CUnitDesignFileDialog* p, const char* pszName)
{
    ASSERT_NE(p, nullptr);
    CDDListBox* pList = p->GetFileList();
    ASSERT_NE(pList, nullptr);
    const int n = pList->FindString(pszName);
    ASSERT_GE(n, 0) << pszName;
    pList->SetCurSel(n);
    p->WndProc(WM_COMMAND, WPARAM(uint32_t(IDC_UDF_LIST) | (uint32_t(LBN_SELCHANGE) << 16)), 0);
    p->WndProc(WM_COMMAND, WPARAM(IDC_UDF_CONFIRM), 0);
}

} // namespace filedialogsteps
