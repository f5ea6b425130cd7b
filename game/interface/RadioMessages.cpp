/*
 * Turns game events into a short list of text lines and a matching sound. AddEvent formats a line
 * by event type, asks FindEntry whether it is already listed, stores a new one through PushEntry
 * and then hands the event to PlayEventSound, which chooses by unit class and by time stamp.
 * Update ages the list and turns it into child buttons about once a second, so the entries are the
 * data and the buttons a snapshot of them. A button's id carries its line's index, and WndProc
 * uses that index to find the entry a click belongs to.
 */
#include "interface/RadioMessages.h"

#include "interface/InterfaceKinds.h"
#include "interface/ObjectIdList.h"
#include "gui/MessagePanels.h"
#include "input/InputSeams.h"
#include "match/Countries.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "objects/GameObject.h"
#include "objects/UnitRecord.h"
#include "shell/GameText.h"
#include "shell/Shell.h"
#include "shell/SoundEngine.h"

#include "BitmapFont.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

CRadioMsgWindow* g_pRadioMsgWindow = nullptr;

namespace {

constexpr int kLineHeight = 12;
constexpr int kWindowWidth = 300;
constexpr size_t kLineLength = 256;   // 255 characters and the terminator

// A game text, "" when it is missing.
const char* GameLine(int n)
{
    // The result goes straight into "%s" arguments, where a null pointer must not arrive.
    const char* p = GetGameText(n);
    return p ? p : "";
}

// The kind name of a live object: its unit record's name; null without one or when empty.
const char* KindName(uint16_t oi)
{
    const CGameObject* p = GetGameObject(oi);
    if (!p || !p->m_pSpec || !p->m_pSpec->pszName || !*p->m_pSpec->pszName) return nullptr;
    return p->m_pSpec->pszName;
}

// The octagonal ground distance of two hits merged into one line.
float GroundDistance(const Vec3& a, const Vec3& b)
{
    // The longer side plus half the shorter, height ignored. With dx 120 and dz 80 this gives 160,
    // where the true length is about 144; the result is never below the true length.
    const float dx = std::fabs(a.x - b.x), dz = std::fabs(a.z - b.z);
    return dx + dz - std::min(dx, dz) / 2.0f;
}

// One of two sounds: odd k the first, even k the second, k = trunc(8r + 1).
int Pair(int nFirst, int nSecond)
{
    const float r = float(VisualRand()) / 32767.0f;
    // A VisualRand of 10000 gives r = 0.305 and 8r + 1 = 3.44, so k is 3 and the first sound is
    // taken.
    const int k = int(8.0f * r + 1.0f);
    return (k & 1) ? nFirst : nSecond;
}

// One of three: k = trunc(14r), k mod 3 chooses.
int Triple(int n0, int n1, int n2)
{
    const float r = float(VisualRand()) / 32767.0f;
    // A draw in the middle of the range gives 14r = 7, and 7 mod 3 = 1 takes the second sound. Of
    // the values 0 to 13, five lead to n0, five to n1 and four to n2, so the third comes up a
    // little less often.
    const int k = int(14.0f * r) % 3;
    return k == 0 ? n0 : k == 1 ? n1 : n2;
}

// Rows are indexed by ChatterGroup, columns by a random number mod 4. The 0 in the last row means
// no text: the line then shows just the unit's name and a colon.
const int kChatterTexts[4][4] = {
    {919, 920, 921, 922}, {923, 924, 925, 926}, {936, 937, 938, 939}, {940, 941, 942, 0}};

// AddEvent uses the result as a row index without testing for -1, so a type added to its chatter
// cases needs a group here too.
int ChatterGroup(int nType)
{
    switch (nType) {
    case 28: return 0;
    case 29: return 1;
    case 33: return 2;
    case 34: return 3;
    default: return -1;
    }
}

} // namespace

// ---- CRadioMsgButton -------------------------------------------------------------------------------

CRadioMsgButton::CRadioMsgButton(int left, int top, int right, int bottom, const char* pszText, int nId)
    : CDDStatic(left, top, right, bottom, pszText, WS_VISIBLE)
{
    SetId(nId);
}

