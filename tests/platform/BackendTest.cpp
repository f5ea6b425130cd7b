#include "StringBytes.h"
#include "BackendImpl.h"
#include "ProgramRunner.h"
#include "TempFolders.h"
#include "win/backend.h"
#include "win/ddlayer.h"
#include "win/platform.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A small picture with a distinct colour in every pixel, and a row pitch wider than it.
constexpr int kW = 5, kH = 3, kPitch = 8;
std::vector<uint32_t> TestPicture()
{
    std::vector<uint32_t> pixels(size_t(kPitch) * kH, 0xDEADBEEF);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) pixels[size_t(y) * kPitch + x] = uint32_t(x * 40) << 16 | uint32_t(y * 100) << 8 | 0x33;
    return pixels;
}

uint32_t Expected(int x, int y) { return uint32_t(x * 40) << 16 | uint32_t(y * 100) << 8 | 0x33; }

} // namespace

TEST(Screenshots, TheScriptWritesBmpAndPngOfTheLastPicture)
{
    TempFolders folders;
    PlatformUseBackend(PlatformBackend::Headless);
    PlatformSetVirtualClock(10);
    PlatformSetVirtualTime(0);
    fs::path bmp = folders.root / "shot.bmp", png = folders.root / "shot.PNG";
    ASSERT_TRUE(PlatformSetInputScriptText("20 screenshot " + bmp.string() + "\n20 screenshot " + png.string() + "\n", nullptr));
    std::vector<uint32_t> picture = TestPicture();
    BackendPresent(picture.data(), kW, kH, kPitch);
    MSG msg;
    for (int i = 0; i < 3; ++i) PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    PlatformSetVirtualClock(0);

    std::string b = TempFolders::Read(bmp);
    ASSERT_GE(b.size(), 54u);
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(Le32(b, 18), uint32_t(kW));
    EXPECT_EQ(Le32(b, 22), uint32_t(kH));
    uint32_t row = (kW * 3 + 3) & ~3u;
    ASSERT_EQ(b.size(), 54u + row * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            size_t at = 54 + size_t(kH - 1 - y) * row + size_t(x) * 3; // bottom-up rows, BGR
            uint32_t p = uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 1])) << 8 | uint8_t(b[at]);
            EXPECT_EQ(p, Expected(x, y)) << x << "," << y;
        }

    std::string p = TempFolders::Read(png);
    ASSERT_GE(p.size(), 8u + 25u);
    EXPECT_EQ(p.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(p.substr(12, 4), "IHDR");
    EXPECT_EQ(Be32(p, 16), uint32_t(kW));
    EXPECT_EQ(Be32(p, 20), uint32_t(kH));
    size_t idat = p.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    uint32_t length = Be32(p, idat - 4);
    std::string raw(size_t(kH) * (kW * 3 + 1), '\0');
    uLongf rawSize = uLongf(raw.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize, reinterpret_cast<const Bytef*>(p.data() + idat + 4), length), Z_OK);
    ASSERT_EQ(rawSize, raw.size());
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            size_t at = size_t(y) * (kW * 3 + 1) + 1 + size_t(x) * 3;
            uint32_t q = uint32_t(uint8_t(raw[at])) << 16 | uint32_t(uint8_t(raw[at + 1])) << 8 | uint8_t(raw[at + 2]);
            EXPECT_EQ(q, Expected(x, y)) << x << "," << y;
        }
    EXPECT_TRUE(BackendSaveScreenshot((folders.root / "direct.bmp").c_str()));
    EXPECT_FALSE(BackendSaveScreenshot((folders.root / "wrong.gif").c_str()));
    EXPECT_FALSE(fs::exists(folders.root / "wrong.gif"));
}

