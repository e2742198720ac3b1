// The drive and folder browser on a drive of its own (a link in the prefix's dosdevices, with its type set as
// Wine keeps it): the drive list under hide masks with the type and free-space labels, folders in name order with
// the filters and the "content to show" probe, a folder read once, the paths of drives and folders, the events of
// the selection, and hostile folders: unreadable, gone, names at the path limit, bytes above 127 and backslashes.
#include "guib/widgets/dirbrowser.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "guib/labels.h"
#include "platform/platform.h"
#include "support/testsupport.h"
#include "widgettest.h"

namespace fs = std::filesystem;
using widgettest::GestureTest;

namespace {

std::string Narrow(const WChar* text) {
    std::string narrow;
    for (; text && *text; ++text) narrow += char(*text & 0xFF);
    return narrow;
}

int g_Boxes = 0;

// The browser at (100, 20) of the desktop, 240 x 200. Its tree view has the frame and, with no icons in the
// manager, clear 10 x 10 stand-ins: rows 13 high from client y 4, a level 18 wide, texts from client x 22.
class DirBrowserTest : public GestureTest {
  protected:
    static constexpr int32_t kX = 100, kY = 20;

    void SetUp() override {
        GestureTest::SetUp();
        g_Boxes = 0;
        plat::SetMessageBoxAnswerer([](const char*, const char*, plat::Buttons) {
            ++g_Boxes;
            return plat::Answer::Cancel;
        });
        drive = testsupport::MakeTempDir();
        Link("d:", drive);
        SetType("d:", "hd");
    }
    void TearDown() override {
        for (const std::string& link : links) fs::remove(fs::path(plat::PrefixPath()) / "dosdevices" / link);
        plat::RegDeleteKey("Software\\Wine\\Drives");
        plat::RegDeleteKey("Software\\Wine");
        EXPECT_EQ(g_Boxes, 0) << "the browser never asks the user";
        plat::SetMessageBoxAnswerer(nullptr);
        GestureTest::TearDown();
    }
    void Link(const std::string& name, const std::string& target) {
        fs::create_symlink(target, fs::path(plat::PrefixPath()) / "dosdevices" / name);
        links.push_back(name);
    }
    static void SetType(const char* letter, const char* type) {
        const plat::Handle key = plat::RegOpenKey("Software\\Wine\\Drives", true);
        ASSERT_NE(key, plat::kNoHandle);
        ASSERT_TRUE(plat::RegSetValue(key, letter, plat::kRegString, type, uint32_t(strlen(type) + 1)));
        plat::RegCloseKey(key);
    }
    void Folder(const std::string& path) { fs::create_directories(drive + "/" + path); }

    c_GUIB_DirBrowser* MakeBrowser(uint32_t hide = GUIB_DRIVE_FIXED_ONLY, uint32_t filter = GUIB_DIR_FOLDERS) {
        GUIB_CreateInfo info = Info(desktop, kX, kY, 240, 200);
        browser = new c_GUIB_DirBrowser(&info);
        browser->AddHandler(Handler, GUIB_Param(this));
        browser->SetFont(font, 0);
        browser->FillDrives(hide, filter);
        Settle();
        return browser;
    }
    static uint32_t Handler(c_GUIB_Object*, GUIB_Param user, uint32_t code, GUIB_Param a, GUIB_Param) {
        auto* self = reinterpret_cast<DirBrowserTest*>(user);
        if (code != GUIB_EV_DIR_SELECTED && code != GUIB_EV_DIR_DESELECTED) return 0;
        char path[GUIB_PATH_MAX];
        EXPECT_EQ(self->browser->GetPath(reinterpret_cast<const GUIB_TreeEvent*>(a), path), 1);
        self->log.push_back(std::to_string(code) + " " + path);
        return 0;
    }

