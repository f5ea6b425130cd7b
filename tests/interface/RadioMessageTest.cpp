// The radio messages: which events make a line and which a sound by the kind of unit, the
// merging of nearby hits, the ten lines and the plain lines, the expiry, the no-resources
// line once a minute, and clicks on lines about units that died.
#include "InterfaceTestWorld.h"

#include "interface/ObjectIdList.h"
#include "interface/RadioMessages.h"

namespace {

using namespace uitest;

// The window with the sounds it plays written down.
class RecordingRadio : public CRadioMsgWindow {
public:
    // Numbers pile up in the order played until a test clears the vector, so a size check counts
    // the sounds since the last clear or since SetUp.
    std::vector<int> sounds;

protected:
    // Stores the number and does not call the base class, so what the window decides to play can
    // be checked without an audio device.
    void PlayRadioSound(int nSound) override { sounds.push_back(nSound); }
};

class RadioMessageTest : public InterfaceScreen {
protected:
    void SetUp() override
    {
        InterfaceScreen::SetUp();
        const std::pair<int, const char*> texts[] = {{378, "under attack"}, {379, "engaging"}, {386, "no resources for"},
                                                     {390, "low on fuel"}, {919, "A"}, {920, "B"}, {921, "C"}, {922, "D"}};
        for (const auto& [n, psz] : texts) SetGameText(n, psz);
        m_pRadio = new RecordingRadio();
        m_pRadio->Show();
        // Game time counts milliseconds. Starting at 100000 puts the tests past the first minute,
        // in which the no-resources event is held back; the test of that event sets its own times.
        g_dwGameTime = 100000;
    }
    void TearDown() override
    {
        delete m_pRadio;
        InterfaceScreen::TearDown();
    }
    // The texts in the window's own order, oldest first: front() is the line that goes next,
    // back() the newest.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> out;
        for (const auto& e : m_pRadio->GetEntries()) out.push_back(e.text);
        return out;
    }
    RecordingRadio* m_pRadio = nullptr;
};

// One table drives three checks per event: whether the line count grew, that at most one sound was
// played, and that the sound is one of those listed. The window is not emptied between rows, so
// lines are judged by growth and not by a fixed count.
TEST_F(RadioMessageTest, EventsMakeLinesAndSoundsByTheKindOfUnit)
{
    CGameObject* pTank = Birth(0, kTank);
    CGameObject* pShip = Birth(0, kShip, 800.0f, 300.0f);
    CGameObject* pPlane = Birth(0, kPlane, 1200.0f, 300.0f);
    struct Case {
        int nType;
        CGameObject* pUnit;
        // An empty list means the event must stay silent. With two numbers either is accepted,
        // because the window picks one of them and the test does not control which.
        std::vector<int> sounds;   // either of them, for the pairs and triples
        bool bLine;
    };
    const Case cases[] = {
        {1, pPlane, {47}, false}, {1, pTank, {48}, false},   {1, pShip, {49, 87}, false},
        {2, pPlane, {41}, false}, {2, pTank, {42, 85}, false}, {2, pShip, {43}, false},
        {20, pTank, {66}, false}, {20, pShip, {67}, false},  {23, pTank, {}, false},
        {5, pTank, {60}, true},   {22, pShip, {70}, true},    {36, pPlane, {68}, true},
    };
    for (const Case& c : cases) {
        m_pRadio->sounds.clear();
        const int nBefore = m_pRadio->GetCount();
        m_pRadio->PostEvent(c.nType, c.pUnit->m_oi);
        EXPECT_EQ(m_pRadio->GetCount() > nBefore, c.bLine) << c.nType;
        if (c.sounds.empty()) {
            EXPECT_TRUE(m_pRadio->sounds.empty()) << c.nType;
            continue;
        }
        ASSERT_EQ(m_pRadio->sounds.size(), 1u) << c.nType;
        EXPECT_NE(std::find(c.sounds.begin(), c.sounds.end(), m_pRadio->sounds[0]), c.sounds.end()) << c.nType;
    }
    // The rows before {5, pTank} make no line, so that row's text is the oldest entry: the unit's
    // name, a colon and game text 379.
    EXPECT_EQ(Lines().at(0), "Tank: engaging");
}

