// The Windows view of the host: the prefix's layout, drive mapping both ways and names matched whatever their case.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;

namespace {

std::string Resolve(const std::string& winPath) {
    std::string host;
    EXPECT_TRUE(plat::ResolvePath(winPath.c_str(), &host)) << winPath;
    return host;
}

TEST(PlatformPaths, CreatesThePrefixLayoutOnFirstUse) {
    const fs::path prefix = plat::PrefixPath();
    EXPECT_EQ(prefix.string(), getenv("WINEPREFIX"));
    EXPECT_TRUE(fs::is_directory(prefix / "drive_c" / "Program Files"));
    EXPECT_TRUE(fs::is_directory(prefix / "drive_c" / "windows" / "system32"));
    EXPECT_EQ(fs::read_symlink(prefix / "dosdevices" / "c:"), "../drive_c");
    EXPECT_EQ(fs::read_symlink(prefix / "dosdevices" / "z:"), "/");
    const std::string temp = plat::SpecialFolder(plat::Folder::Temp);
    EXPECT_EQ(temp.rfind("C:\\users\\", 0), 0u) << temp;
    EXPECT_TRUE(fs::is_directory(Resolve(temp)));
    EXPECT_TRUE(fs::is_directory(Resolve(plat::SpecialFolder(plat::Folder::Desktop))));
    EXPECT_TRUE(fs::is_directory(Resolve(plat::SpecialFolder(plat::Folder::Programs))));
    EXPECT_EQ(plat::SpecialFolder(plat::Folder::System), "C:\\windows\\system32");
}

TEST(PlatformPaths, MapsDrivesBothWays) {
    const std::string driveC = fs::canonical(plat::PrefixPath() + "/drive_c").string();
    EXPECT_EQ(Resolve("C:\\"), driveC);
    EXPECT_EQ(Resolve("c:/Program Files/Game"), driveC + "/Program Files/Game");
    EXPECT_EQ(plat::HostToWindowsPath(driveC + "/Program Files/Game"), "C:\\Program Files\\Game");
    EXPECT_EQ(plat::HostToWindowsPath(driveC), "C:\\");

    const std::string outside = fs::canonical(testsupport::MakeTempDir()).string();
    const std::string windows = plat::HostToWindowsPath(outside + "/file.txt");
    EXPECT_EQ(windows.substr(0, 3), "Z:\\");
    EXPECT_EQ(Resolve(windows), outside + "/file.txt");

    std::string host;
    EXPECT_FALSE(plat::ResolvePath("Q:\\nowhere", &host));
    EXPECT_FALSE(plat::ResolvePath("", &host));
    EXPECT_FALSE(plat::ResolvePath("\\\\server\\share", &host));
    const std::vector<char> drives = plat::DriveLetters();
    EXPECT_EQ(drives, (std::vector<char>{'C', 'Z'}));
    EXPECT_EQ(plat::GetDriveType("C:\\"), plat::DriveType::Fixed);
    EXPECT_EQ(plat::GetDriveType("Z:\\"), plat::DriveType::Fixed);
    EXPECT_EQ(plat::GetDriveType("Q:\\"), plat::DriveType::NoRootDir);
}

TEST(PlatformPaths, ResolvesExistingComponentsWhateverTheirCase) {
    const std::string root = testsupport::MakeTempDir();
    testsupport::WriteFile(root + "/Games/SubDir/Data.txt", "x");
    const std::string win = plat::HostToWindowsPath(root);
    const std::string real = fs::canonical(root).string();
    EXPECT_EQ(Resolve(win + "\\GAMES\\subdir\\DATA.TXT"), real + "/Games/SubDir/Data.txt");
    // Components that do not exist keep the case given, also below a matched folder.
    EXPECT_EQ(Resolve(win + "\\games\\NewFolder\\New.Txt"), real + "/Games/NewFolder/New.Txt");
    // Both separators, "." and "..", and ".." never climbing above the drive root.
    EXPECT_EQ(Resolve(win + "/games/./SUBDIR/../subdir//data.txt"), real + "/Games/SubDir/Data.txt");
    EXPECT_EQ(Resolve("C:\\..\\..\\windows"), fs::canonical(plat::PrefixPath() + "/drive_c").string() + "/windows");
}

TEST(PlatformPaths, TakesRelativePathsAgainstTheCurrentDirectory) {
    const std::string root = testsupport::MakeTempDir();
    testsupport::WriteFile(root + "/Setup/setup.cbf", "x");
    const std::string before = plat::CurrentDirectory();
    const std::string win = plat::HostToWindowsPath(root) + "\\SETUP";
    ASSERT_TRUE(plat::SetCurrentDirectory(win.c_str()));
    EXPECT_EQ(plat::CurrentDirectory(), plat::HostToWindowsPath(root) + "\\Setup");
    EXPECT_EQ(Resolve("SETUP.CBF"), fs::canonical(root).string() + "/Setup/setup.cbf");
    EXPECT_EQ(Resolve("..\\Setup\\setup.cbf"), fs::canonical(root).string() + "/Setup/setup.cbf");
    EXPECT_TRUE(plat::SetCurrentDirectory(before.c_str()));
}

// The full form that decides whether a path is a drive root: doubled separators, "." and ".." taken apart, never
// above the root, relative paths against the current directory.
TEST(PlatformPaths, GivesTheFullFormOfAPath) {
    const std::string before = plat::CurrentDirectory();
    ASSERT_TRUE(plat::SetCurrentDirectory("C:\\windows"));
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\", "C:\\"},
        {"c:/Program Files//Game/", "C:\\Program Files\\Game"},
        {"C:\\Games\\..", "C:\\"},
        {"C:\\..\\..\\.", "C:\\"},
        {"C:\\a\\.\\b\\..\\c", "C:\\a\\c"},
        {"system32\\..\\..", "C:\\"},
        {"\\Games", "C:\\Games"},
        {"C:system32", "C:\\windows\\system32"},
        {"", ""},
        {"\\\\server\\share", ""},
    };
    for (const auto& [path, full] : cases) EXPECT_EQ(plat::FullPath(path), full) << path;
    EXPECT_TRUE(plat::SetCurrentDirectory(before.c_str()));
}

