// The design file dialog with a test owner: a name typed with its extension, names that
// cannot be file names, saving refused by the owner, the design allowance used up, the
// favourites moved both ways without replacing a file, odd names on disk, and the deletion of
// a design (found in "units" before "units\favs", never over an earlier deletion).
#include "InterfaceTestWorld.h"

#include "gui/DDListBox.h"
#include "interface/UnitDesignFileDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace uitest;
namespace fs = std::filesystem;

// Drives the design file dialog through window messages and checks three results: what its owner
// was told, which controls exist or are enabled, and which files lie on disk. The helpers set a
// control's content and then send the dialog the command that goes with it, so a test needs no
// mouse or keyboard. The owner swallows and records the commands it gets. The fixture sets an
// allowance of ten designs with none used, and makes the "units" folder before a dialog reads it.
constexpr int kDialogId = 7207;

// The owner: a panel with one other control, and the notifications it got.
class OwnerWindow : public CGameDialog {
public:
    OwnerWindow()
    {
        Create(168, 330, nullptr);
        m_dwStyle |= WS_VISIBLE;
        m_pOther = new CDDButton(10, 318, 40, 328, "save.bmp", 99, WS_VISIBLE | 0x80);
        AddChild(m_pOther);
    }
    // Commands stop here and never reach the base class. The low word of wParam is the sender's id
    // and the high word the code. The dialog sends its own id low and the id of the control used
    // high, so a confirm arrives as id 7207 with code IDC_UDF_CONFIRM.
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_COMMAND) {
            m_Codes.push_back(int((wParam >> 16) & 0xFFFF));
            m_anIds.push_back(int(wParam & 0xFFFF));
            m_lLast = lParam;
            return 1;
        }
        return CGameDialog::WndProc(msg, wParam, lParam);
    }
    // Looks through the whole record, not just the last entry, so a test that needs a clean record
    // takes a new owner.
    bool Told(int nCode) const
    {
        for (int c : m_Codes)
            if (c == nCode) return true;
        return false;
    }
    // Stands for the rest of the owner's controls: it is disabled while the dialog is open, which
    // is how the tests see whether the dialog has closed.
    CDDWindow* m_pOther = nullptr;
    std::vector<int> m_Codes;
    std::vector<int> m_anIds;
    // The lParam of the latest command; for a confirm it is the dialog's own pointer.
    LPARAM m_lLast = 0;
};

class UnitDesignFileDialogTest : public InterfaceScreen {
protected:
    void SetUp() override
    {
        InterfaceScreen::SetUp();
        CGameSettings settings = g_GameRules.GetSettings();
        settings.m_nUnitCustom = 10;
        g_GameRules.SetSettings(settings);
        g_aPlayers[0].m_nCustomDesigns = 0;
        fs::create_directories(DataPath("units"));
        m_pOwner = std::make_unique<OwnerWindow>();
    }
    void TearDown() override
    {
        g_aPlayers[0].m_nCustomDesigns = 0;
        // The owner window goes while the screen set up by the base class still exists.
        m_pOwner.reset();
        InterfaceScreen::TearDown();
    }

    // Makes missing parent folders too. The stream is a temporary, so the file is written and
    // closed when the statement ends and a dialog created next finds it.
    void Touch(const std::string& strRelative)
    {
        const fs::path p = DataPath(strRelative);
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "design";
    }
    bool Exists(const std::string& strRelative) const { return fs::exists(DataPath(strRelative)); }

    // Code 0 is what a button click sends; edit and list notifications pass their own code.
    static void Command(CUnitDesignFileDialog* p, int nId, int nCode = 0)
    {
        p->WndProc(WM_COMMAND, WPARAM(uint32_t(nId) | (uint32_t(nCode) << 16)), 0);
    }
    static void Type(CUnitDesignFileDialog* p, const char* pszText)
    {
        p->SetDlgItemText(IDC_UDF_NAME, pszText);
        Command(p, IDC_UDF_NAME, EN_UPDATE);
    }
    // A failed ASSERT leaves only this helper, and the calling test runs on.
    static void Select(CUnitDesignFileDialog* p, CDDListBox* pList, const char* pszItem)
    {
        ASSERT_NE(pList, nullptr);
        const int n = pList->FindString(pszItem);
        ASSERT_GE(n, 0) << pszItem;
        pList->SetCurSel(n);
        Command(p, pList->GetId(), LBN_SELCHANGE);
    }
    // A null list gives an empty result, the same as a list without items.
    static std::vector<std::string> Items(CDDListBox* pList)
    {
        std::vector<std::string> out;
        for (int i = 0; pList && i < pList->GetCount(); ++i) out.emplace_back(pList->GetItemText(i));
        return out;
    }
    // A missing control counts as not enabled.
    static bool Enabled(CDDWindow* p) { return p && !(p->GetStyle() & WS_DISABLED); }

