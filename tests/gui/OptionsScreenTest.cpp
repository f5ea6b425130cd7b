/*
 * Runs the options screen against temporary settings files, small generated models and pictures,
 * and scripted mouse and key input. The fixture builds these before a screen is constructed,
 * because the screen reads settings, devices and models as it is made. A test then drives the
 * controls by a script under DoModal or by sending the pages the messages a control would send,
 * and checks the two settings files and the engine's globals. Two tests disturb the saving itself,
 * one by forbidding files to grow and one by killing a forked process in the middle of a save.
 */
#include "GuiTestSupport.h"

#include "gui/DDComboBox.h"
#include "gui/MenuScreen.h"
#include "gui/MessageBox.h"
#include "gui/OptionsScreen.h"
#include "gui/RangeControls.h"
#include "shell/GameText.h"
#include "shell/MusicPlayer.h"
#include "shell/Shell.h"
#include "shell/SoundEngine.h"

#include "3derr.h"
#include "Direct3DDevice.h"
#include "EngineConfig.h"
#include "Model.h"
#include "Camera.h"
#include "Render.h"
#include "RenderStates.h"
#include "Viewport.h"
#include "win/platform.h"

#include <algorithm>
#include <optional>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cfenv>
#include <cstring>
#include <string>
#include <utility>

using namespace guitest;

