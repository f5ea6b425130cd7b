/*
 * Feeds made-up key, mouse and focus events into the DirectInput layer and checks what its devices
 * report, both as buffered records and as immediate state. Events go in through DirectInputDeliver
 * and come out through GetDeviceData, mostly by way of ReadAll, or through GetDeviceState. The
 * fixture makes one DirectInput object for each test and keeps the devices it must release. Which
 * keys are down and who has the focus outlive a device, so the fixture puts them back after each
 * test. A device needs its data format, buffer size and notification event before Acquire, and it
 * records only what arrives while it is acquired.
 */
#include "win/backend.h"
#include "win/dinput.h"
#include "win/platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Value initialisation leaves the fields a key does not use at zero. The code is a DIK code, and
// the time is what a record must later give back as dwTimeStamp.
BackendInputEvent Key(bool down, uint32_t code, uint32_t time)
{
    BackendInputEvent e{};
    e.kind = down ? BackendInputEvent::KeyDown : BackendInputEvent::KeyUp;
    e.dikCode = code;
    e.time = time;
    return e;
}

// The motion is relative: dx and dy are steps from the last position, not a place on the screen.
BackendInputEvent Move(int32_t dx, int32_t dy, uint32_t time)
{
    BackendInputEvent e{};
    e.kind = BackendInputEvent::MouseMove;
    e.dx = dx;
    e.dy = dy;
    e.time = time;
    return e;
}

// Buttons count from 0. The mouse test also passes 5, to show that a number without a button gives
// no record.
BackendInputEvent Button(bool down, int32_t button, uint32_t time)
{
    BackendInputEvent e{};
    e.kind = down ? BackendInputEvent::MouseButtonDown : BackendInputEvent::MouseButtonUp;
    e.button = button;
    e.time = time;
    return e;
}

// Holds one reference to the DirectInput object and one to each device, all given back in
// TearDown, so a test must not release a device it has put in m_devices.
class Input : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can use m_pDI without
    // checking it. Version 0x0700 is accepted, while 0x0800 is refused in SetUpMistakesAreRefused.
    void SetUp() override { ASSERT_EQ(DirectInputCreateA(nullptr, 0x0700, &m_pDI, nullptr), DI_OK); }
    void TearDown() override
    {
        // The devices go before the object that made them.
        for (auto* p : m_devices) p->Release();
        m_pDI->Release();
        // Leave every key and button up and the focus here for the next test.
        for (uint32_t code = 1; code < 256; ++code) DirectInputDeliver(Key(false, code, 0));
        // Four buttons are let go, more than the two a test presses. A button left down would make
        // the next test's press look like a repeat.
        for (int b = 0; b < 4; ++b) DirectInputDeliver(Button(false, b, 0));
        // A test that ends with the focus away would leave the next one unable to acquire a
        // foreground device.
        DirectInputSetFocus(true);
    }

    // A device set up as the game sets up its keyboard or mouse, acquired.
    LPDIRECTINPUTDEVICE Device(const GUID& guid, DWORD dwBufferSize, DWORD dwCoop)
    {
        // This method returns a value, so it can only use EXPECT: ASSERT returns without one. That
        // is why a failed creation is caught by the null check below.
        LPDIRECTINPUTDEVICE p = nullptr;
        EXPECT_EQ(m_pDI->CreateDevice(guid, &p, nullptr), DI_OK);
        if (!p) return nullptr;
        // Kept before the remaining steps, so that TearDown releases the device whatever they
        // report.
        m_devices.push_back(p);
        EXPECT_EQ(p->SetDataFormat(guid == GUID_SysKeyboard ? &c_dfDIKeyboard : &c_dfDIMouse), DI_OK);
        EXPECT_EQ(p->SetCooperativeLevel(nullptr, dwCoop), DI_OK);
        // The header gives the size of the whole block and of itself, then object 0 with
        // DIPH_DEVICE to mean the device as a whole. The value counts records, not bytes. It has
        // to be set before Acquire, since an acquired device answers DIERR_ACQUIRED.
        DIPROPDWORD prop{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, dwBufferSize};
        EXPECT_EQ(p->SetProperty(DIPROP_BUFFERSIZE, &prop.diph), DI_OK);
        EXPECT_EQ(p->Acquire(), DI_OK);
        return p;
    }
    // The 32 records are what the overflow test counts on, and more than the other keyboard tests
    // leave unread.
    LPDIRECTINPUTDEVICE Keyboard(DWORD dwBufferSize = 32)
    {
        return Device(GUID_SysKeyboard, dwBufferSize, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    }
    LPDIRECTINPUTDEVICE Mouse() { return Device(GUID_SysMouse, 16, DISCL_EXCLUSIVE | DISCL_FOREGROUND); }

    // Empties the buffer in one call: 64 records is more than the 32 or 16 the devices here hold.
    // Without pResult any result but DI_OK fails the test, an overflow included. A test that
    // expects another result passes pResult and checks it itself.
    static std::vector<DIDEVICEOBJECTDATA> ReadAll(LPDIRECTINPUTDEVICE p, HRESULT* pResult = nullptr)
    {
        std::vector<DIDEVICEOBJECTDATA> records(64);
        // Goes in as the room in the array and comes back as the number of records read.
        DWORD n = DWORD(records.size());
        HRESULT hr = p->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records.data(), &n, 0);
        if (pResult) *pResult = hr;
        else EXPECT_EQ(hr, DI_OK);
        // DI_BUFFEROVERFLOW is a success code, so the records that survived an overflow are kept.
        // After an error n may still be 64, so nothing is returned.
        records.resize(SUCCEEDED(hr) ? n : 0);
        return records;
    }

    LPDIRECTINPUT m_pDI = nullptr;
    // One reference for each device, whether made by Device or put in by a test that sets up its
    // own.
    std::vector<LPDIRECTINPUTDEVICE> m_devices;
};

} // namespace

