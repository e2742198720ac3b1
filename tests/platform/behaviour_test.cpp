// What every backend must do alike, run against the Linux prefix and against Windows itself (under Wine in the
// test run): full paths, registry round trips, the instance lock, deletion at restart as the system records it,
// and on Windows the crash filter in a process of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;

namespace {

std::string Query(plat::Handle key, const char* name, uint32_t* type = nullptr) {
    uint32_t size = 0, kind = 0;
    if (!plat::RegQueryValue(key, name, &kind, nullptr, &size)) return "<missing>";
    std::string data(size, '\0');
    if (!plat::RegQueryValue(key, name, &kind, data.data(), &size)) return "<missing>";
    if (type) *type = kind;
    return data.substr(0, size);
}

// A key of this test's own below HKEY_LOCAL_MACHINE, removed with what it holds when the test ends.
class TestKey {
  public:
    explicit TestKey(const std::string& name) : path_("SOFTWARE\\SetupTests\\" + name) {}
    ~TestKey() { Remove(path_); }
    const std::string& Path() const { return path_; }

  private:
    static void Remove(const std::string& path) {
        const plat::Handle key = plat::RegOpenKey(path.c_str(), false);
        if (key == plat::kNoHandle) return;
        std::string child;
        while (plat::RegEnumKey(key, 0, &child)) {
            Remove(path + "\\" + child);
            if (!plat::RegDeleteSubKey(key, child.c_str())) break;
        }
        plat::RegCloseKey(key);
        plat::RegDeleteKey(path.c_str());
    }
    std::string path_;
};

TEST(PlatformBehaviour, GivesTheFullFormOfPaths) {
    const std::string folder = plat::HostToWindowsPath(testsupport::MakeTempDir());
    ASSERT_GE(folder.size(), 3u);
    ASSERT_EQ(folder[1], ':');
    const struct {
        std::string given;
        std::string full;
    } cases[] = {
        {"C:\\Games\\.\\Sel\\..\\Quorvant", "C:\\Games\\Quorvant"},
        {"C:/Games/Sel", "C:\\Games\\Sel"},
        {"C:\\Games\\Sel\\", "C:\\Games\\Sel"},
        {"C:\\", "C:\\"},
        {"c:\\..", "C:\\"},
        {"", ""},
        {"Sub\\file.txt", folder + "\\Sub\\file.txt"},
        {"..\\" + folder.substr(folder.rfind('\\') + 1), folder},
    };
    const std::string before = plat::CurrentDirectory();
    ASSERT_TRUE(plat::SetCurrentDirectory(folder.c_str()));
    EXPECT_EQ(plat::CurrentDirectory(), folder);
    for (const auto& c : cases) {
        std::string full = plat::FullPath(c.given.c_str());
        if (full.size() > 1) full[0] = static_cast<char>(toupper(static_cast<unsigned char>(full[0])));
        EXPECT_EQ(full, c.full) << c.given;
    }
    ASSERT_TRUE(plat::SetCurrentDirectory(before.c_str()));

    // A file is found by its path in any case.
    std::string host;
    ASSERT_TRUE(plat::ResolvePath((folder + "\\Data.TXT").c_str(), &host));
    testsupport::WriteFile(host, "x");
    ASSERT_TRUE(plat::ResolvePath((folder + "\\DATA.txt").c_str(), &host));
    EXPECT_TRUE(fs::exists(host));
}

TEST(PlatformBehaviour, RoundTripsRegistryValuesWhateverTheCaseOfTheirNames) {
    const TestKey root("RoundTrip");
    const plat::Handle key = plat::RegOpenKey((root.Path() + "\\Version Info").c_str(), true);
    ASSERT_NE(key, plat::kNoHandle);
    const uint32_t number = 0x01020304;
    const char text[] = "C:\\Games\\S\xE9lvaran";  // Western code page text comes back as it went in
    const char expand[] = "%WINDIR%\\x";
    const char multi[] = "one\0two\0";
    const unsigned char binary[] = {0, 1, 0xFF, 0x80};
    ASSERT_TRUE(plat::RegSetValue(key, "Number", plat::kRegDword, &number, sizeof number));
    ASSERT_TRUE(plat::RegSetValue(key, "Text", plat::kRegString, text, sizeof text));
    ASSERT_TRUE(plat::RegSetValue(key, "Expand", plat::kRegExpandString, expand, sizeof expand));
    ASSERT_TRUE(plat::RegSetValue(key, "Multi", plat::kRegMultiString, multi, sizeof multi));
    ASSERT_TRUE(plat::RegSetValue(key, "Binary", plat::kRegBinary, binary, sizeof binary));
    ASSERT_TRUE(plat::RegSetValue(key, nullptr, plat::kRegString, "default", 8));
    plat::RegCloseKey(key);

    const plat::Handle again = plat::RegOpenKey((root.Path() + "\\VERSION INFO").c_str(), false);
    ASSERT_NE(again, plat::kNoHandle);
    uint32_t type = 0;
    EXPECT_EQ(Query(again, "NUMBER", &type), std::string("\4\3\2\1", 4));
    EXPECT_EQ(type, plat::kRegDword);
    EXPECT_EQ(Query(again, "text", &type), std::string(text, sizeof text));
    EXPECT_EQ(type, plat::kRegString);
    EXPECT_EQ(Query(again, "Expand", &type), std::string(expand, sizeof expand));
    EXPECT_EQ(type, plat::kRegExpandString);
    EXPECT_EQ(Query(again, "multi", &type), std::string(multi, sizeof multi));
    EXPECT_EQ(type, plat::kRegMultiString);
    EXPECT_EQ(Query(again, "Binary", &type), std::string(reinterpret_cast<const char*>(binary), sizeof binary));
    EXPECT_EQ(type, plat::kRegBinary);
    EXPECT_EQ(Query(again, ""), std::string("default", 8));

    // A buffer too small takes what fits and learns the whole size.
    char small[4] = {};
    uint32_t size = sizeof small;
    ASSERT_TRUE(plat::RegQueryValue(again, "Text", &type, small, &size));
    EXPECT_EQ(size, sizeof text);
    EXPECT_EQ(std::string(small, 4), "C:\\G");

    std::vector<std::string> names;
    std::string name;
    for (uint32_t i = 0; plat::RegEnumValue(again, i, &name); ++i) names.push_back(name);
    EXPECT_EQ(names.size(), 6u);
    EXPECT_TRUE(plat::RegDeleteValue(again, "binary"));
    EXPECT_FALSE(plat::RegDeleteValue(again, "Binary"));
    EXPECT_EQ(Query(again, "Binary"), "<missing>");
    plat::RegCloseKey(again);

    // A key with subkeys stays; once empty of them it goes with its values.
    EXPECT_FALSE(plat::RegDeleteKey(root.Path().c_str()));
    const plat::Handle parent = plat::RegOpenKey(root.Path().c_str(), false);
    ASSERT_NE(parent, plat::kNoHandle);
    ASSERT_TRUE(plat::RegEnumKey(parent, 0, &name));
    EXPECT_EQ(name, "Version Info");
    EXPECT_FALSE(plat::RegEnumKey(parent, 1, &name));
    EXPECT_TRUE(plat::RegDeleteSubKey(parent, "version info"));
    plat::RegCloseKey(parent);
    EXPECT_TRUE(plat::RegDeleteKey(root.Path().c_str()));
    EXPECT_EQ(plat::RegOpenKey(root.Path().c_str(), false), plat::kNoHandle);
    EXPECT_FALSE(plat::RegDeleteKey(root.Path().c_str()));
}

TEST(PlatformBehaviour, HoldsTheInstanceLockUntilItIsClosed) {
    const char* name = "SL_INSTALLER_BEHAVIOUR_TEST";
    EXPECT_FALSE(plat::InstanceLockExists(name));
    const plat::Handle lock = plat::InstanceLockCreate(name);
    ASSERT_NE(lock, plat::kNoHandle);
    EXPECT_TRUE(plat::InstanceLockExists(name));
    EXPECT_EQ(plat::InstanceLockCreate(name), plat::kNoHandle);  // a second start is refused
    plat::InstanceLockClose(lock);
    EXPECT_FALSE(plat::InstanceLockExists(name));
    const plat::Handle next = plat::InstanceLockCreate(name);
    EXPECT_NE(next, plat::kNoHandle);
    plat::InstanceLockClose(next);
}

TEST(PlatformBehaviour, RecordsDeletionAtRestartAsTheSystemDoes) {
    const std::string folder = testsupport::MakeTempDir();
    testsupport::WriteFile(folder + "/setup.tmp", "x");
    const std::string win = plat::HostToWindowsPath(folder + "/setup.tmp");
    const char* sessionManager = "System\\CurrentControlSet\\Control\\Session Manager";
    const plat::Handle key = plat::RegOpenKey(sessionManager, true);
    ASSERT_NE(key, plat::kNoHandle);
    plat::RegDeleteValue(key, "PendingFileRenameOperations");

    ASSERT_TRUE(plat::DeleteAtRestart(win.c_str()));
    EXPECT_TRUE(fs::exists(folder + "/setup.tmp"));  // not before the restart
    uint32_t type = 0;
    const std::string pending = Query(key, "PendingFileRenameOperations", &type);
    EXPECT_EQ(type, plat::kRegMultiString);
    // The source with the system's "\??\" in front, then an empty target: delete. Letters may differ in case.
    const std::string expected = "\\??\\" + win + std::string("\0\0", 2);
    ASSERT_GE(pending.size(), expected.size()) << pending;
    EXPECT_EQ(fs::path(pending.substr(4, win.size())), fs::path(win)) << pending;
    EXPECT_EQ(pending.substr(0, 4), "\\??\\");
    EXPECT_EQ(pending.substr(4 + win.size(), 2), std::string("\0\0", 2));
    plat::RegDeleteValue(key, "PendingFileRenameOperations");
    plat::RegCloseKey(key);
}

#ifdef _WIN32
// The system's unhandled-exception filter in a process of its own (the Linux backend's signals are tested with
// their own processes in crash_test).
const char kRecordKey[] = "SOFTWARE\\SetupTests\\Crash";

void RecordCode(uint32_t code) {
    plat::CrashJournalWrite(kRecordKey, "Exception code", plat::kRegDword, &code, sizeof code);
}

// The child holds the instance lock when it crashes: the next start is not blocked by it.
TEST(PlatformBehaviour, WindowsFaultsReachTheFilterWithTheirCodeAndEndTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* lockName = "SL_INSTALLER_CRASH_TEST";
    plat::RegDeleteKey(kRecordKey);
    EXPECT_EXIT(
        {
            if (plat::InstanceLockCreate(lockName) == plat::kNoHandle) std::_Exit(1);
            plat::SetCrashFilter(RecordCode);
            volatile char* nowhere = static_cast<volatile char*>(plat::ReserveRegion(4096));
            nowhere[0] = 1;
        },
        [](int status) { return static_cast<uint32_t>(status) == 0xC0000005u; }, "");
    const plat::Handle key = plat::RegOpenKey(kRecordKey, false);
    ASSERT_NE(key, plat::kNoHandle);
    uint32_t type = 0;
    EXPECT_EQ(Query(key, "Exception code", &type), std::string("\x05\0\0\xC0", 4));
    plat::RegCloseKey(key);
    plat::RegDeleteKey(kRecordKey);
    EXPECT_FALSE(plat::InstanceLockExists(lockName));
    const plat::Handle lock = plat::InstanceLockCreate(lockName);
    EXPECT_NE(lock, plat::kNoHandle);
    plat::InstanceLockClose(lock);
}
#endif

}  // namespace
