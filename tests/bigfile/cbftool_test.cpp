// cbftool as a publisher runs it: packing and splitting over disks, and refusing what it must refuse.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bftest.h"

namespace fs = std::filesystem;

namespace {

using bftest::BigFileTest;
using bftest::Win;

class CbftoolTest : public BigFileTest {
  protected:
    void SetUp() override {
        BigFileTest::SetUp();
        const char* build = std::getenv("SETUP_BUILD_DIR");
        tool = build ? std::string(build) + "/tools/cbftool/cbftool" : "";
        if (tool.empty() || !fs::exists(tool)) GTEST_SKIP() << "cbftool is not built";
    }
    // Runs the tool; answers its exit code, with its standard error in `errors`.
    int Run(const std::string& arguments) {
        std::string err = dir + "/stderr.txt";
        int status = std::system((tool + " " + arguments + " >" + dir + "/stdout.txt 2>" + err).c_str());
        errors = testsupport::ReadFile(err);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string tool, errors;
};

TEST_F(CbftoolTest, PacksAFolderThatReadsBackThroughBigFile) {
    testsupport::WriteFile(dir + "/in/Setup/Data.txt", bftest::Content(20000, 1));
    testsupport::WriteFile(dir + "/in/readme", "r");
    ASSERT_EQ(Run("pack --version 1 --method auto --chunk 4096 " + dir + "/a.cbf " + dir + "/in"), 0) << errors;
    EXPECT_EQ(Run("verify " + dir + "/a.cbf"), 0) << errors;
    Start();
    ASSERT_EQ(BF_AddArchive(Win(dir + "/a.cbf").c_str(), 0), BF_OK);
    EXPECT_TRUE(bftest::Same(ReadMember("setup\\data.txt"), bftest::Content(20000, 1)));
    EXPECT_EQ(ReadMember("README"), "r");
}

// The archive may be written inside the folder it packs: neither it (from an earlier run), its partial form nor a
// link to it becomes a member.
TEST_F(CbftoolTest, PackLeavesItsOwnArchiveOutEvenThroughALink) {
    testsupport::WriteFile(dir + "/in/sub/a.txt", "a");
    fs::create_directory_symlink(dir + "/in/sub", dir + "/in/linked");
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(Run("pack --jobs 2 " + dir + "/in/own.cbf " + dir + "/in"), 0) << errors;
        if (run == 0) fs::create_symlink(dir + "/in/own.cbf", dir + "/in/sub/link.cbf");
    }
    ASSERT_EQ(Run("list " + dir + "/in/own.cbf"), 0) << errors;
    EXPECT_EQ(testsupport::ReadFile(dir + "/stdout.txt").find("OWN"), std::string::npos);
    EXPECT_EQ(testsupport::ReadFile(dir + "/stdout.txt").find("LINK"), std::string::npos);
    EXPECT_NE(testsupport::ReadFile(dir + "/stdout.txt").find("A.TXT"), std::string::npos);
}

TEST_F(CbftoolTest, ListVerifyAndExtractSeeMembersWithNamesTooLongForAListing) {
    // 258 characters: a valid member name, but longer than a listing record can hold.
    const std::string longName =
        std::string(120, 'A') + "\\" + std::string(120, 'B') + "\\" + std::string(12, 'C') + ".TXT";
    ASSERT_EQ(longName.size(), 258u);
    bftest::WriteArchive(dir + "/long.cbf", {{"SHORT.TXT", "s"}, {longName, "long member"}});
    ASSERT_EQ(Run("list " + dir + "/long.cbf"), 0) << errors;
    EXPECT_NE(testsupport::ReadFile(dir + "/stdout.txt").find(longName), std::string::npos);
    ASSERT_EQ(Run("verify " + dir + "/long.cbf"), 0) << errors;
    EXPECT_NE(testsupport::ReadFile(dir + "/stdout.txt").find("2 members"), std::string::npos);
    ASSERT_EQ(Run("extract " + dir + "/long.cbf " + dir + "/out"), 0) << errors;
    EXPECT_EQ(testsupport::ReadFile(dir + "/out/" + std::string(120, 'A') + "/" + std::string(120, 'B') + "/" +
                                    std::string(12, 'C') + ".TXT"),
              "long member");
}

TEST_F(CbftoolTest, ExtractRefusesNamesOutsideTheFolderAndSaysWhich) {
    bftest::WriteArchive(dir + "/evil.cbf", {{"GOOD.TXT", "g"}, {"..\\EVIL.TXT", "e"}, {"C:\\X.TXT", "x"}});
    EXPECT_NE(Run("extract " + dir + "/evil.cbf " + dir + "/out"), 0);
    EXPECT_NE(errors.find("..\\EVIL.TXT"), std::string::npos) << errors;
    EXPECT_NE(errors.find("C:\\X.TXT"), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(dir + "/out/GOOD.TXT"));
    EXPECT_FALSE(fs::exists(dir + "/EVIL.TXT"));
}

// Links already in the target folder never carry a member outside it: a link at a member's own name is replaced
// by the member, not written through, and a folder on the way that is a link leading outside is refused.
TEST_F(CbftoolTest, ExtractNeverWritesThroughLinks) {
    testsupport::WriteFile(dir + "/outside/victim.txt", "precious");
    testsupport::WriteFile(dir + "/out/Inner/kept.txt", "k");
    fs::create_directories(dir + "/out/DATA");
    fs::create_symlink(dir + "/outside/victim.txt", dir + "/out/README.TXT");
    fs::create_symlink(dir + "/outside/victim.txt", dir + "/out/DATA/MAP.DAT");
    fs::create_directory_symlink("Inner", dir + "/out/ALIAS");
    bftest::WriteArchive(dir + "/a.cbf", {{"README.TXT", "member"}, {"DATA\\MAP.DAT", "map"}, {"ALIAS\\NEW.TXT", "n"}});
    ASSERT_EQ(Run("extract " + dir + "/a.cbf " + dir + "/out"), 0) << errors;
    EXPECT_EQ(testsupport::ReadFile(dir + "/outside/victim.txt"), "precious");
    EXPECT_FALSE(fs::is_symlink(dir + "/out/README.TXT"));
    EXPECT_EQ(testsupport::ReadFile(dir + "/out/README.TXT"), "member");
    EXPECT_EQ(testsupport::ReadFile(dir + "/out/DATA/MAP.DAT"), "map");
    EXPECT_EQ(testsupport::ReadFile(dir + "/out/Inner/NEW.TXT"), "n");  // a link that stays inside is fine
    for (const auto& entry : fs::directory_iterator(dir + "/out"))      // no temporary file is left behind
        EXPECT_TRUE(entry.path().filename() == "README.TXT" || entry.path().filename() == "DATA" ||
                    entry.path().filename() == "Inner" || entry.path().filename() == "ALIAS")
            << entry.path();

    fs::create_directories(dir + "/out2");
    fs::create_directory_symlink(dir + "/outside", dir + "/out2/SUB");
    bftest::WriteArchive(dir + "/b.cbf", {{"SUB\\DEEP\\NEW.TXT", "new"}, {"SUB\\NEW.TXT", "new"}});
    EXPECT_NE(Run("extract " + dir + "/b.cbf " + dir + "/out2"), 0);
    EXPECT_NE(errors.find("through a link"), std::string::npos) << errors;
    EXPECT_EQ(testsupport::ReadFile(dir + "/outside/victim.txt"), "precious");
    EXPECT_FALSE(fs::exists(dir + "/outside/NEW.TXT"));
    EXPECT_FALSE(fs::exists(dir + "/outside/DEEP"));  // not even a folder is made there
}

TEST_F(CbftoolTest, VerifyNamesTheFirstDamagedMember) {
    testsupport::WriteFile(dir + "/in/a.bin", bftest::Content(9000, 2));
    testsupport::WriteFile(dir + "/in/b.bin", bftest::Content(9000, 3));
    ASSERT_EQ(Run("pack --method lzw --chunk 1000 " + dir + "/a.cbf " + dir + "/in"), 0) << errors;
    std::string bytes = testsupport::ReadFile(dir + "/a.cbf");
    bytes[52 + 2000] ^= 0x55;  // inside A.BIN's stored data
    testsupport::WriteFile(dir + "/a.cbf", bytes);
    EXPECT_NE(Run("verify " + dir + "/a.cbf"), 0);
    EXPECT_NE(errors.find("A.BIN"), std::string::npos) << errors;
}

TEST_F(CbftoolTest, DisksStayWithinTheSizeAndKeepEachDisksFolder) {
    const size_t sizes[] = {300, 300, 300, 2500, 10, 10};
    for (size_t i = 0; i < std::size(sizes); ++i)
        testsupport::WriteFile(dir + "/payload/f" + std::to_string(i) + ".dat", bftest::Content(sizes[i], uint32_t(i)));
    ASSERT_EQ(Run("disks --size 1000 --method store " + dir + "/disk " + dir + "/payload"), 0) << errors;
    Start();
    int disks = 0;
    for (int n = 1; fs::exists(dir + "/disk0" + std::to_string(n) + ".cbf"); ++n, ++disks) {
        std::string archive = dir + "/disk0" + std::to_string(n) + ".cbf";
        ASSERT_EQ(BF_AddArchive(Win(archive).c_str(), 0), BF_OK);
        BF_FindList list;
        int members = 0;
        std::string folder = "DISK0" + std::to_string(n) + "\\";
        for (const char* name = BF_FindFirst((folder + "*.*").c_str(), 0, &list); name; name = BF_FindNext(&list))
            ++members;
        EXPECT_GT(members, 0) << archive;
        if (members > 1) {
            EXPECT_LE(fs::file_size(archive), 1000u) << archive;
        }
    }
    EXPECT_GE(disks, 3);
    BF_FindList list;
    int all = 0;
    for (const char* name = BF_FindFirst("*.*", 1, &list); name; name = BF_FindNext(&list)) ++all;
    EXPECT_EQ(all, int(std::size(sizes)));
    for (size_t i = 0; i < std::size(sizes); ++i) {
        bool found = false;
        for (int n = 1; n <= disks && !found; ++n) {
            std::string name = "disk0" + std::to_string(n) + "\\f" + std::to_string(i) + ".dat";
            if (BF_Exists(name.c_str())) {
                found = true;
                EXPECT_TRUE(bftest::Same(ReadMember(name.c_str()), bftest::Content(sizes[i], uint32_t(i))));
            }
        }
        EXPECT_TRUE(found) << i;
    }
}

// Beside the archives lies the manifest for setup.cbf: one sha256sum line per payload file, named as installed (in
// lower case, '/' between folders), which sha256sum accepts over the installed files; a second run over the same
// folder takes neither the archives nor the manifest for payload.
TEST_F(CbftoolTest, DisksWriteTheManifestOfThePayloadBesideThem) {
    testsupport::WriteFile(dir + "/out/payload/Data/Level.MAP", bftest::Content(70000, 1));
    testsupport::WriteFile(dir + "/out/payload/readme.txt", "read me");
    std::string first;
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(Run("disks --size 1000000 " + dir + "/out/payload/disk " + dir + "/out/payload"), 0) << errors;
        const std::string manifest = testsupport::ReadFile(dir + "/out/payload/checksums.sha256");
        if (run == 0) first = manifest;
        EXPECT_EQ(manifest, first);
    }
    // The same files in lower case, as the setup installs them: sha256sum checks them with the manifest.
    testsupport::WriteFile(dir + "/installed/data/level.map", bftest::Content(70000, 1));
    testsupport::WriteFile(dir + "/installed/readme.txt", "read me");
    fs::copy_file(dir + "/out/payload/checksums.sha256", dir + "/installed/checksums.sha256");
    const std::string manifest = testsupport::ReadFile(dir + "/installed/checksums.sha256");
    EXPECT_EQ(std::count(manifest.begin(), manifest.end(), '\n'), 2);
    EXPECT_NE(manifest.find("  data/level.map\n"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("  readme.txt\n"), std::string::npos) << manifest;
    EXPECT_EQ(std::system(("cd " + dir + "/installed && sha256sum --strict --quiet -c checksums.sha256").c_str()), 0);
}

TEST_F(CbftoolTest, DisksRefuseANameTheSetupsListingWouldSkip) {
    // With "disk01\\" in front the member name has 258 characters: the copy list, built from a listing, would
    // leave it out.
    const std::string folders = std::string(120, 'a') + "/" + std::string(120, 'b');
    testsupport::WriteFile(dir + "/payload/" + folders + "/ccccc.txt", "never installed");
    testsupport::WriteFile(dir + "/payload/short.txt", "s");
    EXPECT_NE(Run("disks --size 100000 " + dir + "/disk " + dir + "/payload"), 0);
    EXPECT_NE(errors.find("ccccc.txt"), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(dir + "/disk01.cbf"));
}

TEST_F(CbftoolTest, DisksRefuseEveryNameTheSetupCannotInstallAndNameEach) {
    // The copy list comes from the listing "diskNN\*.*", which in an archive skips names without exactly one dot;
    // the others cannot be created on a Windows drive.
    const char* bad[] = {"README", "data/map.old.dat", "con.txt", "what?.txt", "trailing./x.txt"};
    for (const char* name : bad) testsupport::WriteFile(dir + "/payload/" + name, "x");
    testsupport::WriteFile(dir + "/payload/data/good.dat", "g");
    EXPECT_NE(Run("disks --size 100000 " + dir + "/disk " + dir + "/payload"), 0);
    for (const char* name : {"README", "map.old.dat", "con.txt", "what?.txt", "trailing."})
        EXPECT_NE(errors.find(name), std::string::npos) << name << "\n" << errors;
    EXPECT_EQ(errors.find("good.dat"), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(dir + "/disk01.cbf"));
}

// The archives are the same byte for byte whatever the number of compressing threads, for pack and for disks, with
// members that compress, members that do not (their chunks end early) and empty ones; off a terminal the tool
// prints no progress.
TEST_F(CbftoolTest, ArchivesAreTheSameWhateverTheNumberOfJobs) {
    for (int i = 0; i < 40; ++i) {
        const size_t size = size_t(i) * 7919 % 300000;
        std::string bytes = bftest::Content(size, uint32_t(i));
        if (i % 3 == 0)  // noise: a chunk that fills the code table before its end
            for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = char((k * 2654435761u + uint32_t(i)) >> 13);
        testsupport::WriteFile(dir + "/in/d" + std::to_string(i % 4) + "/f" + std::to_string(i) + ".dat", bytes);
    }
    // Members of many chunks where noise fills the code table before a chunk's end (at the default chunk size the
    // disks are packed with): the chunks after such a run start off the multiples of the chunk size, and the text
    // after it is coded ahead again from where its first whole chunk ends.
    for (uint32_t i = 0; i < 3; ++i) {
        std::string bytes;
        uint32_t x = i + 1;
        for (size_t part = 0; part < 4; ++part) {
            std::string piece = bftest::Content((part % 2 ? 400000 : 250000) + 7001 * i, i * 4 + uint32_t(part));
            if ((part + i) % 2 == 0)
                for (char& c : piece) {
                    x ^= x << 13;
                    x ^= x >> 17;
                    x ^= x << 5;
                    c = char(x >> 24);
                }
            bytes += piece;
        }
        testsupport::WriteFile(dir + "/in/mixed" + std::to_string(i) + ".dat", bytes);
    }
    // A file read in several pieces, its chunks coded as the pieces come, with noise across the first piece's end.
    {
        std::string bytes = bftest::Content(9u << 20, 77);
        uint32_t x = 5;
        for (size_t k = (4u << 20) - 100000; k < (4u << 20) + 300000; ++k) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            bytes[k] = char(x >> 24);
        }
        testsupport::WriteFile(dir + "/in/large.dat", bytes);
    }
    std::string first;
    std::vector<std::string> firstDisks;
    for (const char* jobs : {"1", "2", "8"}) {
        SCOPED_TRACE(std::string("jobs ") + jobs);
        const std::string archive = dir + "/j" + jobs + ".cbf";
        ASSERT_EQ(
            Run(std::string("pack --method auto --chunk 65536 --jobs ") + jobs + " " + archive + " " + dir + "/in"), 0)
            << errors;
        EXPECT_EQ(errors, "");
        const std::string bytes = testsupport::ReadFile(archive);
        if (first.empty())
            first = bytes;
        else
            EXPECT_TRUE(bytes == first);

        const std::string prefix = dir + "/disks" + jobs + "/disk";
        fs::create_directories(dir + "/disks" + jobs);
        ASSERT_EQ(
            Run(std::string("disks --size 1500000 --method lzw --jobs ") + jobs + " " + prefix + " " + dir + "/in"), 0)
            << errors;
        std::vector<std::string> disks;
        for (int n = 1; fs::exists(prefix + "0" + std::to_string(n) + ".cbf"); ++n)
            disks.push_back(testsupport::ReadFile(prefix + "0" + std::to_string(n) + ".cbf"));
        EXPECT_GE(disks.size(), 2u);
        if (firstDisks.empty())
            firstDisks = disks;
        else
            EXPECT_TRUE(disks == firstDisks);
    }
    EXPECT_EQ(Run("verify " + dir + "/j8.cbf"), 0) << errors;
}

TEST_F(CbftoolTest, BadCommandLinesFailWithAMessage) {
    for (const char* arguments :
         {"", "frobnicate", "pack onlyone", "pack --version 2 a b", "pack --method zip a b", "pack --chunk 0 a b",
          "pack --jobs 0 a b", "pack --jobs many a b", "list --jobs 2 a", "disks a b", "list", "list /no/such.cbf",
          "pack /no/such/dir/x.cbf /no/such/folder"}) {
        EXPECT_NE(Run(arguments), 0) << arguments;
        EXPECT_NE(errors, "") << arguments;
    }
}

}  // namespace