// Three events must give three records in the order of delivery, each with its own time.
TEST_F(Input, KeyRecordsCarryCodeDirectionTimeAndRisingSequence)
{
    auto* p = Keyboard();
    DirectInputDeliver(Key(true, DIK_LEFT, 10000));
    DirectInputDeliver(Key(true, DIK_RCONTROL, 10050));
    DirectInputDeliver(Key(false, DIK_LEFT, 10200));
    std::vector<DIDEVICEOBJECTDATA> records = ReadAll(p);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].dwOfs, DWORD(DIK_LEFT));
    // Bit 0x80 tells a press from a release. It is masked out because the other bits are not part
    // of this check.
    EXPECT_EQ(records[0].dwData & 0x80, 0x80u);
    EXPECT_EQ(records[0].dwTimeStamp, 10000u);
    EXPECT_EQ(records[1].dwOfs, 0x9Du);
    EXPECT_EQ(records[1].dwTimeStamp, 10050u);
    EXPECT_EQ(records[2].dwOfs, DWORD(DIK_LEFT));
    EXPECT_EQ(records[2].dwData & 0x80, 0u);
    EXPECT_EQ(records[2].dwTimeStamp, 10200u);
    // The numbers only have to rise. Nothing here asks for steps of one.
    EXPECT_LT(records[0].dwSequence, records[1].dwSequence);
    EXPECT_LT(records[1].dwSequence, records[2].dwSequence);
    EXPECT_TRUE(ReadAll(p).empty());  // read records are gone
}

// DIGDD_PEEK copies a record without taking it, so the A record comes twice, first peeked at and
// then read, before Z.
TEST_F(Input, RecordsCanBeReadOneAtATimeOrPeekedAt)
{
    auto* p = Keyboard();
    DirectInputDeliver(Key(true, DIK_A, 1));
    DirectInputDeliver(Key(true, DIK_Z, 2));
    DIDEVICEOBJECTDATA record{};
    DWORD n = 1;
    ASSERT_EQ(p->GetDeviceData(sizeof(record), &record, &n, DIGDD_PEEK), DI_OK);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(record.dwOfs, DWORD(DIK_A));
    // Set again before each read, because the call overwrites it with the number it found.
    n = 1;
    ASSERT_EQ(p->GetDeviceData(sizeof(record), &record, &n, 0), DI_OK);
    EXPECT_EQ(record.dwOfs, DWORD(DIK_A));
    n = 1;
    ASSERT_EQ(p->GetDeviceData(sizeof(record), &record, &n, 0), DI_OK);
    EXPECT_EQ(record.dwOfs, DWORD(DIK_Z));
    n = 1;
    // An empty buffer is not an error: the call succeeds and n comes back as 0.
    ASSERT_EQ(p->GetDeviceData(sizeof(record), &record, &n, 0), DI_OK);
    EXPECT_EQ(n, 0u);
    // A record size other than 16 bytes is refused.
    n = 1;
    EXPECT_EQ(p->GetDeviceData(20, &record, &n, 0), DIERR_INVALIDPARAM);
}

