// File calls through the platform: create, write, read, seek, size and delete with the program's result codes.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "support/testsupport.h"
#include "system/system.h"

namespace {

// Builds the path form the File calls take from a host folder and a plain file name. Only the
// folder is converted; the name is appended as given, so a test can spell it in another case. The
// testsupport helpers reach the same file through the host path.
std::string WinPath(const std::string& hostFolder, const char* name) {
    return plat::HostToWindowsPath(hostFolder) + "\\" + name;
}

TEST(Files, CreateWriteReadSeekAndSize) {
    const std::string folder = testsupport::MakeTempDir();
    const std::string name = WinPath(folder, "data.bin");
    const SysHandle out = FileCreate(name.c_str());
    ASSERT_NE(out, 0u);
    EXPECT_EQ(FileWrite(out, "0123456789", 10), 0);
    EXPECT_EQ(FileGetSize(out), 10u);
    FileClose(out);
    // The host-side read comes after the close, so the bytes are compared once the handle is done
    // with the file.
    EXPECT_EQ(testsupport::ReadFile(folder + "/data.bin"), "0123456789");

    // The same steps run with no access flags, with the sequential flag alone and with it combined
    // with 1: the access value must not change any result below.
    for (uint32_t access : {0u, FILE_ACCESS_SEQUENTIAL, 1u | FILE_ACCESS_SEQUENTIAL}) {
        const SysHandle in = FileOpenRead(name.c_str(), access);
        ASSERT_NE(in, 0u) << access;
        char buffer[16] = {};
        // Origin 0 counts from the start: at offset 3, reading four bytes gives "3456" and leaves
        // the position at 7.
        EXPECT_EQ(FileSeek(in, 3, 0), 3u);
        EXPECT_EQ(FileRead(in, buffer, 4), 4u);
        EXPECT_EQ(std::string(buffer, 4), "3456");
        // Origin 2 counts from the end, 10 - 2 = 8; origin 1 counts from the current position, 8 +
        // 1 = 9. One byte is then left, so asking for 16 answers 1.
        EXPECT_EQ(FileSeek(in, -2, 2), 8u);
        EXPECT_EQ(FileSeek(in, 1, 1), 9u);
        EXPECT_EQ(FileRead(in, buffer, 16), 1u);
        EXPECT_EQ(buffer[0], '9');
        EXPECT_EQ(FileRead(in, buffer, 16), 0u);
        // A target before the start of the file is refused with FILE_INVALID_SIZE, the same value
        // a failed size query gives.
        EXPECT_EQ(FileSeek(in, -20, 0), FILE_INVALID_SIZE);
        EXPECT_EQ(FileGetSize(in), 10u);
        FileClose(in);
    }

    // Creating again truncates.
    const SysHandle again = FileCreate(name.c_str());
    ASSERT_NE(again, 0u);
    EXPECT_EQ(FileGetSize(again), 0u);
    FileClose(again);
}

TEST(Files, MissingFilesAnswerNotFound) {
    const std::string folder = testsupport::MakeTempDir();
    const std::string name = WinPath(folder, "absent.txt");
    EXPECT_EQ(FileOpenRead(name.c_str(), 0), 0u);
    EXPECT_EQ(FileDelete(name.c_str()), SYS_ERR_NOT_FOUND);
    EXPECT_EQ(FileOpenRead(nullptr, 0), 0u);
    EXPECT_EQ(FileCreate(nullptr), 0u);
    // Reading from handle 0 answers 0 bytes, just as the end of a file does, so a caller can't
    // tell the two apart by the count.
    EXPECT_EQ(FileRead(0, nullptr, 0), 0u);
    EXPECT_EQ(FileGetSize(0), FILE_INVALID_SIZE);
}

TEST(Files, DeleteRemovesTheFileAndRefusesFolders) {
    const std::string folder = testsupport::MakeTempDir();
    testsupport::WriteFile(folder + "/gone.txt", "x");
    const std::string name = WinPath(folder, "GONE.TXT");  // any case finds the file
    EXPECT_EQ(FileDelete(name.c_str()), 0);
    EXPECT_EQ(FileDelete(name.c_str()), SYS_ERR_NOT_FOUND);
    testsupport::WriteFile(folder + "/sub/inner.txt", "x");
    // WriteFile made "sub" as the parent of inner.txt. The folder exists, so the refusal is
    // SYS_ERR_SYSTEM and not SYS_ERR_NOT_FOUND.
    EXPECT_EQ(FileDelete(WinPath(folder, "sub").c_str()), SYS_ERR_SYSTEM);
}

TEST(Files, OpenFileMayBeDeletedAndKeepsItsData) {
    const std::string folder = testsupport::MakeTempDir();
    testsupport::WriteFile(folder + "/open.txt", "kept");
    const std::string name = WinPath(folder, "open.txt");
    const SysHandle in = FileOpenRead(name.c_str(), 0);
    ASSERT_NE(in, 0u);
    EXPECT_EQ(FileDelete(name.c_str()), 0);
    char buffer[8] = {};
    // The name is already gone here, yet the open handle still yields all four bytes; the request
    // for 8 is cut to what the file holds.
    EXPECT_EQ(FileRead(in, buffer, 8), 4u);
    EXPECT_EQ(std::string(buffer, 4), "kept");
    FileClose(in);
}

}  // namespace
