// What the drive and folder browser asks of the machine: the prefix's drive letters, each drive's type and free
// space, and which folder entries count as hidden.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "platform/platform.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;

namespace {

// Drive links made in the prefix's dosdevices folder, and drive types set in the registry, undone afterwards so
// that the other tests of the program see the prefix's own drives.
class PlatformDrives : public ::testing::Test {
  protected:
    void TearDown() override {
        for (const std::string& link : links_) fs::remove(fs::path(plat::PrefixPath()) / "dosdevices" / link);
        plat::RegDeleteKey("Software\\Wine\\Drives");
        plat::RegDeleteKey("Software\\Wine");
    }
    void Link(const std::string& name, const std::string& target) {
        fs::create_symlink(target, fs::path(plat::PrefixPath()) / "dosdevices" / name);
        links_.push_back(name);
    }
    void SetType(const char* drive, const char* type) {
        const plat::Handle key = plat::RegOpenKey("Software\\Wine\\Drives", true);
        ASSERT_NE(key, plat::kNoHandle);
        ASSERT_TRUE(plat::RegSetValue(key, drive, plat::kRegString, type, static_cast<uint32_t>(strlen(type) + 1)));
        plat::RegCloseKey(key);
    }

  private:
    std::vector<std::string> links_;
};

TEST_F(PlatformDrives, ListsTheLettersWhoseLinksLeadToAFolder) {
    const std::string folder = testsupport::MakeTempDir();
    testsupport::WriteFile(folder + "/file.txt", "x");
    Link("d:", folder);
    Link("e:", folder + "/gone");      // dangling
    Link("f:", folder + "/file.txt");  // no folder
    Link("g", folder);                 // no drive name
    Link("hh:", folder);
    Link("1:", folder);
    EXPECT_EQ(plat::DriveLetters(), (std::vector<char>{'C', 'D', 'Z'}));
    EXPECT_EQ(plat::GetDriveType("C:\\"), plat::DriveType::Fixed);
    EXPECT_EQ(plat::GetDriveType("z:"), plat::DriveType::Fixed);
    // A folder on the host's disk, or in memory (a RAM disk) when the scratch space is tmpfs.
    const plat::DriveType d = plat::GetDriveType("D:\\");
    EXPECT_TRUE(d == plat::DriveType::Fixed || d == plat::DriveType::RamDisk) << static_cast<int>(d);
    // As Windows answers for a letter without a drive behind it.
    for (const char* root : {"E:\\", "F:\\", "G:\\", "Q:\\", "1:\\", ""})
        EXPECT_EQ(plat::GetDriveType(root), plat::DriveType::NoRootDir) << root;
}

TEST_F(PlatformDrives, ADriveWhoseFolderWentAwayIsNoLongerReported) {
    const std::string folder = testsupport::MakeTempDir() + "/media";
    fs::create_directory(folder);
    Link("m:", folder);
    std::string host;
    ASSERT_TRUE(plat::ResolvePath("M:\\setup.exe", &host));
    EXPECT_EQ(plat::DriveLetters(), (std::vector<char>{'C', 'M', 'Z'}));
    EXPECT_NE(plat::GetDriveType("M:\\"), plat::DriveType::NoRootDir);

    fs::remove(folder);
    EXPECT_EQ(plat::GetDriveType("M:\\"), plat::DriveType::NoRootDir);
    EXPECT_EQ(plat::DriveLetters(), (std::vector<char>{'C', 'Z'}));
    EXPECT_FALSE(plat::ResolvePath("M:\\setup.exe", &host));
    uint64_t freeBytes = 0;
    EXPECT_FALSE(plat::DiskFreeSpace("M:\\", &freeBytes, nullptr));

    fs::create_directory(folder);
    EXPECT_EQ(plat::DriveLetters(), (std::vector<char>{'C', 'M', 'Z'}));
    EXPECT_TRUE(plat::ResolvePath("M:\\setup.exe", &host));
}

TEST_F(PlatformDrives, TakesADriveTypeSetByHandAsWineDoes) {
    const std::string folder = testsupport::MakeTempDir();
    Link("d:", folder);
    const struct {
        const char* setting;
        plat::DriveType type;
    } cases[] = {
        {"cdrom", plat::DriveType::CdRom},      {"CDROM", plat::DriveType::CdRom},
        {"floppy", plat::DriveType::Removable}, {"network", plat::DriveType::Remote},
        {"ramdisk", plat::DriveType::RamDisk},  {"hd", plat::DriveType::Fixed},
    };
    for (const auto& c : cases) {
        SetType("d:", c.setting);
        EXPECT_EQ(plat::GetDriveType("D:\\"), c.type) << c.setting;
    }
    // Unknown or malformed settings leave the type as the drive itself tells it.
    plat::RegDeleteKey("Software\\Wine\\Drives");
    const plat::DriveType plain = plat::GetDriveType("D:\\");
    for (const char* setting : {"tape", "cdrom-and-a-very-long-tail", ""}) {
        SetType("d:", setting);
        EXPECT_EQ(plat::GetDriveType("D:\\"), plain) << setting;
    }
    // The setting names a drive; it does not make one.
    SetType("q:", "cdrom");
    EXPECT_EQ(plat::GetDriveType("Q:\\"), plat::DriveType::NoRootDir);
    SetType("c:", "network");
    EXPECT_EQ(plat::GetDriveType("C:\\"), plat::DriveType::Remote);
}

TEST_F(PlatformDrives, TellsTheFreeSpaceOfEachDrivesVolume) {
    const std::string folder = testsupport::MakeTempDir();
    Link("d:", folder);
    const struct {
        const char* root;
        std::string host;
    } drives[] = {{"C:\\", plat::PrefixPath() + "/drive_c"}, {"D:\\", folder}, {"Z:\\", "/"}};
    for (const auto& drive : drives) {
        struct statvfs volume;
        ASSERT_EQ(statvfs(drive.host.c_str(), &volume), 0);
        uint64_t freeBytes = 0, totalBytes = 0;
        ASSERT_TRUE(plat::DiskFreeSpace(drive.root, &freeBytes, &totalBytes)) << drive.root;
        EXPECT_EQ(totalBytes, static_cast<uint64_t>(volume.f_blocks) * volume.f_frsize) << drive.root;
        EXPECT_LE(freeBytes, totalBytes);
        // Other programs write meanwhile: the space available to the user, within a few megabytes.
        const double expected = static_cast<double>(volume.f_bavail) * static_cast<double>(volume.f_frsize);
        EXPECT_NEAR(static_cast<double>(freeBytes), expected, 64.0 * 1048576) << drive.root;
    }
}

TEST(PlatformHidden, EntriesWhoseNamesBeginWithADotAreHidden) {
    const std::string folder = testsupport::MakeTempDir();
    testsupport::WriteFile(folder + "/.profile", "x");
    testsupport::WriteFile(folder + "/Visible.txt", "x");
    testsupport::WriteFile(folder + "/.cache/inside", "x");
    testsupport::WriteFile(folder + "/Games/inside", "x");
    testsupport::WriteFile(folder + "/name.with.dots", "x");
    const std::string win = plat::HostToWindowsPath(folder);
    EXPECT_EQ(plat::GetAttributes((win + "\\.cache").c_str()), plat::kAttrDirectory | plat::kAttrHidden);
    EXPECT_EQ(plat::GetAttributes((win + "\\.PROFILE").c_str()), plat::kAttrArchive | plat::kAttrHidden);

    std::set<std::pair<std::string, uint32_t>> found;
    plat::FindData data;
    const plat::Handle search = plat::FindFirst((win + "\\*.*").c_str(), &data);
    ASSERT_NE(search, plat::kNoHandle);
    do found.emplace(data.name, data.attributes);
    while (plat::FindNext(search, &data));
    plat::FindClose(search);
    const std::set<std::pair<std::string, uint32_t>> expected = {
        {".", plat::kAttrDirectory},
        {"..", plat::kAttrDirectory},
        {".cache", plat::kAttrDirectory | plat::kAttrHidden},
        {".profile", plat::kAttrArchive | plat::kAttrHidden},
        {"Games", plat::kAttrDirectory},
        {"Visible.txt", plat::kAttrArchive},
        {"name.with.dots", plat::kAttrArchive},
    };
    EXPECT_EQ(found, expected);
}

}  // namespace