TEST_F(Input, AHeldKeyGivesOneRecordWithoutRepeats)
{
    auto* p = Keyboard();
    // Ten presses, at times 0 to 450, with no release between them. Only the first changes the
    // key, so only time 0 is recorded. In the same way the release at 650 finds the key already up
    // and is dropped.
    for (uint32_t t = 0; t < 500; t += 50) DirectInputDeliver(Key(true, DIK_UP, t));
    DirectInputDeliver(Key(false, DIK_UP, 600));
    DirectInputDeliver(Key(false, DIK_UP, 650));
    std::vector<DIDEVICEOBJECTDATA> records = ReadAll(p);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].dwTimeStamp, 0u);
    EXPECT_EQ(records[1].dwTimeStamp, 600u);
}

TEST_F(Input, AFullBufferLosesItsOldestRecordsAndSaysSoOnce)
{
    auto* p = Keyboard(32);
    // 40 events: 20 keys pressed and released.
    for (uint32_t i = 0; i < 20; ++i) {
        // Each code is used once, so every event is a change and gives a record. Counted from 0,
        // press i is record 2i at time 100i, and its release is record 2i + 1 at 100i + 50. The
        // buffer keeps the last 32 of 40, records 8 to 39: record 8 is the press of i = 4 at 400,
        // and record 39 is the release of i = 19 at 1950.
        DirectInputDeliver(Key(true, DIK_Q + i, 100 * i));
        DirectInputDeliver(Key(false, DIK_Q + i, 100 * i + 50));
    }
    std::vector<DIDEVICEOBJECTDATA> records(32);
    DWORD n = 32;
    EXPECT_EQ(p->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records.data(), &n, 0), DI_BUFFEROVERFLOW);
    ASSERT_EQ(n, 32u);
    EXPECT_EQ(records[0].dwTimeStamp, 400u);  // the first 8 records were lost
    EXPECT_EQ(records[31].dwTimeStamp, 1950u);
    // The second read, as the game makes after an overflow, finds nothing more.
    n = 32;
    EXPECT_EQ(p->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records.data(), &n, 0), DI_OK);
    EXPECT_EQ(n, 0u);
}

// The state has one byte for each key code, 0x80 while the key is down and 0 otherwise. D is
// pressed and released before the read, so it shows as up although both its records are still
// waiting in the buffer.
TEST_F(Input, ImmediateStateShowsTheKeysDownNow)
{
    auto* p = Keyboard();
    BYTE keys[256];
    DirectInputDeliver(Key(true, DIK_LCONTROL, 5));
    DirectInputDeliver(Key(true, DIK_D, 6));
    DirectInputDeliver(Key(false, DIK_D, 7));
    ASSERT_EQ(p->GetDeviceState(256, keys), DI_OK);
    EXPECT_EQ(keys[DIK_LCONTROL], 0x80);
    EXPECT_EQ(keys[DIK_D], 0);
    EXPECT_EQ(keys[DIK_RCONTROL], 0);
    // The size must match the data format exactly; one byte less is refused.
    EXPECT_EQ(p->GetDeviceState(255, keys), DIERR_INVALIDPARAM);
}

TEST_F(Input, AKeyHeldBeforeAcquiringShowsInTheStateButGivesNoRecord)
{
    // Delivered before the device exists, so the state must come from something that outlives
    // devices.
    DirectInputDeliver(Key(true, DIK_SPACE, 1));
    auto* p = Keyboard();
    BYTE keys[256];
    ASSERT_EQ(p->GetDeviceState(256, keys), DI_OK);
    EXPECT_EQ(keys[DIK_SPACE], 0x80);
    EXPECT_TRUE(ReadAll(p).empty());
}

