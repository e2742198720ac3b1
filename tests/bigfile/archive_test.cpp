// Mounting archives: header checks, both directory versions, the scramblers, and archives that lie.
#include <cstring>
#include <fstream>

#include "bftest.h"
#include "bigfile/scramble.h"

namespace {

using bftest::BigFileTest;
using bftest::Boxes;
using bftest::Member;
using bftest::Win;

// Raw archive bytes for hand-made (and hand-damaged) archives.
struct Raw {
    std::string bytes;
    // Writes in place, low byte first, and never grows the string, so bytes at..at+3 must already
    // exist.
    void U32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = char(v >> (8 * i));
    }
    void U64(size_t at, uint64_t v) {
        for (int i = 0; i < 8; ++i) bytes[at + i] = char(v >> (8 * i));
    }
    uint32_t Get32(size_t at) const {
        uint32_t v = 0;
        // Going through uint8_t keeps a byte of 0x80 or more from sign-extending and setting the
        // higher bits of v.
        for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
        return v;
    }
    uint64_t Get64(size_t at) const { return Get32(at) | uint64_t(Get32(at + 4)) << 32; }
};

// A version-0 entry with the given fields.
std::string Entry0(uint64_t offset, uint64_t size, uint32_t method, const std::string& name) {
    // An entry is 40 bytes of fixed fields followed by the name and its terminating zero, so
    // "A.TXT" takes 46 bytes. Fields not set here stay zero, among them the flags at offset 36.
    Raw e{std::string(40, '\0') + name + '\0'};
    e.U64(0, offset);
    e.U64(20, size);
    e.U32(32, method);
    return e.bytes;
}

// Header + data + directory, with the header's fields filled in honestly.
std::string Archive(const std::string& data, const std::string& directory, uint32_t count, uint8_t version = 0) {
    // The header is 4 + 1 + 3 + 44 = 52 bytes, which is why the tests give 52 as the offset of the
    // first data byte.
    Raw a{std::string("BIGF") + char(version) + "Orm" + std::string(44, '\0') + data + directory};
    // The whole file's size goes at 8, the entry count at 16, the directory's offset at 20 and its
    // length at 28. The count is taken from the caller unchecked, so a test can make it disagree
    // with the directory.
    a.U64(8, a.bytes.size());
    a.U32(16, count);
    a.U64(20, 52 + data.size());
    a.U32(28, uint32_t(directory.size()));
    return a.bytes;
}

class ArchiveTest : public BigFileTest {
  protected:
    // Writes the bytes to a file of their own and mounts it with no flags. The serial number gives
    // each call a new name, so an archive mounted earlier in the same test is not overwritten.
    int32_t MountBytes(const std::string& bytes) {
        std::string path = dir + "/raw" + std::to_string(serial++) + ".cbf";
        testsupport::WriteFile(path, bytes);
        return BF_AddArchive(Win(path).c_str(), 0);
    }
    int serial = 0;
};

TEST_F(ArchiveTest, RefusesBadHeaders) {
    Start();
    std::string good = Archive("hello", Entry0(52, 5, 0, "A.TXT"), 1);
    struct Case {
        const char* what;
        std::string bytes;
        int32_t code;
    };
    std::vector<Case> cases;
    cases.push_back({"shorter than a header", good.substr(0, 51), BF_ERR_FORMAT});
    std::string magic = good;
    magic[0] = 'b';
    cases.push_back({"wrong magic", magic, BF_ERR_FORMAT});
    // The good archive has 52 + 5 + 46 = 103 bytes; these two claim 104 and 102, so the size field
    // must match exactly.
    Raw bigger{good}, smaller{good};
    bigger.U64(8, good.size() + 1);
    smaller.U64(8, good.size() - 1);
    cases.push_back({"size field one byte over", bigger.bytes, BF_ERR_FORMAT});
    cases.push_back({"size field one byte under", smaller.bytes, BF_ERR_FORMAT});
    cases.push_back({"truncated file", good.substr(0, good.size() - 3), BF_ERR_FORMAT});
    std::string version2 = good;
    version2[4] = 2;
    cases.push_back({"version 2", version2, BF_ERR_FORMAT});
    std::string tag = good;
    tag[5] = 'X';
    cases.push_back({"foreign version tag", tag, BF_ERR_FORMAT});
    Raw far{good};
    // The size field still matches the file here, so the mount gets past that check and fails with
    // the I/O code when it goes for the directory.
    far.U64(20, 1u << 30);
    cases.push_back({"directory beyond the file", far.bytes, BF_ERR_IO});
    Raw longDir{good};
    longDir.U32(28, 1000);
    cases.push_back({"directory longer than the file", longDir.bytes, BF_ERR_IO});
    // Empty bytes mark the case for which no file is written; the loop below then mounts a path
    // that does not exist.
    cases.push_back({"missing file", "", BF_ERR_OPEN});
    for (const Case& c : cases) {
        int32_t code = c.bytes.empty() ? BF_AddArchive(Win(dir + "/none.cbf").c_str(), 0) : MountBytes(c.bytes);
        EXPECT_EQ(code, c.code) << c.what;
    }
    EXPECT_EQ(BF_Exists("a.txt"), 0);
    // The undamaged archive mounts after all the refusals, which shows that each refusal came from
    // the one change made to it.
    EXPECT_EQ(MountBytes(good), BF_OK);
    EXPECT_EQ(ReadMember("a.txt"), "hello");
}

