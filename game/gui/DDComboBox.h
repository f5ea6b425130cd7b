// Drop-down choosers: the combo box (a field with a drop button and a list that opens as a
// modal dialog under it) and the combo button (a picture button that opens a grid of picture
// choices).
#pragma once

#include "DDDialog.h"
#include "DDListBox.h"


// Declared ahead because each popup points back to its owner, while the owner holds the popup.
class CDDComboBox;
class CDDComboButton;

// The popup that holds the list. It is built once with its combo box and run again as a modal
// dialog for each opening, so items and selection last between openings.
class CDDComboDropDown : public CDDDialog {
public:
    CDDComboDropDown(int left, int top, int right, int bottom, CDDComboBox* pCombo);
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Update() override;

    CDDListBox* m_pList = nullptr;
    // A pointer back to the owner, not owned; WndProc checks it for null before passing
    // notifications on.
    CDDComboBox* m_pCombo = nullptr;
};

// The items live in the popup's list, and the edit field shows a copy of the selected text.
// Changes made directly through GetList therefore don't refresh the field, as SetCurSel and
// DeleteString do.
class CDDComboBox : public CDDEdit {
public:
    CDDComboBox(int left, int top, int right, int bottom, int nListHeight, int nId, uint32_t dwStyle);
    CDDComboBox(const RECT* pRect, int nListHeight, int nId, uint32_t dwStyle);
    ~CDDComboBox() override;
    bool IsKindOf(const char* pszTypeName) const override { return DDTypeIs(pszTypeName, "ComboBox"); }
    void DrawContents() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // The attribute counts the hidden this as argument 1, so the format is 2 and the values start
    // at 3.
    int AddString(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    void DeleteString(int nIndex);
    void SetItemData(int nIndex, DWORD dwData) { m_pList->SetItemData(nIndex, dwData); }
    DWORD GetItemData(int nIndex) const { return m_pList->GetItemData(nIndex); }
    int FindString(const char* pszText) const { return m_pList->FindString(pszText); }
    int GetCount() const { return m_pList->GetCount(); }
    int GetCurSel() const { return m_pList->GetCurSel(); }
    const char* GetItemText(int nIndex) const { return m_pList->GetItemText(nIndex); }
    void ResetContent();
    void SetCurSel(int nIndex);
    // Runs the popup modally and returns after it has closed.
    void DropDown();
    CDDComboDropDown* GetDropDown() const { return m_pDropDown; }
    CDDListBox* GetList() const { return m_pList; }

    CDDComboDropDown* m_pDropDown = nullptr;
    CDDButton* m_pDropButton = nullptr;
    // The same list as m_pDropDown->m_pList; it goes with the popup and must not be deleted on its
    // own.
    CDDListBox* m_pList = nullptr;

private:
    void Init(int left, int right, int bottom, int top, int nListHeight, uint32_t dwStyle);
    void Notify(int nCode);
};

class CDDComboList : public CDDDialog {
public:
    CDDComboList(int nWidth, int nHeight, CDDComboButton* pOwner);
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Update() override;
    void SelectChoice(int nId);

    CDDComboButton* m_pOwnerButton = nullptr;
    // Keeps the id of the last choice after the dialog ends, for the owner to read.
    int32_t m_nSelectedId = -1;
};

class CDDComboButton : public CDDCheckButton {
public:
    CDDComboButton(int left, int top, int right, int bottom, int nColumns, int nRows, int nId, uint32_t dwStyle);
    ~CDDComboButton() override;
    bool IsKindOf(const char* pszTypeName) const override { return DDTypeIs(pszTypeName, "ComboButton"); }
    void DrawContents() override;
    // Letting the button go opens the popup.
    void Release() override;

    void AddButton(int nId, const char* pszBitmap, const char* pszToolTip);
    void SetCurSel(int nChoice);
    int GetCurSel() const { return m_nCurChoice; }
    CDDWindow* GetCurChoiceButton() const;
    LRESULT DropDown();
    CDDComboList* GetPopup() const { return m_pPopup; }

    int32_t m_nColumns;
    int32_t m_nRows;
    // Counts the choices added so far and so gives the next one its cell.
    int32_t m_nChoices = 0;
    CDDComboList* m_pPopup = nullptr;
    // The id of the chosen grid button, not its place in the grid; -1 until one is set.
    int32_t m_nCurChoice = -1;
};