TEST(PlatformPaths, ReportsTheProgramAndItsCommandLine) {
    const std::string program = plat::ProgramPath();
    ASSERT_GE(program.size(), 3u);
    EXPECT_EQ(program[1], ':');
    EXPECT_EQ(Resolve(program), fs::canonical("/proc/self/exe").string());
    char arg0[] = "prog";
    char arg1[] = "one";
    char arg2[] = "two words";
    char* argv[] = {arg0, arg1, arg2, nullptr};
    plat::SetArguments(3, argv);
    EXPECT_EQ(plat::CommandLine(), "\"" + program + "\" one \"two words\"");
}

TEST(PlatformPaths, TellsFreeSpaceOfAFolderNotYetMade) {
    uint64_t freeBytes = 0, totalBytes = 0;
    ASSERT_TRUE(plat::DiskFreeSpace("C:\\Program Files\\Not Yet\\Made", &freeBytes, &totalBytes));
    EXPECT_GT(totalBytes, 0u);
    EXPECT_LE(freeBytes, totalBytes);
}

// Run by the test below in a process of its own, before anything else has used the prefix.
TEST(PlatformPaths, ChildProcessWithoutWinePrefix) {
    const char* data = getenv("SETUP_TEST_CHILD_XDG");
    if (!data) GTEST_SKIP() << "run by MakesItsDefaultPrefixUnderTheUsersDataFolder";
    unsetenv("WINEPREFIX");
    setenv("XDG_DATA_HOME", data, 1);
    EXPECT_EQ(plat::PrefixPath(), std::string(data) + "/selvaran-setup/prefix");
}