TEST_F(ArchiveTest, RefusesDirectoriesThatLieAndAddsNothingFromThem) {
    Start();
    std::string two = Entry0(52, 1, 0, "A.TXT") + Entry0(53, 1, 0, "B.TXT");
    struct Case {
        const char* what;
        std::string directory;
        uint32_t count;
        int32_t code;
    } cases[] = {
        {"entry count far larger than the directory", two, 1000000, BF_ERR_FORMAT},
        {"name without terminator", two.substr(0, two.size() - 1), 2, BF_ERR_FORMAT},
        {"entry cut inside its fields", two + std::string(20, 'x'), 3, BF_ERR_FORMAT},
        {"empty name", two + Entry0(52, 1, 0, ""), 3, BF_ERR_ENTRY},
        {"name of 260 characters", two + Entry0(52, 1, 0, std::string(260, 'N')), 3, BF_ERR_FORMAT},
    };
    // In the last three cases two sound entries precede the bad one, so the absence of a.txt shows
    // that a refused directory adds none of its entries, not even those before the fault.
    for (const Case& c : cases) {
        EXPECT_EQ(MountBytes(Archive("ab", c.directory, c.count)), c.code) << c.what;
        EXPECT_EQ(BF_Exists("a.txt"), 0) << c.what;
    }
    EXPECT_EQ(MountBytes(Archive("ab", two, 2)), BF_OK);
    EXPECT_EQ(ReadMember("b.txt"), "b");
}

TEST_F(ArchiveTest, ArchiveWithoutEntriesMountsAndAddsNothing) {
    Start();
    EXPECT_EQ(MountBytes(Archive("", "", 0)), BF_OK);
    BF_FindList list;
    EXPECT_EQ(BF_FindFirst("*.*", 1, &list), nullptr);
}

TEST_F(ArchiveTest, SecondEntryOfTheSameNameInOneArchiveIsSkipped) {
    Start();
    // Names match regardless of case. The first entry points at "1" and the second at "2", so the
    // content read tells which one was kept; the duplicate does not fail the mount.
    EXPECT_EQ(MountBytes(Archive("12", Entry0(52, 1, 0, "X.TXT") + Entry0(53, 1, 0, "x.txt"), 2)), BF_OK);
    EXPECT_EQ(ReadMember("x.txt"), "1");
}

TEST_F(ArchiveTest, RequiredVersionRefusesOtherTags) {
    // Read low byte first, the number is 01 'O' 'r' 'm': header bytes 4 to 7 of a version-1
    // archive. A version-0 archive differs in the first of them and is refused.
    Start(0, 0, nullptr, nullptr, 0, 0x6D724F01u);
    EXPECT_EQ(Mount("v0.cbf", {{"A.TXT", "a"}}, 0), BF_ERR_FORMAT);
    EXPECT_EQ(Mount("v1.cbf", {{"A.TXT", "a"}}, 1), BF_OK);
    EXPECT_EQ(ReadMember("a.txt"), "a");
}

TEST_F(ArchiveTest, MountFlagsAreOredIntoEveryEntry) {
    Start();
    Raw directory{Entry0(52, 1, 0, "A.TXT")};
    // Offset 36 holds the entry's own flags: 0x10 here, combined with the mount's 0x3, gives 0x13.
    directory.U32(36, 0x10);
    std::string path = dir + "/f.cbf";
    testsupport::WriteFile(path, Archive("a", directory.bytes, 1));
    ASSERT_EQ(BF_AddArchive(Win(path).c_str(), 0x3), BF_OK);
    BF_MemberInfo info;
    ASSERT_EQ(BF_GetMemberInfo("a.txt", &info), 1);
    EXPECT_EQ(info.Flags, 0x13u);
}

TEST(Scramblers, DirectoryStateStartsAtTheLengthsLowBits) {
    // With every table entry XOR-ed in at the start, the first byte tells the starting state.
    for (size_t length : {16u, 17u, 31u}) {
        std::vector<uint8_t> bytes(length, 0);
        bf::ScrambleEntry(bytes.data(), length);
        // Zero bytes turn into the table entries themselves: lengths 16, 17 and 31 start at
        // entries 0, 1 and 15. The second byte's entry is picked by the low four bits of the first
        // scrambled byte.
        EXPECT_EQ(bytes[0], bf::kScrambleTable[length % 16]) << length;
        EXPECT_EQ(bytes[1], bf::kScrambleTable[bytes[0] % 16]) << length;
        bf::DescrambleEntry(bytes.data(), length);
        EXPECT_EQ(bytes, std::vector<uint8_t>(length, 0));
    }
}

