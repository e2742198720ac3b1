// Listings over archives and folders, and the archive wildcard rules.
#include <algorithm>
#include <filesystem>

#include "bftest.h"

namespace {

using bftest::BigFileTest;
using bftest::Win;

std::vector<std::string> List(const char* pattern, int recurse) {
    std::vector<std::string> names;
    BF_FindList list;
    for (const char* name = BF_FindFirst(pattern, recurse, &list); name; name = BF_FindNext(&list))
        names.emplace_back(name);
    return names;
}

TEST(WildcardMatch, FollowsTheArchiveRules) {
    struct Case {
        const char* name;
        const char* pattern;
        int match;
    } cases[] = {
        {"MAP.DAT", "*.*", 1},
        {"README", "*.*", 0},  // "*.*" needs exactly one dot
        {"A.B.TXT", "*.*", 0},
        {"README", "*", 1},
        {"MAP.DAT", "*", 0},  // "*" never crosses a dot
        {"AB", "A?", 1},
        {"A", "A?", 1},  // "?" also matches the end of the name
        {"ABC", "A?", 0},
        {"a.txt", "*.TXT", 1},
        {"DISK01\\MAP.DAT", "disk01\\*.*", 1},
        {"DISK01\\DATA\\MAP.DAT", "DISK01\\*.*", 0},  // folder parts must be equal
        {"A", "A??", 1},
        {"A", "A???", 0},  // longer than the name by more than 2
        {"", "", 1},
        {"X.TXT", "Y.TXT", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(WildcardMatch(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

TEST_F(BigFileTest, ArchivesAndFoldersMatchByTheirOwnRules) {
    const std::vector<std::string> names = {"DISK01\\DATA\\MAP.DAT", "DISK01\\README", "DISK01\\A.B.TXT"};
    Start();
    std::vector<bftest::Member> members;
    for (const auto& n : names) members.push_back({n, "x"});
    ASSERT_EQ(Mount("a.cbf", members), BF_OK);
    EXPECT_EQ(List("disk01\\*.*", 1), std::vector<std::string>{"DISK01\\DATA\\MAP.DAT"});
    BF_Exit();
    started = false;

    for (const auto& n : {"disk01/data/map.dat", "disk01/readme", "disk01/a.b.txt"})
        testsupport::WriteFile(dir + "/tree/" + n, "x");
    ASSERT_TRUE(plat::SetCurrentDirectory(Win(dir + "/tree").c_str()));
    Start(1);
    std::vector<std::string> listed = List("DISK01\\*.*", 1);
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> expected = names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
}

TEST_F(BigFileTest, StarDotStarWithRecursionListsEveryMemberInOrder) {
    Start();
    ASSERT_EQ(Mount("a.cbf", {{"Z\\Y", "1"}, {"README", "2"}, {"A.B.TXT", "3"}}), BF_OK);
    ASSERT_EQ(Mount("b.cbf", {{"M.DAT", "4"}}), BF_OK);
    EXPECT_EQ(List("*.*", 1), (std::vector<std::string>{"A.B.TXT", "M.DAT", "README", "Z\\Y"}));
    EXPECT_EQ(List("*.*", 0), (std::vector<std::string>{"M.DAT"}));
    EXPECT_EQ(List("z\\*", 0), (std::vector<std::string>{"Z\\Y"}));
}

TEST_F(BigFileTest, NameInTwoSourcesIsListedOnceWhereTheFirstSourcePutsIt) {
    for (const char* n : {"A.TXT", "B.TXT", "C.TXT"}) testsupport::WriteFile(dir + "/cwd/" + n, "plain");
    ASSERT_TRUE(plat::SetCurrentDirectory(Win(dir + "/cwd").c_str()));
    for (int foldersFirst : {0, 1}) {
        Start(1, foldersFirst);
        ASSERT_EQ(Mount("a.cbf", {{"B.TXT", "member"}, {"D.TXT", "member"}}), BF_OK);
        std::vector<std::string> listed = List("*.txt", 0);
        ASSERT_EQ(listed.size(), 4u) << foldersFirst;
        if (foldersFirst) {
            EXPECT_EQ(listed.back(), "D.TXT");
        } else {
            EXPECT_EQ(std::vector<std::string>(listed.begin(), listed.begin() + 2),
                      (std::vector<std::string>{"B.TXT", "D.TXT"}));
        }
        BF_Exit();
        started = false;
    }
}

TEST_F(BigFileTest, DuplicatesStayWhenAllowed) {
    testsupport::WriteFile(dir + "/cwd/B.TXT", "plain");
    ASSERT_TRUE(plat::SetCurrentDirectory(Win(dir + "/cwd").c_str()));
    Start(1, 0, nullptr, nullptr, 1);
    ASSERT_EQ(Mount("a.cbf", {{"B.TXT", "member"}}), BF_OK);
    EXPECT_EQ(List("*.TXT", 0), (std::vector<std::string>{"B.TXT", "B.TXT"}));
}

TEST_F(BigFileTest, RecursiveFolderScanPutsSubfoldersFirstWithThePatternsPrefix) {
    testsupport::WriteFile(dir + "/cwd/Top/a.txt", "1");
    testsupport::WriteFile(dir + "/cwd/Top/Sub/b.txt", "2");
    testsupport::WriteFile(dir + "/cwd/Top/Sub/Deep/c.txt", "3");
    testsupport::WriteFile(dir + "/cwd/Top/.hidden/d.txt", "4");
    ASSERT_TRUE(plat::SetCurrentDirectory(Win(dir + "/cwd").c_str()));
    Start(1);
    EXPECT_EQ(List("top\\*.txt", 1),
              (std::vector<std::string>{"TOP\\SUB\\DEEP\\C.TXT", "TOP\\SUB\\B.TXT", "TOP\\A.TXT"}));
    EXPECT_EQ(List("top\\*.txt", 0), (std::vector<std::string>{"TOP\\A.TXT"}));
    EXPECT_EQ(plat::CurrentDirectory(), Win(dir + "/cwd"));  // the caller's folder is restored
    EXPECT_TRUE(List("nowhere\\*.*", 1).empty());
}

#ifndef _WIN32
// (Folder links are made with the Linux host's own calls; the C++ library of the Windows build cannot make them.)
// A medium may hold links to folders: the files below them are listed like any others, and links that lead back
// to a folder being listed (itself, its parent) end the walk there instead of repeating it deeper and deeper.
TEST_F(BigFileTest, RecursiveFolderScanEntersFolderLinksAndStopsAtLoops) {
    namespace fs = std::filesystem;
    testsupport::WriteFile(dir + "/cwd/Top/a.txt", "1");
    testsupport::WriteFile(dir + "/cwd/Top/Sub/b.txt", "2");
    testsupport::WriteFile(dir + "/cwd/Other/c.txt", "3");
    fs::create_directory_symlink(dir + "/cwd/Other", dir + "/cwd/Top/Linked");
    fs::create_directory_symlink(".", dir + "/cwd/Top/Self");
    fs::create_directory_symlink("..", dir + "/cwd/Top/Sub/Up");
    fs::create_directory_symlink("../..", dir + "/cwd/Top/Sub/Top2");
    ASSERT_TRUE(plat::SetCurrentDirectory(Win(dir + "/cwd").c_str()));
    Start(1);
    EXPECT_EQ(List("top\\*.txt", 1), (std::vector<std::string>{"TOP\\LINKED\\C.TXT", "TOP\\SUB\\TOP2\\OTHER\\C.TXT",
                                                               "TOP\\SUB\\B.TXT", "TOP\\A.TXT"}));
    EXPECT_EQ(List("top\\*.*", 0), (std::vector<std::string>{"TOP\\A.TXT"}));  // folder links are no files
    EXPECT_EQ(plat::CurrentDirectory(), Win(dir + "/cwd"));
}

// Every folder of this maze holds two links to the next one: the paths through it double at each step while the
// folders do not, so the listing must bound how often it enters a folder to end at all.
TEST_F(BigFileTest, RecursiveFolderScanOverAMazeOfLinksStaysBounded) {
    namespace fs = std::filesystem;
    const int depth = 24;
    for (int i = 0; i < depth; ++i) {
        const std::string folder = dir + "/cwd/M/L" + std::to_string(i);
        testsupport::WriteFile(folder + "/f.txt", "x");
        if (i + 1 == depth) continue;
        fs::create_directory_symlink("../L" + std::to_string(i + 1), folder + "/a");
        fs::create_directory_symlink("../L" + std::to_string(i + 1), folder + "/b");
    }
    ASSERT_TRUE(plat::SetCurrentDirectory(Win(dir + "/cwd").c_str()));
    Start(1);
    const std::vector<std::string> listed = List("m\\l0\\*.txt", 1);
    EXPECT_LE(listed.size(), size_t(depth) * 16);
    std::string deepest = "M\\L0\\";
    for (int i = 1; i < depth; ++i) deepest += "A\\";
    EXPECT_EQ(listed.front(), deepest + "F.TXT");
    EXPECT_EQ(listed.back(), "M\\L0\\F.TXT");
}
#endif

TEST_F(BigFileTest, ListsFolder1AndFolder2) {
    testsupport::WriteFile(dir + "/one/Languages/eng.txt", "1");
    testsupport::WriteFile(dir + "/two/Languages/ger.txt", "2");
    std::string one = Win(dir + "/one"), two = Win(dir + "/two");
    ASSERT_TRUE(plat::SetCurrentDirectory(Win(dir).c_str()));
    Start(1, 0, one.c_str(), two.c_str());
    EXPECT_EQ(List("Languages\\*.txt", 0), (std::vector<std::string>{"LANGUAGES\\ENG.TXT", "LANGUAGES\\GER.TXT"}));
}

TEST_F(BigFileTest, EndedListingKeepsAnsweringNull) {
    Start();
    ASSERT_EQ(Mount("a.cbf", {{"A.TXT", "1"}, {"B.TXT", "2"}}), BF_OK);
    BF_FindList list;
    EXPECT_STREQ(BF_FindFirst("*.TXT", 0, &list), "A.TXT");
    EXPECT_STREQ(BF_FindNext(&list), "B.TXT");
    EXPECT_EQ(BF_FindNext(&list), nullptr);
    EXPECT_EQ(list.Buffer, nullptr);
    EXPECT_EQ(BF_FindNext(&list), nullptr);
    EXPECT_EQ(BF_FindFirst(nullptr, 0, &list), nullptr);
    // An abandoned listing is released by BF_FindClose.
    EXPECT_STREQ(BF_FindFirst("*.TXT", 0, &list), "A.TXT");
    BF_FindClose(&list);
    EXPECT_EQ(list.Buffer, nullptr);
    EXPECT_EQ(BF_FindNext(&list), nullptr);
}

}  // namespace