LRESULT CRadioMsgButton::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_LBUTTONDOWN:
    // The press only remembers this button. The click counts on release, and only if the capture
    // still belongs to it.
    case WM_LBUTTONDBLCLK: g_pCaptureWnd = this; return 1;
    case WM_LBUTTONUP:
        if (g_pCaptureWnd == this) {
            // Released before the message is sent, so the parent's handler already runs without a
            // capture.
            g_pCaptureWnd = nullptr;
            DDSendMessage(m_pParent, WM_COMMAND, WPARAM(m_nId & 0xFFFF), LPARAM(reinterpret_cast<intptr_t>(this)));
        }
        return 1;
    case WM_MOUSEMOVE:
        // A mouse move that reaches the button between press and release cancels the click.
        if (g_pCaptureWnd == this) g_pCaptureWnd = nullptr;
        break;
    default: break;
    }
    return CDDStatic::WndProc(msg, wParam, lParam);
}

// ---- CRadioMsgWindow -----------------------------------------------------------------------------------

CRadioMsgWindow::CRadioMsgWindow()
{
    m_dwFrameStyle = 0;
    // The window starts one line high; Update gives it its real height once there are lines.
    Init(kWindowWidth, kLineHeight, kRadioMsgWindowId, -1);
    MoveTo(0, 0, false);
    SetColors(0, 0);
    SetColorKey(0);
    m_dwPanelFlags |= IWF_SETSVISIBLE;
    g_pRadioMsgWindow = this;
}

CRadioMsgWindow::~CRadioMsgWindow()
{
    // The comparison keeps the pointer intact when another window has registered itself in the
    // meantime.
    if (g_pRadioMsgWindow == this) g_pRadioMsgWindow = nullptr;
}

void CRadioMsgWindow::PushEntry(int nType, const char* pszText, int nObject, bool bSelects)
{
    // Only plain lines are refused at the limit. For events AddEvent removes the oldest line
    // first, so the list stays within ten on that path as well.
    if (nType == 0 && int(m_Entries.size()) >= kMaxRadioEntries) return;
    Entry e;
    e.nType = nType;
    e.dwTime = g_dwGameTime;
    // Cut to 255 characters, the same limit as AddEvent's line buffer, so a stored text still
    // equals the line it came from when FindEntry compares them.
    e.text = pszText ? std::string(pszText, strnlen(pszText, kLineLength - 1)) : std::string();
    e.nObject = nObject;
    e.bSelects = bSelects;
    m_Entries.push_back(std::move(e));
}

// Returns the index of a listed line that already covers this event, or -1. A match leaves the
// entry's time alone, so repeated events do not prolong a line's life.
int CRadioMsgWindow::FindEntry(int nType, uint16_t a, const char* pszLine) const
{
    const CGameObject* pA = GetGameObject(a);
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        const Entry& e = m_Entries[i];
        if (e.nType != nType) continue;
        if (e.nObject == int(a) && e.text == pszLine) return int(i);
        // For these two types a different object nearby also counts as a repeat. Offsets of 100
        // and 60 measure 130 and merge, 120 and 80 measure 160 and do not. Both positions are the
        // current ones, not those at the time of the first hit.
        if ((nType == 3 || nType == 8) && pA) {
            CGameObject* pOther = GetGameObject(uint16_t(e.nObject));
            if (pOther && GroundDistance(*pOther->GetWorldPosition(), *const_cast<CGameObject*>(pA)->GetWorldPosition()) < 150.0f)
                return int(i);
        }
    }
    return -1;
}

bool CRadioMsgWindow::StampAllows(Stamp s, uint32_t dwInterval)
{
    // A call exactly at the interval is still refused. A refusal leaves the stamp unchanged, so
    // frequent requests cannot push the next sound further away. A stamp still at its initial 0
    // counts as a sound played at time 0.
    if (g_dwGameTime - m_adwStamps[s] <= dwInterval) return false;
    m_adwStamps[s] = g_dwGameTime;
    return true;
}