namespace {

// A coloured plate at (x, y) .. (x + w, y + h) in screen pixels whose keyed child runs
// over [0, dwEnd] ms.
std::vector<uint8_t> Plate(int x, int y, int w, int h, uint32_t colour, uint32_t dwEnd, float z)
{
    C3DModelData root;
    CMaterialDesc mat;
    mat.m_dwColour = colour;
    // The same colour as emission, together with MODELF_UNLIT below, makes the plate's colour
    // independent of the lights.
    mat.m_dwEmissive = colour;
    root.m_MaterialDescs.push_back(mat);
    auto part = std::make_unique<C3DModelData>();
    // Moves the origin from the top left of a 640 by 480 screen to its centre and turns y upwards.
    // A plate at (118, 156) of 97 by 82 gets l = -202, r = -105, t = 84 and b = 2.
    const float l = float(x - 320), r = float(x + w - 320), t = float(240 - y), b = float(240 - y - h);
    part->m_Vertices = {{l, b, z, 0, 0, -1, 0, 0}, {l, t, z, 0, 0, -1, 0, 1}, {r, t, z, 0, 0, -1, 1, 1}, {r, b, z, 0, 0, -1, 1, 0}};
    part->m_Faces = {{{0, 1, 2}, Vec3(0, 0, -1), 0}, {{0, 2, 3}, Vec3(0, 0, -1), 0}};
    part->m_dwFlags |= MODELF_KEYS | MODELF_UNLIT;
    // Two equal poses: nothing moves, but the times 0 and dwEnd give the animation its length.
    for (uint32_t k : {0u, dwEnd}) {
        CModelKey key;
        key.m_dwTime = k;
        key.m_vScale = Vec3(1, 1, 1);
        part->m_Keys.push_back(key);
    }
    // A pointer to the local root, needed until Write below has run.
    part->m_pParent = &root;
    root.m_Children.push_back(std::move(part));
    return root.Write();
}

int IniInt(const std::string& file, const char* section, const char* key)
{
    // -12345 marks a key that isn't in the file, so a test can tell that apart from a stored 0.
    // The function returns an unsigned value, and the cast brings the negative number back.
    return int(GetPrivateProfileIntA(section, key, -12345, file.c_str()));
}

// Each test gets its own pair of files: m_cfg for the engine settings and m_ini for the sounds.
// Derived fixtures can leave out pictures and models through the two flags, which SetUp reads.
class OptionsScreenTest : public GuiTest {
protected:
    // The trace sink is a plain function pointer, so its lambda can't capture the fixture; a
    // static list is what it can reach.
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> s;
        return s;
    }
    void SetUp() override
    {
        GuiTest::SetUp();
        std::fesetround(FE_TOWARDZERO);
        // The render pass with its first viewport, as the program starts it.
        ASSERT_EQ(InitRender(), 1);
        // Set only once InitRender has succeeded. If SetUp stops at the ASSERT above, TearDown
        // still runs, and then DoneRender is not called.
        m_bRender = true;
        Lines().clear();
        SetEngineTraceSink([](const char* p) { Lines().push_back(p); });
        // The toolkit's fonts and the two menu fonts.
        g_DataLibrary.Close();
        const std::vector<uint8_t> grey = BoxFont(0x00C0C0C0), dim = BoxFont(0x00606060);
        ASSERT_TRUE(WriteDataLibrary(m_dir.Path("fonts2.QBL").c_str(),
                                     {{"FntMenu.QFT", grey}, {"FntGDI.QFT", grey}, {"FntGDIH.QFT", grey},
                                      {"FntGDIG.QFT", dim}, {"Font25.QFT", grey}, {"FntHUD1.QFT", dim},
                                      {"FntMM.QFT", BoxFont(0x00E0E0E0)}, {"FntMMH.QFT", BoxFont(0x0040D0FF)}},
                                     nullptr));
        ASSERT_EQ(g_DataLibrary.Open(m_dir.Path("fonts2.QBL").c_str()), 1);
        // Fonts loaded earlier are dropped, so that LoadMenuFonts reads them from the library just
        // opened.
        FreeMenuFonts();
        LoadMenuFonts();
        // A one pixel frame of colour 0 round a plain filling, at whatever size the picture has.
        auto part = [](int x, int y, int w, int h) -> uint32_t {
            return (x == 0 || y == 0 || x == w - 1 || y == h - 1) ? 0 : 0x2060A0;
        };
        if (m_bPictures) {
            WritePicture(DataPath("mmscrollup.bmp"), 16, 16, part);
            WritePicture(DataPath("mmscrolldn.bmp"), 16, 16, part);
            WritePicture(DataPath("mmscrollbx.bmp"), 16, 16, part);
            WritePicture(DataPath("mmcombobtn.bmp"), 16, 32, part);
        }
        // Depths count from the menu camera's plane: z = d is as far in front of it as the
        // screen is high.
        float d = 0;
        {
            // A window is made just to read where the menu camera stands while one exists. It is
            // gone again at the end of this block, before the test makes its own. With a screen
            // height of 480, d is the camera's z plus 480.
            C3DWindow probe(0);
            Vec3 camera;
            g_Cameras[0].GetPosition(&camera);
            d = camera.z + float(g_nScreenHeight);
        }
        if (m_bModels) {
            // A larger z is farther away: the intro at d + 90 lies behind the loop at d + 80, and
            // the buttons at d + 50 lie in front of both. The button rectangles are also the
            // places where the scripts click.
            ASSERT_TRUE(WriteDataLibrary(m_dir.Path("models.QBL").c_str(),
                                         {{"avintro.a3d", Plate(0, 0, 640, 480, 0x302010, 200, d + 90)},
                                          {"avloop.a3d", Plate(20, 20, 600, 440, 0x403020, 1000, d + 80)},
                                          {"VisualB.a3d", Plate(118, 156, 97, 82, 0x806040, 666, d + 50)},
                                          {"VisualB 2.a3d", Plate(118, 156, 97, 82, 0xC0A060, 666, d + 50)},
                                          {"AudioB.a3d", Plate(4, 156, 103, 82, 0x406080, 666, d + 50)},
                                          {"AudioB 2.a3d", Plate(4, 156, 103, 82, 0x60A0C0, 666, d + 50)},
                                          {"OK.a3d", Plate(558, 440, 70, 30, 0x408040, 666, d + 50)},
                                          {"OK 2.a3d", Plate(558, 440, 70, 30, 0x60C060, 666, d + 50)}},
                                         nullptr));
        } else {
            // An empty library still has to open, so the case without models fails at looking up a
            // member and not at opening the file.
            ASSERT_TRUE(WriteDataLibrary(m_dir.Path("models.QBL").c_str(), std::vector<DataLibraryMember>{}, nullptr));
        }
        ASSERT_EQ(g_ModelsLibrary.Open(m_dir.Path("models.QBL").c_str()), 1);
        for (const auto& t : std::vector<std::pair<int, const char*>>{{335, "Smooth"}, {336, "Dither"}, {337, "Effects"},
                                                                     {339, "Debris"}, {340, "Shadows"}, {526, "Low"},
                                                                     {527, "High"}, {977, "Animated"}})
            SetGameText(t.first, t.second);
        m_cfg = m_dir.Path("3ZUDE.INI");
        SetEngineConfigPath(m_cfg.c_str());
        m_ini = GetIniPath();
        // Known starting values: tests that don't touch a setting compare the written files with
        // these.
        g_EngineConfig.MenuAnimations = 0;
        g_EngineConfig.Fullscreen = 1;
        g_EngineConfig.Card = 0;
        g_EngineConfig.Device = 3;
        g_EngineConfig.Effects = 0xFFFF;
        g_EngineConfig.TextureResolution = 1;
        g_SoundEngine.SetSFXVolume(50);
        g_SoundEngine.SetVoiceVolume(50);
        // The music volume goes through the file, because no music player exists yet. The effects
        // and voice volumes above are set in the sound engine only, so their keys are absent until
        // a screen saves.
        WriteIniInt("Sounds", "MusicVol", 80);
        WriteIniInt("Sounds", "MusicMute", 0);
    }
    void TearDown() override
    {
        DestroyMusicPlayer();
        FreeMenuFonts();
        FreeGameText();
        SetEngineConfigPath("");
        g_ModelsLibrary.Close();
        SetEngineTraceSink(nullptr);
        // Rendering stops before the base fixture takes down what it was started on. The render
        // states are reset last, for the next test.
        StopRender();
        GuiTest::TearDown();
        g_RenderStates = CRenderStates();
    }
    static bool Traced(const std::string& line)
    {
        // Compares whole lines, so the expected text must match the trace exactly.
        return std::find(Lines().begin(), Lines().end(), line) != Lines().end();
    }
    // Gives the OK button a fixed place, the same as its plate: x from 558 to 628 and y from 440
    // to 470. The scripted click at (590, 455) falls inside. If the control isn't a C3DButton
    // nothing is placed.
    static void PlaceOK(COptionsScreen& screen)
    {
        if (C3DButton* ok = dynamic_cast<C3DButton*>(screen.GetDlgItem(IDOK)))
            ok->SetHitRect(558, 440, 628, 470);
    }
    // May be called twice. A test that changes the display calls it early, and the cleared flag
    // keeps TearDown from calling DoneRender again.
    void StopRender()
    {
        if (m_bRender)
            DoneRender();
        m_bRender = false;
        for (CSplineCamera& c : g_Cameras)
            c.DestroyAttached();
    }
    // Remembers whether DoneRender is still owed.
    bool m_bRender = false;
    bool m_bPictures = true;
    bool m_bModels = true;
    std::string m_cfg, m_ini;
};

