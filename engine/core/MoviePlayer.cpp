// The intro movie player and the start-up movie display.
#include "MoviePlayer.h"

#include "3derr.h"
#include "ShellServices.h"

#include "win/platform.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

namespace {

// The video codecs our movies are made with: uncompressed frames (the starter data), Indeo
// Video 5 (the old intro movies) and motion JPEG.
constexpr const char* kMovieCodecs = "rawvideo,indeo5,mjpeg";

// No frame stays on the screen longer than this, whatever times the file gives its frames.
constexpr int64_t kLongestFrameMs = 1000;

// The keys that end an intro movie: Return, Escape, Space, Q and F1 to F24.
std::vector<int32_t> MovieStopKeys()
{
    std::vector<int32_t> keys = {13, 27, 32, 81};
    for (int32_t k = 112; k <= 135; ++k)
        keys.push_back(k);
    return keys;
}

// Everything FFmpeg holds for one movie, released in one place.
struct Decoder {
    AVFormatContext* pFormat = nullptr;
    AVCodecContext* pCodec = nullptr;
    AVFrame* pFrame = nullptr;
    AVPacket* pPacket = nullptr;
    SwsContext* pScale = nullptr;
    int nStream = -1;
    ~Decoder()
    {
        sws_freeContext(pScale);
        av_packet_free(&pPacket);
        av_frame_free(&pFrame);
        avcodec_free_context(&pCodec);
        avformat_close_input(&pFormat);
    }
    bool Open(const std::string& path)
    {
        // Only the AVI container, read from a plain file, and only the video codecs of our
        // movies reach the decoder: a hostile file cannot wake any other part of it.
        const AVInputFormat* avi = av_find_input_format("avi");
        if (!avi)
            return false;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        av_dict_set(&options, "format_whitelist", "avi", 0);
        av_dict_set(&options, "codec_whitelist", kMovieCodecs, 0);
        const int opened = avformat_open_input(&pFormat, path.c_str(), avi, &options);
        av_dict_free(&options);
        if (opened != 0)
            return false;
        if (avformat_find_stream_info(pFormat, nullptr) < 0)
            return false;
        nStream = av_find_best_stream(pFormat, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (nStream < 0)
            return false;
        const AVCodecParameters* par = pFormat->streams[nStream]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        if (!codec || par->width <= 0 || par->height <= 0 || par->width > 4096 || par->height > 4096)
            return false;
        pCodec = avcodec_alloc_context3(codec);
        if (!pCodec || avcodec_parameters_to_context(pCodec, par) < 0)
            return false;
        av_dict_set(&options, "codec_whitelist", kMovieCodecs, 0);
        const int ready = avcodec_open2(pCodec, codec, &options);
        av_dict_free(&options);
        if (ready < 0)
            return false;
        pFrame = av_frame_alloc();
        pPacket = av_packet_alloc();
        return pFrame && pPacket;
    }
    // The next decoded frame; false at the end of the movie or on a damaged stream.
    bool NextFrame()
    {
        for (;;) {
            const int r = avcodec_receive_frame(pCodec, pFrame);
            if (r == 0)
                return true;
            if (r != AVERROR(EAGAIN))
                return false;
            const int rd = av_read_frame(pFormat, pPacket);
            if (rd < 0) {
                avcodec_send_packet(pCodec, nullptr); // drain what is left
                continue;
            }
            if (pPacket->stream_index == nStream && avcodec_send_packet(pCodec, pPacket) < 0) {
                av_packet_unref(pPacket);
                return false;
            }
            av_packet_unref(pPacket);
        }
    }
    // Milliseconds from the start of the movie to the current frame; -1 when it has no time.
    int64_t FrameTimeMs() const
    {
        const int64_t pts = pFrame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            return -1;
        const AVStream* st = pFormat->streams[nStream];
        const int64_t start = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
        int64_t ticks = 0;
        if (st->time_base.num <= 0 || st->time_base.den <= 0 || __builtin_sub_overflow(pts, start, &ticks))
            return -1;
        const int64_t ms = av_rescale_q(ticks, st->time_base, AVRational{1, 1000});
        return ms == INT64_MIN ? -1 : ms;
    }
};

AVPixelFormat SurfacePixelFormat(const DDPIXELFORMAT& f)
{
    if (f.dwRGBBitCount == 16 && f.dwRBitMask == 0xF800 && f.dwGBitMask == 0x07E0)
        return AV_PIX_FMT_RGB565LE;
    if (f.dwRGBBitCount == 16 && f.dwRBitMask == 0x7C00)
        return AV_PIX_FMT_RGB555LE;
    if (f.dwRGBBitCount == 32 && f.dwRBitMask == 0xFF0000)
        return AV_PIX_FMT_BGR0;
    if (f.dwRGBBitCount == 24 && f.dwRBitMask == 0xFF0000)
        return AV_PIX_FMT_BGR24;
    return AV_PIX_FMT_NONE;
}

} // namespace

void FlushKeyMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
}