void CRadioMsgWindow::AddEvent(int nType, uint16_t a, uint16_t b, const char* pszStr, int nValue, const char* pszData)
{
    if (g_bDemoMode || a == 0xFFFF) return;
    char szLine[kLineLength] = {};
    bool bLine = false;
    // Without a name the cases that need one build no line, but the event still goes on to
    // PlayEventSound.
    const char* pszA = KindName(a);
    auto line = [&](const char* pszFormat, auto... args) {
        std::snprintf(szLine, sizeof(szLine), pszFormat, args...);
        bLine = true;
    };
    switch (nType) {
    case 3:
    case 8:
        if (pszA) line("%s: %s", pszA, GameLine(378));
        // Set outside the name test and before the search for repeats, so the flags are raised
        // even when no new line appears.
        g_abMusicEvents[0] = 1;
        if (nType == 8) g_abMusicEvents[1] = 1;
        break;
    case 5: if (pszA) line("%s: %s", pszA, GameLine(379)); break;
    case 7: if (pszA) line("%s: %s", pszA, GameLine(380)); break;
    case 9: line("%s", GameLine(381)); break;
    case 10:
        if (const char* pszB = KindName(b)) line("%s %s", pszB, GameLine(382));
        break;
    case 11: line("%s: %d", pszStr ? pszStr : "", nValue); break;
    case 15:
        if (pszA) {
            const CGameObject* p = GetGameObject(a);
            const int nOwner = p ? int(p->m_wPlayer) : -1;
            // The owner is checked against the player count before it indexes the table; an
            // unknown country leaves the brackets empty.
            const char* pszCountry = nOwner >= 0 && nOwner < kPlayerCount ? GetCountryName(g_aPlayers[nOwner].m_nCountry) : nullptr;
            line("%s: %s %d (%s)", pszA, GameLine(383), nOwner, pszCountry ? pszCountry : "");
        }
        break;
    case 16: if (pszA) line("%s: %s %s", pszA, GameLine(384), pszStr ? pszStr : ""); break;
    case 17:
    case 18:
        if (const char* pszB = KindName(b); pszA && pszB) line("%s %s - %s", GameLine(nType == 17 ? 387 : 388), pszA, pszB);
        break;
    case 22:
    case 36: if (pszA) line("%s: %s", pszA, GameLine(390)); break;
    case 26: line("%s %s", GameLine(385), pszData ? pszData : ""); break;
    case 27:
        // Here b is an index into the local player's unit specs, not an object. The stamp is only
        // read, because PlayEventSound takes it afterwards; taking it here would silence the
        // sound. With a stamp of 100000, an event at 150000 gives neither line nor sound, one at
        // 160001 gives both.
        if (pszA && b < kMaxUnitSpecs && g_nLocalPlayer < kMaxPlayers && b < g_anUnitSpecCount[g_nLocalPlayer] &&
            g_dwGameTime - m_adwStamps[STAMP_RESOURCES] > 60000) {
            const char* pszSpec = g_aUnitSpecs[g_nLocalPlayer][b].pszName;
            line("%s: %s %s", pszA, GameLine(386), pszSpec ? pszSpec : "");
        }
        break;
    case 28:
    case 29:
    case 33:
    case 34: {
        const CGameObject* p = GetGameObject(a);
        // Chatter is listed for the local player's own units only.
        if (pszA && p && p->m_wPlayer == g_nLocalPlayer) {
            const int nText = kChatterTexts[ChatterGroup(nType)][VisualRand() % 4];
            line("%s: %s", pszA, nText ? GameLine(nText) : "");
        }
        break;
    }
    case 35: line("%s", GameLine(632)); break;
    default: break;
    }
    bool bListedAnew = false;
    if (bLine && FindEntry(nType, a, szLine) < 0) {
        // Entries are appended in order of arrival, so the first one is the oldest.
        if (int(m_Entries.size()) >= kMaxRadioEntries) m_Entries.erase(m_Entries.begin());
        PushEntry(nType, szLine, a, a != 0xFFFF);
        bListedAnew = true;
    }
    // Called for repeated and unlisted events too; the stamps, or for type 5 the flag, decide
    // whether anything is heard.
    PlayEventSound(nType, a, b, bListedAnew);
}