// A second display card with a hardware device only, beside the default one.
KvDeviceDescription TwoCards()
{
    // Both cards end up with the default devices plus a software one. They differ in name,
    // identifier, modes and in which of them is the primary display.
    KvDeviceDescription d = KvDefaultDeviceDescription();
    KvDisplayCard primary = d.cards[0];
    KvD3DDevice rgb = primary.d3dDevices[0];
    rgb.kind = KvD3DDeviceKind::Rgb;
    rgb.hardware = false;
    rgb.name = "Software";
    primary.d3dDevices.push_back(rgb);
    // Copied from d.cards[0], which the software device added to primary hasn't touched, because
    // primary is itself a copy.
    KvDisplayCard accelerator = d.cards[0];
    accelerator.bPrimaryDisplay = false;
    accelerator.guid = GUID{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    accelerator.description = "Accelerator";
    accelerator.d3dDevices.push_back(rgb);
    KvDisplayMode big;
    big.dwWidth = 800;
    big.dwHeight = 600;
    // The default mode, listed as 640 x 480 at 16 bits, and 800 x 600. The first card also has
    // 1024 x 768, which is how a test tells the two mode lists apart.
    accelerator.modes = {KvDisplayMode(), big};
    d.cards = {primary, accelerator};
    return d;
}

// pPage must be a dialog, as the static_cast isn't checked. An id that isn't a combo box gives an
// empty list, which fails against the texts a test expects.
std::vector<std::string> ComboTexts(CDDWindow* pPage, int nId)
{
    std::vector<std::string> out;
    if (CDDComboBox* c = dynamic_cast<CDDComboBox*>(static_cast<CDDDialog*>(pPage)->GetDlgItem(nId)))
        for (int i = 0; i < c->GetCount(); ++i)
            out.push_back(c->GetItemText(i));
    return out;
}

// Captures the screen once the running phase has drawn a few frames, then ends the run.
class CPictureOptionsScreen : public COptionsScreen {
public:
    void OnIdle() override
    {
        COptionsScreen::OnIdle();
        // Frames count only while the phase is running, since ++frames isn't reached otherwise.
        // The picture is taken at exactly the 20th, and EndDialog keeps the count from going
        // further.
        if (GetPhase() == MENUPHASE_RUNNING && ++frames == 20) {
            ExpectPicture(g_lpPrimary, {0, 0, 640, 480}, "options_screen");
            EndDialog(IDOK);
        }
    }
    int frames = 0;
};

} // namespace