    std::unique_ptr<OwnerWindow> m_pOwner;
};

TEST_F(UnitDesignFileDialogTest, ANameTypedWithItsExtensionIsStoredWithoutIt)
{
    auto* p = new CUnitDesignFileDialog(m_pOwner.get(), false, kDialogId, true, true, "Plans", "pln", "plans\\", "Attack.pln");
    EXPECT_STREQ("Attack", p->GetChosenName());
    EXPECT_FALSE(Enabled(m_pOwner->m_pOther)) << "the owner's other controls wait for the dialog";
    Type(p, "Plan.pln");
    EXPECT_STREQ("Plan", p->GetChosenName());
    EXPECT_TRUE(m_pOwner->Told(IDC_UDF_NAME));
    Command(p, IDC_UDF_CONFIRM);
    ASSERT_TRUE(m_pOwner->Told(IDC_UDF_CONFIRM));
    EXPECT_EQ(kDialogId, m_pOwner->m_anIds.back());
    EXPECT_EQ(reinterpret_cast<LPARAM>(p), m_pOwner->m_lLast);
    const std::string strPath = p->GetFullPath();
    const std::string strEnd = "plans\\Plan.pln";
    // Guards the subtraction below: with a shorter path the unsigned difference would wrap and
    // substr would throw.
    ASSERT_GE(strPath.size(), strEnd.size());
    EXPECT_EQ(strEnd, strPath.substr(strPath.size() - strEnd.size())) << strPath;
    EXPECT_TRUE(Enabled(m_pOwner->m_pOther));
}

TEST_F(UnitDesignFileDialogTest, NamesThatCannotBeFileNamesAreRefused)
{
    // Separators of both kinds, a drive colon, a control character and the parent folder. A dot by
    // itself is no reason to refuse, as "v1.2" shows further down.
    const char* const kNames[] = {"..\\..\\x", "../up", "a/b", "c:x", "tab\there", "..", "back\\slash"};
    for (const char* pszName : kNames) {
        // A new owner for each name, so a code recorded for one name cannot count for the next.
        OwnerWindow owner;
        auto* p = new CUnitDesignFileDialog(&owner, true, kDialogId, true, true, "Designs", "unt", "units\\", "");
        Type(p, pszName);
        Command(p, IDC_UDF_CONFIRM);
        Command(p, IDC_UDF_SAVEFAV);
        EXPECT_FALSE(owner.Told(IDC_UDF_CONFIRM)) << pszName;
        EXPECT_FALSE(owner.Told(IDC_UDF_SAVEFAV)) << pszName;
        EXPECT_NE(p->GetDlgItem(kUnitDesignNoticeId), nullptr) << pszName;
        EXPECT_FALSE(Enabled(owner.m_pOther)) << pszName << ": the dialog stays open";
        EXPECT_FALSE(IsUsableDesignName(pszName)) << pszName;
    }
    EXPECT_TRUE(IsUsableDesignName("Tank Mk 2"));
    EXPECT_TRUE(IsUsableDesignName("v1.2"));
    // Cancelling always goes through.
    auto* p = new CUnitDesignFileDialog(m_pOwner.get(), true, kDialogId, true, true, "Designs", "unt", "units\\", "");
    Type(p, "../x");
    Command(p, IDC_UDF_CANCEL);
    EXPECT_TRUE(m_pOwner->Told(IDC_UDF_CANCEL));
}