CMoviePlayer::~CMoviePlayer()
{
    m_nState = 0;
    delete[] m_pStopKeys;
    m_pStopKeys = nullptr;
    m_nStopKeys = 0;
}

int CMoviePlayer::Init(HWND hwndOwner, int32_t nKeys, const int32_t* pKeys)
{
    m_hwndOwner = hwndOwner;
    m_nState = 1;
    m_nStopKeys = nKeys;
    delete[] m_pStopKeys;
    m_pStopKeys = nullptr;
    if (nKeys > 0) {
        m_pStopKeys = new int32_t[static_cast<size_t>(nKeys)];
        std::memcpy(m_pStopKeys, pKeys, sizeof(int32_t) * static_cast<size_t>(nKeys));
    }
    return 1;
}

bool CMoviePlayer::IsStopKey(WPARAM key) const
{
    if (m_nStopKeys == -1)
        return true;
    for (int32_t i = 0; i < m_nStopKeys; ++i)
        if (static_cast<WPARAM>(m_pStopKeys[i]) == key)
            return true;
    return false;
}

bool CMoviePlayer::StopRequested()
{
    MSG msg;
    // A request to close the program ends the movie and stays queued for the game.
    if (PeekMessageA(&msg, nullptr, WM_CLOSE, WM_CLOSE, PM_NOREMOVE) || PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE))
        return true;
    if (m_nStopKeys == 0)
        return false;
    if (PeekMessageA(&msg, m_hwndOwner, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE) && IsStopKey(msg.wParam))
        return true;
    // A click ends a movie that keys may end.
    for (UINT press : {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN})
        if (PeekMessageA(&msg, m_hwndOwner, press, press, PM_REMOVE))
            return true;
    return false;
}

int CMoviePlayer::Play(const char* pszFileName)
{
    if (m_nState == 0 || !pszFileName)
        return 0;
    std::string host;
    if (!PlatformMapPath(pszFileName, &host))
        return 0;
    // The decoder's own complaints about damaged files stay quiet; a movie that cannot
    // be played is simply skipped.
    av_log_set_level(AV_LOG_FATAL);
    Decoder dec;
    if (!dec.Open(host)) {
        OutputDebugStringA("RIRORUV: cannot play the movie ");
        OutputDebugStringA(pszFileName);
        OutputDebugStringA("\n");
        return 0;
    }

    // The picture goes to the primary surface of the movie's display.
    LPDIRECTDRAW pDD = m_pDD;
    bool bOwnDD = false;
    if (!pDD) {
        if (DirectDrawCreate(nullptr, &pDD, nullptr) != DD_OK)
            return 0;
        pDD->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
        bOwnDD = true;
    }
    DDSURFACEDESC ddsd;
    std::memset(&ddsd, 0, sizeof(ddsd));
    ddsd.dwSize = sizeof(ddsd);
    ddsd.dwFlags = DDSD_CAPS;
    ddsd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    LPDIRECTDRAWSURFACE pPrimary = nullptr;
    int result = 0;
    if (pDD->CreateSurface(&ddsd, &pPrimary, nullptr) == DD_OK && pPrimary) {
        DDSURFACEDESC desc;
        std::memset(&desc, 0, sizeof(desc));
        desc.dwSize = sizeof(desc);
        pPrimary->GetSurfaceDesc(&desc);
        const AVPixelFormat target = SurfacePixelFormat(desc.ddpfPixelFormat);
        const int clientW = static_cast<int>(desc.dwWidth), clientH = static_cast<int>(desc.dwHeight);
        int w = dec.pCodec->width, h = dec.pCodec->height;
        if (clientW >= 2 * w && clientH >= 2 * h) {
            w *= 2;
            h *= 2;
        }
        // A movie larger than the display is shown at the display's size.
        w = std::min(w, clientW);
        h = std::min(h, clientH);
        const int left = (clientW - w) / 2, top = (clientH - h) / 2;

        DDBLTFX fx;
        std::memset(&fx, 0, sizeof(fx));
        fx.dwSize = sizeof(fx);
        pPrimary->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);

        m_nState = 2;
        bool bStopped = false, bBroken = target == AV_PIX_FMT_NONE;
        // Frames are shown by the game's clock: each at its own time from the start, but
        // never later than the longest time one frame may stay after the frame before it.
        DWORD dwShown = timeGetTime();
        int64_t nShownMs = 0;
        while (!bStopped && !bBroken && dec.NextFrame()) {
            const int64_t t = dec.FrameTimeMs();
            const int64_t wait = t < 0 ? 0 : std::clamp<int64_t>(t - nShownMs, 0, kLongestFrameMs);
            for (;;) {
                if (StopRequested()) {
                    bStopped = true;
                    break;
                }
                if (static_cast<int64_t>(timeGetTime() - dwShown) >= wait)
                    break;
                Sleep(1);
            }
            if (bStopped)
                break;
            dwShown += static_cast<DWORD>(wait);
            if (t >= 0)
                nShownMs = t;
            dec.pScale = sws_getCachedContext(dec.pScale, dec.pFrame->width, dec.pFrame->height,
                                              static_cast<AVPixelFormat>(dec.pFrame->format), w, h, target, SWS_POINT,
                                              nullptr, nullptr, nullptr);
            DDSURFACEDESC lock;
            std::memset(&lock, 0, sizeof(lock));
            lock.dwSize = sizeof(lock);
            if (!dec.pScale || pPrimary->Lock(nullptr, &lock, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr) != DD_OK) {
                bBroken = true;
                break;
            }
            uint8_t* dst[4] = {static_cast<uint8_t*>(lock.lpSurface) + static_cast<intptr_t>(top) * lock.lPitch
                                   + static_cast<intptr_t>(left) * (lock.ddpfPixelFormat.dwRGBBitCount / 8),
                               nullptr, nullptr, nullptr};
            int dstStride[4] = {static_cast<int>(lock.lPitch), 0, 0, 0};
            sws_scale(dec.pScale, dec.pFrame->data, dec.pFrame->linesize, 0, dec.pFrame->height, dst, dstStride);
            pPrimary->Unlock(nullptr);
        }
        m_nState = 1;
        result = (!bStopped && !bBroken) ? 1 : 0;
        pPrimary->Release();
    }
    if (bOwnDD)
        pDD->Release();
    return result;
}

