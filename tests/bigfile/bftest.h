// Helpers of the BigFile tests: a started BigFile per test, archives written with the program's own writer into
// the test's temporary folder, Windows paths for host files, and a scripted "File not found!" box.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bigfile/bigfile.h"
#include "bigfile/cbfwriter.h"
#include "platform/platform.h"
#include "support/testsupport.h"

namespace bftest {

struct Member {
    std::string name;
    std::string data;
    bf::PackMethod method = bf::PackMethod::Store;
    uint32_t chunk = bf::kDefaultChunkSize;
};

// Writes an archive (host path) with the members in the given order of data; the directory is sorted.
inline void WriteArchive(const std::string& hostPath, const std::vector<Member>& members, int version = 0) {
    bf::ArchiveWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Create(hostPath, version, &error)) << error;
    for (const Member& m : members) {
        bf::PreparedMember prepared = bf::PrepareMember(m.name, reinterpret_cast<const uint8_t*>(m.data.data()),
                                                        m.data.size(), m.method, m.chunk, version);
        ASSERT_TRUE(writer.Add(prepared, &error)) << error;
    }
    ASSERT_TRUE(writer.Finish(&error)) << error;
}

inline std::string Win(const std::string& hostPath) {
    return plat::HostToWindowsPath(hostPath);
}

// Counts the boxes shown and answers them from a script (Cancel once the script is used up).
struct Boxes {
    static inline std::vector<plat::Answer> script;
    static inline std::vector<std::string> texts;
    static plat::Answer Answer(const char* text, const char* caption, plat::Buttons) {
        EXPECT_STREQ(caption, "File not found!");
        texts.emplace_back(text);
        if (script.empty()) return plat::Answer::Cancel;
        plat::Answer answer = script.front();
        script.erase(script.begin());
        return answer;
    }
};

// A started BigFile (archives only unless the test asks for more) in a fresh temporary folder.
class BigFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = testsupport::MakeTempDir();
        Boxes::script.clear();
        Boxes::texts.clear();
        plat::SetMessageBoxAnswerer(&Boxes::Answer);
    }
    void TearDown() override {
        if (started) BF_Exit();
        plat::SetMessageBoxAnswerer(nullptr);
    }
    void Start(int searchCurrentDir = 0, int foldersFirst = 0, const char* folder1 = nullptr,
               const char* folder2 = nullptr, int allowDuplicates = 0, uint32_t requiredVersion = 0) {
        BF_InitParams params{"*.cbf",      folder1,         folder2,        searchCurrentDir,
                             foldersFirst, allowDuplicates, requiredVersion};
        ASSERT_EQ(BF_Init(&params), 1);
        started = true;
    }
    // Writes and mounts an archive; answers the mount's code.
    int32_t Mount(const std::string& file, const std::vector<Member>& members, int version = 0) {
        WriteArchive(dir + "/" + file, members, version);
        return BF_AddArchive(Win(dir + "/" + file).c_str(), 0);
    }
    std::string ReadAll(BF_Handle handle, uint32_t slice = 1u << 20) {
        std::string out;
        std::vector<char> buffer(slice);
        for (;;) {
            uint32_t got = BF_Read(handle, buffer.data(), slice);
            if (got == 0) break;
            out.append(buffer.data(), got);
        }
        return out;
    }
    std::string ReadMember(const char* name, uint32_t slice = 1u << 20) {
        BF_Handle handle = BF_OpenEx(name, BF_GENERIC_READ, 0);
        EXPECT_NE(handle, 0u) << name;
        if (!handle) return {};
        std::string out = ReadAll(handle, slice);
        BF_Close(handle);
        return out;
    }

    std::string dir;
    bool started = false;
};

// Compares byte strings, reporting sizes and the first difference rather than the whole content.
inline ::testing::AssertionResult Same(const std::string& got, const std::string& want) {
    if (got == want) return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    return ::testing::AssertionFailure() << "got " << got.size() << " bytes, want " << want.size()
                                         << "; first difference at byte " << at;
}

// Deterministic test content: compressible text-like bytes mixed with noise.
inline std::string Content(size_t size, uint32_t seed) {
    std::string out(size, 0);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        out[i] = (x >> 28) < 12 ? char("the quick brown fox "[(i / 3) % 20]) : char(x >> 16);
    }
    return out;
}

}  // namespace bftest
