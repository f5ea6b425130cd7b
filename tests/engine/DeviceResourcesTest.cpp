/*
 * Exercises the layer that makes Direct3D objects for a device, drops them and makes them again:
 * reference holders, managed materials, textures and surfaces, maps and sets of them, and the
 * manager that keeps a set per device. The plain tests run with fakes or no device, while those on
 * DeviceResourcesTest use a headless display and a private manager put in the global's place. Many
 * failures are checked through the trace text, from which ReportSites takes the reporting header
 * and line. Further tests cover the stream format of the resource-root file, mesh copying and the
 * retry for named textures.
 */
#include "DeviceResources.h"
#include "EngineConfig.h"
#include "HeadlessDisplayFixture.h"
#include "FakeDirect3D.h"
#include "NamedTexture.h"
#include "TempDir.h"
#include "TraceCapture.h"

#include "ResourceStream.h"

#include "win/ddlayer.h"
#include "win/devicedesc.h"
#include "win/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>

namespace {

// The "header(line)" of every guarded-call report written since the capture began.
std::vector<std::string> ReportSites()
{
    // The headers' line numbers are part of the expected values, so moving a guarded call within
    // its header changes what these tests must expect. "Managed Texture(44): Error: " yields
    // "Managed Texture 44".
    std::vector<std::string> sites;
    std::regex re("([A-Za-z ]+)\\((\\d+)\\): Error: ");
    const std::string& text = TraceCapture::Debug();
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        sites.push_back((*it)[1].str() + " " + (*it)[2].str());
    return sites;
}

// COM has no call that only reads the count, so it is raised and lowered again; Release returns
// the value that remains, equal to the one before.
ULONG RefCount(IUnknown* p)
{
    p->AddRef();
    return p->Release();
}

// A display with a 3D device, the selection the manager keys its sets by.
class DeviceResourcesTest : public HeadlessDisplayTest {
protected:
    void SetUp() override
    {
        HeadlessDisplayTest::SetUp();
        KvResetDeviceDescription();
        std::filesystem::create_directories(m_dir.Path("game"));
        std::filesystem::create_directories(m_dir.Path("user"));
        PlatformSetFoldersForTest(m_dir.Path("game"), m_dir.Path("user"));
        ASSERT_TRUE(StartDisplay());
        m_device.Set(g_lpD3DDevice3);
        m_pManager = std::make_unique<tre::_Resource_Manager>();
        m_pSavedManager = g_pResourceManager;
        // The manager reached through the global is replaced for the length of the test. TearDown
        // puts the old pointer back before the private manager is destroyed, so the global is not
        // left pointing at a dead object.
        g_pResourceManager = m_pManager.get();
    }
    void TearDown() override
    {
        g_pResourceManager = m_pSavedManager;
        // The order matters: the manager's resources may hold references to the device, so it goes
        // before m_device is released, and both go before the display is taken down.
        m_pManager.reset();
        m_device.Release();
        HeadlessDisplayTest::TearDown();
    }
    // The host path of the selected device's resource-root file.
    std::string RootFile()
    {
        const std::string* pDriver = nullptr;
        const D3DDeviceEntry* pDevice = nullptr;
        EXPECT_EQ(GetCurrentDeviceSelection(&pDriver, &pDevice), S_OK);
        std::string host;
        EXPECT_TRUE(PlatformMapPath(tre::_Resource_Root_Path(pDevice->szName, *pDriver).c_str(), &host));
        return host;
    }
    TempDir m_dir;
    tre::_Device_Interface m_device;
    std::unique_ptr<tre::_Resource_Manager> m_pManager;
    tre::_Resource_Manager* m_pSavedManager = nullptr;
};

void Put32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i) s.push_back(char(v >> (8 * i)));
}
void PutText(std::string& s, const std::string& text)
{
    Put32(s, uint32_t(text.size()));
    s += text;
}
void PutNamedRecord(std::string& s, const std::string& key, const std::string& name)
{
    PutText(s, key);
    // A check word: the reader throws when it finds these four bytes in the opposite order, as the
    // big-endian case further down shows.
    Put32(s, 0x12345678);
    s.push_back(0);
    PutText(s, name);
}

} // namespace

