// The destination page's body over a drive of its own (a link in the prefix's dosdevices, with its type set as
// Wine keeps it): the default path, the path following the folder the user selects with the game's folder name
// always appended, only fixed drives offered, and a path that would not fit its buffer never taken.
#include "wizard/folderchooser.h"

#include <filesystem>
#include <string>

#include "bodytest.h"
#include "guib/font.h"
#include "guib/widgets/dirbrowser.h"
#include "guib/widgets/label.h"

namespace fs = std::filesystem;
using bodytest::BodyTest;

namespace {

std::string Narrow(const WChar* text) {
    std::string narrow;
    for (; text && *text; ++text) narrow += char(*text & 0xFF);
    return narrow;
}

class FolderChooserTest : public BodyTest {
  protected:
    void SetUp() override {
        BodyTest::SetUp();
        ML_SetString(STR_DESTINATION_HEADING, "Choose the folder");
        ML_SetString(STR_GAME_FOLDER, "Selvaran");
        drive = testsupport::MakeTempDir();
        Link("d:", drive, "hd");
        Link("e:", testsupport::MakeTempDir(), "cdrom");
    }
    void TearDown() override {
        if (chooser) chooser->Release();
        chooser = nullptr;
        for (const std::string& link : links) fs::remove(fs::path(plat::PrefixPath()) / "dosdevices" / link);
        plat::RegDeleteKey("Software\\Wine\\Drives");
        plat::RegDeleteKey("Software\\Wine");
        BodyTest::TearDown();
    }
    void Link(const std::string& letter, const std::string& target, const char* type) {
        fs::create_symlink(target, fs::path(plat::PrefixPath()) / "dosdevices" / letter);
        links.push_back(letter);
        const plat::Handle key = plat::RegOpenKey("Software\\Wine\\Drives", true);
        ASSERT_NE(key, plat::kNoHandle);
        ASSERT_TRUE(plat::RegSetValue(key, letter.c_str(), plat::kRegString, type, uint32_t(strlen(type) + 1)));
        plat::RegCloseKey(key);
    }
    c_INST_FolderChooser* MakeChooser() {
        GUIB_CreateInfo info = PageRecord();
        chooser = new c_INST_FolderChooser(&info);
        Settle();
        return chooser;
    }
    std::string Path() const {
        char path[INST_PATH_SIZE];
        chooser->GetInstallPath(path);
        // The label shows the path, or a long one's end after an ellipsis.
        const std::string shown = Narrow(chooser->GetPathLabel()->GetText());
        const std::string whole = path;
        if (shown.rfind("...", 0) == 0)
            EXPECT_EQ(whole.substr(whole.size() - std::min(whole.size(), shown.size() - 3)), shown.substr(3));
        else
            EXPECT_EQ(shown, whole);
        return path;
    }
    c_GUIB_TreeView* Tree() const { return chooser->GetBrowser()->GetTreeView(); }

    // The node whose path part (text 2) is `text`, with its row and depth.
    struct Node {
        TreeList* list = nullptr;
        uint32_t index = 0;
        int32_t row = -1, depth = 0;
    };
    Node Find(const std::string& text) {
        for (uint32_t row = 0; row < Tree()->GetRowCount(); ++row) {
            Node node;
            EXPECT_TRUE(Tree()->GetRoot()->RowToNode(row, &node.list, &node.index));
            if (Narrow(node.list->GetNode(node.index)->text2) != text) continue;
            node.row = int32_t(row);
            for (TreeList* at = node.list; at->GetParentList(); at = at->GetParentList()) ++node.depth;
            return node;
        }
        ADD_FAILURE() << "no row " << text;
        return Node{};
    }
    std::vector<std::string> Drives() {
        std::vector<std::string> drives;
        for (uint32_t i = 0; i < Tree()->GetRoot()->GetCount(); ++i)
            drives.push_back(Narrow(Tree()->GetRoot()->GetNode(i)->text2));
        return drives;
    }
    // A click on a row's text (select == true) or on its icon (open or close), as a person does it. The tree has
    // its frame and a 4-pixel margin; without skin icons the icon column is 18 wide and rows are the font's line
    // height plus 3 (at least 13).
    void ClickRow(const std::string& text, bool select) {
        const Node node = Find(text);
        c_GUIB_Font* font = nullptr;
        ASSERT_EQ(Tree()->GetFont(0, &font), 0);
        const int32_t rowHeight = std::max(font->GetLineHeight(), 10) + 3;
        font->Release();
        GUIB_Point point{1 + 4 + 9 + (select ? 16 : 0) + 18 * node.depth, 1 + 4 + rowHeight / 2 + rowHeight * node.row};
        Tree()->ToRoot(&point);
        Click(point.x, point.y);
    }