    c_GUIB_TreeView* Tree() { return browser->GetTreeView(); }
    // The shown texts, two spaces a level.
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (uint32_t row = 0; row < Tree()->GetRowCount(); ++row) {
            TreeList* list = nullptr;
            uint32_t index = 0;
            EXPECT_TRUE(Tree()->GetRoot()->RowToNode(row, &list, &index));
            std::string indent;
            for (TreeList* at = list; at->GetParentList(); at = at->GetParentList()) indent += "  ";
            rows.push_back(indent + Narrow(list->GetNode(index)->text1));
        }
        return rows;
    }
    // The node shown with the text (a drive by its root, "D:\"), with its row and depth.
    struct Found {
        TreeList* list = nullptr;
        uint32_t index = 0;
        int32_t row = -1;
        int32_t depth = 0;
        const TreeListNode* node() const { return list->GetNode(index); }
    };
    Found Find(const std::string& text) {
        Found found;
        for (uint32_t row = 0; row < Tree()->GetRowCount(); ++row) {
            EXPECT_TRUE(Tree()->GetRoot()->RowToNode(row, &found.list, &found.index));
            if (Narrow(found.node()->text2) != text) continue;
            found.row = int32_t(row);
            for (TreeList* at = found.list; at->GetParentList(); at = at->GetParentList()) ++found.depth;
            return found;
        }
        ADD_FAILURE() << "no row " << text;
        return Found{};
    }
    // Opens or closes a node by a click on its icon, selects it by a click on its text.
    void ClickIcon(const std::string& text) {
        const Found f = Find(text);
        Click(kX + 1 + 13 + 18 * f.depth, kY + 1 + 10 + 13 * f.row);
    }
    void ClickText(const std::string& text) {
        const Found f = Find(text);
        Click(kX + 1 + 25 + 18 * f.depth, kY + 1 + 10 + 13 * f.row);
    }
    std::string PathOf(const std::string& text) {
        const Found f = Find(text);
        const GUIB_TreeEvent record{f.list, f.index, -1};
        char path[GUIB_PATH_MAX];
        return browser->GetPath(&record, path) ? path : "(none)";
    }
    std::vector<std::string> TakeLog() {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }

    std::string drive;
    std::vector<std::string> links;
    c_GUIB_DirBrowser* browser = nullptr;
    std::vector<std::string> log;
};

// The free megabytes in a fixed drive's label, near what the volume has (other programs write meanwhile).
void ExpectFreeSpace(const std::string& label, const std::string& host, const char* word) {
    long long shown = -1;
    char rest[64] = {};
    ASSERT_EQ(sscanf(label.c_str() + 3, " (%lld MB %63[^)])", &shown, rest), 2) << label;
    EXPECT_EQ(std::string(rest), word);
    struct statvfs volume;
    ASSERT_EQ(statvfs(host.c_str(), &volume), 0);
    const double expected = double(volume.f_bavail) * double(volume.f_frsize) / 1048576.0;
    EXPECT_NEAR(double(shown), std::min(expected, double(INT32_MAX)), 64.0) << label;
}

TEST_F(DirBrowserTest, ListsTheDrivesTheHideMaskLeaves) {
    const char* types[][2] = {{"e:", "cdrom"}, {"f:", "floppy"}, {"g:", "network"}, {"h:", "ramdisk"}};
    for (const auto& [letter, type] : types) {
        Link(letter, drive);
        SetType(letter, type);
    }
    MakeBrowser(0);
    std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 2, rows.begin() + 6),
              (std::vector<std::string>{"E:\\ (CD_ROM)", "F:\\ (removable)", "G:\\ (network)", "H:\\ (RAM drive)"}));
    EXPECT_EQ(rows[0].substr(0, 4), "C:\\ ");
    EXPECT_EQ(rows[1].substr(0, 4), "D:\\ ");
    EXPECT_EQ(rows[6].substr(0, 4), "Z:\\ ");
    ExpectFreeSpace(rows[0], plat::PrefixPath() + "/drive_c", "free");
    ExpectFreeSpace(rows[1], drive, "free");
    ExpectFreeSpace(rows[6], "/", "free");
    // Text 2 is the root as the system gives it; every drive may have folders.
    EXPECT_EQ(Narrow(Find("E:\\").node()->text2), "E:\\");
    EXPECT_EQ(Find("E:\\").node()->flags, uint32_t{TL_NODE_EXPANDABLE});

    // The installer's mask: fixed drives only. The label table's word follows the language.
    SetLabel(256, "frei");
    browser->FillDrives(GUIB_DRIVE_FIXED_ONLY, GUIB_DIR_FOLDERS);
    rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    ExpectFreeSpace(rows[1], drive, "frei");
    EXPECT_EQ(Tree()->GetFrameStyle() & 0x80000000u, 0x80000000u);

    const struct {
        uint32_t hide;
        std::vector<std::string> roots;
    } masks[] = {
        {GUIB_DRIVE_HIDE_FIXED, {"E:\\", "F:\\", "G:\\", "H:\\"}},
        {GUIB_DRIVE_HIDE_FIXED | GUIB_DRIVE_HIDE_CDROM | GUIB_DRIVE_HIDE_RAM, {"F:\\", "G:\\"}},
        {0x3F, {}},
    };
    for (const auto& mask : masks) {
        browser->FillDrives(mask.hide, GUIB_DIR_FOLDERS);
        std::vector<std::string> roots;
        for (uint32_t i = 0; i < Tree()->GetRoot()->GetCount(); ++i)
            roots.push_back(Narrow(Tree()->GetRoot()->GetNode(i)->text2));
        EXPECT_EQ(roots, mask.roots) << mask.hide;
    }
}