// A reader gets the picture presented last, whenever it reads. Without a window a present
// hands nothing over: the picture is read from the screen's surface when someone asks for it,
// so the reader sees it as it is then (also what its own thread has drawn and holds back), and
// a direct picture presented later replaces it until the screen is presented again.
TEST(Screenshots, TheLastPresentedPictureIsTheOneRead)
{
    PlatformUseBackend(PlatformBackend::Headless);
    IDirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    DDSURFACEDESC d = {};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface* primary = nullptr;
    ASSERT_EQ(dd->CreateSurface(&d, &primary, nullptr), DD_OK);
    ASSERT_EQ(primary->GetSurfaceDesc(&d), DD_OK);
    auto fill = [&](DWORD colour) {
        DDBLTFX fx = {};
        fx.dwSize = sizeof fx;
        fx.dwFillColor = colour;
        ASSERT_EQ(primary->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    };
    auto shown = [&](DWORD colour) {
        const BYTE pixel[4] = {BYTE(colour), BYTE(colour >> 8), BYTE(colour >> 16), BYTE(colour >> 24)};
        uint32_t rgb = 0;
        KvConvertTo32(pixel, 4, d.ddpfPixelFormat, nullptr, 1, 1, &rgb, 1);
        return std::vector<uint32_t>(size_t(d.dwWidth) * d.dwHeight, rgb);
    };
    auto read = [](int* pWidth, int* pHeight) {
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(kv::CopyLastPicture(&pixels, pWidth, pHeight));
        return pixels;
    };
    int w = 0, h = 0;
    fill(0x1234);
    EXPECT_EQ(read(&w, &h), shown(0x1234));
    EXPECT_EQ(w, int(d.dwWidth));
    EXPECT_EQ(h, int(d.dwHeight));
    KvHoldPresentation(true);
    fill(0x4321);
    EXPECT_EQ(read(&w, &h), shown(0x4321)) << "the screen as it is";
    KvHoldPresentation(false);
    EXPECT_EQ(read(&w, &h), shown(0x4321));
    EXPECT_EQ(read(&w, &h), shown(0x4321)) << "a second read";

    // Drawing that another thread holds back is read whole, once that thread presents it.
    std::mutex m;
    std::condition_variable cv;
    bool bHolding = false;
    std::thread painter([&] {
        KvHoldPresentation(true);
        fill(0x5555);
        {
            std::lock_guard<std::mutex> lock(m);
            bHolding = true;
        }
        cv.notify_one();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        fill(0x6666);
        KvHoldPresentation(false);
    });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return bHolding; });
    }
    EXPECT_EQ(read(&w, &h), shown(0x6666)) << "never the picture half drawn";
    painter.join();

    std::vector<uint32_t> picture = TestPicture();
    BackendPresent(picture.data(), kW, kH, kPitch);
    std::vector<uint32_t> got = read(&w, &h);
    ASSERT_EQ(got.size(), size_t(kW) * kH);
    EXPECT_EQ(got[size_t(kW) * kH - 1], Expected(kW - 1, kH - 1));
    fill(0x0F0F);
    EXPECT_EQ(read(&w, &h), shown(0x0F0F));
    EXPECT_EQ(w, int(d.dwWidth));

    primary->Release();
    EXPECT_EQ(dd->Release(), 0u);
}