TEST_F(RadioMessageTest, NearbyHitsMergeAndTheLinesAreTen)
{
    CGameObject* a = Birth(0, kTank, 300.0f, 300.0f);
    CGameObject* b = Birth(0, kTank, 400.0f, 300.0f);
    // 600 from the first tank and 500 from the second, too far to join the line the other two
    // share.
    CGameObject* far = Birth(0, kTank, 900.0f, 300.0f);
    m_pRadio->PostEvent(3, a->m_oi);
    g_dwGameTime += 2000;
    m_pRadio->PostEvent(3, b->m_oi);
    EXPECT_EQ(m_pRadio->GetCount(), 1) << "hits 100 apart are one line";
    EXPECT_EQ(m_pRadio->sounds.size(), 1u) << "and one sound in ten seconds";
    m_pRadio->PostEvent(3, far->m_oi);
    EXPECT_EQ(m_pRadio->GetCount(), 2);
    // Place decides about the line, time about the sound: the far hit gets its own line but falls
    // within the ten seconds begun by the first hit, so it is silent.
    EXPECT_EQ(m_pRadio->sounds.size(), 1u);

    // Two event lines stand already, so eight chats fill the window to ten and "chat 8" is refused
    // inside this loop. That is why the newest line below is "chat 7".
    for (int i = 0; i < 9; ++i) m_pRadio->PushEntry(0, ("chat " + std::to_string(i)).c_str(), 0xFFFF, false);
    EXPECT_EQ(m_pRadio->GetCount(), 10);
    m_pRadio->PushEntry(0, "one too many", 0xFFFF, false);
    EXPECT_EQ(Lines().back(), "chat 7") << "an eleventh plain line is dropped";
    m_pRadio->PostEvent(5, a->m_oi);
    EXPECT_EQ(m_pRadio->GetCount(), 10);
    EXPECT_EQ(Lines().back(), "Tank: engaging");
    // Both hit lines read the same. The one from the first two tanks was pushed out, and the far
    // tank's line is now the oldest.
    EXPECT_EQ(Lines().front(), "Tank: under attack") << "an eleventh event line pushes the oldest out";
}

TEST_F(RadioMessageTest, LinesExpireOneAFrameAfterSixteenSeconds)
{
    CGameObject* a = Birth(0, kTank);
    m_pRadio->PostEvent(5, a->m_oi);
    m_pRadio->PushEntry(0, "later", 0xFFFF, false);
    // Both lines date from 100000. At 116000 their age is exactly 16000 and they stay; one
    // millisecond later they are due, but an Update takes away one line at most, so the second
    // needs a further call.
    g_dwGameTime += 16000;
    m_pRadio->Update();
    EXPECT_EQ(m_pRadio->GetCount(), 2);
    g_dwGameTime += 1;
    m_pRadio->Update();
    EXPECT_EQ(m_pRadio->GetCount(), 1);
    m_pRadio->Update();
    EXPECT_EQ(m_pRadio->GetCount(), 0);
}

TEST_F(RadioMessageTest, TheNoResourcesLineComesOnceAMinute)
{
    CGameObject* pFactory = Birth(0, kFactory);
    g_dwGameTime = 30000;
    m_pRadio->PostEventPair(27, pFactory->m_oi, kTank);
    EXPECT_EQ(m_pRadio->GetCount(), 0) << "within the first minute";
    EXPECT_TRUE(m_pRadio->sounds.empty());
    g_dwGameTime = 70000;
    m_pRadio->PostEventPair(27, pFactory->m_oi, kTank);
    ASSERT_EQ(m_pRadio->GetCount(), 1);
    EXPECT_EQ(Lines()[0], "Factory: no resources for Tank");
    EXPECT_EQ(m_pRadio->sounds, std::vector<int>{72});
    // 59 seconds after the line made at 70000, so still held back.
    g_dwGameTime = 129000;
    m_pRadio->PostEventPair(27, pFactory->m_oi, kTruck);
    EXPECT_EQ(m_pRadio->GetCount(), 1);
    // 61 seconds after 70000, so the event passes the time check. Kind 155 yields no text, yet the
    // time of the last event moves to 131000, and the valid kTruck event right after it is held
    // back. Had the time stayed at 70000, a second line would appear.
    g_dwGameTime = 131000;
    m_pRadio->PostEventPair(27, pFactory->m_oi, 155);
    EXPECT_EQ(m_pRadio->GetCount(), 1) << "a kind past the table makes no line";
    m_pRadio->PostEventPair(27, pFactory->m_oi, kTruck);
    EXPECT_EQ(m_pRadio->GetCount(), 1) << "the stamp moved with the sound";
}