TEST_F(DirBrowserTest, FoldersInNameOrderWithAnExpanderOnlyWhenTheyHaveSomethingToShow) {
    for (const char* path :
         {"gamma/x", "alpha/sub", "Beta/y", ".hidden/z", "onlyhidden/.a", "onlyhidden/.b/c", "filesonly", "emptydir"})
        Folder(path);
    testsupport::WriteFile(drive + "/filesonly/readme.txt", "x");
    testsupport::WriteFile(drive + "/file.txt", "x");
    testsupport::WriteFile(drive + "/.profile", "x");
    MakeBrowser();
    ClickIcon("D:\\");
    const std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 2, rows.end() - 1),
              (std::vector<std::string>{"  alpha", "  Beta", "  emptydir", "  filesonly", "  gamma", "  onlyhidden"}));
    const struct {
        const char* name;
        uint32_t flags;
    } folders[] = {
        {"alpha", TL_NODE_EXPANDABLE},
        {"Beta", TL_NODE_EXPANDABLE},
        {"emptydir", TL_NODE_EXPANDABLE | TL_NODE_NOICON},
        {"filesonly", TL_NODE_EXPANDABLE | TL_NODE_NOICON},  // folders only: its file does not count
        {"onlyhidden", TL_NODE_EXPANDABLE | TL_NODE_NOICON},
    };
    for (const auto& folder : folders) EXPECT_EQ(Find(folder.name).node()->flags, folder.flags) << folder.name;

    // The folder of hidden folders does not open by its icon place, nor by a double click (it reads as empty).
    ClickIcon("onlyhidden");
    EXPECT_EQ(Rows(), rows);
    const Found hidden = Find("onlyhidden");
    Tree()->Toggle(hidden.list, hidden.index);
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(hidden.node()->flags, uint32_t{TL_NODE_EXPANDABLE | TL_NODE_NOICON});
}

TEST_F(DirBrowserTest, FiltersForFilesAndHiddenEntries) {
    Folder("zeta");
    Folder(".config/x");
    testsupport::WriteFile(drive + "/Apple.txt", "x");
    testsupport::WriteFile(drive + "/.profile", "x");
    testsupport::WriteFile(drive + "/zeta/inside.txt", "x");
    const struct {
        uint32_t filter;
        std::vector<std::string> shown;
        uint32_t zetaFlags;
    } cases[] = {
        {GUIB_DIR_FOLDERS, {"zeta"}, TL_NODE_EXPANDABLE | TL_NODE_NOICON},
        {GUIB_DIR_FOLDERS | GUIB_DIR_FILES, {"zeta", "Apple.txt"}, TL_NODE_EXPANDABLE},
        {GUIB_DIR_FOLDERS | GUIB_DIR_FILES | GUIB_DIR_HIDDEN, {"zeta", ".profile", "Apple.txt"}, TL_NODE_EXPANDABLE},
        {GUIB_DIR_FILES, {"Apple.txt"}, 0},
    };
    MakeBrowser();
    for (const auto& c : cases) {
        browser->FillDrives(GUIB_DRIVE_FIXED_ONLY, c.filter);
        const Found d = Find("D:\\");
        Tree()->Toggle(d.list, d.index);
        TreeList* children = d.list->GetNode(d.index)->children;
        ASSERT_NE(children, nullptr);
        std::vector<std::string> shown;
        for (uint32_t i = 0; i < children->GetCount(); ++i) shown.push_back(Narrow(children->GetNode(i)->text1));
        EXPECT_EQ(shown, c.shown) << c.filter;
        if (c.zetaFlags) {
            EXPECT_EQ(children->GetNode(0)->flags, c.zetaFlags) << c.filter;
        }
        // Files sort after the folders and have no children.
        for (uint32_t i = 0; i < children->GetCount(); ++i)
            if (children->GetNode(i)->sortKey == 1) {
                EXPECT_EQ(children->GetNode(i)->flags, 0u);
            }
    }
}

TEST_F(DirBrowserTest, AFolderIsReadOnceAcrossOpenCloseAndReopen) {
    Folder("Games/Old");
    MakeBrowser();
    ClickIcon("D:\\");
    ClickIcon("Games");
    EXPECT_EQ(Find("Old").depth, 2);
    Folder("Games/New");
    ClickIcon("Games");
    ClickIcon("Games");
    EXPECT_EQ(Find("Old").depth, 2);
    TreeList* children = Find("Games").node()->children;
    EXPECT_EQ(children->GetCount(), 1u);
    // FillDrives reads everything afresh.
    browser->FillDrives(GUIB_DRIVE_FIXED_ONLY, GUIB_DIR_FOLDERS);
    ClickIcon("D:\\");
    ClickIcon("Games");
    EXPECT_EQ(Find("Games").node()->children->GetCount(), 2u);
}