TEST_F(Input, LosingTheFocusLosesForegroundDevicesUntilAcquiredAgain)
{
    auto* pKeyboard = Keyboard();
    // A second device on the same keyboard, differing in DISCL_BACKGROUND, shows that the loss
    // depends on the cooperative level and not on the keyboard.
    LPDIRECTINPUTDEVICE pBackground = Device(GUID_SysKeyboard, 8, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
    BYTE keys[256];
    DirectInputSetFocus(false);
    DirectInputDeliver(Key(true, DIK_F3, 20));

    EXPECT_EQ(pKeyboard->GetDeviceState(256, keys), DIERR_INPUTLOST);
    // Asked twice on purpose: the loss is a lasting condition, not a message given once.
    EXPECT_EQ(pKeyboard->GetDeviceState(256, keys), DIERR_INPUTLOST);
    DWORD n = 4;
    DIDEVICEOBJECTDATA records[4];
    EXPECT_EQ(pKeyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records, &n, 0), DIERR_INPUTLOST);
    EXPECT_EQ(pKeyboard->Acquire(), DIERR_OTHERAPPHASPRIO);  // not while the focus is away
    EXPECT_EQ(ReadAll(pBackground).size(), 1u);              // a background device reads on

    DirectInputSetFocus(true);
    // Getting the focus back is not enough. The device stays lost until Acquire is called.
    EXPECT_EQ(pKeyboard->GetDeviceState(256, keys), DIERR_INPUTLOST);
    EXPECT_EQ(pKeyboard->Acquire(), DI_OK);
    EXPECT_EQ(pKeyboard->GetDeviceState(256, keys), DI_OK);
    // F3 went down while the device was lost, yet the state read after Acquire shows it.
    EXPECT_EQ(keys[DIK_F3], 0x80);
    EXPECT_TRUE(ReadAll(pKeyboard).empty());  // what happened meanwhile is not buffered
}

TEST_F(Input, AnUnacquiredDeviceReadsNothing)
{
    auto* p = Keyboard();
    // The fixture has already acquired the device. A second call changes nothing and says so with
    // DI_NOEFFECT, which is not an error.
    EXPECT_EQ(p->Acquire(), DI_NOEFFECT);
    ASSERT_EQ(p->Unacquire(), DI_OK);
    DirectInputDeliver(Key(true, DIK_G, 1));
    BYTE keys[256];
    EXPECT_EQ(p->GetDeviceState(256, keys), DIERR_NOTACQUIRED);
    HRESULT hr = DI_OK;
    // Passing hr keeps ReadAll from failing the test over the error expected here.
    ReadAll(p, &hr);
    EXPECT_EQ(hr, DIERR_NOTACQUIRED);
    EXPECT_EQ(p->Unacquire(), DI_NOEFFECT);
    ASSERT_EQ(p->Acquire(), DI_OK);
    // G went down while the device was not acquired, so acquiring it again brings no record of it.
    EXPECT_TRUE(ReadAll(p).empty());
}

TEST_F(Input, SetUpMistakesAreRefused)
{
    LPDIRECTINPUTDEVICE p = nullptr;
    // A well-formed GUID that names an interface and not a device.
    EXPECT_EQ(m_pDI->CreateDevice(IID_IDirectInput, &p, nullptr), DIERR_DEVICENOTREG);
    ASSERT_EQ(m_pDI->CreateDevice(GUID_SysKeyboard, &p, nullptr), DI_OK);
    m_devices.push_back(p);
    EXPECT_EQ(p->Acquire(), DIERR_INVALIDPARAM);  // no data format yet
    // The device is a keyboard, so the mouse format does not fit it.
    EXPECT_EQ(p->SetDataFormat(&c_dfDIMouse), DIERR_INVALIDPARAM);
    ASSERT_EQ(p->SetDataFormat(&c_dfDIKeyboard), DI_OK);
    // Exclusive and nonexclusive contradict each other. The next call fails for the opposite
    // reason: it names neither foreground nor background.
    EXPECT_EQ(p->SetCooperativeLevel(nullptr, DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND),
              DIERR_INVALIDPARAM);
    EXPECT_EQ(p->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE), DIERR_INVALIDPARAM);

    struct Case { DWORD size, headerSize, obj, how; };
    // The accepted header is 20, 16, 0, DIPH_DEVICE. Each case differs from it in one field, so
    // each refusal has one cause.
    for (Case c : {Case{16, 16, 0, DIPH_DEVICE}, Case{20, 20, 0, DIPH_DEVICE}, Case{20, 16, 4, DIPH_DEVICE},
                   Case{20, 16, 0, DIPH_BYOFFSET}}) {
        DIPROPDWORD prop{{c.size, c.headerSize, c.obj, c.how}, 32};
        EXPECT_EQ(p->SetProperty(DIPROP_BUFFERSIZE, &prop.diph), DIERR_INVALIDPARAM) << c.size << " " << c.headerSize;
    }
    // Without a buffer, buffered reads are refused.
    ASSERT_EQ(p->Acquire(), DI_OK);
    HRESULT hr = DI_OK;
    ReadAll(p, &hr);
    EXPECT_EQ(hr, DIERR_NOTBUFFERED);
    // This block is well formed, so it is refused only because the device is acquired.
    DIPROPDWORD prop{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 32};
    EXPECT_EQ(p->SetProperty(DIPROP_BUFFERSIZE, &prop.diph), DIERR_ACQUIRED);

    LPDIRECTINPUT pNewer = nullptr;
    EXPECT_EQ(DirectInputCreate(nullptr, 0x0800, &pNewer, nullptr), DIERR_OLDDIRECTINPUTVERSION);
    EXPECT_EQ(pNewer, nullptr);
}