TEST_F(RadioMessageTest, AClickSelectsALiveUnitAndIgnoresADeadOne)
{
    CGameObject* a = Birth(0, kTank);
    CGameObject* b = Birth(0, kTank, 900.0f, 300.0f);
    m_pRadio->PostEvent(5, a->m_oi);
    m_pRadio->PostEvent(5, b->m_oi);
    g_dwGameTime += 1000;
    // Death is played by emptying the table slot while the object itself stays allocated, so the
    // slot can be filled again after the click has met an id without an object.
    g_apObjects[b->m_oi] = nullptr;
    m_pRadio->Update();
    CDDWindow* pDead = m_pRadio->FindChild(kRadioMsgButtonFirstId + 1);
    ASSERT_NE(pDead, nullptr);
    EXPECT_EQ(pDead->m_pFont, g_pDDFonts[4]) << "a line about a unit that died";
    // A click reaches the window as WM_COMMAND with the button's id in wParam and the button in
    // lParam. The id is the first button id plus the line's index, here 1 for the second tank.
    DDSendMessage(m_pRadio, WM_COMMAND, WPARAM(kRadioMsgButtonFirstId + 1), LPARAM(reinterpret_cast<intptr_t>(pDead)));
    g_apObjects[b->m_oi] = b;
    EXPECT_TRUE(g_OwnSelection.IsEmpty());
    CDDWindow* pLine = m_pRadio->FindChild(kRadioMsgButtonFirstId);
    ASSERT_NE(pLine, nullptr);
    DDSendMessage(m_pRadio, WM_COMMAND, WPARAM(kRadioMsgButtonFirstId), LPARAM(reinterpret_cast<intptr_t>(pLine)));
    EXPECT_EQ(g_OwnSelection.First(), a->m_oi);
    EXPECT_EQ(pLine->m_pFont, g_pDDFonts[6]) << "a line about a live unit";
}

} // namespace

TEST_F(RadioMessageTest, TheLineButtonsAreBuiltAgainOnlyWhenTheLinesTheyShowChanged)
{
    CGameObject* a = Birth(0, kTank);
    CGameObject* b = Birth(0, kTank, 900.0f, 300.0f);
    m_pRadio->PostEvent(5, a->m_oi);
    m_pRadio->PostEvent(5, b->m_oi);
    // A button that is kept still has the mark of the step before (a background colour no
    // line is built with); a button built again has the line's own.
    constexpr COLORREF kMark = 0x123456;
    // A step changes something, then the loop moves the clock a second and updates. bKept holds
    // for all the buttons at once: a single changed line has them all built again.
    struct Step {
        const char* pszWhat;
        std::function<void()> step;
        bool bKept;
        int nButtons;
    };
    const Step steps[] = {
        {"the first buttons", [] {}, false, 2},
        {"the same lines a second later", [] {}, true, 2},
        {"a line's unit died", [&] { g_apObjects[b->m_oi] = nullptr; }, false, 2},
        {"the same again", [] {}, true, 2},
        {"a line more", [&] { m_pRadio->PushEntry(0, "chat", 0xFFFF, false); }, false, 3},
        {"two lines expired", [&] { g_dwGameTime += 12000; m_pRadio->Update(); m_pRadio->Update(); },
         false, 1},
    };
    // The clock matters for the last step. The tank lines date from 100000 and the chat from
    // 104000; at 117000 the two extra updates drop the tank lines, aged 17 seconds, while the chat
    // is 13 seconds old and keeps its button.
    for (const Step& s : steps) {
        s.step();
        g_dwGameTime += 1000;
        m_pRadio->Update();
        int nButtons = 0;
        for (CDDWindow* c = m_pRadio->GetFirstChild(); c; c = c->GetNext()) {
            if (!c->IsKindOf("RadioMsgButton")) continue;
            ++nButtons;
            EXPECT_EQ(c->m_crBack == kMark, s.bKept) << s.pszWhat;
            // Marks the button for the next step. Without this a kept button could not be told
            // from a new one.
            c->m_crBack = kMark;
        }
        EXPECT_EQ(nButtons, s.nButtons) << s.pszWhat;
    }
    g_apObjects[b->m_oi] = b;
}