void CRadioMsgWindow::PlayEventSound(int nType, uint16_t a, uint16_t b, bool bListedAnew)
{
    const int c = GetRadioUnitClass(a);
    // Classes 0 and 4 have no sound here and stay silent.
    auto byClass = [&](int nAir, int nGround, int nShip) {
        const int n = c == 1 ? nAir : c == 2 ? nGround : c == 3 ? nShip : 0;
        if (n) PlayRadioSound(n);
    };
    switch (nType) {
    // Pair draws its random number before byClass looks at the class. The test in front spares
    // that draw for units without a sound.
    case 1: if (c >= 1 && c <= 3) byClass(47, 48, Pair(49, 87)); break;
    case 2: if (c >= 1 && c <= 3) byClass(41, VisualRand() <= 16383 ? 42 : 85, 43); break;
    case 3:
        // The stamp is tested first, so it is taken whatever the class. Type 8 shares it, which
        // keeps the two kinds of attack sound at least ten seconds apart together.
        if (StampAllows(STAMP_ATTACK, 10000) && c >= 1 && c <= 3) byClass(Pair(50, 51), 52, 53);
        break;
    case 4:
        if (StampAllows(STAMP_LOST, 3500) && c >= 1 && c <= 3) byClass(Triple(44, 82, 84), 45, 46);
        break;
    // No stamp guards this one: the sound is tied to a new line, so it stays silent while the same
    // line is still listed.
    case 5: if (bListedAnew && c >= 1 && c <= 3) byClass(Pair(58, 59), 60, 61); break;
    case 6:
        if (StampAllows(STAMP_KILL, 2000) && c >= 1 && c <= 3)
            byClass(Triple(54, 55, 83), 56, GetRadioUnitClass(b) == 3 ? 57 : 86);
        break;
    case 7: PlayRadioSound(73); break;
    case 8: if (StampAllows(STAMP_ATTACK, 10000)) PlayRadioSound(74); break;
    case 9: if (StampAllows(STAMP_POWER, 40000)) PlayRadioSound(75); break;
    case 20: byClass(g_GameRules.IsSkirmish() ? 41 : 65, 66, 67); break;
    case 21: if (StampAllows(STAMP_ACK, 1000)) byClass(62, 63, 64); break;
    // Type 36 below plays the same three sounds without an interval.
    case 22: if (StampAllows(STAMP_FUEL, 35000)) byClass(68, 69, 70); break;
    case 26: PlayRadioSound(71); break;
    case 27: if (StampAllows(STAMP_RESOURCES, 60000)) PlayRadioSound(72); break;
    case 36: byClass(68, 69, 70); break;
    default: break;
    }
}

void CRadioMsgWindow::PlayRadioSound(int nSound) { PlaySoundEffect(nSound); }

void CRadioMsgWindow::RemoveExpired()
{
    // A line stamped 5000 goes on the first call after 21000. Leaving after one erase also ends
    // the loop before the shifted indices matter.
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].dwTime + kRadioLineLife < g_dwGameTime) {
            m_Entries.erase(m_Entries.begin() + std::ptrdiff_t(i));
            return;
        }
}