TEST(InterfaceHolder, OwnsExactlyOneReference)
{
    FakeUnknown<IUnknown> object;
    {
        tre::_DirectX_Interface<IUnknown> a(&object);
        EXPECT_EQ(object.m_nRefs, 2);
        tre::_DirectX_Interface<IUnknown> b = a;
        EXPECT_EQ(object.m_nRefs, 3);
        // If Set released before adding, storing the same pointer could destroy an object whose
        // last reference this holder has.
        b.Set(&object);
        EXPECT_EQ(object.m_nRefs, 3) << "storing the pointer already held is harmless";
        b.Release();
        EXPECT_TRUE(b.Is_Empty());
        EXPECT_EQ(object.m_nRefs, 2);
    }
    // Only a's destructor gives a reference back here; b was emptied by Release, and a second
    // release would bring the count to 0.
    EXPECT_EQ(object.m_nRefs, 1);
}

TEST(ManagedMaterial, FailedCreationReportsEveryEnclosingStepAndKeepsTheDescription)
{
    TraceCapture trace;
    FakeDevice3 device;
    tre::_Device_Interface holder(&device);
    tre::_Managed_Material material;
    material._M.power = 16.0f;
    EXPECT_EQ(material.Restore(holder), E_FAIL);
    // Reports run from the innermost step outwards. The pair 242 and 94 appears twice because two
    // steps, reported at 71 and at 51, each fail on the same inner call.
    const std::vector<std::string> expected = {
        "DirectX Interface 242", "Managed Material 94",  "Managed Material 71",  "DirectX Interface 242",
        "Managed Material 94",   "Managed Material 51",  "Managed Material 72",  "Managed Material 73",
        "Managed Resource 163"};
    EXPECT_EQ(ReportSites(), expected);
    EXPECT_NE(TraceCapture::Debug().find("_Managed_Material _Restore\n"), std::string::npos);
    EXPECT_EQ(material._M.power, 16.0f);
    EXPECT_TRUE(material.Get_Device_Object().Is_Empty());
    material.Invalidate();
    holder.Release();
    EXPECT_EQ(device.m_nRefs, 1) << "no reference left behind";
    EXPECT_EQ(device.m_d3d.m_nRefs, 1);
}

TEST(ManagedResource, RestoreWithoutDeviceFailsQuietly)
{
    TraceCapture trace;
    tre::_Managed_Surface surface;
    surface._Name = "menu";
    EXPECT_EQ(surface.Restore(tre::_Device_Interface()), E_FAIL);
    EXPECT_TRUE(ReportSites().empty());
    EXPECT_EQ(TraceCapture::Debug(), "") << "the resource's own restore did not run";
    EXPECT_EQ(surface._Name, "menu");
}

TEST(ManagedResource, SurfaceRestoreNeedsAName)
{
    FakeDevice3 device;
    tre::_Device_Interface holder(&device);
    tre::_Managed_Surface surface;
    EXPECT_EQ(surface.Restore(holder), E_FAIL);
    surface._Name = "x";
    EXPECT_EQ(surface.Restore(holder), S_OK);
    EXPECT_TRUE(surface.Get_Device_Object().Is_Empty()) << "a surface makes nothing";
    TraceCapture trace;
    surface.Invalidate();
    surface.Invalidate();
    EXPECT_EQ(TraceCapture::Debug(), "_Managed_Surface 'x' _Invalidate\n_Managed_Surface 'x' _Invalidate\n");
    EXPECT_TRUE(surface.Get_Device().Is_Empty());
}

TEST(FrameAnimation, FramesStayInsideTheList)
{
    struct Probe : tre::_Frame_Animation {
        Probe() : _Frame_Animation(0.1f, 0) {}
        HRESULT _Show_Frame(const std::string& name) override
        {
            shown = name;
            return S_OK;
        }
        std::string shown = "-";
    };
    Probe none;
    none._Select_Frame();
    EXPECT_EQ(none.shown, "-") << "no frames: nothing shown";

    // With four frames of 0.1 the cycle is 0.4 long, and the frame is the time within it divided
    // by the period and rounded: 0.149 gives 1.49 and frame 1, while 0.38 gives 3.8, which rounds
    // to 4 and wraps to 0. Time -0.12 becomes 0.28, or 2.8 periods, and so frame 3.
    struct Case {
        float period, time;
        int frame;
    } cases[] = {
        {0.0f, 7.3f, 0},    // no period: always the first frame
        {0.1f, 0.0f, 0},    {0.1f, 0.149f, 1}, {0.1f, 0.151f, 2},
        {0.1f, 0.38f, 0},   // the last half period rounds to the frame count: the cycle wraps
        {0.1f, 0.42f, 0},   // a later cycle
        {0.1f, -0.05f, 0},  // negative: back from the end of the cycle, rounded up to the first
        {0.1f, -0.12f, 3},
    };
    for (const Case& c : cases) {
        Probe p;
        p._Period = c.period;
        p._Frames = {"a", "b", "c", "d"};
        p._Time = c.time;
        EXPECT_EQ(p._Frame_Number(), c.frame) << "period " << c.period << " time " << c.time;
    }
    Probe longer;
    longer._Frames = {"a", "b"};
    // The cycle of 2 x 0.1 is stretched to 0.6, so time 0.45 lies 4.5 periods in, beyond both
    // frames; the number falls back to 0 to stay inside the list.
    longer._Scale = 3.0f;
    longer._Time = 0.45f;
    EXPECT_EQ(longer._Frame_Number(), 0) << "past the frames of a lengthened cycle: the first";
}

