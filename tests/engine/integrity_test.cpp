// The copy worker's check of each file against the manifest's digest, and the manifest's own reading: a byte
// flipped in a stored, a scrambled or an LZW member stops the copy as a damaged disk and nothing of the file stays.

#include <filesystem>

#include "engine/engine_fixture.h"
#include "engine/manifest.h"

namespace fs = std::filesystem;
using namespace enginetest;

namespace {

class IntegrityTest : public EngineTest {};

void Digest(const std::string& bytes, uint8_t* digest) {
    ASSERT_TRUE(plat::Sha256Digest(bytes.data(), bytes.size(), digest));
}

// Nobody answers a read prompt with Retry.
plat::Answer CancelPrompt(const char*, const char*, plat::Buttons) {
    return plat::Answer::Cancel;
}

// Reads a member whole without prompting; false when a read fails.
bool ReadWhole(const std::string& name, std::string* bytes) {
    const BF_Handle handle = BF_OpenEx(name.c_str(), 0, 0);
    if (!handle) return false;
    bytes->resize(size_t(BF_GetSize(handle)));
    const bool ok = BF_Read(handle, bytes->data(), uint32_t(bytes->size())) == bytes->size();
    BF_Close(handle);
    return ok;
}

// Each method, its one member damaged by one flipped byte the reader does not notice: the copy of that file
// ends as a damaged disk naming the file, the file is gone, and the file after it is not begun.
TEST_F(IntegrityTest, FlippedByteInEachMethodStopsTheCopyAndLeavesNothingOfTheFile) {
    plat::SetMessageBoxAnswerer(CancelPrompt);
    const std::string content = PatternBytes(3 * INST_COPY_BLOCK + 123, 11);
    uint8_t good[plat::kSha256Bytes];
    Digest(content, good);
    const std::pair<bf::PackMethod, const char*> kMethods[] = {
        {bf::PackMethod::Store, "Stored"}, {bf::PackMethod::Scramble, "Scrambled"}, {bf::PackMethod::Lzw, "Lzw"}};
    for (const auto& [method, label] : kMethods) {
        SCOPED_TRACE(label);
        const std::string folder = std::string(label);
        // Probe: where the member's stored bytes lie (one member: right after the header, whatever its name).
        const std::string probe = media_ + "/" + folder + "probe.cbf";
        WriteArchive(probe, {{folder + "P\\Level.map", content, method}});
        ASSERT_EQ(BF_AddArchive((mediaWin_ + "\\" + folder + "probe.cbf").c_str(), 0), BF_OK);
        BF_MemberInfo info{};
        ASSERT_EQ(BF_GetMemberInfo((folder + "P\\Level.map").c_str(), &info), 1);
        // The first flip from the middle on that decodes without an error but to other bytes.
        const std::string archive = testsupport::ReadFile(probe);
        std::string damagedName;
        for (uint64_t at = info.Offset + info.StoredSize / 2; at < info.Offset + info.StoredSize && damagedName.empty();
             at += 7) {
            std::string bytes = archive;
            bytes[size_t(at)] = char(bytes[size_t(at)] ^ 0x10);
            const std::string name = folder + std::to_string(at);
            // The same stored bytes under another member name: the offset stays (it follows the header).
            WriteArchive(media_ + "/" + name + ".cbf", {{name + "\\Level.map", content, method}});
            std::string written = testsupport::ReadFile(media_ + "/" + name + ".cbf");
            written.replace(size_t(info.Offset), size_t(info.StoredSize), bytes, size_t(info.Offset),
                            size_t(info.StoredSize));
            testsupport::WriteFile(media_ + "/" + name + ".cbf", written);
            ASSERT_EQ(BF_AddArchive((mediaWin_ + "\\" + name + ".cbf").c_str(), 0), BF_OK);
            std::string decoded;
            if (ReadWhole(name + "\\Level.map", &decoded) && decoded != content) damagedName = name;
        }
        ASSERT_FALSE(damagedName.empty()) << "no flipped byte decodes to other bytes";
        testsupport::WriteFile(media_ + "/after.dat", "after");

        KeyedList* list = nullptr;
        ASSERT_EQ(BuildFileList(damagedName.c_str(), &list, nullptr), 1);
        int32_t count = 0;
        KL_GetCount(list, &count);
        ASSERT_EQ(count, 1);
        void* data = nullptr;
        uint32_t id = 0;
        ASSERT_EQ(KL_GetAt(list, 0, &id, &data), 0);
        static_cast<FileItem*>(data)->digest = good;
        KL_Release(list, id);
        ASSERT_EQ(AddFileItem(list, "after.dat", "after.dat", 5), 0);

        const std::string destination = "C:\\Games\\Damaged" + folder;
        const WorkerRun run = RunWorker(list, destination);
        EXPECT_EQ(run.status, COPY_STATUS_DAMAGED);
        EXPECT_EQ(run.currentName, "level.map");
        EXPECT_FALSE(fs::exists(Host(destination) + "/level.map"));
        EXPECT_FALSE(fs::exists(Host(destination) + "/after.dat"));
    }
}

// Files whose bytes match their digests, an empty one among them, and files without a digest copy as before.
TEST_F(IntegrityTest, MatchingFilesAndFilesWithoutDigestFinish) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"Big.dat", PatternBytes(2 * INST_COPY_BLOCK, 3)}, {"Empty.dat", ""}, {"Small.dat", "small"}};
    std::vector<Member> members;
    for (const auto& [name, bytes] : files) members.push_back({"Good\\" + name, bytes, bf::PackMethod::Lzw});
    WriteArchive(media_ + "/good.cbf", members);
    ASSERT_EQ(BF_AddArchive((mediaWin_ + "\\good.cbf").c_str(), 0), BF_OK);
    uint8_t digests[3][plat::kSha256Bytes];
    KeyedList* list = nullptr;
    ASSERT_EQ(BuildFileList("Good", &list, nullptr), 1);
    for (int32_t i = 0; i < 2; ++i) {  // the last file keeps no digest
        Digest(files[size_t(i)].second, digests[i]);
        void* data = nullptr;
        uint32_t id = 0;
        ASSERT_EQ(KL_GetAt(list, i, &id, &data), 0);
        static_cast<FileItem*>(data)->digest = digests[i];
        KL_Release(list, id);
    }
    const WorkerRun run = RunWorker(list, "C:\\Games\\Good");
    EXPECT_EQ(run.status, COPY_STATUS_FINISHED);
    for (const auto& [name, bytes] : files) {
        std::string lower = name;
        for (char& c : lower) c = char(tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(testsupport::ReadFile(Host("C:\\Games\\Good") + "/" + lower), bytes);
    }
}