// The window takes only the rows of the picture that changed since it last looked: a present
// of the same bytes gives it none, rows that differ give their span (several presents between
// two looks add up), and a picture of another shape, other colours or one handed over whole
// gives every row. What it holds is always the picture a reader gets.
TEST(Screenshots, TheWindowTakesOnlyTheRowsThatChanged)
{
    PlatformUseBackend(PlatformBackend::Headless);
    constexpr int kRowsW = 4, kRowsPitch = 10;
    DDPIXELFORMAT rgb565 = {};
    rgb565.dwSize = sizeof rgb565;
    rgb565.dwFlags = DDPF_RGB;
    rgb565.dwRGBBitCount = 16;
    rgb565.dwRBitMask = 0xF800;
    rgb565.dwGBitMask = 0x07E0;
    rgb565.dwBBitMask = 0x001F;
    DDPIXELFORMAT indexed = {};
    indexed.dwSize = sizeof indexed;
    indexed.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
    indexed.dwRGBBitCount = 8;
    PALETTEENTRY palette[256] = {};
    for (int i = 0; i < 256; ++i) palette[i] = {BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};

    struct Step {
        const char* what;
        int height;
        std::vector<int> changedRows; // rows whose bytes differ from the step before
        enum { Rows, Indexed, Whole } kind;
        int presents;                 // the same rows presented again before the look
        std::vector<kv::RowSpan> spans; // what the window is given
    };
    const Step steps[] = {
        {"the first picture", 6, {}, Step::Rows, 1, {{0, 6}}},
        {"the same bytes again", 6, {}, Step::Rows, 1, {}},
        {"two rows apart", 6, {2, 4}, Step::Rows, 1, {{2, 3}, {4, 5}}},
        {"neighbouring rows", 6, {1, 2, 3}, Step::Rows, 1, {{1, 4}}},
        {"the last row, presented twice", 6, {5}, Step::Rows, 2, {{5, 6}}},
        {"no present since the last look", 6, {}, Step::Rows, 0, {}},
        {"one row of a picture half as high", 3, {1}, Step::Rows, 1, {{0, 3}}},
        {"the same rows with a palette", 3, {}, Step::Indexed, 1, {{0, 3}}},
        {"a picture handed over whole", 3, {}, Step::Whole, 1, {{0, 3}}},
        {"rows again after a whole picture", 3, {0}, Step::Rows, 1, {{0, 3}}},
    };
    std::vector<BYTE> bits(size_t(kRowsPitch) * 6, 0x11);
    std::vector<uint32_t> window;
    int w = 0, h = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        for (int y : step.changedRows) bits[size_t(y) * kRowsPitch + 3] ^= 0x5A;
        if (step.kind == Step::Whole) {
            std::vector<uint32_t> picture = TestPicture();
            BackendPresent(picture.data(), kW, kH, kPitch);
        } else {
            for (int i = 0; i < step.presents; ++i)
                kv::PresentSurfacePicture(bits.data(), kRowsPitch, step.kind == Step::Indexed ? indexed : rgb565,
                                          step.kind == Step::Indexed ? palette : nullptr, kRowsW, step.height);
        }
        std::vector<kv::RowSpan> spans = {{-1, -1}};
        ASSERT_TRUE(kv::TakeChangedPictureRows(&window, &w, &h, &spans));
        EXPECT_EQ(spans, step.spans);
        std::vector<uint32_t> whole;
        int rw = 0, rh = 0;
        ASSERT_TRUE(kv::CopyLastPicture(&whole, &rw, &rh));
        EXPECT_EQ(window, whole);
        EXPECT_EQ(w, rw);
        EXPECT_EQ(h, rh);
        if (step.kind != Step::Whole) {
            std::vector<uint32_t> expected(size_t(kRowsW) * size_t(step.height));
            KvConvertTo32(bits.data(), kRowsPitch, step.kind == Step::Indexed ? indexed : rgb565,
                          step.kind == Step::Indexed ? palette : nullptr, kRowsW, DWORD(step.height), expected.data(),
                          kRowsW);
            EXPECT_EQ(whole, expected);
        }
    }
}

// The headless backend pulls sound as the virtual clock advances and writes it out.
TEST(HeadlessSound, PulledWithTheClockIntoTheWaveFile)
{
    TempFolders folders;
    std::string wav = (folders.root / "out.wav").string();
    std::string soundOut = "--sound-out=" + wav;
    const char* argv[] = {"kolvane", "--headless", "--virtual-clock=10", soundOut.c_str()};
    std::string error;
    ASSERT_TRUE(PlatformStartup(4, argv, &error)) << error;
    static int16_t counter;
    counter = 0;
    BackendSetAudioSource([](int16_t* frames, int count, void*) {
        for (int i = 0; i < count; ++i) { frames[2 * i] = counter; frames[2 * i + 1] = int16_t(-counter); ++counter; }
    }, nullptr);
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); // the clock the sound starts at
    for (int i = 0; i < 100; ++i) PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    BackendSetAudioSource(nullptr, nullptr);
    PlatformShutdown();
    PlatformSetVirtualClock(0);

    std::string data = TempFolders::Read(wav);
    ASSERT_GE(data.size(), 44u);
    EXPECT_EQ(data.substr(0, 4), "RIFF");
    EXPECT_EQ(data.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(Le32(data, 24), 22050u);
    uint32_t bytes = Le32(data, 40);
    EXPECT_EQ(bytes, data.size() - 44);
    EXPECT_EQ(Le32(data, 4), bytes + 36);
    // Each pass pulls up to the clock, then the clock takes its 10 ms step: the
    // first pull marks the start, the next hundred bring a second of sound.
    EXPECT_EQ(bytes, 22050u * 4);
    for (uint32_t i = 0; i < bytes / 4; i += 997) {
        int16_t left = int16_t(uint16_t(uint8_t(data[44 + 4 * i])) | uint16_t(uint8_t(data[45 + 4 * i])) << 8);
        EXPECT_EQ(left, int16_t(i));
    }
}