TEST_F(UnitDesignFileDialogTest, SavingRefusedShowsTheNoticeOnceAndAnEmptyNameDoesNothing)
{
    // The fifth argument is the owner's leave to save. "Tank" is a usable name, so the notice can
    // only come from the refusal.
    auto* p = new CUnitDesignFileDialog(m_pOwner.get(), true, kDialogId, true, false, "Designs", "unt", "units\\", "Tank");
    Command(p, IDC_UDF_CONFIRM);
    CDDWindow* pNotice = p->GetDlgItem(kUnitDesignNoticeId);
    ASSERT_NE(pNotice, nullptr);
    Command(p, IDC_UDF_SAVEFAV);
    // The same pointer: a second refusal keeps the notice already shown.
    EXPECT_EQ(pNotice, p->GetDlgItem(kUnitDesignNoticeId));
    EXPECT_TRUE(m_pOwner->m_Codes.empty());

    OwnerWindow owner;
    auto* q = new CUnitDesignFileDialog(&owner, true, kDialogId, true, true, "Designs", "unt", "units\\", "");
    // Unlike an unusable name, an empty one brings up no notice.
    Command(q, IDC_UDF_CONFIRM);
    EXPECT_TRUE(owner.m_Codes.empty());
    EXPECT_EQ(nullptr, q->GetDlgItem(kUnitDesignNoticeId));
}

TEST_F(UnitDesignFileDialogTest, AUsedUpAllowanceShowsOnlyCancelAndTheNotice)
{
    // Ten used of the ten allowed in SetUp: reaching the limit is enough, in load mode as well as
    // in save mode.
    g_aPlayers[0].m_nCustomDesigns = 10;
    for (bool bSave : {true, false}) {
        OwnerWindow owner;
        auto* p = new CUnitDesignFileDialog(&owner, true, kDialogId, bSave, true, "Designs", "unt", "units\\", "Tank");
        EXPECT_NE(p->GetDlgItem(IDC_UDF_CANCEL), nullptr);
        EXPECT_EQ(nullptr, p->GetDlgItem(IDC_UDF_CONFIRM));
        EXPECT_EQ(nullptr, p->GetFileList());
        EXPECT_EQ(nullptr, p->GetFavouritesList());
    }
}

TEST_F(UnitDesignFileDialogTest, FavouritesMoveBothWaysButNeverOverAFile)
{
    Touch("units/Tank.unt");
    Touch("units/Scout.unt");
    // The folder comes without its closing backslash here, and listing and moving work all the
    // same.
    auto* p = new CUnitDesignFileDialog(m_pOwner.get(), true, kDialogId, false, true, "Designs", "unt", "units", "");
    // Sorted by name, not by creation, and shown without the extension.
    EXPECT_EQ((std::vector<std::string>{"Scout", "Tank"}), Items(p->GetFileList()));
    EXPECT_TRUE(Items(p->GetFavouritesList()).empty()) << "no favs folder yet";
    EXPECT_FALSE(Enabled(p->GetDlgItem(IDC_UDF_TOFAVS)));
    EXPECT_FALSE(Enabled(p->GetDlgItem(IDC_UDF_FROMFAVS))) << "an empty favourites list: remove disabled";

    Select(p, p->GetFileList(), "Tank");
    EXPECT_STREQ("Tank", p->GetChosenName());
    EXPECT_FALSE(p->LastSelectionFromFavourites());
    EXPECT_TRUE(Enabled(p->GetDlgItem(IDC_UDF_TOFAVS)));
    // The move itself makes the "favs" folder, which did not exist until now.
    Command(p, IDC_UDF_TOFAVS);
    EXPECT_TRUE(Exists("units/favs/Tank.unt"));
    EXPECT_FALSE(Exists("units/Tank.unt"));
    EXPECT_EQ((std::vector<std::string>{"Scout"}), Items(p->GetFileList()));
    EXPECT_EQ((std::vector<std::string>{"Tank"}), Items(p->GetFavouritesList()));

    // A design of the same name appeared in "units" meanwhile: moving back keeps both files.
    Touch("units/Tank.unt");
    // The file was made behind the dialog's back, so the lists must be read again.
    p->FillLists();
    Select(p, p->GetFavouritesList(), "Tank");
    EXPECT_TRUE(p->LastSelectionFromFavourites());
    // Selecting in one list clears the selection in the other, so there is one source for the
    // move.
    EXPECT_EQ(-1, p->GetFileList()->GetCurSel());
    Command(p, IDC_UDF_FROMFAVS);
    EXPECT_TRUE(Exists("units/favs/Tank.unt"));
    EXPECT_TRUE(Exists("units/Tank.unt"));
    EXPECT_EQ((std::vector<std::string>{"Tank"}), Items(p->GetFavouritesList())) << "refilled from disk";
}