TEST(PlatformPaths, MakesItsDefaultPrefixUnderTheUsersDataFolder) {
    const std::string data = testsupport::MakeTempDir();
    std::string variable = "SETUP_TEST_CHILD_XDG=" + data;
    char* envp[] = {variable.data(), nullptr};
    std::string program = "/proc/self/exe";
    std::string filter = "--gtest_filter=PlatformPaths.ChildProcessWithoutWinePrefix";
    char* argv[] = {program.data(), filter.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    const fs::path prefix = data + "/selvaran-setup/prefix";
    EXPECT_TRUE(fs::is_directory(prefix / "drive_c" / "windows" / "system32"));
    EXPECT_EQ(fs::read_symlink(prefix / "dosdevices" / "c:"), "../drive_c");
}

// Names cross between the program's code page and the host's UTF-8: a folder a Linux program made is listed in
// the code page, found again by that name, and new names below it are made in UTF-8; a name the code page cannot
// hold is listed as the host's bytes and found again by them. The command line and the program's folder alike.
TEST(PlatformPaths, ConvertsNamesBetweenTheCodePageAndUtf8) {
    const std::string driveC = fs::canonical(plat::PrefixPath() + "/drive_c").string();
    const std::string folder = testsupport::MakeTempDir();
    const std::string winFolder = plat::HostToWindowsPath(folder);
    fs::create_directories(folder +
                           "/Spiele Gr\xC3\xB6\xC3\x9F"
                           "e \xC3\xA9");                          // UTF-8 "Spiele Größe é"
    fs::create_directories(folder + "/\xE6\x97\xA5\xE6\x9C\xAC");  // UTF-8 "日本"
    fs::create_directories(folder + "/bad \xE9");                  // no UTF-8
    const std::string western =
        "Spiele Gr\xF6\xDF"
        "e \xE9";

    std::vector<std::string> listed;
    plat::FindData data;
    const plat::Handle search = plat::FindFirst((winFolder + "\\*").c_str(), &data);
    ASSERT_NE(search, plat::kNoHandle);
    do {
        if (data.name != "." && data.name != "..") listed.push_back(data.name);
    } while (plat::FindNext(search, &data));
    plat::FindClose(search);
    std::vector<std::string> names = {western, "bad \xE9", "\xE6\x97\xA5\xE6\x9C\xAC"};
    std::sort(listed.begin(), listed.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(listed, names);

    EXPECT_EQ(Resolve(winFolder + "\\" + western), folder +
                                                       "/Spiele Gr\xC3\xB6\xC3\x9F"
                                                       "e \xC3\xA9");
    EXPECT_EQ(Resolve(winFolder + "\\" + western +
                      "\\Selvaran\\Gr\xFC\xDF"
                      "e.txt"),
              folder +
                  "/Spiele Gr\xC3\xB6\xC3\x9F"
                  "e \xC3\xA9/Selvaran/Gr\xC3\xBC\xC3\x9F"
                  "e.txt");
    EXPECT_EQ(Resolve(winFolder + "\\\xE6\x97\xA5\xE6\x9C\xAC\\Game"), folder + "/\xE6\x97\xA5\xE6\x9C\xAC/Game");
    EXPECT_EQ(Resolve(winFolder + "\\bad \xE9"), folder + "/bad \xE9");
    EXPECT_NE(plat::GetAttributes((winFolder + "\\\xE6\x97\xA5\xE6\x9C\xAC").c_str()), plat::kInvalidAttributes);
    EXPECT_EQ(plat::HostToWindowsPath(driveC + "/Spiele Gr\xC3\xB6\xC3\x9F"
                                               "e \xC3\xA9/x"),
              std::string("C:\\").append(western).append("\\x"));

    char arg0[] = "prog";
    char arg1[] =
        "/tmp/Gr\xC3\xB6\xC3\x9F"
        "e";
    char arg2[] = "\xE6\x97\xA5";
    char* argv[] = {arg0, arg1, arg2, nullptr};
    plat::SetArguments(3, argv);
    const std::string expected = std::string(1, '"')
                                     .append(plat::ProgramPath())
                                     .append(
                                         "\" /tmp/Gr\xF6\xDF"
                                         "e \xE6\x97\xA5");
    EXPECT_EQ(plat::CommandLine(), expected);
}

}  // namespace

// Folders looked into are listed once and kept; whatever changes them afterwards, be it this program or another one
// behind its back, a look-up answers as a fresh read of the folder would.
class PlatformPathsListing : public ::testing::Test {
  protected:
    void SetUp() override {
        host_ = fs::canonical(testsupport::MakeTempDir()).string();
        win_ = plat::HostToWindowsPath(host_);
    }
    std::string Resolved(const std::string& relative) { return Resolve(win_ + "\\" + relative); }
    void Touch(const std::string& relative) { testsupport::WriteFile(host_ + "/" + relative, "x"); }
    // The entry a plain read of the folder finds first for `name` whatever its case, or empty.
    std::string FirstListed(const std::string& folder, const std::string& name) {
        for (const auto& entry : fs::directory_iterator(host_ + "/" + folder)) {
            const std::string listed = entry.path().filename().string();
            if (listed.size() == name.size() && std::equal(listed.begin(), listed.end(), name.begin(),
                                                           [](char a, char b) { return tolower(a) == tolower(b); }))
                return listed;
        }
        return std::string();
    }

    std::string host_;
    std::string win_;
};

TEST_F(PlatformPathsListing, SeesWhatOtherProgramsChangeInAFolderAlreadyLookedInto) {
    Touch("Game/Data.txt");
    Touch("Game/Keep.cfg");
    ASSERT_EQ(Resolved("GAME\\data.TXT"), host_ + "/Game/Data.txt");
    ASSERT_EQ(Resolved("game\\NEW.bin"), host_ + "/Game/NEW.bin");
    // Each step is done with plain system calls, never through the platform layer.
    const struct {
        std::function<void()> change;
        const char* lookUp;
        const char* expected;
    } steps[] = {
        {[&] { Touch("Game/New.Bin"); }, "game\\NEW.bin", "/Game/New.Bin"},
        {[&] { ASSERT_EQ(unlink((host_ + "/Game/New.Bin").c_str()), 0); }, "game\\NEW.bin", "/Game/NEW.bin"},
        {[&] { ASSERT_EQ(rename((host_ + "/Game/Data.txt").c_str(), (host_ + "/Game/Moved.TXT").c_str()), 0); },
         "GAME\\data.txt", "/Game/data.txt"},
        {[] {}, "GAME\\moved.txt", "/Game/Moved.TXT"},
        {[&] { fs::create_directory(host_ + "/Game/Sub Folder"); }, "game\\SUB FOLDER\\x.txt",
         "/Game/Sub Folder/x.txt"},
        {[&] { Touch("Game/Sub Folder/X.Txt"); }, "game\\SUB FOLDER\\x.txt", "/Game/Sub Folder/X.Txt"},
        // The folder itself replaced by another of the same name: the new one's names count.
        {[&] {
             fs::rename(host_ + "/Game", host_ + "/Old Game");
             Touch("Game/Other.dat");
         },
         "game\\keep.CFG", "/Game/keep.CFG"},
        {[] {}, "game\\OTHER.DAT", "/Game/Other.dat"},
        // A folder moved keeps its names.
        {[] {}, "old game\\KEEP.cfg", "/Old Game/Keep.cfg"},
    };
    for (const auto& step : steps) {
        step.change();
        EXPECT_EQ(Resolved(step.lookUp), host_ + step.expected) << step.lookUp;
    }
}

TEST_F(PlatformPathsListing, FollowsItsOwnCreationsDeletionsAndRenames) {
    fs::create_directory(host_ + "/Save");
    ASSERT_EQ(Resolved("save\\SLOT1.SAV"), host_ + "/Save/SLOT1.SAV");
    const plat::Handle file = plat::FileOpen((win_ + "\\SAVE\\Slot1.sav").c_str(), plat::OpenMode::Create, false);
    ASSERT_NE(file, plat::kNoHandle);
    plat::FileClose(file);
    EXPECT_EQ(Resolved("save\\SLOT1.SAV"), host_ + "/Save/Slot1.sav");
    ASSERT_TRUE(plat::FileMove((win_ + "\\save\\SLOT1.SAV").c_str(), (win_ + "\\save\\Slot2.Sav").c_str()));
    EXPECT_EQ(Resolved("save\\slot1.sav"), host_ + "/Save/slot1.sav");
    EXPECT_EQ(Resolved("save\\SLOT2.SAV"), host_ + "/Save/Slot2.Sav");
    ASSERT_TRUE(plat::FolderCreate((win_ + "\\save\\Backup").c_str()));
    EXPECT_EQ(Resolved("save\\BACKUP"), host_ + "/Save/Backup");
    ASSERT_EQ(plat::FileDelete((win_ + "\\save\\slot2.sav").c_str()), plat::Result::Ok);
    EXPECT_EQ(Resolved("save\\SLOT2.SAV"), host_ + "/Save/SLOT2.SAV");
    EXPECT_FALSE(plat::Exists((win_ + "\\save\\slot2.sav").c_str()));
}

// Of several names that differ only in case, the one the system lists first is chosen, as a fresh read of the folder
// would, also when spellings come and go.
TEST_F(PlatformPathsListing, ChoosesAmongSpellingsAsTheFolderListsThem) {
    Touch("Mixed/readme.TXT");
    Touch("Mixed/README.txt");
    EXPECT_EQ(Resolved("mixed\\ReadMe.Txt"), host_ + "/Mixed/" + FirstListed("Mixed", "ReadMe.Txt"));
    const std::string first = FirstListed("Mixed", "ReadMe.Txt");
    ASSERT_EQ(unlink((host_ + "/Mixed/" + first).c_str()), 0);
    const std::string left = first == "readme.TXT" ? "README.txt" : "readme.TXT";
    EXPECT_EQ(Resolved("mixed\\ReadMe.Txt"), host_ + "/Mixed/" + left);
    Touch("Mixed/ReadMe.txt");
    EXPECT_EQ(Resolved("mixed\\README.TXT"), host_ + "/Mixed/" + FirstListed("Mixed", "ReadMe.Txt"));
    Touch("Mixed/" + first);
    EXPECT_EQ(Resolved("mixed\\readme.txT"), host_ + "/Mixed/" + FirstListed("Mixed", "ReadMe.Txt"));
}

// Many files in one folder and in many folders (more than are kept at once), made through the layer and behind its
// back, from several threads at once, each found again whatever the case it is asked in.
TEST_F(PlatformPathsListing, FindsEveryFileOfLargeAndManyFolders) {
    constexpr int kThreads = 4;
    constexpr int kFiles = 750;
    fs::create_directories(host_ + "/Big");
    fs::create_directories(host_ + "/Many");
    const auto name = [](int thread, int file) {
        return "File" + std::to_string(thread) + "_" + std::to_string(file) + ".Dat";
    };
    const auto upper = [](std::string text) {
        for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        return text;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kFiles; ++i) {
                if (i % 2) {
                    Touch("Big/" + name(t, i));
                } else {
                    const std::string win = win_ + "\\BIG\\" + name(t, i);
                    const plat::Handle file = plat::FileOpen(win.c_str(), plat::OpenMode::Create, false);
                    EXPECT_NE(file, plat::kNoHandle) << win;
                    plat::FileClose(file);
                }
                if (i % 10 == 0) Touch("Many/Folder" + std::to_string(t * kFiles + i) + "A/Item.Bin");
                // A name another thread is making about now, in another case: found once it is there.
                const std::string other = name((t + 1) % kThreads, i);
                const std::string host = Resolved("big\\" + upper(other));
                EXPECT_TRUE(host == host_ + "/Big/" + other || host == host_ + "/Big/" + upper(other)) << host;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kFiles; ++i) {
            ASSERT_EQ(Resolved("big\\" + upper(name(t, i))), host_ + "/Big/" + name(t, i));
            if (i % 10) continue;
            const std::string folder = std::to_string(t * kFiles + i);
            ASSERT_EQ(Resolved("MANY\\folder" + folder + "a\\ITEM.bin"),
                      host_ + "/Many/Folder" + folder + "A/Item.Bin");
        }
    }
}

// A folder too large to be kept is read for each name, and answers the same.
TEST_F(PlatformPathsListing, FindsNamesInAFolderTooLargeToKeep) {
    constexpr int kFiles = 33000;
    const std::string folder = host_ + "/Huge";
    fs::create_directory(folder);
    for (int i = 0; i < kFiles; ++i) {
        const int fd = open((folder + "/Entry" + std::to_string(i) + ".Bin").c_str(), O_CREAT | O_WRONLY, 0666);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Resolved("huge\\ENTRY0.BIN"), folder + "/Entry0.Bin");
        EXPECT_EQ(Resolved("huge\\entry32999.bin"), folder + "/Entry32999.Bin");
        EXPECT_EQ(Resolved("huge\\ENTRY33000.BIN"), folder + "/ENTRY33000.BIN");
    }
    Touch("Huge/Entry33000.Bin");
    EXPECT_EQ(Resolved("huge\\ENTRY33000.BIN"), folder + "/Entry33000.Bin");
    ASSERT_EQ(unlink((folder + "/Entry0.Bin").c_str()), 0);
    EXPECT_EQ(Resolved("huge\\ENTRY0.BIN"), folder + "/ENTRY0.BIN");
}
