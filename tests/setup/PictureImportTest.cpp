// The picture import screens: the pictures a folder offers (size and depth, damaged or short
// headers left out), the typed folder stored with its final "\", the edit field's Return, a
// pick made twice, and what Back leaves.
#include "SetupScreenTest.h"

#include "gui/DDListBox.h"
#include "setup/Camouflage.h"
#include "setup/PictureImport.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// The helpers shared by these tests. The pictures lie in the test's own directory, while the
// settings file is read from the data folder, so that a test can compare its text before and after
// a screen.
class PictureImportTest : public SetupScreenTest {
protected:
    std::string Folder() const { return m_dir.Path("pics/"); }
    // Null when the screen has no such item or the item is another kind of control.
    static CDDListBox* List(CDDDialog& screen) { return dynamic_cast<CDDListBox*>(screen.GetDlgItem(IDC_IMPORT_LIST)); }
    std::string Ini() const
    {
        std::ifstream in(DataPath("KOLVANE.INI"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// A parent that counts the commands its children send.
class CCommandCounter : public CDDDialog {
public:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // The low word of wParam is the sender's id; a notification code in the high word is
        // dropped. The command is noted before the base class handles it.
        if (msg == WM_COMMAND) m_Commands.push_back(int(LOWORD(wParam)));
        return CDDDialog::WndProc(msg, wParam, lParam);
    }
    std::vector<int> m_Commands;
};

TEST_F(PictureImportTest, OnlyPicturesOfTheSizeAndDepthAreOffered)
{
    WriteTestBitmap(m_dir.Path("pics/topdown.bmp"), 96, -96, 8);
    WriteTestBitmap(m_dir.Path("pics/true.bmp"), 96, 96, 24);
    WriteTestBitmap(m_dir.Path("pics/small.bmp"), 64, 64, 8);
    WriteTestBitmap(m_dir.Path("pics/camo.bmp"), 256, 256, 8);
    // A file header alone, a header cut inside the information block, and a text.
    std::ofstream(m_dir.Path("pics/short.bmp"), std::ios::binary) << std::string("BM\x40\0\0\0\0\0\0\0\x36\0\0\0", 14);
    {
        std::ifstream in(m_dir.Path("pics/topdown.bmp"), std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(in), {});
        // The 30 bytes are the 14 of the file header and the first 16 of the information block.
        // Width, height and bit count are therefore whole and right, and it must be the missing
        // rest that rules the file out.
        std::ofstream(m_dir.Path("pics/cut.bmp"), std::ios::binary) << bytes.substr(0, 30);
    }
    std::ofstream(m_dir.Path("pics/text.bmp")) << "no picture";
    // The contents are those of the accepted top-down picture, so the 64 letters of the name are
    // the one difference.
    std::ofstream(m_dir.Path("pics/" + std::string(64, 'n') + ".bmp"), std::ios::binary)
        << std::ifstream(m_dir.Path("pics/topdown.bmp"), std::ios::binary).rdbuf();
    EXPECT_EQ(ListImportablePictures(Folder().c_str(), 96, 96, 8), std::vector<std::string>{"topdown"})
        << "top-down rows count as their height; 24 bits, short headers and long names are left out";
    // The picture refused above for its size is the one offered here: the same folder gives
    // another list for other measures.
    EXPECT_EQ(ListImportablePictures(Folder().c_str(), 256, 256, 8), std::vector<std::string>{"camo"});
    EXPECT_TRUE(ListImportablePictures(m_dir.Path("nowhere/").c_str(), 96, 96, 8).empty());
    // 300 letters are more than MAX_PATH (260); such a folder must give an empty list, as a
    // missing one does.
    EXPECT_TRUE(ListImportablePictures(std::string(300, 'f').c_str(), 96, 96, 8).empty());
}

TEST_F(PictureImportTest, ATypedFolderIsStoredWithItsBackslashAndTheNextScreenStartsThere)
{
    WriteTestBitmap(m_dir.Path("pics/eagle.bmp"), 96, 96, 8);
    const std::string typed = m_dir.Path("pics");
    {
        // The block ends the first screen before the next one opens, so the next can know the
        // folder just from what was stored.
        CInsigniaImportScreen screen;
        screen.SetDlgItemText(IDC_IMPORT_EDIT, typed.c_str());
        screen.WndProc(WM_COMMAND, IDC_IMPORT_TAKE, 0);
        EXPECT_EQ(std::string(screen.m_szFolder), typed + "\\");
        EXPECT_EQ(std::string(GetInsigniaImportFolder()), typed + "\\");
        EXPECT_EQ(List(screen)->GetCount(), 1);
    }
    CInsigniaImportScreen next;
    EXPECT_EQ(std::string(next.m_szFolder), typed + "\\");
    // An assertion, because the following line reads item 0, which an empty list does not have.
    ASSERT_EQ(List(next)->GetCount(), 1);
    EXPECT_STREQ(List(next)->GetItemText(0), "eagle");
    CCamoImportScreen camo(1);
    EXPECT_NE(std::string(camo.m_szFolder), typed + "\\") << "the camouflage screen keeps its own folder";
    // The button with nothing typed takes the folder "\".
    next.SetDlgItemText(IDC_IMPORT_EDIT, "");
    next.WndProc(WM_COMMAND, IDC_IMPORT_TAKE, 0);
    EXPECT_STREQ(next.m_szFolder, "\\");
}

TEST_F(PictureImportTest, ReturnInAnEmptyFieldDoesNothing)
{
    CCommandCounter parent;
    CCommandEdit* pEdit = new CCommandEdit(0, 0, 100, 20, 6802, 6803);
    parent.AddChild(pEdit);
    pEdit->WndProc(WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(parent.m_Commands.empty());
    pEdit->SetText("c:\\pics");
    pEdit->WndProc(WM_KEYDOWN, VK_RETURN, 0);
    // Exactly one command came from the two Returns, and it carries the last number given to the
    // constructor, not 6802.
    EXPECT_EQ(parent.m_Commands, std::vector<int>{6803});
}

TEST_F(PictureImportTest, ThePickedItemIsNotReadAgainAndBackLeavesEverything)
{
    WriteTestBitmap(m_dir.Path("pics/eagle.bmp"), 96, 96, 8);
    WriteTestBitmap(m_dir.Path("pics/hawk.bmp"), 96, 96, 8);
    // Set before the file's text is taken, so that the comparison at the end sees just what the
    // screen itself does.
    SetInsigniaImportFolder(Folder().c_str());
    const std::string before = Ini();
    CHookedScreen<CInsigniaImportScreen> screen([&](CHookedScreen<CInsigniaImportScreen>& s, int) {
        CDDListBox* pList = List(s);
        pList->SetCurSel(0);
        s.PickItem(0);
        const std::string path = s.m_szPath;
        // The file goes; the same pick again reads nothing and keeps the picture it has.
        std::filesystem::remove(path);
        // A second read of the removed file would fail, so an unchanged path shows that the pick
        // stopped early.
        s.PickItem(0);
        EXPECT_EQ(std::string(s.m_szPath), path);
        return IDCANCEL;
    });
    // Either picture may come first in the list; the name is taken from the list instead of
    // assuming an order.
    const std::string listed = List(screen)->GetItemText(0);
    EXPECT_EQ(screen.DoModal(), IDCANCEL);
    EXPECT_EQ(std::string(screen.m_szName), listed);
    EXPECT_EQ(Ini(), before) << "Back registers nothing";
    EXPECT_FALSE(std::filesystem::exists(DataPath("logos")));
    EXPECT_FALSE(std::filesystem::exists(DataPath("camos")));
}

} // namespace