TEST(Scramblers, DataKeyIsTheLowByteOfTheSize) {
    uint8_t b = 'Q';
    // The buffer is one byte long while the size passed is 0x1234, so the expected key 0x34 can
    // only come from the size argument, not from the buffer's length.
    bf::ScrambleData(&b, 1, 0x1234);
    EXPECT_EQ(b, uint8_t((('Q' ^ 0x34) + (bf::kDataConstant - 0x34)) & 0xFF));
    bf::DescrambleData(&b, 1, 0x1234);
    EXPECT_EQ(b, 'Q');
}

TEST_F(ArchiveTest, StoredMembersOfVersion1AreScrambledOnDisk) {
    Start();
    const std::string text = "plain text that must not appear in a version-1 archive";
    ASSERT_EQ(Mount("v1.cbf", {{"T.TXT", text}}, 1), BF_OK);
    // The version-0 copy is the control: its text is found in the file, so the search would also
    // have found it in the other archive had it been stored plain.
    ASSERT_EQ(Mount("v0.cbf", {{"U.TXT", text}}, 0), BF_OK);
    EXPECT_EQ(testsupport::ReadFile(dir + "/v1.cbf").find(text), std::string::npos);
    EXPECT_NE(testsupport::ReadFile(dir + "/v0.cbf").find(text), std::string::npos);
    EXPECT_EQ(ReadMember("t.txt"), text);
    EXPECT_EQ(ReadMember("u.txt"), text);
    BF_MemberInfo info;
    ASSERT_EQ(BF_GetMemberInfo("t.txt", &info), 1);
    // The member was packed with the default Store method; in a version-1 archive it is recorded
    // as scrambled.
    EXPECT_EQ(info.Method, uint32_t(BF_METHOD_SCRAMBLED));
}

TEST_F(ArchiveTest, ScrambledMemberReadsTheSameFromTheMiddle) {
    Start();
    std::string data = bftest::Content(1000, 9);
    ASSERT_EQ(Mount("a.cbf", {{"S.BIN", data, bf::PackMethod::Scramble}}), BF_OK);
    BF_Handle h = BF_OpenEx("s.bin", 0, 0);
    BF_Seek(h, 377, 0);
    // From 377 there are 623 bytes left, read as six slices of 100 and one of 23, so descrambling
    // has to pick up correctly at positions inside the member.
    EXPECT_TRUE(bftest::Same(ReadAll(h, 100), data.substr(377)));
    BF_Close(h);
}

TEST_F(ArchiveTest, UnknownMethodReadsNothingWithoutPrompt) {
    Start();
    // Method 7 is no obstacle to mounting or opening; it shows only when the member is read, as a
    // count of 0 and without a message box.
    EXPECT_EQ(MountBytes(Archive("abc", Entry0(52, 3, 7, "M.BIN"), 1)), BF_OK);
    BF_Handle h = BF_OpenEx("m.bin", 0, 0);
    ASSERT_NE(h, 0u);
    char buffer[3];
    EXPECT_EQ(BF_Read(h, buffer, 3), 0u);
    EXPECT_TRUE(Boxes::texts.empty());
    BF_Close(h);
}

TEST_F(ArchiveTest, MemberBeyondTheFileEndReadsZeroAfterPrompting) {
    Start();
    // The whole file is 151 bytes. One entry starts far past its end, the other starts properly
    // but claims 1 GiB; mounting accepts both, since the ranges of members matter only on reading.
    EXPECT_EQ(MountBytes(Archive("abc", Entry0(1u << 20, 3, 0, "FAR.BIN") + Entry0(52, 1u << 30, 0, "BIG.BIN"), 2)),
              BF_OK);
    char buffer[16];
    BF_Handle far = BF_OpenEx("far.bin", 0, 0);
    EXPECT_EQ(BF_Read(far, buffer, 3), 0u);
    // Exactly one box was shown; with no script set it is answered with Cancel, which ends the
    // read.
    EXPECT_EQ(Boxes::texts, std::vector<std::string>{""});
    BF_Handle big = BF_OpenEx("big.bin", 0, 0);
    // Position 1000 is within the claimed size but means file offset 1052, past the real end, so
    // nothing can be read there.
    BF_Seek(big, 1000, 0);
    EXPECT_EQ(BF_Read(big, buffer, 16), 0u);
    BF_Close(far);
    BF_Close(big);
}

}  // namespace
