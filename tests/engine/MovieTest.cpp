/*
 * Runs the movie player on the headless backend with small movies that the tests encode themselves
 * through FFmpeg. The fixture prepares the clock, a window and a four-frame movie in a temporary
 * directory, and afterwards checks that the number of live surfaces is back where it was. Tests
 * that need input post messages first and then call Play, which finds them in the queue; it
 * returns 1 for a movie played to its end and 0 for one stopped or not opened. The window and the
 * full-screen flag are globals, so TearDown resets them. Picture checks go through a screenshot
 * file that ScreenPixel reads back.
 */
#include "EngineConfig.h"
#include "MoviePlayer.h"
#include "ShellServices.h"
#include "TempDir.h"
#include "TraceCapture.h"

#include "win/backend.h"
#include "win/ddlayer.h"
#include "win/devicedesc.h"
#include "win/platform.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace {

// A small movie (MJPEG in an AVI unless told otherwise): frames of one colour each, 10 frames
// a second.
bool WriteTestMovie(const std::string& path, int width, int height, int frames, AVCodecID codecId = AV_CODEC_ID_MJPEG,
                    const char* container = "avi")
{
    AVFormatContext* fmt = nullptr;
    if (avformat_alloc_output_context2(&fmt, nullptr, container, path.c_str()) < 0)
        return false;
    const AVCodec* codec = avcodec_find_encoder(codecId);
    AVStream* st = codec ? avformat_new_stream(fmt, nullptr) : nullptr;
    AVCodecContext* c = codec ? avcodec_alloc_context3(codec) : nullptr;
    // From here each step runs only if the earlier ones worked, and all paths meet at the clean-up
    // below, whose free functions accept null.
    bool ok = st && c;
    if (ok) {
        c->width = width;
        c->height = height;
        // MJPEG gets the full-range format. Both formats are planar 4:2:0, so one fill loop serves
        // them.
        c->pix_fmt = codecId == AV_CODEC_ID_MJPEG ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
        c->time_base = AVRational{1, 10};
        c->framerate = AVRational{10, 1};
        ok = avcodec_open2(c, codec, nullptr) >= 0 && avcodec_parameters_from_context(st->codecpar, c) >= 0;
        st->time_base = c->time_base;
    }
    ok = ok && avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(fmt, nullptr) >= 0;
    AVFrame* f = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    if (ok) {
        f->format = c->pix_fmt;
        f->width = width;
        f->height = height;
        ok = av_frame_get_buffer(f, 0) >= 0;
    }
    // One turn more than there are frames: with 4 frames, turns 0 to 3 send pictures and turn 4
    // sends null, which makes the encoder hand over what it still holds.
    for (int i = 0; ok && i <= frames; ++i) {
        const bool flush = i == frames;
        if (!flush) {
            // The encoder may still refer to the buffer of the previous frame, so it must not be
            // overwritten in place.
            av_frame_make_writable(f);
            // Brightness rises by 40 a frame: 60, 100, 140, 180. A sixth frame would reach 260 and
            // wrap round in the byte.
            for (int y = 0; y < height; ++y)
                std::memset(f->data[0] + y * f->linesize[0], 60 + 40 * i, width);
            // The colour planes have half the width and height, so both sizes should be even.
            for (int y = 0; y < height / 2; ++y) {
                std::memset(f->data[1] + y * f->linesize[1], 90, width / 2);
                std::memset(f->data[2] + y * f->linesize[2], 200, width / 2);
            }
            f->pts = i;
        }
        if (avcodec_send_frame(c, flush ? nullptr : f) < 0)
            break;
        // A frame may yield no packet yet or several, so packets are drawn until the encoder has
        // none ready.
        while (avcodec_receive_packet(c, pkt) == 0) {
            // Writing the header may have replaced the stream's time base, so 1/10 second units
            // cannot be assumed in the file.
            av_packet_rescale_ts(pkt, c->time_base, st->time_base);
            pkt->stream_index = st->index;
            av_interleaved_write_frame(fmt, pkt);
        }
    }
    if (ok)
        av_write_trailer(fmt);
    av_packet_free(&pkt);
    av_frame_free(&f);
    avcodec_free_context(&c);
    // avformat_free_context does not close the file, and fmt is gone after it, so the file is
    // closed first.
    if (fmt && fmt->pb)
        avio_closep(&fmt->pb);
    avformat_free_context(fmt);
    return ok;
}