TEST(ManagedAnimatedTexture, FrameChangeWithoutDeviceKeepsTheOldName)
{
    TraceCapture trace;
    tre::_Managed_Animated_Texture texture(tre::_Device_Interface(), 0.1f, 0);
    texture._Name = "smoke1";
    // Showing the frame already named succeeds although there is no device; only a change of name
    // needs a restore, and when that fails the old name stands.
    EXPECT_EQ(texture._Show_Frame("smoke1"), S_OK);
    EXPECT_TRUE(ReportSites().empty());
    EXPECT_EQ(texture._Show_Frame("smoke2"), E_FAIL);
    EXPECT_EQ(texture._Name, "smoke1");
    EXPECT_EQ(ReportSites(), std::vector<std::string>{"Managed Resource 147"});
}

TEST(ResourceMap, RestoresEveryEntryAndReportsEachFailure)
{
    TraceCapture trace;
    tre::_Surface_Map map;
    // g_hrLastError is a shared result word that the map functions return. With no entry to
    // overwrite it, the marker 12345 comes back, so an empty map passes on the outcome of an
    // earlier call.
    g_hrLastError = 12345;
    EXPECT_EQ(map._Restore(), 12345) << "an empty map gives the unchanged result word";
    EXPECT_EQ(map._Invalidate(), 12345);
    EXPECT_TRUE(ReportSites().empty());

    map["b"]._Name = "b";
    map["a"]._Name = "a";
    map["A"]._Name = "A";
    EXPECT_EQ(map.size(), 3u) << "names differing in case are different entries";
    EXPECT_EQ(map._Restore(), E_FAIL);
    // The same line is reported three times, once for each entry, which shows that one failure
    // does not stop the loop.
    EXPECT_EQ(ReportSites(), (std::vector<std::string>{"Resource Map 60", "Resource Map 60", "Resource Map 60"}));
    EXPECT_EQ(TraceCapture::Debug().find("_Restore\n"), std::string::npos) << "entries' own restore did not run";

    tre::_Resource_Set set;
    set._Textures["t"];
    trace.Debug().clear();
    EXPECT_EQ(set.Restore(tre::_Device_Interface()), S_OK) << "a set without device still succeeds";
    EXPECT_TRUE(ReportSites().empty());
}

TEST_F(DeviceResourcesTest, MaterialRestoreAndInvalidateLeaveReferenceCountsAsTheyWere)
{
    const ULONG before = RefCount(g_lpD3DDevice3);
    {
        tre::_Managed_Material material;
        material._M.dwSize = sizeof(D3DMATERIAL);
        material._M.diffuse.r = 1.0f;
        TraceCapture trace;
        EXPECT_EQ(material.Restore(m_device), S_OK) << TraceCapture::Debug();
        EXPECT_FALSE(material.Get_Device_Object().Is_Empty());
        EXPECT_NE(material._H, 0u);
        material.Invalidate();
        EXPECT_EQ(material._H, 0u);
        EXPECT_EQ(material._M.diffuse.r, 1.0f) << "the description waits for the next restore";
        // Checked while the material still lives, so it is Invalidate that gave the references
        // back; the same check after the block shows that the destructor does not give them back
        // twice.
        EXPECT_EQ(RefCount(g_lpD3DDevice3), before);
    }
    EXPECT_EQ(RefCount(g_lpD3DDevice3), before);
}

