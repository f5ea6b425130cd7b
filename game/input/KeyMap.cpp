// The key map record and its file.
#include "input/KeyMap.h"

#include "input/KeyNames.h"

#include "EngineConfig.h"
#include "shell/GameText.h"

#include "win/platform.h"
#include "win/windows.h"

#include <cstdio>
#include <cstring>

namespace {

bool Matches(const KeyBinding& e, uint8_t nKey, bool bCtrl, bool bShift, bool bAlt)
{
    // The flags compare as bytes 0 and 1, so the modifiers must match exactly: an entry for F5
    // does not answer Ctrl+F5.
    return e.nKey == nKey && e.bCtrl == uint8_t(bCtrl) && e.bShift == uint8_t(bShift) && e.bAlt == uint8_t(bAlt);
}

// Appends to a buffer of cb bytes, cutting what does not fit; the buffer stays ended.
void Append(char* pszBuffer, size_t cb, const char* pszText)
{
    const size_t used = std::strlen(pszBuffer);
    // At least one character must fit beside the ending zero. With cb 8 and "Ctrl+" in the buffer,
    // two more characters fit.
    if (used + 1 >= cb)
        return;
    std::snprintf(pszBuffer + used, cb - used, "%s", pszText);
}

} // namespace

void GetKeyMapPath(char* pszPath, size_t cbPath)
{
    char szPath[260];
    GetDataFolder(szPath);
    AppendPath(szPath, CKeyMap::kFileName);
    std::snprintf(pszPath, cbPath, "%s", szPath);
}

CKeyMap::CKeyMap() { Load(); }

void CKeyMap::LoadFromBytes(const uint8_t* pData, size_t cbData)
{
    // Cleared first so that a short file leaves zeros behind: 100 bytes fill actions 0 to 24 and
    // the rest stay unbound.
    std::memset(m_aEntries, 0, sizeof(m_aEntries));
    if (pData && cbData)
        std::memcpy(m_aEntries, pData, cbData < kFileSize ? cbData : kFileSize);
}

void CKeyMap::Load()
{
    // Runs before the file is tried, since the early return below keeps this empty record.
    std::memset(m_aEntries, 0, sizeof(m_aEntries));
    char szPath[260];
    GetKeyMapPath(szPath, sizeof(szPath));
    HANDLE hFile = CreateFileA(szPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return;
    uint8_t abData[kFileSize];
    DWORD dwRead = 0;
    // A file that cannot be read leaves every action unbound.
    if (!ReadFile(hFile, abData, DWORD(kFileSize), &dwRead, nullptr) || dwRead > kFileSize)
        dwRead = 0;
    CloseHandle(hFile);
    LoadFromBytes(abData, dwRead);
}

bool CKeyMap::Save() const
{
    char szPath[260];
    GetKeyMapPath(szPath, sizeof(szPath));
    // The array is written as it lies in memory, so a change to KeyBinding or to the action
    // numbers changes the file format.
    return PlatformReplaceFile(szPath, m_aEntries, kFileSize);
}

void CKeyMap::SetEntry(int nAction, uint8_t nKey, bool bCtrl, bool bShift, bool bAlt)
{
    // Actions 81 to 88 are out of reach here; Load fills them from the file.
    if (nAction < 0 || nAction > KA_STATS)
        return;
    m_aEntries[nAction] = KeyBinding{nKey, uint8_t(bCtrl), uint8_t(bShift), uint8_t(bAlt)};
}

int CKeyMap::FindAction(uint8_t nKey, bool bCtrl, bool bShift, bool bAlt) const
{
    // Ascending order settles duplicates from a file: with one combination on actions 4 and 9,
    // action 4 wins.
    for (int a = 0; a < KA_COUNT; ++a)
        if (Matches(m_aEntries[a], nKey, bCtrl, bShift, bAlt))
            return a;
    return KA_COUNT;
}

bool CKeyMap::IsBound(uint8_t nKey, bool bCtrl, bool bShift, bool bAlt) const
{
    return FindAction(nKey, bCtrl, bShift, bAlt) != KA_COUNT;
}

uint8_t CKeyMap::GetCameraKey(int n) const
{
    if (n < 0 || n > 3)
        return 0;
    // n = 2 reads entry 77. Only the key code is returned, without the modifiers stored beside it.
    return m_aEntries[KA_CAMERA_RAISE + n].nKey;
}

void CKeyMap::FormatBinding(int nAction, char* pszKeyText, size_t cbKeyText, char* pszName, size_t cbName) const
{
    if (pszKeyText && cbKeyText) {
        // Append looks for the end of the text, so the buffer must hold an empty string before the
        // first call.
        pszKeyText[0] = '\0';
        if (nAction >= 0 && nAction < KA_COUNT) {
            const KeyBinding& e = m_aEntries[nAction];
            const struct {
                uint8_t bSet;
                int nText;
            } modifiers[] = {{e.bCtrl, kCtrlNameText}, {e.bShift, kShiftNameText}, {e.bAlt, kAltNameText}};
            for (const auto& m : modifiers) {
                if (!m.bSet)
                    continue;
                Append(pszKeyText, cbKeyText, GetGameText(m.nText));
                Append(pszKeyText, cbKeyText, "+");
            }
            // Key code 0 has no name, so an unbound action without modifiers gives an empty text.
            if (const char* pszKey = GetKeyName(e.nKey))
                Append(pszKeyText, cbKeyText, pszKey);
        }
    }
    if (pszName && cbName) {
        pszName[0] = '\0';
        if (const char* pszAction = GetActionName(nAction))
            Append(pszName, cbName, pszAction);
    }
}