// Six records come from six events. The first move gives two, one for each axis; the second gives
// one, as its x step is 0; the three events of buttons 0 and 1 give one each; button 5 gives none.
TEST_F(Input, TheMouseGivesRelativeMotionAndTwoButtons)
{
    auto* p = Mouse();
    DirectInputDeliver(Move(5, -3, 100));
    DirectInputDeliver(Move(0, 7, 110));
    DirectInputDeliver(Button(true, 0, 120));
    DirectInputDeliver(Button(false, 0, 130));
    DirectInputDeliver(Button(true, 1, 140));
    DirectInputDeliver(Button(true, 5, 150));  // no such button

    std::vector<DIDEVICEOBJECTDATA> records = ReadAll(p);
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[0].dwOfs, DWORD(DIMOFS_X));
    EXPECT_EQ(LONG(records[0].dwData), 5);
    EXPECT_EQ(records[1].dwOfs, DWORD(DIMOFS_Y));
    // dwData is unsigned, so the cast is what brings the sign back.
    EXPECT_EQ(LONG(records[1].dwData), -3);
    EXPECT_EQ(records[0].dwSequence, records[1].dwSequence);  // one move, one sequence
    EXPECT_EQ(records[2].dwOfs, DWORD(DIMOFS_Y));
    EXPECT_EQ(LONG(records[2].dwData), 7);
    EXPECT_EQ(records[3].dwOfs, DWORD(DIMOFS_BUTTON0));
    EXPECT_EQ(records[3].dwData, 0x80u);
    EXPECT_EQ(records[3].dwTimeStamp, 120u);
    EXPECT_EQ(records[4].dwOfs, DWORD(DIMOFS_BUTTON0));
    EXPECT_EQ(records[4].dwData, 0u);
    EXPECT_EQ(records[5].dwOfs, DWORD(DIMOFS_BUTTON1));

    DIMOUSESTATE state{};
    ASSERT_EQ(p->GetDeviceState(sizeof(state), &state), DI_OK);
    // The state adds up both moves: x is 5 + 0 = 5 and y is -3 + 7 = 4. Reading the buffer first
    // did not use up this motion.
    EXPECT_EQ(state.lX, 5);
    EXPECT_EQ(state.lY, 4);
    EXPECT_EQ(state.rgbButtons[0], 0);
    EXPECT_EQ(state.rgbButtons[1], 0x80);
    // The motion counts from the last read of the state.
    ASSERT_EQ(p->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.lX, 0);
    EXPECT_EQ(state.lY, 0);
}

TEST_F(Input, TheMouseBufferHoldsSixteenRecords)
{
    auto* p = Mouse();
    // Each move gives an x and a y record, 20 in all for 16 places, so the four records of moves 0
    // and 1 are lost and the last one kept is from move 9.
    for (int i = 0; i < 10; ++i) DirectInputDeliver(Move(1, 1, uint32_t(i)));  // 20 records
    HRESULT hr = DI_OK;
    std::vector<DIDEVICEOBJECTDATA> records = ReadAll(p, &hr);
    EXPECT_EQ(hr, DI_BUFFEROVERFLOW);
    ASSERT_EQ(records.size(), 16u);
    EXPECT_EQ(records.back().dwTimeStamp, 9u);
}

