// The file layer: the name space over archives and plain files, handles, reads, seeks and the prompt.
#include <cstring>
#include <set>

#include "bftest.h"
#include "bigfile/internal.h"

namespace {

using bftest::BigFileTest;
using bftest::Boxes;
using bftest::Member;
using bftest::Win;

// A name must match in full, ignoring case: the lookup at the end drops one letter and has to
// miss, so a prefix of a stored name is not enough.
TEST_F(BigFileTest, OpensMemberWhateverTheCase) {
    Start();
    ASSERT_EQ(Mount("a.cbf", {{"Data\\Read Me.txt", "hello"}}), BF_OK);
    for (const char* name : {"data\\read me.txt", "DATA\\READ ME.TXT", "dAtA\\ReAd Me.TxT"})
        EXPECT_EQ(ReadMember(name), "hello") << name;
    EXPECT_EQ(BF_Exists("data\\read me.tx"), 0);
}

// SHARED.TXT and shared.txt count as one name because lookup ignores case. The clash neither fails
// the second mount nor hides the rest of that archive: TWO.TXT is still reachable.
TEST_F(BigFileTest, FirstArchiveMountedKeepsAName) {
    Start();
    ASSERT_EQ(Mount("first.cbf", {{"SHARED.TXT", "first"}, {"ONE.TXT", "1"}}), BF_OK);
    ASSERT_EQ(Mount("second.cbf", {{"shared.txt", "second"}, {"TWO.TXT", "2"}}), BF_OK);
    EXPECT_EQ(ReadMember("shared.txt"), "first");
    EXPECT_EQ(ReadMember("two.txt"), "2");
}

// One plain file is reached through the current folder, another through folder1, and the latter
// again by its full path. Neither short name exists in the other folder, so each read proves its
// own search place.
TEST_F(BigFileTest, FindsPlainFilesUnderTheNameAndInFolder1) {
    testsupport::WriteFile(dir + "/cwd/here.txt", "in the current folder");
    testsupport::WriteFile(dir + "/prog/there.txt", "in the program folder");
    ASSERT_TRUE(plat::SetCurrentDirectory(Win(dir + "/cwd").c_str()));
    std::string folder1 = Win(dir + "/prog");
    Start(1, 0, folder1.c_str());
    EXPECT_EQ(ReadMember("here.txt"), "in the current folder");
    EXPECT_EQ(ReadMember("there.txt"), "in the program folder");
    EXPECT_EQ(ReadMember(Win(dir + "/prog/there.txt").c_str()), "in the program folder");
}

TEST_F(BigFileTest, MemberShadowsPlainFileUnlessFoldersComeFirst) {
    testsupport::WriteFile(dir + "/SAME.TXT", "plain");
    ASSERT_TRUE(plat::SetCurrentDirectory(Win(dir).c_str()));
    for (int foldersFirst : {0, 1}) {
        Start(1, foldersFirst);
        ASSERT_EQ(Mount("a.cbf", {{"SAME.TXT", "member"}}), BF_OK);
        EXPECT_EQ(ReadMember("same.txt"), foldersFirst ? "plain" : "member");
        // Each pass needs a fresh start, since the order of folders and archives is given to
        // Start. The flag is cleared to match the shutdown done here by hand.
        BF_Exit();
        started = false;
    }
}

// The archive really holds members under the drive and UNC names, so the zero handles come from
// the kind of name and not from a missing entry. Likewise W.TXT fails only when write access is
// asked for; the plain read at the end succeeds.
TEST_F(BigFileTest, AbsoluteNamesAndWriteAccessNeverYieldMembers) {
    Start(1);
    ASSERT_EQ(Mount("a.cbf", {{"C:\\X.TXT", "drive"}, {"\\\\SERVER\\X.TXT", "unc"}, {"W.TXT", "w"}}), BF_OK);
    EXPECT_EQ(BF_OpenEx("c:\\x.txt", BF_GENERIC_READ, 0), 0u);
    EXPECT_EQ(BF_OpenEx("\\\\server\\x.txt", BF_GENERIC_READ, 0), 0u);
    EXPECT_EQ(BF_OpenEx("w.txt", BF_GENERIC_READ | BF_GENERIC_WRITE, 0), 0u);
    EXPECT_EQ(ReadMember("w.txt"), "w");
}

TEST_F(BigFileTest, MissingNamePromptsWithItsNameUntilCancelled) {
    Start();
    ASSERT_EQ(Mount("a.cbf", {{"A.TXT", "a"}}), BF_OK);
    // Two scripted retries give three prompts: the first two boxes are answered Retry, and the
    // third finds the script used up and ends the open with handle 0.
    Boxes::script = {plat::Answer::Retry, plat::Answer::Retry};
    EXPECT_EQ(BF_Open("missing.txt", BF_GENERIC_READ), 0u);
    EXPECT_EQ(Boxes::texts, std::vector<std::string>(3, "missing.txt"));
    Boxes::texts.clear();
    // BF_Exists and BF_OpenEx report a missing name silently, while BF_Open and BF_GetFileSize go
    // through the prompt.
    EXPECT_EQ(BF_Exists("missing.txt"), 0);
    EXPECT_EQ(BF_OpenEx("missing.txt", 0, 0), 0u);
    EXPECT_TRUE(Boxes::texts.empty());
    EXPECT_EQ(BF_GetFileSize("missing.txt"), BF_INVALID_SIZE);
    EXPECT_EQ(Boxes::texts.size(), 1u);
    EXPECT_EQ(BF_GetFileSize("a.txt"), 1u);
}

TEST_F(BigFileTest, RetryFindsAFileThatAppearedMeanwhile) {
    ASSERT_TRUE(plat::SetCurrentDirectory(Win(dir).c_str()));
    Start(1);
    // The answerer below captures nothing, so the path needs static storage to be usable inside
    // it.
    static std::string path;
    path = dir + "/LATE.TXT";
    // The file is created while the first prompt is being answered, so only a new search after
    // Retry can find it. This answerer never cancels: a retry that did not search again would loop
    // forever.
    plat::SetMessageBoxAnswerer([](const char*, const char*, plat::Buttons) {
        testsupport::WriteFile(path, "late");
        return plat::Answer::Retry;
    });
    BF_Handle h = BF_Open("late.txt", BF_GENERIC_READ);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(ReadAll(h), "late");
    BF_Close(h);
}

TEST_F(BigFileTest, SeeksWithEveryOrigin) {
    Start();
    ASSERT_EQ(Mount("a.cbf", {{"S.TXT", "0123456789"}}), BF_OK);
    BF_Handle h = BF_OpenEx("s.txt", BF_GENERIC_READ, 0);
    ASSERT_NE(h, 0u);
    char c;
    // Steps depend on each other, because every successful read moves the position by one. After
    // reading '4' the position is 5, so 2 from origin 1 gives 7; reading '7' leaves 8, and -3,
    // passed as a wrapped unsigned value, gives 5. Origin 2 counts back from the end: 10 - 3 = 7.
    // Seeking past the end to 42 is accepted, but nothing can be read there.
    struct Step {
        uint64_t offset;
        int origin;
        uint64_t position;
        char next;  // the byte read afterwards, 0 when none
    } steps[] = {
        {4, 0, 4, '4'},  {2, 1, 7, '7'}, {uint64_t(-3), 1, 5, '5'}, {0, 2, 10, 0}, {3, 2, 7, '7'},
        {10, 2, 0, '0'}, {42, 0, 42, 0},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(BF_Seek(h, s.offset, s.origin), s.position);
        EXPECT_EQ(BF_Read(h, &c, 1), s.next ? 1u : 0u) << s.position;
        if (s.next) {
            EXPECT_EQ(c, s.next);
        }
    }
    EXPECT_TRUE(Boxes::texts.empty());  // reading at or past the end never prompts
    BF_Seek(h, 2, 0);
    // Going back 11 from the end of 10 bytes would land before the start, and origin 3 does not
    // exist. Both seeks must leave the position at 2, which the following read of '2' confirms.
    EXPECT_EQ(BF_Seek(h, 11, 2), BF_INVALID_SIZE);
    EXPECT_EQ(BF_Seek(h, 0, 3), BF_INVALID_SIZE);
    EXPECT_EQ(BF_Read(h, &c, 1), 1u);
    EXPECT_EQ(c, '2');
    BF_Close(h);
    EXPECT_EQ(BF_Seek(h, 0, 0), BF_INVALID_SIZE);
    EXPECT_EQ(BF_GetSize(h), BF_INVALID_SIZE);
    EXPECT_EQ(BF_Read(h, &c, 1), 0u);
}

TEST_F(BigFileTest, ReadClampsToWhatRemains) {
    Start();
    ASSERT_EQ(Mount("a.cbf", {{"S.TXT", "abcdef"}}), BF_OK);
    BF_Handle h = BF_OpenEx("s.txt", 0, 0);
    char buffer[64] = {};
    // Position 4 of 6 leaves two bytes. The buffer starts zeroed, so those two bytes form a
    // terminated string for the comparison.
    BF_Seek(h, 4, 0);
    EXPECT_EQ(BF_Read(h, buffer, sizeof(buffer)), 2u);
    EXPECT_STREQ(buffer, "ef");
    EXPECT_EQ(BF_Read(h, buffer, sizeof(buffer)), 0u);
    EXPECT_EQ(BF_Read(h, nullptr, 1), 0u);
    BF_Close(h);
}

TEST_F(BigFileTest, PseudoHandlesOnOneArchiveReadAlternately) {
    Start();
    std::string a = bftest::Content(50000, 1), b = bftest::Content(70000, 2);
    ASSERT_EQ(Mount("a.cbf", {{"A.BIN", a}, {"B.BIN", b, bf::PackMethod::Lzw, 4096}}), BF_OK);
    BF_Handle ha = BF_OpenEx("a.bin", 0, 0), hb = BF_OpenEx("b.bin", 0, 0);
    ASSERT_NE(ha, hb);
    std::string ra, rb;
    // 777 does not divide the 4096-byte chunk size, so some reads of B.BIN cross a chunk boundary.
    char buffer[777];
    for (;;) {
        uint32_t na = BF_Read(ha, buffer, sizeof(buffer));
        ra.append(buffer, na);
        uint32_t nb = BF_Read(hb, buffer, sizeof(buffer));
        rb.append(buffer, nb);
        // The members end at different times: A.BIN is used up after 65 reads, B.BIN after 91.
        // Until then the finished handle must keep answering 0 without disturbing the other.
        if (!na && !nb) break;
    }
    EXPECT_TRUE(bftest::Same(ra, a));
    EXPECT_TRUE(bftest::Same(rb, b));
    BF_Close(ha);
    EXPECT_TRUE(bftest::Same(ReadMember("a.bin"), a));  // the archive stays readable after a pseudo handle is closed
    BF_Close(hb);
}

TEST_F(BigFileTest, SequentialOpenGetsItsOwnFilePosition) {
    Start();
    std::string data = bftest::Content(10000, 3);
    ASSERT_EQ(Mount("a.cbf", {{"A.BIN", data}}), BF_OK);
    BF_Handle h = BF_OpenEx("a.bin", BF_SEQUENTIAL, 0);
    BF_Handle p = BF_OpenEx("a.bin", 0, 0);
    ASSERT_NE(h, 0u);
    EXPECT_LT(h, 0x02708010u);  // an OS handle, not a pseudo handle
    // Handle h is read to its end before p starts. With a shared position p would not begin at the
    // first byte.
    EXPECT_TRUE(bftest::Same(ReadAll(h, 333), data));
    EXPECT_TRUE(bftest::Same(ReadAll(p, 333), data));
    BF_Close(h);
    BF_Close(p);
}

TEST_F(BigFileTest, HandleTableGrowsPast511AndMemberHandlesAreNeverReused) {
    Start();
    ASSERT_EQ(Mount("a.cbf", {{"A.TXT", "x"}}), BF_OK);
    // The archive itself holds one pair: 510 more make 511 in use, and the next open grows the table.
    std::vector<BF_Handle> handles;
    for (int i = 0; i < 1023; ++i) {
        if (i == 510) {
            EXPECT_EQ(bf::g.handleCapacity, 512u);
        }
        if (i == 511) {
            EXPECT_EQ(bf::g.handleCapacity, 1024u);
        }
        BF_Handle h = BF_OpenEx("a.txt", 0, 0);
        ASSERT_NE(h, 0u) << i;
        if (!handles.empty()) {
            // Values must rise strictly, also across the growth of the table.
            ASSERT_GT(h, handles.back());
        }
        handles.push_back(h);
    }
    char c = 0;
    EXPECT_EQ(BF_Read(handles[1000], &c, 1), 1u);
    EXPECT_EQ(c, 'x');
    BF_Handle last = handles.back();
    for (BF_Handle h : handles) BF_Close(h);
    // All the slots are free again by now, yet the new handle must be higher than the last one, so
    // a stale handle cannot come to mean a newer open.
    BF_Handle again = BF_OpenEx("a.txt", 0, 0);
    EXPECT_GT(again, last);
    BF_Close(again);
}

TEST_F(BigFileTest, ExitClosesWhatIsStillOpen) {
    testsupport::WriteFile(dir + "/PLAIN.TXT", "p");
    ASSERT_TRUE(plat::SetCurrentDirectory(Win(dir).c_str()));
    Start(1);
    ASSERT_EQ(Mount("a.cbf", {{"A.TXT", "a", bf::PackMethod::Lzw}}), BF_OK);
    char c;
    BF_Handle member = BF_OpenEx("a.txt", 0, 0);
    // Reading one byte makes the LZW member decode a chunk, so BF_Exit meets a handle that has
    // already been used. The plain file's handle is not even kept, which leaves its closing to
    // BF_Exit.
    ASSERT_EQ(BF_Read(member, &c, 1), 1u);
    ASSERT_NE(BF_OpenEx("plain.txt", 0, 0), 0u);
    BF_Exit();
    started = false;
    EXPECT_EQ(BF_Read(member, &c, 1), 0u);
    Start(1);  // and starts again cleanly
    // Mounted archives do not survive the restart, whereas the plain file is found again through
    // the current folder.
    EXPECT_EQ(BF_Exists("a.txt"), 0);
    EXPECT_EQ(ReadMember("plain.txt"), "p");
}

TEST_F(BigFileTest, InitRefusesAFolderThatCannotBeEntered) {
    // BF_Init is called directly because its refusal is the expected result. Afterwards an open
    // must simply return 0.
    BF_InitParams params{"*.cbf", "C:\\no\\such\\folder", nullptr, 1, 0, 0, 0};
    EXPECT_EQ(BF_Init(&params), 0);
    EXPECT_EQ(BF_OpenEx("x", 0, 0), 0u);
}

}  // namespace