TEST_F(DeviceResourcesTest, TextureTakesItsObjectFromTheNamedSurface)
{
    TraceCapture trace;
    tre::_Managed_Texture texture;
    texture._Name = "fresh";
    // Looking up "fresh" makes a surface entry with no _Name, whose own restore fails; this adds
    // the two leading reports, which are missing once the surface "ortho" has a name. In both
    // cases the texture still fails, as the surface holds no object to take.
    EXPECT_EQ(texture.Restore(m_device), E_FAIL);
    EXPECT_EQ(ReportSites(), (std::vector<std::string>{"Managed Resource 163", "Managed Texture 44",
                                                        "Managed Texture 52", "Managed Texture 45",
                                                        "Managed Resource 163"}));

    tre::_Managed_Surface& surface = tre::Get_Managed_Surface(m_device, "ortho");
    surface._Name = "ortho";
    trace.Debug().clear();
    texture._Name = "ortho";
    EXPECT_EQ(texture.Restore(m_device), E_FAIL);
    EXPECT_EQ(ReportSites(), (std::vector<std::string>{"Managed Texture 52", "Managed Texture 45",
                                                        "Managed Resource 163"}));

    const ULONG surfaceBefore = RefCount(Ortho_Surface);
    surface.Set_Device_Object(Ortho_Surface);
    EXPECT_EQ(texture.Restore(m_device), S_OK);
    ASSERT_FALSE(texture.Get_Device_Object().Is_Empty());
    texture.Invalidate();
    tre::Get_Managed_Surface(m_device, "ortho").Invalidate();
    tre::Get_Managed_Surface(m_device, "fresh").Invalidate();
    EXPECT_EQ(RefCount(Ortho_Surface), surfaceBefore);
    EXPECT_TRUE(tre::Get_Managed_Surface(m_device, "ortho").Get_Device_Object().Is_Empty());
}

TEST_F(DeviceResourcesTest, ManagerReadsTheRootFileOncePerDevice)
{
    tre::_Resource_Manager manager;
    {
        TraceCapture trace;
        EXPECT_EQ(manager._Restore(), S_OK);
        std::string path;
        const std::string* pDriver = nullptr;
        const D3DDeviceEntry* pDevice = nullptr;
        GetCurrentDeviceSelection(&pDriver, &pDevice);
        EXPECT_EQ(TraceCapture::Debug(), "!! Couldnt open resource root " +
                                             tre::_Resource_Root_Path(pDevice->szName, *pDriver) + "\n");
        ASSERT_NE(manager._Current_Set(), nullptr) << "the set is made empty";
        EXPECT_TRUE(manager._Current_Set()->_Textures.empty());
    }

    // A second manager is needed: the first one has already made its set for this device and would
    // not look for the file again.
    tre::_Resource_Manager second;
    std::string file;
    // Six counted sections: the texture "sky" that names "skytex", an empty one, a third that
    // holds "skytex" itself, and three more empty ones.
    Put32(file, 1);
    PutNamedRecord(file, "sky", "skytex");
    Put32(file, 0);
    Put32(file, 1);
    PutNamedRecord(file, "skytex", "skytex");
    Put32(file, 0);
    Put32(file, 0);
    Put32(file, 0);
    const std::string host = RootFile();
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::ofstream(host, std::ios::binary) << file;

    EXPECT_EQ(second._Restore(), S_OK);
    ASSERT_NE(second._Current_Set(), nullptr);
    EXPECT_EQ(second._Current_Set()->_Textures["sky"]._Name, "skytex");
    // With the file gone, the texture found after the second restore can only come from the set
    // kept in memory. _Invalidate leaves the manager without a current set until _Restore selects
    // it again.
    std::filesystem::remove(host);
    EXPECT_EQ(second._Invalidate(), S_OK);
    EXPECT_EQ(second._Current_Set(), nullptr);
    EXPECT_EQ(second._Restore(), S_OK) << "the file is not read again";
    EXPECT_EQ(second._Current_Set()->_Textures.size(), 1u);
    second._Invalidate();
}

TEST_F(DeviceResourcesTest, ALookupFirstMakesTheSetEmptyAndTheRootFileIsNeverRead)
{
    std::string file;
    Put32(file, 1);
    PutNamedRecord(file, "sky", "skytex");
    for (int i = 0; i < 5; ++i) Put32(file, 0);
    const std::string host = RootFile();
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::ofstream(host, std::ios::binary) << file;

    tre::_Resource_Manager manager;
    // The manager reads the root file only when _Restore itself makes the set. A lookup before it,
    // or an _Invalidate as with other below, makes an empty set, and the file's entries are then
    // missing.
    ASSERT_NE(manager._Surface(m_device, "menu"), nullptr);
    EXPECT_EQ(manager._Restore(), S_OK);
    ASSERT_NE(manager._Current_Set(), nullptr);
    EXPECT_TRUE(manager._Current_Set()->_Textures.empty()) << "the set was made by the lookup";
    EXPECT_EQ(manager._Current_Set()->_Surfaces2.size(), 1u);

    tre::_Resource_Manager other;
    EXPECT_EQ(other._Invalidate(), S_OK);
    EXPECT_EQ(other._Restore(), S_OK);
    EXPECT_TRUE(other._Current_Set()->_Textures.empty()) << "the set was made by the invalidation";
    other._Invalidate();
    manager._Invalidate();
}