void CRadioMsgWindow::Update()
{
    RemoveExpired();
    const uint32_t dwNow = g_dwGameTime;
    if (dwNow - m_dwLastLayout >= 1000 || dwNow < m_dwLastLayout) {
        // Stamped even when the window is hidden or nothing changed, so the comparison itself runs
        // no more than once a second.
        m_dwLastLayout = dwNow;
        std::vector<BuiltLine> lines;
        // The font depends on whether the object still exists, so a unit's loss alone makes the
        // lists differ and rebuilds the buttons.
        for (const Entry& e : m_Entries)
            lines.push_back({e.text, g_pDDFonts[IsValidObjectId(uint16_t(e.nObject)) ? 6 : 4], g_pDDFonts[4]});
        // Lines the buttons already show are not built again (nor drawn: nothing changed).
        if (IsShown() && lines != m_Built) {
            // Stored only while shown; changes made while hidden are therefore still found when
            // the window appears.
            m_Built = std::move(lines);
            int nRemoved = 0;
            for (CDDWindow* c = GetFirstChild(); c;) {
                // Fetched first, because c may be deleted below.
                CDDWindow* pNext = c->GetNext();
                if (c->IsKindOf("RadioMsgButton")) {
                    RemoveChild(c);
                    delete c;
                    ++nRemoved;
                }
                c = pNext;
            }
            for (size_t j = 0; j < m_Entries.size(); ++j) {
                const Entry& e = m_Entries[j];
                const bool bLive = IsValidObjectId(uint16_t(e.nObject));
                const int w = e.text.empty() ? kWindowWidth : MeasureFontText(g_pDDFonts[4], e.text.c_str()).cx + 2;
                const int y = kLineHeight * int(j);
                // The index sets both place and id: the third line (j = 2) lies at y 24 to 36 with
                // id 8353.
                auto* b = new CRadioMsgButton(0, y, w, y + kLineHeight, e.text.c_str(), kRadioMsgButtonFirstId + int(j));
                b->SetColors(0xFFFFFF, 0);
                CBitmapFont* pFont = g_pDDFonts[bLive ? 6 : 4];
                b->SetFonts(pFont, pFont);
                AddChild(b);
            }
            // Height depends on the number of lines alone, so an equal count keeps the size. Four
            // lines give 48, an empty list still 12.
            if (nRemoved != int(m_Entries.size())) {
                SetSize(kWindowWidth, kLineHeight * std::max(int(m_Entries.size()), 1));
                MoveTo(0, 0, false);
                SetColorKey(0);
            }
            if (nRemoved || !m_Entries.empty()) Draw(true);
        }
    }
    InterfaceWindow::Update();
}

LRESULT CRadioMsgWindow::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        const auto* pFrom = reinterpret_cast<CDDWindow*>(lParam);
        if (pFrom && pFrom->IsKindOf("RadioMsgButton")) {
            const int n = int(wParam & 0xFFFF) - kRadioMsgButtonFirstId;
            // The list can have become shorter since the buttons were built, hence the range test.
            if (n >= 0 && n < int(m_Entries.size())) {
                const Entry& e = m_Entries[size_t(n)];
                // The object may have been destroyed while its line was still listed.
                if (e.bSelects && IsValidObjectId(uint16_t(e.nObject))) SelectRadioMsgObject(e.nType, uint16_t(e.nObject));
            }
            return 1;
        }
    }
    return InterfaceWindow::WndProc(msg, wParam, lParam);
}

// ---- free functions ----------------------------------------------------------------------------------------

int GetRadioUnitClass(uint16_t oi)
{
    const CGameObject* p = GetGameObject(oi);
    if (!p) return 0;
    const uint32_t t = p->Type;
    // The type is a set of flags and the first match wins, so the order matters: an armed
    // structure is class 4, not 2.
    if (ui::IsLandMine(t)) return 0;
    if (ui::IsShip(t)) return 3;
    if (ui::IsAircraft(t)) return 1;
    if (t & TYPE_STRUCTURE) return 4;
    if (t & (TYPE_ARMED | TYPE_MOVING)) return 2;
    return 0;
}

void SelectRadioMsgObject(int, uint16_t oi)
{
    RECT box = {};
    bool bOther = false;
    if (GetSelectionBox(&box, &bOther) && !IsSelectionRightDrag()) return;
    // Tested before Clear, so a click on a line whose object is gone leaves the current selection
    // as it was.
    if (!IsValidObjectId(oi)) return;
    g_OwnSelection.Clear();
    g_OwnSelection.Add(oi);
    g_OwnSelection.FocusCamera();
}

void ResetMessageSlots() { ResetMessagePanelSlots(); }