    std::string drive;
    std::vector<std::string> links;
    c_INST_FolderChooser* chooser = nullptr;
};

TEST_F(FolderChooserTest, ShowsTheDefaultPathAboveTheFixedDrives) {
    MakeChooser();
    EXPECT_EQ(Path(), "C:\\Program Files\\Selvaran");
    EXPECT_EQ(chooser->GetSurface(), nullptr);
    const int32_t line = 16;
    EXPECT_EQ(chooser->GetPathLabel()->GetY(), line - 1);
    EXPECT_EQ(chooser->GetPathLabel()->GetHeight(), line);
    EXPECT_EQ(chooser->GetBrowser()->GetY(), 2 * line - 2);
    EXPECT_EQ(chooser->GetBrowser()->GetHeight(), bodytest::kPageHeight - 2 * line + 3);
    EXPECT_EQ(chooser->GetBrowser()->GetFilter(), uint32_t(GUIB_DIR_FOLDERS));
    // Fixed disks only: the CD drive is left out.
    const std::vector<std::string> drives = Drives();
    EXPECT_NE(std::find(drives.begin(), drives.end(), "D:\\"), drives.end());
    EXPECT_NE(std::find(drives.begin(), drives.end(), "C:\\"), drives.end());
    EXPECT_EQ(std::find(drives.begin(), drives.end(), "E:\\"), drives.end());
    // The path and the tree share one font.
    c_GUIB_Font *labelFont = nullptr, *treeFont = nullptr;
    chooser->GetPathLabel()->GetFont(0, &labelFont);
    Tree()->GetFont(0, &treeFont);
    EXPECT_EQ(labelFont, treeFont);
    if (labelFont) labelFont->Release();
    if (treeFont) treeFont->Release();
}

// The path follows the selection, and always ends in the game's folder: the user cannot install straight into
// the folder selected. Leaving the page and coming back keeps it.
TEST_F(FolderChooserTest, PathFollowsTheSelectionWithTheGameFolderAppended) {
    fs::create_directories(drive + "/Games/Demo");
    MakeChooser();
    ClickRow("D:\\", true);
    EXPECT_EQ(Path(), "D:\\Selvaran");
    ClickRow("D:\\", false);
    ClickRow("Games", false);
    ClickRow("Demo", true);
    EXPECT_EQ(Path(), "D:\\Games\\Demo\\Selvaran");
    ClickRow("Games", true);
    EXPECT_EQ(Path(), "D:\\Games\\Selvaran");
    chooser->Show(false);
    Settle();
    chooser->Show(true);
    Settle();
    EXPECT_EQ(Path(), "D:\\Games\\Selvaran");
    // Closing the drive moves the selection onto it.
    ClickRow("D:\\", false);
    EXPECT_EQ(Path(), "D:\\Selvaran");
}

// Without a game folder name the folder itself is taken, with a backslash at its end.
TEST_F(FolderChooserTest, EmptyGameFolderNameLeavesTheBackslash) {
    ML_SetString(STR_GAME_FOLDER, "");
    fs::create_directories(drive + "/Games");
    MakeChooser();
    EXPECT_EQ(Path(), "C:\\Program Files\\");
    ClickRow("D:\\", false);
    ClickRow("Games", true);
    EXPECT_EQ(Path(), "D:\\Games\\");
}

// A folder whose path with the game's folder would not fit a path buffer is not taken: the path shown stays the
// one installed to, never a cut one.
TEST_F(FolderChooserTest, PathThatWouldNotFitIsNotTaken) {
    const std::string name(250, 'n');  // "D:\" + 250 = 253 characters; with "\Selvaran" 262
    fs::create_directories(drive + "/" + name);
    fs::create_directories(drive + "/Short");
    MakeChooser();
    ClickRow("D:\\", false);
    ClickRow("Short", true);
    EXPECT_EQ(Path(), "D:\\Short\\Selvaran");
    const int32_t before = desktop->GetChildCount();
    ClickRow(name, true);
    EXPECT_EQ(Path(), "D:\\Short\\Selvaran");
    EXPECT_EQ(desktop->GetChildCount(), before + 1) << "no message box tells why the folder is not taken";
}

// A path too wide for its label shows its end, the game's folder, after an ellipsis; what it shows is what is used.
TEST_F(FolderChooserTest, ALongPathShowsItsEndAfterAnEllipsis) {
    const std::string name(200, 'm');
    fs::create_directories(drive + "/" + name);
    MakeChooser();
    ClickRow("D:\\", false);
    ClickRow(name, true);
    EXPECT_EQ(Path(), "D:\\" + name + "\\Selvaran");
    c_GUIB_Label* label = chooser->GetPathLabel();
    const std::string shown = Narrow(label->GetText());
    ASSERT_EQ(shown.rfind("...", 0), 0u) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 9), "\\Selvaran");
    c_GUIB_Font* font = nullptr;
    ASSERT_EQ(label->GetFont(0, &font), 0);
    GUIB_Rect box{0, 0, 0, 0};
    font->MeasureText(GUIB_TEXT_8BIT, shown.c_str(), &box, GUIB_ALIGN_LEFT | GUIB_ALIGN_TOP);
    GUIB_Rect longer{0, 0, 0, 0};
    const std::string oneMore = "..." + std::string(1, 'm') + shown.substr(3);
    font->MeasureText(GUIB_TEXT_8BIT, oneMore.c_str(), &longer, GUIB_ALIGN_LEFT | GUIB_ALIGN_TOP);
    font->Release();
    EXPECT_LE(box.right - box.left, label->GetWidth() - 3) << "the shown end does not fit the label";
    EXPECT_GT(longer.right - longer.left, label->GetWidth() - 3) << "the label shows less of the path than fits";
}

}  // namespace