// The device is built by hand because Mouse() returns it acquired, and by then the event can no
// longer be set.
TEST_F(Input, NewInputSignalsTheNotificationEvent)
{
    LPDIRECTINPUTDEVICE p = nullptr;
    ASSERT_EQ(m_pDI->CreateDevice(GUID_SysMouse, &p, nullptr), DI_OK);
    m_devices.push_back(p);
    // Auto-reset and not signalled at first: a wait that succeeds also clears it, so each wait
    // below tests only what came since the last one.
    HANDLE hEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(hEvent, nullptr);
    ASSERT_EQ(p->SetEventNotification(hEvent), DI_OK);
    ASSERT_EQ(p->SetDataFormat(&c_dfDIMouse), DI_OK);
    ASSERT_EQ(p->Acquire(), DI_OK);
    EXPECT_EQ(p->SetEventNotification(nullptr), DIERR_ACQUIRED);
    // Acquiring alone does not signal; only input does.
    EXPECT_EQ(WaitForSingleObject(hEvent, 0), DWORD(WAIT_TIMEOUT));
    DirectInputDeliver(Move(3, 0, 1));
    EXPECT_EQ(WaitForSingleObject(hEvent, 0), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(hEvent, 0), DWORD(WAIT_TIMEOUT));  // auto-reset
    DirectInputDeliver(Key(true, DIK_A, 2));                          // not the mouse's
    EXPECT_EQ(WaitForSingleObject(hEvent, 0), DWORD(WAIT_TIMEOUT));
    // The device stops taking input before the event it signals is closed.
    p->Unacquire();
    CloseHandle(hEvent);
}

TEST_F(Input, TheKeyboardThreadReadsTheStateWhileEventsArrive)
{
    // The keyboard thread polls the immediate state while the main thread delivers
    // events and reads the buffer; every read succeeds and sees whole bytes.
    auto* p = Keyboard();
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::thread keyboardThread([&] {
        BYTE keys[256];
        while (!stop) {
            // Failures are counted and checked after the join, which keeps the assertions on the
            // main thread.
            if (p->GetDeviceState(256, keys) != DI_OK) ++failures;
            if (keys[DIK_LEFT] != 0 && keys[DIK_LEFT] != 0x80) ++failures;
        }
    });
    for (uint32_t i = 0; i < 2000; ++i) {
        // Even steps press and odd steps release, so every event changes the key, and the last one
        // leaves it up.
        DirectInputDeliver(Key(i % 2 == 0, DIK_LEFT, i));
        // At most 20 records gather between reads, which fits the 32 of the buffer. Reading less
        // often could overflow it, and ReadAll would then fail the test.
        if (i % 20 == 0) ReadAll(p);
    }
    // The reading loop ends only on this flag, so it must be set before the join.
    stop = true;
    keyboardThread.join();
    EXPECT_EQ(failures, 0);
}

TEST_F(Input, KeysOfTheInputScriptArriveWithTheirTimes)
{
    PlatformUseBackend(PlatformBackend::Headless);
    PlatformSetVirtualClock(10);
    // The script's times are on this clock: from 1000, its first event at 1100 is still 100 ahead.
    PlatformSetVirtualTime(1000);
    std::string error;
    ASSERT_TRUE(PlatformSetInputScriptText("1100 keydown VK_LEFT\n1250 keyup VK_LEFT\n1300 keydown A\n", &error))
        << error;
    // Acquired before the clock moves, so the first scripted key finds the device ready to record
    // it.
    auto* p = Keyboard();
    // 40 passes of 10 take the clock from 1000 to 1400, past the last event at 1300.
    for (int pass = 0; pass < 40; ++pass) {
        PlatformAdvanceClock(10);
        PlatformPumpEvents();
    }
    std::vector<DIDEVICEOBJECTDATA> records = ReadAll(p);
    ASSERT_EQ(records.size(), 3u);
    struct Expected { DWORD code; DWORD data; DWORD time; };
    // The script names keys as VK_LEFT and A, but the records carry DIK codes, and their times are
    // the script's own.
    const Expected expected[] = {{DIK_LEFT, 0x80, 1100}, {DIK_LEFT, 0, 1250}, {DIK_A, 0x80, 1300}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(records[i].dwOfs, expected[i].code) << i;
        EXPECT_EQ(records[i].dwData, expected[i].data) << i;
        EXPECT_EQ(records[i].dwTimeStamp, expected[i].time) << i;
    }
    // TearDown does not touch the clock, so the test puts it back itself.
    PlatformSetVirtualClock(0);
}