TEST(HeadlessProgram, AMalformedInputScriptStopsTheProgramWithItsLine)
{
    ProgramRunOptions options;
    options.script = "0 move 1 2\n100 jump 3 4\n";
    ProgramRun run = RunProgram(options);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("line 2: unknown event \"jump\""), std::string::npos) << run.err;
}

TEST(HeadlessProgram, AWaitWhoseTextNeverComesStopsTheProgramWithTheText)
{
    ProgramRunOptions options;
    options.script = "0 move 1 2\n100 wait 2000 a line nobody writes\n60000 close\n";
    options.waitsMayRunOut = true;
    ProgramRun run = RunProgram(options);
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("input script line 2: waited "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" ms in vain for \"a line nobody writes\""), std::string::npos) << run.err;
}

TEST(HeadlessPacing, AScreenshotWhereNobodySeesTheFramesIsAnsweredByTheFrameDrawnForIt)
{
    // Headless and paced (forced on the virtual clock) the program draws only for a wish: a
    // screenshot's first look asks, the program's next question takes the wish up (and keeps
    // drawing until it is answered), and the present after that answers it, once. A present
    // before the program took the wish up (a frame drawn for nobody) does not.
    struct Guard {
        ~Guard()
        {
            PlatformSetFramePacingForTest(-1);
            PlatformSetVirtualClock(0);
        }
    } guard;
    PlatformUseBackend(PlatformBackend::Headless);
    PlatformSetVirtualClock(10);
    PlatformSetFramePacingForTest(1);
    const uint32_t pixels[4] = {1, 2, 3, 4};
    EXPECT_FALSE(PlatformPictureWanted()) << "nobody asked";
    BackendPresent(pixels, 2, 2, 2);
    EXPECT_FALSE(kv::AskForPicture()) << "the first look asks";
    BackendPresent(pixels, 2, 2, 2);
    EXPECT_FALSE(kv::AskForPicture()) << "a present the program did not draw for the wish";
    EXPECT_TRUE(PlatformPictureWanted()) << "the program takes the wish up";
    EXPECT_TRUE(PlatformPictureWanted()) << "and draws until it is answered";
    EXPECT_FALSE(kv::AskForPicture()) << "its frame is not presented yet";
    BackendPresent(pixels, 2, 2, 2);
    EXPECT_TRUE(kv::AskForPicture()) << "the frame drawn for it";
    EXPECT_FALSE(PlatformPictureWanted()) << "answered once";
    // A wish withdrawn (the screenshot waited too long) asks for nothing more.
    EXPECT_FALSE(kv::AskForPicture());
    kv::ForgetPictureWish();
    EXPECT_FALSE(PlatformPictureWanted());
    // Where every frame is drawn (unpaced here, or a window) a screenshot never waits.
    PlatformSetFramePacingForTest(0);
    EXPECT_TRUE(kv::AskForPicture());
    EXPECT_TRUE(PlatformPictureWanted());
}