// The manifest's lines: what is read, and each fault named with its line.
TEST(ManifestTest, ReadsSha256sumLinesAndNamesEachFault) {
    const std::string a(64, 'a'), b = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
    Manifest manifest;
    std::string error;
    const std::string good = a + "  data/maps/level1.map\n" + b + " *readme.txt\r\n";
    ASSERT_TRUE(manifest.Parse(good.data(), good.size(), &error)) << error;
    EXPECT_EQ(manifest.Count(), 2u);
    const ManifestEntry* entry = manifest.Find("data\\maps\\level1.map");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->digest[0], 0xaa);
    entry = manifest.Find("readme.txt");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(DigestHex(entry->digest), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(manifest.Find("Readme.txt"), nullptr);
    EXPECT_EQ(ManifestLine(entry->digest, "readme.txt"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  readme.txt\n");

    const struct {
        std::string text, fault;
    } kFaults[] = {
        {a + "  ok.txt\nnot a line\n", "line 2: not a SHA-256 line"},
        {a.substr(1) + "g  bad.txt\n", "line 1: not a SHA-256 line"},
        {a + " bad.txt\n", "line 1: not a SHA-256 line"},
        {a + "  \n", "line 1: not a SHA-256 line"},
        {a + "  ok.txt\n\n" + a + "  two.txt\n", "line 2: not a SHA-256 line"},
        {a + "  ../outside.txt\n", "line 1: '../outside.txt' is no path below the game folder"},
        {a + "  /etc/passwd\n", "line 1: '/etc/passwd' is no path below the game folder"},
        {a + "  c:/x.txt\n", "is no path below the game folder"},
        {a + "  a\\b.txt\n", "is no path below the game folder"},
        {a + "  a//b.txt\n", "is no path below the game folder"},
        {a + "  same.txt\n" + b + "  same.txt\n", "'same.txt' has more than one line"},
        {a + std::string("  nul\0.txt\n", 11), "is no path below the game folder"},
    };
    for (const auto& fault : kFaults) {
        SCOPED_TRACE(fault.text);
        Manifest faulty;
        error.clear();
        EXPECT_FALSE(faulty.Parse(fault.text.data(), fault.text.size(), &error));
        EXPECT_NE(error.find(fault.fault), std::string::npos) << error;
        EXPECT_EQ(faulty.Count(), 0u);
    }
}

}  // namespace