TEST_F(UnitDesignFileDialogTest, OddNamesOnDiskAreListedButNotMoved)
{
    // The hex escape ends at the "n", which is no hex digit; a letter from a to f there would
    // become part of the character.
    Touch("units/odd\x01name.unt");
    Touch(std::string("units/") + std::string(120, 'L') + ".unt");
    auto* p = new CUnitDesignFileDialog(m_pOwner.get(), true, kDialogId, false, true, "Designs", "unt", "units", "");
    ASSERT_EQ(2u, Items(p->GetFileList()).size());
    Select(p, p->GetFileList(), "odd\x01name");
    Command(p, IDC_UDF_TOFAVS);
    EXPECT_TRUE(Exists("units/odd\x01name.unt"));
    Select(p, p->GetFileList(), std::string(120, 'L').c_str());
    // 63 of the 120 letters are left, so the chosen name no longer equals the name on disk.
    EXPECT_EQ(63u, std::string(p->GetChosenName()).size()) << "the chosen name is clamped";
}

TEST_F(UnitDesignFileDialogTest, DeletingADesignRenamesItOnlyWhenItCan)
{
    Touch("units/Tank.unt");
    Touch("units/favs/Tank.unt");
    Touch("units/favs/Scout.unt");
    EXPECT_EQ(1, DeleteUnitDesignFile("tank")) << "case ignored";
    // Asked for as "tank", yet the renamed file keeps the spelling it had on disk.
    EXPECT_TRUE(Exists("units/Tank.del"));
    EXPECT_FALSE(Exists("units/Tank.unt"));
    EXPECT_TRUE(Exists("units/favs/Tank.unt")) << "the favourite stays";

    EXPECT_EQ(1, DeleteUnitDesignFile("Scout")) << "found among the favourites";
    EXPECT_TRUE(Exists("units/favs/Scout.del"));

    // A design deleted before under the same name: the rename fails, nothing is lost.
    Touch("units/Tank.unt");
    // "units/Tank.del" is still there from the first deletion. The favourite "Tank" also still
    // exists and could be renamed, so the 0 shows that a failed rename in "units" does not go on
    // to the favourites.
    EXPECT_EQ(0, DeleteUnitDesignFile("Tank"));
    EXPECT_TRUE(Exists("units/Tank.unt"));
    EXPECT_TRUE(Exists("units/Tank.del"));

    EXPECT_EQ(0, DeleteUnitDesignFile("Nothing"));
    EXPECT_EQ(0, DeleteUnitDesignFile("../units/Tank"));
    EXPECT_EQ(0, DeleteUnitDesignFile(""));
}

// Both modes as the designer opens them, with its favourites, side by side on the match screen.
TEST_F(UnitDesignFileDialogTest, PicturesOfBothModes)
{
    // The captions are set here so that the pictures do not depend on other game texts.
    const std::pair<int, const char*> texts[] = {{54, "Name"}, {995, "Favourites"}, {164, "Cancel"}};
    for (const auto& [n, psz] : texts) SetGameText(n, psz);
    Touch("units/Tank.unt");
    Touch("units/Scout.unt");
    Touch("units/favs/Raider.unt");
    ASSERT_NE(Screen(), nullptr);
    for (bool bSave : {true, false}) {
        auto* pOwner = new OwnerWindow();
        pOwner->MoveTo(bSave ? 60 : 360, 100, false);
        g_pMasterInterface->AddChild(pOwner);
        auto* p = new CUnitDesignFileDialog(pOwner, true, bSave ? 7207 : 7208, bSave, true, "Unit designs", "unt",
                                            "units", "Tank");
        if (!bSave) Select(p, p->GetFileList(), "Scout");
        pOwner->Draw(true);
        Frame();

        RECT r = pOwner->GetScreenRect();
        // The panel is 330 high and the owner's own button starts at 318, so 316 rows leave it out
        // of the picture.
        r.bottom = r.top + 316;
        guitest::ExpectPicture(g_lpBackBuffer, r, bSave ? "design_file_save" : "design_file_load");
        // Taken out of the interface before it is deleted, so that no child pointer to it stays
        // behind and the next picture shows one panel.
        g_pMasterInterface->RemoveChild(pOwner);
        delete pOwner;
    }
}

} // namespace