LRESULT CALLBACK QuietProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class MovieTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformUseBackend(PlatformBackend::Headless);
        PlatformSetVirtualClock(10);
        KvResetDeviceDescription();
        // Counted before the test creates anything, so that TearDown measures only what this test
        // left behind.
        m_nSurfaces = KvLiveSurfaceCount();
        WNDCLASSA wc = {};
        wc.lpfnWndProc = QuietProc;
        wc.lpszClassName = "_movie_test32";
        // The class is not unregistered between tests, so later ones register it again. The result
        // is ignored; the check on the window below is the one that counts.
        RegisterClassA(&wc);
        g_hwndMain = CreateWindowExA(0, "_movie_test32", "Kolvane", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(g_hwndMain, nullptr);
        m_strMovie = m_dir.Path("MOV0.AVI");
        ASSERT_TRUE(WriteTestMovie(m_strMovie, 320, 240, 4));
    }
    void TearDown() override
    {
        FlushKeyMessages();
        if (IsWindow(g_hwndMain))
            DestroyWindow(g_hwndMain);
        g_hwndMain = nullptr;
        g_bFullScreen = 0;
        PlatformSetVirtualClock(0);
        EXPECT_EQ(KvLiveSurfaceCount(), m_nSurfaces);
    }
    TempDir m_dir;
    std::string m_strMovie;
    int m_nSurfaces = 0;
};

} // namespace

TEST_F(MovieTest, PlaysToTheEndOnItsOwnFullScreenDisplay)
{
    g_bFullScreen = 1;
    PostMessageA(g_hwndMain, WM_KEYDOWN, VK_ESCAPE, 0); // pressed before: removed, not a stop
    EXPECT_EQ(PlayMovieFile(m_strMovie.c_str()), 1);
    DDSURFACEDESC mode = {};
    mode.dwSize = sizeof(mode);
    LPDIRECTDRAW pDD = nullptr;
    // A separate DirectDraw object reads the display mode that is still set after the movie: 640
    // wide with 16 bits a pixel.
    ASSERT_EQ(DirectDrawCreate(nullptr, &pDD, nullptr), DD_OK);
    pDD->GetDisplayMode(&mode);
    EXPECT_EQ(mode.dwWidth, 640u);
    EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 16u);
    // The mode outlasts the player, so the test restores it itself.
    pDD->RestoreDisplayMode();
    pDD->Release();
}