TEST_F(OptionsScreenTest, VolumesAndMuteTakeEffectAtOnceAndOKWritesThemWithTheDisplaySettings)
{
    COptionsScreen screen;
    PlaceOK(screen);
    CDDWindow* visual = screen.m_apPages[0];
    CDDWindow* audio = screen.m_apPages[1];
    ASSERT_NE(visual, nullptr);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(screen.m_apPages[2], nullptr);
    EXPECT_TRUE(visual->GetStyle() & WS_VISIBLE);
    EXPECT_FALSE(audio->GetStyle() & WS_VISIBLE);

    // Audio page; effects 50 -> 70, voice 50 -> 40, music 80 -> 0 (the mute), one page step a click.
    std::string script = "100 click 50 200\n";
    // The script's clock in milliseconds. The lambda below captures it by reference, so each group
    // of clicks goes on where the last one ended: 11 clicks take it from 400 to 2050, and OK is
    // pressed at 2250.
    int t = 400;
    auto clicks = [&](int n, int x, int y) {
        for (int i = 0; i < n; ++i, t += 150)
            script += std::to_string(t) + " click " + std::to_string(x + (i % 2) * 3) + " " + std::to_string(y) + "\n";
    };
    // Each click on a slider moves it by 10: two clicks take the effects from 50 to 70, one takes
    // the voice from 50 to 40 and eight take the music from 80 to 0.
    clicks(2, 545, 173);
    clicks(1, 388, 261);
    clicks(8, 388, 353);
    script += std::to_string(t + 200) + " click 590 455\n";
    Script(script);
    EXPECT_EQ(screen.DoModal(), IDOK);
    EXPECT_FALSE(visual->GetStyle() & WS_VISIBLE);
    EXPECT_TRUE(audio->GetStyle() & WS_VISIBLE);
    EXPECT_EQ(screen.IsDlgButtonChecked(101), 1);
    EXPECT_EQ(screen.IsDlgButtonChecked(100), 0);

    EXPECT_EQ(IniInt(m_ini, "Sounds", "SFXVol"), 70);
    EXPECT_EQ(IniInt(m_ini, "Sounds", "VoiceVol"), 40);
    EXPECT_EQ(IniInt(m_ini, "Sounds", "MusicVol"), 0);
    EXPECT_EQ(IniInt(m_ini, "Sounds", "MusicMute"), 1);
    // The level is volume * 50 - 5000, so 100 gives 0, 70 gives -1500 and 40 gives -3000.
    EXPECT_EQ(g_SoundEngine.m_lSFXLevel, 70 * 50 - 5000);
    EXPECT_EQ(g_SoundEngine.m_lVoiceLevel, 40 * 50 - 5000);
    // Moving the music up started a player (none existed); at 0 it is silent or gone.
    EXPECT_TRUE(!g_pMusicPlayer || !g_pMusicPlayer->IsPlaying() || g_pMusicPlayer->GetVolume() == 0);
    EXPECT_EQ(IniInt(m_cfg, "Config", "Width"), 640);
    EXPECT_EQ(IniInt(m_cfg, "Config", "Device"), 3);
    EXPECT_EQ(IniInt(m_cfg, "Config", "Effects"), 0xFFFF);
}

TEST_F(OptionsScreenTest, ASaveThatCannotBeWrittenIsToldOnceAndLeavesTheFilesAsTheyWere)
{
    // Writes the engine settings once beforehand, so there is a file whose text can be compared
    // after the failed saves.
    WriteEngineConfig(&g_EngineConfig);
    auto text = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    std::string iniFile;
    // The sound settings path is a program path; the stream needs the host's own file name for it.
    ASSERT_TRUE(PlatformMapPath(m_ini.c_str(), &iniFile));
    const std::string cfg = text(m_cfg), ini = text(iniFile);
    ASSERT_FALSE(ini.empty());
    ASSERT_FALSE(cfg.empty());
    // The answering lambda has no captures, so the counter is static. It is set to 0 separately
    // because a static's initial value applies only to the first run of the test.
    static int s_nTold;
    s_nTold = 0;
    // Held in an optional so that the answers can be taken away at a chosen point, before the
    // results are checked.
    std::optional<guitest::BoxAnswers> answers;
    answers.emplace([](const char* pszText, UINT) {
        if (std::strstr(pszText, "could not be saved"))
            ++s_nTold;
        return int(IDOK);
    });
    // The disk is full: no file may grow by a byte.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    // Only the soft limit drops to 0. The hard limit keeps its value, so the process may raise the
    // soft one again. With SIGXFSZ ignored, a write past the limit returns an error where it would
    // otherwise end the process.
    struct rlimit full = {0, old.rlim_max};
    setrlimit(RLIMIT_FSIZE, &full);
    {
        COptionsScreen screen;
        CDDTrackBar* music = dynamic_cast<CDDTrackBar*>(screen.m_apPages[1]->GetDlgItem(IDC_OPT_MUSICVOL));
        ASSERT_NE(music, nullptr);
        music->SetPos(30);
        // Releasing the music slider writes at once, so this is the first write that fails. Escape
        // then saves everything, and the WriteIniInt after the screen has closed tries once more;
        // the user should still be told a single time.
        DDSendMessage(screen.m_apPages[1], WM_HSCROLL, DDSB_THUMBRELEASED, reinterpret_cast<LPARAM>(music));
        g_EngineConfig.Smoothing = 1;
        Script("100 key VK_ESCAPE\n");
        EXPECT_EQ(screen.DoModal(), IDCANCEL);
    }
    WriteIniInt("Sounds", "SFXVol", 1);
    // Lifted before the checks, so that the test program can write its own files again.
    setrlimit(RLIMIT_FSIZE, &old);
    answers.reset();
    EXPECT_EQ(s_nTold, 1) << "told once, however many writes failed";
    EXPECT_EQ(text(m_cfg), cfg);
    EXPECT_EQ(text(iniFile), ini);
    EXPECT_EQ(g_EngineConfig.Smoothing, 1) << "the game goes on with the changes";
}