TEST_F(DirBrowserTest, SelectionEventsCarryThePathsOfDrivesAndFolders) {
    Folder("Games/Demo");
    MakeBrowser();
    ClickText("D:\\");
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"3072 D:"});
    ClickIcon("D:\\");
    ClickIcon("Games");
    ClickText("Demo");
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"3073 D:", "3072 D:\\Games\\Demo"}));
    ClickText("Games");
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"3073 D:\\Games\\Demo", "3072 D:\\Games"}));
    // Closing the drive takes the selection up to it.
    ClickIcon("D:\\");
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"3073 D:\\Games", "3072 D:"}));
    EXPECT_EQ(PathOf("C:\\"), "C:");

    // A record that names no node gives no path.
    char path[GUIB_PATH_MAX] = "old";
    const GUIB_TreeEvent none{Tree()->GetRoot(), 99, -1};
    EXPECT_EQ(browser->GetPath(&none, path), 0);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(browser->GetPath(nullptr, path), 0);
}

TEST_F(DirBrowserTest, AFolderThatCannotBeSearchedGetsNoChildren) {
    Folder("locked/inside");
    Folder("nowfile/inside");
    MakeBrowser();
    ClickIcon("D:\\");
    ASSERT_EQ(Find("locked").node()->flags, uint32_t{TL_NODE_EXPANDABLE});
    ASSERT_EQ(Find("nowfile").node()->flags, uint32_t{TL_NODE_EXPANDABLE});

    // Replaced by a file after it was listed: the search fails whoever runs the test.
    fs::remove_all(drive + "/nowfile");
    testsupport::WriteFile(drive + "/nowfile", "x");
    ClickIcon("nowfile");
    EXPECT_EQ(Find("nowfile").node()->flags, uint32_t{TL_NODE_EXPANDABLE | TL_NODE_NOICON});
    EXPECT_EQ(Find("nowfile").node()->children->GetCount(), 0u);

    if (geteuid() == 0) GTEST_SKIP() << "running as root: permissions do not stop root from reading a folder";
    ASSERT_EQ(chmod((drive + "/locked").c_str(), 0), 0);
    ClickIcon("locked");
    chmod((drive + "/locked").c_str(), 0755);
    EXPECT_EQ(Find("locked").node()->flags, uint32_t{TL_NODE_EXPANDABLE | TL_NODE_NOICON});
    EXPECT_EQ(Find("locked").node()->children->GetCount(), 0u);
}

TEST_F(DirBrowserTest, HostileFolders) {
    // D:\ + 200 + \ + 55 characters make a path of 259, the longest a path buffer takes; one more does not fit.
    const std::string a(200, 'a'), b(55, 'b'), c(56, 'c'), longest(255, 'L');
    Folder(a + "/" + b);
    Folder(a + "/" + c);
    Folder(longest + "/inside");
    Folder("caf\xE9/x");
    Folder("\xC3\xA9t\xC3\xA9");
    Folder("gone/x");
    Folder("back\\slash/x");
    Folder("..\\..\\escape");
    MakeBrowser();
    ClickIcon("D:\\");
    std::vector<std::string> names;
    for (const std::string& row : Rows())
        if (row.rfind("  ", 0) == 0 && row.rfind("    ", 0) != 0) names.push_back(row.substr(2));
    // A UTF-8 name shows in the program's code page; one that is no UTF-8 keeps the host's bytes.
    EXPECT_EQ(names, (std::vector<std::string>{a, "caf\xE9", "gone", longest, "\xE9t\xE9"}));

    ClickIcon(a);
    EXPECT_EQ(PathOf(b), "D:\\" + a + "\\" + b);
    EXPECT_EQ(PathOf(b).size(), 259u);
    EXPECT_EQ(PathOf(c), "(none)");
    // Their own folders lie past the limit of a search: nothing to show.
    EXPECT_EQ(Find(b).node()->flags, uint32_t{TL_NODE_EXPANDABLE | TL_NODE_NOICON});
    EXPECT_EQ(PathOf(longest).size(), 258u);
    const Found l = Find(longest);
    Tree()->Toggle(l.list, l.index);
    EXPECT_EQ(l.node()->flags, uint32_t{TL_NODE_EXPANDABLE | TL_NODE_NOICON});
    EXPECT_EQ(l.node()->children->GetCount(), 0u);

    // Bytes above 127 come back as they were, so the folder opens.
    EXPECT_EQ(PathOf("caf\xE9"), "D:\\caf\xE9");
    ClickIcon("caf\xE9");
    EXPECT_EQ(Find("x").depth, 2);

    // Gone between the listing and the opening.
    fs::remove_all(drive + "/gone");
    ClickIcon("gone");
    EXPECT_EQ(Find("gone").node()->flags, uint32_t{TL_NODE_EXPANDABLE | TL_NODE_NOICON});
    Settle();
}

}  // namespace