TEST_F(MovieTest, StopKeysEndTheMovieAndOtherKeysAreConsumed)
{
    CMoviePlayer player;
    // Virtual-key codes of Enter, Escape, Space and Q. The count passed to Init must match the
    // array.
    const int32_t keys[] = {13, 27, 32, 81};
    ASSERT_EQ(player.Init(g_hwndMain, 4, keys), 1);
    // 'A' lies ahead of Escape in the queue, so the player has to take it out and carry on before
    // it meets the key that stops it.
    PostMessageA(g_hwndMain, WM_KEYDOWN, 'A', 0);
    PostMessageA(g_hwndMain, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(player.Play(m_strMovie.c_str()), 0) << "Escape ends it";
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, g_hwndMain, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) << "'A' was consumed";

    CMoviePlayer anyKey;
    // A count of -1 makes any key end the movie, and no list is needed; a count of 0, further
    // down, makes none do so.
    anyKey.Init(g_hwndMain, -1, nullptr);
    PostMessageA(g_hwndMain, WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(anyKey.Play(m_strMovie.c_str()), 0);

    CMoviePlayer noKeys;
    noKeys.Init(g_hwndMain, 0, nullptr);
    PostMessageA(g_hwndMain, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(noKeys.Play(m_strMovie.c_str()), 1);
    EXPECT_TRUE(PeekMessageA(&msg, g_hwndMain, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) << "keys stay queued";
}

TEST_F(MovieTest, AClickOrARequestToCloseEndsTheMovie)
{
    struct Case {
        const char* what;
        int32_t nKeys;
        UINT message;
        // A click is used up by ending the movie, but WM_CLOSE must remain for the program's own
        // message loop, or the request to close would be lost.
        bool bStaysQueued;
    };
    const int32_t keys[] = {13, 27, 32, 81};
    const Case cases[] = {
        {"a left click", 4, WM_LBUTTONDOWN, false},
        {"a right click", -1, WM_RBUTTONDOWN, false},
        {"closing the window", 4, WM_CLOSE, true},
        {"closing the window, no stop keys", 0, WM_CLOSE, true},
    };
    for (const Case& c : cases) {
        CMoviePlayer player;
        ASSERT_EQ(player.Init(g_hwndMain, c.nKeys, c.nKeys > 0 ? keys : nullptr), 1);
        PostMessageA(g_hwndMain, c.message, 0, 0);
        EXPECT_EQ(player.Play(m_strMovie.c_str()), 0) << c.what;
        MSG msg;
        // The peek also removes a WM_CLOSE that stayed, so the next case starts without it.
        EXPECT_EQ(PeekMessageA(&msg, g_hwndMain, c.message, c.message, PM_REMOVE) != FALSE, c.bStaysQueued) << c.what;
    }
    CMoviePlayer noKeys;
    noKeys.Init(g_hwndMain, 0, nullptr);
    PostMessageA(g_hwndMain, WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(noKeys.Play(m_strMovie.c_str()), 1) << "a movie no key ends plays on through a click";
    FlushKeyMessages();
    MSG msg;
    // Empties the queue of whatever the ignored click left, for all windows of the thread.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

TEST_F(MovieTest, OnlyTheAviContainerAndOurMovieCodecsAreOpened)
{
    struct Case {
        const char* name;
        AVCodecID codec;
        const char* container;
        int nPlayed;
    };
    // Each refused file differs from the accepted one in a single respect, codec or container, so
    // a refusal can have only that cause.
    const Case cases[] = {
        {"mjpeg.avi", AV_CODEC_ID_MJPEG, "avi", 1},
        {"ffv1.avi", AV_CODEC_ID_FFV1, "avi", 0},           // a codec none of our movies uses
        {"mjpeg-in-nut.avi", AV_CODEC_ID_MJPEG, "nut", 0},  // another container under an AVI name
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteTestMovie(m_dir.Path(c.name), 64, 48, 2, c.codec, c.container)) << c.name;
        CMoviePlayer player;
        player.Init(g_hwndMain, 0, nullptr);
        EXPECT_EQ(player.Play(m_dir.Path(c.name).c_str()), c.nPlayed) << c.name;
    }
}

// The colour of a pixel of the last presented picture (through a screenshot file).
uint32_t ScreenPixel(const std::string& bmpPath, int x, int y)
{
    std::ifstream in(bmpPath, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 54 bytes are the two BMP headers, 14 + 40. The error value cannot be a colour, since those
    // leave the top byte at zero.
    if (b.size() < 54)
        return 0xFFFFFFFF;
    auto u32 = [&](size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24; };
    const uint32_t off = u32(10), w = u32(18);
    const int32_t h = int32_t(u32(22));
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15, stored as 16.
    const uint32_t bpp = b[28], pitch = (w * bpp / 8 + 3) & ~3u;
    // A positive height means the bottom row comes first: with h = 480, y = 0 is stored row 479.
    const int row = h > 0 ? h - 1 - y : y;
    const size_t at = off + size_t(row) * pitch + size_t(x) * (bpp / 8);
    return at + 3 <= b.size() ? (uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16) : 0xFFFFFFFF;
}

TEST_F(MovieTest, ShowsTheMovieDoubledAndCentred)
{
    CMoviePlayer player;
    player.Init(g_hwndMain, 0, nullptr);
    ASSERT_EQ(player.Play(m_strMovie.c_str()), 1);
    const std::string shot = m_dir.Path("shot.bmp");
    ASSERT_TRUE(BackendSaveScreenshot(shot.c_str()));
    EXPECT_NE(ScreenPixel(shot, 0, 0), 0u) << "a 320x240 movie fills 640x480 doubled";
    EXPECT_NE(ScreenPixel(shot, 639, 479), 0u);

    ASSERT_TRUE(WriteTestMovie(m_dir.Path("big.avi"), 400, 300, 1));
    // Doubled, it would need 800x600, more than the screen. The last pixel shown is (120 + 399, 90
    // + 299) = (519, 389). The previous movie filled the screen, so black outside this area also
    // shows that its picture is gone.
    ASSERT_EQ(player.Play(m_dir.Path("big.avi").c_str()), 1);
    ASSERT_TRUE(BackendSaveScreenshot(shot.c_str()));
    EXPECT_EQ(ScreenPixel(shot, 119, 89), 0u) << "400x300 is not doubled: centred at (120, 90)";
    EXPECT_NE(ScreenPixel(shot, 120, 90), 0u);
    EXPECT_NE(ScreenPixel(shot, 519, 389), 0u);
    EXPECT_EQ(ScreenPixel(shot, 520, 390), 0u);
}

TEST_F(MovieTest, MissingOrDamagedFilesAreSkipped)
{
    std::ifstream in(m_strMovie, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is played. Keeping only the first third loses the index that the trailer wrote.
    std::ofstream(m_dir.Path("cut.avi"), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size() / 3));
    std::vector<char> junk = bytes;
    // The first 12 bytes stay whole, so the file still passes as a RIFF AVI and the damage reaches
    // the code that reads its contents.
    for (size_t i = 12; i < junk.size(); i += 7)
        junk[i] = char(junk[i] ^ 0x5A);
    std::ofstream(m_dir.Path("junk.avi"), std::ios::binary).write(junk.data(), std::streamsize(junk.size()));
    std::ofstream(m_dir.Path("text.avi")) << "RIFF nothing of a movie";

    EXPECT_EQ(PlayMovieFile(m_dir.Path("none.avi").c_str()), 0);
    EXPECT_EQ(PlayMovieFile(m_dir.Path("text.avi").c_str()), 0);
    PlayMovieFile(m_dir.Path("cut.avi").c_str());  // may play what is there; must not crash
    PlayMovieFile(m_dir.Path("junk.avi").c_str()); // likewise
    // Without Init, Play has to refuse even a good movie.
    CMoviePlayer notReady;
    EXPECT_EQ(notReady.Play(m_strMovie.c_str()), 0);
}