TEST(ResourceManagerKey, GuidsAgreeingInTheirFirstFourBytesAreOneDevice)
{
    GUID a = {0x11223344, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
    GUID b = {0x11223344, 9, 9, {9, 9, 9, 9, 9, 9, 9, 9}};
    GUID c = {0x91223344, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
    // Neither key being less than the other makes them the same key in an ordered map, although
    // all later GUID fields differ.
    EXPECT_FALSE(tre::_Device_Key(a) < tre::_Device_Key(b));
    EXPECT_FALSE(tre::_Device_Key(b) < tre::_Device_Key(a));
    // The fourth byte (0x11 against 0x91) compares as signed: 0x91 is negative.
    EXPECT_TRUE(tre::_Device_Key(c) < tre::_Device_Key(a));
}

TEST(ResourceStream, ReadsSectionsAndRefusesDamage)
{
    {
        tre::_Resource_Set set;
        std::istringstream in(std::string(24, '\0'));
        EXPECT_NO_THROW(in >> set);
        EXPECT_TRUE(set._Textures.empty() && set._Surfaces.empty() && set._Materials.empty() && set._Meshes.empty());
    }
    {
        // A name cut at its zero byte, a name of length 0, a material, handles.
        std::string s;
        Put32(s, 2);
        PutNamedRecord(s, std::string("ab\0cd", 5), "t1");
        PutNamedRecord(s, "", "t2");
        Put32(s, uint32_t(-3)); // negative: no entries
        Put32(s, 0);
        Put32(s, 1);
        PutText(s, "mat");
        Put32(s, 0x12345678);
        s.push_back(0);
        D3DMATERIAL m = {};
        m.power = 8.0f;
        s.append(reinterpret_cast<const char*>(&m), sizeof m);
        Put32(s, 1);
        PutText(s, "mesh");
        PutText(s, "tank.x");
        // The count promises three images, but the data ends after the key "cut": that entry gets
        // an empty file name, and the third reads an empty key as well. In this last section
        // running out of data raises no exception.
        Put32(s, 3);
        PutText(s, "img");
        PutText(s, "img.bmp");
        PutText(s, "cut"); // the file ends inside the last section
        tre::_Resource_Set set;
        std::istringstream in(s);
        EXPECT_NO_THROW(in >> set);
        EXPECT_EQ(set._Textures["ab"]._Name, "t1");
        EXPECT_EQ(set._Textures[""]._Name, "t2");
        EXPECT_EQ(set._Textures.size(), 2u);
        EXPECT_EQ(set._Materials["mat"]._M.power, 8.0f);
        EXPECT_EQ(set._Meshes["mesh"]._File, "tank.x");
        EXPECT_EQ(set._Images["img"]._File, "img.bmp");
        EXPECT_EQ(set._Images["cut"]._File, "");
        EXPECT_EQ(set._Images[""]._File, "") << "entries past the end land on the empty name";
        EXPECT_EQ(set._Images.size(), 3u);
    }
    struct Damaged {
        const char* what;
        std::string bytes;
        const char* error;
        size_t textures;
    };
    std::string bigEndian, truncated, empty;
    Put32(bigEndian, 1);
    PutText(bigEndian, "x");
    bigEndian += "\x12\x34\x56\x78";
    Put32(truncated, 3);
    // One complete record comes before the break, and it stays in the set when the exception is
    // thrown: earlier entries are not rolled back.
    PutNamedRecord(truncated, "one", "1");
    truncated += "\x03\x00";
    for (const Damaged& d : {Damaged{"magic stored big-endian", bigEndian, "basic resource", 0},
                             Damaged{"file ends in the texture section", truncated, "basic resource", 1},
                             Damaged{"empty file", empty, "pmap", 0}}) {
        tre::_Resource_Set set;
        std::istringstream in(d.bytes);
        try {
            in >> set;
            ADD_FAILURE() << d.what << ": no exception";
        } catch (const tre::file_io_error& e) {
            EXPECT_STREQ(e.what(), d.error) << d.what;
        }
        EXPECT_EQ(set._Textures.size(), d.textures) << d.what;
    }
    {
        // Counts and lengths far beyond the file cost no time or memory.
        std::string s(20, '\0');
        // Twenty zero bytes fill the first five sections. The count and the name length are then
        // near 2^31, so the reader must stop at the end of the data instead of looping or
        // allocating by them.
        Put32(s, 0x7FFFFFFF);
        PutText(s, "n");
        Put32(s, 0x7FFFFFF0);
        tre::_Resource_Set set;
        std::istringstream in(s);
        EXPECT_NO_THROW(in >> set);
        EXPECT_EQ(set._Images["n"]._File, "");
    }
}

TEST(SpareMesh, CopiesOnlyTheStreamsItsFormatNames)
{
    tre::_Vertex_Mesh source;
    source.nVertices = 1;
    source.positions = {1, 2, 3};
    source.texCoords[0] = {0.5f, 0.5f};
    source.texCoords[1] = {0.25f, 0.25f};
    // In a Direct3D vertex format 0x002 names positions and 0x200 is the number 2 in the
    // texture-set field, so it does not contain the bit 0x100 that the copy looks at.
    source.dwFormat = 0x200 | 0x002;
    tre::_Vertex_Mesh target;
    target.normals = {9, 9, 9};
    target = source;
    EXPECT_EQ(target.positions.size(), 3u);
    EXPECT_TRUE(target.texCoords[0].empty()) << "two sets named without bit 0x100: none copied";
    EXPECT_TRUE(target.texCoords[1].empty());
    EXPECT_TRUE(target.normals.empty());
    source.dwFormat = 0x100;
    target = source;
    EXPECT_EQ(target.texCoords[0].size(), 2u);
    EXPECT_TRUE(target.texCoords[1].empty());
    EXPECT_TRUE(target.positions.empty());
    EXPECT_EQ(target.nVertices, 1);
}

TEST(NamedTexture, TriesThePlainFilesOnceMoreAndPutsTheSettingBack)
{
    // Static because the maker below captures nothing, and cleared because a static list survives
    // a repeated run of the test.
    static std::vector<std::pair<std::string, int>> s_calls;
    static IDirect3DTexture2* const kTexture = reinterpret_cast<IDirect3DTexture2*>(uintptr_t(0x1000));
    s_calls.clear();
    // The maker records the setting as it stands at each call, which makes the temporary change
    // visible. It finds smoke.bmp with either setting, none.bmp with neither, and other names only
    // while ReadFromLibrary is 0, so fire10.bmp takes two attempts.
    SetNamedTextureMaterialMaker([](const char* name, uint32_t flags) -> IDirect3DTexture2* {
        s_calls.emplace_back(std::string(name) + (flags == 0x2008 ? "+alpha" : ""), g_EngineConfig.ReadFromLibrary);
        const bool inLibrary = std::string(name) == "smoke.bmp";
        return (inLibrary || !g_EngineConfig.ReadFromLibrary) && std::string(name) != "none.bmp" ? kTexture : nullptr;
    });
    g_EngineConfig.ReadFromLibrary = 1;
    EXPECT_EQ(LoadNamedTexture("smoke.bmp", false), kTexture);
    EXPECT_EQ(s_calls.size(), 1u) << "found in the library: one attempt";
    EXPECT_EQ(LoadTextureByName("fire10.bmp", true), kTexture);
    ASSERT_EQ(s_calls.size(), 3u);
    EXPECT_EQ(s_calls[1], std::make_pair(std::string("fire10.bmp+alpha"), 1));
    EXPECT_EQ(s_calls[2], std::make_pair(std::string("fire10.bmp+alpha"), 0));
    EXPECT_EQ(g_EngineConfig.ReadFromLibrary, 1);
    EXPECT_EQ(LoadNamedTexture("none.bmp", false), nullptr);
    // Starting from 0 tells putting the old value back from simply setting it to 1.
    g_EngineConfig.ReadFromLibrary = 0;
    LoadNamedTexture("none.bmp", false);
    EXPECT_EQ(g_EngineConfig.ReadFromLibrary, 0) << "a clear setting stays clear";
    SetNamedTextureMaterialMaker(nullptr);
    EXPECT_EQ(LoadNamedTexture("smoke.bmp", false), nullptr);
}