CMoviePlaylist::~CMoviePlaylist() { m_Names.clear(); }

int CMoviePlaylist::SetPlayer(CMoviePlayer* pPlayer)
{
    m_pPlayer = pPlayer;
    return 1;
}

int CMoviePlaylist::Add(const char* pszFileName)
{
    m_Names.emplace_back(pszFileName ? pszFileName : "");
    return 1;
}

int CMoviePlaylist::PlayAll()
{
    if (m_Names.empty() || !m_pPlayer)
        return 0;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
    }
    for (const std::string& name : m_Names)
        if (!m_pPlayer->Play(name.c_str()))
            return 0;
    return 1;
}

int PlayMovieFile(const char* pszFileName, int)
{
    FlushKeyMessages();
    LPDIRECTDRAW pDD = nullptr;
    CMoviePlayer player;
    int result = 0;
    try {
        if (DirectDrawCreate(nullptr, &pDD, nullptr) != DD_OK)
            throw "Failed to Initialise DirectDraw. Please make sure that DirectX has been installed correctly prior to "
                  "running this application";
        if (g_bFullScreen) {
            if (pDD->SetCooperativeLevel(g_hwndMain, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT) != DD_OK)
                throw "Failed to set the co-operative level for DirectDraw to exclusive";
            if (pDD->SetDisplayMode(640, 480, 16, 0, 0) != DD_OK)
                throw "Failed to enter 640x480x16. This application requires a video card capable of hi-resolution graphics";
            if (pDD->SetCooperativeLevel(g_hwndMain, DDSCL_NORMAL) != DD_OK)
                throw "Failed to set the co-operative level for DirectDraw to normal";
        } else {
            pDD->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
        }
        const std::vector<int32_t> keys = MovieStopKeys();
        if (!player.Init(g_hwndMain, static_cast<int32_t>(keys.size()), keys.data()))
            throw "Failed to init Active Movie";
        player.SetDisplay(pDD);
        result = player.Play(pszFileName);
    } catch (const char* pszText) {
        EngineTrace("RIRORUV: %s for AVI '%s'", pszText, pszFileName ? pszFileName : "");
        result = 0;
    }
    player.SetDisplay(nullptr);
    if (pDD)
        pDD->Release();
    FlushKeyMessages();
    return result;
}