TEST(HeadlessPacing, OnTheVirtualClockOnlyTheFramesJustBeforeAScriptedEventAreDrawn)
{
    // Headless on the virtual clock (step 10 ms) the frames within 4 passes and 100 ms of the
    // script's next event draw: a screenshot then takes the frame presented last before it, as
    // when every frame draws. The events play in order (none before the one ahead of it), and
    // a wait that is due puts off the events behind it by as long as its text has not come.
    struct Guard {
        ~Guard()
        {
            PlatformDrawScriptedPicturesForTest(false);
            PlatformWantEveryPictureForTest(false);
            PlatformSetInputScriptText("", nullptr);
            PlatformSetVirtualClock(0);
        }
    } guard;
    PlatformUseBackend(PlatformBackend::Headless);
    PlatformSetVirtualClock(10);
    PlatformDrawScriptedPicturesForTest(true);
    const struct {
        const char* script;
        std::vector<std::pair<uint32_t, bool>> frames; // the clock's time, whether it draws
    } cases[] = {
        {"", {{0, false}, {100000, false}}},
        {"1000 screenshot a.png\n", {{100, false}, {859, false}, {860, true}, {1000, true}, {1500, true}}},
        {"1000 key A\n", {{859, false}, {860, true}}},
        {"1000 wait 60000 some text\n", {{900, false}, {1000, false}, {5000, false}}},
        // The screenshot comes after the key ahead of it, whatever its own time.
        {"2000 key A\n1000 screenshot a.png\n", {{860, false}, {1000, false}, {1860, true}}},
        // 200 ms after a wait: never drawn while the wait lasts; 50 ms after it: drawn all along.
        {"500 wait 60000 some text\n700 key A\n", {{300, false}, {499, false}, {560, false}, {5000, false}}},
        {"500 wait 60000 some text\n550 key A\n", {{409, false}, {410, true}, {500, true}, {5000, true}}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(PlatformSetInputScriptText(c.script, nullptr)) << c.script;
        for (const auto& [dwTime, bDraws] : c.frames) {
            PlatformSetVirtualTime(dwTime);
            EXPECT_EQ(PlatformPictureWanted(), bDraws) << c.script << " at " << dwTime;
            EXPECT_TRUE(PlatformDrawsOnlyWantedFrames()) << c.script;
            EXPECT_TRUE(kv::AskForPicture()) << "a screenshot never waits on the virtual clock";
        }
    }
    // A test that wants every picture, or a clock that the test set itself without asking
    // for the scripted pictures, draws every frame.
    PlatformSetVirtualTime(0);
    ASSERT_TRUE(PlatformSetInputScriptText("1000 screenshot a.png\n", nullptr));
    PlatformWantEveryPictureForTest(true);
    EXPECT_TRUE(PlatformPictureWanted());
    EXPECT_FALSE(PlatformDrawsOnlyWantedFrames());
    PlatformWantEveryPictureForTest(false);
    PlatformDrawScriptedPicturesForTest(false);
    EXPECT_TRUE(PlatformPictureWanted());
    EXPECT_FALSE(PlatformDrawsOnlyWantedFrames());
}

TEST(HeadlessPacing, OnTheRealClockTheLoopRestsToTheBlanksOfADisplayAndOnTheVirtualClockNever)
{
    // Blanks 60 times a second: three rests end on three blanks in a row, two periods or
    // more apart from the first; fifty rests that did not return at once would take 0.8 s.
    using Clock = std::chrono::steady_clock;
    const struct {
        uint32_t nVirtualStep;
        bool bPaced;
        int nWaits;
    } cases[] = {{0, true, 3}, {10, false, 50}};
    for (const auto& c : cases) {
        PlatformUseBackend(PlatformBackend::Headless);
        PlatformSetVirtualClock(c.nVirtualStep);
        EXPECT_EQ(PlatformPacesFrames(), c.bPaced) << c.nVirtualStep;
        EXPECT_FALSE(PlatformShowsPictures());
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < c.nWaits; ++i) PlatformRestBetweenUnseenFrames();
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        if (c.bPaced) {
            EXPECT_GE(elapsed, 2 * 1000000 / 60);
        } else {
            EXPECT_LT(elapsed, (c.nWaits - 1) * 1000000 / 60) << "the virtual clock waited for blanks";
        }
    }
    // Nor does a flip that nobody sees wait for a blank (a load screen flips at every step).
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < 50; ++i) BackendWaitForVerticalBlank();
    EXPECT_LT(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count(), 49 * 1000000 / 60);
}