TEST_F(OptionsScreenTest, ASaveKilledAtAnyMomentLeavesEachFileWhollyOldOrWhollyNew)
{
    auto text = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    std::string iniFile;
    ASSERT_TRUE(PlatformMapPath(m_ini.c_str(), &iniFile));
    COptionsScreen screen;
    CDDTrackBar* sfx = dynamic_cast<CDDTrackBar*>(screen.m_apPages[1]->GetDlgItem(IDC_OPT_SFXVOL));
    ASSERT_NE(sfx, nullptr);
    // The two states a save alternates between, and the files each leaves.
    auto choose = [&](int n) {
        // State 1 and state 0 differ in both files: the effects volume goes to the sound settings,
        // and the two switches and the background to the engine settings.
        sfx->SetPos(n ? 90 : 10);
        screen.m_apPages[0]->CheckDlgButton(IDC_OPT_SMOOTHING, n);
        screen.m_apPages[0]->CheckDlgButton(IDC_OPT_SHADOWS, 1 - n);
        g_EngineConfig.Background = n ? 7 : 0;
    };
    std::string cfg[2], ini[2];
    // Times the four saves below. Their average, but at least 1000 microseconds, becomes nSaveUs.
    const auto start = std::chrono::steady_clock::now();
    // (The first save of each state may still move keys into their lasting order.)
    for (int i = 0; i < 4; ++i) {
        // The states run 0, 1, 0, 1, and each text overwrites the earlier one for its state. What
        // is kept comes from the third and fourth save, when the order of the keys has settled.
        choose(i % 2);
        screen.OnCommand(IDOK, 0);
        cfg[i % 2] = text(m_cfg);
        ini[i % 2] = text(iniFile);
    }
    // How long a save takes here, so that the kills fall anywhere in one however fast the disk is.
    const long nSaveUs =
        std::max<long>(1000, long(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count() / 4));
    // Were the two states alike in a file, a half finished save couldn't be told from a whole one.
    ASSERT_NE(cfg[0], cfg[1]);
    ASSERT_NE(ini[0], ini[1]);
    const std::filesystem::path folders[] = {std::filesystem::path(m_cfg).parent_path(),
                                             std::filesystem::path(iniFile).parent_path()};
    // A fixed seed gives the same series of waits on each run, apart from the measured length of a
    // save.
    uint32_t seed = 12345;
    int nSeen[2] = {0, 0};
    for (int nKill = 0; nKill < 40; ++nKill) {
        // The saving process tells of each save it finished; the kill comes after a few of
        // them, anywhere in the next two.
        int progress[2];
        ASSERT_EQ(pipe(progress), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(progress[0]);
            // The child saves without end, switching states, and writes one byte after each
            // finished save. It leaves this loop only by being killed or by _exit, which skips the
            // exit handlers and buffers copied from the parent.
            for (int n = 0;; n = 1 - n) {
                choose(n);
                screen.OnCommand(IDOK, 0);
                if (write(progress[1], "s", 1) != 1)
                    _exit(1);
            }
        }
        // The parent closes its copy of the writing end. If the child dies early, read then
        // returns 0 and the ASSERT fails, where it would otherwise wait for ever.
        close(progress[1]);
        seed = seed * 1103515245u + 12345u;
        char done;
        // Waits for 0, 1 or 2 finished saves, so that the kill can find either state on the disk.
        for (uint32_t i = 0; i < (seed >> 16) % 3; ++i)
            ASSERT_EQ(read(progress[0], &done, 1), 1);
        // From 0 up to just under the length of two saves; with nSaveUs at 1000 that is 0 to 1999
        // microseconds.
        usleep(useconds_t(long(seed >> 8) % (2 * nSaveUs)));
        ::kill(pid, SIGKILL);
        // Once waitpid has returned the child is gone, so the files can't change while they are
        // read below.
        int status = 0;
        waitpid(pid, &status, 0);
        close(progress[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process ended on its own: " << status;
        const std::string nowCfg = text(m_cfg), nowIni = text(iniFile);
        // Anything that isn't state 1 counts as state 0 here; a mixture is caught by the checks
        // that follow.
        ++nSeen[nowCfg == cfg[1] ? 1 : 0];
        // Each file is judged by itself. A kill between the two writes may leave one file new and
        // the other old, and that is accepted.
        EXPECT_TRUE(nowCfg == cfg[0] || nowCfg == cfg[1]) << "kill " << nKill << ":\n" << nowCfg;
        EXPECT_TRUE(nowIni == ini[0] || nowIni == ini[1]) << "kill " << nKill << ":\n" << nowIni;
        // A killed save can leave its temporary file behind. Clearing both folders after each kill
        // also shows that such leftovers can be removed.
        for (const auto& folder : folders)
            PlatformRemoveStaleTempFiles(folder.string());
    }
    // If one state never turned up, the kills all fell in the same place and the checks above
    // proved little.
    EXPECT_GT(nSeen[0], 0) << "the kills all found the same state";
    EXPECT_GT(nSeen[1], 0) << "the kills all found the same state";
    for (const auto& folder : folders)
        for (const auto& e : std::filesystem::directory_iterator(folder))
            EXPECT_EQ(e.path().filename().string().find(".kvtmp-"), std::string::npos) << e.path();
}

TEST_F(OptionsScreenTest, TheMusicSliderWritesAtOnceAndBackStoresLikeOK)
{
    COptionsScreen screen;
    COptionsPage* audio = screen.m_apPages[1];
    CDDTrackBar* music = dynamic_cast<CDDTrackBar*>(audio->GetDlgItem(IDC_OPT_MUSICVOL));
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->GetPos(), 80) << "without a player the stored volume is shown";
    // SetPos alone only moves the knob; the message sent after it is what makes the page act. At 0
    // the page stores the mute together with the volume.
    music->SetPos(0);
    DDSendMessage(audio, WM_HSCROLL, DDSB_THUMBRELEASED, reinterpret_cast<LPARAM>(music));
    EXPECT_EQ(IniInt(m_ini, "Sounds", "MusicMute"), 1);
    EXPECT_EQ(IniInt(m_ini, "Sounds", "MusicVol"), 0);
    music->SetPos(30);
    DDSendMessage(audio, WM_HSCROLL, DDSB_THUMBMOVED, reinterpret_cast<LPARAM>(music));
    EXPECT_EQ(IniInt(m_ini, "Sounds", "MusicMute"), 0);
    EXPECT_EQ(IniInt(m_ini, "Sounds", "MusicVol"), 30);
    EXPECT_NE(g_pMusicPlayer, nullptr) << "moving the music up starts a player when none exists";

    CDDTrackBar* sfx = dynamic_cast<CDDTrackBar*>(audio->GetDlgItem(IDC_OPT_SFXVOL));
    sfx->SetPos(20);
    DDSendMessage(audio, WM_HSCROLL, DDSB_THUMBMOVED, reinterpret_cast<LPARAM>(sfx));
    // 20 * 50 - 5000 is -4000: the sound is changed at once, while the file still has no such key.
    EXPECT_EQ(g_SoundEngine.m_lSFXLevel, 20 * 50 - 5000);
    EXPECT_EQ(IniInt(m_ini, "Sounds", "SFXVol"), -12345) << "the effects volume is written when the screen closes";

    // Escape is the screen's Back: the pages are applied and everything written.
    Script("100 key VK_ESCAPE\n");
    // The result is IDCANCEL, yet the changes are kept. Escape here leaves the screen without
    // undoing anything.
    EXPECT_EQ(screen.DoModal(), IDCANCEL);
    EXPECT_EQ(IniInt(m_ini, "Sounds", "SFXVol"), 20);
    // Not touched by the test: a save writes the voice volume too, from the 50 set in the sound
    // engine.
    EXPECT_EQ(IniInt(m_ini, "Sounds", "VoiceVol"), 50);
    EXPECT_EQ(IniInt(m_ini, "Sounds", "MusicVol"), 30);
    EXPECT_NE(g_pMusicPlayer, nullptr) << "moving the music up starts a player when none exists";
    EXPECT_EQ(IniInt(m_cfg, "Config", "TextureResolution"), 1);
}

TEST_F(OptionsScreenTest, TheVisualPageListsDevicesAndModesAndWritesTheChoiceToTheEngineSettings)
{
    // Rendering has to end before DirectX is taken down, and the new cards have to be described
    // before InitDirectDraw lists them.
    StopRender();
    DoneDirectX();
    KvSetDeviceDescription(TwoCards());
    ASSERT_EQ(InitDirectDraw(), 1);
    // Kept to compare at the end. The page has to list the modes and devices of both cards, and
    // that must not replace the lists the running display uses.
    const int nModesBefore = g_nDisplayModes;
    const D3DDeviceEntry* pRunning = g_3DDeviceInfo.pDevice;
    ASSERT_NE(pRunning, nullptr);
    // The kind is copied as a number, so the last check doesn't need the old entry to exist still.
    const int nKindRunning = pRunning->nKind;

    // Without a define just the hardware devices are listed. With ENUMRGB the first card's
    // software device joins them, while the second card's stays out although TwoCards gives it
    // one.
    struct Case {
        const char* defines;
        std::vector<std::string> devices;
    } cases[] = {
        {"", {"Kolvane 3D", "Accelerator"}},
        {"ENUMRGB", {"Kolvane 3D", "Software", "Accelerator"}},
    };
    for (const Case& c : cases) {
        std::strcpy(g_EngineConfig.Defines, c.defines);
        // Set again for each case, because building a screen can rewrite the wanted card and
        // device.
        g_EngineConfig.Card = 0;
        g_EngineConfig.Device = 3;
        COptionsScreen screen;
        CVisualOptionsPage* visual = dynamic_cast<CVisualOptionsPage*>(screen.m_apPages[0]);
        ASSERT_NE(visual, nullptr);
        EXPECT_EQ(ComboTexts(visual, IDC_OPT_DEVICE), c.devices) << c.defines;
        EXPECT_EQ(visual->m_Devices.back().nCard, 1) << c.defines;
        EXPECT_EQ(visual->m_Devices.back().nDeviceType, 3) << c.defines;
    }
    g_EngineConfig.Defines[0] = 0;

    {
        COptionsScreen screen;
        CVisualOptionsPage* visual = dynamic_cast<CVisualOptionsPage*>(screen.m_apPages[0]);
        CDDComboBox* devices = dynamic_cast<CDDComboBox*>(visual->GetDlgItem(IDC_OPT_DEVICE));
        CDDComboBox* modes = dynamic_cast<CDDComboBox*>(visual->GetDlgItem(IDC_OPT_MODE));
        ASSERT_TRUE(devices && modes);
        EXPECT_EQ(devices->GetCurSel(), 0);
        EXPECT_EQ(ComboTexts(visual, IDC_OPT_MODE),
                  (std::vector<std::string>{"640 x 480, 16bpp", "800 x 600, 16bpp", "1024 x 768, 16bpp"}));
        EXPECT_EQ(modes->GetCurSel(), 0);

        // The second card: its own modes; its 800 x 600.
        devices->SetCurSel(1);
        // The low word carries the control's id and the high word the closing of its list, which
        // is how the page learns of the choice. SetCurSel alone leaves the settings as they are.
        DDSendMessage(visual, WM_COMMAND, WPARAM(IDC_OPT_DEVICE | (CBN_CLOSEUP << 16)), reinterpret_cast<LPARAM>(devices));
        EXPECT_EQ(g_EngineConfig.Card, 1);
        EXPECT_EQ(g_EngineConfig.Device, 3);
        EXPECT_EQ(ComboTexts(visual, IDC_OPT_MODE), (std::vector<std::string>{"640 x 480, 16bpp", "800 x 600, 16bpp"}));
        modes->SetCurSel(1);
        DDSendMessage(visual, WM_COMMAND, WPARAM(IDC_OPT_MODE | (CBN_CLOSEUP << 16)), reinterpret_cast<LPARAM>(modes));
        EXPECT_EQ(g_EngineConfig.Width, 800);
        EXPECT_EQ(g_EngineConfig.Height, 600);

        // Full texture resolution, the switches.
        CDDTrackBar* textures = dynamic_cast<CDDTrackBar*>(visual->GetDlgItem(IDC_OPT_TEXTURES));
        ASSERT_NE(textures, nullptr);
        // The slider runs against the setting: the position is 3 minus the resolution. So 1 shows
        // as 2, position 1 gives 2 and position 3 gives 0, the full resolution.
        EXPECT_EQ(textures->GetPos(), 2);
        textures->SetPos(1);
        DDSendMessage(visual, WM_HSCROLL, DDSB_LINEUP, reinterpret_cast<LPARAM>(textures));
        EXPECT_EQ(g_EngineConfig.TextureResolution, 2);
        textures->SetPos(3);
        DDSendMessage(visual, WM_HSCROLL, DDSB_THUMBRELEASED, reinterpret_cast<LPARAM>(textures));
        EXPECT_EQ(g_EngineConfig.TextureResolution, 0);
        // The four switches are only ticked here; the settings follow when the page is applied.
        visual->CheckDlgButton(IDC_OPT_SMOOTHING, 1);
        visual->CheckDlgButton(IDC_OPT_DEBRIS, 0);
        visual->CheckDlgButton(IDC_OPT_SHADOWS, 0);
        visual->CheckDlgButton(IDC_OPT_MENUANIM, 1);
        // Cleared by hand, so that the 1 found after the page switch must come from applying the
        // page.
        g_bTextureResolutionFull = 0;

        // Switching to the Audio page applies the Visual page.
        DDSendMessage(&screen, WM_COMMAND, 101, 0);
        EXPECT_EQ(g_EngineConfig.Smoothing, 1);
        // 0xFFFF without 0x22 is 0xFFDD: the two cleared bits belong to debris and shadows, which
        // were just switched off. The other effects keep their bits.
        EXPECT_EQ(g_EngineConfig.Effects, 0xFFFF & ~0x22);
        EXPECT_EQ(g_bTextureResolutionFull, 1);
        EXPECT_FALSE(visual->GetStyle() & WS_VISIBLE);

        // Sent as a message without DoModal, so the result is read from the screen itself.
        DDSendMessage(&screen, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(screen.GetResult(), IDOK);
        EXPECT_EQ(IniInt(m_cfg, "Config", "Card"), 1);
        EXPECT_EQ(IniInt(m_cfg, "Config", "Device"), 3);
        EXPECT_EQ(IniInt(m_cfg, "Config", "Width"), 800);
        EXPECT_EQ(IniInt(m_cfg, "Config", "Height"), 600);
        EXPECT_EQ(IniInt(m_cfg, "Config", "BitDepth"), 16);
        EXPECT_EQ(IniInt(m_cfg, "Config", "Smoothing"), 1);
        EXPECT_EQ(IniInt(m_cfg, "Config", "MenuAnimations"), 1);
        EXPECT_EQ(IniInt(m_cfg, "Config", "TextureResolution"), 0);
        EXPECT_EQ(IniInt(m_cfg, "Config", "Effects"), 0xFFFF & ~0x22);
    }
    EXPECT_EQ(g_nDisplayModes, nModesBefore) << "the running display keeps its own lists";
    ASSERT_NE(g_3DDeviceInfo.pDevice, nullptr);
    EXPECT_EQ(g_3DDeviceInfo.pDevice->nKind, nKindRunning);
}

TEST_F(OptionsScreenTest, AWantedDeviceOrModeTheCardLacksFallsBack)
{
    // Neither card 5, device type 2 nor a width of 1600 is on offer. The screen's construction
    // alone has to replace all three in g_EngineConfig.
    g_EngineConfig.Card = 5;
    g_EngineConfig.Device = 2;
    g_EngineConfig.Width = 1600;
    COptionsScreen screen;
    CVisualOptionsPage* visual = dynamic_cast<CVisualOptionsPage*>(screen.m_apPages[0]);
    ASSERT_EQ(visual->m_Devices.size(), 1u);
    // A pair that isn't listed gives entry 0, the one device there is, and no error value.
    EXPECT_EQ(visual->FindDeviceEntry(5, 2), 0);
    EXPECT_EQ(g_EngineConfig.Card, 0);
    EXPECT_EQ(g_EngineConfig.Device, 3);
    EXPECT_EQ(g_EngineConfig.Width, 640) << "a mode not listed falls back to 640 x 480 x 16";
    EXPECT_EQ(g_EngineConfig.Height, 480);
}

TEST_F(OptionsScreenTest, TheScreenLooksAsItShould)
{
    CPictureOptionsScreen screen;
    EXPECT_EQ(screen.DoModal(), IDOK);
    // Shows that the picture was really reached, and that no further running frame was counted
    // after EndDialog.
    EXPECT_EQ(screen.frames, 20);
}

class OptionsScreenMissingDataTest : public OptionsScreenTest {
protected:
    void SetUp() override
    {
        // Both flags are set before the base SetUp, because that is where the pictures and models
        // are written.
        m_bPictures = false;
        m_bModels = false;
        OptionsScreenTest::SetUp();
    }
};

TEST_F(OptionsScreenMissingDataTest, MissingPicturesAndModelsAreTracedAndTheScreenStillRuns)
{
    // Menu animations are on, so the screen has to manage without the very models it would
    // animate.
    g_EngineConfig.MenuAnimations = 1;
    COptionsScreen screen;
    // Both lines are already there after construction, before the screen runs.
    EXPECT_TRUE(Traced("Could not open 32x16 Bitmap : mmscrollup.bmp"));
    EXPECT_TRUE(Traced("Could not open 32x24 Bitmap : mmcombobtn.bmp"));
    // Goes to the Audio page at (50, 200), back to the Visual page at (160, 200) and then leaves.
    // The page switches have to work without the models of their buttons.
    Script("200 click 50 200\n400 click 160 200\n600 key VK_ESCAPE\n");
    EXPECT_EQ(screen.DoModal(), IDCANCEL);
    EXPECT_TRUE(screen.m_apPages[0]->GetStyle() & WS_VISIBLE);
    // Both volumes come back as SetUp left them: 50 from the sound engine and 80 from the file.
    EXPECT_EQ(IniInt(m_ini, "Sounds", "SFXVol"), 50) << "nothing changed, nothing lost";
    EXPECT_EQ(IniInt(m_ini, "Sounds", "MusicVol"), 80);
    EXPECT_EQ(IniInt(m_cfg, "Config", "Width"), 640);
}
